// Output of the kinds: DVF header tails, RTF, HTML and plain text of breaks,
// tabs, bullets and hotspots.
#include <gtest/gtest.h>

#include "ItemTestDoc.h"

using namespace itemtest;
using platform::TMemoryStream;

namespace {

// Writes the item with null and empty context arguments, so what comes back depends on the item
// and the save info alone.
std::string Rtf(TCustomDVItemInfo& item, TDVRTFSaveInfo& info) {
    TMemoryStream ms;
    item.WriteRTF(ms, nullptr, 0, "", info);
    return ms.AsString();
}

// The document is passed through because pictures are saved and named by it. A null one is
// allowed, and the bullet test relies on that.
std::string Html(TCustomDVItemInfo& item, TDVDocumentHooks* doc, TDVHTMLSaveInfo& info) {
    TMemoryStream ms;
    item.WriteHTML(ms, doc, 0, "", info);
    return ms.AsString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Break

TEST(BreakItem, HeaderTail) {
    struct Row {
        const char* tail;
        bool ok;
        TColor color;
        int style, width;
    };
    // An empty or blank tail counts as a valid break with the default values. Otherwise exactly
    // three numbers are needed: the colour must fit a signed 32-bit integer, which 99999999999
    // does not, and 256 or a negative number is refused in the byte-sized fields. -16777201 is
    // 0xFF00000F read as signed, so negative colours must survive.
    const Row rows[] = {
        {"", true, platform::clNone, 0, 1},
        {"   ", true, platform::clNone, 0, 1},
        {"255 3 2", true, 255, 3, 2},
        {"-16777201 4 0", true, -16777201, 4, 0},
        {"255 3", false, 0, 0, 0},
        {"255 x 2", false, 0, 0, 0},
        {"255 3 256", false, 0, 0, 0},
        {"255 -1 2", false, 0, 0, 0},
        {"99999999999 1 1", false, 0, 0, 0},
        // Nothing may follow the three numbers.
        {"255 3 2 x", false, 0, 0, 0},
        {"255 3 2 7", false, 0, 0, 0},
        {"255 3 2x", false, 0, 0, 0},
        {"255 3 2 \r\n", true, 255, 3, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tail);
        TDVBreakItemInfo br;
        // Red and 9 differ from the defaults, so the two blank rows pass only if reading resets
        // the fields instead of leaving them alone.
        br.Color = platform::clRed;
        br.LineWidth = 9;
        EXPECT_EQ(br.ReadDVFHeaderTail(r.tail, nullptr), r.ok);
        // Fields are not checked after a refused tail, so the zeros in those rows are only
        // fillers.
        if (!r.ok) continue;
        EXPECT_EQ(br.Color, r.color);
        EXPECT_EQ(br.Style, r.style);
        EXPECT_EQ(br.LineWidth, r.width);
        // Round trip: the tail written from the values just read must produce the same three
        // values in a new item.
        TDVBreakItemInfo back;
        EXPECT_TRUE(back.ReadDVFHeaderTail(br.GetDVFHeaderTail(nullptr), nullptr));
        EXPECT_EQ(back.Color, br.Color);
        EXPECT_EQ(back.Style, br.Style);
        EXPECT_EQ(back.LineWidth, br.LineWidth);
    }
    TDVBreakItemInfo br;
    br.Color = 0x123456;
    br.Style = 2;
    br.LineWidth = 3;
    // The colour is written in decimal, 0x123456 being 1193046, followed by the style and the
    // width.
    EXPECT_EQ(br.GetDVFHeaderTail(nullptr), "1193046 2 3");
}

TEST(BreakItem, RTFAtNestingLevels) {
    TDVColorList colors;
    // One colour is put in first so that blue lands at index 1. That makes its \brdrcf1
    // distinguishable from the \brdrcf0 written for an item with no colour.
    colors.Add(static_cast<int32_t>(0xFF000008));
    TDVBreakItemInfo br;
    br.LineWidth = 2;
    br.Color = platform::clBlue;
    TDVRTFSaveInfo tables;
    tables.ColorTable = &colors;
    br.FillRTFTables(tables, nullptr);
    br.FillRTFTables(tables, nullptr);
    // The seed plus blue. The second FillRTFTables call finds blue already there and must not add
    // a duplicate.
    EXPECT_EQ(colors.Count(), 2);
    TDVBreakItemInfo none;  // clNone never enters the table
    none.FillRTFTables(tables, nullptr);
    EXPECT_EQ(colors.Count(), 2);

    struct Row {
        int level;
        const char* expected;
    };
    // The border width is in twips: 2 pixels at 15 twips each give \brdrw30. Inside tables
    // \intbl\itapN follows both \pard words, because \pard resets the paragraph properties and the
    // text after the break would otherwise drop out of its cell.
    const Row rows[] = {
        {0, "\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw30\\brdrcf1\\par\\pard"},
        {1, "\\pard\\intbl\\itap1\\plain\\fs6\\brdrb\\brdrs\\brdrw30\\brdrcf1\\par\\pard\\intbl\\itap1"},
        {2, "\\pard\\intbl\\itap2\\plain\\fs6\\brdrb\\brdrs\\brdrw30\\brdrcf1\\par\\pard\\intbl\\itap2"},
    };
    for (const Row& r : rows) {
        TDVRTFSaveInfo info;
        info.ColorTable = &colors;
        info.Level = r.level;
        EXPECT_EQ(Rtf(br, info), r.expected) << r.level;
    }
    TDVRTFSaveInfo info;
    info.ColorTable = &colors;
    // A fractional scale shows the rounding: 3 * 7.5 = 22.5 is written as 23, so halves go up.
    info.TwipsPerPixel = 7.5;
    none.LineWidth = 0;  // a stored 0 stays 0
    EXPECT_EQ(Rtf(none, info), "\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw0\\brdrcf0\\par\\pard");
    none.LineWidth = 3;
    EXPECT_EQ(Rtf(none, info), "\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw23\\brdrcf0\\par\\pard");
}

TEST(BreakItem, HTML) {
    TDVStyle style;
    TTestDoc doc(&style);
    struct Row {
        const char* what;
        TColor color;
        int style;
        int width;
        std::string hint;
        uint16_t options;
        bool css;
        const char* expected;
    };
    // Without CSS the colour becomes an attribute and the line style is not written. With CSS both
    // move into the style attribute, which is left out when there is neither a colour nor a line
    // style to write. A double quote in the hint becomes an apostrophe, unlike the alt text of
    // bullets, where it becomes &quot;. XHTML quotes the values and closes the tag.
    const Row rows[] = {
        {"plain", platform::clNone, 0, 1, "", 0, false, "<hr noshade size=1>"},
        {"coloured", platform::clRed, 0, 2, "", 0, false, "<hr noshade size=2 color=#ff0000>"},
        {"hint escaped", platform::clNone, 0, 1, "a<b & \"c\"", 0, false,
         "<hr noshade title=\"a&lt;b &amp; 'c'\" size=1>"},
        {"XHTML", platform::clNone, 0, 0, "", dvsoHtmlXHTML, false,
         "<hr noshade=\"noshade\" size=\"0\" />"},
        {"CSS dotted", platform::clRed, 3, 1, "", 0, true,
         "<hr noshade size=1 style=\"color : #ff0000; border-style: dotted\">"},
        {"CSS by option, dashed", platform::clNone, 4, 1, "", dvsoHtmlCSS, false,
         "<hr noshade size=1 style=\"border-style: dashed\">"},
        {"CSS with nothing to say", platform::clNone, 0, 1, "", 0, true, "<hr noshade size=1>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TDVBreakItemInfo br;
        br.Color = r.color;
        br.Style = static_cast<uint8_t>(r.style);
        br.LineWidth = static_cast<uint8_t>(r.width);
        br.Hint = r.hint;
        TDVHTMLSaveInfo info;
        // CSS can be switched on by the dvsoHtmlCSS option or by the separate CSS field. The
        // dashed row sets only the option, the dotted row only the field.
        info.SaveOptions = r.options;
        info.CSS = r.css;
        EXPECT_EQ(Html(br, &doc, info), r.expected);
    }
}

TEST(BreakItem, PlainText) {
    struct Row {
        int lineWidth, chars;
        std::string expected;
    };
    // Widths above 1 draw with '=', 0 and 1 with '-'. The length is raised to at least one
    // character, so 0 gives "=" and -5 gives "-".
    const Row rows[] = {{3, 10, "=========="}, {2, 3, "==="}, {1, 4, "----"}, {0, 2, "--"}, {3, 0, "="}, {1, -5, "-"}};
    for (const Row& r : rows) {
        TDVBreakItemInfo br;
        br.LineWidth = static_cast<uint8_t>(r.lineWidth);
        // Old content must be replaced, not appended to.
        std::string text = "junk";
        br.GetPlainText(text, nullptr, 0, r.chars, false);
        EXPECT_EQ(text, r.expected) << r.lineWidth << " " << r.chars;
    }
    TDVBreakItemInfo br;
    br.LineWidth = 3;
    std::string w;
    br.GetPlainText(w, nullptr, 0, 2, true);
    // With the last argument true, each character takes two bytes, low byte first. The explicit
    // length 4 is needed because a plain literal would end at its first zero byte.
    EXPECT_EQ(w, std::string("=\0=\0", 4));
}

// ---------------------------------------------------------------------------
// Tab

TEST(TabItem, HTMLFillsSpacesInTab) {
    struct Row {
        int spacesInTab;
        std::string leader;
        std::string expected;
    };
    // Without a leader the tab is made of pairs of a space and &nbsp;, so an odd count is rounded
    // up: 3 gives two pairs, as 4 does. Zero and negative counts fall back to 8. A leader is
    // repeated whole until the count is reached, so "-=" for 3 gives four characters. Escaping
    // does not affect the count: "<" for 2 is written as two &lt; entities.
    const Row rows[] = {
        {8, "", " &nbsp; &nbsp; &nbsp; &nbsp;"},
        {0, "", " &nbsp; &nbsp; &nbsp; &nbsp;"},
        {-3, "", " &nbsp; &nbsp; &nbsp; &nbsp;"},
        {4, "", " &nbsp; &nbsp;"},
        {3, "", " &nbsp; &nbsp;"},
        {4, ".", "...."},
        {3, "-=", "-=-="},
        {2, "<", "&lt;&lt;"},
    };
    for (const Row& r : rows) {
        TDVStyle style;
        style.SpacesInTab = r.spacesInTab;
        TTestDoc doc(&style);
        TDVTabItemInfo tab;
        tab.Leader = r.leader;
        TDVHTMLSaveInfo info;
        EXPECT_EQ(Html(tab, &doc, info), r.expected) << r.spacesInTab << " '" << r.leader << "'";
    }
}

TEST(TabItem, RTFTextAndHeaderTail) {
    TDVTabItemInfo tab;
    TDVRTFSaveInfo info;
    EXPECT_EQ(Rtf(tab, info), "\\tab ");
    std::string text;
    tab.GetPlainText(text, nullptr, 0, 0, false);
    EXPECT_EQ(text, "\t");
    tab.GetPlainText(text, nullptr, 0, 0, true);
    // The two-byte form again, with its length given so that the zero byte is part of the
    // comparison.
    EXPECT_EQ(text, std::string("\t\0", 2));

    TDVStyle style;
    style.TextStyles().Clear();
    style.TextStyles().Add().SetStyleName("Normal");
    style.TextStyles().Add().SetStyleName("Say \"x\"");
    TTestDoc doc(&style);
    tab.TextStyleNo = 1;
    EXPECT_EQ(tab.GetDVFHeaderTail(&doc), "1");
    // With this option the style is written by name, in quotes, with inner quotes doubled so that
    // the reader can find the end of the name.
    doc.dvfOptions = dvfoUseStyleNames;
    EXPECT_EQ(tab.GetDVFHeaderTail(&doc), "\"Say \"\"x\"\"\"");
    // The default style marker is not an index into the styles, so it has no name to write and
    // stays a number even with the names option on.
    tab.TextStyleNo = dvsDefStyle;
    EXPECT_EQ(tab.GetDVFHeaderTail(&doc), "2147483647");

    struct Row {
        const char* tail;
        bool ok;
        int32_t styleNo;
    };
    // Numbers and quoted names are both accepted under the same document options. A number is not
    // checked against the style count here: 3 is taken although the document has two styles. In
    // the last row the doubled quote reads as a quote character inside the name, which leaves the
    // name without an end.
    const Row rows[] = {
        {"", true, 9}, {"3", true, 3}, {"\"Say \"\"x\"\"\"", true, 1}, {"\"Normal\"", true, 0},
        // A name no style has reads as -1; the document reader treats it as out of range.
        {"\"Nope\"", true, -1}, {"\"open", false, 9}, {"x", false, 9},
        {"3 x", false, 9}, {"3 4", false, 9}, {"\"Normal\" x", false, 9}, {"\"Normal\"\"", false, 9},
    };
    for (const Row& r : rows) {
        TDVTabItemInfo t;
        // 9 is not the result of any row's tail, so finding it afterwards proves that an empty or
        // refused tail left the field untouched.
        t.TextStyleNo = 9;
        EXPECT_EQ(t.ReadDVFHeaderTail(r.tail, &doc), r.ok) << r.tail;
        EXPECT_EQ(t.TextStyleNo, r.styleNo) << r.tail;
    }
}

TEST(TextItem, HeaderTailIsAQuotedHint) {
    struct Row {
        const char* tail;
        bool ok;
        std::string hint;
    };
    // The hint must be quoted, and a doubled quote inside stands for one. An equals sign is
    // ordinary text. An empty tail is accepted and means no hint.
    const Row rows[] = {{"", true, ""}, {"\"a \"\"b\"\" = c\"", true, "a \"b\" = c"}, {"\"\"", true, ""},
                        {"\"open", false, ""}, {"plain", false, ""}};
    for (const Row& r : rows) {
        TDVTextItemInfo t;
        EXPECT_EQ(t.ReadDVFHeaderTail(r.tail, nullptr), r.ok) << r.tail;
        if (r.ok) {
            EXPECT_EQ(t.Hint, r.hint) << r.tail;
        }
    }
}

// ---------------------------------------------------------------------------
// Bullet and hotspot

TEST(BulletItem, HeaderTailAndImageIndexChecks) {
    platform::TCustomImageList list(8, 8);
    // The tail names an image list by its tag, so this number must match both the first number in
    // the rows and the key used in doc.imageLists.
    list.Tag = 42;
    for (int i = 0; i < 3; ++i) list.Add(SolidBitmap(8, 8, platform::clRed));
    struct Row {
        const char* tail;
        bool convert;
        bool ok;
        int32_t index;
        bool flag;
        bool hasList;
    };
    // Three images make 0 to 2 the valid indexes. An index outside that range raises the flag
    // whether or not it is converted. The convert option only decides between failing and carrying
    // on with image 0, and it covers -1 as well as too large an index.
    const Row rows[] = {
        {"42 2", false, true, 2, false, true},
        {"42 3", false, false, 0, true, true},   // index equal to the count
        {"42 3", true, true, 0, true, true},
        {"42 -1", true, true, 0, true, true},
        {"7 9", false, true, 9, false, false},   // no list for the tag: nothing to check
        {"42", false, false, 0, false, true},
        {"a b", false, false, 0, false, false},
        // Junk after the numbers fails before anything is looked up.
        {"42 2 junk", false, false, 0, false, true},
        {"42 2 1", false, false, 0, false, true},
        {"42 3 junk", true, false, 0, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.tail) + (r.convert ? " convert" : ""));
        // A new document for each row, because loadFlags would otherwise carry the flag over from
        // an earlier row.
        TTestDoc doc;
        doc.imageLists[42] = &list;
        doc.dvfOptions = r.convert ? dvfoConvLargeImageIdxToZero : 0;
        TDVBulletItemInfo b;
        EXPECT_EQ(b.ReadDVFHeaderTail(r.tail, &doc), r.ok);
        // Checked before refused rows are skipped, since whether the flag was raised matters for
        // them too.
        EXPECT_EQ((doc.loadFlags & dvflImageIndexOutOfRange) != 0, r.flag);
        if (!r.ok) continue;
        EXPECT_EQ(b.ImageIndex, r.index);
        EXPECT_EQ(b.ImageList != nullptr, r.hasList);
    }
    TDVBulletItemInfo b;
    b.ImageList = &list;
    b.ImageIndex = 1;
    EXPECT_EQ(b.GetDVFHeaderTail(nullptr), "42 1");
    b.ImageList = nullptr;
    // With no list there is no tag to write, so 0 takes its place and the index is kept.
    EXPECT_EQ(b.GetDVFHeaderTail(nullptr), "0 1");
}

TEST(HotspotItem, HeaderTail) {
    platform::TCustomImageList list(8, 8);
    list.Tag = 5;
    for (int i = 0; i < 4; ++i) list.Add(SolidBitmap(8, 8, platform::clRed));
    TDVStyle style;
    struct Row {
        const char* tail;
        bool convert;
        bool ok;
        int32_t index, hot;
    };
    // The numbers are the list tag, the image index and the optional hot index. The hot index has
    // its own range check: with four images, 4 is refused, or becomes 0 under the convert option
    // while the image index stays 1.
    const Row rows[] = {
        {"5 1 3", false, true, 1, 3},
        {"5 2", false, true, 2, 2},  // no hot index: the image index under the pointer
        {"5 1 4", false, false, 0, 0},
        {"5 1 4", true, true, 1, 0},
        {"5 1 x", false, false, 0, 0},
        {"5 1 3 junk", false, false, 0, 0},
        {"5 1 3 2", false, false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tail);
        TTestDoc doc;
        doc.imageLists[5] = &list;
        doc.dvfOptions = r.convert ? dvfoConvLargeImageIdxToZero : 0;
        TDVHotspotItemInfo h;
        EXPECT_EQ(h.ReadDVFHeaderTail(r.tail, &doc), r.ok);
        if (!r.ok) continue;
        EXPECT_EQ(h.ImageIndex, r.index);
        EXPECT_EQ(h.HotImageIndex, r.hot);
        // Property 4 is true exactly when the two indexes differ, so the "5 2" row, which uses
        // image 2 for both, expects false.
        EXPECT_EQ(h.GetStyledBoolProperty(4, style), r.index != r.hot);
        EXPECT_EQ(h.GetImageIndex(true), r.hot);
        EXPECT_EQ(h.GetImageIndex(false), r.index);
    }
    TDVHotspotItemInfo h;
    h.ImageList = &list;
    h.ImageIndex = 1;
    h.HotImageIndex = 2;
    EXPECT_EQ(h.GetDVFHeaderTail(nullptr), "5 1 2");
}

namespace {

// The hexadecimal text after the picture header, as bytes.
std::vector<uint8_t> HexBytes(const std::string& rtf, size_t from) {
    std::vector<uint8_t> out;
    // Two digits make one byte, up to the closing brace. Line breaks are not skipped, so the text
    // has to be one unbroken run of digits.
    for (size_t i = from; i + 1 < rtf.size() && rtf[i] != '}'; i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(rtf.substr(i, 2), nullptr, 16)));
    return out;
}

// Reads four bytes, lowest first. The caller must make sure that at + 3 is inside the vector. The
// top byte is cast to unsigned before the shift because shifting it as an int could run into the
// sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

}  // namespace

TEST(BulletItem, RTFPicture) {
    platform::EnsureGuiApplication();
    struct Row {
        int w, h;
        const char* header;
    };
    // Row bytes are three per pixel, rounded up to a multiple of 4: 5 pixels need 15 and take 16,
    // 3 pixels need 9 and take 12. The goal sizes are in twips at 15 per pixel, so 16 pixels give
    // 240.
    const Row rows[] = {
        {16, 16, "{\\pict\\dibitmap0\\wbmwidthbytes48\\picw16\\pich16\\picwgoal240\\pichgoal240 "},
        {5, 1, "{\\pict\\dibitmap0\\wbmwidthbytes16\\picw5\\pich1\\picwgoal75\\pichgoal15 "},  // one row
        {3, 2, "{\\pict\\dibitmap0\\wbmwidthbytes12\\picw3\\pich2\\picwgoal45\\pichgoal30 "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.header);
        platform::TCustomImageList list(r.w, r.h);
        list.Add(SolidBitmap(r.w, r.h, platform::clRed));
        TDVBulletItemInfo b;
        b.ImageList = &list;
        TDVRTFSaveInfo info;
        info.RTFOptions = dvrtfSaveBitmapDefault;
        const std::string rtf = Rtf(b, info);
        // rfind with position 0 matches only at the very start. This has to be an ASSERT, because
        // the hex reading below starts right after the header's length.
        ASSERT_EQ(rtf.rfind(r.header, 0), 0u) << rtf.substr(0, 120);
        EXPECT_EQ(rtf.back(), '}');
        EXPECT_EQ(rtf.find('\n'), std::string::npos);
        const std::vector<uint8_t> dib = HexBytes(rtf, std::string(r.header).size());
        ASSERT_GE(dib.size(), 40u);
        EXPECT_EQ(U32(dib, 0), 40u);  // the info header, the file header left out
        EXPECT_EQ(U32(dib, 4), static_cast<uint32_t>(r.w));
        // The same rounding in integer arithmetic: for width 5, (15 + 3) / 4 = 4, times 4 = 16.
        const size_t rowBytes = ((r.w * 3 + 3) / 4) * 4;
        // Header and padded rows fill the data completely, with no palette between them: the 3 by
        // 2 picture takes 40 + 12 * 2 = 64 bytes.
        EXPECT_EQ(dib.size(), 40u + rowBytes * r.h);
        // First pixel (bottom-up, BGR): red.
        EXPECT_EQ(dib[40], 0);
        EXPECT_EQ(dib[41], 0);
        EXPECT_EQ(dib[42], 255);
    }
}

TEST(BulletItem, RTFMetafile) {
    platform::EnsureGuiApplication();
    platform::TCustomImageList list(16, 16);
    list.Add(SolidBitmap(16, 16, platform::clRed));
    TDVBulletItemInfo b;
    b.ImageList = &list;
    // Left at its defaults, the save info selects the metafile form. The bitmap test has to ask
    // for the other one.
    TDVRTFSaveInfo info;
    const std::string rtf = Rtf(b, info);
    const std::string header = "{\\pict\\wmetafile1\\picw16\\pich16 ";
    ASSERT_EQ(rtf.rfind(header, 0), 0u);
    const std::vector<uint8_t> wmf = HexBytes(rtf, header.size());
    // 18 bytes is the size of the standard metafile header, and the fixed offsets below depend on
    // it being there.
    ASSERT_GE(wmf.size(), 18u);
    EXPECT_EQ(wmf[0] | (wmf[1] << 8), 1);       // memory metafile
    EXPECT_EQ(wmf[2] | (wmf[3] << 8), 9);       // header words
    EXPECT_EQ(U32(wmf, 6) * 2, wmf.size());     // size in words
    // Ends with the end-of-file record.
    EXPECT_EQ(U32(wmf, wmf.size() - 6), 3u);

    // The placeable form puts a 22-byte header in front: a fixed key first and a checksum in its
    // last two bytes.
    const std::vector<uint8_t> whole = MakeBitmapPlaceableWMF(SolidBitmap(16, 16, platform::clRed));
    EXPECT_EQ(U32(whole, 0), 0x9AC6CDD7u);
    uint16_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19, and is stored at
    // byte 20.
    for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(whole[i] | (whole[i + 1] << 8));
    EXPECT_EQ(sum, whole[20] | (whole[21] << 8));
    // Loading it back shows that the platform accepts the header and works out the bitmap's own
    // size from it.
    platform::TMemoryStream ms(whole);
    platform::TMetafile mf;
    mf.LoadFromStream(ms);
    EXPECT_EQ(mf.Width(), 16);
    EXPECT_EQ(mf.Height(), 16);

    // No list, or an index the list has no image for: no picture at all.
    TDVBulletItemInfo none;
    EXPECT_EQ(Rtf(none, info), "");
    // The list holds one image, so 1 is the first index past the end.
    b.ImageIndex = 1;
    EXPECT_EQ(Rtf(b, info), "");
    b.ImageIndex = -1;
    EXPECT_EQ(Rtf(b, info), "");
}

TEST(BulletItem, HTML) {
    platform::EnsureGuiApplication();
    TDVStyle style;
    platform::TCustomImageList list(10, 12);
    list.Add(SolidBitmap(10, 12, platform::clRed));
    list.Add(SolidBitmap(10, 12, platform::clBlue));
    struct Row {
        const char* what;
        uint16_t options;
        bool css;
        std::string alt, hint;
        int spacing;
        bool noSize;
        int vshift;
        const char* expected;
    };
    // Empty texts and zero spacing leave their attributes out, except that CSS output writes an
    // empty alt. NoHTMLImageSize wins over the size option. Double quotes in the alt text become
    // &quot;.
    const Row rows[] = {
        {"bare", 0, false, "", "", 0, false, 0, "<img src=\"img1.bmp\">"},
        {"border and size", dvsoHtmlImgBorder0 | dvsoHtmlImgSize, false, "", "", 0, false, 0,
         "<img border=0 width=10 height=12 src=\"img1.bmp\">"},
        {"no size wanted", dvsoHtmlImgSize, false, "", "", 0, true, 0, "<img src=\"img1.bmp\">"},
        {"alt, hint and spacing escaped", 0, false, "a<b>&\"q\"", "x & y", 2, false, 0,
         "<img alt=\"a&lt;b&gt;&amp;&quot;q&quot;\" title=\"x &amp; y\" hspace=2 vspace=2 src=\"img1.bmp\">"},
        {"CSS: empty alt and shift in pixels", 0, true, "", "", 0, false, -3,
         "<img style=\"vertical-align : -3px\" alt=\"\" src=\"img1.bmp\">"},
        {"XHTML", dvsoHtmlXHTML, false, "", "", 1, false, 0, "<img hspace=\"1\" vspace=\"1\" src=\"img1.bmp\" />"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new document and save info for each row keep the number in the file name at 1 in all
        // the expected strings.
        TTestDoc doc(&style);
        TDVBulletItemInfo b;
        b.ImageList = &list;
        b.Alt = r.alt;
        b.Hint = r.hint;
        b.Spacing = r.spacing;
        b.NoHTMLImageSize = r.noSize;
        b.VShift = r.vshift;
        // Makes the shift a pixel count, so -3 comes out as -3px. Otherwise it would be a
        // percentage of the item height.
        b.VShiftAbs = true;
        TDVHTMLSaveInfo info;
        info.ImagesPrefix = "img";
        info.SaveOptions = r.options;
        info.CSS = r.css;
        EXPECT_EQ(Html(b, &doc, info), r.expected);
    }

    // No image to point at: no list, an index the list has no image for, no
    // document to save it: nothing at all, not an empty source.
    struct LocationDoc : TTestDoc {
        using TTestDoc::TTestDoc;
        // Clearing doDefault tells the writer that the document has dealt with the image itself
        // and that the location is to be used as the source.
        void DoHTMLSaveImage(int, const TDVHTMLSaveInfo&, std::string& location, bool& doDefault) override {
            location = "own.png";
            doDefault = false;
        }
    };
    TTestDoc doc(&style);
    LocationDoc own(&style);
    TDVHTMLSaveInfo info;
    info.ImagesPrefix = "img";
    TDVBulletItemInfo none;
    none.Alt = "x";
    // Zero spacing keeps hspace and vspace out of the tag expected at the end of the test.
    none.Spacing = 0;
    EXPECT_EQ(Html(none, &doc, info), "");
    TDVHotspotItemInfo noneHot;
    EXPECT_EQ(Html(noneHot, &doc, info), "");
    TDVBulletItemInfo far;
    far.ImageList = &list;
    // One past the last of the two images.
    far.ImageIndex = 2;
    far.Spacing = 0;
    EXPECT_EQ(Html(far, &doc, info), "");
    far.ImageIndex = 0;
    // The index is valid again here, so only the missing document can be the reason for the empty
    // result.
    EXPECT_EQ(Html(far, nullptr, info), "");
    // The refused items must not have caused an image to be saved on the way.
    EXPECT_TRUE(doc.savedImages.empty());
    // A location the document gives is written even without a list.
    EXPECT_EQ(Html(none, &own, info), "<img alt=\"x\" src=\"own.png\">");
}

TEST(BulletItem, HTMLImagesAreSavedOncePerWrite) {
    platform::EnsureGuiApplication();
    TDVStyle style;
    TTestDoc doc(&style);
    platform::TCustomImageList list(6, 6);
    list.Add(SolidBitmap(6, 6, platform::clRed));
    list.Add(SolidBitmap(6, 6, platform::clBlue));
    TDVHTMLImageCache cache;
    TDVHTMLSaveInfo info;
    info.ImagesPrefix = "a&b";
    // The cache outlives the single writes: the first bullet saves its image, the second has the
    // same list and index and reuses that file, and the third has another index and gets a new
    // one.
    info.ImageCache = &cache;
    TDVBulletItemInfo b1, b2, b3;
    b1.ImageList = b2.ImageList = b3.ImageList = &list;
    b1.Spacing = b2.Spacing = b3.Spacing = 0;
    b3.ImageIndex = 1;
    // The ampersand in the prefix is escaped in the attribute, like other text.
    EXPECT_EQ(Html(b1, &doc, info), "<img src=\"a&amp;b1.bmp\">");
    EXPECT_EQ(Html(b2, &doc, info), "<img src=\"a&amp;b1.bmp\">");
    EXPECT_EQ(Html(b3, &doc, info), "<img src=\"a&amp;b2.bmp\">");
    EXPECT_EQ(doc.savedImages.size(), 2u);
    EXPECT_EQ(doc.lastSavedWidth, 6);
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[1].ImageIndex, 1);
}

TEST(RectItem, VerticalAlignText) {
    TDVStyle style;
    platform::TCustomImageList list(10, 18);
    TDVBulletItemInfo b;
    b.ImageList = &list;
    // Spacing counts above and below, so the height is 18 + 2 * 1 = 20, the base for the
    // percentage that follows.
    b.Spacing = 1;  // height 20
    EXPECT_EQ(b.GetVShiftCSS(style), "");
    b.VShift = 50;
    // A relative shift is a percentage of the height: 50% of 20 is 10 pixels. In absolute mode the
    // same 50 is taken as pixels.
    EXPECT_EQ(b.GetVShiftCSS(style), "vertical-align : 10px");
    b.VShiftAbs = true;
    EXPECT_EQ(b.GetVShiftCSS(style), "vertical-align : 50px");
    // With this alignment the shift is not written, although VShift is still 50.
    b.VAlign = 1;
    EXPECT_EQ(b.GetVShiftCSS(style), "");
    TDVBulletItemInfo noList;
    noList.Spacing = 0;
    // 5% of a zero height is no shift, so nothing is written instead of 0px.
    noList.VShift = 5;
    EXPECT_EQ(noList.GetVShiftCSS(style), "");  // height 0
}
