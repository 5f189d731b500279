// RTF import: the choice of text, paragraph and list styles.
#include "ImportDoc.h"

using namespace importtest;

namespace {

// Has no opening \rtf1 group, so that texts can put their own start before it. The two families
// let \f0 and \f1 ask for different styles.
const std::string kFonts = R"({\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}})";

}  // namespace

// The sheet of a new TImportDoc has two text styles, 0 and 1, so the first one added gets index 2.
// A number beyond the sheet, such as 50, falls back to 0. Without a font table the text takes
// style 0 and nothing is added, even in the adding mode.
TEST(RtfImportStyles, TextStyleChoice) {
    struct Case {
        const char* name;
        std::string rtf;
        TDVReaderStyleMode mode;
        int specified;
        int expectedStyle;  // of the last text item; -1: not checked
        int added;
    };
    // In the last row three paragraphs share \f1\fs40: the first adds style 2, and the others must
    // find it again instead of adding 3 and 4.
    const Case cases[] = {
        {"no font table, closest", R"({\rtf1 \b text})", dvrsUseClosest, 0, 0, 0},
        {"no font table, add", R"({\rtf1 \b\fs60 text})", dvrsAddIfNeeded, 0, 0, 0},
        {"specified beyond the sheet", "{\\rtf1" + kFonts + " text}", dvrsUseSpecified, 50, 0, 0},
        {"specified", "{\\rtf1" + kFonts + " text}", dvrsUseSpecified, 1, 1, 0},
        {"same description added once", "{\\rtf1" + kFonts + R"(\f1\fs40 a\par b\par c})", dvrsAddIfNeeded, 0, 2,
         1},
    };
    for (const Case& c : cases) {
        TImportDoc doc;
        doc.props.TextStyleMode = c.mode;
        doc.props.SetTextStyleNo(c.specified);
        ASSERT_EQ(doc.Append(c.rtf), rtf_err_OK) << c.name;
        ASSERT_GT(doc.data.ItemListCount(), 0) << c.name;
        EXPECT_EQ(doc.data.GetItem(doc.data.ItemListCount() - 1)->StyleNo, c.expectedStyle) << c.name;
        EXPECT_EQ(doc.props.AddedTextStyles(), c.added) << c.name;
        // Ties the reported count to the sheet itself: the two initial styles plus those the
        // import says it added.
        EXPECT_EQ(doc.style.TextStyles().Count(), 2 + c.added) << c.name;
    }
}

// \caps ends with its own group, so "three" differs from the other two runs in capitals alone.
// That must be enough for a second style, and the two capital runs must share the first.
TEST(RtfImportStyles, AllCapsRunsShareOneStyleAndPlainTextDoesNotTakeIt) {
    TImportDoc doc;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    ASSERT_EQ(doc.Append("{\\rtf1" + kFonts + R"(\f1\fs30{\caps one}\par{\caps two}\par three})"), rtf_err_OK);
    ASSERT_EQ(doc.data.ItemListCount(), 3);
    const int caps = doc.data.GetItem(0)->StyleNo;
    EXPECT_EQ(doc.data.GetItem(1)->StyleNo, caps);
    EXPECT_NE(doc.data.GetItem(2)->StyleNo, caps);
    EXPECT_EQ(doc.style.TextStyles().Items(caps).StyleEx, dvfsAllCaps);
    EXPECT_EQ(doc.style.TextStyles().Items(doc.data.GetItem(2)->StyleNo).StyleEx, 0u);
    EXPECT_EQ(doc.props.AddedTextStyles(), 2);
    // The document keeps its own count of added styles, and it has to agree with what the reader
    // properties report for text and paragraphs together.
    EXPECT_EQ(doc.data.addedStyles, doc.props.AddedTextStyles() + doc.props.AddedParaStyles());
}

TEST(RtfImportStyles, LinkTextTakesHypertextStyles) {
    // The adding mode may make a new link style, while the closest mode has to choose among those
    // in the sheet. In both, the link text must get a style with Jump set and the plain text
    // around it one without.
    for (TDVReaderStyleMode mode : {dvrsAddIfNeeded, dvrsUseClosest}) {
        TImportDoc doc;
        // A reference into the sheet, filled in before the import, which may add further styles.
        TFontInfo& jump = doc.style.TextStyles().Add();
        jump.Jump = true;
        jump.Charset = 0;
        doc.props.TextStyleMode = mode;
        ASSERT_EQ(doc.Append("{\\rtf1" + kFonts + R"(plain {\field{\*\fldinst HYPERLINK "http://a/"}{\fldrslt link}} plain})"),
                  rtf_err_OK);
        ASSERT_EQ(doc.data.ItemListCount(), 3);
        EXPECT_FALSE(doc.style.TextStyles().Items(doc.data.GetItem(0)->StyleNo).Jump) << int(mode);
        EXPECT_TRUE(doc.style.TextStyles().Items(doc.data.GetItem(1)->StyleNo).Jump) << int(mode);
        EXPECT_FALSE(doc.style.TextStyles().Items(doc.data.GetItem(2)->StyleNo).Jump) << int(mode);
    }
}

TEST(RtfImportStyles, ClosestWithNoPositiveScoreGivesStyleZero) {
    TImportDoc doc;
    // Every style is refused by the filter: nothing scores.
    doc.props.StyleFilter = [](const TCustomDVInfo&) { return false; };
    ASSERT_EQ(doc.Append("{\\rtf1" + kFonts + R"(\pard\qc\li2000 text})"), rtf_err_OK);
    EXPECT_EQ(doc.data.GetItem(0)->StyleNo, 0);
    EXPECT_EQ(doc.data.GetItem(0)->ParaNo, 0);
    // Unicode text finds no Unicode style in the sheet: 0 as well.
    TImportDoc uni;
    // Here the filter is not set; it is the wish for a Unicode style that no style in the sheet
    // can meet.
    uni.props.UnicodeMode = dvruOnlyUnicode;
    ASSERT_EQ(uni.Append("{\\rtf1" + kFonts + R"( text})"), rtf_err_OK);
    EXPECT_EQ(uni.data.GetItem(0)->StyleNo, 0);
}

// RTF gives font sizes in half-points, so \fs40 is 20 points and matches the added style in both
// size and family. The smaller text in the other font must not be drawn to it.
TEST(RtfImportStyles, ClosestPicksTheNearestStyle) {
    TImportDoc doc;
    TFontInfo& big = doc.style.TextStyles().Add();
    big.FontName = "Times New Roman";
    big.Size = 20;
    big.Charset = 1;
    ASSERT_EQ(doc.Append("{\\rtf1" + kFonts + R"(\f1\fs40 big\par\f0\fs20 small})"), rtf_err_OK);
    ASSERT_EQ(doc.data.ItemListCount(), 2);
    EXPECT_EQ(doc.data.GetItem(0)->StyleNo, 2);
    EXPECT_NE(doc.data.GetItem(1)->StyleNo, 2);
    EXPECT_EQ(doc.props.AddedTextStyles(), 0);
}

// RTF lengths are in twips, 1440 to the inch, and come out as pixels at 96 to the inch, or 15
// twips a pixel: \li1440 gives 96 and \sb240 gives 16. "b" keeps the formatting across \par, while
// \pard returns "c" to paragraph style 0.
TEST(RtfImportStyles, ParagraphStylesAddedOnceAndFound) {
    TImportDoc doc;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    ASSERT_EQ(doc.Append("{\\rtf1" + kFonts + R"(\pard\qc\li1440\sb240 a\par b\par\pard c})"), rtf_err_OK);
    ASSERT_EQ(doc.data.ItemListCount(), 3);
    const int centred = doc.data.GetItem(0)->ParaNo;
    EXPECT_EQ(doc.data.GetItem(1)->ParaNo, centred);
    const TParaInfo& p = doc.style.ParaStyles().Items(centred);
    EXPECT_EQ(p.Alignment, TDVAlignment::dvaCenter);
    EXPECT_EQ(p.LeftIndent, 96);
    EXPECT_EQ(p.SpaceBefore, 16);
    EXPECT_EQ(doc.props.AddedParaStyles(), 1);
    EXPECT_EQ(doc.data.GetItem(2)->ParaNo, 0);
}

TEST(RtfImportStyles, FloodsStopAddingAtTheCapAndKeepTheText) {
    TImportDoc doc;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    std::string rtf = "{\\rtf1" + kFonts;
    // Has to stay above both caps, or the limits would not be reached.
    const int runs = 20000;
    // Gives the paragraphs different indents and font sizes: the first has \li0\fs2, the last
    // \li299985\fs40000. No run can reuse the style made for another, so the runs keep asking for
    // new ones.
    for (int i = 0; i < runs; ++i) rtf += "\\pard\\li" + std::to_string(i * 15) + "\\fs" + std::to_string(2 * (i + 1)) + " x\\par";
    rtf += "}";
    ASSERT_EQ(doc.Append(rtf), rtf_err_OK);
    EXPECT_EQ(doc.props.AddedTextStyles(), kRTFImportMaxNewTextStyles);
    EXPECT_EQ(doc.props.AddedParaStyles(), kRTFImportMaxNewParaStyles);
    EXPECT_EQ(doc.style.TextStyles().Count(), 2 + kRTFImportMaxNewTextStyles);
    ASSERT_EQ(doc.data.ItemListCount(), runs);
    // Past the cap a run takes style 0 instead of stopping the import, so the item count above
    // still equals the number of runs.
    EXPECT_EQ(doc.data.GetItem(runs - 1)->StyleNo, 0);
    EXPECT_EQ(doc.data.GetItem(runs - 1)->ParaNo, 0);
    EXPECT_EQ(ItemUtf8(doc.data, runs - 1), "x");
}

// ---------------------------------------------------------------------------
// Lists

namespace {

// One list with a bullet level and a decimal level, reached from paragraphs as \ls1 through the
// override table. In the second level's text the number placeholder is followed by a dot and a
// literal "%", which the importer turns into "%1:s.%%".
const std::string kListTable = R"({\*\listtable)"
                               R"({\list\listtemplateid1{\listlevel\levelnfc23\levelstartat1{\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360\li720})"
                               R"({\listlevel\levelnfc0\levelstartat1{\leveltext\'03\'01.%;}{\levelnumbers\'01;}\fi-360\li1440}\listid10})"
                               R"(})"
                               R"({\*\listoverridetable{\listoverride\listid10\listoverridecount0\ls1}})";

}  // namespace

// Four paragraphs cover a first and a second level, a level far beyond the list's two, and a list
// number that the override table does not have. The last keeps its text and simply gets no marker.
TEST(RtfImportLists, MarkersAndListStyles) {
    TImportDoc doc;
    // No separate mode is set for lists: with the adding mode for paragraphs, the list style is
    // added too.
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    doc.props.UnicodeMode = dvruMixed;
    const std::string rtf = "{\\rtf1" + kFonts + kListTable +
                            R"(\pard\ls1\ilvl0 one\par\pard\ls1\ilvl1 two\par\pard\ls1\ilvl7 deep\par\pard\ls5 none\par})";
    ASSERT_EQ(doc.Append(rtf), rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "one\ntwo\ndeep\nnone");
    ASSERT_EQ(doc.style.ListStyles().Count(), 1);
    const TDVListInfo& list = doc.style.ListStyles().Items(0);
    ASSERT_EQ(list.Levels.Count(), 2);
    EXPECT_EQ(list.Levels.Items(0).ListType, TDVListType::dvlstUnicodeBullet);
    EXPECT_EQ(list.Levels.Items(0).FormatStringW, u"\u2022");
    EXPECT_EQ(list.Levels.Items(1).ListType, TDVListType::dvlstDecimal);
    // A literal "%" of the level text stays a "%".
    EXPECT_EQ(list.Levels.Items(1).FormatString, "%1:s.%%");
    std::vector<const TDVMarkerItemInfo*> markers;
    for (int i = 0; i < doc.data.ItemListCount(); ++i)
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(doc.data.GetItem(i))) markers.push_back(m);
    // "ls5" is not in the override table: no marker.
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0]->Level, 0);
    EXPECT_EQ(markers[1]->Level, 1);
    EXPECT_EQ(markers[2]->Level, 1);  // a level beyond the list's takes the last
    // Being in the document is not enough: a marker must also be in the document's marker list,
    // whose count of three is checked next.
    for (const TDVMarkerItemInfo* m : markers) EXPECT_NE(m->RegisteredList(), nullptr);
    ASSERT_NE(doc.data.GetMarkerList(false), nullptr);
    EXPECT_EQ(doc.data.GetMarkerList(false)->Count(), 3);
    // The marker starts its paragraph, the text continues it.
    const int first = doc.data.IndexOfItem(markers[0]);
    EXPECT_TRUE(doc.data.StartsParagraph(first));
    EXPECT_TRUE(doc.data.GetItem(first + 1)->GetContinuesPara());
}

// Builds by hand the list that the importer would make from kListTable. Finding it means that
// nothing is added, so the values here have to follow the table whenever that changes.
TEST(RtfImportLists, ExistingEqualListIsFoundAndLeftAlone) {
    TImportDoc doc;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    doc.props.UnicodeMode = dvruMixed;
    TDVListInfo& list = doc.style.ListStyles().Add();
    TDVListLevel& l0 = list.Levels.Add();
    l0.ListType = TDVListType::dvlstUnicodeBullet;
    l0.FormatString.clear();
    l0.FormatStringW.assign(1, char16_t{0x2022});
    // From \li720\fi-360: the text starts at 720 / 15 = 48 pixels, and the marker hangs 360 / 15 =
    // 24 to the left of it, at 24.
    l0.MarkerIndent = 24;
    l0.LeftIndent = 48;
    l0.FirstIndent = 0;
    TDVListLevel& l1 = list.Levels.Add();
    l1.ListType = TDVListType::dvlstDecimal;
    // Has to be spelled just as the importer builds it, with the "%" doubled; with another
    // spelling the lists would differ and a second one would be added.
    l1.FormatString = "%1:s.%%";
    l1.MarkerIndent = 72;
    // From \li1440\fi-360: 1440 / 15 = 96 for the text and 96 - 24 = 72 for the marker.
    l1.LeftIndent = 96;
    l1.FirstIndent = 0;
    // The paragraph asks for an indent of its own, 2880 / 15 = 192 pixels, which differs from the
    // 48 of the list level.
    const std::string rtf = "{\\rtf1" + kFonts + kListTable + R"(\pard\ls1\ilvl0\li2880\fi-360 one\par})";
    ASSERT_EQ(doc.Append(rtf), rtf_err_OK);
    EXPECT_EQ(doc.props.AddedListStyles(), 0);
    ASSERT_EQ(doc.style.ListStyles().Count(), 1);
    auto* marker = dynamic_cast<TDVMarkerItemInfo*>(doc.data.GetItem(0));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->ListNo, 0);
    // Other text uses the found list: the paragraph does not move its indents.
    EXPECT_EQ(doc.style.ListStyles().Items(0).Levels.Items(0).LeftIndent, 48);
    EXPECT_EQ(doc.style.ListStyles().Items(0).Levels.Items(0).FontOrNull(), nullptr);
}

// The older form puts the numbering into the paragraph itself. The \pntext group holds a
// ready-made "1." for readers that do not know it; here the marker stands for it, so it must not
// show up in the text.
TEST(RtfImportLists, OldStyleNumbering) {
    TImportDoc doc;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    const std::string rtf = "{\\rtf1" + kFonts +
                            R"(\pard{\*\pn\pnlvl1\pndec\pnstart1{\pntxta .}}{\pntext 1.\tab}one\par)"
                            R"(\pard{\*\pn\pnlvlblt{\pntxtb \'b7}}two\par})";
    ASSERT_EQ(doc.Append(rtf), rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "one\ntwo");
    EXPECT_EQ(CountStyle(doc.data, dvsListMarker), 2);
    for (int i = 0; i < doc.style.ListStyles().Count(); ++i)
        EXPECT_EQ(doc.style.ListStyles().Items(i).Levels.Count(), 1);
}

// The lists differ in their start number, so no two can share a style. Text uses just \ls1 and
// \ls1500, yet the count reaches the cap, so lists are taken from the override table and not on
// first use.
TEST(RtfImportLists, OverrideFloodStopsAtTheCap) {
    TImportDoc doc;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    std::string lists = R"({\*\listtable)";
    std::string overrides = R"({\*\listoverridetable)";
    // Has to be above the list cap, so that \ls1500 falls outside it.
    const int n = 1500;
    for (int i = 1; i <= n; ++i) {
        lists += R"({\list{\listlevel\levelnfc0\levelstartat)" + std::to_string(i) +
                 R"({\leveltext\'02\'00.;}{\levelnumbers\'01;}}\listid)" + std::to_string(i) + "}";
        overrides += R"({\listoverride\listid)" + std::to_string(i) + R"(\listoverridecount0\ls)" + std::to_string(i) + "}";
    }
    const std::string rtf = "{\\rtf1" + kFonts + lists + "}" + overrides + "}" + R"(\pard\ls1 a\par\pard\ls1500 b\par})";
    ASSERT_EQ(doc.Append(rtf), rtf_err_OK);
    EXPECT_EQ(doc.props.AddedListStyles(), kRTFImportMaxNewListStyles);
    EXPECT_EQ(DocText(doc.data), "a\nb");
    // "a" got its marker from a list below the cap. The list of "b" was not added, so "b" comes in
    // as plain text.
    EXPECT_EQ(CountStyle(doc.data, dvsListMarker), 1);
}

// An exception thrown from the document's style hook must not escape Append or leave
// half-registered items. What was inserted up to then stays in the document.
TEST(RtfImportLists, RaisingStyleHookKeepsEveryInsertedItemRegistered) {
    TImportDoc doc;
    doc.props.ParaStyleMode = dvrsAddIfNeeded;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    doc.props.UnicodeMode = dvruMixed;
    // The list style and the text style of "one" are added; the
    // paragraph style of "two" raises.
    doc.data.raiseOnStyle = 2;
    const std::string rtf = "{\\rtf1" + kFonts + kListTable +
                            R"(\pard\ls1\ilvl0 one\par\pard\ls1\ilvl0\qc\fs50 two\par three})";
    const uint8_t code = doc.Append(rtf);
    // Either code will do: the point is that the failure comes back as an error code and not as an
    // exception.
    EXPECT_TRUE(code == rtf_err_ParseException || code == rtf_err_EventException) << int(code);
    // The reader is gone after a failed import too, so the properties hold no pointer to it.
    EXPECT_EQ(doc.props.Reader(), nullptr);
    int markers = 0;
    for (int i = 0; i < doc.data.ItemListCount(); ++i)
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(doc.data.GetItem(i))) {
            ++markers;
            EXPECT_EQ(m->RegisteredList(), doc.data.GetMarkerList(false));
        }
    EXPECT_GE(markers, 1);
    ASSERT_NE(doc.data.GetMarkerList(false), nullptr);
    // Together with the loop above this works both ways: the markers in the document are
    // registered, and the list has no entry for a marker that did not get into the document.
    EXPECT_EQ(doc.data.GetMarkerList(false)->Count(), markers);
    // Reading stopped at the exception, so the text after it is not there.
    EXPECT_EQ(DocText(doc.data).find("three"), std::string::npos);
}
