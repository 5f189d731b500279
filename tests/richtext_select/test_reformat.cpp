// Partial reformat: after a change, laying out only the changed paragraphs
// must leave exactly what a full format at the same width leaves.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RandomDoc.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

using namespace richtext;

namespace {

// Everything the contract names, as plain values.
struct Snapshot {
    struct Piece {
        int32_t ExtraWidth, Left, Top, Width, Height, ItemNo, Offs, Length, SpaceBelow, SpaceAbove, ParaStartY;
        bool FromNewLine;
        bool operator==(const Piece&) const = default;
    };
    struct Jump {
        int32_t Left, Top, Width, Height, Id, DrawItemNo;
        int16_t Cursor;
        bool operator==(const Jump&) const = default;
    };
    std::vector<Piece> pieces;
    std::vector<int> firstDrawItems;
    std::vector<Jump> jumps;
    int documentHeight = 0, textWidth = 0, jumpCount = 0;
};

Snapshot Take(TCustomDVFormattedData& d) {
    Snapshot s;
    for (int i = 0; i < d.DrawLines.Count(); ++i) {
        const TDVDrawLineInfo& p = *d.DrawLines.Items(i);
        s.pieces.push_back({p.ExtraWidth, p.Left, p.Top, p.Width, p.Height, p.ItemNo, p.Offs, p.Length, p.SpaceBelow,
                            p.SpaceAbove, p.ParaStartY, p.FromNewLine});
    }
    for (int i = 0; i < d.ItemListCount(); ++i) s.firstDrawItems.push_back(d.GetItem(i)->DrawItemNo);
    for (auto& j : d.Jumps) s.jumps.push_back({j->Left, j->Top, j->Width, j->Height, j->Id, j->DrawItemNo, j->Cursor});
    s.documentHeight = d.DocumentHeight;
    s.textWidth = d.TextWidth;
    s.jumpCount = d.JumpCount;
    return s;
}

// The first difference, or empty.
std::string Diff(const Snapshot& a, const Snapshot& b) {
    std::ostringstream out;
    if (a.documentHeight != b.documentHeight)
        out << "DocumentHeight " << a.documentHeight << " != " << b.documentHeight << "; ";
    if (a.textWidth != b.textWidth) out << "TextWidth " << a.textWidth << " != " << b.textWidth << "; ";
    if (a.jumpCount != b.jumpCount) out << "JumpCount " << a.jumpCount << " != " << b.jumpCount << "; ";
    if (a.pieces.size() != b.pieces.size()) out << "draw items " << a.pieces.size() << " != " << b.pieces.size() << "; ";
    for (size_t i = 0; i < std::min(a.pieces.size(), b.pieces.size()); ++i)
        if (!(a.pieces[i] == b.pieces[i])) {
            const auto &p = a.pieces[i], &q = b.pieces[i];
            out << "draw item " << i << ": item " << p.ItemNo << "/" << q.ItemNo << " offs " << p.Offs << "/" << q.Offs
                << " len " << p.Length << "/" << q.Length << " left " << p.Left << "/" << q.Left << " top " << p.Top
                << "/" << q.Top << " w " << p.Width << "/" << q.Width << " h " << p.Height << "/" << q.Height
                << " extra " << p.ExtraWidth << "/" << q.ExtraWidth << " above " << p.SpaceAbove << "/" << q.SpaceAbove
                << " below " << p.SpaceBelow << "/" << q.SpaceBelow << " para " << p.ParaStartY << "/" << q.ParaStartY
                << " new line " << p.FromNewLine << "/" << q.FromNewLine << "; ";
            break;
        }
    if (a.firstDrawItems != b.firstDrawItems) {
        for (size_t i = 0; i < std::min(a.firstDrawItems.size(), b.firstDrawItems.size()); ++i)
            if (a.firstDrawItems[i] != b.firstDrawItems[i]) {
                out << "item " << i << " first draw item " << a.firstDrawItems[i] << " != " << b.firstDrawItems[i]
                    << "; ";
                break;
            }
    }
    if (a.jumps != b.jumps) out << "jump list differs (" << a.jumps.size() << " / " << b.jumps.size() << "); ";
    return out.str();
}

// A document on its own canvas (96 dpi) in the random sheet.
struct RandomFixture {
    TDVStyle style;
    std::unique_ptr<TDVCanvasFormattedData> data;
    explicit RandomFixture(randomdoc::Rng& rng) {
        randomdoc::SetUpSheet(style, rng);
        data = std::make_unique<TDVCanvasFormattedData>(&style);
        data->AreaWidth = 260 + rng.Below(300);
        data->AreaHeight = 300;
        data->LeftMargin = rng.Below(12);
        data->RightMargin = rng.Below(12);
        data->TopMargin = rng.Below(12);
        data->BottomMargin = rng.Below(12);
    }
    int MinWidth() { return data->GetDocumentMinWidth(0, nullptr, data->GetFormatCanvas()); }
};

// The draw items of each item before a change: what the editing layer
// names when it asks for the reformat.
struct DrawMap {
    std::vector<int> first, last;
    explicit DrawMap(TCustomDVFormattedData& d) : first(d.ItemListCount(), -1), last(d.ItemListCount(), -1) {
        for (int i = 0; i < d.DrawLines.Count(); ++i) {
            const int item = d.DrawLines.Items(i)->ItemNo;
            if (first[item] < 0) first[item] = i;
            last[item] = i;
        }
    }
};

// A change that the partial reformat lays out; what a full format gives
// after it must be the same.
void CheckChange(RandomFixture& f, randomdoc::Rng& rng, const std::string& where, bool& failed) {
    TCustomDVFormattedData& d = *f.data;
    const DrawMap map(d);
    const int minBefore = f.MinWidth();
    randomdoc::Change c;
    if (!randomdoc::RandomChange(d, rng, c)) return;
    if (f.MinWidth() != minBefore) {
        d.Format();  // the width changes: the caller formats in full
        return;
    }
    const int n = static_cast<int>(map.first.size());
    const int firstItem = std::clamp(c.firstItem, 0, std::max(0, n - 1));
    const int lastItem = std::clamp(c.lastItem, firstItem, std::max(0, n - 1));
    const int first = n > 0 ? map.first[firstItem] : -1;
    const int last = n > 0 ? map.last[lastItem] : -1;
    d.DrawItemUnderMouse = first;
    d.PressedDrawItem = last;
    d.ReformatParaOfDrawItem(first, last, false, c.itemsAdded);
    const Snapshot partial = Take(d);
    EXPECT_EQ(d.DrawItemUnderMouse, -1);
    EXPECT_EQ(d.PressedDrawItem, -1);
    d.Format();
    const std::string diff = Diff(partial, Take(d));
    if (!diff.empty()) {
        ADD_FAILURE() << where << " after \"" << c.kind << "\" of items " << c.firstItem << ".." << c.lastItem
                      << " (added " << c.itemsAdded << "): " << diff;
        failed = true;
    }
}

}  // namespace

// Seeds 1 to 24 in four tests of six, run side by side (and apart, in the
// shards of the test program).
class ReformatProperty : public ::testing::TestWithParam<int> {};

TEST_P(ReformatProperty, RandomEditsLayOutAsAFullFormat) {
    const uint64_t firstSeed = 1 + 6 * static_cast<uint64_t>(GetParam());
    for (uint64_t seed = firstSeed; seed < firstSeed + 6; ++seed) {
        randomdoc::Rng rng(seed);
        RandomFixture f(rng);
        randomdoc::BuildDocument(*f.data, rng, 10 + rng.Below(30));
        f.data->Format();
        bool failed = false;
        for (int step = 0; step < 250 && !failed; ++step)
            CheckChange(f, rng, "seed " + std::to_string(seed) + " step " + std::to_string(step), failed);
    }
}

INSTANTIATE_TEST_SUITE_P(SeedsBySix, ReformatProperty, ::testing::Range(0, 4));

// --- Fixed cases ---

namespace {

// Three paragraphs of plain text in Liberation Sans, 96 dpi.
struct Plain {
    TDVStyle style;
    std::unique_ptr<TDVCanvasFormattedData> data;
    Plain(int width = 200) {
        style.TextStyles().Items(0).FontName = "Liberation Sans";
        style.TextStyles().Items(0).Size = 10;
        while (style.TextStyles().Count() < 2) style.TextStyles().Add();
        TFontInfo& link = style.TextStyles().Items(1);
        link.FontName = "Liberation Sans";
        link.Size = 10;
        link.Jump = true;
        data = std::make_unique<TDVCanvasFormattedData>(&style);
        data->AreaWidth = width;
        data->AreaHeight = 300;
        data->TopMargin = 20;
        data->BottomMargin = 7;
    }
    void Para(const std::string& text, int styleNo = 0) { data->AddTextItem(text, styleNo, TDVTag{}, 0); }
    void Run(const std::string& text, int styleNo = 0) { data->AddTextItem(text, styleNo, TDVTag{}, -1); }
    void Expect(const char* what) {
        const Snapshot partial = Take(*data);
        data->Format();
        EXPECT_EQ(Diff(partial, Take(*data)), "") << what;
    }
};

}  // namespace

// Where the range starts and ends decides where the layout restarts and
// what moves after it.
TEST(ReformatRange, EdgesOfTheDocument) {
    struct Case {
        const char* what;
        int item;        // the text item that gets more words
        bool wraps;      // enough to take a new line
    };
    const Case cases[] = {
        {"the first paragraph keeps its line, at the top margin", 0, false},
        {"the first paragraph takes a new line", 0, true},
        {"the last paragraph takes a new line (nothing after it)", 2, true},
        {"the last paragraph keeps its height", 2, false},
        {"a middle paragraph takes a new line", 1, true},
    };
    for (const Case& c : cases) {
        Plain p;
        p.Para("uno dos");
        p.Para("tres cuatro");
        p.Para("cinco seis");
        p.data->Format();
        const int height = p.data->DocumentHeight;
        std::string s = p.data->GetItemRawText(c.item);
        s += c.wraps ? " y mas palabras que llenan la linea entera" : "x";
        p.data->SetItemRawText(c.item, s);
        const int d = p.data->ItemToFirstDrawItem(c.item);
        p.data->ReformatParaOfDrawItem(d, d, false, 0);
        EXPECT_EQ(p.data->DrawLines.Items(0)->Top, 20) << c.what;
        EXPECT_EQ(p.data->DocumentHeight > height, c.wraps) << c.what;
        p.Expect(c.what);
    }
}

TEST(ReformatRange, DeletedItemLowersLaterNumbersWithoutMoving) {
    Plain p;
    p.Para("uno ");
    p.Run("dos");
    p.Para("tres");
    p.Para("cuatro");
    p.data->Format();
    const int top2 = p.data->DrawLines.Items(2)->Top, top3 = p.data->DrawLines.Items(3)->Top;
    // Items 0 and 1 joined into one: one item fewer, same height.
    p.data->SetItemRawText(0, "uno dos");
    p.data->DeleteItems(1, 1);
    p.data->ReformatParaOfDrawItem(0, 1, false, -1);
    ASSERT_EQ(p.data->DrawLines.Count(), 3);
    EXPECT_EQ(p.data->DrawLines.Items(1)->ItemNo, 1);
    EXPECT_EQ(p.data->DrawLines.Items(2)->ItemNo, 2);
    EXPECT_EQ(p.data->DrawLines.Items(1)->Top, top2);
    EXPECT_EQ(p.data->DrawLines.Items(2)->Top, top3);
    EXPECT_EQ(p.data->GetItem(2)->DrawItemNo, 2);
    p.Expect("joined items");
}

// Text shortened under a selection on its last line, then laid out: in full
// or in part, the selection names pieces of the new layout or none.
TEST(ReformatRange, SelectionOnLinesThatAreGoneStaysInsideTheLayout) {
    struct Case {
        const char* name;
        bool partial;
    };
    for (const Case& c : {Case{"full format", false}, Case{"partial reformat", true}}) {
        SCOPED_TRACE(c.name);
        Plain p(120);
        p.data->Options |= dvoAllowSelection;
        p.Para("a long paragraph that wraps onto many lines in a narrow area of text");
        p.Para("end");
        p.data->Format();
        const int before = p.data->DrawLines.Count();
        ASSERT_GT(before, 4);
        p.data->SelectRange(0, 60, 0, 62);
        ASSERT_GE(p.data->FirstDrawItemNo, before - 4);
        p.data->SetItemRawText(0, "short");
        if (c.partial) p.data->ReformatParaOfDrawItem(0, before - 2, false, 0);
        else p.data->Format();
        const int n = p.data->DrawLines.Count();
        ASSERT_EQ(n, 2);
        for (int no : {p.data->FirstDrawItemNo, p.data->LastDrawItemNo}) {
            EXPECT_GE(no, -1);
            EXPECT_LT(no, n);
        }
        const TDVSelectionRange r = p.data->ReadSelectionRange(false);
        for (int item : {r.StartItemNo, r.EndItemNo}) EXPECT_LT(item, p.data->ItemListCount());
    }
}

TEST(ReformatRange, SameHeightChangeKeepsLaterDrawItems) {
    Plain p;
    for (int i = 0; i < 6; ++i) p.Para("parrafo " + std::to_string(i));
    p.data->Format();
    std::vector<const TDVDrawLineInfo*> later;
    std::vector<int> tops;
    for (int i = 3; i < p.data->DrawLines.Count(); ++i) {
        later.push_back(p.data->DrawLines.Items(i));
        tops.push_back(p.data->DrawLines.Items(i)->Top);
    }
    p.data->SetItemRawText(2, "parrafo dos");
    p.data->ReformatParaOfDrawItem(2, 2, false, 0);
    for (size_t k = 0; k < later.size(); ++k) {
        EXPECT_EQ(p.data->DrawLines.Items(3 + static_cast<int>(k)), later[k]);
        EXPECT_EQ(p.data->DrawLines.Items(3 + static_cast<int>(k))->Top, tops[k]);
    }
    p.Expect("same height");
}

// Wrapped text gives more draw items than items: widening must walk the
// draw items to their end, not stop at the item count.
TEST(ReformatRange, WideningWalksDrawItemsOfWrappedText) {
    Plain p(90);
    p.Para("uno");
    p.Para("dos tres cuatro cinco seis siete ocho nueve diez once doce");
    p.Para("trece catorce quince dieciseis diecisiete");
    p.data->Format();
    const int n = p.data->DrawLines.Count();
    ASSERT_GT(n, p.data->ItemListCount() + 3);
    int first = 0, last = 0;
    p.data->ExpandToParaDrawItems(0, 0, first, last);
    EXPECT_EQ(first, 0);
    // Item 0's paragraph and the next one, every line of it.
    EXPECT_EQ(last, p.data->ItemToFirstDrawItem(2) - 1);
    p.data->ExpandToParaDrawItems(p.data->ItemToFirstDrawItem(1) + 1, p.data->ItemToFirstDrawItem(1) + 1, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, n - 1);
    // A reformat asked with the middle of a paragraph takes all of it.
    p.data->SetItemRawText(1, "dos tres cuatro cinco seis siete ocho nueve diez once doce trece");
    p.data->ReformatParaOfDrawItem(p.data->ItemToFirstDrawItem(1) + 2, p.data->ItemToFirstDrawItem(1) + 2, false, 0);
    p.Expect("wrapped paragraph");
}

// What cannot restart at a paragraph is laid out in full.
TEST(ReformatRange, FallsBackToAFullFormat) {
    struct Case {
        const char* what;
        int setup;  // 0: never formatted; 1: every item deleted; 2: a wrong items-added count
    };
    for (const Case& c : {Case{"no draw lines yet", 0}, Case{"no items left", 1}, Case{"count beyond the items", 2}}) {
        Plain p;
        p.Para("uno");
        p.Para("dos");
        int added = 0;
        if (c.setup != 0) p.data->Format();
        if (c.setup == 1) {
            p.data->DeleteItems(0, 2);
            added = -2;
        }
        if (c.setup == 2) added = 5;
        p.data->ReformatParaOfDrawItem(0, 1, false, added);
        EXPECT_EQ(p.data->DrawLines.Count(), p.data->ItemListCount()) << c.what;
        EXPECT_EQ(p.data->DocumentHeight, c.setup == 1 ? 27 : p.data->DocumentHeight) << c.what;
        p.Expect(c.what);
    }
}

TEST(ReformatJumps, ListIsWhatAFullFormatBuilds) {
    struct Case {
        const char* what;
        int item;
        std::string text;
        int styleNo;
    };
    const Case cases[] = {
        {"a link made in the range", 1, "ahora enlace", 1},
        {"a link in the range gets longer and wraps", 2, "enlace largo que ocupa mas de una linea entera", 1},
        {"a link in the range becomes plain", 2, "ya no", 0},
        {"a link in the range is emptied", 2, "", 1},
    };
    for (const Case& c : cases) {
        Plain p(150);
        p.Para("uno");
        p.Para("dos");
        p.Para("enlace", 1);
        p.Para("tres");
        p.Para("otro enlace", 1);
        p.data->Format();
        ASSERT_EQ(p.data->Jumps.size(), 2u) << c.what;
        p.data->SetItemRawText(c.item, c.text);
        p.data->GetItem(c.item)->StyleNo = c.styleNo;
        const int d = p.data->ItemToFirstDrawItem(c.item);
        p.data->ReformatParaOfDrawItem(d, d, false, 0);
        const int links = static_cast<int>(p.data->Jumps.size());
        EXPECT_GT(links, 0) << c.what;
        p.Expect(c.what);
        EXPECT_EQ(static_cast<int>(p.data->Jumps.size()), links) << c.what;
    }
}

// The band the reformat changed is what is repainted, and only when asked.
TEST(ReformatBand, CoversTheChangedParagraphOrEverythingBelow) {
    struct Recording : TDVCanvasFormattedData {
        using TDVCanvasFormattedData::TDVCanvasFormattedData;
        std::vector<platform::TRect> rects;
        void InvalidateRect(const platform::TRect& r) override { rects.push_back(r); }
    };
    struct Case {
        const char* what;
        std::string text;
        bool redraw;
        bool grows;
    };
    const Case cases[] = {
        {"same height, no redraw", "parrafo dos", false, false},
        {"same height", "parrafo dos", true, false},
        {"a new line", "parrafo dos con bastantes palabras para ocupar dos lineas", true, true},
    };
    for (const Case& c : cases) {
        TDVStyle style;
        style.TextStyles().Items(0).FontName = "Liberation Sans";
        Recording data(&style);
        data.AreaWidth = 200;
        data.AreaHeight = 300;
        data.BottomMargin = 5;
        for (int i = 0; i < 6; ++i) data.AddTextItem("parrafo " + std::to_string(i), 0, TDVTag{}, 0);
        data.Format();
        const int top = data.DrawLines.Items(2)->Top, bottom = top + data.DrawLines.Items(2)->Height;
        data.SetItemRawText(2, c.text);
        data.ReformatParaOfDrawItem(2, 2, c.redraw, 0);
        ASSERT_EQ(data.rects.size(), c.redraw ? 1u : 0u) << c.what;
        const platform::TRect band = data.ReformatBand;
        if (c.redraw) {
            EXPECT_EQ(data.rects[0].Top, band.Top) << c.what;
            EXPECT_EQ(data.rects[0].Bottom, band.Bottom) << c.what;
        }
        EXPECT_LE(band.Top, top) << c.what;
        EXPECT_GE(band.Bottom, bottom) << c.what;
        if (c.grows) {
            EXPECT_GE(band.Bottom, data.DocumentHeight - data.BottomMargin) << c.what;
        } else {
            EXPECT_LT(band.Bottom, data.DrawLines.Items(4)->Top) << c.what;
        }
    }
}

// A line moved by the reformat must be the line a full format places there,
// also where a picture centred on it reaches above the document's top.
TEST(ReformatRange, LineWithCentredPictureMovedToTheTop) {
    for (int height : {40, 41, 57}) {
        Plain p;
        p.data->TopMargin = 1;
        p.Para("primero");
        auto pic = std::make_unique<TDVGraphicItemInfo>(p.data.get(), std::make_unique<platform::TBitmap>(10, height),
                                                        static_cast<uint8_t>(4));
        pic->ParaNo = 0;
        p.data->AddItem("", std::move(pic));
        p.Run("texto");
        p.data->Format();
        p.data->DeleteItems(0, 1);
        p.data->ReformatParaOfDrawItem(0, 0, false, -1);
        p.Expect(("picture " + std::to_string(height)).c_str());
    }
}

// --- Long documents: what follows an edit moves lazily ---

namespace {

// The draw items of each item, read through the values that leave the
// pending moves where they are.
struct LazyDrawMap {
    std::vector<int> first, last;
    explicit LazyDrawMap(const TCustomDVFormattedData& d)
        : first(d.ItemListCount(), -1), last(d.ItemListCount(), -1) {
        for (int i = 0; i < d.DrawLines.Count(); ++i) {
            const int item = d.DrawLines.ItemNoOf(i);
            if (first[item] < 0) first[item] = i;
            last[item] = i;
        }
    }
};

// The first difference between the lazily moved layout and the full one,
// read without settling anything: tops, paragraph starts and item numbers
// of the draw items, the items' first draw items, the areas' numbers.
std::string LazyDiff(const TCustomDVFormattedData& lazy, const TCustomDVFormattedData& full) {
    std::ostringstream out;
    const TDVDrawLines &a = lazy.DrawLines, &b = full.DrawLines;
    if (a.Count() != b.Count()) return "draw items " + std::to_string(a.Count()) + " != " + std::to_string(b.Count());
    for (int i = 0; i < a.Count(); ++i)
        if (a.TopOf(i) != b.TopOf(i) || a.ParaStartYOf(i) != b.ParaStartYOf(i) || a.ItemNoOf(i) != b.ItemNoOf(i)) {
            out << "draw item " << i << ": top " << a.TopOf(i) << "/" << b.TopOf(i) << " para " << a.ParaStartYOf(i)
                << "/" << b.ParaStartYOf(i) << " item " << a.ItemNoOf(i) << "/" << b.ItemNoOf(i);
            return out.str();
        }
    if (lazy.Jumps.size() != full.Jumps.size())
        return "areas " + std::to_string(lazy.Jumps.size()) + " != " + std::to_string(full.Jumps.size());
    for (size_t k = 0; k < lazy.Jumps.size(); ++k)
        if (lazy.Jumps.DrawItemNoOf(k) != full.Jumps.DrawItemNoOf(k) || lazy.Jumps.IdOf(k) != full.Jumps.IdOf(k)) {
            out << "area " << k << ": draw item " << lazy.Jumps.DrawItemNoOf(k) << "/" << full.Jumps.DrawItemNoOf(k)
                << " id " << lazy.Jumps.IdOf(k) << "/" << full.Jumps.IdOf(k);
            return out.str();
        }
    if (lazy.DocumentHeight != full.DocumentHeight) out << "DocumentHeight " << lazy.DocumentHeight << "; ";
    if (lazy.JumpCount != full.JumpCount) out << "JumpCount " << lazy.JumpCount << "; ";
    return out.str();
}

// One random document twice: the first copy is laid out in part after
// each edit, the second in full after the same edit.
struct Twins {
    randomdoc::Rng rngA, rngB;
    RandomFixture lazy, full;
    Twins(uint64_t seed, int paragraphs) : rngA(seed), rngB(seed), lazy(rngA), full(rngB) {
        randomdoc::BuildDocument(*lazy.data, rngA, paragraphs);
        randomdoc::BuildDocument(*full.data, rngB, paragraphs);
        lazy.data->Format();
        full.data->Format();
    }
    // The same random edit among items from..to in both.
    bool Edit(randomdoc::Rng& rng, int from, int to, randomdoc::Change& c) {
        TCustomDVFormattedData& d = *lazy.data;
        const LazyDrawMap map(d);
        randomdoc::Rng twin = rng;
        randomdoc::Change unused;
        if (!randomdoc::RandomChange(d, rng, c, from, to)) return false;
        randomdoc::RandomChange(*full.data, twin, unused, from, to);
        const int n = static_cast<int>(map.first.size());
        const int firstItem = std::clamp(c.firstItem, 0, std::max(0, n - 1));
        const int lastItem = std::clamp(c.lastItem, firstItem, std::max(0, n - 1));
        d.ReformatParaOfDrawItem(n > 0 ? map.first[firstItem] : -1, n > 0 ? map.last[lastItem] : -1, false,
                                 c.itemsAdded);
        full.data->Format();
        return true;
    }
};

}  // namespace

// Edits near the start, the middle and the end of a long document, and
// jumping between its ends, so that a pending move is settled over long
// distances: after each edit the values read without settling, a few draw
// items handed out at random places (which settle up to them) and, now and
// then, everything, match a full format.
// Each phase is a test of its own on a document of its own, so that the
// phases run side by side (and apart, in the shards of the test program).
class ReformatLongDocument : public ::testing::TestWithParam<int> {};

TEST_P(ReformatLongDocument, EditsNearAndFarLayOutAsAFullFormat) {
    constexpr int kParagraphs = 20000;
    struct Phase {
        const char* where;
        int steps;
    };
    const Phase phases[] = {{"start", 10}, {"middle", 10}, {"end", 10}, {"start and end by turns", 16}};
    const int phase = GetParam();
    Twins t(7, kParagraphs);
    TCustomDVFormattedData &lazy = *t.lazy.data, &full = *t.full.data;
    randomdoc::Rng rng(11 + static_cast<uint64_t>(phase)), probe(13 + static_cast<uint64_t>(phase));
    // Steps are numbered on from the phases before, as in one long series.
    int step = 0;
    for (int k = 0; k < phase; ++k) step += phases[k].steps;
    {
        const Phase& p = phases[phase];
        for (int s = 0; s < p.steps; ++s, ++step) {
            const int n = lazy.ItemListCount();
            int from = 0;
            if (p.where == std::string("middle")) from = n / 2;
            else if (p.where == std::string("end")) from = n - 40;
            else if (p.where != std::string("start")) from = s % 2 == 0 ? 0 : n - 40;
            randomdoc::Change c;
            if (!t.Edit(rng, from, from + 39, c)) continue;
            const std::string where = std::string(p.where) + " step " + std::to_string(step) + " (\"" + c.kind +
                                      "\" of items " + std::to_string(c.firstItem) + ".." +
                                      std::to_string(c.lastItem) + ")";
            ASSERT_EQ(LazyDiff(lazy, full), "") << where;
            // Draw items handed out anywhere hold what the full layout holds.
            for (int k = 0; k < 3; ++k) {
                const int i = probe.Below(lazy.DrawLines.Count());
                const TDVDrawLineInfo &a = *lazy.DrawLines.Items(i), &b = *full.DrawLines.Items(i);
                ASSERT_TRUE(a.Top == b.Top && a.ParaStartY == b.ParaStartY && a.ItemNo == b.ItemNo)
                    << where << ": draw item " << i << " handed out";
                const int item = probe.Below(lazy.ItemListCount());
                ASSERT_EQ(lazy.GetItem(item)->DrawItemNo, full.GetItem(item)->DrawItemNo) << where << ": item " << item;
            }
            if (step % 12 == 11) {
                ASSERT_EQ(Diff(Take(lazy), Take(full)), "") << where;
            }
        }
    }
    EXPECT_EQ(Diff(Take(lazy), Take(full)), "");
}

INSTANTIATE_TEST_SUITE_P(Phases, ReformatLongDocument, ::testing::Range(0, 4));
