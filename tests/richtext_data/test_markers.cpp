// List markers: numbering as markers are inserted and removed, display
// texts, level lookup, the binary form of a marker list and plain text.
#include <gtest/gtest.h>

#include <climits>

#include "DataTestDocs.h"

using namespace datatest;

namespace {

// Gives each test a fresh style and document. The document holds a pointer to the style, so style
// is declared first and therefore outlives doc when the fixture is destroyed.
class Markers : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpStyle(style);
        doc.Style = &style;
    }
    // Inserts a marker paragraph at index with the plain insertion.
    TDVMarkerItemInfo* InsertMarker(int index, int32_t listNo, int32_t level, bool reset = false,
                                    int32_t startFrom = 1) {
        auto m = std::make_unique<TDVMarkerItemInfo>(&doc, listNo, level, startFrom, reset);
        // The document takes over the marker on insertion. The raw pointer lets a test look at it
        // afterwards, but it dangles once the item is deleted or the document cleared.
        TDVMarkerItemInfo* raw = m.get();
        doc.InsertItemAt(index, "", std::move(m));
        return raw;
    }
    TDVMarkerItemInfo* Append(int32_t listNo, int32_t level, bool reset = false, int32_t startFrom = 1) {
        return InsertMarker(doc.ItemListCount(), listNo, level, reset, startFrom);
    }
    // Collects the counters in marker-list order. GetMarkerList(false) does not create a list, so
    // a document without markers gives an empty vector instead of gaining a list as a side effect.
    std::vector<int32_t> Counters() {
        std::vector<int32_t> r;
        TDVMarkerList* list = doc.GetMarkerList(false);
        if (list != nullptr)
            for (int i = 0; i < list->Count(); ++i) r.push_back(list->Items(i)->Counter);
        return r;
    }
    TDVStyle style;
    TRoot doc;
};

}  // namespace

TEST_F(Markers, NumberingWithAndWithoutLevelReset) {
    struct Row {
        int32_t listNo;
        std::vector<int32_t> counters;
    };
    // The levels appended are 0, 1, 1, 0, 1. In list 0 the second top-level marker makes the
    // deeper level start over, so the last counter is 1; in list 1 the deeper level runs on, so it
    // is 3.
    const Row rows[] = {{0, {1, 1, 2, 2, 1}}, {1, {1, 1, 2, 2, 3}}};
    for (const Row& r : rows) {
        doc.Clear();
        for (int32_t level : {0, 1, 1, 0, 1}) Append(r.listNo, level);
        EXPECT_EQ(Counters(), r.counters) << "list " << r.listNo;
    }
}

TEST_F(Markers, InsertingInTheMiddleRenumbersAndOrdersByDocument) {
    TDVMarkerItemInfo* a = Append(1, 0);
    TDVMarkerItemInfo* c = Append(1, 0);
    TDVMarkerItemInfo* bullet = Append(2, 0);
    // Item index 1 lies between a and c, so the new marker must enter the marker list there too,
    // not at its end. It takes number 2 and pushes c to 3, while the bullet, being of list 2,
    // keeps its own count of 1.
    TDVMarkerItemInfo* b = InsertMarker(1, 1, 0);
    TDVMarkerList* list = doc.GetMarkerList(false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items(0), a);
    EXPECT_EQ(list->Items(1), b);
    EXPECT_EQ(list->Items(2), c);
    EXPECT_EQ(list->Items(3), bullet);
    EXPECT_EQ(Counters(), (std::vector<int32_t>{1, 2, 3, 1}));
    EXPECT_EQ(c->DisplayString, "3.");
    // Every marker knows its place, those of other lists too.
    for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Items(i)->IndexInList, i);
    // Removing the first marker shifts the ones behind it down by one, so their stored IndexInList
    // has to be refreshed along with the list.
    doc.DeleteItems(0, 1);
    for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Items(i)->IndexInList, i);
}

TEST_F(Markers, FirstLevelAfterDeeperOnesAndResetStart) {
    // A level 1 marker with no level 0 marker before it counts as if a first top-level number had
    // been used up, which is why the next top-level marker gets 2 and not 1.
    Append(0, 1);
    TDVMarkerItemInfo* top = Append(0, 0);
    EXPECT_EQ(top->Counter, 2);  // StartFrom + 1
    doc.Clear();
    // With reset set, the marker takes its own start value, 5, and the next one of the same list
    // and level counts on from there to 6.
    TDVMarkerItemInfo* r = Append(1, 0, true, 5);
    TDVMarkerItemInfo* n = Append(1, 0);
    EXPECT_EQ(r->Counter, 5);
    EXPECT_EQ(n->Counter, 6);
}

TEST_F(Markers, DisplayTextOfNestedLevel) {
    Append(0, 0);
    Append(0, 0);
    Append(0, 1);
    Append(0, 1);
    // The parent number is that of the nearest top-level marker, the second one, and this is the
    // third marker below it, hence "2.3.".
    TDVMarkerItemInfo* third = Append(0, 1);
    EXPECT_EQ(third->DisplayString, "2.3.");
    // Legal numbering shows parents in decimal; Roman parents otherwise.
    style.ListStyles().Items(0).Levels.Items(0).ListType = TDVListType::dvlstUpperRoman;
    // DisplayString is stored in the marker, so the test has it rebuilt after each change to the
    // style before reading it again.
    doc.GetMarkerList(false)->RecalcCounters(0, style);
    EXPECT_EQ(third->DisplayString, "II.3.");
    style.ListStyles().Items(0).Levels.Items(1).Options |= dvloLegalStyleNumbering;
    doc.GetMarkerList(false)->RecalcCounters(0, style);
    EXPECT_EQ(third->DisplayString, "2.3.");
}

TEST_F(Markers, RemovingAMarkerRenumbersItsOwnList) {
    Append(1, 0);                           // A1
    TDVMarkerItemInfo* a2 = Append(1, 0);   // A2
    Append(2, 0);                           // B1
    TDVMarkerItemInfo* a3 = Append(1, 0);   // A3
    EXPECT_EQ(a3->Counter, 3);
    // Only markers of the same list count: with a2 gone, a3 drops from 3 to 2, and the list 2
    // marker standing between them plays no part.
    doc.DeleteItems(doc.IndexOfItem(a2), 1);
    EXPECT_EQ(a3->Counter, 2);
    EXPECT_EQ(a3->DisplayString, "2.");
    // Deleting every marker destroys the list.
    doc.DeleteItems(0, doc.ItemListCount());
    EXPECT_EQ(doc.GetMarkerList(false), nullptr);
}

TEST_F(Markers, MarkersWithoutLevel) {
    struct Row {
        int32_t listNo, level;
        bool hasLevel;
    };
    // Rows without a level are a negative list number, list numbers past the last list, and a
    // negative level. A level that is too high still counts as having one, since it is bounded to
    // the deepest level of the list.
    const Row rows[] = {{-1, 0, false}, {3, 0, false}, {99, 0, false}, {0, -1, false}, {0, 0, true},
                        {0, 7, true}};
    for (const Row& r : rows) {
        doc.Clear();
        TDVMarkerItemInfo* m = Append(r.listNo, r.level);
        EXPECT_EQ(m->HasLevel(style), r.hasLevel) << r.listNo << "/" << r.level;
        if (!r.hasLevel) {
            // Without a level there is nothing to count: the counter is 1 for a negative list
            // number and 0 when the list or level cannot be found.
            EXPECT_EQ(m->Counter, r.listNo < 0 ? 1 : 0);
            EXPECT_EQ(m->DisplayString, "");
        }
    }
    // A level above the last is bounded to it.
    EXPECT_EQ(GetListLevel(style, 0, 7), &style.ListStyles().Items(0).Levels.Items(1));
    EXPECT_EQ(GetListLevel(style, 0, -2), nullptr);
    // Renumbering a marker outside the list styles leaves it alone.
    TDVUsedStyles used;
    // The table has entries for three lists, 0 to 2, so list number 40 must be checked against its
    // length before it is used as an index.
    used.ListStyles = TDVIntegerList::CreateFilled(3, 1);
    TDVMarkerItemInfo far(nullptr, 40, 0, 1, false);
    far.RenumberStyles(used);
    EXPECT_EQ(far.ListNo, 40);
}

TEST_F(Markers, CountersSaturateAndRomanTextIsBounded) {
    // Counting on from INT_MAX would overflow a signed int, so the next marker stays at the same
    // value.
    Append(1, 0, true, INT_MAX);
    TDVMarkerItemInfo* next = Append(1, 0);
    EXPECT_EQ(next->Counter, INT_MAX);
    // 3999 is still written in Roman numerals, while INT_MAX falls back to decimal digits;
    // otherwise the text would be a run of about two million M's. Letters go on after z with two
    // places: 28 is 26 + 2, so "ab".
    EXPECT_EQ(MarkerNumberText(3999, TDVListType::dvlstUpperRoman), "MMMCMXCIX");
    EXPECT_EQ(MarkerNumberText(14, TDVListType::dvlstLowerRoman), "xiv");
    EXPECT_EQ(MarkerNumberText(INT_MAX, TDVListType::dvlstUpperRoman), std::to_string(INT_MAX));
    EXPECT_EQ(MarkerNumberText(28, TDVListType::dvlstLowerAlpha), "ab");
    EXPECT_EQ(MarkerNumberText(5, TDVListType::dvlstBullet), "");
}

TEST(MarkerFormat, FormatStringsAreExpandedSafely) {
    const std::vector<std::string> args = {"A", "B", "C"};
    struct Row {
        const char *format, *result;
    };
    // An explicit index also moves the position for the next plain %s: "%1:s %s" takes B, then C.
    // An index past the arguments, even one too large for an int, gives empty text, and so does a
    // %s after the last argument. Other specifiers and a lone % at the end are copied as they are.
    const Row rows[] = {
        {"%0:s.%1:s.", "A.B."},   {"%s-%s", "A-B"},      {"%1:s %s", "B C"},     {"%%%s", "%A"},
        {"%9:s|%s", "|"},          {"%d %n %x %p", "%d %n %x %p"}, {"100%", "100%"}, {"%99999999999:s.", "."},
        {"%2:s%s%s", "C"},
    };
    for (const Row& r : rows) EXPECT_EQ(FormatListString(r.format, args), r.result) << r.format;
}

TEST(MarkerList, BinaryForm) {
    TDVMarkerList list;
    TDVMarkerItemInfo m1(nullptr, 0, 0, 1, false), m2(nullptr, 2, 1, 7, true), m3(nullptr, -1, 3, 0, false);
    m2.Counter = 9;
    list.InsertAfter(&m1, nullptr);
    list.InsertAfter(&m2, &m1);
    list.InsertAfter(&m3, &m2);
    platform::TMemoryStream ms;
    list.SaveBinary(ms, true);
    // The 59 bytes are the leading 0 and the count, 4 bytes each, plus three records of 17 bytes,
    // which fits four 32-bit numbers and a one-byte flag. The 4 in front is the size field, which
    // does not count itself, as the next check shows.
    ASSERT_EQ(ms.Size(), 4 + 59);
    EXPECT_EQ(ms.Memory()[0], 59);

    // Saving leaves the stream at its end, so it is rewound before it is read back.
    ms.SetPosition(0);
    TDVMarkerList back;
    ASSERT_TRUE(back.LoadBinary(ms, nullptr, true));
    ASSERT_EQ(back.Count(), 3);
    // The loaded markers are created by the list itself and belong to no document, so the list has
    // to own them.
    EXPECT_TRUE(back.OwnsMarkers());
    EXPECT_EQ(back[1]->ListNo, 2);
    EXPECT_EQ(back[1]->Level, 1);
    EXPECT_TRUE(back[1]->Reset);
    EXPECT_EQ(back[1]->StartFrom, 7);
    EXPECT_EQ(back[1]->Counter, 9);
    EXPECT_EQ(back[2]->ListNo, -1);

    TDVMarkerList hex;
    // The hex form carries the list without the size field; the smallest one accepted further down
    // is just 8 zero bytes, the leading 0 and a count of 0.
    ASSERT_TRUE(hex.LoadFromHex(list.SaveToDVF(), nullptr));
    EXPECT_EQ(hex.Count(), 3);
}

TEST(MarkerList, LoadBinaryRefusesBadData) {
    // Building the string from iterators keeps its zero bytes; going through a C string would cut
    // it at the first one.
    auto bytes = [](std::vector<uint8_t> b) { return std::string(b.begin(), b.end()); };
    const std::string cases[] = {
        bytes({}),
        bytes({0, 0, 0}),
        bytes({0, 0, 0, 0, 1, 0, 0, 0}),                  // one record announced, none there
        bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}),       // a huge count
        bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),       // a negative count
        bytes({1, 0, 0, 0, 0, 0, 0, 0}),                  // not the leading 0
    };
    for (const std::string& c : cases) {
        TDVMarkerList list;
        EXPECT_FALSE(list.LoadFromBinaryString(c, nullptr)) << c.size();
        // A refused load leaves the list empty, with no markers from a record that was read before
        // the failure.
        EXPECT_EQ(list.Count(), 0);
    }
    TDVMarkerList list;
    // The first text has a character that is not a hex digit, the second an odd number of digits;
    // the third is a valid empty list of 8 bytes.
    EXPECT_FALSE(list.LoadFromHex("0G", nullptr));
    EXPECT_FALSE(list.LoadFromHex("000", nullptr));
    EXPECT_TRUE(list.LoadFromHex("0000000000000000", nullptr));
    // The size field may not claim more than is there.
    platform::TMemoryStream ms;
    // The size field says 100 but 8 bytes follow. Those 8 would be a valid empty list, so the size
    // alone is the reason for refusing.
    const uint8_t sized[] = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ms.WriteBuffer(sized, sizeof sized);
    ms.SetPosition(0);
    EXPECT_FALSE(list.LoadBinary(ms, nullptr, true));
}

TEST_F(Markers, PlainTextAndWingdings) {
    doc.AddItem("", std::make_unique<TDVMarkerItemInfo>(&doc, 2, 0, 1, false));
    auto* m = static_cast<TDVMarkerItemInfo*>(doc.GetItem(0));
    // The marker is put into the marker list and numbered by hand here, steps that Append gets
    // from InsertItemAt.
    doc.GetMarkerList(true)->InsertAfter(m, nullptr);
    doc.GetMarkerList(false)->RecalcCounters(0, style);
    std::string text;
    m->GetPlainText(text, &doc, 0, 80, false);
    EXPECT_EQ(text, "* ");
    EXPECT_EQ(SymbolBulletToPlain("\xDB\xDC\xDE\xAB\xAC\xAE"), "<=><==><-><-->");

    struct Row {
        int code, unicode;
    };
    const Row rows[] = {{40, 9742}, {108, 9679}, {128, 48}, {139, 48}, {158, 183}, {170, 9733}, {190, 9678},
                        {253, 9633}, {0, 8226}, {65, 8226}};
    for (const Row& r : rows) EXPECT_EQ(WingdingsCharToUnicode(static_cast<uint8_t>(r.code)), r.unicode) << r.code;
}

TEST_F(Markers, MeasuringFollowsAlignmentAndIndents) {
    TDVListLevel& lvl = style.ListStyles().Items(1).Levels.Items(0);
    // The left and first-line indents add up to 40, and the marker itself starts at 0, so a
    // left-aligned "1." fits inside them and the item is exactly 40 wide.
    lvl.FirstIndent = 30;
    lvl.LeftIndent = 10;
    lvl.MarkerIndent = 0;
    TDVMarkerItemInfo* m = Append(1, 0);
    platform::TBitmap bmp(10, 10);
    int descent = 0, height = 0;
    m->AdjustToDocWidth(bmp.Canvas(), style, 500, nullptr, nullptr, false, false, descent, height);
    EXPECT_EQ(m->MeasuredWidth, 40);  // the indent is wider than "1."
    EXPECT_EQ(m->MeasuredOverhang, 0);
    EXPECT_GT(height, 0);
    lvl.MarkerAlignment = TDVMarkerAlignment::dvmaRight;
    const auto meas = m->Measure(&bmp.Canvas(), style, nullptr);
    m->AdjustToDocWidth(bmp.Canvas(), style, 500, nullptr, nullptr, false, false, descent, height);
    // Right alignment puts the text to the left of the marker position, so it overhangs by its
    // full width, and that width is added to the 40 of the indents.
    EXPECT_EQ(m->MeasuredOverhang, -meas.Width);
    EXPECT_EQ(m->MeasuredWidth, meas.Width + 40);

    // List number -1 has no level, so the measuring methods must answer zero without looking one
    // up.
    TDVMarkerItemInfo none(&doc, -1, 0, 1, false);
    EXPECT_EQ(none.Measure(&bmp.Canvas(), style, nullptr).After, 0);
    EXPECT_EQ(none.GetMinWidth(nullptr, &bmp.Canvas(), &doc), 0);
}

TEST_F(Markers, HtmlOnlyWhenListsAreParagraphs) {
    TDVMarkerItemInfo* m = Append(0, 0);
    TDVHTMLSaveInfo info;
    platform::TMemoryStream none;
    // The default options do not include dvsoHtmlListsAsParagraphs, so the marker leaves its
    // output to others and writes nothing.
    m->WriteHTML(none, &doc, 0, "", info);
    EXPECT_EQ(none.Size(), 0);

    info.SaveOptions = dvsoHtmlListsAsParagraphs;
    info.CSS = true;
    TDVListLevel& lvl = style.ListStyles().Items(0).Levels.Items(0);
    lvl.LeftIndent = 0;
    lvl.FirstIndent = 24;
    platform::TMemoryStream css;
    m->WriteHTML(css, &doc, 0, "", info);
    const std::string cssText = css.AsString();
    EXPECT_NE(cssText.find(" width: 24px;\">1.</span>"), std::string::npos) << cssText;

    // Wingdings bullets become their Unicode references.
    lvl.ListType = TDVListType::dvlstBullet;
    // The first byte is 0x6C, that is 108, which becomes 9679 as in the Wingdings table test. The
    // level's font name is what calls for this mapping, and RecalcCounters has to run so that the
    // new format string reaches DisplayString.
    lvl.FormatString = "\x6C\x9F";
    lvl.Font().Name = "Wingdings";
    doc.GetMarkerList(false)->RecalcCounters(0, style);
    info.CSS = false;
    platform::TMemoryStream wing;
    m->WriteHTML(wing, &doc, 0, "", info);
    EXPECT_NE(wing.AsString().find("&#9679;&#8226;"), std::string::npos) << wing.AsString();
}

TEST_F(Markers, RtfListTextAndOverrides) {
    TDVMarkerItemInfo* a = Append(1, 0);
    TDVMarkerItemInfo* b = Append(1, 0, true, 4);
    EXPECT_FALSE(a->NeedsListOverride(style));
    EXPECT_TRUE(b->NeedsListOverride(style));
    // This marker also has reset set, as b does, so the bullet type alone makes the answer false.
    TDVMarkerItemInfo bullet(&doc, 2, 0, 1, true);
    EXPECT_FALSE(bullet.NeedsListOverride(style));  // a bullet has no numbering

    platform::TMemoryStream ms;
    // The font codes go into the group as given, 3 comes out as \ls3, and the marker's start value
    // 4 gives the text "4.".
    b->WriteRTFListText(ms, style, "\\f1\\fs16", 3, 0);
    EXPECT_EQ(ms.AsString(), "{\\listtext\\pard\\plain\\f1\\fs16 4.\\tab}\\ls3\\ilvl0 ");

    // A picture level writes its picture.
    TDVListLevel& lvl = style.ListStyles().Items(2).Levels.Items(0);
    lvl.ListType = TDVListType::dvlstPicture;
    platform::TPicture pic;
    pic.SetGraphic(std::make_unique<platform::TBitmap>(6, 6));
    lvl.SetPicture(&pic);
    TDVRTFSaveInfo info;
    platform::TMemoryStream out;
    bullet.WriteRTF(out, &doc, 0, "", info);
    // Finding the text at position 0 means the output starts with it. The 20 bytes per row are 6
    // pixels of 3 bytes, 18, rounded up to a multiple of 4.
    EXPECT_EQ(out.AsString().rfind("{\\pict\\dibitmap0\\wbmwidthbytes20\\picw6\\pich6", 0), 0u);
    EXPECT_EQ(bullet.GetImageWidth(style), 6);
    EXPECT_TRUE(bullet.GetStyledBoolProperty(1, style));
}

namespace {

// A document with an image list of three 8x6 images (red, lime, blue)
// under tag 7; HTML images are "saved" by noting the top-left pixel.
class TImageDoc : public TRoot {
public:
    TImageDoc() : images(8, 6) {
        images.Tag = 7;
        for (TColor c : {platform::clRed, platform::clLime, platform::clBlue}) {
            platform::TBitmap bmp(8, 6, platform::TPixelFormat::pf24bit);
            bmp.Canvas().Brush().Color = c;
            bmp.Canvas().FillRect(platform::TRect(0, 0, 8, 6));
            images.Add(bmp);
        }
    }
    // Levels know an image list only by its tag. Any tag other than 7 gets null, which the markers
    // must take as having no images.
    platform::TCustomImageList* DoDVFImageListNeeded(int32_t tag) override {
        return tag == images.Tag ? &images : nullptr;
    }
    std::string SaveImageForHTML(const platform::TGraphic& graphic, TColor, TDVHTMLSaveInfo&) override {
        platform::TBitmap bmp(graphic.Width(), graphic.Height());
        bmp.Canvas().Draw(0, 0, graphic);
        // The mask drops the high byte, so the pixel can be compared with the plain colour
        // constants.
        saved.push_back(bmp.Canvas().Pixels(0, 0) & 0xFFFFFF);
        return "img" + std::to_string(saved.size()) + ".bmp";
    }
    // With no location set the hook changes nothing and the image is saved as usual. With one set
    // it clears doDefault, so SaveImageForHTML is not called.
    void DoHTMLSaveImage(int, const TDVHTMLSaveInfo&, std::string& location, bool& doDefault) override {
        if (hookLocation.empty()) return;
        location = hookLocation;
        doDefault = false;
    }
    platform::TCustomImageList images;
    std::vector<TColor> saved;
    std::string hookLocation;
};

class MarkerImages : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpStyle(style);
        doc.Style = &style;
    }
    // Level 0 of list 2 as an image-list level of the given kind.
    TDVListLevel& Level(TDVListType type, int32_t imageIndex, TDVImageList* list) {
        TDVListLevel& lvl = style.ListStyles().Items(2).Levels.Items(0);
        lvl.ListType = type;
        lvl.ImageIndex = imageIndex;
        lvl.ImageList = list;
        return lvl;
    }
    TDVStyle style;
    TImageDoc doc;
    // These hold just a tag, not images. The document resolves 7 to its own list and knows no list
    // for 9.
    TDVImageList tag7{7}, tag9{9};
};

// The tests fill their bitmaps with this colour first, so finding it again means that nothing was
// drawn there.
constexpr TColor kNothing = platform::clWhite;

}  // namespace

TEST_F(MarkerImages, SizeAndPaintingPickTheImage) {
    struct Row {
        TDVListType type;
        int32_t imageIndex, counter;
        TColor drawn;
    };
    const TDVListType il = TDVListType::dvlstImageList, ilc = TDVListType::dvlstImageListCounter;
    // A counter level picks image ImageIndex + Counter - 1: 1 and 2 give 2, blue, while 1 and 3
    // give 3, past the last image. A counter of 0 gives -1, and the INT_MAX row would overflow if
    // the sum were done in 32 bits unchecked.
    const Row rows[] = {
        {il, 1, 3, platform::clLime},   // the counter does not move a plain image-list level
        {il, 2, 1, platform::clBlue},   {il, 3, 1, kNothing},          {il, -1, 1, kNothing},
        {ilc, 0, 1, platform::clRed},   {ilc, 0, 2, platform::clLime}, {ilc, 0, 3, platform::clBlue},
        {ilc, 1, 2, platform::clBlue},  {ilc, 1, 3, kNothing},         {ilc, 0, 0, kNothing},
        {ilc, INT_MAX, INT_MAX, kNothing},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.type)) + "/" + std::to_string(r.imageIndex) + "/" +
                     std::to_string(r.counter));
        Level(r.type, r.imageIndex, &tag7);
        TDVMarkerItemInfo m(&doc, 2, 0, 1, false);
        m.Counter = r.counter;
        // The list's size whatever the index; images have no descent.
        const auto meas = m.Measure(nullptr, style, nullptr);
        EXPECT_EQ(meas.Width, 8);
        EXPECT_EQ(meas.Height, 6);
        EXPECT_EQ(meas.Descent, 0);
        EXPECT_EQ(m.GetImageWidth(style), 8);
        EXPECT_EQ(m.GetImageHeight(style), 6);

        platform::TBitmap screen(20, 20, platform::TPixelFormat::pf24bit);
        screen.Canvas().Brush().Color = platform::clWhite;
        screen.Canvas().FillRect(platform::TRect(0, 0, 20, 20));
        // Painted at (3, 2), the 8x6 image covers x 3 to 10 and y 2 to 7, so the checks take its
        // first and last pixel and one just outside on either side.
        m.Paint(3, 2, screen.Canvas(), 0, style, nullptr);
        EXPECT_EQ(screen.Canvas().Pixels(3, 2) & 0xFFFFFF, r.drawn);
        EXPECT_EQ(screen.Canvas().Pixels(10, 7) & 0xFFFFFF, r.drawn);
        EXPECT_EQ(screen.Canvas().Pixels(11, 8) & 0xFFFFFF, kNothing);  // just past the image
        EXPECT_EQ(screen.Canvas().Pixels(2, 2) & 0xFFFFFF, kNothing);

        // Printing asks the document it is given.
        TDVMarkerItemInfo orphan(nullptr, 2, 0, 1, false);
        orphan.Counter = r.counter;
        platform::TBitmap printed(8, 6, platform::TPixelFormat::pf24bit);
        printed.Canvas().Brush().Color = platform::clWhite;
        printed.Canvas().FillRect(platform::TRect(0, 0, 8, 6));
        // The call succeeds even for rows without an image; the bitmap then just keeps its white
        // fill.
        EXPECT_TRUE(orphan.PrintToBitmap(printed, false, &doc, nullptr, 0, TDVColorMode::dvcmColor));
        EXPECT_EQ(printed.Canvas().Pixels(4, 3) & 0xFFFFFF, r.drawn);
    }
}

TEST_F(MarkerImages, WithoutAListNothingIsMeasuredOrDrawn) {
    TDVResolutionInfo printer;
    // At 192 the size doubles from 8x6 to 16x12, so the unscaled size counts as 96 per inch.
    printer.DeviceX = printer.DeviceY = 192;
    Level(TDVListType::dvlstImageList, 0, &tag7);
    TDVMarkerItemInfo m(&doc, 2, 0, 1, false);
    const auto scaled = m.Measure(nullptr, style, &printer);
    EXPECT_EQ(scaled.Width, 16);
    EXPECT_EQ(scaled.Height, 12);

    struct Row {
        const char* name;
        TDVImageList* list;
        TDVDocumentHooks* data;
    };
    // There are three ways to end up without images: the level names no list, the document does
    // not know the tag, or there is no document to ask. Each must give zero sizes and no output.
    const Row rows[] = {{"no list", nullptr, &doc}, {"unknown tag", &tag9, &doc}, {"no document", &tag7, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Level(TDVListType::dvlstImageListCounter, 0, r.list);
        TDVMarkerItemInfo n(r.data, 2, 0, 1, false);
        const auto meas = n.Measure(nullptr, style, nullptr);
        EXPECT_EQ(meas.Width, 0);
        EXPECT_EQ(meas.Height, 0);
        EXPECT_EQ(n.GetImageWidth(style), 0);
        EXPECT_EQ(n.GetImageHeight(style), 0);
        platform::TBitmap screen(10, 10, platform::TPixelFormat::pf24bit);
        screen.Canvas().Brush().Color = platform::clWhite;
        screen.Canvas().FillRect(platform::TRect(0, 0, 10, 10));
        n.Paint(0, 0, screen.Canvas(), 0, style, nullptr);
        EXPECT_EQ(screen.Canvas().Pixels(1, 1) & 0xFFFFFF, kNothing);
        TDVRTFSaveInfo info;
        platform::TMemoryStream rtf;
        n.WriteRTF(rtf, r.data, 0, "", info);
        EXPECT_EQ(rtf.Size(), 0);
    }
}

TEST_F(MarkerImages, AMarkerHandedToAnotherDocumentAsksThatOne) {
    // The marker is made for one document, then handed over to a second one
    // whose list holds other images; the first document is gone by then.
    Level(TDVListType::dvlstImageList, 0, &tag7);
    TImageDoc second;
    second.Style = &style;
    // The first document's image 0 is red, so with black as the only image here the painted colour
    // tells which document was asked.
    second.images.Clear();
    platform::TBitmap black(8, 6, platform::TPixelFormat::pf24bit);
    black.Canvas().Brush().Color = platform::clBlack;
    black.Canvas().FillRect(platform::TRect(0, 0, 8, 6));
    second.images.Add(black);
    {
        auto first = std::make_unique<TImageDoc>();
        first->Style = &style;
        first->AddItem("", std::make_unique<TDVMarkerItemInfo>(first.get(), 2, 0, 1, false));
        // The first document is destroyed at the end of this block. Taking over its items must
        // also repoint the marker to the second document, or Paint would call into a destroyed
        // object.
        second.TakeItemsFrom(first.get());
    }
    ASSERT_EQ(second.ItemListCount(), 1);
    auto* m = dynamic_cast<TDVMarkerItemInfo*>(second.GetItem(0));
    ASSERT_NE(m, nullptr);
    platform::TBitmap screen(10, 10, platform::TPixelFormat::pf24bit);
    screen.Canvas().Brush().Color = platform::clWhite;
    screen.Canvas().FillRect(platform::TRect(0, 0, 10, 10));
    m->Paint(0, 0, screen.Canvas(), 0, style, nullptr);
    EXPECT_EQ(screen.Canvas().Pixels(1, 1) & 0xFFFFFF, platform::clBlack);
}

TEST_F(MarkerImages, RtfWritesThePictureOfTheImage) {
    struct Row {
        TDVListType type;
        int32_t imageIndex, counter, written;  // written: the image, -1 for none
    };
    // Here too the counter rows follow ImageIndex + Counter - 1: 0 and 3 give image 2, while 2 and
    // 2 give 3, which does not exist.
    const Row rows[] = {{TDVListType::dvlstImageList, 1, 3, 1},
                        {TDVListType::dvlstImageListCounter, 0, 3, 2},
                        {TDVListType::dvlstImageListCounter, 2, 2, -1}};
    for (const Row& r : rows) {
        Level(r.type, r.imageIndex, &tag7);
        TDVMarkerItemInfo m(&doc, 2, 0, 1, false);
        m.Counter = r.counter;
        TDVRTFSaveInfo info;
        platform::TMemoryStream out, expected;
        m.WriteRTF(out, &doc, 0, "", info);
        // For a row without an image, expected stays empty, so the comparison below then demands
        // that nothing was written.
        if (r.written >= 0) WriteImageListImageRTF(expected, &doc.images, r.written, info.RTFOptions);
        EXPECT_EQ(out.AsString(), expected.AsString()) << r.imageIndex << "/" << r.counter;
        // Guards against both streams being empty, which the comparison alone would accept.
        if (r.written >= 0) {
            EXPECT_EQ(out.AsString().rfind("{\\pict", 0), 0u);
        }
    }
}

TEST_F(MarkerImages, HtmlSavesTheImageOrTakesTheHooks) {
    Level(TDVListType::dvlstImageListCounter, 0, &tag7);
    TDVMarkerItemInfo m(&doc, 2, 0, 1, false);
    // Start index 0 and counter 2 pick image 1, the lime one, which is the colour noted when it is
    // saved.
    m.Counter = 2;
    TDVHTMLSaveInfo info;
    info.SaveOptions = dvsoHtmlListsAsParagraphs | dvsoHtmlImgSize;
    platform::TMemoryStream saved;
    m.WriteHTML(saved, &doc, 0, "", info);
    EXPECT_EQ(saved.AsString(), "<img width=8 height=6 src=\"img1.bmp\">");
    EXPECT_EQ(doc.saved, (std::vector<TColor>{platform::clLime}));

    // The hook's location is used and nothing is saved.
    doc.hookLocation = "pics/own.png";
    // The marker's own flag wins over dvsoHtmlImgSize, which is still set in info, so width and
    // height disappear.
    m.NoHTMLImageSize = true;
    platform::TMemoryStream hooked;
    m.WriteHTML(hooked, &doc, 0, "", info);
    EXPECT_EQ(hooked.AsString(), "<img src=\"pics/own.png\">");
    // The count is still 1 from the first write, so the hook's location replaced the saving as
    // well as the name.
    EXPECT_EQ(doc.saved.size(), 1u);

    // No image for the index: nothing is written.
    doc.hookLocation.clear();
    // 0 + 9 - 1 is 8, past the three images. The hook's location is cleared first so that it
    // cannot supply a picture in place of the absent one.
    m.Counter = 9;
    platform::TMemoryStream none;
    m.WriteHTML(none, &doc, 0, "", info);
    EXPECT_EQ(none.Size(), 0);
}
