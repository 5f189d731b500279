/*
 * Checks one text style and collections of them: defaults, similarity scores, equality, selective
 * copying, settings files, property streams, RTF and CSS output, lookup and merging. Changed()
 * fills a style with unusual values, and the round-trip tests write it, read it into another style
 * and compare the two. Property masks do not mean the same everywhere: IsEqualInProperties takes
 * the properties to ignore, while AssignValidProperties and FindEqualStyle take the ones to use.
 * Merging yields a mapping from source numbers to target numbers, which also renumbers references
 * between styles. The tests share the global CompareStyleNames, so a test that changes it must put
 * it back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVStyle.h"
#include "StyleTestUtil.h"

using namespace richtext;
using platform::clNone;
using platform::clRed;
using platform::clWhite;
using platform::clWindowText;

namespace {
// Sets the global CompareStyleNames for one block and restores the earlier value in the
// destructor, so the setting cannot leak into later tests, even when a block is left early.
struct CompareNamesScope {
    explicit CompareNamesScope(bool on) : old(CompareStyleNames) { CompareStyleNames = on; }
    ~CompareNamesScope() { CompareStyleNames = old; }
    bool old;
};
}  // namespace

// Other tests build on these values: expected outputs such as \fs20 and the settings keys that are
// left out follow from size 10, Arial and the rest. A changed default breaks them too.
TEST(TextStyle, NewStyleHasTheClassDefaults) {
    TFontInfo f;
    EXPECT_EQ(f.FontName, "Arial");
    EXPECT_EQ(f.Size, 10);
    EXPECT_EQ(f.Color, clWindowText);
    EXPECT_EQ(f.BackColor, clNone);
    EXPECT_EQ(f.HoverColor, clNone);
    EXPECT_EQ(f.Charset, 1);
    EXPECT_EQ(f.NextStyleNo, -1);
    EXPECT_EQ(f.StyleName(), "Font Style");
    EXPECT_TRUE(f.Standard());
    EXPECT_EQ(f.BaseStyleNo(), -1);
    EXPECT_EQ(f.StyleTemplateId(), -1);
    EXPECT_EQ(f.JumpCursor, 101);
    EXPECT_EQ(f.CharScale, 100);
    EXPECT_EQ(f.UnderlineType, TDVUnderlineType::dvutNormal);
    EXPECT_FALSE(f.Unicode);
    EXPECT_EQ(f.ModifiedProperties, 0u);
}

// The result is w * (1 - |a - b| / a), with a zero a dividing by 1. For 10, 12 and 10000 the loss
// is 10000 * 2 / 10 = 2000, leaving 8000. The value goes negative once the difference exceeds a:
// 10 against 30 gives 100 * (1 - 2) = -100. The last row would overflow 32 bits.
TEST(TextStyle, CompareIntsRoundsHalvesToEvenAndStays64Bit) {
    struct Case {
        int64_t a, b, w, expected;
    } cases[] = {
        {8, 9, 4, 4},      // 3.5 -> 4
        {8, 9, 12, 10},    // 10.5 -> 10
        {8, 9, 20, 18},    // 17.5 -> 18
        {10, 12, 10000, 8000},
        {0, 0, 1000, 1000},
        {0, 3, 1000, -2000},
        {10, 30, 100, -100},
        {0, INT32_MAX, 1000000, (1 - int64_t{INT32_MAX}) * 1000000},
    };
    for (const Case& c : cases) EXPECT_EQ(DVCompareInts(c.a, c.b, c.w), c.expected) << c.a << " " << c.b << " " << c.w;
}

// Channel differences cost w / 255 per step, so with w = 255 the reds 0xFF and 0xFE lose 1 and
// then gain the bonus 7. Two clNone score the full 3 * w plus the bonus, and clNone against a real
// colour scores 0 whatever the weights.
TEST(TextStyle, CompareColors) {
    struct Case {
        platform::TColor c1, c2;
        int64_t w, bonus, expected;
    } cases[] = {
        {0x202020, 0x202020, 3333, 3000, 3000},           // equal and dark: just the bonus
        {clNone, clNone, 3333, 3000, 3 * 3333 + 3000},
        {clNone, clRed, 3333, 3000, 0},
        {clRed, clNone, 10000, 50000, 0},
        {0x0000FF, 0x000000, 255, 7, -255},                // one bright, one dark: no bonus
        {0x0000FF, 0x0000FE, 255, 7, -1 + 7},
    };
    for (const Case& c : cases) EXPECT_EQ(DVCompareColors(c.c1, c.c2, c.w, c.bonus), c.expected);
}

TEST(TextStyle, SimilarityDropsBySizeDifference) {
    // The candidate's size is the reference: 12 against a candidate of 10.
    TFontInfo a, b, c, c2;
    c.Size = 12;
    c2.Size = 12;
    // Matches DVCompareInts(10, 12, 10000), which gives 8000 against 10000 for equal sizes.
    // Dividing by 12 instead of the candidate's 10 would lose about 1667.
    EXPECT_EQ(c.SimilarityValue(c2) - c.SimilarityValue(a), 2000);
    // Hyperlink terms count only when both are hyperlinks.
    TFontInfo j1, j2;
    j1.Jump = j2.Jump = true;
    EXPECT_GT(j1.SimilarityValue(j2), a.SimilarityValue(b));
    TFontInfo prot;
    prot.Protection = dvprModifyProtect;
    // A protection mismatch costs fifty times the two-point size difference above, so it outweighs
    // such small differences in looks when the closest style is chosen.
    EXPECT_EQ(a.SimilarityValue(b) - a.SimilarityValue(prot), 100000);
}

// IsEqual skips hover and cursor properties while neither style is a hyperlink, and skips the base
// style altogether. IsEqualInProperties compares all three unless the mask names them, hence the
// second mask still fails on the base style alone.
TEST(TextStyle, IsEqualComparesHoverOnlyForHyperlinksAndNeverBaseStyle) {
    TFontInfo a, b;
    b.HoverColor = clRed;
    b.JumpCursor = 5;
    b.SetBaseStyleNo(3);
    EXPECT_TRUE(a.IsEqual(b, false));
    EXPECT_FALSE(a.IsEqualInProperties(b, 0));
    EXPECT_FALSE(a.IsEqualInProperties(b, FontProp(dvfiHoverColor) | FontProp(dvfiJumpCursor)));
    EXPECT_TRUE(a.IsEqualInProperties(b, FontProp(dvfiHoverColor) | FontProp(dvfiJumpCursor) | FontProp(dvfiBaseStyleNo)));
    // The same hover difference counts as soon as both styles are hyperlinks.
    a.Jump = b.Jump = true;
    EXPECT_FALSE(a.IsEqual(b, false));
}

// Even a mask that ignores every property leaves StyleTemplateId and ModifiedProperties compared.
// NextStyleNo is different: it can be skipped, through the second argument of IsEqual or through
// its mask bit.
TEST(TextStyle, TemplateFieldsAreAlwaysComparedInProperties) {
    TFontInfo a, b;
    b.SetStyleTemplateId(7);
    EXPECT_FALSE(a.IsEqual(b, false));
    EXPECT_FALSE(a.IsEqualInProperties(b, kDVAllFontInfoProperties));
    // Back to the default, so that ModifiedProperties is the only difference left for the next
    // check.
    b.SetStyleTemplateId(-1);
    b.ModifiedProperties = FontProp(dvfiSize);
    EXPECT_FALSE(a.IsEqualInProperties(b, kDVAllFontInfoProperties));
    b.ModifiedProperties = 0;
    b.NextStyleNo = 4;
    EXPECT_FALSE(a.IsEqual(b, false));
    EXPECT_TRUE(a.IsEqual(b, true));
    EXPECT_TRUE(a.IsEqualInProperties(b, FontProp(dvfiNextStyleNo)));
}

TEST(TextStyle, StyleNamesComparedOnlyWhenSwitchedOn) {
    TFontInfo a, b;
    // Differs from the default name in case only, so the checks below also show that style names
    // are compared with case, unlike font names.
    b.SetStyleName("font style");
    {
        CompareNamesScope off(false);
        EXPECT_TRUE(a.IsEqual(b, false));
        EXPECT_TRUE(a.IsEqualInProperties(b, 0));
    }
    // Must come after the inner block has ended: the first scope has then restored the flag, and
    // this one saves the original value rather than false.
    CompareNamesScope on(true);
    EXPECT_FALSE(a.IsEqual(b, false));
    EXPECT_FALSE(a.IsEqualInProperties(b, 0));
}

TEST(TextStyle, FontNameComparedWithoutCase) {
    TFontInfo a, b;
    b.FontName = "ARIAL";
    EXPECT_TRUE(a.IsEqual(b, false));
    EXPECT_TRUE(a.IsEqualInProperties(b, 0));
}

// Here the mask lists what to copy. Bold arrives, italic stays behind because its bit is missing,
// and the target's own underline survives; copying the Style set as a whole would fail both of the
// latter checks.
TEST(TextStyle, AssignValidPropertiesCopiesEachStyleBitByItself) {
    TFontInfo src, dst;
    src.Style = platform::fsBold | platform::fsItalic;
    src.Size = 20;
    src.Color = clRed;
    src.NextStyleNo = 3;
    dst.Style = platform::fsUnderline;
    dst.AssignValidProperties(src, FontProp(dvfiBold) | FontProp(dvfiColor) | FontProp(dvfiNextStyleNo));
    EXPECT_TRUE(dst.Style.Contains(platform::fsBold));
    EXPECT_FALSE(dst.Style.Contains(platform::fsItalic));
    EXPECT_TRUE(dst.Style.Contains(platform::fsUnderline));
    EXPECT_EQ(dst.Size, 10);
    EXPECT_EQ(dst.Color, clRed);
    EXPECT_EQ(dst.NextStyleNo, 3);
}

namespace {
// Moves the properties away from the defaults checked above, for example size 14 instead of 10, so
// that one lost in a round trip shows up as a difference. StyleTemplateId and ModifiedProperties
// are left alone, and tests that need them set them afterwards. A new property belongs here too,
// or the round trips will not notice its loss.
TFontInfo& Changed(TFontInfo& f) {
    f.SetStyleName("Changed");
    f.SetBaseStyleNo(2);
    f.SetStandard(false);
    f.BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    f.Jump = true;
    f.JumpCursor = 7;
    f.FontName = "Courier New";
    f.Size = 14;
    f.Color = 0x123456;
    f.BackColor = 0x654321;
    f.HoverColor = 0x111111;
    f.HoverBackColor = 0x222222;
    f.UnderlineColor = 0x333333;
    f.HoverUnderlineColor = 0x444444;
    f.UnderlineType = TDVUnderlineType::dvutThickDashed;
    f.HoverEffects = dvheUnderline;
    f.Style = platform::fsBold | platform::fsStrikeOut;
    f.StyleEx = dvfsOverline | dvfsAllCaps;
    f.VShift = -30;
    f.Charset = 204;
    f.Protection = dvprModifyProtect | dvprStickToBottom;
    f.Options = dvteoHTMLCode | dvteoRTFCode;
    f.CharScale = 80;
    f.CharSpacing = 3;
    f.SubSuperScriptType = TDVSubSuperScriptType::dvsssSuperScript;
    f.Unicode = true;
    f.NextStyleNo = 1;
    return f;
}
}  // namespace

// The style name is written even at its default, while other properties appear only when they
// differ from theirs.
TEST(TextStyle, SettingsKeysFromPatternOnlyForNonDefaults) {
    TFontInfo f;
    f.Style = platform::fsBold;
    f.Size = 12;
    TDVMemIniFile ini;
    f.SaveToINI(ini, "S", "F%s");
    EXPECT_EQ(ini.Keys("S"), (std::vector<std::string>{"FStyleName", "FSize", "FBold"}));
    EXPECT_EQ(ini.ReadString("S", "FBold", ""), "Yes");
    f.FontName = "Courier New";
    f.Style = {};
    // A fresh store, because FBold from the first save would otherwise still be among the keys.
    TDVMemIniFile ini2;
    f.SaveToINI(ini2, "S", "F%s");
    EXPECT_EQ(ini2.Keys("S"), (std::vector<std::string>{"FStyleName", "FName", "FSize"}));
}

TEST(TextStyle, SettingsRoundTripAndEmptySection) {
    TFontInfo f;
    Changed(f);
    TDVMemIniFile ini;
    f.SaveToINI(ini, "S", "T%s");
    TFontInfo g;
    g.LoadFromINI(ini, "S", "T%s");
    EXPECT_TRUE(g.IsEqual(f, false));
    EXPECT_TRUE(g.IsEqualInProperties(f, 0));
    // Checked separately, since the comparisons look at names only while CompareStyleNames is on.
    EXPECT_EQ(g.StyleName(), "Changed");
    EXPECT_FALSE(g.Standard());

    // Loading from a section without keys must reset the style, not keep its old values. Starting
    // from Changed() makes any leftover visible.
    TFontInfo h;
    Changed(h);
    h.LoadFromINI(ini, "Empty", "T%s");
    TFontInfo fresh;
    EXPECT_TRUE(h.IsEqualInProperties(fresh, 0));
    EXPECT_EQ(h.StyleName(), "Font Style");
}

// A bad number gives the property's default, not the nearest allowed value: Charset 300 becomes 1,
// not 255, and JumpCursor 70000 becomes 101. Boolean text is matched without case, so "yes" sets
// bold.
TEST(TextStyle, SettingsValuesOutOfRangeFallBackToDefaults) {
    TDVMemIniFile ini;
    ini.SetText("[S]\nBiDiMode=9\nUnderlineType=-1\nCharset=300\nScript=3\nJumpCursor=70000\nBold=yes\nItalic=1\n");
    TFontInfo f;
    f.LoadFromINI(ini, "S", "%s");
    EXPECT_EQ(f.BiDiMode, TDVBiDiMode::dvbdUnspecified);
    EXPECT_EQ(f.UnderlineType, TDVUnderlineType::dvutNormal);
    EXPECT_EQ(f.Charset, 1);
    EXPECT_EQ(f.SubSuperScriptType, TDVSubSuperScriptType::dvsssNormal);
    EXPECT_EQ(f.JumpCursor, 101);
    EXPECT_TRUE(f.Style.Contains(platform::fsBold));
    EXPECT_FALSE(f.Style.Contains(platform::fsItalic));  // only "YES" is true
}

// The pattern is not a printf format: "%%" stays as two characters, a lone "%" is kept, and
// placeholders inside the inserted name are not expanded in the same call.
TEST(TextStyle, IniKeyReplacesOnlyTheFirstPlaceholderLiterally) {
    struct Case {
        const char* pattern;
        const char* name;
        const char* key;
    } cases[] = {
        {"P%s", "Width", "PWidth"},
        {"%s", "A", "A"},
        {"P%sQ%s", "X", "PXQ%s"},
        {"100%%%s", "X", "100%%X"},
        {"NoPlaceholder", "X", "NoPlaceholder"},
        {"P%s", "%d%s", "P%d%s"},
        {"%", "X", "%"},
    };
    for (const Case& c : cases) EXPECT_EQ(DVIniKey(c.pattern, c.name), c.key) << c.pattern;
    // Nested patterns: the inserted "Border%s" brings its own placeholder.
    EXPECT_EQ(DVIniKey(DVIniKey("P%s", "Border%s"), "Width"), "PBorderWidth");
}

TEST(TextStyle, StreamRoundTripKeepsEveryProperty) {
    TFontInfo f;
    Changed(f);
    // Changed() leaves these two at their defaults, so they are set here to be covered by the
    // stream as well.
    f.SetStyleTemplateId(12);
    f.ModifiedProperties = FontProp(dvfiColor) | FontProp(dvfiCustom);
    TFontInfo g;
    ASSERT_TRUE(styletest::StreamCopy(f, g));
    EXPECT_TRUE(g.IsEqual(f, false));
    EXPECT_TRUE(g.IsEqualInProperties(f, 0));
    EXPECT_EQ(g.StyleName(), "Changed");
    // IsEqual never looks at the base style, so its number is also checked directly.
    EXPECT_EQ(g.BaseStyleNo(), 2);
    EXPECT_FALSE(g.Standard());
}

TEST(TextStyle, RTFCharacterFormatting) {
    TDVColorList colors;
    colors.Add(0);  // entry 0 kept for the automatic colour
    colors.Add(clRed);
    colors.Add(0x00FF00);
    struct Case {
        // The lambdas capture nothing, so they convert to plain function pointers. Each row gets a
        // new default style and changes just what it tests.
        void (*setup)(TFontInfo&);
        const char* rtf;
    } cases[] = {
        {[](TFontInfo&) {}, "\\f3\\fs20"},
        {[](TFontInfo& f) { f.VShift = 50; f.Size = 12; }, "\\f3\\up12\\fs24"},
        {[](TFontInfo& f) { f.VShift = -50; f.Size = 12; }, "\\f3\\dn12\\fs24"},
        {[](TFontInfo& f) { f.Style = platform::fsBold | platform::fsItalic | platform::fsUnderline | platform::fsStrikeOut; },
         "\\f3\\b\\i\\ul\\strike\\fs20"},
        {[](TFontInfo& f) {
             f.Style = platform::fsUnderline;
             f.UnderlineType = TDVUnderlineType::dvutThickDashDotDotted;
             f.UnderlineColor = clRed;
         },
         "\\f3\\ulthdashdd\\ulc1\\fs20"},
        {[](TFontInfo& f) { f.SubSuperScriptType = TDVSubSuperScriptType::dvsssSubscript; }, "\\f3\\sub\\fs20"},
        {[](TFontInfo& f) { f.CharScale = 80; f.CharSpacing = 2; }, "\\f3\\charscalex80\\expndtw30\\fs20"},
        {[](TFontInfo& f) { f.StyleEx = dvfsAllCaps; f.BiDiMode = TDVBiDiMode::dvbdRightToLeft; }, "\\f3\\caps\\rtlch\\fs20"},
        {[](TFontInfo& f) { f.BackColor = 0x00FF00; f.Color = clRed; }, "\\f3\\fs20\\chcbpat2\\cf1"},
        {[](TFontInfo& f) { f.Charset = 204; }, "\\f3\\lang1049\\fs20"},
    };
    for (const Case& c : cases) {
        TFontInfo f;
        c.setup(f);
        EXPECT_EQ(f.RTFText(3, colors, 15.0), c.rtf);
    }
}

// With a null base the full set of declarations is written; with a base, only the differences. The
// last argument selects the compact form.
TEST(TextStyle, CSSDeclarationsWithoutAndWithBase) {
    TFontInfo f;
    EXPECT_EQ(f.CSSText(nullptr, false, false),
              " font-size: 10pt;\r\n font-family: 'Arial', 'Helvetica', sans-serif;\r\n font-style: normal;\r\n"
              " font-weight: normal;\r\n color: #000000;\r\n background-color: transparent;\r\n"
              " text-decoration: none;\r\n");
    // Compact: no line ends and no transparent background.
    EXPECT_EQ(f.CSSText(nullptr, false, true).find("background-color"), std::string::npos);

    TFontInfo g;
    g.Style = platform::fsBold;
    g.StyleEx = dvfsAllCaps;
    g.SubSuperScriptType = TDVSubSuperScriptType::dvsssSuperScript;
    g.Size = 12;
    std::string css = g.CSSText(&f, false, true);
    EXPECT_EQ(css, " font-size: " + std::to_string(CSSSizeStep(12)) +
                       "pt; font-weight: bold; text-transform: uppercase; vertical-align: super;");
    // The opposite direction must write explicit resets such as "baseline" and "none", because
    // leaving them out would let the base's values show through.
    EXPECT_EQ(f.CSSText(&g, false, true), " font-size: 10pt; font-weight: normal; text-transform: none; vertical-align: baseline;");

    TFontInfo jump;
    jump.Assign(f);
    jump.Jump = true;
    // Written although neither style is underlined: browsers underline links by default, so a
    // hyperlink has to switch that off itself.
    EXPECT_EQ(jump.CSSText(&f, false, true), " text-decoration: none;");

    TFontInfo u;
    u.Style = platform::fsUnderline;
    u.UnderlineType = TDVUnderlineType::dvutThickDotted;
    u.UnderlineColor = clRed;
    std::string ucss = u.CSSText(nullptr, false, true);
    // A thick dotted underline is drawn as a bottom border, so the ordinary text decoration is off
    // to avoid two lines.
    EXPECT_NE(ucss.find(" text-decoration: none;"), std::string::npos);
    EXPECT_NE(ucss.find(" border-bottom: dotted 2px #ff0000;"), std::string::npos);
}

// Known families are matched without case and get fallbacks, Symbol is replaced by fonts with
// Unicode coverage, and an unknown name is just quoted.
TEST(TextStyle, CSSFontFamilies) {
    EXPECT_EQ(TCustomDVFontInfo::CSSFontFamily("times new roman"), "'Times New Roman', 'Times', serif");
    EXPECT_EQ(TCustomDVFontInfo::CSSFontFamily("Symbol"),
              "'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', 'Helvetica', sans-serif");
    EXPECT_EQ(TCustomDVFontInfo::CSSFontFamily("My Font"), "'My Font'");
    std::string evil = TCustomDVFontInfo::CSSFontFamily("x'*/</style><script>");
    EXPECT_EQ(evil.find("*/"), std::string::npos);
    EXPECT_EQ(evil.find("</style>"), std::string::npos);
    EXPECT_EQ(evil.find('<'), std::string::npos);
    // Searching from position 1 skips the opening quote, so the next quote found has to be the
    // closing one at the very end. A quote kept from the name would end the CSS string early.
    EXPECT_EQ(evil.find('\'', 1), evil.size() - 1);
}

// Numbers below zero and past the end both return the same object, so a reference to it is shared
// by all callers using a bad number.
TEST(TextStyles, InvalidStyleIsWhiteOnRedCopyOfStyleZero) {
    TFontInfos infos;
    infos.Add().Size = 22;
    TFontInfo& bad = infos.Items(-1);
    EXPECT_EQ(&bad, &infos.Items(1));
    EXPECT_EQ(bad.Size, 22);
    EXPECT_EQ(bad.Color, clWhite);
    EXPECT_EQ(bad.BackColor, clRed);
}

TEST(TextStyles, InvalidStyleOfEmptyCollectionTakesClassDefaults) {
    TFontInfos infos;
    TFontInfo& bad = infos.Items(0);
    EXPECT_EQ(bad.Size, 10);
    EXPECT_EQ(bad.FontName, "Arial");
    EXPECT_EQ(bad.Color, clWhite);
    EXPECT_EQ(bad.BackColor, clRed);
    // Asking for a missing style must not add one to the collection.
    EXPECT_EQ(infos.Count(), 0);
}

// The given number wins when it matches: styles 0 and 2 both fit by font name, yet 2 is returned.
// A start of -1 simply searches from the beginning. The sample's size 30 matters only in the last
// call, where the mask includes size and nothing fits.
TEST(TextStyles, FindEqualStyleTriesTheGivenNumberFirst) {
    TFontInfos infos;
    infos.Add();
    infos.Add().Color = clRed;
    infos.Add();
    TFontInfo sample;
    sample.Size = 30;
    EXPECT_EQ(infos.FindEqualStyle(2, sample, FontProp(dvfiFontName)), 2);
    EXPECT_EQ(infos.FindEqualStyle(-1, sample, FontProp(dvfiFontName)), 0);
    sample.Color = clRed;
    EXPECT_EQ(infos.FindEqualStyle(0, sample, FontProp(dvfiColor)), 1);
    EXPECT_EQ(infos.FindEqualStyle(0, sample, FontProp(dvfiColor) | FontProp(dvfiSize)), -1);
}

// Style 1 has the wanted charset but is passed over for being Unicode, even when it is the style
// the search starts from. With no match the answer is -1.
TEST(TextStyles, FindStyleWithCharsetNeverAnswersUnicode) {
    TFontInfos infos;
    infos.Add();                      // 0, charset 1
    TFontInfo& u = infos.Add();       // 1, Unicode with charset 204
    u.Charset = 204;
    u.Unicode = true;
    infos.Add().Charset = 204;        // 2
    EXPECT_EQ(infos.FindStyleWithCharset(0, 204), 2);
    EXPECT_EQ(infos.FindStyleWithCharset(1, 204), 2);
    EXPECT_EQ(infos.FindStyleWithCharset(0, 1), 0);
    EXPECT_EQ(infos.FindStyleWithCharset(0, 238), -1);
}

// Position in the mapping is the source number, the value is the target number. Source 1 has no
// equal and is appended as 2, while source 2 lands on the existing 1. The callback receives the
// target number of each appended style, which also loses its standard mark.
TEST(TextStyleMerge, ModeZeroMapsEqualStylesAndAppendsTheRest) {
    TFontInfos target, source;
    target.Add();
    target.Add().Color = clRed;
    source.Add();                       // equal to target 0
    source.Add().Size = 40;             // new
    source.Add().Color = clRed;         // equal to target 1
    std::vector<int> added;
    TDVIntegerList mapping;
    target.MergeWith(source, 0, [&](int i) { added.push_back(i); }, mapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(added, (std::vector<int>{2}));
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.Items(2).Size, 40);
    EXPECT_FALSE(target.Items(2).Standard());
}

TEST(TextStyleMerge, ModeZeroSameIndexAppendsNothing) {
    TFontInfos target, source;
    target.Add();
    source.Add();
    TDVIntegerList mapping;
    // The callback may be null when the caller does not need to hear about added styles.
    target.MergeWith(source, 0, nullptr, mapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{0}));
    EXPECT_EQ(target.Count(), 1);
}

// The mapping becomes {1, 2}, so a's reference to 1 turns into 2 and b's reference to 0 turns into
// 1. As a points forward to b, its number has to come out right although b is appended later.
TEST(TextStyleMerge, ReferencesOfAppendedStylesGoThroughTheMapping) {
    TFontInfos target, source;
    target.Add();
    TFontInfo& a = source.Add();
    a.Size = 30;
    a.NextStyleNo = 1;      // inside the source: renumbered
    a.SetBaseStyleNo(7);    // beyond the mapping: none
    TFontInfo& b = source.Add();
    b.Size = 31;
    b.NextStyleNo = 0;
    TDVIntegerList mapping;
    target.MergeWith(source, 2, nullptr, mapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(target.Items(1).NextStyleNo, 2);
    EXPECT_EQ(target.Items(1).BaseStyleNo(), -1);
    EXPECT_EQ(target.Items(2).NextStyleNo, 1);
}

// The source's NextStyleNo is translated through the mapping before comparing: 0 maps to 0, so it
// differs from the target's 3 and equals 0. The source itself must keep its own number.
TEST(TextStyleMerge, IsEqualWithMappingLeavesTheSourceAlone) {
    TFontInfo target, source;
    source.NextStyleNo = 5;
    TDVIntegerList mapping;
    mapping.Add(0);
    EXPECT_TRUE(target.IsEqualWithMapping(source, mapping));   // beyond the mapping counts as equal
    EXPECT_EQ(source.NextStyleNo, 5);
    source.NextStyleNo = 0;
    target.NextStyleNo = 3;
    EXPECT_FALSE(target.IsEqualWithMapping(source, mapping));
    target.NextStyleNo = 0;
    EXPECT_TRUE(target.IsEqualWithMapping(source, mapping));
}

// Mode 1 maps to the most similar style and appends nothing. Target 0 has exactly the sample's
// size, yet the hyperlink of size 30 wins, because sharing Jump outweighs the size.
TEST(TextStyleMerge, ModeOnePrefersSameJumpAndUnicode) {
    TFontInfos target, source;
    target.Add().Size = 11;                // plain, closest by size
    TFontInfo& j = target.Add();           // hyperlink, further by size
    j.Jump = true;
    j.Size = 30;
    TFontInfo& s = source.Add();
    s.Jump = true;
    s.Size = 11;
    TDVIntegerList mapping;
    target.MergeWith(source, 1, nullptr, mapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{1}));
    EXPECT_EQ(target.Count(), 2);

    // With no style to choose from the entry is -1. The list still holds the earlier result, so
    // this also shows that MergeWith replaces it rather than adding to it.
    TFontInfos empty;
    empty.MergeWith(source, 1, nullptr, mapping);
    EXPECT_EQ(mapping.Values(), (std::vector<int32_t>{-1}));
}

TEST(TextStyle, LegacySingleSymbolsAddsProtection) {
    // The explicit length takes exactly four bytes. Next comes the property name, preceded by its
    // length, 13, then the value and a zero that ends the list.
    std::string bytes("QPS1", 4);
    bytes += static_cast<char>(13);
    bytes += "SingleSymbols";
    bytes += static_cast<char>(3);  // true
    bytes += static_cast<char>(0);
    platform::TMemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TFontInfo f;
    ASSERT_TRUE(platform::ReadPropStream(m, f));
    // The old property is turned into two protection flags on reading, and the next check shows it
    // is not written back.
    EXPECT_EQ(f.Protection, dvprStyleProtect | dvprDoNotAutoSwitch);
    EXPECT_EQ(styletest::StreamBytes(f).find("SingleSymbols"), std::string::npos);
}

// Pins the order of the keys as well as their names, which differ from the members in places, such
// as "Script" for SubSuperScriptType. Italic and Underline are missing because Changed() does not
// set them.
TEST(TextStyle, SettingsKeysInWritingOrder) {
    TFontInfo f;
    Changed(f);
    TDVMemIniFile ini;
    f.SaveToINI(ini, "S", "%s");
    EXPECT_EQ(ini.Keys("S"),
              (std::vector<std::string>{"StyleName", "BaseStyleNo", "Standard", "Name", "Jump", "Size", "Color",
                                        "BackColor", "HoverBackColor", "HoverColor", "HoverUnderline", "JumpCursor",
                                        "Charset", "CharScale", "CharSpacing", "BiDiMode", "Bold", "StrikeOut",
                                        "Overline", "Caps", "Protection", "RTFCode", "HTMLCode", "VShift", "Script",
                                        "UnderlineType", "UnderlineColor", "HoverUnderlineColor", "NextStyleNo",
                                        "Unicode"}));
}
