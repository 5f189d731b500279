// RTF import: text, paragraphs, tabs, line breaks, hidden text, headers,
// bookmarks, page breaks, hyperlinks, page parameters, refusals and hooks
// that raise.
#include "ImportDoc.h"

using namespace importtest;

namespace {

// The outer group is left open here, and Rtf() closes it after the body. A body must therefore
// balance its own braces.
const std::string kHead = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}})";

// The header ends in a brace, so a body may begin with plain letters without their being read as
// part of a control word.
std::string Rtf(const std::string& body) { return kHead + body + "}"; }

}  // namespace

TEST(RtfImportText, PlainParagraphsAndStyledRuns) {
    TImportDoc doc;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    // The space after \b ends the control word and is not text, while the one after "one" is. The
    // first paragraph thus reads "one two", although it is made of two runs.
    ASSERT_EQ(doc.Append(Rtf(R"(\pard one \b two\b0\par three)")), rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "one two\nthree");
    // "two" is bold: a style of its own, found again for nothing else.
    int bold = -1;
    // The search needs an item whose whole text is "two", so it also fails if the bold run is
    // joined to its neighbour. Without a match bold stays -1, and the assertion below stops the
    // test before -1 is used as a style index.
    for (int i = 0; i < doc.data.ItemListCount(); ++i)
        if (ItemUtf8(doc.data, i) == "two") bold = doc.data.GetItem(i)->StyleNo;
    ASSERT_GE(bold, 0);
    EXPECT_TRUE(doc.style.TextStyles().Items(bold).Style.Contains(platform::fsBold));
    EXPECT_TRUE(doc.data.StartsParagraph(0));
}

TEST(RtfImportText, EmptyDocumentMergesSameStyleRuns) {
    TImportDoc doc;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    // Neither the empty group nor \b0 on text that is not bold changes the formatting, so the
    // three pieces must end up in one item instead of three.
    ASSERT_EQ(doc.Append(Rtf(R"(abc{}def{\b0 ghi})")), rtf_err_OK);
    ASSERT_EQ(doc.data.ItemListCount(), 1);
    EXPECT_EQ(ItemUtf8(doc.data, 0), "abcdefghi");
}

TEST(RtfImportText, FirstItemStartsAParagraph) {
    // After a full-width item, appended text that continues a paragraph
    // starts one.
    {
        TImportDoc doc;
        doc.data.AddItem("", std::make_unique<TDVBreakItemInfo>(&doc.data));
        doc.data.GetItem(0)->StyleNo = dvsBreak;
        ASSERT_EQ(doc.Append(Rtf("after")), rtf_err_OK);
        ASSERT_EQ(doc.data.ItemListCount(), 2);
        EXPECT_TRUE(doc.data.StartsParagraph(1));
    }
    // Inserted at 0 before existing text: the first item starts a paragraph.
    {
        TImportDoc doc;
        doc.data.AddStyledText("old", 0, 0);
        // The index goes in as the place to insert and comes back as the index of the first
        // inserted item, here 0 both times.
        int index = 0;
        ASSERT_EQ(doc.Insert(Rtf("new"), index), rtf_err_OK);
        EXPECT_EQ(index, 0);
        ASSERT_EQ(doc.data.ItemListCount(), 2);
        EXPECT_TRUE(doc.data.StartsParagraph(0));
        EXPECT_EQ(ItemUtf8(doc.data, 0), "new");
        EXPECT_EQ(ItemUtf8(doc.data, 1), "old");
    }
    // A line break first in an empty document is a paragraph start too.
    {
        TImportDoc doc;
        ASSERT_EQ(doc.Append(Rtf(R"(\line x)")), rtf_err_OK);
        // The exact number of items is left open. The assertion only guards the access to item 0
        // below.
        ASSERT_GE(doc.data.ItemListCount(), 1);
        EXPECT_TRUE(doc.data.StartsParagraph(0));
    }
}

TEST(RtfImportText, InsertInTheMiddleKeepsOrderAndReturnsTheFirstIndex) {
    TImportDoc doc;
    doc.props.TextStyleMode = dvrsAddIfNeeded;
    doc.data.AddStyledText("A", 0, 0);
    doc.data.AddStyledText("Z", 0, 0);
    int index = 1;
    // There is no \par before "b" or after "d", yet "b" must not join "A" and "Z" must still start
    // its own paragraph. The index returned is that of "b", which is 1, not the position after
    // "d", which is 4.
    ASSERT_EQ(doc.Insert(Rtf(R"(b\par c\par d)"), index), rtf_err_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(DocText(doc.data), "A\nb\nc\nd\nZ");
}

TEST(RtfImportText, TabsFollowSpacesInTab) {
    struct Case {
        int spaces;
        std::string expected;
        int tabItems;
    };
    // With a count of 0 or below, the tab becomes an item of its own, which DocText shows as \t.
    // With 4 it turns into four spaces of ordinary text, and no tab item may be left.
    for (const Case& c : {Case{0, "a\tb", 1}, Case{-1, "a\tb", 1}, Case{4, "a    b", 0}}) {
        TImportDoc doc;
        doc.style.SpacesInTab = c.spaces;
        doc.props.TextStyleMode = dvrsAddIfNeeded;
        ASSERT_EQ(doc.Append(Rtf(R"(a\tab b)")), rtf_err_OK) << c.spaces;
        EXPECT_EQ(DocText(doc.data), c.expected) << c.spaces;
        EXPECT_EQ(CountStyle(doc.data, dvsTab), c.tabItems) << c.spaces;
    }
}

TEST(RtfImportText, LineBreaks) {
    for (bool asParas : {false, true}) {
        TImportDoc doc;
        doc.props.LineBreaksAsParagraphs = asParas;
        ASSERT_EQ(doc.Append(Rtf(R"(first\line second)")), rtf_err_OK);
        ASSERT_EQ(doc.data.ItemListCount(), 2);
        // Both settings give two items. What changes is how the second one begins: with a line
        // break inside the same paragraph, or as a new paragraph, but not both.
        EXPECT_EQ(doc.data.GetItem(1)->GetLineBreakBefore(), !asParas);
        EXPECT_EQ(doc.data.StartsParagraph(1), asParas);
    }
}

TEST(RtfImportText, HiddenText) {
    for (bool skip : {true, false}) {
        TImportDoc doc;
        doc.props.SkipHiddenText = skip;
        // The first space after \v ends the control word and the second belongs to the hidden
        // text. The space before "end" lies outside the group, so it stays when the hidden text is
        // skipped and gives "shown end".
        ASSERT_EQ(doc.Append(Rtf(R"(shown{\v  hidden} end)")), rtf_err_OK);
        EXPECT_EQ(DocText(doc.data), skip ? "shown end" : "shown hidden end");
    }
}

TEST(RtfImportText, HeaderTextStaysApartFromTheBody) {
    TImportDoc doc;
    TDVRootData header;
    header.Style = &doc.style;
    // This text is there to be replaced: after the import the header must hold "xyz" alone.
    header.AddStyledText("old header", 0, 0);
    doc.props.HeaderData = &header;
    ASSERT_EQ(doc.Append(Rtf(R"(abc{\header xyz}def)")), rtf_err_OK);
    // The header group stands in the middle of a paragraph, and the body must go on after it as if
    // it were not there, with no paragraph break between "abc" and "def".
    EXPECT_EQ(DocText(doc.data), "abcdef");
    EXPECT_EQ(DocText(header), "xyz");
}

TEST(RtfImportText, BookmarksBecomeCheckpoints) {
    TImportDoc doc;
    ASSERT_EQ(doc.Append(Rtf(R"(one {\*\bkmkstart here}{\*\bkmkend here}two{\footnote {\*\bkmkstart innote}x})")),
              rtf_err_OK);
    // The start and end marks of "here" together make one checkpoint. It belongs to the item that
    // follows the marks, "two", not to the text before them.
    EXPECT_EQ(doc.data.CPCount(), 1);
    ASSERT_NE(doc.data.FirstCP(), nullptr);
    EXPECT_EQ(doc.data.FirstCP()->Name, "here");
    const int item = doc.data.IndexOfItem(doc.data.FirstCP()->ItemInfo);
    ASSERT_GE(item, 0);
    EXPECT_EQ(ItemUtf8(doc.data, item), "two");
    EXPECT_EQ(doc.data.FirstCP()->Next, nullptr);
    // The bookmark inside the note is the note's.
    ASSERT_EQ(CountStyle(doc.data, dvsFootnote), 1);
    // The cast is unchecked and relies on the note being the last item, which holds because
    // nothing follows the footnote group in the body. Text added after the group would break it.
    auto* note = static_cast<TDVFootnoteItemInfo*>(doc.data.GetItem(doc.data.ItemListCount() - 1));
    ASSERT_EQ(note->Document->CPCount(), 1);
    EXPECT_EQ(note->Document->FirstCP()->Name, "innote");
    EXPECT_EQ(note->Document->IndexOfItem(note->Document->FirstCP()->ItemInfo), 0);
}

TEST(RtfImportText, PageBreakMarksTheNextItem) {
    TImportDoc doc;
    ASSERT_EQ(doc.Append(Rtf(R"(one\page two)")), rtf_err_OK);
    // \page adds no item of its own. It sets a flag on the item that comes after it, so there are
    // two items, not three.
    ASSERT_EQ(doc.data.ItemListCount(), 2);
    EXPECT_FALSE(doc.data.GetPageBreakBefore(0));
    EXPECT_TRUE(doc.data.GetPageBreakBefore(1));
}

TEST(RtfImportText, RefusedInsertionIsReported) {
    TImportDoc doc;
    doc.data.refuseInsert = true;
    // The refusal has to reach the caller as a result code; an empty document alone would look
    // like an import of nothing.
    EXPECT_EQ(doc.Append(Rtf(R"(one\par two\par three)")), rtf_err_InsertRefused);
    EXPECT_EQ(doc.data.ItemListCount(), 0);
}

TEST(RtfImportText, WithoutReadPropertiesTheResultIsSix) {
    TImportDoc doc;
    doc.data.RTFReadProperties = nullptr;
    // The plain number is deliberate in effect: the test fails if the code for missing properties
    // is renumbered.
    EXPECT_EQ(doc.Append(Rtf("x")), 6);
}

TEST(RtfImportText, RaisingHookEndsTheParseKeepingWhatWasRead) {
    TImportDoc doc;
    doc.props.UnicodeMode = dvruMixed;
    doc.data.throwOnLink = true;
    const uint8_t code = doc.Append(
        Rtf(R"(before\par \ls1 {\field{\*\fldinst HYPERLINK "http://x/"}{\fldrslt link}}\par after)"));
    // Either code is accepted. What matters is that the exception does not leave Append, that
    // "before" is kept and that "after" is not read.
    EXPECT_TRUE(code == rtf_err_ParseException || code == rtf_err_EventException) << int(code);
    EXPECT_EQ(DocText(doc.data), "before");
    // The properties refer to a reader only while an import runs. The reference must be cleared on
    // the failure path too, or it would outlive the parse.
    EXPECT_EQ(doc.props.Reader(), nullptr);
}

TEST(RtfImportText, DocParameters) {
    struct Case {
        const char* rtf;
        double pageWidth, leftMargin;
        int zoom;
    };
    // 1440 twips = 1 inch.
    const Case cases[] = {
        {R"(\paperw14400\paperh20160\margl1440\margr720\viewscale150 x)", 10.0, 1.0, 150},
        {R"(\paperw0\paperh20160\margl1440 x)", TDVDocParameters::kDefPageWidth, TDVDocParameters::kDefLeftMargin,
         100},
        {R"(\paperw14400\paperh20160\margl-1440 x)", 10.0, TDVDocParameters::kDefLeftMargin, 100},
        {R"(\paperw14400\paperh20160\margl10000\margr10000 x)", 10.0, TDVDocParameters::kDefLeftMargin, 100},
        {R"(\paperw14400\paperh20160\viewscale0 x)", 10.0, 1.25, 100},
    };
    // A width of 14400 twips gives 14400 / 1440 = 10 inches. A zero width brings back the default
    // width and also drops the margin given with it. A negative margin is replaced by the default,
    // and so are margins that leave no room: 10000 + 10000 is more than 14400. A zoom of 0 counts
    // as 100.
    for (const Case& c : cases) {
        TImportDoc doc;
        TDVDocParameters params;
        doc.data.docParams = &params;
        // The page values are read into params when this option is on.
        doc.props.ReadDocParameters = true;
        ASSERT_EQ(doc.Append(Rtf(c.rtf)), rtf_err_OK) << c.rtf;
        EXPECT_NEAR(params.PageWidth, c.pageWidth, 1e-6) << c.rtf;
        EXPECT_NEAR(params.LeftMargin, c.leftMargin, 1e-6) << c.rtf;
        EXPECT_EQ(params.ZoomPercent, c.zoom) << c.rtf;
    }
}

TEST(RtfImportText, Hyperlinks) {
    struct Case {
        const char* instruction;
        const char* base;
        const char* target;
        const char* hint;
    };
    // A place without an address becomes "#sec". A relative name is joined to the base, and "/x"
    // goes to the root of a web host but stays as it is for a file path. A drive path ignores the
    // base. Of the % codes, %41 is decoded to A, while the control characters %0a and %00 and the
    // malformed %zz stay as written.
    const Case cases[] = {
        {R"(HYPERLINK \\l "sec")", "", "#sec", ""},
        {R"(HYPERLINK "page.html" \\o "tip")", "https://h/dir/", "https://h/dir/page.html", "tip"},
        {R"(HYPERLINK "/x")", "https://h/dir/", "https://h/x", ""},
        {R"(HYPERLINK "/x")", "/home/u/", "/x", ""},
        {R"(HYPERLINK "C:\\\\docs\\\\a.txt")", "https://h/dir/", "C:\\docs\\a.txt", ""},
        {R"(HYPERLINK "http://e/%41%0a%00%zz")", "", "http://e/A%0a%00%zz", ""},
    };
    for (const Case& c : cases) {
        TImportDoc doc;
        doc.props.BasePath = c.base;
        // The instruction passes through two levels of escaping, RTF and then the field's own.
        // Four backslashes in the drive path become two, then one in the target.
        const std::string rtf = Rtf(std::string(R"({\field{\*\fldinst )") + c.instruction + R"(}{\fldrslt link}})");
        ASSERT_EQ(doc.Append(rtf), rtf_err_OK) << c.instruction;
        ASSERT_EQ(doc.data.links.size(), 1u) << c.instruction;
        EXPECT_EQ(doc.data.links[0].Target, c.target) << c.instruction;
        ASSERT_EQ(doc.data.ItemListCount(), 1) << c.instruction;
        EXPECT_EQ(doc.data.GetItem(0)->Hint, c.hint) << c.instruction;
        EXPECT_EQ(doc.data.GetItem(0)->Tag, TDVTag::FromString(c.target));
    }
}

TEST(RtfImportText, ProgressGoesToTheDocumentsHook) {
    TImportDoc doc;
    doc.data.hasProgress = true;
    // The group is left open while the loop adds over five thousand paragraphs, and is closed in
    // the Append call. The size is there to make the reader report progress along the way.
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() < 300000) rtf += "Un p\\'e1rrafo bastante largo para que haya progreso.\\par ";
    ASSERT_EQ(doc.Append(rtf + "}"), rtf_err_OK);
    ASSERT_FALSE(doc.data.progress.empty());
    // Equal values in a row are allowed, but progress may not go back, and the last report must be
    // 100.
    EXPECT_TRUE(std::is_sorted(doc.data.progress.begin(), doc.data.progress.end()));
    EXPECT_EQ(doc.data.progress.back(), 100);
}

TEST(RtfImportText, PropertiesCheckAndCopy) {
    TDVRTFReaderProperties a;
    EXPECT_THROW(a.SetTextStyleNo(-1), EDocViewError);
    EXPECT_THROW(a.SetParaStyleNo(-5), EDocViewError);
    // A refused number must leave the old value in place, so the check has to come before the
    // assignment.
    EXPECT_EQ(a.TextStyleNo(), 0);
    a.SetTextStyleNo(3);
    a.UnicodeMode = dvruOnlyUnicode;
    a.IgnoreBookmarks = true;
    a.ReadDocParameters = true;
    a.BasePathLinks = false;
    a.BasePath = "/base/";
    TDVRTFReaderProperties b;
    // A property forgotten in Assign would keep b's default here; the text style number, for one,
    // would stay 0 instead of 3.
    b.Assign(a);
    EXPECT_EQ(b.TextStyleNo(), 3);
    EXPECT_EQ(b.UnicodeMode, dvruOnlyUnicode);
    EXPECT_TRUE(b.IgnoreBookmarks);
    EXPECT_TRUE(b.ReadDocParameters);
    EXPECT_FALSE(b.BasePathLinks);
    EXPECT_EQ(b.BasePath, "/base/");
    // Defaults
    TDVRTFReaderProperties d;
    EXPECT_EQ(d.UnicodeMode, dvruNoUnicode);
    EXPECT_EQ(d.TextStyleMode, dvrsUseClosest);
    EXPECT_TRUE(d.SkipHiddenText);
    EXPECT_TRUE(d.ExtractMetafileBitmaps);
    EXPECT_EQ(d.ConvertHighlight, rtfhlColorTable);
    EXPECT_TRUE(d.InsertMarkers);
}

TEST(RtfImportText, PropertiesStreamAndReadBack) {
    TDVRTFReaderProperties a;
    a.UnicodeMode = dvruMixed;
    a.TextStyleMode = dvrsAddIfNeeded;
    a.SetParaStyleNo(4);
    a.SkipHiddenText = false;
    a.ConvertHighlight = rtfhlIgnore;
    a.StoreImagesFileNames = true;
    platform::TMemoryStream ms;
    platform::WritePropStream(ms, a);
    // Writing leaves the position at the end of the stream, so without this step nothing would be
    // found to read.
    ms.SetPosition(0);
    TDVRTFReaderProperties b;
    std::string error;
    ASSERT_TRUE(platform::ReadPropStream(ms, b, &error)) << error;
    EXPECT_EQ(b.UnicodeMode, dvruMixed);
    EXPECT_EQ(b.TextStyleMode, dvrsAddIfNeeded);
    // This mode and BasePathLinks were not set on a, so they show that untouched defaults survive
    // the round trip.
    EXPECT_EQ(b.ParaStyleMode, dvrsUseClosest);
    EXPECT_EQ(b.ParaStyleNo(), 4);
    EXPECT_FALSE(b.SkipHiddenText);
    EXPECT_EQ(b.ConvertHighlight, rtfhlIgnore);
    EXPECT_TRUE(b.StoreImagesFileNames);
    EXPECT_TRUE(b.BasePathLinks);
}

TEST(RtfImportText, UnicodeModes) {
    const std::string rtf = Rtf(R"(a\'f1o \u945?\u946? end)");
    struct Case {
        TDVReaderUnicode mode;
        const char* text;
    };
    for (const Case& c : {Case{dvruNoUnicode, "a\xC3\xB1o ?? end"}, Case{dvruMixed, "a\xC3\xB1o \xCE\xB1\xCE\xB2 end"},
                          Case{dvruOnlyUnicode, "a\xC3\xB1o \xCE\xB1\xCE\xB2 end"}}) {
        TImportDoc doc;
        doc.props.UnicodeMode = c.mode;
        doc.props.TextStyleMode = dvrsAddIfNeeded;
        ASSERT_EQ(doc.Append(rtf), rtf_err_OK);
        EXPECT_EQ(DocText(doc.data), c.text) << int(c.mode);
        for (int i = 0; i < doc.data.ItemListCount(); ++i) {
            const int s = doc.data.GetItem(i)->StyleNo;
            ASSERT_GE(s, 0);
            // The item's flag tells how its bytes are encoded and must agree with its style, or
            // the text would be read in the wrong encoding.
            EXPECT_EQ(doc.style.TextStyles().Items(s).Unicode, (doc.data.GetItem(i)->ItemOptions & dvioUnicodeText) != 0);
        }
    }
    // A Unicode run landing on an 8-bit style is converted to its code page.
    TImportDoc doc;
    doc.props.UnicodeMode = dvruMixed;
    doc.props.TextStyleMode = dvrsUseSpecified;
    // 241 exists in the style's code page and survives as one character; 945 does not and comes
    // out as "?".
    ASSERT_EQ(doc.Append(Rtf(R"(\u241?o \u945?)")), rtf_err_OK);
    EXPECT_EQ(DocText(doc.data), "\xC3\xB1o ?");
}

namespace {

// A 24 x 16 24-bit device-independent bitmap, as hexadecimal digits.
std::string DibHex() {
    std::string dib;
    // Appends the n lowest bytes of v, lowest first, as the bitmap format stores numbers: put(24,
    // 4) gives 18 00 00 00.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) dib += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The 40-byte header: its size, width, height, one plane, 24 bits per pixel, no compression
    // and 1152 bytes of pixels. A row takes 24 * 3 = 72 bytes, a multiple of 4, so it needs no
    // padding; another width might.
    put(40, 4); put(24, 4); put(16, 4); put(1, 2); put(24, 2); put(0, 4); put(24 * 16 * 3, 4);
    put(0, 4); put(0, 4); put(0, 4); put(0, 4);
    for (int i = 0; i < 24 * 16; ++i) put(static_cast<uint32_t>(i * 2654435761u), 3);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (char c : dib) {
        // Without the cast, a byte above 7F could be negative where char is signed, and would
        // index before the start of digits.
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

}  // namespace

TEST(RtfImportText, PictureSizes) {
    const std::string dib = DibHex();
    struct Case {
        const char* words;
        int width, height;
    };
    // The expected sizes are at 96 pixels per inch: 1440 twips give 96 pixels and 960 give 64.
    // Scaling by 50 and 200 percent then gives 48 and 128.
    const Case cases[] = {
        {"", 24, 16},
        // The display size wins over the natural one, also at scale 100.
        {"\\picwgoal1440\\pichgoal960", 96, 64},
        {"\\picwgoal1440\\pichgoal960\\picscalex50\\picscaley200", 48, 128},
        // A scale of 0 or less counts as 100.
        {"\\picscalex0\\picscaley-5", 24, 16},
    };
    for (const Case& c : cases) {
        TImportDoc doc;
        // The space before the digits is needed: without it, the first digits of the bitmap would
        // be read as part of the number in the last control word, such as \pich16.
        ASSERT_EQ(doc.Append(Rtf(std::string("{\\pict\\dibitmap0\\picw24\\pich16") + c.words + " " + dib + "}")),
                  rtf_err_OK)
            << c.words;
        ASSERT_EQ(doc.data.ItemListCount(), 1) << "case " << c.words;
        EXPECT_EQ(doc.data.GetItem(0)->StyleNo, dvsPicture);
        EXPECT_EQ(doc.data.GetItem(0)->GetImageWidth(doc.style), c.width) << c.words;
        EXPECT_EQ(doc.data.GetItem(0)->GetImageHeight(doc.style), c.height) << c.words;
    }
    // Inside a hyperlink the picture is a hot picture and the hook sees the link.
    TImportDoc doc;
    ASSERT_EQ(doc.Append(Rtf(R"({\field{\*\fldinst HYPERLINK "http://p/"}{\fldrslt {\pict\dibitmap0 )" + dib + "}}}")),
              rtf_err_OK);
    ASSERT_EQ(doc.data.ItemListCount(), 1);
    EXPECT_EQ(doc.data.GetItem(0)->StyleNo, dvsHotPicture);
    ASSERT_EQ(doc.data.links.size(), 1u);
    EXPECT_EQ(doc.data.links[0].Target, "http://p/");
}

TEST(RtfImportText, LinkedPictureComesFromTheDocumentsHook) {
    for (bool store : {false, true}) {
        TImportDoc doc;
        doc.props.BasePath = "/docs/";
        doc.props.StoreImagesFileNames = store;
        ASSERT_EQ(doc.Append(Rtf(R"(a{\field{\*\fldinst INCLUDEPICTURE "chart.bmp" \\d}{\fldrslt }}b)")), rtf_err_OK);
        ASSERT_EQ(doc.data.imported.size(), 1u);
        // The hook is asked for the name already joined to the base path, not for the bare name in
        // the field.
        EXPECT_EQ(doc.data.imported[0], "/docs/chart.bmp");
        ASSERT_EQ(CountStyle(doc.data, dvsPicture), 1);
        // The picture stands between "a" and "b", so it is item 1. An item of another type gives
        // null and stops the test before it is used.
        auto* pic = dynamic_cast<TDVGraphicItemInfo*>(doc.data.GetItem(1));
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->GetImageWidth(doc.style), 5);
        EXPECT_EQ(pic->ImageFileName, store ? "/docs/chart.bmp" : "");
    }
    // With IgnorePictures the hook is not asked.
    TImportDoc doc;
    doc.props.IgnorePictures = true;
    ASSERT_EQ(doc.Append(Rtf(R"(a{\field{\*\fldinst INCLUDEPICTURE "chart.bmp"}{\fldrslt }}b)")), rtf_err_OK);
    EXPECT_TRUE(doc.data.imported.empty());
    EXPECT_EQ(CountStyle(doc.data, dvsPicture), 0);
}
