/*
 * Checks list styles and their levels without a document view: identifiers, level classification,
 * HTML and CSS output, equality, scoring, merging and storage. The storage tests write a filled
 * style, read it into a fresh object and compare the two, so they lean on the equality rules
 * tested here as well. Levels whose output depends on the level before them are made inside a
 * TDVListInfo. The random source and DoNotStoreListId are global, so the tests that change them
 * put them back before they end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Classes.h"
#include "richtext/model/DVStyle.h"
#include "StyleTestUtil.h"

using namespace richtext;

namespace {
// Returns the opening tag as text; css switches the style attribute with the indents on.
std::string OpenTag(const TDVListLevel& l, bool css) {
    platform::TMemoryStream m;
    l.HTMLOpenTag(m, css);
    return m.AsString();
}
}  // namespace

TEST(ListStyle, NewStyleAndItsIdentifier) {
    // The two zeros are skipped and 41 is kept: the second GetListID call answers 41 again instead
    // of moving on to 77. rnd is declared before scope, so the previous source is back in place
    // before rnd is destroyed.
    styletest::TScriptedRandom rnd({0, 0, 41, 77});
    styletest::TRandomScope scope(&rnd);
    TDVListInfo a, b;
    EXPECT_EQ(a.Levels.Count(), 0);
    EXPECT_EQ(a.StyleName(), "List Style");
    EXPECT_EQ(a.GetListID(), 41);  // 0 is drawn again
    EXPECT_EQ(a.GetListID(), 41);
    EXPECT_FALSE(a.IsEqual(b, false, false));
    // The last argument leaves the identifiers out of the comparison. IsEqualWithMapping has no
    // such switch and fails until b is given 41 too.
    EXPECT_TRUE(a.IsEqual(b, false, true));
    EXPECT_FALSE(a.IsEqualWithMapping(b, TDVIntegerList()));
    b.SetListID(41);
    EXPECT_TRUE(a.IsEqualWithMapping(b, TDVIntegerList()));
}

TEST(ListLevel, DefaultsAndClassification) {
    TDVListLevel l;
    EXPECT_EQ(l.FormatString, "\xB7");
    EXPECT_EQ(l.FirstIndent, 10);
    EXPECT_EQ(l.StartFrom, 1);
    EXPECT_EQ(l.Options, dvloContinuous | dvloLevelReset);
    // An image list counter advances like a number but shows images, so it has numbering without
    // text or font. A Unicode bullet is the reverse: no numbering, yet it needs a font.
    struct Case {
        TDVListType type;
        bool numbering, text, font;
    } cases[] = {
        {TDVListType::dvlstBullet, false, false, true},         {TDVListType::dvlstPicture, false, false, false},
        {TDVListType::dvlstImageList, false, false, false},     {TDVListType::dvlstDecimal, true, true, true},
        {TDVListType::dvlstUpperRoman, true, true, true},       {TDVListType::dvlstImageListCounter, true, false, false},
        {TDVListType::dvlstUnicodeBullet, false, false, true},
    };
    for (const Case& c : cases) {
        l.ListType = c.type;
        EXPECT_EQ(l.HasNumbering(), c.numbering);
        EXPECT_EQ(l.HasTextNumbering(), c.text);
        EXPECT_EQ(l.UsesFont(), c.font);
    }
}

TEST(ListLevel, FormatStringCodeOnlyWhenNotDefault) {
    TDVListInfo list;
    TDVListLevel& l = list.Levels.Add();
    std::string bytes = styletest::StreamBytes(list);
    EXPECT_EQ(bytes.find("FormatStringCode"), std::string::npos);
    EXPECT_EQ(bytes.find("FormatStringWCode"), std::string::npos);
    l.FormatString = "%0.";
    l.FormatStringW = u"\u2022";
    bytes = styletest::StreamBytes(list);
    // Both strings are streamed as hex digits: "%0." is 25 30 2E, and U+2022 is stored low byte
    // first, as 22 20. At their default values neither key is written.
    EXPECT_NE(bytes.find("25302E"), std::string::npos);
    EXPECT_NE(bytes.find("2220"), std::string::npos);
    TDVListInfo copy;
    ASSERT_TRUE(styletest::StreamCopy(list, copy));
    ASSERT_EQ(copy.Levels.Count(), 1);
    EXPECT_EQ(copy.Levels[0].FormatString, "%0.");
    EXPECT_EQ(copy.Levels[0].FormatStringW, u"\u2022");
    EXPECT_EQ(copy.GetListID(), list.GetListID());
    EXPECT_TRUE(copy.IsEqual(list, false, false));
}

TEST(ListLevel, ListIdNotStreamedWhenSwitchedOff) {
    TDVListInfo list;
    DoNotStoreListId = true;
    std::string bytes = styletest::StreamBytes(list);
    // The switch is global, so it is turned off before the checks; the second stream then has the
    // identifier again.
    DoNotStoreListId = false;
    EXPECT_EQ(bytes.find("LstID"), std::string::npos);
    EXPECT_NE(styletest::StreamBytes(list).find("LstID"), std::string::npos);
}

TEST(ListLevel, HTMLTags) {
    TDVListInfo list;
    TDVListLevel& l0 = list.Levels.Add();
    TDVListLevel& l1 = list.Levels.Add();
    l0.ListType = TDVListType::dvlstLowerRoman;
    EXPECT_EQ(OpenTag(l0, false), "<ol type=\"i\">");
    EXPECT_EQ(OpenTag(l1, false), "<ul>");
    l0.ListType = TDVListType::dvlstDecimal;
    EXPECT_EQ(OpenTag(l0, false), "<ol>");
    l0.LeftIndent = 24;
    l1.LeftIndent = 48;
    l1.MarkerIndent = 30;
    l1.FirstIndent = 12;
    // Margins are relative to the previous level, because nested lists add up in HTML: 48 - 24 =
    // 24. The marker at 30 lies left of the text at 48, which gives "outside"; at 60 it lies
    // beyond the text and becomes "inside".
    EXPECT_EQ(OpenTag(l1, true),
              "<ul style=\"text-indent: 12px; margin-left: 24px; list-style-position: outside;\">");
    l1.MarkerIndent = 60;
    EXPECT_EQ(OpenTag(l1, true), "<ul style=\"text-indent: 12px; margin-left: 24px; list-style-position: inside;\">");
    platform::TMemoryStream m;
    l0.HTMLCloseTag(m);
    l1.HTMLCloseTag(m);
    EXPECT_EQ(m.AsString(), "</ol></ul>");
}

TEST(ListLevel, IndentCSS) {
    TDVListLevel l;
    l.LeftIndent = 30;
    l.MarkerIndent = 10;
    // A marker left of the text makes a hanging indent: margin 10 for the marker, padding 30 - 10
    // = 20 up to the text, and text-indent -20 to pull the first line back. With the marker at 40
    // there is no padding and the margin is the text's own 30.
    EXPECT_EQ(l.GetIndentCSS(), "text-indent: -20px; padding-left: 20px; margin-left: 10px;");
    l.MarkerIndent = 40;
    EXPECT_EQ(l.GetIndentCSS(), "text-indent: 10px; margin-left: 30px;");
}

TEST(ListLevel, PicturesAndFonts) {
    TDVListLevel a, b;
    platform::TPicture pic;
    pic.SetGraphic(std::make_unique<platform::TBitmap>(2, 2));
    a.SetPicture(&pic);
    EXPECT_TRUE(a.HasPicture());
    EXPECT_FALSE(a.IsEqual(b));
    a.Assign(b);  // b has no picture
    EXPECT_FALSE(a.HasPicture());
    EXPECT_EQ(a.Picture(), nullptr);

    b.Font();  // a default marker font equals no font
    EXPECT_TRUE(a.IsEqual(b));
    b.Font().Color = 0x0000FF;
    EXPECT_FALSE(a.IsEqual(b));
    a.Font().Color = 0x0000FF;
    // b still has the default font name, which has to count as equal to "ARIAL" for the last check
    // to hold.
    a.Font().Name = "ARIAL";
    EXPECT_TRUE(a.IsEqual(b));
}

TEST(ListLevel, StartFromMattersOnlyForCountingLevels) {
    TDVListLevel a, b;
    // A bullet shows no number, so a different start value does not make two bullet levels
    // unequal.
    b.StartFrom = 5;
    EXPECT_TRUE(a.IsEqual(b));
    a.ListType = b.ListType = TDVListType::dvlstDecimal;
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(ListStyles, RemoveImageList) {
    TDVImageList il1, il2;
    TDVListInfos infos;
    TDVListInfo& l = infos.Add();
    l.Levels.Add().ImageList = &il1;
    l.Levels.Add().ImageList = &il2;
    // Levels only point to image lists. Removing one clears the pointers to it and leaves pointers
    // to other lists alone.
    infos.RemoveImageList(&il1);
    EXPECT_EQ(l.Levels[0].ImageList, nullptr);
    EXPECT_EQ(l.Levels[1].ImageList, &il2);
}

TEST(ListStyles, SettingsRoundTrip) {
    TDVListInfo l;
    l.SetListID(99);
    l.OneLevelPreview = true;
    TDVListLevel& lv = l.Levels.Add();
    lv.ListType = TDVListType::dvlstUpperAlpha;
    lv.FormatString = "%0)";
    lv.FormatStringW = u"\u00e9";
    lv.Options = dvloLevelReset;
    lv.Font().Name = "Times New Roman";
    lv.Font().Style = platform::fsBold;
    platform::TPicture pic;
    pic.SetGraphic(std::make_unique<platform::TBitmap>(3, 2));
    lv.SetPicture(&pic);
    l.Levels.Add();
    TDVMemIniFile ini;
    // "L%s" is the key pattern: the key name replaces %s, so LevelsCount is stored as
    // LLevelsCount. Level keys also carry the level's index. Continuous is on by default, so
    // switching it off has to be written as an explicit "No".
    l.SaveToINI(ini, "L", "L%s");
    EXPECT_EQ(ini.ReadString("L", "LLevelsCount", ""), "2");
    EXPECT_EQ(ini.ReadString("L", "LLvlListType0", ""), "5");
    EXPECT_EQ(ini.ReadString("L", "LLvlContinuous0", ""), "No");
    EXPECT_EQ(ini.ReadString("L", "LLvlGraphicClass0", ""), "TBitmap");
    EXPECT_FALSE(ini.ReadString("L", "LLvlPicture0_0", "").empty());
    TDVListInfo r;
    r.LoadFromINI(ini, "L", "L%s");
    EXPECT_TRUE(r.IsEqual(l, false, false));
    EXPECT_TRUE(r.Levels[0].HasPicture());
}

TEST(ListStyles, SettingsWithBadCountsOrUnknownPictures) {
    TDVMemIniFile ini;
    // Three sections with one fault each: a negative count, a graphic class nobody registered, and
    // picture data that is not hex. A bad count gives no levels; a bad picture costs the level its
    // picture but not the level itself.
    ini.SetText("[L]\nLevelsCount=-3\n[M]\nLevelsCount=1\nLvlGraphicClass0=TNoSuchGraphic\nLvlPicture0_0=00FF\n"
                "[N]\nLevelsCount=1\nLvlGraphicClass0=TBitmap\nLvlPicture0_0=ZZ\n");
    TDVListInfo l;
    l.LoadFromINI(ini, "L", "%s");
    EXPECT_EQ(l.Levels.Count(), 0);
    l.LoadFromINI(ini, "M", "%s");
    ASSERT_EQ(l.Levels.Count(), 1);
    EXPECT_FALSE(l.Levels[0].HasPicture());
    l.LoadFromINI(ini, "N", "%s");
    EXPECT_FALSE(l.Levels[0].HasPicture());
}

TEST(ListStyleMerge, ModeZeroSkipsTargetsTakenByACountingList) {
    TDVListInfos target, source;
    TDVListInfo& t0 = target.Add();
    t0.SetListID(5);
    t0.Levels.Add().ListType = TDVListType::dvlstDecimal;
    for (int i = 0; i < 2; ++i) {
        TDVListInfo& s = source.Add();
        s.SetListID(5);
        s.Levels.Add().ListType = TDVListType::dvlstDecimal;
    }
    std::vector<int> added;
    TDVIntegerList mapping;
    // The first source list matches target 0 by identifier and takes it. The second matches as
    // well, but two counting lists must not share one target, or their numbering would run
    // together, so it is appended as number 1 and reported through the callback.
    target.MergeWith(source, 0, [&](int i) { added.push_back(i); }, mapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(added, (std::vector<int>{1}));
    EXPECT_EQ(target.Items(1).GetListID(), 5);  // the copy takes the source's identifier

    // Bullet lists do not take their target.
    TDVListInfos t2, s2;
    t2.Add().SetListID(8);
    s2.Add().SetListID(8);
    s2.Add().SetListID(8);
    // The callback may be null. The mapping still holds {0, 1} from the merge above and is started
    // afresh, not extended.
    t2.MergeWith(s2, 0, nullptr, mapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{0, 0}));
}

TEST(ListStyles, SimilarityTerms) {
    TDVListInfo a, b;
    a.SetListID(1);
    b.SetListID(1);
    EXPECT_EQ(a.SimilarityValue(b), 150);
    TDVListLevel& la = a.Levels.Add();
    // One level against none lowers the score by 100. With a default level on both sides the 150
    // returns, and the matching pair adds 5000 + 1100 + 200, which makes 6450.
    EXPECT_EQ(a.SimilarityValue(b), 50);
    TDVListLevel& lb = b.Levels.Add();
    (void)la;
    (void)lb;
    EXPECT_EQ(a.SimilarityValue(b), 150 + 5000 + 100 * 11 + 200);
}

// A level's option set reads back as it was written, whichever options are
// off: the set is left out of the stream only when it holds its defaults.
TEST(ListLevel, OptionSetsSurviveTheSheetStream) {
    // The empty set is the telling case: if it were left out of the stream, it would read back as
    // the default, dvloContinuous | dvloLevelReset.
    for (uint32_t options : {0u, uint32_t{dvloContinuous}, uint32_t{dvloLevelReset},
                             uint32_t{dvloContinuous | dvloLevelReset}, uint32_t{dvloLegalStyleNumbering}}) {
        TDVStyle s;
        TDVListLevel& level = s.ListStyles().Add().Levels.Add();
        level.Options = options;
        platform::TMemoryStream m;
        s.SaveToStream(m);
        m.Seek(0, platform::TSeekOrigin::soBeginning);
        TDVStyle r;
        ASSERT_TRUE(r.LoadFromStream(m));
        ASSERT_EQ(r.ListStyles().Count(), 1);
        EXPECT_EQ(r.ListStyles().Items(0).Levels.Items(0).Options, options) << options;
    }
}
