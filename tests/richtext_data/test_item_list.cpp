// The item list as a container: sequences of insertions, erasures and reads
// compared with a std::vector holding the same texts, with the gap at the
// start, in the middle and at the end; and the pending shift of draw item
// numbers compared with numbers shifted at once, through every accessor.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "richtext/model/DVItemList.h"

using namespace richtext;

namespace {

// Counts the items alive, so that erasing and clearing are seen to destroy
// exactly the items they take out.
struct TCountedItem : TCustomDVItemInfo {
    static inline int Alive = 0;
    explicit TCountedItem(int drawItemNo) {
        DrawItemNo = drawItemNo;
        ++Alive;
    }
    ~TCountedItem() override { --Alive; }
};

// Every fourth text is too long to live inside the string object itself.
std::string Label(int n) {
    std::string s = "e" + std::to_string(n);
    if (n % 4 == 0) s += std::string(40, '#');
    return s;
}

TDVItemEntry Entry(int n, int drawItemNo = -1) {
    return TDVItemEntry{Label(n), std::make_unique<TCountedItem>(drawItemNo)};
}

// One step of a sequence: i insert n entries one by one at `at`, r insert n
// entries as one range at `at`, e erase n entries from `at` (n == 1: the
// single-entry erase), p push_back n entries, m emplace_back one, b pop_back,
// c clear, R reserve n.
struct Step {
    char Op;
    int At = 0;
    int N = 1;
};

struct SeqCase {
    const char* Name;
    std::vector<Step> Steps;
};

void Apply(const Step& s, TDVItemList& list, std::vector<std::string>& model, int& next) {
    switch (s.Op) {
    case 'i':
        for (int k = 0; k < s.N; ++k) {
            const int n = next++;
            auto it = list.insert(list.begin() + s.At + k, Entry(n));
            ASSERT_EQ(it->Text, Label(n));
            model.insert(model.begin() + s.At + k, Label(n));
        }
        break;
    case 'r': {
        std::vector<TDVItemEntry> src;
        for (int k = 0; k < s.N; ++k) {
            model.insert(model.begin() + s.At + k, Label(next));
            src.push_back(Entry(next++));
        }
        list.insert(list.cbegin() + s.At, std::make_move_iterator(src.begin()), std::make_move_iterator(src.end()));
        break;
    }
    case 'e': {
        auto it = s.N == 1 ? list.erase(list.begin() + s.At) : list.erase(list.begin() + s.At, list.begin() + s.At + s.N);
        model.erase(model.begin() + s.At, model.begin() + s.At + s.N);
        ASSERT_EQ(it - list.begin(), s.At);
        break;
    }
    case 'p':
        for (int k = 0; k < s.N; ++k) {
            model.push_back(Label(next));
            list.push_back(Entry(next++));
        }
        break;
    case 'm': {
        model.push_back(Label(next));
        TDVItemEntry& e = list.emplace_back(Label(next), std::make_unique<TCountedItem>(-1));
        ASSERT_EQ(e.Text, Label(next));
        ++next;
        break;
    }
    case 'b':
        list.pop_back();
        model.pop_back();
        break;
    case 'c':
        list.clear();
        model.clear();
        break;
    case 'R':
        list.reserve(static_cast<size_t>(s.N));
        ASSERT_GE(list.capacity(), static_cast<size_t>(s.N));
        break;
    default:
        FAIL() << "unknown step " << s.Op;
    }
}

// Reads the list every way its users do and compares with the model.
void ExpectSame(const TDVItemList& list, const std::vector<std::string>& model) {
    ASSERT_EQ(list.size(), model.size());
    ASSERT_EQ(list.empty(), model.empty());
    ASSERT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(list[i].Text, model[i]) << "index " << i;
        ASSERT_NE(list[i].Item, nullptr);
    }
    std::vector<std::string> walked;
    for (const TDVItemEntry& e : list) walked.push_back(e.Text);
    EXPECT_EQ(walked, model);
    std::vector<std::string> backwards;
    for (auto it = list.end(); it != list.begin();) backwards.push_back((--it)->Text);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, model);
    if (!model.empty()) {
        EXPECT_EQ(list.front().Text, model.front());
        EXPECT_EQ(list.back().Text, model.back());
        const size_t mid = model.size() / 2;
        EXPECT_EQ(list.begin()[static_cast<std::ptrdiff_t>(mid)].Text, model[mid]);
        auto found = std::find_if(list.begin(), list.end(), [&](const TDVItemEntry& e) { return e.Text == model[mid]; });
        EXPECT_EQ(found - list.begin(), static_cast<std::ptrdiff_t>(mid));
    }
    EXPECT_EQ(TCountedItem::Alive, static_cast<int>(model.size()));
}

class ItemListSequences : public ::testing::TestWithParam<SeqCase> {};

TEST_P(ItemListSequences, MatchVector) {
    TCountedItem::Alive = 0;
    {
        TDVItemList list;
        std::vector<std::string> model;
        int next = 0;
        ExpectSame(list, model);
        for (size_t k = 0; k < GetParam().Steps.size(); ++k) {
            const Step& s = GetParam().Steps[k];
            SCOPED_TRACE(testing::Message() << "step " << k << " '" << s.Op << "' at " << s.At << " n " << s.N);
            Apply(s, list, model, next);
            if (HasFatalFailure()) return;
            ExpectSame(list, model);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(TCountedItem::Alive, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ItemListSequences,
    ::testing::Values(
        SeqCase{"Empty", {}},
        SeqCase{"ClearEmpty", {{'c'}, {'R', 0, 0}}},
        SeqCase{"AppendOnly", {{'p', 0, 40}, {'m'}, {'m'}, {'b'}}},
        SeqCase{"GapAtStart", {{'i', 0, 1}, {'i', 0, 1}, {'i', 0, 1}, {'i', 0, 30}, {'e', 0, 1}, {'e', 0, 5}}},
        SeqCase{"GapAtEnd", {{'p', 0, 10}, {'i', 10, 1}, {'i', 11, 5}, {'e', 15, 1}, {'e', 10, 5}, {'b'}}},
        SeqCase{"GapInMiddleMovesBothWays",
                {{'p', 0, 50}, {'i', 25, 3}, {'i', 5, 2}, {'i', 45, 2}, {'e', 10, 1}, {'e', 40, 3}, {'i', 0, 1}}},
        SeqCase{"EraseAcrossGap", {{'p', 0, 30}, {'i', 15, 1}, {'e', 10, 10}, {'i', 12, 1}, {'e', 0, 13}}},
        SeqCase{"EraseEndingAtGap", {{'p', 0, 20}, {'i', 10, 1}, {'e', 6, 5}, {'i', 6, 1}, {'e', 7, 10}}},
        SeqCase{"EraseStartingAtGap", {{'p', 0, 20}, {'i', 10, 1}, {'e', 11, 4}, {'e', 11, 1}}},
        SeqCase{"EraseEverything", {{'p', 0, 12}, {'i', 6, 1}, {'e', 0, 13}, {'p', 0, 3}, {'e', 0, 3}}},
        SeqCase{"RangeInserts", {{'r', 0, 5}, {'r', 5, 3}, {'r', 2, 20}, {'r', 27, 1}, {'r', 0, 0}, {'e', 1, 25}}},
        SeqCase{"ReserveKeepsEntriesAndGap", {{'p', 0, 8}, {'i', 4, 1}, {'R', 0, 500}, {'i', 5, 1}, {'e', 2, 4}}},
        SeqCase{"ClearThenReuse", {{'p', 0, 9}, {'i', 3, 2}, {'c'}, {'i', 0, 1}, {'p', 0, 4}, {'i', 2, 1}}},
        SeqCase{"PopBackWithGapInside", {{'p', 0, 6}, {'i', 2, 1}, {'b'}, {'b'}, {'b'}, {'b'}, {'b'}, {'b'}, {'b'}}}),
    [](const testing::TestParamInfo<SeqCase>& info) { return std::string(info.param.Name); });

TEST(ItemList, MoveAndSwapCarryEntriesAndPendingShift) {
    TCountedItem::Alive = 0;
    {
        TDVItemList a;
        for (int n = 0; n < 6; ++n) a.push_back(Entry(n, n));
        a.insert(a.begin() + 3, Entry(6, 3));  // the gap sits inside
        a.ShiftDrawItemNos(4, 10);
        TDVItemList b(std::move(a));
        EXPECT_TRUE(a.empty());
        EXPECT_FALSE(a.HasPendingShift());
        EXPECT_TRUE(b.HasPendingShift());
        a.push_back(Entry(7, 0));  // a moved-from list is usable
        EXPECT_EQ(b.DrawItemNoAt(5), 14);
        swap(a, b);
        ASSERT_EQ(a.size(), 7u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(a[3].Text, Label(6));
        EXPECT_EQ(a[6].Item->DrawItemNo, 15);
        a = std::move(b);  // a's old items go
        EXPECT_EQ(TCountedItem::Alive, 1);
        EXPECT_EQ(a[0].Text, Label(7));
    }
    EXPECT_EQ(TCountedItem::Alive, 0);
}

// The shift's main cases on a small list; the random test below covers the
// mixtures.
TEST(ItemList, ShiftDrawItemNosFoldsWhatIsHandedOut) {
    TDVItemList list;
    std::vector<TCustomDVItemInfo*> raw;
    for (int n = 0; n < 10; ++n) {
        list.push_back(Entry(n, n));
        raw.push_back(list.back().Item.get());
    }
    list.ShiftDrawItemNos(4, 3);
    EXPECT_EQ(raw[4]->DrawItemNo, 4) << "nothing is walked at the call";
    EXPECT_EQ(list.DrawItemNoAt(9), 12);
    EXPECT_EQ(raw[9]->DrawItemNo, 9) << "a virtual read folds nothing";
    EXPECT_EQ(list[6].Item->DrawItemNo, 9);
    EXPECT_EQ(raw[4]->DrawItemNo, 7) << "entries above the one handed out are folded with it";
    EXPECT_EQ(raw[5]->DrawItemNo, 8);
    EXPECT_EQ(raw[7]->DrawItemNo, 7);
    // A second shift above the pending one folds the range between the two.
    list.ShiftDrawItemNos(2, -1);
    EXPECT_EQ(raw[2]->DrawItemNo, 1);
    EXPECT_EQ(raw[6]->DrawItemNo, 8);
    EXPECT_EQ(raw[7]->DrawItemNo, 7);
    EXPECT_EQ(list.DrawItemNoAt(7), 9);
    // An entry inserted below the pending position is not shifted, nor one
    // inserted after it.
    list.insert(list.begin() + 8, Entry(20, 100));
    list.insert(list.begin() + 1, Entry(21, 200));
    EXPECT_EQ(list.DrawItemNoAt(9), 100);
    EXPECT_EQ(list.DrawItemNoAt(1), 200);
    std::vector<int> got;
    for (const TDVItemEntry& e : list) got.push_back(e.Item->DrawItemNo);
    EXPECT_EQ(got, (std::vector<int>{0, 200, 1, 1, 2, 6, 7, 8, 9, 100, 10, 11}));
    EXPECT_FALSE(list.HasPendingShift());
    // Shifts that reach no entry, or move nothing, leave nothing pending.
    list.ShiftDrawItemNos(12, 5);
    list.ShiftDrawItemNos(3, 0);
    EXPECT_FALSE(list.HasPendingShift());
    // Shifts that cancel out leave nothing pending either.
    list.ShiftDrawItemNos(-4, 2);
    list.ShiftDrawItemNos(0, -2);
    EXPECT_FALSE(list.HasPendingShift());
    EXPECT_EQ(list[11].Item->DrawItemNo, 11);
}

// Random sequences against an eager model: the model shifts at once, the list
// lazily; every accessor must show the model's number, and once entry i is
// handed out every entry up to i stores its true number (read through the
// item's own pointer, as code holding an item does).
TEST(ItemList, RandomEditsAndShiftsMatchEagerModel) {
    struct ModelEntry {
        std::string Text;
        TCustomDVItemInfo* Item;  // nullptr: an entry whose item was taken out
        int DrawItemNo;
    };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TCountedItem::Alive = 0;
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        TDVItemList list;
        std::vector<ModelEntry> model;
        int next = 0, last = 0;
        std::vector<std::unique_ptr<TCustomDVItemInfo>> taken;
        // Positions stay near the last edit most of the time and jump
        // across the list now and then.
        auto pos = [&](int size) {
            if (size == 0) return 0;
            int p = pick(0, 3) == 0 ? pick(0, size) : last + pick(-3, 3);
            return last = std::clamp(p, 0, size);
        };
        auto fresh = [&]() {
            TDVItemEntry e = Entry(next++, pick(-1, 500));
            ModelEntry m{e.Text, e.Item.get(), e.Item->DrawItemNo};
            return std::make_pair(std::move(e), m);
        };
        auto checkHandedOut = [&](size_t i, const TDVItemEntry& e) {
            ASSERT_EQ(e.Text, model[i].Text) << "index " << i;
            ASSERT_EQ(e.Item.get(), model[i].Item);
            if (e.Item) {
                ASSERT_EQ(e.Item->DrawItemNo, model[i].DrawItemNo) << "index " << i;
            }
            for (size_t j = 0; j <= i; ++j) {
                if (model[j].Item) {
                    ASSERT_EQ(model[j].Item->DrawItemNo, model[j].DrawItemNo) << "stale at " << j;
                }
            }
        };
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            const int size = static_cast<int>(model.size());
            const int op = size > 250 ? pick(4, 9) : pick(0, 13);
            if (op <= 2) {  // insert one
                const int at = pos(size);
                auto [e, m] = fresh();
                list.insert(list.begin() + at, std::move(e));
                model.insert(model.begin() + at, m);
            } else if (op == 3) {  // insert a range
                const int at = pos(size);
                std::vector<TDVItemEntry> src;
                std::vector<ModelEntry> ms;
                for (int k = pick(0, 6); k > 0; --k) {
                    auto [e, m] = fresh();
                    src.push_back(std::move(e));
                    ms.push_back(m);
                }
                list.insert(list.begin() + at, std::make_move_iterator(src.begin()), std::make_move_iterator(src.end()));
                model.insert(model.begin() + at, ms.begin(), ms.end());
            } else if (op <= 5 && size > 0) {  // erase one or a range
                const int at = std::min(pos(size), size - 1);
                const int n = op == 4 ? 1 : pick(0, std::min(8, size - at));
                list.erase(list.begin() + at, list.begin() + at + n);
                model.erase(model.begin() + at, model.begin() + at + n);
            } else if (op <= 7) {  // shift
                const int from = pick(0, 8) == 0 ? pick(-2, size + 2) : pos(size);
                const int delta = pick(-5, 5);
                list.ShiftDrawItemNos(from, delta);
                for (int j = std::max(from, 0); j < size; ++j)
                    if (model[static_cast<size_t>(j)].Item) model[static_cast<size_t>(j)].DrawItemNo += delta;
            } else if (op == 8 && size > 0) {  // take an item out, as an undo step does
                const auto at = static_cast<size_t>(pick(0, size - 1));
                TDVItemEntry& e = list[at];
                checkHandedOut(at, e);
                if (e.Item) taken.push_back(std::move(e.Item));
                model[at].Item = nullptr;
            } else if (op == 9 && size > 0) {  // hand out entries by every accessor
                const auto at = static_cast<size_t>(pick(0, size - 1));
                const TDVItemList& cl = list;
                switch (pick(0, 5)) {
                case 0: checkHandedOut(at, list[at]); break;
                case 1: checkHandedOut(at, cl[at]); break;
                case 2: checkHandedOut(at, *(list.begin() + static_cast<std::ptrdiff_t>(at))); break;
                case 3: checkHandedOut(at, cl.begin()[static_cast<std::ptrdiff_t>(at)]); break;
                case 4: checkHandedOut(0, list.front()); break;
                default: checkHandedOut(model.size() - 1, cl.back()); break;
                }
            } else if (op == 10) {
                auto [e, m] = fresh();
                list.push_back(std::move(e));
                model.push_back(m);
            } else if (op == 11 && pick(0, 20) == 0) {
                list.clear();
                model.clear();
            }
            if (HasFatalFailure()) return;
            // Virtual reads agree everywhere, and fold nothing.
            ASSERT_EQ(list.size(), model.size());
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(list.DrawItemNoAt(i), model[i].Item ? model[i].DrawItemNo : -1) << "index " << i;
            if (step % 250 == 249) {  // a full walk folds everything
                size_t i = 0;
                for (const TDVItemEntry& e : list) {
                    checkHandedOut(i++, e);
                    if (HasFatalFailure()) return;
                }
                EXPECT_FALSE(list.HasPendingShift());
            }
        }
        list.FoldDrawItemNos();
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].Item) {
                EXPECT_EQ(model[i].Item->DrawItemNo, model[i].DrawItemNo) << "index " << i;
            }
        taken.clear();
        list.clear();
        EXPECT_EQ(TCountedItem::Alive, 0);
    }
}

}  // namespace
