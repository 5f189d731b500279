// An editor's document, a series of undoable changes and then a script of
// undo, redo and direct changes, all drawn from the input. Without a direct
// change, undoing everything must give back the document as it started and
// redoing everything the document as it ended. After a direct change the
// records may no longer fit the document: every replay then either works or
// raises "Undo error" (or "Checkpoint error" for a checkpoint that went),
// and nothing reaches outside the document.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "EditDocs.h"
#include "UndoSeries.h"
#include "platform/rtl/ByteCursor.h"
#include "platform/ui/Forms.h"

using namespace richtext;
using namespace edittest;

namespace {

constexpr int kMaxSteps = 40;
constexpr int kMaxScript = 200;

bool Expected(const EDocViewError& e) {
    return std::strcmp(e.what(), dverr::UndoError) == 0 || std::strcmp(e.what(), dverr::CheckpointError) == 0;
}

// A change made behind the lists' back.
void DirectChange(TNumbers& r, TDVEditDVData& d) {
    const int count = d.ItemListCount();
    if (count == 0) {
        d.AddTextItem("new", 0, TDVTag(), 0);
        return;
    }
    const int i = r.Below(count);
    switch (r.Below(4)) {
        case 0: {
            std::string t = d.GetItemRawText(i);
            t.resize(t.size() / 2);
            d.SetItemRawText(i, t);
            break;
        }
        case 1: d.DeleteItems(i, 1); break;
        case 2:
            if (d.GetItem(i)->Checkpoint) {
                d.UnlinkCheckpoint(d.GetItem(i)->Checkpoint.get(), true);
                d.GetItem(i)->Checkpoint.reset();
            }
            break;
        default: d.GetItem(i)->ItemOptions ^= dvioUnicodeText; break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TByteCursor in(data, size);
    TNumbers r{[&] {
        uint16_t v = 0;
        if (!in.ReadLE(v)) return 0u;
        return static_cast<uint32_t>(v);
    }};
    EditDoc doc;
    TDVEditDVData& d = doc.D();
    RandomDocument(r, doc);
    doc.Format();
    const std::string start = Dump(d);
    RandomSeries(r, doc, r.Below(kMaxSteps + 1));
    // The series changes items through the primitives alone; an editor lays
    // out after each operation, and undo places the caret on that layout
    // (a series that left no item is not: a format would add one outside
    // the steps).
    if (d.ItemListCount() > 0) d.Format();
    const std::string end = Dump(d);
    bool direct = false;
    const int script = r.Below(kMaxScript + 1);
    for (int k = 0; k < script; ++k) {
        const int op = r.Below(8);
        try {
            if (op < 3) {
                if (doc.Undo().Count() > 0) doc.Undo().Undo(d);
            } else if (op < 6) {
                if (doc.Redo().Count() > 0) doc.Redo().Redo(d);
            } else if (op == 6) {
                // Laid out again, as a program that changes its document does.
                DirectChange(r, d);
                d.Format();
                direct = true;
            }
        } catch (const EDocViewError& e) {
            if (!direct || !Expected(e)) {
                fprintf(stderr, "\"%s\" at script step %d (direct change before: %d)\n", e.what(), k, direct);
                abort();
            }
        }
    }
    if (direct) {
        for (int k = 0; k < 2 * kMaxSteps && doc.Undo().Count() > 0; ++k) {
            try {
                doc.Undo().Undo(d);
            } catch (const EDocViewError& e) {
                if (!Expected(e)) {
                    fprintf(stderr, "\"%s\" undoing after a direct change\n", e.what());
                    abort();
                }
            }
        }
        return 0;
    }
    auto expect = [&](const std::string& wanted, const char* what) {
        const std::string now = Dump(d);
        if (now == wanted) return;
        fprintf(stderr, "%s differs:\n%s\ninstead of:\n%s\n", what, now.c_str(), wanted.c_str());
        abort();
    };
    while (doc.Undo().Count() > 0) doc.Undo().Undo(d);
    expect(start, "undo all");
    while (doc.Redo().Count() > 0) doc.Redo().Redo(d);
    expect(end, "redo all");
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::Application().RequireToolkit();
    RunOnceToWarmUp(512);
    return 0;
}
