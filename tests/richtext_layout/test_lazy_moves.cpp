// The draw-item list and the hyperlink-area list move what follows an edit
// lazily: random sequences of moves, insertions, deletions, holes and reads
// checked against plain lists that apply every move at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LayoutTestSupport.h"
#include "richtext/model/DLines.h"
#include "richtext/view/CDVFData.h"

using namespace richtext;

namespace {

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    int Below(int n) {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return n <= 1 ? 0 : static_cast<int>(((s * 0x2545F4914F6CDD1Dull) >> 33) % static_cast<uint64_t>(n));
    }
};

struct Piece {
    int32_t top, para, itemNo, left;
    bool operator==(const Piece&) const = default;
};

std::unique_ptr<TDVDrawLineInfo> Make(const Piece& p) {
    auto d = std::make_unique<TDVDrawLineInfo>();
    d->Top = p.top;
    d->ParaStartY = p.para;
    d->ItemNo = p.itemNo;
    d->Left = p.left;
    return d;
}

// Each seed's sequence keeps the edits near one place (the start, the end,
// anywhere) or lets them jump; reads come through the settling accessors
// and through the ones that settle nothing.
TEST(LazyDrawLines, MovesInsertionsHolesAndReadsMatchAPlainList) {
    struct Case {
        const char* name;
        int where;  // 0: near the start, 1: near the end, 2: anywhere
    };
    const Case cases[] = {{"near the start", 0}, {"near the end", 1}, {"anywhere", 2}};
    for (const Case& c : cases) {
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            Rng rng(seed);
            TDVDrawLines lines;
            std::vector<Piece> model;
            std::vector<bool> control;
            int next = 0;
            auto fresh = [&] {
                ++next;
                return Piece{next * 10, next * 7, next, next};
            };
            for (int i = 0; i < 40; ++i) {
                model.push_back(fresh());
                control.push_back(i % 9 == 0);
                lines.Add(Make(model.back()));
                if (control.back()) lines.MarkControl(i);
            }
            auto place = [&](int count) {
                if (count <= 0) return 0;
                if (c.where == 0) return rng.Below(std::min(count, 5));
                if (c.where == 1) return count - 1 - rng.Below(std::min(count, 5));
                return rng.Below(count);
            };
            for (int step = 0; step < 400; ++step) {
                const int n = static_cast<int>(model.size());
                switch (rng.Below(7)) {
                    case 0:
                    case 1: {  // a move from somewhere on
                        const int from = place(n + 1);
                        const int dy = rng.Below(41) - 20, dn = rng.Below(5) - 2;
                        lines.ShiftFrom(from, dy, dn);
                        for (int i = from; i < n; ++i) {
                            model[i].top += dy;
                            model[i].para += dy;
                            model[i].itemNo += dn;
                        }
                        break;
                    }
                    case 2: {  // an insertion
                        const int at = place(n + 1);
                        const Piece p = fresh();
                        model.insert(model.begin() + at, p);
                        control.insert(control.begin() + at, rng.Below(4) == 0);
                        lines.Insert(at, Make(p));
                        if (control[at]) lines.MarkControl(at);
                        break;
                    }
                    case 3: {  // a deletion
                        if (n < 10) break;
                        const int at = place(n);
                        model.erase(model.begin() + at);
                        control.erase(control.begin() + at);
                        lines.Delete(at);
                        break;
                    }
                    case 4: {  // a range laid out again: hole, refill, close
                        if (n < 10) break;
                        const int first = place(n - 3), last = first + rng.Below(3) - 1;
                        const int refill = rng.Below(4);
                        lines.OpenHole(first, last);
                        if (last >= first) {
                            model.erase(model.begin() + first, model.begin() + last + 1);
                            control.erase(control.begin() + first, control.begin() + last + 1);
                        }
                        for (int k = 0; k < refill; ++k) {
                            const Piece p = fresh();
                            model.insert(model.begin() + first + k, p);
                            control.insert(control.begin() + first + k, false);
                            lines.Insert(first + k, Make(p));
                        }
                        lines.CloseHole();
                        break;
                    }
                    default: {  // reads that settle up to a place
                        if (n == 0) break;
                        const int i = place(n);
                        const TDVDrawLineInfo& d = *lines.Items(i);
                        ASSERT_EQ((Piece{d.Top, d.ParaStartY, d.ItemNo, d.Left}), model[i]) << "step " << step;
                        break;
                    }
                }
                ASSERT_EQ(lines.Count(), static_cast<int>(model.size())) << "step " << step;
                for (int i = 0; i < lines.Count(); ++i)
                    ASSERT_EQ((Piece{lines.TopOf(i), lines.ParaStartYOf(i), lines.ItemNoOf(i), lines.LeftOf(i)}),
                              model[i])
                        << "step " << step << " draw item " << i;
                std::vector<int> marked;
                for (int i = 0; i < static_cast<int>(control.size()); ++i)
                    if (control[i]) marked.push_back(i);
                ASSERT_EQ(lines.ControlDrawItems(), marked) << "step " << step;
            }
            // Everything handed out in order, then once more.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < lines.Count(); ++i) {
                    const TDVDrawLineInfo& d = *lines.At(i);
                    ASSERT_EQ((Piece{d.Top, d.ParaStartY, d.ItemNo, d.Left}), model[i]) << "pass " << pass;
                }
        }
    }
}

TEST(LazyDrawLines, MovingWhileAHoleIsOpenRaises) {
    TDVDrawLines lines;
    for (int i = 0; i < 4; ++i) lines.Add(Make({i, i, i, i}));
    lines.OpenHole(1, 1);
    EXPECT_THROW(lines.ShiftFrom(2, 5, 0), EListError);
    EXPECT_THROW(lines.TopOf(1), EListError);  // an empty slot has no top
    EXPECT_THROW(lines.ItemNoOf(4), EListError);
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
}

// A draw item of another type that counts how many of it are alive.
struct CountedPiece : TDVDrawLineInfo {
    static inline int alive = 0;
    int32_t extra;
    explicit CountedPiece(int32_t e = 7) : extra(e) { ++alive; }
    ~CountedPiece() override { --alive; }
};

// Freed draw items are destroyed at once; their memory serves the next
// draw items of exactly their type, which start as freshly made ones.
TEST(DrawItemReuse, FreedMemoryServesNewDrawItemsOfTheSameType) {
    TDVDrawLines lines;
    std::vector<const void*> addresses;
    for (int i = 0; i < 3; ++i) {
        auto d = Make({i * 10, i * 10, i, 5});
        d->Offs = 3;
        d->Length = 9;
        d->ParaMinWidth = 40;
        d->FromNewLine = true;
        addresses.push_back(d.get());
        lines.Add(std::move(d));
    }
    lines.Add(std::make_unique<CountedPiece>());
    ASSERT_EQ(CountedPiece::alive, 1);
    const void* counted = lines.At(3);

    struct Step {
        const char* name;
        std::function<void()> free;
    };
    const Step steps[] = {
        {"a hole", [&] { lines.OpenHole(0, 3); }},
        {"a deletion inside a hole", [&] {
             lines.OpenHole(4, 3);
             for (int i = 3; i >= 0; --i) lines.Delete(i);
         }},
        {"a range deleted", [&] { lines.DeleteRange(0, 3); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.free();
        EXPECT_EQ(CountedPiece::alive, 0);
        EXPECT_EQ(lines.SpareCount(), 4);
        // A plain draw item never takes the other type's memory.
        std::vector<std::unique_ptr<TDVDrawLineInfo>> made;
        for (int i = 0; i < 4; ++i) made.push_back(lines.Make<TDVDrawLineInfo>());
        EXPECT_EQ(lines.SpareCount(), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(std::find(addresses.begin(), addresses.end(), made[static_cast<size_t>(i)].get()),
                      addresses.end());
            const TDVDrawLineInfo& d = *made[static_cast<size_t>(i)];
            EXPECT_EQ(d.Offs, 0);
            EXPECT_EQ(d.Length, 0);
            EXPECT_EQ(d.Top, 0);
            EXPECT_EQ(d.ParaMinWidth, -1);
            EXPECT_FALSE(d.FromNewLine);
        }
        EXPECT_EQ(std::find(addresses.begin(), addresses.end(), made[3].get()), addresses.end());
        EXPECT_NE(static_cast<const void*>(made[3].get()), counted);
        auto c = lines.Make<CountedPiece>(11);
        EXPECT_EQ(static_cast<const void*>(c.get()), counted);
        EXPECT_EQ(c->extra, 11);
        EXPECT_EQ(CountedPiece::alive, 1);
        EXPECT_EQ(lines.SpareCount(), 0);
        // The same draw items back in the list for the next way of freeing them.
        if (lines.HoleCount > 0) {
            for (int i = 0; i < 3; ++i) lines.Insert(lines.HoleStart, std::move(made[static_cast<size_t>(i)]));
            lines.Insert(lines.HoleStart, std::move(c));
            lines.CloseHole();
        } else {
            for (int i = 0; i < 3; ++i) lines.Add(std::move(made[static_cast<size_t>(i)]));
            lines.Add(std::move(c));
        }
        ASSERT_EQ(lines.Count(), 4);
        addresses.assign({lines.At(0), lines.At(1), lines.At(2)});
        counted = lines.At(3);
    }
}

TEST(DrawItemReuse, KeptMemoryIsBoundedAndGivenBackByClear) {
    TDVDrawLines lines;
    const int n = static_cast<int>(TDVDrawLines::kMaxSpares) + 100;
    for (int i = 0; i < n; ++i) lines.Add(Make({i, i, i, 0}));
    lines.DeleteRange(0, n - 1);
    EXPECT_EQ(lines.SpareCount(), static_cast<int>(TDVDrawLines::kMaxSpares));
    lines.Add(lines.Make<TDVDrawLineInfo>());
    lines.Clear();
    EXPECT_EQ(lines.SpareCount(), 0);
    EXPECT_EQ(lines.Count(), 0);
}

struct Area {
    int32_t drawItemNo, top, id;
    bool operator==(const Area&) const = default;
};

TDVJumpList::Ptr MakeArea(const Area& a, TCustomDVFormattedData* data = nullptr) {
    auto j = std::make_unique<TDVJumpInfo>();
    j->DrawItemNo = a.drawItemNo;
    j->Top = a.top;
    j->Id = a.id;
    j->DVData = data;
    return j;
}

// The partial layout's use of the list: the range's areas erased, new ones
// put in at their place (some dropped again with their draw item), the later
// ones moved; reads settle up to a place or settle nothing.
TEST(LazyJumpList, RangesLaidOutAgainMatchAPlainList) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        TDVJumpList list;
        std::vector<Area> model;
        for (int i = 0; i < 30; ++i) {
            model.push_back({i * 2, i * 15, i});
            list.push_back(MakeArea(model.back()));
        }
        for (int step = 0; step < 300; ++step) {
            const int n = static_cast<int>(model.size());
            if (rng.Below(3) == 0 && n > 0) {
                const size_t i = static_cast<size_t>(rng.Below(n));
                const TDVJumpInfo& j = *list[i];
                ASSERT_EQ((Area{j.DrawItemNo, j.Top, j.Id}), model[i]) << "step " << step;
                continue;
            }
            const int a = rng.Below(n + 1), b = a + rng.Below(std::min(3, n - a) + 1);
            list.Erase(static_cast<size_t>(a), static_cast<size_t>(b));
            model.erase(model.begin() + a, model.begin() + b);
            list.OpenInsertion(static_cast<size_t>(a));
            const int base = a > 0 ? model[a - 1].drawItemNo + 1 : 0;
            std::vector<Area> added;
            for (int k = 0, m = rng.Below(4); k < m; ++k) {
                added.push_back({base + k, 1000 + step, 500 + step});
                list.push_back(MakeArea(added.back()));
            }
            if (!added.empty() && rng.Below(2) == 0) {
                // The last new area's draw item taken away again.
                list.DropDrawItem(added.back().drawItemNo);
                added.pop_back();
            }
            if (!added.empty() && rng.Below(3) == 0) {
                EXPECT_EQ(list.back()->Top, added.back().top);
                list.pop_back();
                added.pop_back();
            }
            const size_t later = list.InsertionPoint();
            list.CloseInsertion();
            model.insert(model.begin() + a, added.begin(), added.end());
            ASSERT_EQ(later, static_cast<size_t>(a) + added.size());
            const int dd = rng.Below(5) - 2, dt = rng.Below(31) - 15, di = rng.Below(3) - 1;
            list.ShiftFrom(later, dd, dt, di);
            for (size_t k = later; k < model.size(); ++k) {
                model[k].drawItemNo += dd;
                model[k].top += dt;
                model[k].id += di;
            }
            ASSERT_EQ(list.size(), model.size()) << "step " << step;
            for (size_t k = 0; k < model.size(); ++k) {
                ASSERT_EQ(list.DrawItemNoOf(k), model[k].drawItemNo) << "step " << step << " area " << k;
                ASSERT_EQ(list.IdOf(k), model[k].id) << "step " << step << " area " << k;
            }
        }
        size_t k = 0;
        for (const auto& j : list) {
            ASSERT_EQ((Area{j->DrawItemNo, j->Top, j->Id}), model[k]) << "area " << k;
            ++k;
        }
        EXPECT_EQ(k, model.size());
    }
}

// A list holding areas of a document inside its owner (a table's cell) is
// split by the partial layout by looking at each area: the count must
// follow every way an area comes and goes.
TEST(LazyJumpList, AreasOfOtherDocumentsAreCounted) {
    layouttest::Doc owner(80), cell(80);
    TDVJumpList list(owner.data.get());
    list.push_back(MakeArea({0, 0, 0}, owner.data.get()));
    list.push_back(MakeArea({1, 0, 1}, cell.data.get()));
    list.push_back(MakeArea({2, 0, 2}, cell.data.get()));
    list.push_back(MakeArea({3, 0, 3}, owner.data.get()));
    EXPECT_EQ(list.NestedCount(), 2u);
    list.Erase(1, 2);
    EXPECT_EQ(list.NestedCount(), 1u);
    list.OpenInsertion(1);
    list.push_back(MakeArea({1, 0, 1}, cell.data.get()));
    EXPECT_EQ(list.NestedCount(), 2u);
    list.pop_back();
    EXPECT_EQ(list.NestedCount(), 1u);
    list.CloseInsertion();
    list.clear();
    EXPECT_EQ(list.NestedCount(), 0u);
    EXPECT_EQ(owner.data->Jumps.NestedCount(), 0u);
}

// A cell's areas number the cell's draw items: the owner taking away one of
// its own draw items (a line's trailing space) leaves them as they are, also
// where a cell's number equals the one taken away, in a full layout and in
// a range laid out again.
TEST(LazyJumpList, AreasOfACellStayWhenTheOwnerDropsADrawItem) {
    layouttest::Doc owner(80), cell(80);
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "range laid out again" : "full layout");
        TDVJumpList list(owner.data.get());
        list.push_back(MakeArea({0, 0, 0}, owner.data.get()));
        list.push_back(MakeArea({3, 0, 1}, cell.data.get()));
        list.push_back(MakeArea({4, 0, 2}, cell.data.get()));
        if (open) list.OpenInsertion(list.size());
        list.push_back(MakeArea({2, 0, 3}, owner.data.get()));
        list.push_back(MakeArea({3, 0, 3}, owner.data.get()));
        list.push_back(MakeArea({4, 0, 4}, owner.data.get()));
        list.DropDrawItem(3);
        list.CloseInsertion();
        std::vector<std::pair<int32_t, bool>> got;
        for (const auto& j : list) got.emplace_back(j->DrawItemNo, j->DVData == cell.data.get());
        const std::vector<std::pair<int32_t, bool>> want = {{0, false}, {3, true}, {4, true}, {2, false}, {3, false}};
        EXPECT_EQ(got, want);
        EXPECT_EQ(list.NestedCount(), 2u);
    }
}

}  // namespace
