// Random documents and random series of changes: undoing everything gives
// back the document as it started, redoing everything the document as it
// ended, and the layout after every undo and redo is that of a full format.
#include <random>

#include "EditTestSupport.h"
#include "UndoSeries.h"

namespace edittest {
namespace {

void CheckLayout(EditDoc& doc, const char* when, int series) {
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
        doc.Format();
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
