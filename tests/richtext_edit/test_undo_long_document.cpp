// A long document edited at places far apart: undoing every step gives back
// the saved document byte for byte, redoing every step the document as it
// ended, and the layout left is the one a full format makes.
#include <algorithm>
#include <random>
#include <string>

#include "EditTestSupport.h"
#include "platform/rtl/Classes.h"

namespace edittest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Paragraphs of one to three runs in both encodings and two sizes; every
// seventh wraps, every fiftieth is numbered.
void BuildLongDocument(EditDoc& doc, int paragraphs) {
    const std::string words = "Lorem ipsum dolor sit amet consectetur adipiscing elit ";
    for (int i = 0; i < paragraphs; ++i) {
        const int para = i % 3 == 2 ? 1 : 0;
        if (i % 50 == 0) doc.Marker(para);
        const uint8_t first = i % 50 == 0 ? dvioSameAsPrev : 0;
        std::string text = "P" + std::to_string(i) + " " + words.substr(0, 6 + static_cast<size_t>(i % 40));
        if (i % 7 == 0) text += words + words + words;
        doc.Text(text, i % 11 == 0 ? 1 : 0, para, first);
        if (i % 4 == 1) doc.UText(u"\u0416\u00e9 run", 2, para, dvioSameAsPrev);
        if (i % 9 == 4) doc.Text(" tail", 1, para, dvioSameAsPrev);
    }
}

std::string SavedDVF(EditDoc& doc) {
    platform::TMemoryStream s;
    EXPECT_TRUE(doc.view->WriteDVF(s, false));
    return s.AsString();
}

// One step at a place in zone (0: the first items, 1: the last ones, 2: the
// middle, 3: anywhere): a character or a word typed, Enter, Backspace or
// Delete. Whether it made an undo step.
bool StepAt(EditDoc& doc, std::mt19937& gen, int zone) {
    TDVEditDVData& d = doc.D();
    const int count = d.ItemListCount();
    const int span = std::min(count, 60);
    std::uniform_int_distribution<int> near(0, span - 1);
    int item = 0;
    switch (zone) {
        case 0: item = near(gen); break;
        case 1: item = count - 1 - near(gen); break;
        case 2: item = count / 2 - span / 2 + near(gen); break;
        default: item = std::uniform_int_distribution<int>(0, count - 1)(gen); break;
    }
    const int len = d.ItemLength(item);
    d.SetCaretAt(item, 1 + std::uniform_int_distribution<int>(0, std::max(len, 0))(gen));
    if (!d.HasCaret()) return false;
    const int steps = d.UndoList().Count();
    switch (std::uniform_int_distribution<int>(0, 4)(gen)) {
        case 0:
        case 1: {
            const std::u16string text = gen() % 2 ? u"x" : u"new words ";
            d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
            if (d.DeleteSelection()) d.TypeText(text);
            break;
        }
        case 2: d.InsertParaBreak(false); break;
        case 3: d.BackspaceAtCaret(false, false, false); break;
        default: d.DeleteAtCaret(false); break;
    }
    d.Change(true);
    return d.UndoList().Count() > steps;
}

TEST(UndoLongDocument, AThousandStepsFarApartUndoToTheSavedDocument) {
    // Under a sanitizer the same steps in a shorter document.
    const int paragraphs = kSanitized ? 5000 : 50000;
    constexpr int kSteps = 1000;
    EditDoc doc;
    BuildLongDocument(doc, paragraphs);
    doc.Format();
    TDVEditDVData& d = doc.D();
    const std::string start = SavedDVF(doc);

    std::mt19937 gen(40);
    int made = 0;
    for (int attempt = 0; made < kSteps && attempt < 4 * kSteps; ++attempt)
        if (StepAt(doc, gen, attempt % 4)) ++made;
    ASSERT_EQ(made, kSteps);
    ASSERT_EQ(d.UndoList().Count(), kSteps);
    const std::string end = SavedDVF(doc);
    ASSERT_NE(end, start);

    for (int i = 0; i < kSteps; ++i) d.UndoList().Undo(d);
    EXPECT_EQ(d.UndoList().Count(), 0);
    EXPECT_TRUE(SavedDVF(doc) == start) << "undoing every step does not give the saved document back";
    std::string partial = Layout(d);
    doc.Format();
    EXPECT_TRUE(Layout(d) == partial) << "the layout after the undos is not that of a full format";

    for (int i = 0; i < kSteps && d.RedoList().Count() > 0; ++i) d.RedoList().Redo(d);
    EXPECT_EQ(d.RedoList().Count(), 0);
    EXPECT_TRUE(SavedDVF(doc) == end) << "redoing every step does not give the edited document";
    partial = Layout(d);
    doc.Format();
    EXPECT_TRUE(Layout(d) == partial) << "the layout after the redos is not that of a full format";
}

}  // namespace
}  // namespace edittest
