// The frames of the two HTML pages: heads and ends, the parts the options
// select, charsets, prologs and doctypes, titles, the page background, the
// style sheet, the host's extra HTML and a stream that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "TextWriteDocs.h"
#include "richtext/model/DVBack.h"

using namespace textwrite;

namespace {

// Runs the two page writers, WriteHTML and WriteCSSHTML, and compares the text they leave in a
// memory stream. The fixture's Write puts both signatures behind one call, checks the returned
// flag and hands back the page. TBodyDoc replaces the real body with a fixed marker, so the frame
// around it can be checked exactly; tests that need the real body use a plain TDoc. The style
// sheet, document, page path and image counter belong to the fixture, so they carry over between
// calls inside one test, while every test starts with new ones.
enum class TWriter { Classic, CSS };

// A document whose bodies write a marker and what they were given.
class TBodyDoc : public TDoc {
public:
    std::string BodyText = "<p>body</p>";
    // Holds what the latest body call received, null included, so a second call without a cache
    // must overwrite the first one's address.
    TDVHTMLImageCache* CacheSeen = nullptr;
    void WriteHTMLBody(TStream& stream, const std::string&, const std::string&, THTMLWriteOptions, TColor,
                       int& imageCounter, TDVHTMLImageCache*& imageCache) override {
        CacheSeen = imageCache;
        // Raising the counter here shows that the body works on the caller's own variable: a
        // writer that passed a copy would leave the caller's number unchanged.
        ++imageCounter;
        stream.WriteString(BodyText);
    }
    void WriteCSSHTMLBody(TStream& stream, const std::string&, const std::string&, const std::string&,
                          THTMLWriteOptions, TColor, TColor& currentColor, int& imageCounter,
                          TDVHTMLImageCache*& imageCache) override {
        CacheSeen = imageCache;
        ++imageCounter;
        // A colour the tests never pass in, so finding it in the caller's variable proves that it
        // came back out of the body.
        currentColor = platform::clBlue;
        stream.WriteString(BodyText);
    }
};

struct HtmlFixture : ::testing::Test {
    HtmlFixture() {
        style.TextStyles().Items(0).Charset = 0;  // ANSI: "Windows-1252"
        doc.Style = &style;
    }

    // Margins are fixed at 5, 6, 7 and 8 for left, top, right and bottom; being all different, a
    // swapped pair shows in the output. A null data means the fixture's doc. Pass expected as
    // false where the writer should refuse.
    std::string Write(TWriter writer, THTMLWriteOptions options, const std::string& title = "T",
                      TColor color = platform::clNone, const TDVBackground* background = nullptr,
                      const std::string& externalCSS = "", const std::string& extraCSS = "",
                      TCustomDVData* data = nullptr, bool expected = true) {
        if (data == nullptr) data = &doc;
        platform::TMemoryStream ms;
        bool ok;
        if (writer == TWriter::Classic) {
            ok = data->WriteHTML(ms, path, title, "img", options, color, imageCounter, 5, 6, 7, 8, background,
                                 nullptr);
        } else {
            TColor current = platform::clGreen;
            // WriteCSSHTML takes the extra styles before the name of the external sheet, the
            // reverse of this helper's own parameter order.
            ok = data->WriteCSSHTML(ms, path, title, "img", extraCSS, externalCSS, "", options, color, current,
                                    imageCounter, 5, 6, 7, 8, background, nullptr);
        }
        // EXPECT is needed here: the ASSERT macros return without a value, which a function
        // returning a string does not allow.
        EXPECT_EQ(ok, expected);
        return ms.AsString();
    }

    // Declared before doc, and so destroyed after it, because doc keeps a pointer to this sheet.
    TDVStyle style;
    TBodyDoc doc;
    std::string path = "page.html";
    // Passed by reference to every write and never reset, so numbers go on rising through a test:
    // two saved pictures are numbered 1 and 2.
    int imageCounter = 0;
};

using HtmlFrames = HtmlFixture;

// An empty part is found in any text, so an expected string that is computed must be checked for
// being empty first.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(HtmlFrames, WithoutStyleSheetNothing) {
    // Style is left unset, which must make both writers answer false and leave the stream empty.
    TDoc bare;
    for (TWriter w : {TWriter::Classic, TWriter::CSS}) {
        SCOPED_TRACE(static_cast<int>(w));
        EXPECT_EQ(Write(w, 0, "T", platform::clNone, nullptr, "", "", &bare, false), "");
    }
    // The current colour is the page's even then.
    platform::TMemoryStream ms;
    TColor current = platform::clGreen;
    EXPECT_FALSE(bare.WriteCSSHTML(ms, path, "T", "img", "", "", "", 0, platform::clRed, current, imageCounter, 0, 0,
                                   0, 0, nullptr, nullptr));
    EXPECT_EQ(current, platform::clRed);
}

TEST_F(HtmlFrames, EmptyDocumentWholePage) {
    TDoc empty;
    empty.Style = &style;
    EXPECT_EQ(Write(TWriter::Classic, 0, "T", platform::clNone, nullptr, "", "", &empty),
              "<html><head><title>T</title>\r\n"
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1252\">\r\n"
              "</head>\r\n"
              "<body leftmargin=5 topmargin=6 rightmargin=7 bottommargin=8>\r\n"
              "<font size=2 color=\"#000000\" face=\"Arial\">\r\n</font>\r\n"
              "</body></html>\r\n");
    // The CSS margin shorthand runs top, right, bottom, left, so the arguments 5, 6, 7, 8 come out
    // as 6px 7px 8px 5px. The blank line in the body is the line break this writer puts before the
    // closing tag, even after an empty body.
    EXPECT_EQ(Write(TWriter::CSS, dvhtmlInlineCSS, "T", platform::clNone, nullptr, "", "", &empty),
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
              "<html><head><title>T</title>\r\n"
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1252\">\r\n"
              "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\r\n"
              "<style type=\"text/css\"><!--\r\n"
              "body {\r\n"
              "  margin: 6px 7px 8px 5px;\r\n"
              "}\r\n"
              "--></style>\r\n"
              "</head>\r\n"
              "<body>\r\n"
              "\r\n"
              "</body></html>\r\n");
}

TEST_F(HtmlFrames, OnlyHeadBodyEndJoinToTheWhole) {
    // Each place is marked with its area number, so host HTML that is lost or repeated when the
    // page is split breaks the comparison with the whole.
    doc.HTMLExtra = [](TDVHTMLSaveArea area, bool, std::string& code) {
        code = "[" + std::to_string(static_cast<int>(area)) + "]";
    };
    TDVBackground background;
    background.Style = TBackgroundStyle::bsCentered;
    background.AssignImage(std::make_unique<platform::TBitmap>(2, 2));
    // A fixed location keeps the four pages comparable. If the writer saved the picture itself,
    // each write would take a new number from the counter and the names would differ.
    doc.SavedImageLocation = "bg.bmp";
    for (TWriter w : {TWriter::Classic, TWriter::CSS}) {
        for (THTMLWriteOptions base : {THTMLWriteOptions{0}, THTMLWriteOptions(dvhtmlXHTML | dvhtmlUTF8)}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(w)) + "/" + std::to_string(base));
            const std::string whole = Write(w, base, "T", platform::clRed, &background);
            const std::string head = Write(w, base | dvhtmlOnlyHead, "T", platform::clRed, &background);
            const std::string body = Write(w, base | dvhtmlOnlyBody, "T", platform::clRed, &background);
            const std::string end = Write(w, base | dvhtmlOnlyEnd, "T", platform::clRed, &background);
            // Each part is written by a separate call, so this holds only if nothing in the frame
            // depends on an earlier call and every byte belongs to exactly one part.
            EXPECT_EQ(head + body + end, whole);
            // The body part is the marker alone. The line break that the CSS page has after its
            // body therefore belongs to the end part.
            EXPECT_EQ(body, doc.BodyText);
            // The head ends right after the body tag and the host's body HTML.
            EXPECT_EQ(head.substr(head.size() - 6), ">\r\n[2]");
            // Sixteen characters are two closing tags of seven each and the line break.
            EXPECT_EQ(end.substr(end.size() - 16), "</body></html>\r\n");
            // Two "only" flags select nothing.
            EXPECT_EQ(Write(w, base | dvhtmlOnlyHead | dvhtmlOnlyEnd), "");
            // Selecting nothing is not a failure: Write expects true by default, so the writer
            // must still succeed while the stream stays empty.
            EXPECT_EQ(Write(w, base | dvhtmlOnlyHead | dvhtmlOnlyBody | dvhtmlOnlyEnd), "");
        }
    }
}

TEST_F(HtmlFrames, BodyGetsTheWritersParameters) {
    platform::TMemoryStream ms;
    TDVHTMLImageCache cache;
    // No background is passed, so only the bodies raise the counter: 4 becomes 5 after the CSS
    // page and 6 after the classic one.
    int counter = 4;
    TColor current = platform::clNone;
    ASSERT_TRUE(doc.WriteCSSHTML(ms, path, "T", "img", "", "", "", 0, platform::clRed, current, counter, 0, 0, 0, 0,
                                 nullptr, &cache));
    EXPECT_EQ(doc.CacheSeen, &cache);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(current, platform::clBlue);  // as the body left it
    ASSERT_TRUE(doc.WriteHTML(ms, path, "T", "img", 0, platform::clRed, counter, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(doc.CacheSeen, nullptr);
    EXPECT_EQ(counter, 6);
}

TEST_F(HtmlFrames, PrologsDoctypesCharsetsAndTitles) {
    struct Row {
        const char* name;
        TWriter writer;
        THTMLWriteOptions options;
        uint8_t charset;  // of text style 0
        std::string title;
        std::vector<std::string> present, absent;
    };
    // Shared by the two UTF-8 rows and joined there to the text that must follow it, which also
    // proves that nothing stands between the prolog and the next tag.
    const std::string xmlUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // In the UTF-8 title row, byte E9 under charset 0 is U+00E9, which becomes C3 A9, and the <
    // after it becomes &lt;. Without the UTF-8 flag the same byte goes out unchanged, as the page
    // then names the charset it belongs to. Charset 1 names no code page, so both the Content-Type
    // line and the prolog's encoding are left out.
    const Row rows[] = {
        {"classic XHTML in UTF-8", TWriter::Classic, dvhtmlXHTML | dvhtmlUTF8, 0, "T",
         {xmlUtf8 + "<html><head><title>T</title>\r\n",
          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\r\n",
          " leftmargin=\"5\" topmargin=\"6\" rightmargin=\"7\" bottommargin=\"8\">\r\n"},
         {"<!DOCTYPE"}},
        {"CSS XHTML in UTF-8", TWriter::CSS, dvhtmlXHTML | dvhtmlUTF8 | dvhtmlInlineCSS, 0, "T",
         {xmlUtf8 + "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head><title>T</title>\r\n",
          "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />\r\n",
          "<style type=\"text/css\">\r\nbody {\r\n", "}\r\n</style>\r\n"},
         {"<!--", "-->"}},
        {"XHTML, charset unknown", TWriter::Classic, dvhtmlXHTML, 1, "T", {"<?xml version=\"1.0\"?>\r\n<html>"},
         {"Content-Type"}},
        {"charset of text style 0", TWriter::CSS, 0, 204, "T", {"charset=Windows-1251\">"}, {"<?xml"}},
        {"title escaped", TWriter::Classic, 0, 0, "a<b&c>", {"<title>a&lt;b&amp;c&gt;</title>"}, {}},
        {"title escaped after UTF-8", TWriter::CSS, dvhtmlUTF8, 0, "\xE9<",
         {"<title>\xC3\xA9&lt;</title>"}, {}},
        {"title in its page without UTF-8", TWriter::Classic, 0, 0, "\xE9", {"<title>\xE9</title>"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set for every row, because the style sheet is shared and the previous row's charset
        // would otherwise remain.
        style.TextStyles().Items(0).Charset = row.charset;
        const std::string out = Write(row.writer, row.options, row.title);
        for (const std::string& p : row.present) EXPECT_TRUE(Has(out, p)) << p << "\n in \n" << out;
        for (const std::string& a : row.absent) EXPECT_FALSE(Has(out, a)) << a << "\n in \n" << out;
    }
}

TEST_F(HtmlFrames, BackgroundAttributesAndCSSWords) {
    // With a location set, the hook turns the default saving off, so no file is written and the
    // name in the page is known.
    doc.SavedImageLocation = "bg.png";
    TDVBackground background;
    background.AssignImage(std::make_unique<platform::TBitmap>(4, 4));
    struct Row {
        TBackgroundStyle style;
        bool fixed;  // classic bgproperties
        std::string css;
    };
    // The strings for the two tiled styles run up to the closing brace, which proves that no
    // position is declared for them. Only the scrolled style goes without the fixed attachment, in
    // both kinds of page.
    const Row rows[] = {
        {TBackgroundStyle::bsStretched, true,
         "  background-repeat: no-repeat;\r\n  background-attachment: fixed;\r\n"
         "  background-position: center center;\r\n}"},
        {TBackgroundStyle::bsTiled, true, "  background-repeat: repeat;\r\n  background-attachment: fixed;\r\n}"},
        {TBackgroundStyle::bsTiledAndScrolled, false,
         "  background-repeat: repeat;\r\n  background-attachment: scroll;\r\n}"},
        {TBackgroundStyle::bsCentered, true, "  background-position: center center;\r\n"},
        {TBackgroundStyle::bsTopLeft, true, "  background-position: top left;\r\n"},
        {TBackgroundStyle::bsTopRight, true, "  background-position: top right;\r\n"},
        {TBackgroundStyle::bsBottomLeft, true, "  background-position: bottom left;\r\n"},
        {TBackgroundStyle::bsBottomRight, true,
         "  background-repeat: no-repeat;\r\n  background-attachment: fixed;\r\n"
         "  background-position: bottom right;\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style));
        background.Style = row.style;
        const std::string classic = Write(TWriter::Classic, 0, "T", platform::clRed, &background);
        EXPECT_TRUE(Has(classic, "<body bgcolor=\"#ff0000\" background=\"bg.png\""));
        EXPECT_EQ(Has(classic, "bg.png\" bgproperties=fixed leftmargin=5"), row.fixed);
        // Needed beside the check above: for the scrolled style that one only shows the attribute
        // missing from its usual place, this one that it is nowhere in the page.
        EXPECT_EQ(Has(classic, "bgproperties"), row.fixed);
        const std::string css = Write(TWriter::CSS, dvhtmlInlineCSS, "T", platform::clRed, &background);
        EXPECT_TRUE(Has(css, "  background-color: #ff0000;\r\n  background-image: url(\"bg.png\");\r\n"));
        EXPECT_TRUE(Has(css, row.css)) << css;
    }
    // XHTML quotes the word.
    background.Style = TBackgroundStyle::bsTiled;
    EXPECT_TRUE(Has(Write(TWriter::Classic, dvhtmlXHTML, "T", platform::clNone, &background),
                    "background=\"bg.png\" bgproperties=\"fixed\" leftmargin=\"5\""));

    // No picture to show: no attribute, no declarations, the host is not asked.
    const int calls = doc.SaveImageCalls;
    // The picture still has its pixels here; the style alone must suppress it.
    background.Style = TBackgroundStyle::bsNoBitmap;
    EXPECT_FALSE(Has(Write(TWriter::Classic, 0, "T", platform::clNone, &background), "background"));
    background.Style = TBackgroundStyle::bsTiled;
    // Now the style asks for a picture but the bitmap is built without a size, so the picture is
    // what rules the background out.
    background.AssignImage(std::make_unique<platform::TBitmap>());
    EXPECT_FALSE(Has(Write(TWriter::CSS, dvhtmlInlineCSS, "T", platform::clNone, &background), "background"));
    EXPECT_EQ(doc.SaveImageCalls, calls);
}

TEST_F(HtmlFrames, BackgroundSavedBesideThePage) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    // Removing it first clears what an ended process with the same id may have left.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorva_htmlframes_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The page's path decides where the picture goes: the files are expected in its directory,
    // although the page itself is written only to memory.
    path = (dir / "page.html").string();
    TDVBackground background;
    background.Style = TBackgroundStyle::bsTiled;
    background.AssignImage(std::make_unique<platform::TBitmap>(3, 3));
    // TBodyDoc would raise the counter as well and upset the numbers expected below. With no
    // location set, the hook leaves the default saving on.
    TDoc page;  // whose body saves nothing
    page.Style = &style;
    const std::string classic = Write(TWriter::Classic, 0, "T", platform::clNone, &background, "", "", &page);
    // The counter goes from 0 to 1 and the file takes that number after the prefix "img" given by
    // Write; the second page goes on to 2 and img2.bmp instead of reusing the first file.
    EXPECT_EQ(imageCounter, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "img1.bmp"));
    EXPECT_TRUE(Has(classic, " background=\"" + (dir / "img1.bmp").string() + "\""));
    const std::string css =
        Write(TWriter::CSS, dvhtmlInlineCSS, "T", platform::clNone, &background, "", "", &page);
    EXPECT_EQ(imageCounter, 2);
    EXPECT_TRUE(Has(css, "url(\"" + (dir / "img2.bmp").string() + "\")"));
    std::filesystem::remove_all(dir);
}

TEST_F(HtmlFrames, NamesEscapedWhereTheyStand) {
    // One name holds the characters that matter to either syntax: quote, angle brackets,
    // ampersand, backslash and a line break. Each page must escape it by the rules of the place
    // where it stands.
    doc.SavedImageLocation = "q\"<&>\\ x\r\n.png";
    TDVBackground background;
    background.Style = TBackgroundStyle::bsTiledAndScrolled;
    background.AssignImage(std::make_unique<platform::TBitmap>(4, 4));
    const std::string classic = Write(TWriter::Classic, 0, "T", platform::clNone, &background);
    // In an HTML attribute the quote, brackets and ampersand become entities, while the backslash
    // and the line break stay as they are.
    EXPECT_TRUE(Has(classic, " background=\"q&quot;&lt;&amp;&gt;\\ x\r\n.png\" leftmargin")) << classic;
    const std::string css = Write(TWriter::CSS, 0, "T", platform::clNone, &background, "a\"b&c<.css");
    // Entities are not decoded inside an HTML style element, so CSS escapes are used: < becomes
    // \3c and & becomes \26, each closed by a blank. That blank ends the hex number; without it a
    // following hex digit would be read as part of it. The line break must be escaped too, since a
    // raw one would end the CSS string.
    EXPECT_TRUE(Has(css, "  background-image: url(\"q\\\"\\3c \\26 >\\\\ x\\d \\a .png\");\r\n")) << css;
    // The sheet's name stands in an attribute of the same page, so it gets entities instead of CSS
    // escapes.
    EXPECT_TRUE(Has(css, "<link type=\"text/css\" href=\"a&quot;b&amp;c&lt;.css\" rel=\"stylesheet\">\r\n"));
}

// Text that reads like the body tag and its background attribute stays
// text: escaped where it stands, and the real body tag alone carries the
// background, once.
TEST_F(HtmlFrames, TextLikeTheBodyTagStaysText) {
    // A plain TDoc is used so that the real body writers put out the text added below.
    TDoc page;
    page.Style = &style;
    page.SavedImageLocation = "bg.png";
    page.AddStyledText("<body background=\"x.png\">", 0, 0);
    page.AddStyledText("a background=\"", 0, 0);
    TDVBackground background;
    background.AssignImage(std::make_unique<platform::TBitmap>(2, 2));
    // Quotes stay as they are in running text, unlike in an attribute, so only the angle brackets
    // change.
    const std::string text = "&lt;body background=\"x.png\"&gt;";
    struct Row {
        const char* name;
        TWriter writer;
        TBackgroundStyle style;
        std::string bodyTag;
        int imageNames;  // times "bg.png" is written
    };
    // The CSS page names the picture once as well, but in its style sheet, so its body tag stays
    // bare. The scrolled style keeps bgproperties out of the first row's tag.
    const Row rows[] = {
        {"classic, picture", TWriter::Classic, TBackgroundStyle::bsTiledAndScrolled,
         "<body background=\"bg.png\" leftmargin=5 topmargin=6 rightmargin=7 bottommargin=8>", 1},
        {"classic, no picture", TWriter::Classic, TBackgroundStyle::bsNoBitmap,
         "<body leftmargin=5 topmargin=6 rightmargin=7 bottommargin=8>", 0},
        {"CSS, picture", TWriter::CSS, TBackgroundStyle::bsTiled, "<body>", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        background.Style = row.style;
        const std::string out = Write(row.writer, 0, "T", platform::clNone, &background, "", "", &page);
        const size_t tag = out.find("<body");
        ASSERT_NE(tag, std::string::npos);
        // Cuts from the tag's first character through its closing bracket, so an additional
        // attribute fails the comparison too.
        EXPECT_EQ(out.substr(tag, out.find('>', tag) + 1 - tag), row.bodyTag) << out;
        EXPECT_EQ(out.find("<body", tag + 1), std::string::npos) << out;
        // Searched from the body tag onwards, so a match in the head cannot stand in for the
        // document's text.
        EXPECT_TRUE(Has(out.substr(tag), text)) << out;
        EXPECT_TRUE(Has(out.substr(tag), "a background=\"")) << out;
        int names = 0;
        // Stepping on by one character after each hit counts every occurrence, so a picture named
        // twice is caught as well as one left out.
        for (size_t p = out.find("bg.png"); p != std::string::npos; p = out.find("bg.png", p + 1)) ++names;
        EXPECT_EQ(names, row.imageNames) << out;
    }
}

TEST_F(HtmlFrames, StyleSheetInsideLinkedOrLeftOut) {
    const std::string sheet = style.CSSText(0);
    // An empty sheet would be found in any page, and the check for its presence below would prove
    // nothing.
    ASSERT_FALSE(sheet.empty());
    // The order matters in CSS: the extra styles come after the generated sheet, so on equal
    // specificity they win over it.
    const std::string inside = Write(TWriter::CSS, 0, "T", platform::clNone, nullptr, "", "p.x { color: red }");
    EXPECT_TRUE(Has(inside, "}\r\n" + sheet + "p.x { color: red }\r\n--></style>\r\n")) << inside;
    EXPECT_FALSE(Has(inside, "<link"));

    // The page options have counterparts among the sheet's flags: no default styles, UTF-8 and
    // skipping text style 0 must each reach CSSText, or the texts differ.
    const uint32_t mapped = dvcssNoBodyStyle | dvcssUTF8 | dvcssSkipTextStyle0;
    EXPECT_TRUE(Has(Write(TWriter::CSS, dvhtmlNoDefaultStyles | dvhtmlUTF8 | dvhtmlSkipDefaultTextStyle),
                    "}\r\n" + style.CSSText(mapped) + "--></style>"));

    // Naming an external sheet replaces the generated one with a link. The style element remains,
    // because it still carries the page's own body rule.
    const std::string linked = Write(TWriter::CSS, 0, "T", platform::clNone, nullptr, "site.css");
    EXPECT_FALSE(Has(linked, sheet));
    EXPECT_TRUE(Has(linked, "--></style>\r\n<link type=\"text/css\" href=\"site.css\" rel=\"stylesheet\">\r\n"
                            "</head>"));

    // The inline option wins over the external name: neither the sheet nor a link to one is
    // written.
    const std::string inlined = Write(TWriter::CSS, dvhtmlInlineCSS, "T", platform::clNone, nullptr, "site.css");
    EXPECT_FALSE(Has(inlined, sheet));
    EXPECT_FALSE(Has(inlined, "<link"));
}

TEST_F(HtmlFrames, HostHTMLInItsPlaces) {
    std::vector<bool> cssFlags;
    doc.HTMLExtra = [&](TDVHTMLSaveArea area, bool css, std::string& code) {
        cssFlags.push_back(css);
        // Indexed by the area's number, so the order must match the enumeration: head, body tag
        // attributes, start of body, end of body.
        static const char* const names[] = {"[head]", "[attr]", "[body]", "[end]"};
        code = names[static_cast<int>(area)];
    };
    const std::string classic = Write(TWriter::Classic, 0);
    EXPECT_TRUE(Has(classic, "charset=Windows-1252\">\r\n[head]</head>\r\n<body [attr] leftmargin=5 topmargin=6 "
                             "rightmargin=7 bottommargin=8>\r\n[body]<p>body</p>[end]</body></html>\r\n"))
        << classic;
    // Four entries mean one call for each place; a second request for the same area would lengthen
    // the list.
    EXPECT_EQ(cssFlags, std::vector<bool>(4, false));
    cssFlags.clear();
    // With inline styles no sheet is written, so the head's extra HTML follows the style element
    // directly. In this page the end text comes after the line break that closes the body, while
    // in the classic page it touches the body.
    const std::string css = Write(TWriter::CSS, dvhtmlInlineCSS);
    EXPECT_TRUE(Has(css, "--></style>\r\n[head]</head>\r\n<body [attr]>\r\n[body]<p>body</p>\r\n[end]</body>"
                         "</html>\r\n"))
        << css;
    EXPECT_EQ(cssFlags, std::vector<bool>(4, true));

    // A nested document asks the outermost one.
    TInner inner(&doc);
    // The nested document has no style sheet set either, yet Write expects success, so the sheet
    // has to be found through its parent as well. Asking for the head alone keeps its body out of
    // the result.
    EXPECT_TRUE(Has(Write(TWriter::Classic, dvhtmlOnlyHead, "T", platform::clNone, nullptr, "", "", &inner),
                    "[head]</head>"));
    // Nothing from the host: nothing, not even the blank.
    doc.HTMLExtra = nullptr;
    EXPECT_TRUE(Has(Write(TWriter::Classic, 0), "<body leftmargin=5"));
    EXPECT_TRUE(Has(Write(TWriter::CSS, 0), "<body>\r\n<p>body</p>"));
}

TEST_F(HtmlFrames, StreamFailurePassesOn) {
    for (TWriter w : {TWriter::Classic, TWriter::CSS}) {
        SCOPED_TRACE(static_cast<int>(w));
        // Ten bytes are fewer than the opening of either page, so the failure comes while the head
        // is being written, long before the body.
        TFailingStream failing(10);
        int counter = 0;
        TColor current = platform::clNone;
        // The stream's own exception must reach the caller: a writer that caught it and answered
        // false would make a full disk look like a missing style sheet.
        if (w == TWriter::Classic)
            EXPECT_THROW(doc.WriteHTML(failing, path, "T", "", 0, platform::clNone, counter, 0, 0, 0, 0, nullptr,
                                       nullptr),
                         std::runtime_error);
        else
            EXPECT_THROW(doc.WriteCSSHTML(failing, path, "T", "", "", "", "", 0, platform::clNone, current, counter,
                                          0, 0, 0, 0, nullptr, nullptr),
                         std::runtime_error);
    }
}
