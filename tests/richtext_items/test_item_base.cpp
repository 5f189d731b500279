// The item base: registry and creation, paragraph flags, duplication with
// typed tags, extra properties, style bookkeeping, word painters and the
// notifications items send to their document.
#include <gtest/gtest.h>

#include <climits>

#include "ItemTestDoc.h"

using namespace itemtest;
using platform::TMemoryStream;

namespace {

// Keeps the name and value of extra properties that reach WriteCustomAttribute, so a test can tell
// an unknown name from a known one that was merely ignored.
class TTestLabelItem : public TDVRectItemInfo {
public:
    using TDVRectItemInfo::TDVRectItemInfo;
    DV_ITEM_CLASS(TTestLabelItem)
    std::vector<std::pair<std::string, std::string>> custom;
    bool WriteCustomAttribute(const std::string& name, const std::string& value) override {
        // True claims the attribute as handled.
        custom.emplace_back(name, value);
        return true;
    }
};

// A second class with its own descriptor and no behaviour added, so registry tests can see which
// of two classes a code leads to.
class TOtherItem : public TDVFullLineItemInfo {
public:
    using TDVFullLineItemInfo::TDVFullLineItemInfo;
    DV_ITEM_CLASS(TOtherItem)
};

// The registry is shared by the whole test program, so it is emptied on both sides of a test: a
// class registered for -60 in one must not turn up in another that expects nothing there. The text
// class is put back as well, since one test replaces it.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ClearItemTypeRegistry(); }
    void TearDown() override {
        ClearItemTypeRegistry();
        SetTextItemClass(TDVTextItemInfo::Class());
    }
};

}  // namespace

TEST_F(RegistryTest, StyleCodesCreateTheirKinds) {
    struct Row {
        int32_t styleNo;
        const TDVItemClass* cls;  // nullptr: nothing is created
    };
    // Zero, positive numbers and dvsDefStyle all mean text. Of the negative codes, four have a
    // kind of their own here; the rest give null, either because nothing is registered or because
    // the slot is empty. Codes -3 and -60 get classes in other tests, so these rows also depend on
    // the fixture and on those tests tidying up.
    const Row rows[] = {
        {0, &TDVTextItemInfo::Class()},      {5, &TDVTextItemInfo::Class()},
        {dvsDefStyle, &TDVTextItemInfo::Class()}, {-1, &TDVBreakItemInfo::Class()},
        {-4, &TDVHotspotItemInfo::Class()},  {-6, &TDVBulletItemInfo::Class()},
        {-12, &TDVTabItemInfo::Class()},     {-2, nullptr},
        {-7, nullptr},                       {-8, nullptr},
        {-9, nullptr},                       {-60, nullptr},
        {-3, nullptr},                       {-11, nullptr},
    };
    TTestDoc doc;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.styleNo);
        auto item = CreateItemByStyleNo(r.styleNo, &doc);
        if (r.cls == nullptr) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        // Descriptors are compared by address, which pins the exact class: an item of a subclass
        // with its own descriptor would fail.
        EXPECT_EQ(&item->ItemClass(), r.cls);
        EXPECT_EQ(item->StyleNo, r.styleNo);
        EXPECT_EQ(item->DrawItemNo, -1);
    }
}

TEST_F(RegistryTest, RegisteringCodes) {
    RegisterItemType(-60, TOtherItem::Class());
    EXPECT_NO_THROW(RegisterItemType(-60, TOtherItem::Class()));  // same class: no change
    EXPECT_THROW(RegisterItemType(-60, TTestLabelItem::Class()), EDocViewError);
    // Creating the item after the refused call shows that the first registration survived it. The
    // null document is fine for creation.
    auto table = CreateItemByStyleNo(-60, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(&table->ItemClass(), &TOtherItem::Class());
    EXPECT_EQ(table->StyleNo, -60);

    // Built-in codes and the reserved ones are refused; -10 .. -12 too,
    // since the built-in kinds would always win over such an entry.
    for (int32_t code : {5, 0, -1, -2, -6, -9, -10, -11, -12}) {
        SCOPED_TRACE(code);
        // EXPECT_THROW would not look at the message, so the exception is caught by hand.
        // ADD_FAILURE covers the path where nothing is thrown.
        try {
            RegisterItemType(code, TTestLabelItem::Class());
            ADD_FAILURE() << "accepted";
        } catch (const EDocViewError& e) {
            EXPECT_STREQ(e.what(), "Can't register DocView item type - this StyleNo is already registered");
        }
    }
    // The nearest code below the refused -10 to -12, so it guards the edge of that range.
    RegisterItemType(-13, TTestLabelItem::Class());
    EXPECT_EQ(&CreateItemByStyleNo(-13, nullptr)->ItemClass(), &TTestLabelItem::Class());
}

TEST_F(RegistryTest, BuiltInSlotsAndTextClass) {
    // Built-in slots are filled through a separate call from the registry, and null empties a slot
    // again. Only slot codes are accepted, which is why -60 throws here although RegisterItemType
    // takes it. Emptying -3 also restores what the creation table above expects.
    SetBuiltInItemClass(-3, &TOtherItem::Class());
    EXPECT_EQ(&CreateItemByStyleNo(-3, nullptr)->ItemClass(), &TOtherItem::Class());
    SetBuiltInItemClass(-3, nullptr);
    EXPECT_EQ(CreateItemByStyleNo(-3, nullptr), nullptr);
    EXPECT_THROW(SetBuiltInItemClass(-60, &TOtherItem::Class()), EDocViewError);

    SetTextItemClass(TTestLabelItem::Class());
    auto item = CreateItemByStyleNo(3, nullptr);
    EXPECT_EQ(&item->ItemClass(), &TTestLabelItem::Class());
    // Replacing the text class changes what is created, but the style number asked for is still
    // stored in the item.
    EXPECT_EQ(item->StyleNo, 3);
}

TEST(ItemStyleNo, DefaultStyleResolvesThroughParagraph) {
    TDVStyle style;
    style.ParaStyles().Clear();
    // A paragraph default of -1 names no style, so resolving falls back to text style 0; the
    // second paragraph names style 3.
    style.ParaStyles().Add().DefStyleNo = -1;
    style.ParaStyles().Add().DefStyleNo = 3;
    TDVTextItemInfo item;
    item.StyleNo = dvsDefStyle;
    item.ParaNo = 0;
    EXPECT_EQ(item.ResolveStyleNo(style), 0);
    item.ParaNo = 1;
    EXPECT_EQ(item.ResolveStyleNo(style), 3);
    // An explicit style wins: the paragraph still says 3, yet 2 comes back.
    item.StyleNo = 2;
    EXPECT_EQ(item.ResolveStyleNo(style), 2);
}

TEST(ItemFlags, SettersKeepTheParagraphBitsExclusive) {
    struct Row {
        uint8_t before;
        int setter;  // 0 continues, 1 page break, 2 line break
        bool value;
        uint8_t after;
    };
    // The whole option byte is compared, so a setter that disturbs an unrelated bit fails too.
    // Continuing a paragraph clears both break bits but keeps the Unicode bit. A page break clears
    // the other two paragraph bits. A line break clears only dvioSameAsPrev, so a page break may
    // stand beside it.
    const Row rows[] = {
        {dvioPageBreakBefore | dvioBR | dvioUnicodeText, 0, true, dvioSameAsPrev | dvioUnicodeText},
        {dvioSameAsPrev, 0, false, 0},
        {dvioSameAsPrev | dvioBR, 1, true, dvioPageBreakBefore},
        {dvioPageBreakBefore, 1, false, 0},
        {dvioSameAsPrev | dvioPageBreakBefore, 2, true, dvioBR | dvioPageBreakBefore},
        {dvioBR, 2, false, 0},
    };
    for (const Row& r : rows) {
        TDVTextItemInfo item;
        item.ItemOptions = r.before;
        if (r.setter == 0) item.SetContinuesPara(r.value);
        if (r.setter == 1) item.SetPageBreakBefore(r.value);
        if (r.setter == 2) item.SetLineBreakBefore(r.value);
        EXPECT_EQ(item.ItemOptions, r.after) << int(r.before) << " " << r.setter << " " << r.value;
    }
    TDVBreakItemInfo br;  // fills a whole line: never a line break inside a paragraph
    br.SetLineBreakBefore(true);
    EXPECT_FALSE(br.GetLineBreakBefore());
    // With the line break refused, the break item still starts a paragraph. The text item below
    // accepts it and so no longer does.
    EXPECT_TRUE(br.StartsParagraph());
    TDVTextItemInfo t;
    t.SetLineBreakBefore(true);
    EXPECT_FALSE(t.StartsParagraph());
}

TEST(ItemDuplicate, CopiesClassFieldsTagsAndCheckpoint) {
    TTestDoc pcharDoc;
    pcharDoc.tagsArePChars = true;

    // Fields of the same type get different values, such as 2 and 5 for the two image indexes, so
    // that a copy that swaps or skips one is noticed.
    TDVHotspotItemInfo src;
    src.StyleNo = -4;
    src.ParaNo = 3;
    src.ItemOptions = dvioSameAsPrev;
    src.ItemState = dvisSpellChecked;
    src.Hint = "h";
    src.ImageIndex = 2;
    src.HotImageIndex = 5;
    src.Alt = "a";
    src.Spacing = 4;
    src.VShift = -3;
    src.Unremovable = true;
    src.Tag = TDVTag::FromInt(12345);
    src.Checkpoint = std::make_unique<TDVCPInfo>();
    src.Checkpoint->Name = "cp";
    src.Checkpoint->RaiseEvent = true;
    src.Checkpoint->Persistent = true;
    src.Checkpoint->Tag = TDVTag::FromString("cp-tag");

    // The document says tags are strings, but an integer tag stays an integer.
    auto copy = DuplicateItem(src, &pcharDoc, true);
    auto* h = dynamic_cast<TDVHotspotItemInfo*>(copy.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(&h->ItemClass(), &TDVHotspotItemInfo::Class());
    EXPECT_EQ(h->StyleNo, -4);
    EXPECT_EQ(h->ParaNo, 3);
    EXPECT_EQ(h->ItemOptions, dvioSameAsPrev);
    EXPECT_EQ(h->ItemState, dvisSpellChecked);
    EXPECT_EQ(h->Hint, "h");
    EXPECT_EQ(h->ImageIndex, 2);
    EXPECT_EQ(h->HotImageIndex, 5);
    EXPECT_EQ(h->Alt, "a");
    EXPECT_EQ(h->Spacing, 4);
    EXPECT_EQ(h->VShift, -3);
    EXPECT_TRUE(h->Unremovable);
    EXPECT_FALSE(h->Tag.IsString());
    EXPECT_EQ(h->Tag.AsInteger(), 12345);
    ASSERT_NE(h->Checkpoint, nullptr);
    // The checkpoint is held by unique_ptr, so the duplicate needs an object of its own with equal
    // contents.
    EXPECT_NE(h->Checkpoint.get(), src.Checkpoint.get());
    EXPECT_EQ(h->Checkpoint->Name, "cp");
    EXPECT_TRUE(h->Checkpoint->RaiseEvent);
    EXPECT_TRUE(h->Checkpoint->Persistent);
    EXPECT_EQ(h->Checkpoint->Tag, TDVTag::FromString("cp-tag"));

    // A string tag is copied as a string even where tags are integers.
    src.Tag = TDVTag::FromString("abc");
    TTestDoc intDoc;
    auto copy2 = DuplicateItem(src, &intDoc, false);
    EXPECT_EQ(copy2->Tag, TDVTag::FromString("abc"));
    EXPECT_EQ(copy2->Checkpoint, nullptr);

    // Checkpoint copies keep the tag's kind too.
    TDVCPInfo cp;
    // The kind of tag travels with its value: 7 must come back as an integer and not as the string
    // "7".
    cp.Tag = TDVTag::FromInt(7);
    auto cpCopy = cp.MakeCopy();
    EXPECT_EQ(cpCopy->Tag.AsInteger(), 7);
    EXPECT_FALSE(cpCopy->Tag.IsString());
}

TEST(ItemCopyFields, StyleNoOnlyFromTheSameClass) {
    TDVBreakItemInfo br;
    br.StyleNo = -1;
    br.LineWidth = 4;
    br.Style = 2;
    br.Color = platform::clRed;
    br.ParaNo = 2;
    TDVBreakItemInfo other;
    // A marker that the copy has to overwrite, since both items are breaks.
    other.StyleNo = 99;
    other.CopyItemFields(br);
    EXPECT_EQ(other.StyleNo, -1);
    EXPECT_EQ(other.LineWidth, 4);
    EXPECT_EQ(other.Style, 2);
    EXPECT_EQ(other.Color, platform::clRed);
    TDVTabItemInfo tab;
    tab.StyleNo = -12;
    tab.CopyItemFields(br);  // another class: StyleNo stays, common fields come
    EXPECT_EQ(tab.StyleNo, -12);
    EXPECT_EQ(tab.ParaNo, 2);
}

// ---------------------------------------------------------------------------
// Extra properties

TEST(ExtraProperties, ParseLines) {
    struct Row {
        const char* line;
        std::string hint;
        std::string alt;
        int32_t spacing;
        int32_t vshift;
        bool vshiftAbs;
        bool noSize;
        bool unremovable;
        size_t customCount;
    };
    // A line splits at its first '=', so "hint=a=b" has the value "a=b". A line without '=' is
    // dropped, while "=5" has an empty name and goes to WriteCustomAttribute like other unknown
    // names. Spacing defaults to 1, and -4 is raised to 0. A shift that isn't a number, or doesn't
    // fit 32 bits, leaves 0. Known names the label has no field for, such as alt, are ignored
    // without counting as custom.
    const Row rows[] = {
        {"hint=a=b", "a=b", "", 1, 0, false, false, false, 0},
        {"hint=", "", "", 1, 0, false, false, false, 0},
        {"spacing=-4", "", "", 0, 0, false, false, false, 0},
        {"spacing=7", "", "", 7, 0, false, false, false, 0},
        {"vshiftabs=7", "", "", 1, 0, true, false, false, 0},
        {"vshift=-12", "", "", 1, -12, false, false, false, 0},
        {"vshift=abc", "", "", 1, 0, false, false, false, 0},
        {"vshift=99999999999", "", "", 1, 0, false, false, false, 0},
        {"nohtmlsize=1", "", "", 1, 0, false, false, false, 0},  // not a label's property
        {"unremovable=2", "", "", 1, 0, false, false, true, 0},
        {"alt=x", "", "", 1, 0, false, false, false, 0},
        {"Spacing=5", "", "", 1, 0, false, false, false, 1},  // names are case-sensitive
        {"HINT=x", "", "", 1, 0, false, false, false, 1},
        {"nothing here", "", "", 1, 0, false, false, false, 0},
        {"=5", "", "", 1, 0, false, false, false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        // A fresh item for each line, so values set by one row can't hide a failure in the next.
        TTestLabelItem item;
        ParseExtraProperty(item, r.line);
        EXPECT_EQ(item.Hint, r.hint);
        EXPECT_EQ(item.Spacing, r.spacing);
        EXPECT_EQ(item.VShift, r.vshift);
        EXPECT_EQ(item.VShiftAbs, r.vshiftAbs);
        EXPECT_EQ(item.Unremovable, r.unremovable);
        EXPECT_EQ(item.custom.size(), r.customCount);
    }
    TDVBulletItemInfo bullet;
    ParseExtraProperty(bullet, "alt=x=y");
    // A bullet does have these two properties; as with unremovable=2 above, a flag is set by a
    // number other than 1.
    ParseExtraProperty(bullet, "nohtmlsize=3");
    EXPECT_EQ(bullet.Alt, "x=y");
    EXPECT_TRUE(bullet.NoHTMLImageSize);
}

TEST(ExtraProperties, WrittenLinesMatchTheirCountAndReadBack) {
    TDVBulletItemInfo b;
    // Properties still at their defaults are neither counted nor written, so a new bullet has
    // none.
    EXPECT_EQ(b.GetDVFExtraPropertyCount(), 0);
    b.Hint = "say \"hi\" = ok";
    b.Unremovable = true;
    b.VShift = -5;
    b.VShiftAbs = true;
    b.Spacing = 3;
    b.NoHTMLImageSize = true;
    b.Alt = "alt text";
    TMemoryStream ms;
    b.SaveDVFExtraProperties(ms);
    // The order of the lines is part of the expectation. Quotes and '=' in the hint go out
    // unescaped, which works because the reader splits only at the first '='. Each line ends in CR
    // LF, the last one included.
    const std::string expected =
        "hint=say \"hi\" = ok\r\nunremovable=1\r\nvshift=-5\r\nvshiftabs=1\r\nspacing=3\r\nnohtmlsize=1\r\n"
        "alt=alt text\r\n";
    EXPECT_EQ(ms.AsString(), expected);
    // The count must match the lines written; all seven properties differ from their defaults
    // here.
    EXPECT_EQ(b.GetDVFExtraPropertyCount(), 7);

    TDVBulletItemInfo r;
    std::string text = ms.AsString();
    size_t pos = 0, lines = 0;
    // Each handled line is erased from the front, so every search starts at the beginning again
    // and the loop ends once no CR LF is left.
    while ((pos = text.find("\r\n")) != std::string::npos) {
        // Property lines are numbered from 1, hence lines + 1: the seven run from 1 to 7 in a
        // record of 8, with 0 taken by the name.
        EXPECT_TRUE(r.ReadDVFLine(text.substr(0, pos), nullptr, static_cast<int>(lines) + 1, 8));
        text.erase(0, pos + 2);
        ++lines;
    }
    EXPECT_EQ(lines, 7u);
    EXPECT_EQ(r.Hint, b.Hint);
    EXPECT_TRUE(r.Unremovable);
    EXPECT_EQ(r.VShift, -5);
    EXPECT_TRUE(r.VShiftAbs);
    EXPECT_EQ(r.Spacing, 3);
    EXPECT_TRUE(r.NoHTMLImageSize);
    EXPECT_EQ(r.Alt, "alt text");
    // Line 0 of a bullet record is its name, never a property.
    TDVBulletItemInfo n;
    // True here means that the line was accepted, not that a property was set.
    EXPECT_TRUE(n.ReadDVFLine("alt=zzz", nullptr, 0, 1));
    EXPECT_EQ(n.Alt, "");

    TMemoryStream one;
    // These writers take the property's number and look up its name: 13 gives ainterval and 3
    // gives filename. The backslash in the path is written as it is.
    WriteDVFExtraIntProperty(one, 13, 250);
    WriteDVFExtraStrProperty(one, 3, "c:\\a.bmp");
    EXPECT_EQ(one.AsString(), "ainterval=250\r\nfilename=c:\\a.bmp\r\n");
}

TEST(ExtraProperties, ReadAttributesByNumber) {
    TDVBulletItemInfo b;
    b.Spacing = 6;
    b.Alt = "x";
    int32_t v = 0;
    EXPECT_TRUE(b.ReadIntAttribute(9, v));
    EXPECT_EQ(v, 6);
    // The result says whether the item has the attribute, and v carries the value. Number 12 is
    // known and reads 0, which is different from the refusal of number 3 below.
    EXPECT_TRUE(b.ReadIntAttribute(12, v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(b.ReadIntAttribute(3, v));
    std::string s;
    EXPECT_TRUE(b.ReadStrAttribute(2, s));
    EXPECT_EQ(s, "x");
    EXPECT_FALSE(b.ReadStrAttribute(3, s));
    TDVTextItemInfo t;
    // Writing is refused for attributes a text item doesn't have; the hint, string number 1, is
    // common to both kinds.
    EXPECT_FALSE(t.WriteIntAttribute(9, 3));
    EXPECT_FALSE(t.WriteStrAttribute(2, "a"));
    EXPECT_TRUE(t.WriteStrAttribute(1, "h"));
    EXPECT_EQ(t.Hint, "h");
}

// ---------------------------------------------------------------------------
// Style bookkeeping

TEST(UsedStyles, MarkAndRenumberAfterRemovedStyles) {
    // Five styles of each kind; styles 1 and 3 are unused and removed.
    TDVUsedStyles used;
    // One mark per style, all starting at 0. Items write straight into these lists, so they must
    // be as long as the style collections before marking starts.
    used.ParaStyles = TDVIntegerList::CreateFilled(5, 0);
    used.TextStyles = TDVIntegerList::CreateFilled(5, 0);
    used.Prepared = true;

    TDVTextItemInfo t0, t2, t4, tDef;
    t0.StyleNo = 0;  t0.ParaNo = 0;
    t2.StyleNo = 2;  t2.ParaNo = 2;
    t4.StyleNo = 4;  t4.ParaNo = 4;
    // An item on the default style marks its paragraph style but no text style, and keeps
    // dvsDefStyle when the others are renumbered.
    tDef.StyleNo = dvsDefStyle;
    tDef.ParaNo = 2;
    TDVTabItemInfo tab;
    // A tab refers to its text style through TextStyleNo, so marking and renumbering have to
    // follow that field as well.
    tab.TextStyleNo = 4;
    tab.ParaNo = 0;
    TDVTextItemInfo bad;  // out of range: skipped, never indexed
    bad.StyleNo = 9;
    bad.ParaNo = -3;
    TCustomDVItemInfo* items[] = {&t0, &t2, &t4, &tDef, &tab, &bad};
    // All items must be marked before the marks become shifts, because the conversion below
    // overwrites the same lists.
    for (auto* i : items) i->MarkUsedStyles(used);
    EXPECT_EQ(used.TextStyles.Values(), (std::vector<int32_t>{1, 0, 1, 0, 1}));
    EXPECT_EQ(used.ParaStyles.Values(), (std::vector<int32_t>{1, 0, 1, 0, 1}));

    // Marks turn into running totals, and the new number is the total minus one. From 1,0,1,0,1
    // come 1,1,2,2,3, so style 2 becomes 2 - 1 = 1 and style 4 becomes 3 - 1 = 2. An item may be
    // renumbered only once, since a second pass would shift its new number again.
    TDVUsedStyles::MarksToShifts(used.TextStyles);
    TDVUsedStyles::MarksToShifts(used.ParaStyles);
    EXPECT_EQ(used.TextStyles.Values(), (std::vector<int32_t>{1, 1, 2, 2, 3}));
    for (auto* i : items) i->RenumberStyles(used);

    struct Row {
        TCustomDVItemInfo* item;
        int32_t styleNo, paraNo;
    };
    const Row rows[] = {{&t0, 0, 0}, {&t2, 1, 1}, {&t4, 2, 2}, {&tDef, dvsDefStyle, 1}, {&bad, 9, -3}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.item->StyleNo, r.styleNo);
        EXPECT_EQ(r.item->ParaNo, r.paraNo);
    }
    EXPECT_EQ(tab.TextStyleNo, 2);
}

TEST(UsedStyles, PrepareMarksStandardStylesAndTheDefaultUnicodeStyle) {
    TDVStyle style;
    style.TextStyles().Clear();
    // Style 1 is the only standard one. It must be kept even if no item uses it, so Prepare marks
    // it in advance, along with style 2, the default Unicode style.
    for (int i = 0; i < 4; ++i) style.TextStyles().Add().SetStandard(i == 1);
    style.ParaStyles().Clear();
    for (int i = 0; i < 2; ++i) style.ParaStyles().Add().SetStandard(false);
    style.DefUnicodeStyle = 2;
    TDVUsedStyles used;
    used.CleanTextStyles = true;
    used.Prepare(style);
    EXPECT_TRUE(used.Prepared);
    EXPECT_EQ(used.TextStyles.Values(), (std::vector<int32_t>{0, 1, 1, 0}));
    // Marking every style of a kind that isn't cleaned makes the later shifts harmless: totals 1
    // and 2 minus one give 0 and 1 again.
    EXPECT_EQ(used.ParaStyles.Values(), (std::vector<int32_t>{1, 1}));  // not cleaned

    TDVUsedStyles again;
    again.CleanTextStyles = true;
    style.DefUnicodeStyle = 4;  // no such style
    again.Prepare(style);
    // Prepare corrects the style object itself: valid numbers are 0 to 3, so 4 is replaced with
    // -1.
    EXPECT_EQ(style.DefUnicodeStyle, -1);
}

// ---------------------------------------------------------------------------
// Word painters

namespace {

// Shared by the insertion and deletion tables; deletion rows put 0 for the character. In every row
// the call answers true exactly when the misspelling is dropped.
struct PainterRow {
    const char* what;
    int32_t offset;
    int32_t count;
    char16_t ch;  // for insertion
    bool removed;
    int32_t start;  // when kept
    bool answer;
};

}  // namespace

TEST(WordPainters, ShiftsOnInsert) {
    // A misspelt word over characters 5..7.
    const PainterRow rows[] = {
        {"letter right after the word", 8, 1, u'x', true, 0, true},
        {"letter at the word's start", 5, 1, u'x', true, 0, true},
        {"space before the word", 5, 1, u' ', false, 6, false},
        {"8-bit curly quote before the word", 5, 1, char16_t(0x93), false, 6, false},
        {"space right after the word", 8, 1, u' ', false, 5, false},
        {"letter two before the word", 3, 1, u'x', false, 6, false},
        {"letter well after the word", 12, 1, u'x', false, 5, false},
    };
    TTestDoc doc;
    for (const PainterRow& r : rows) {
        SCOPED_TRACE(r.what);
        TDVTextItemInfo item;
        item.AddMisspelling(5, 3);
        // The third argument is a plain letter here, which keeps the apostrophe rule tested below
        // the loop out of these rows.
        EXPECT_EQ(item.AdjustWordPaintersOnInsert(r.offset, r.ch, u'a', &doc), r.answer);
        if (r.removed) {
            EXPECT_EQ(item.WordPainters, nullptr);  // freed when empty
        } else {
            ASSERT_NE(item.WordPainters, nullptr);
            EXPECT_EQ(item.WordPainters->GetItem(0)->StartOffs, r.start);
            EXPECT_EQ(item.WordPainters->GetItem(0)->Length, 3);
        }
    }
    // After an apostrophe the window grows by one: "word'" + letter.
    TDVTextItemInfo item;
    item.AddMisspelling(5, 3);
    // This call must leave the mark alone, or the next would have nothing to remove. With the word
    // at 5..7 and an apostrophe at 8, the letter lands at 9, one beyond the usual limit of 8, and
    // still counts as part of the word.
    EXPECT_FALSE(item.AdjustWordPaintersOnInsert(10, u'x', u'a', &doc));
    EXPECT_TRUE(item.AdjustWordPaintersOnInsert(9, u's', u'\'', &doc));
    // An item without painters has no list at all, and the call must cope with that.
    TDVTextItemInfo none;
    EXPECT_FALSE(none.AdjustWordPaintersOnInsert(1, u'x', 0, &doc));
}

TEST(WordPainters, ShiftsOnDelete) {
    // A misspelt word over characters 5..7.
    const PainterRow rows[] = {
        {"one char well before", 1, 1, 0, false, 4, false},
        {"one char just before (touching)", 4, 1, 0, true, 0, true},
        {"one char inside", 6, 1, 0, true, 0, true},
        {"one char just after (touching)", 8, 1, 0, true, 0, true},
        {"one char two after", 9, 1, 0, false, 5, false},
        {"three chars well before", 1, 3, 0, false, 2, false},
        {"three chars ending next to the word", 2, 3, 0, true, 0, true},
        {"a range covering the word", 1, 10, 0, true, 0, true},
        {"a range after the word", 10, 4, 0, false, 5, false},
    };
    for (const PainterRow& r : rows) {
        SCOPED_TRACE(r.what);
        TDVTextItemInfo item;
        item.AddMisspelling(5, 3);
        EXPECT_EQ(item.AdjustWordPaintersOnDelete(r.offset, r.count), r.answer);
        if (r.removed) {
            EXPECT_EQ(item.WordPainters, nullptr);
        } else {
            ASSERT_NE(item.WordPainters, nullptr);
            EXPECT_EQ(item.WordPainters->GetItem(0)->StartOffs, r.start);
        }
    }
}

TEST(WordPainters, QueriesAndClearing) {
    TDVTextItemInfo item;
    item.ItemState = dvisSpellChecked;
    item.AddMisspelling(2, 3);  // 2..4
    item.AddMisspelling(10, 2);  // 10..11
    // A painter of the base class, to check that queries and clearing pick out misspellings rather
    // than whatever painter covers the offset.
    item.WordPainters->Add(std::make_unique<TDVWordPainter>(20, 5));
    EXPECT_FALSE(item.IsMisspelled(1));
    EXPECT_TRUE(item.IsMisspelled(2));
    EXPECT_TRUE(item.IsMisspelled(4));
    EXPECT_FALSE(item.IsMisspelled(5));
    EXPECT_FALSE(item.IsMisspelled(21));  // not a misspelling
    int32_t s = 0, l = 0;
    // Here the position just past the word counts, 2 + 3 = 5, although IsMisspelled says no for 5.
    // For the second word that limit is 12, so 13 finds nothing.
    EXPECT_TRUE(item.GetMisspelling(5, s, l));  // end inclusive
    EXPECT_EQ(s, 2);
    EXPECT_EQ(l, 3);
    EXPECT_FALSE(item.GetMisspelling(13, s, l));

    // Drops the checked state as well as the misspellings.
    item.ClearLiveSpellingResult();
    EXPECT_EQ(item.ItemState & dvisSpellChecked, 0);
    ASSERT_NE(item.WordPainters, nullptr);
    EXPECT_EQ(item.WordPainters->Count(), 1);  // the other painter stays

    item.AddMisspelling(2, 3);
    item.ClearWordPaintersFrom(10);  // 20+5 > 10 goes, 2+3 stays
    ASSERT_NE(item.WordPainters, nullptr);
    EXPECT_EQ(item.WordPainters->Count(), 1);
    EXPECT_EQ(item.WordPainters->GetItem(0)->StartOffs, 2);
    // The remaining painter ends at 5, beyond 1, so it goes too, and an emptied list is freed
    // rather than kept.
    item.ClearWordPaintersFrom(1);
    EXPECT_EQ(item.WordPainters, nullptr);
}

TEST(WordPainters, MisspellingWaveKeepsThePen) {
    platform::EnsureGuiApplication();
    TDVStyle style;
    style.LiveSpellingColor = platform::clRed;
    platform::TBitmap bmp(60, 20);
    platform::TCanvas& c = bmp.Canvas();
    // Pen settings unlike those the wave needs, so that a missing restore shows up after painting.
    c.Pen().Color = platform::clGreen;
    c.Pen().Width = 3;
    c.Pen().Style = platform::TPenStyle::psDot;
    TDVWordMisspellPainter p(1, 4);
    // This must come first, while the bitmap is still blank: the check after it expects row 8 to
    // be white all the way across.
    p.Paint(c, platform::TRect(10, 0, 11, 10), style, nullptr);  // narrower than 2 pixels: nothing
    for (int x = 0; x < 60; ++x) EXPECT_EQ(c.Pixels(x, 8), platform::clWhite);
    p.Paint(c, platform::TRect(10, 0, 31, 10), style, nullptr);
    EXPECT_EQ(c.Pen().Color, platform::clGreen);
    EXPECT_EQ(c.Pen().Width, 3);
    EXPECT_EQ(c.Pen().Style, platform::TPenStyle::psDot);
    int red = 0;
    // Looks in the rows around the bottom edge of the rectangle. The pixels are held between its
    // left and right edges and only counted roughly, so the exact shape of the wave stays free to
    // change.
    for (int y = 6; y <= 10; ++y)
        for (int x = 0; x < 60; ++x)
            if (c.Pixels(x, y) == platform::clRed) {
                ++red;
                EXPECT_GE(x, 10);
                EXPECT_LE(x, 31);
            }
    EXPECT_GT(red, 10);
}

TEST(WordPainters, MisspellingWaveDrawsOnlyWhatShows) {
    platform::EnsureGuiApplication();
    TDVStyle style;
    style.LiveSpellingColor = platform::clRed;
    TDVWordMisspellPainter p(1, 4);
    // Lists the red pixels row by row, right and bottom edges excluded, so comparing two lists
    // compares both shape and position.
    auto red = [](platform::TBitmap& b, const platform::TRect& r) {
        std::vector<std::pair<int, int>> px;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (b.Canvas().Pixels(x, y) == platform::clRed) px.emplace_back(x, y);
        return px;
    };
    // A clip rectangle in the middle of the wave shows what the whole wave has there.
    for (const platform::TRect word : {platform::TRect(-41, 0, 300, 10), platform::TRect(-40, 0, 163, 10)}) {
        // The two words begin at an odd and an even column, so a wave started afresh at the clip
        // edge could be out of step in one of them. The second also ends at 163, just inside the
        // clip's right edge of 164.
        SCOPED_TRACE(word.Left);
        platform::TBitmap whole(400, 12), clipped(400, 12);
        p.Paint(whole.Canvas(), word, style, nullptr);
        const platform::TRect clip(100, 0, 164, 12);
        clipped.Canvas().SetClipRect(clip);
        p.Paint(clipped.Canvas(), word, style, nullptr);
        // Without this check, two empty lists would pass as equal.
        EXPECT_FALSE(red(whole, clip).empty());
        EXPECT_EQ(red(clipped, clip), red(whole, clip));
        // Searching the entire bitmap this time shows that nothing was drawn outside the clip.
        EXPECT_EQ(red(clipped, platform::TRect(0, 0, 400, 12)), red(whole, clip));
    }
    // A word across the int range: its first points lie far out of sight,
    // and what shows is the last stretch to the right edge, a row of its own.
    platform::TBitmap far(64, 12);
    // The width is 4294967295, more than an int can hold, so it can't be computed as one, and
    // walking the whole wave point by point would take far too long.
    p.Paint(far.Canvas(), platform::TRect(INT_MIN, 0, INT_MAX, 10), style, nullptr);
    EXPECT_EQ(red(far, platform::TRect(0, 9, 64, 10)).size(), 64u);
    // The same count for one row and for the full height means that no other row has red in it.
    EXPECT_EQ(red(far, platform::TRect(0, 0, 64, 12)).size(), 64u);
    // These words lie far below and far above the bitmap, with a bottom edge at the limits of int.
    // The count must stay at 64.
    p.Paint(far.Canvas(), platform::TRect(0, INT_MAX - 1, 64, INT_MAX), style, nullptr);
    p.Paint(far.Canvas(), platform::TRect(0, INT_MIN, 64, INT_MIN + 1), style, nullptr);
    EXPECT_EQ(red(far, platform::TRect(0, 0, 64, 12)).size(), 64u);
}

// ---------------------------------------------------------------------------
// Notifications and hooks

TEST(ItemHooks, InsertUndoAndJumps) {
    TTestDoc doc;
    doc.itemTexts[4] = "stored text";
    TDVTextItemInfo item;
    std::string text = "new";
    item.Inserting(&doc, text, false);
    item.Inserted(&doc, 4);
    // Gives the move to the undo list something to clear; the check for null further down relies
    // on it.
    item.AddMisspelling(1, 2);
    item.MovingToUndoList(4, &doc);
    ASSERT_EQ(doc.actions.size(), 3u);
    EXPECT_EQ(doc.actions[0].action, TDVItemAction::dviaInserting);
    EXPECT_EQ(doc.actions[0].text, "new");
    EXPECT_EQ(doc.actions[1].action, TDVItemAction::dviaInserted);
    // Only the call before insertion carries the caller's text. Moving to undo has none passed in,
    // so the item asks the document for the text of item 4.
    EXPECT_EQ(doc.actions[1].text, "");
    EXPECT_EQ(doc.actions[2].action, TDVItemAction::dviaMovingToUndoList);
    EXPECT_EQ(doc.actions[2].text, "stored text");
    EXPECT_EQ(doc.actions[2].item, &item);
    EXPECT_EQ(item.WordPainters, nullptr);
    item.Inserting(nullptr, text, false);  // no document: nothing to tell
    item.Inserted(nullptr, 0);

    TDVStyle style;
    style.TextStyles().Clear();
    style.TextStyles().Add();
    style.TextStyles().Add().Jump = true;
    TTestDoc fdoc(&style);
    fdoc.formatted = true;
    fdoc.firstJumpNo = 100;
    TDVTextItemInfo plain, link;
    plain.StyleNo = 0;
    link.StyleNo = 1;
    link.JumpID = 7;
    // The number reported is the document's first jump number plus the item's JumpID: 100 + 7 =
    // 107 for the link and 100 + 2 = 102 for the hotspot. The plain item's style is no jump, so it
    // reports nothing. The hotspot is a jump by kind and needs no text style.
    plain.FireJump(&fdoc);
    link.FireJump(&fdoc);
    TDVHotspotItemInfo hot;
    hot.JumpID = 2;
    hot.FireJump(&fdoc);
    EXPECT_EQ(fdoc.jumps, (std::vector<int32_t>{107, 102}));
    // This document isn't formatted, so even real jumps stay silent.
    TTestDoc unformatted(&style);
    link.FireJump(&unformatted);
    hot.FireJump(&unformatted);
    EXPECT_TRUE(unformatted.jumps.empty());
    EXPECT_TRUE(link.GetStyledBoolProperty(2, style));
    EXPECT_TRUE(link.GetStyledBoolProperty(5, style));
    EXPECT_FALSE(plain.GetStyledBoolProperty(3, style));
}

TEST(TextItem, StyledPropertiesOfAStyleOutOfRangeComeFromStyle0) {
    TDVStyle style;
    style.TextStyles().Clear();
    std::vector<int> asked;
    // Notes which style number the event is asked about, and answers yes so that the result can
    // only be true if the event was reached or the style is a jump.
    style.OnStyleHoverSensitive = [&](TDVStyle&, int styleNo, bool& sensitive) {
        asked.push_back(styleNo);
        sensitive = true;
    };
    TDVTextItemInfo far, negative, byPara;
    far.StyleNo = 9;
    negative.StyleNo = -3;
    byPara.StyleNo = dvsDefStyle;
    // The third way out of range: the item's own number is valid, but the paragraph default it
    // leads to doesn't exist.
    style.ParaStyles().Items(0).DefStyleNo = 50;
    // No text styles: no jump, and nothing asked.
    for (int code : {2, 3, 4, 5}) EXPECT_FALSE(far.GetStyledBoolProperty(code, style)) << code;
    EXPECT_TRUE(asked.empty());

    style.TextStyles().Add().Jump = true;
    style.TextStyles().Add();
    for (TDVTextItemInfo* item : {&far, &negative, &byPara}) {
        asked.clear();
        for (int code : {2, 3, 4, 5}) EXPECT_TRUE(item->GetStyledBoolProperty(code, style)) << code;
        // Of the four codes only one raises the event, and it gets the substitute number 0, not
        // the item's 9 or -3.
        EXPECT_EQ(asked, std::vector<int>{0});
    }
    // Swapping the flags shows that the fallback is the first style and not the nearest or last: 9
    // would otherwise land on style 1 and answer true.
    style.TextStyles().Items(0).Jump = false;
    style.TextStyles().Items(1).Jump = true;
    EXPECT_FALSE(far.GetStyledBoolProperty(5, style));
}

TEST(ItemHooks, HintsAreAskedOfTheOutermostDocument) {
    TTestDoc root;
    root.showItemHints = true;
    // The nested document takes the hint switch from the root. The item asks the root for the hint
    // text but has its own document show it, which is why the two records end up in different
    // objects.
    TTestDoc cell(nullptr, &root);
    TDVBulletItemInfo item;
    item.Hint = "tip";
    // A hint alone leaves the cursor to the document.
    EXPECT_FALSE(item.MouseMove(0, 1, 1, 3, &cell));
    EXPECT_EQ(root.hintRequests, (std::vector<std::string>{"tip"}));
    EXPECT_TRUE(cell.hintRequests.empty());
    EXPECT_EQ(cell.hints, (std::vector<std::string>{"tip"}));
    root.showItemHints = false;
    item.MouseMove(0, 1, 1, 3, &cell);
    // Still the one hint from before: with the switch off, the second move shows nothing.
    EXPECT_EQ(cell.hints.size(), 1u);
}

TEST(ItemHooks, StyleConversionGoesToTheOutermostDocument) {
    TDVStyle style;
    style.ParaStyles().Clear();
    style.ParaStyles().Add().DefStyleNo = 2;
    TTestDoc root(&style);
    TTestDoc nested(&style, &root);
    TDVTabItemInfo tab;
    tab.TextStyleNo = dvsDefStyle;
    // The default style is resolved first, to the paragraph's 2, and the unchanged answer is
    // stored. From here on the tab holds an explicit number.
    tab.ApplyStyleConversion(&nested, 3);  // nobody converts: the resolved number comes back
    EXPECT_EQ(tab.TextStyleNo, 2);
    root.convertStyles = true;
    // Set on the root only, so a result of 2 + 5 = 7 proves that the nested document was passed
    // over.
    root.conversionShift = 5;
    tab.ApplyStyleConversion(&nested, 3);
    EXPECT_EQ(tab.TextStyleNo, 7);
    TDVDocumentHooks bare;
    EXPECT_EQ(bare.DoStyleConversion(4, 0, 3), 4);
}

TEST(ItemProperties, DefaultsAndKinds) {
    TDVTextItemInfo text;
    TDVBreakItemInfo br;
    TDVTabItemInfo tab;
    TDVBulletItemInfo bullet;
    TDVHotspotItemInfo hot;
    TDVStyle style;
    struct Row {
        int code;
        bool text, br, tab, bullet;
    };
    const Row boolRows[] = {
        {0, false, true, false, false}, {1, true, true, true, false}, {2, true, true, true, true},
        {3, false, false, true, false}, {5, false, false, true, false}, {12, true, true, true, true},
    };
    for (const Row& r : boolRows) {
        EXPECT_EQ(text.GetBoolProperty(r.code), r.text) << r.code;
        EXPECT_EQ(br.GetBoolProperty(r.code), r.br) << r.code;
        EXPECT_EQ(tab.GetBoolProperty(r.code), r.tab) << r.code;
        EXPECT_EQ(bullet.GetBoolProperty(r.code), r.bullet) << r.code;
    }
    platform::TCustomImageList list;
    // Without an image list a bullet answers false to code 1, as in the table above; having one
    // turns the answer to true.
    bullet.ImageList = &list;
    EXPECT_TRUE(bullet.GetBoolProperty(1));

    EXPECT_FALSE(br.GetStyledBoolProperty(1, style));
    EXPECT_FALSE(tab.GetStyledBoolProperty(1, style));
    EXPECT_TRUE(tab.GetStyledBoolProperty(6, style));
    EXPECT_TRUE(bullet.GetStyledBoolProperty(0, style));
    EXPECT_TRUE(bullet.GetStyledBoolProperty(1, style));
    EXPECT_FALSE(bullet.GetStyledBoolProperty(2, style));
    for (int code : {2, 3, 5}) EXPECT_TRUE(hot.GetStyledBoolProperty(code, style));
    // Code 4 depends on the two image indexes being different, not on a hot image merely being
    // set.
    hot.ImageIndex = hot.HotImageIndex = 1;
    EXPECT_FALSE(hot.GetStyledBoolProperty(4, style));
    hot.HotImageIndex = 2;
    EXPECT_TRUE(hot.GetStyledBoolProperty(4, style));
    EXPECT_EQ(text.GetHypertextCursor(style), style.JumpCursor);
    EXPECT_EQ(bullet.GetVSpacing(), 1);
    EXPECT_EQ(text.GetVSpacing(), 0);
    // Neither a canvas nor a real resolution is needed to create the drawing item; its width
    // starts at 0.
    auto dli = text.CreatePrintingDrawItem(nullptr, TDVResolutionInfo{});
    ASSERT_NE(dli, nullptr);
    EXPECT_EQ(dli->Width, 0);
}

TEST(ItemSizes, ScreenToPrinterScaling) {
    TDVResolutionInfo r;
    // The scale is 600 / 96 = 6.25, so a text item's minimum width of 20 becomes 125 on the
    // printer.
    r.ScreenX = r.ScreenY = 96;
    r.DeviceX = r.DeviceY = 600;
    TDVTextItemInfo text;
    EXPECT_EQ(text.GetMinWidth(nullptr, nullptr, nullptr), 20);
    EXPECT_EQ(text.GetMinWidth(&r, nullptr, nullptr), 125);
    platform::TCustomImageList list(16, 12);
    TDVBulletItemInfo b;
    EXPECT_EQ(b.GetMinWidth(&r, nullptr, nullptr), 13);  // no list: the spacing only (2 -> 12.5 -> 13)
    b.ImageList = &list;
    b.Spacing = 2;
    TDVStyle style;
    EXPECT_EQ(b.GetImageWidth(style), 16);
    EXPECT_EQ(b.GetImageHeight(style), 12);
    // Spacing is added on both sides: 16 + 2 * 2 = 20 across and 12 + 2 * 2 = 16 down. The printer
    // width is then 20 * 6.25 = 125.
    EXPECT_EQ(b.GetWidth(style), 20);
    EXPECT_EQ(b.GetHeight(style), 16);
    EXPECT_EQ(b.GetMinWidth(nullptr, nullptr, nullptr), 20);
    EXPECT_EQ(b.GetMinWidth(&r, nullptr, nullptr), 125);
    // Here 16 + 2 * 2000000000 = 4000000016 doesn't fit an int, so the sum needs a wider type
    // before it is cut to the largest int.
    b.Spacing = 2000000000;  // a document may hold any spacing: sizes stay bounded
    EXPECT_EQ(b.GetWidth(style), 2147483647);
    EXPECT_EQ(b.GetMinWidth(nullptr, nullptr, nullptr), 2147483647);
    // Impossible starting values, so that the call has to write both results itself.
    int descent = -5, height = -5;
    platform::TCanvas canvas;
    text.AdjustToDocWidth(canvas, style, 500, nullptr, nullptr, false, false, descent, height);
    EXPECT_EQ(descent, 0);
    EXPECT_EQ(height, 1);
}
