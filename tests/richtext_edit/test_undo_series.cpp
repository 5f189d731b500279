// Random documents and random series of changes: undoing everything gives
// back the document as it started, redoing everything the document as it
// ended, and the layout after every undo and redo is that of a full format.
#include <functional>
#include <random>

#include "EditTestSupport.h"
#include "UndoSeries.h"

namespace edittest {
namespace {

void CheckLayout(EditDoc& doc, const char* when, int series) {
    // A document that an undo left empty has nothing laid out, and a format
    // would give it its first item.
    if (doc.D().ItemListCount() == 0) return;
    const std::string now = Layout(doc.D());
    doc.Format();
    ASSERT_EQ(now, Layout(doc.D())) << when << " in series " << series;
}

void RunSeries(uint32_t seed, int series) {
    std::mt19937 gen(seed);
    // 16-bit numbers, as the fuzz target reads its input: its seeds are the
    // first numbers of these generators.
    TNumbers r{[&] { return static_cast<uint32_t>(gen() & 0xFFFF); }};
    for (int n = 0; n < series; ++n) {
        EditDoc doc;
        RandomDocument(r, doc);
        doc.Format();
        const std::string start = Dump(doc.D());
        RandomSeries(r, doc, 1 + r.Below(12));
        // A series may leave no item: a format would add one outside the steps.
        if (doc.D().ItemListCount() > 0) doc.Format();
        const std::string end = Dump(doc.D());
        while (doc.Undo().Count() > 0) {
            doc.Undo().Undo(doc.D());
            CheckLayout(doc, "undo", n);
        }
        try {
            doc.Undo().Undo(doc.D());
            FAIL() << "an empty list undid something";
        } catch (const EDocViewError& e) {
            ASSERT_STREQ(e.what(), "Undo buffer is empty");
        }
        ASSERT_EQ(Dump(doc.D()), start) << "undo all, series " << n;
        while (doc.Redo().Count() > 0) {
            doc.Redo().Redo(doc.D());
            CheckLayout(doc, "redo", n);
        }
        ASSERT_EQ(Dump(doc.D()), end) << "redo all, series " << n;
    }
}

// Steps of several primitives, where a later primitive names its items in
// the numbering the earlier ones left: undoing runs the last first, so the
// items it changes must be found again in the numbering before the undo.
struct MultiStep {
    const char* name;
    std::function<void(TDVEditDVData&)> step;
};

TEST(UndoLayout, StepsThatRenumberTheirOwnItemsLayOutAsAFullFormat) {
    bool fr = false;
    auto newText = [](TDVEditDVData& d, const char* text, bool startsPara) {
        TDVItemList items;
        TDVItemEntry e;
        auto t = std::make_unique<TDVTextItemInfo>(&d);
        t->StyleNo = 1;
        if (!startsPara) t->ItemOptions |= dvioSameAsPrev;
        e.Item = std::move(t);
        e.Text = text;
        items.push_back(std::move(e));
        return items;
    };
    const MultiStep cases[] = {
        {"longer text further down, then an insertion at the start",
         [&](TDVEditDVData& d) {
             d.Do_InsertSubstring(3, 1, "a much longer text that wraps onto more lines than before it did ");
             auto items = newText(d, "new", true);
             d.Do_InsertItems(0, items, fr, false);
         }},
        {"a larger style, then an insertion inside the paragraph before it",
         [&](TDVEditDVData& d) {
             d.Do_StyleNo(3, 1);
             auto items = newText(d, "mid ", false);
             d.Do_InsertItems(1, items, fr, false);
         }},
        {"text of the last item, then a deletion at the start",
         [&](TDVEditDVData& d) {
             d.Do_InsertSubstring(d.ItemListCount() - 1, 1, "grown grown grown grown grown grown grown grown ");
             d.Do_DeleteItem(0, fr);
         }},
        {"text removed in the middle, then insertions at the end and at the start",
         [&](TDVEditDVData& d) {
             d.Do_DeleteSubstring(3, 1, -1);
             auto b = newText(d, "two", false);
             d.Do_InsertItems(d.ItemListCount(), b, fr, false);
             auto a = newText(d, "one", true);
             d.Do_InsertItems(0, a, fr, false);
         }},
        {"a paragraph joined to the one before, then an insertion before both",
         [&](TDVEditDVData& d) {
             d.Do_NewLine(4, true, fr, d.GetItem(3)->ParaNo);
             auto items = newText(d, "x", true);
             d.Do_InsertItems(1, items, fr, false);
             auto more = newText(d, "y", false);
             d.Do_InsertItems(1, more, fr, false);
         }},
    };
    for (const MultiStep& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        doc.Text("first paragraph", 0);
        doc.Text(" goes on", 1, 0, dvioSameAsPrev);
        doc.Text(" and on", 0, 0, dvioSameAsPrev);
        doc.Text("second paragraph", 0);
        doc.Text("third one", 0);
        doc.Text(" ends here", 0, 0, dvioSameAsPrev);
        doc.Format();
        const std::string start = Dump(doc.D());
        doc.Step();
        c.step(doc.D());
        doc.Format();
        const std::string end = Dump(doc.D());
        doc.Undo().Undo(doc.D());
        CheckLayout(doc, "undo", 0);
        EXPECT_EQ(Dump(doc.D()), start);
        doc.Redo().Redo(doc.D());
        CheckLayout(doc, "redo", 0);
        EXPECT_EQ(Dump(doc.D()), end);
    }
}

class UndoSeries : public ::testing::TestWithParam<uint32_t> {};

TEST_P(UndoSeries, UndoAllRestoresTheStartAndRedoAllTheEnd) { RunSeries(GetParam(), 1000); }

INSTANTIATE_TEST_SUITE_P(Seeds, UndoSeries, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(UndoMemory, TheLimitBoundsTheRecordsAlive) {
    EditDoc doc;
    doc.Text("start");
    doc.Format();
    doc.Undo().Limit = 100;
    size_t recordsAt100 = 0;
    for (int i = 0; i < 10000; ++i) {
        doc.Step();
        doc.D().Do_InsertSubstring(0, 1, "x");
        if (i % 2) doc.D().Do_DeleteSubstring(0, 1, 1);
        if (i == 99 || i == 9999) {
            size_t records = 0;
            for (int g = 0; g < doc.Undo().Count(); ++g) records += doc.Undo().Items(g)->Records.size();
            if (i == 99) recordsAt100 = records;
            else EXPECT_LE(records, recordsAt100 + 1);
        }
    }
    EXPECT_EQ(doc.Undo().Count(), 100);
}

}  // namespace
}  // namespace edittest
