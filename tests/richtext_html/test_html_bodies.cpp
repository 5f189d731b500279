// The two HTML bodies by exact output: paragraphs, breaks, hyperlinks,
// checkpoints, lists, text that is not HTML, notes sections, spans and
// blocks; values from the document escaped; characters HTML cannot carry;
// the image cache a body makes for itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HtmlDocs.h"
#include "platform/ui/Forms.h"
#include "richtext/model/DVNote.h"
#include "richtext/view/DVDVData.h"
#include "richtext/view/DocView.h"
#include "richtext/model/DVUni.h"

using namespace htmltest;

namespace {

// Combined into the options wherever a test is about structure. With it, style 0 writes no font
// tags, so the expected strings hold only the elements under test.
constexpr THTMLWriteOptions kSkip0 = dvhtmlSkipDefaultTextStyle;

// Base of both body suites. The test framework builds a new fixture for each test, so style
// numbers and items start afresh and no test sees what another one added.
struct BodyFixture : ::testing::Test {
    BodyFixture() { doc.Style = &style; }
    // Text style n: a plain copy of style 0 with the given changes.
    int AddTextStyle(bool jump = false, uint32_t teo = 0) {
        // The collection appends, so the new style's number is the count less one. Tests pass that
        // number on as the style argument of AddStyledText.
        TFontInfo& s = style.TextStyles().Add();
        s.Jump = jump;
        s.Options = teo;
        return style.TextStyles().Count() - 1;
    }
    // Makes a list of a single level and returns its number for AddMarker. The "%0:s." format puts
    // the counter before a dot, so the first marker reads "1."; bullets use a bare asterisk. The
    // left indent of 24 with a marker indent of 0 is what the CSS list test finds again as 24px.
    int AddBulletList(TDVListType type = TDVListType::dvlstBullet) {
        TDVListLevel& lvl = style.ListStyles().Add().Levels.Add();
        lvl.ListType = type;
        lvl.FormatString = type == TDVListType::dvlstBullet ? "*" : "%0:s.";
        lvl.LeftIndent = 24;
        lvl.MarkerIndent = 0;
        lvl.FirstIndent = 0;
        return style.ListStyles().Count() - 1;
    }
    // Declared before the document, which holds a pointer to it. Members are destroyed in reverse
    // order, so the style is still alive while the document goes.
    TDVStyle style;
    THtmlDoc doc;
};

using ClassicBodyTest = BodyFixture;
using CSSBodyTest = BodyFixture;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An item that stands as a block of its own in CSS, as a table does.
class TBlockItem : public TCustomDVItemInfo {
public:
    using TCustomDVItemInfo::TCustomDVItemInfo;
    // Code 11 alone is answered here; all other codes keep the base class's answer. This answer
    // makes the CSS body write a div instead of a p around the item.
    bool GetBoolProperty(int code) const override { return code == 11 || TCustomDVItemInfo::GetBoolProperty(code); }
    void WriteHTML(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVHTMLSaveInfo& info) override {
        stream.WriteString("<table></table>");
        // Keeps a copy of the last save info, so a test can look at it after the body is written.
        // The image cache pointer in that copy may outlive the cache, so tests compare it and must
        // not follow it.
        Seen = info;
    }
    TDVHTMLSaveInfo Seen;
};

}  // namespace

// ---------------------------------------------------------------------------
// Classic body

TEST_F(ClassicBodyTest, OneParagraphWithDefaultFontTags) {
    // The arguments are the text, its text style and its paragraph style. A paragraph style of 0
    // or more starts a new paragraph; -1, as in later tests, continues the current one.
    doc.AddStyledText("Hello", 0, 0);
    // No option is set here, so the default font's tags go around the whole body once, not around
    // each paragraph.
    EXPECT_EQ(ClassicBody(doc, 0),
              "<font size=2 color=\"#000000\" face=\"Arial\">\r\n<div>Hello</div>\r\n</font>\r\n");
}

// Writes one document three times with different settings. This relies on writing leaving the
// document as it was.
TEST_F(ClassicBodyTest, ParagraphsBreaksAndEmptyText) {
    struct Case {
        const char* name;
        THTMLWriteOptions options;
        bool asP;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"div", kSkip0, false, "<div><br></div>\r\n<div>a<br>\r\nb</div>\r\n"},
        {"xhtml", kSkip0 | dvhtmlXHTML, false, "<div><br /></div>\r\n<div>a<br />\r\nb</div>\r\n"},
        {"p", kSkip0, true, "<p><br></p>\r\n<p>a<br>\r\nb</p>\r\n"},
    };
    // An empty paragraph, then "a" and "b" on two lines of one paragraph.
    doc.AddStyledText("", 0, 0);
    // Both texts are added as paragraphs of their own; the line break flag set on item 2 below
    // then joins "b" to the paragraph of "a" as a second line.
    doc.AddStyledText("a", 0, 0);
    doc.AddStyledText("b", 0, 0);
    doc.GetItem(2)->SetLineBreakBefore(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is a global, not an option bit. It is set back right after the write, before
        // the comparison, so that later cases and tests find it false.
        HTMLParagraphAsP = c.asP;
        const std::string out = ClassicBody(doc, c.options);
        HTMLParagraphAsP = false;
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(ClassicBodyTest, AlignmentDirectionAndPageBreak) {
    TParaInfo& p = style.ParaStyles().Add();
    p.Alignment = TDVAlignment::dvaCenter;
    p.BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    doc.AddStyledText("c", 0, style.ParaStyles().Count() - 1);
    doc.GetItem(0)->ItemOptions |= dvioPageBreakBefore;
    // The page break is set on the item but does not show here, because it is written only as a
    // style attribute, and that needs dvhtmlStyleAttributes as in the next check. XHTML also puts
    // the attribute values in quotes.
    EXPECT_EQ(ClassicBody(doc, kSkip0), "<div align=center dir=RTL>c</div>\r\n");
    EXPECT_EQ(ClassicBody(doc, kSkip0 | dvhtmlXHTML | dvhtmlStyleAttributes),
              "<div align=\"center\" dir=\"RTL\" style=\"page-break-before: always;\">c</div>\r\n");
}

TEST_F(ClassicBodyTest, HyperlinksAndHints) {
    const int link = AddTextStyle(true);
    doc.AddStyledText("go", link, 0);
    doc.AddStyledText("plain", link, -1);
    // The first link keeps jump number 0 and finds its entry in Links. Number 1 has no entry, so
    // WriteHyperlink hands back an empty target and the text goes out without an a-element.
    doc.GetItem(1)->JumpID = 1;
    doc.Links[0] = {"http://x.org/?a=1&b=2", "target=\"_top\""};
    // The first has a target and the host's attributes (raw); the second's
    // request gives nothing: plain text.
    EXPECT_EQ(ClassicBody(doc, kSkip0),
              "<div><a href=\"http://x.org/?a=1&amp;b=2\" target=\"_top\">go</a>plain</div>\r\n");
    // A hint on a text that is no hyperlink: a span with an escaped title.
    doc.GetItem(1)->Hint = "a \"b\" & <c>";
    // Double quotes in a hint turn into single quotes, while &, < and > become entities.
    EXPECT_TRUE(Has(ClassicBody(doc, kSkip0), "<span title=\"a 'b' &amp; &lt;c&gt;\">plain</span>"));
    // A hyperlink gets no hint span.
    doc.GetItem(0)->Hint = "h";
    EXPECT_FALSE(Has(ClassicBody(doc, kSkip0), "title=\"h\""));
}

TEST_F(ClassicBodyTest, CheckpointAnchors) {
    // A checkpoint belongs to the item added after it, so each call here stands before its text.
    // ClassicBody starts its counter at 0 on every call, which is why the second write below
    // numbers from 0 again.
    doc.AddCheckpoint("", false, {});
    doc.AddStyledText("a", 0, 0);
    doc.AddCheckpoint("intro", false, {});
    doc.AddStyledText("b", 0, -1);
    doc.AddCheckpoint("", false, {});
    doc.AddStyledText("c", 0, -1);
    EXPECT_EQ(ClassicBody(doc, kSkip0),
              "<div>\r\n<a name=DocViewCheckpoint0></a>\r\na\r\n<a name=DocViewCheckpoint1></a>\r\nb"
              "\r\n<a name=DocViewCheckpoint2></a>\r\nc</div>\r\n");
    // A named checkpoint raises the counter too; XHTML quotes the numbered form.
    EXPECT_EQ(ClassicBody(doc, kSkip0 | dvhtmlCheckpointNames | dvhtmlXHTML),
              "<div>\r\n<a name=\"DocViewCheckpoint0\"></a>\r\na\r\n<a name=\"intro\"></a>\r\nb"
              "\r\n<a name=\"DocViewCheckpoint2\"></a>\r\nc</div>\r\n");
    // The pending checkpoint after the last item, without a line end first.
    doc.AddCheckpoint("", false, {});
    EXPECT_TRUE(Has(ClassicBody(doc, kSkip0), "c</div>\r\n<a name=DocViewCheckpoint3></a>\r\n"));
}

TEST_F(ClassicBodyTest, ListsBulletedNumberedAndAsParagraphs) {
    const int bullets = AddBulletList();
    const int numbers = AddBulletList(TDVListType::dvlstDecimal);
    // Rebuilds the document for the given list; Clear drops the items, while the list styles stay.
    // Each marker opens a paragraph and the text added with -1 stands on its line, giving two list
    // items between two ordinary paragraphs.
    auto build = [&](int list) {
        doc.Clear();
        doc.AddStyledText("before", 0, 0);
        AddMarker(doc, list);
        doc.AddStyledText("a", 0, -1);
        AddMarker(doc, list);
        doc.AddStyledText("b", 0, -1);
        doc.AddStyledText("after", 0, 0);
    };
    build(bullets);
    EXPECT_EQ(ClassicBody(doc, kSkip0),
              "<div>before</div>\r\n<ul>\r\n<li>a</li>\r\n<li>b</li>\r\n</ul>\r\n<div>after</div>\r\n");
    build(numbers);
    // Both markers belong to the same list, so the second continues the count: values 1 and 2.
    EXPECT_EQ(ClassicBody(doc, kSkip0), "<div>before</div>\r\n<ol>\r\n<li value=1>a</li>\r\n<li value=2>b</li>\r\n"
                                        "</ol>\r\n<div>after</div>\r\n");
    EXPECT_TRUE(Has(ClassicBody(doc, kSkip0 | dvhtmlXHTML), "<li value=\"1\">a</li>\r\n<li value=\"2\">b</li>"));
    const std::string asParas = ClassicBody(doc, kSkip0 | dvhtmlListsAsParagraphs);
    EXPECT_FALSE(Has(asParas, "<li") || Has(asParas, "<ol") || Has(asParas, "<ul")) << asParas;
    // Without list elements the marker has to appear as text, so "1." is looked for in front of
    // the item's words. Only these pieces are checked, not the exact spacing or markup between
    // them.
    EXPECT_TRUE(Has(asParas, "<div>") && Has(asParas, "1.") && Has(asParas, "a</div>")) << asParas;
}

TEST_F(ClassicBodyTest, BreakAfterListClosesTheList) {
    const int bullets = AddBulletList();
    AddMarker(doc, bullets);
    doc.AddStyledText("a", 0, -1);
    auto brk = std::make_unique<TDVBreakItemInfo>(&doc);
    brk->StyleNo = dvsBreak;
    doc.AddItem("", std::move(brk));
    const std::string out = ClassicBody(doc, kSkip0);
    // Cuts the output off at the rule, so the closing ul has to come before the hr for the strings
    // to match.
    EXPECT_EQ(out.substr(0, out.find("<hr")), "<ul>\r\n<li>a</li>\r\n</ul>\r\n");
    // The first and the last occurrence are the same one, so the list is closed exactly once and
    // not again at the end of the body.
    EXPECT_EQ(out.find("</ul>"), out.rfind("</ul>"));
}

TEST_F(ClassicBodyTest, TextThatIsNotHTML) {
    const int rtf = AddTextStyle(false, dvteoRTFCode);
    const int rtfLink = AddTextStyle(true, dvteoRTFCode);
    const int html = AddTextStyle(false, dvteoHTMLCode);
    doc.AddStyledText("{\\b x}", rtf, 0);
    doc.AddStyledText("{\\i y}", rtfLink, -1);
    doc.AddStyledText("<b>z</b>", html, -1);
    doc.Links[0] = {"#t", ""};
    // RTF code is absent; the hyperlink's a-element stays; HTML code goes out raw.
    EXPECT_EQ(ClassicBody(doc, kSkip0), "<div><a href=\"#t\"></a><b>z</b></div>\r\n");
    // "x}" and "y}" are the tails of the two RTF strings and would show up if any of that code
    // leaked. Unlike the classic body, the CSS body also leaves out the a-element of the RTF link.
    const std::string css = CSSBody(doc, kSkip0);
    EXPECT_FALSE(Has(css, "x}") || Has(css, "y}") || Has(css, "<a ")) << css;
    EXPECT_TRUE(Has(css, "<b>z</b>")) << css;
}

TEST_F(ClassicBodyTest, FootnoteSection) {
    doc.StateFlags = dvstMainDocument;
    doc.AddStyledText("text", 0, 0);
    auto note = std::make_unique<TDVFootnoteItemInfo>(&doc, 0, 1, false);
    // The pointer is taken before the move, since the document owns the note afterwards.
    // Registering needs the item's index, so it can come only after AddItem.
    TDVFootnoteItemInfo* n = note.get();
    doc.AddItem("", std::move(note));
    doc.RegisterSeqItem(doc.ItemListCount() - 1, n);
    n->Document->AddStyledText("note body", 0, 0);
    // The note's own document writes no section, even holding notes.
    const std::string out = ClassicBody(doc, kSkip0);
    const std::string rule = "<hr noshade color=\"#c0c0c0\" width=\"30%\" align=\"left\" size=\"2\" >\r\n";
    ASSERT_TRUE(Has(out, rule)) << out;
    EXPECT_TRUE(Has(out, rule + "<a name=\"footnote0\"></a><div>note body</div>\r\n")) << out;
    EXPECT_TRUE(Has(CSSBody(doc, kSkip0), "<hr noshade style= \"color : #c0c0c0\" width=\"30%\"")) << CSSBody(doc, kSkip0);
    EXPECT_EQ(ClassicBody(*n->Document, kSkip0), "<div>note body</div>\r\n");
    // Without the state bit no section at all.
    doc.StateFlags = 0;
    EXPECT_FALSE(Has(ClassicBody(doc, kSkip0), "<hr"));
}

TEST_F(ClassicBodyTest, ParagraphCodeRequests) {
    doc.AddStyledText("a", 0, 0);
    doc.AddStyledText("b", 0, 0);
    doc.ParaCode = [](int itemNo, bool start, bool css, std::string& text) {
        // Makes each request visible as a mark: s or e for start or end, the item number, and c
        // for the CSS body. Item 0 at its start in the CSS body gives "[s0c]".
        text = std::string(start ? "[s" : "[e") + std::to_string(itemNo) + (css ? "c]" : "]");
    };
    // An end request carries the number of the item after the paragraph, not of its last item. The
    // first paragraph holds item 0 and ends with e1; the last one ends with e2, which equals the
    // item count and is no valid index.
    EXPECT_EQ(ClassicBody(doc, kSkip0), "[s0]<div>a</div>\r\n[e1][s1]<div>b</div>\r\n[e2]");
    EXPECT_EQ(CSSBody(doc, kSkip0), "\r\n[s0c]<p>a</p>\r\n[e1c][s1c]<p>b</p>\r\n[e2c]");
}

// ---------------------------------------------------------------------------
// CSS body

TEST_F(CSSBodyTest, ParagraphsSpansAndLinks) {
    // Adds styles 1 to 5, of which only 5 is a hyperlink style. The class names in the expected
    // strings carry these numbers, as in dvts3 and dvts5.
    for (int i = 1; i <= 5; ++i) AddTextStyle(i == 5);
    struct Case {
        const char* name;
        std::function<void()> build;
        THTMLWriteOptions options;
        std::string expected;
    };
    // Style 0 normally gets neither a class nor a span. With dvhtmlNoDefaultStyles it is written
    // like any other style, and with dvhtmlInlineCSS the declarations themselves take the place of
    // the classes.
    const std::vector<Case> cases = {
        {"body style", [&] { doc.AddStyledText("Hello", 0, 0); }, 0, "\r\n<p>Hello</p>\r\n"},
        {"one span for a run",
         [&] {
             doc.AddStyledText("a", 3, 0);
             // Same style as the item before, so no new span is opened and both texts share one.
             doc.AddStyledText("b", 3, -1);
         },
         0, "\r\n<p><span class=dvts3>ab</span></p>\r\n"},
        {"line break",
         [&] {
             doc.AddStyledText("a", 0, 0);
             doc.AddStyledText("b", 0, 0);
             // The CSS body puts the line end before the br, where the classic body puts it after.
             doc.GetItem(1)->SetLineBreakBefore(true);
         },
         0, "\r\n<p>a\r\n<br>b</p>\r\n"},
        {"hyperlink",
         [&] {
             doc.AddStyledText("go", 5, 0);
             doc.Links[0] = {"http://x/", ""};
         },
         0, "\r\n<p><a class=dvts5 href=\"http://x/\">go</a></p>\r\n"},
        {"hyperlink without target",
         [&] { doc.AddStyledText("go", 5, 0); }, 0, "\r\n<p><span class=dvts5>go</span></p>\r\n"},
        {"inline", [&] { doc.AddStyledText("Hello", 0, 0); }, dvhtmlInlineCSS,
         "\r\n<p style=\"text-align: left; text-indent: 0px; padding: 0px 0px 0px 0px; margin: 0px 0px 0px 0px;\">"
         "<span style=\"font-size: 10pt; font-family: 'Arial', 'Helvetica', "
         "sans-serif; font-style: normal; font-weight: normal; color: #000000; text-decoration: none;\">Hello"
         "</span></p>\r\n"},
        {"no default styles", [&] { doc.AddStyledText("Hello", 0, 0); }, dvhtmlNoDefaultStyles,
         "\r\n<p class=dvps0><span class=dvts0>Hello</span></p>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.Clear();
        // Targets must go as well as items: otherwise the case of a link without a target would
        // still find the Links[0] entry of the case before it.
        doc.Links.clear();
        c.build();
        EXPECT_EQ(CSSBody(doc, c.options), c.expected);
    }
}

TEST_F(CSSBodyTest, TableParagraphIsABlock) {
    style.ParaStyles().Add();
    TParaInfo& centred = style.ParaStyles().Add();
    centred.Alignment = TDVAlignment::dvaCenter;
    const int centredNo = style.ParaStyles().Count() - 1;
    auto block = std::make_unique<TBlockItem>(&doc);
    block->StyleNo = -60;
    block->ParaNo = centredNo;
    TBlockItem* b = block.get();
    doc.AddItem("", std::move(block));
    const std::string cls = "dvps" + std::to_string(centredNo);
    // Plain HTML centres the block through an inner div with an align attribute. XHTML leaves that
    // div out, and the outer div with the paragraph's class remains.
    EXPECT_EQ(CSSBody(doc, 0), "\r\n<div class=" + cls + "><div align=center><table></table></div></div>\r\n");
    EXPECT_EQ(CSSBody(doc, dvhtmlXHTML), "\r\n<div class=\"" + cls + "\"><table></table></div>\r\n");
    EXPECT_TRUE(b->Seen.CSS);
    // The paragraph's background is the colour the item is given.
    centred.Background.Color = platform::clYellow;
    // The returned text is not needed; the call is made for what the item records. The body colour
    // is red and the paragraph's background yellow, so the check tells which of the two reached
    // the item.
    CSSBody(doc, 0, platform::clRed);
    EXPECT_EQ(b->Seen.BackColor, platform::clYellow);
    // CSSBody passes in a null cache, so this one was made by the body.
    EXPECT_NE(b->Seen.ImageCache, nullptr);
}

TEST_F(CSSBodyTest, ListItemsAndListsAsParagraphs) {
    const int numbers = AddBulletList(TDVListType::dvlstDecimal);
    TParaInfo& listPara = style.ParaStyles().Add();
    listPara.LeftIndent = 24;
    const int listParaNo = style.ParaStyles().Count() - 1;
    const std::string cls = "dvps" + std::to_string(listParaNo);
    AddMarker(doc, numbers, listParaNo);
    doc.AddStyledText("a", 0, -1);
    // The list's indent of 24 stands on the ol. The li sets its own left margin to 0, and as a
    // style attribute this overrides a margin from its paragraph class, so the indent is not
    // counted twice.
    EXPECT_EQ(CSSBody(doc, 0),
              "\r\n<ol style=\"text-indent: 0px; margin-left: 24px; list-style-position: outside;\">\r\n"
              "<li value=1 class=" + cls + " style=\"margin-left: 0\">a</li>\r\n</ol>\r\n");
    // Inline CSS: the paragraph's and the list item's declarations in one attribute.
    const std::string inl = CSSBody(doc, dvhtmlInlineCSS);
    // Cuts out the opening li tag, from "<li" up to but not including the next ">".
    const std::string li = inl.substr(inl.find("<li"), inl.find('>', inl.find("<li")) - inl.find("<li"));
    EXPECT_TRUE(Has(li, "margin-bottom: 0px; margin-left: 0\"")) << li;
    // One style attribute only: an HTML parser ignores a second attribute of the same name, and in
    // XML a repeated one is an error.
    EXPECT_EQ(li.find("style="), li.rfind("style=")) << li;
    // As paragraphs in the class form with a page break: one style attribute.
    doc.GetItem(0)->ItemOptions |= dvioPageBreakBefore;
    // The padding moves all lines to 24 and the text indent of -24 pulls the first one back to 0,
    // so the marker stands at the left and the following lines align at 24.
    EXPECT_TRUE(Has(CSSBody(doc, dvhtmlListsAsParagraphs),
                    "<p class=" + cls + " style=\"page-break-before: always; text-indent: -24px; padding-left: 24px; "
                    "margin-left: 0px;\">"))
        << CSSBody(doc, dvhtmlListsAsParagraphs);
}

// ---------------------------------------------------------------------------
// What the document holds cannot become markup

TEST_F(ClassicBodyTest, ValuesFromTheDocumentAreEscaped) {
    // Starts with both kinds of quote and a ">", enough to end an attribute value and its tag, and
    // goes on with two elements. The same string therefore tries attribute values as well as
    // running text.
    const std::string evil = "\"'><script>alert(1)</script><img src=x onerror=alert(2)>";
    const int link = AddTextStyle(true);
    doc.AddCheckpoint(evil, false, {});
    doc.AddStyledText(evil, 0, 0);
    doc.GetItem(0)->Hint = evil;
    doc.AddStyledText("link", link, -1);
    doc.Links[0] = {"javascript:" + evil, ""};
    // dvhtmlCheckpointNames is needed in both sets; without it the anchor would carry a number and
    // the checkpoint's name would never be written.
    for (THTMLWriteOptions o : {THTMLWriteOptions(kSkip0 | dvhtmlCheckpointNames),
                                THTMLWriteOptions(kSkip0 | dvhtmlCheckpointNames | dvhtmlXHTML)}) {
        // Three bodies for each of the two option sets, all held to the same expectations.
        for (const std::string& out : {ClassicBody(doc, o), CSSBody(doc, o), CSSBody(doc, o | dvhtmlInlineCSS)}) {
            EXPECT_FALSE(Has(out, "<script") || Has(out, "<img")) << out;
            EXPECT_TRUE(Has(out, "<a name=\"&quot;'&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x "
                                 "onerror=alert(2)&gt;\"></a>"))
                << out;
            EXPECT_TRUE(Has(out, "href=\"javascript:&quot;'&gt;&lt;script&gt;")) << out;
            // The hint's double quote turns into a single one, so the opening pair of quotes
            // appears as two single quotes.
            EXPECT_TRUE(Has(out, "title=\"''&gt;&lt;script&gt;")) << out;
            EXPECT_TRUE(Has(out, "&lt;script&gt;alert(1)&lt;/script&gt;")) << out;
        }
    }
}

TEST_F(ClassicBodyTest, CharactersHTMLCannotCarry) {
    TFontInfo& uni = style.TextStyles().Add();
    uni.Assign(style.TextStyles().Items(0));
    uni.Unicode = true;
    const int uniNo = style.TextStyles().Count() - 1;
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and "b" is one. The null character is appended as a string of its own, since a plain C
    // string would end there.
    doc.AddTextItemRaw(std::string("a\x01" "b\tc", 5) + std::string(1, '\0') + "d", 0, {}, 0);
    doc.AddTextItemRaw(CopyWideStringToBytes(u"x\u0002y\u00A0z"), uniNo, {}, -1);
    // The raw call stores bytes as they are given, so the item is marked by hand as holding 16-bit
    // text.
    doc.GetItem(1)->ItemOptions |= dvioUnicodeText;
    // 65533 is U+FFFD, the replacement character. It stands for the control characters 1, 0 and 2,
    // while the tab goes through unchanged.
    EXPECT_EQ(ClassicBody(doc, kSkip0), "<div>a&#65533;b\tc&#65533;dx&#65533;y&nbsp;z</div>\r\n");
    // UTF-8 pages carry the character itself; XHTML pages no named entity.
    EXPECT_EQ(ClassicBody(doc, kSkip0 | dvhtmlUTF8 | dvhtmlXHTML),
              "<div>a&#65533;b\tc&#65533;dx\xEF\xBF\xBDy&#160;z</div>\r\n");
    doc.Clear();
    doc.AddStyledText("a   b", 0, 0);
    // HTML folds runs of spaces into one. Of the three, the first two become no-break spaces and
    // the last stays an ordinary space, where the line can still break.
    EXPECT_EQ(CSSBody(doc, dvhtmlXHTML), "\r\n<p>a&#160;&#160; b</p>\r\n");
    // 8-bit text beyond ASCII on an 8-bit XHTML page: references, which
    // need no declared encoding.
    style.TextStyles().Items(0).Charset = 0;
    doc.Clear();
    doc.AddStyledText("\xF1<", 0, 0);
    // Byte F1 is 241 in decimal, hence the reference. The plain HTML page below carries the same
    // byte unchanged.
    EXPECT_EQ(CSSBody(doc, dvhtmlXHTML), "\r\n<p>&#241;&lt;</p>\r\n");
    EXPECT_EQ(CSSBody(doc, 0), "\r\n<p>\xF1&lt;</p>\r\n");
}

TEST_F(ClassicBodyTest, ImageCacheMadeByTheBodyIsItsOwn) {
    auto block = std::make_unique<TBlockItem>(&doc);
    block->StyleNo = -60;
    TBlockItem* b = block.get();
    doc.AddItem("", std::move(block));
    // Both writers go through the same two steps: first with no cache given, then with one of the
    // caller's.
    for (bool css : {false, true}) {
        platform::TMemoryStream ms;
        int counter = 0;
        TColor current = platform::clNone;
        TDVHTMLImageCache* cache = nullptr;
        if (css) doc.WriteCSSHTMLBody(ms, "", "img", "", kSkip0, platform::clNone, current, counter, cache);
        else doc.WriteHTMLBody(ms, "", "img", kSkip0, platform::clNone, counter, cache);
        EXPECT_NE(b->Seen.ImageCache, nullptr);  // the items shared one
        EXPECT_EQ(cache, nullptr);               // and the caller holds none afterwards
        // A cache the caller gives is used and stays the caller's.
        TDVHTMLImageCache mine;
        // This cache lives on the stack, so the body must neither delete it nor replace the
        // caller's pointer.
        cache = &mine;
        if (css) doc.WriteCSSHTMLBody(ms, "", "img", "", kSkip0, platform::clNone, current, counter, cache);
        else doc.WriteHTMLBody(ms, "", "img", kSkip0, platform::clNone, counter, cache);
        EXPECT_EQ(b->Seen.ImageCache, &mine);
        EXPECT_EQ(cache, &mine);
    }
    // Through the page writer too.
    platform::TMemoryStream ms;
    int counter = 0;
    EXPECT_TRUE(doc.WriteHTML(ms, "", "T", "img", 0, platform::clNone, counter, 0, 0, 0, 0, nullptr, nullptr));
}

TEST(ViewParagraphCode, TheControlsEventGivesTheCode) {
    platform::TForm form;
    TDocView view(&form);
    TDVStyle style;
    view.SetStyle(&style);
    TDocViewDVData& data = view.DVData();
    data.AddStyledText("a", 0, 0);
    // Written once before the event is set: with no handler the paragraphs carry no extra code. It
    // also leaves the list of requests below to the second write alone.
    EXPECT_EQ(ClassicBody(data, kSkip0), "<div>a</div>\r\n");
    std::vector<std::string> seen;
    view.OnSaveParaToHTML = [&](TCustomDocView* sender, TCustomDVData* d, int itemNo, bool start, bool css,
                                std::string& code) {
        EXPECT_EQ(sender, &view);
        EXPECT_EQ(d, &data);
        seen.push_back(std::to_string(itemNo) + (start ? "s" : "e") + (css ? "c" : ""));
        // Returns the recorded mark as an HTML comment, so the output shows where each code was
        // placed and the list shows the order of the requests.
        code = "<!--" + seen.back() + "-->";
    };
    EXPECT_EQ(ClassicBody(data, kSkip0), "<!--0s--><div>a</div>\r\n<!--1e-->");
    // One paragraph gives two requests; the end again names the item after the last, here 1 with a
    // single item 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"0s", "1e"}));
}
