// Inserting at the caret: text items made and inserted for the editing
// operations, items placed at the caret, typing, inserted text and streams,
// and Backspace; each operation one undo step that gives back the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditDocs.h"

namespace {

using namespace edittest;

TEST(TextItems, MadeInTheStyleEncodingAndInsertedUndoably) {
    EditDoc doc;
    doc.Text("ab", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    const std::string before = Dump(d);

    auto made = d.MakeTextItem(TDVTag::FromInt(7), 1, true, false, 2);
    EXPECT_EQ(made->ParaNo, 1);
    EXPECT_EQ(made->ItemOptions, dvioUnicodeText | dvioBR);
    EXPECT_EQ(made->Tag.AsInteger(), 7);
    EXPECT_EQ(&made->ItemClass(), &GetTextItemClass());

    // A copy of an 8-bit item whose option bit disagrees with its Unicode
    // style takes the style's encoding, text converted.
    TCustomDVItemInfo* odd = d.GetItem(0);
    odd->StyleNo = 2;
    auto copy = d.MakeTextItemCopy(TDVTag(), *odd, false, true);
    EXPECT_EQ(copy->ItemOptions, dvioUnicodeText | dvioSameAsPrev);
    EXPECT_EQ(copy->StyleNo, 2);
    odd->StyleNo = 0;

    doc.Step();
    bool full = false;
    d.InsertNewTextItem(1, "cd", false, true, 1, 0, TDVTag(), full);
    d.InsertEmptyTextItem(2, false, false, dvsDefStyle, 1, TDVTag::FromString("x"), full);
    odd->StyleNo = 2;
    TCustomDVItemInfo* c = d.InsertTextItemCopy(3, "ef", true, false, *odd, TDVTag(), full);
    odd->StyleNo = 0;
    EXPECT_EQ(d.GetItemRawText(3), Wide(u"ef"));
    EXPECT_EQ(c->ItemOptions, dvioUnicodeText | dvioBR);
    EXPECT_EQ(d.ItemListCount(), 4);
    EXPECT_EQ(d.GetItem(2)->ItemOptions, 0);
    doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), before);
}

}  // namespace
