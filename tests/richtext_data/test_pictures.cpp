// Picture, hot picture and control items: sizes, splitting over pages, RTF
// and HTML output, printing into bitmaps, controls at a percentage of the
// document width and the routing of their notifications.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "DataTestDocs.h"
#include "platform/gfx/Jpeg.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

using namespace datatest;
using platform::TMemoryStream;

namespace {

// One cut of a multi-page piece with no footnotes in play. The model only
// hands the page's footnote list on (the printing layout defines it); a
// picture never touches it, so an empty slot that is never destroyed does.
bool CutAt(TDVMultiDrawItemInfo& multi, int32_t room, const TDVResolutionInfo& r) {
    static auto* const noNotes = new std::unique_ptr<TDVFootnoteRefList>();
    int32_t free = 0;
    return multi.SplitAt(room, r, false, *noNotes, free, false);
}

std::unique_ptr<platform::TBitmap> Bitmap(int w, int h, TColor color = platform::clWhite) {
    auto b = std::make_unique<platform::TBitmap>(w, h);
    b->Canvas().Brush().Color = color;
    b->Canvas().FillRect(platform::TRect(0, 0, w, h));
    return b;
}

std::unique_ptr<platform::TMetafile> Metafile(int w, int h) {
    const std::vector<uint8_t> wmf = MakeBitmapPlaceableWMF(platform::TBitmap(w, h));
    TMemoryStream ms;
    ms.WriteBuffer(wmf.data(), static_cast<int64_t>(wmf.size()));
    ms.SetPosition(0);
    auto mf = std::make_unique<platform::TMetafile>();
    mf->LoadFromStream(ms);
    return mf;
}

// An enhanced metafile that is only its header, framed w x h hundredths of
// a millimetre.
std::unique_ptr<platform::TMetafile> EnhancedMetafile(int32_t w, int32_t h) {
    std::vector<uint8_t> b(88, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 1);    // EMR_HEADER
    put(4, 88);
    put(32, static_cast<uint32_t>(w));
    put(36, static_cast<uint32_t>(h));
    put(40, 0x464D4520u);  // " EMF"
    TMemoryStream ms;
    ms.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
    ms.SetPosition(0);
    auto mf = std::make_unique<platform::TMetafile>();
    mf->LoadFromStream(ms);
    return mf;
}

std::string Rtf(const platform::TGraphic* g, int w, int h, uint32_t options, double twipsPerPixel = 15.0) {
    TMemoryStream ms;
    WritePictureRTF(ms, g, w, h, nullptr, options, twipsPerPixel);
    return ms.AsString();
}

std::string Html(TDVGraphicItemInfo& item, TCustomDVData& doc, TDVHTMLSaveInfo& info) {
    TMemoryStream ms;
    item.WriteHTML(ms, &doc, 0, "", info);
    return ms.AsString();
}

}  // namespace

TEST(PictureSplit, PiecesOverPages) {
    TDVStyle style;
    TRoot doc;
    doc.Style = &style;
    TDVGraphicItemInfo pic(&doc, Bitmap(40, 300), 0);
    pic.MinHeightOnPage = 50;
    pic.Spacing = 1;
    const TDVResolutionInfo same{96, 96, 96, 96};
    struct Row {
        int room;
        bool canSplit;
    };
    const Row rows[] = {{120, true}, {40, false}, {52, true}, {251, false}, {303, true}, {0, false}};
    for (const Row& r : rows) {
        auto info = pic.CreatePrintingDrawItem(&doc, same);
        auto* multi = dynamic_cast<TDVMultiImagePrintInfo*>(info.get());
        ASSERT_NE(multi, nullptr);
        EXPECT_EQ(multi->CanSplitFirst(r.room, same, false, false, false), r.canSplit) << r.room;
    }
    auto info = pic.CreatePrintingDrawItem(&doc, same);
    auto* multi = static_cast<TDVMultiImagePrintInfo*>(info.get());
    EXPECT_EQ(multi->Height, 302);
    try {
        CutAt(*multi, 120, same);
        ADD_FAILURE() << "no error";
    } catch (const EDocViewError& e) {
        EXPECT_STREQ(e.what(), "Internal printing error");
    }
    ASSERT_TRUE(multi->InitSplit(same));
    ASSERT_TRUE(CutAt(*multi, 120, same));
    ASSERT_EQ(multi->PartsList.size(), 2u);
    EXPECT_EQ(multi->GetPart(0)->GetImgHeight(), 118);
    EXPECT_EQ(multi->GetPart(0)->Height, 120);
    EXPECT_EQ(multi->GetPart(1)->GetImgTop(), 118);
    EXPECT_EQ(multi->GetPart(1)->GetImgHeight(), 182);
    // Too little left for a second cut.
    EXPECT_FALSE(CutAt(*multi, 40, same));

    // A stretched picture and a metafile are never split.
    pic.ImageHeight = 200;
    EXPECT_EQ(dynamic_cast<TDVMultiImagePrintInfo*>(pic.CreatePrintingDrawItem(&doc, same).get()), nullptr);
    TDVGraphicItemInfo wmf(&doc, Metafile(40, 300), 0);
    wmf.MinHeightOnPage = 50;
    EXPECT_EQ(dynamic_cast<TDVMultiImagePrintInfo*>(wmf.CreatePrintingDrawItem(&doc, same).get()), nullptr);
}

TEST(PictureRtf, ScalingFormsAndSizes) {
    auto bmp = Bitmap(100, 40);
    const std::string scaled = Rtf(bmp.get(), 50, 0, 0);
    EXPECT_EQ(scaled.rfind("{\\pict\\picscalex50\\dibitmap0\\wbmwidthbytes300\\picw100\\pich40\\picwgoal1500"
                           "\\pichgoal600 ",
                           0),
              0u)
        << scaled.substr(0, 80);
    EXPECT_EQ(scaled.back(), '}');

    // A one-row bitmap: the row size, not the width.
    auto row = Bitmap(3, 1);
    EXPECT_NE(Rtf(row.get(), 0, 0, 0).find("\\wbmwidthbytes12\\picw3\\pich1"), std::string::npos);

    // A placeable metafile: its extents in hundredths of a millimetre, and
    // its natural width for the scale.
    auto mf = Metafile(96, 48);
    const std::string wmf = Rtf(mf.get(), 48, 96, 0);
    EXPECT_NE(wmf.find("{\\pict\\picscalex50\\picscaley200\\wmetafile8\\picw2540\\pich1270 "), std::string::npos)
        << wmf.substr(0, 80);

    // Metafile scales at 192 dots per inch (7.5 twips per pixel), where a
    // metafile's extents and its pixel size differ. A plain metafile is
    // scaled against its extents; an enhanced one is always written as it is
    // and so scaled against its pixel size, also when conversion is asked.
    // A natural width that comes to 0 writes no scale.
    auto emf = EnhancedMetafile(2540, 1270);
    auto tiny = Metafile(1, 1);
    struct MetafileRow {
        const char* name;
        const platform::TGraphic* graphic;
        int imageWidth;
        uint32_t options;
        double twipsPerPixel;
        const char* start;
    };
    const MetafileRow metafileRows[] = {
        {"plain", mf.get(), 48, 0, 7.5, "{\\pict\\picscalex25\\wmetafile8\\picw2540\\pich1270 "},
        {"enhanced", emf.get(), 48, 0, 7.5, "{\\pict\\picscalex50\\emfblip\\picw2540\\pich1270 "},
        {"enhanced, conversion asked", emf.get(), 48, dvrtfSaveEMFAsWMF, 7.5,
         "{\\pict\\picscalex50\\emfblip\\picw2540\\pich1270 "},
        {"natural width 0", tiny.get(), 10, 0, 40.0, "{\\pict\\wmetafile8\\picw26\\pich26 "},
    };
    for (const MetafileRow& r : metafileRows) {
        const std::string out = Rtf(r.graphic, r.imageWidth, 0, r.options, r.twipsPerPixel);
        EXPECT_EQ(out.rfind(r.start, 0), 0u) << r.name << ": " << out.substr(0, 60);
    }

    // JPEG: its own form only when asked; otherwise a metafile of the drawing.
    platform::TJPEGImage jpg;
    jpg.Assign(*Bitmap(8, 4, platform::clRed));
    EXPECT_NE(Rtf(&jpg, 0, 0, dvrtfSaveJpegAsJpeg).find("\\jpegblip\\picw8\\pich4 "), std::string::npos);
    EXPECT_NE(Rtf(&jpg, 0, 0, 0).find("\\wmetafile1\\picw8\\pich4 "), std::string::npos);
    EXPECT_NE(Rtf(&jpg, 0, 0, dvrtfSaveBitmapDefault).find("\\dibitmap0"), std::string::npos);

    // Binary data.
    const std::string bin = Rtf(row.get(), 0, 0, dvrtfSavePicturesBinary);
    EXPECT_NE(bin.find("{\\bin52 "), std::string::npos);

    // No picture: nothing.
    EXPECT_EQ(Rtf(nullptr, 10, 10, 0), "");
}

TEST(PictureItem, WithoutGraphicHasNoSizeAndDrawsNothing) {
    TDVStyle style;
    TRoot doc;
    doc.Style = &style;
    TDVGraphicItemInfo pic(&doc);
    pic.ImageWidth = 30;
    EXPECT_EQ(pic.GetWidth(style), 0);
    EXPECT_EQ(pic.GetHeight(style), 0);
    EXPECT_EQ(pic.GetMinWidth(nullptr, nullptr, &doc), 0);
    platform::TBitmap canvasBmp(20, 20);
    pic.Paint(0, 0, canvasBmp.Canvas(), dvidsSelected, style, nullptr);
    EXPECT_EQ(canvasBmp.Canvas().Pixels(0, 0) & 0xFFFFFF, platform::clWhite);
    TMemoryStream ms;
    TDVRTFSaveInfo info;
    pic.WriteRTF(ms, &doc, 0, "", info);
    EXPECT_EQ(ms.Size(), 0);

    TDVControlItemInfo ctl(&doc);
    EXPECT_EQ(ctl.GetWidth(style), 0);
    EXPECT_EQ(ctl.GetHeight(style), 0);
    EXPECT_FALSE(ctl.PrintToBitmap(canvasBmp, false, &doc, nullptr, -1, TDVColorMode::dvcmColor));
}

// Sizes at the top of the 32-bit range: frames and printed rectangles end at
// the largest coordinate instead of wrapping round to negative ones.
TEST(PictureItem, HugeSizesPaintAndPrintWithinRange) {
    TDVStyle style;
    style.SelColor = platform::clBlue;
    style.InactiveSelColor = platform::clBlue;
    TDVGraphicItemInfo pic(nullptr, Bitmap(4, 4, platform::clRed), 0);
    pic.ImageWidth = INT_MAX;
    pic.Spacing = 1;
    TDVControlItemInfo ctl(nullptr, std::make_unique<TFakeControl>(INT_MAX, 6), 0);
    struct Row {
        const char* name;
        std::function<void(platform::TCanvas&)> draw;
        int x, y;  // a pixel that must take the colour
        TColor color;
    };
    const TDVResolutionInfo same;
    const Row rows[] = {
        {"selected picture", [&](platform::TCanvas& c) { pic.Paint(3, 0, c, dvidsSelected, style, nullptr); }, 15,
         0, platform::clBlue},
        {"selected control", [&](platform::TCanvas& c) { ctl.Paint(3, 0, c, dvidsSelected, style, nullptr); }, 15, 0,
         platform::clBlue},
        {"printed picture",
         [&](platform::TCanvas& c) {
             pic.Print(c, 3, 0, 20, false, false, same, style, nullptr, TDVColorMode::dvcmColor, nullptr);
         },
         15, 2, platform::clRed},
    };
    for (const Row& r : rows) {
        platform::TBitmap out(20, 8);
        out.Canvas().Brush().Color = platform::clWhite;
        out.Canvas().FillRect(platform::TRect(0, 0, 20, 8));
        r.draw(out.Canvas());
        EXPECT_EQ(out.Canvas().Pixels(r.x, r.y) & 0xFFFFFF, r.color) << r.name;
    }
}

TEST(PictureItem, SizesPropertiesAndCopy) {
    TDVStyle style;
    TDVGraphicItemInfo pic(nullptr, Bitmap(20, 10), 2);
    EXPECT_EQ(pic.StyleNo, dvsPicture);
    EXPECT_EQ(pic.GetWidth(style), 22);
    pic.ImageWidth = 40;
    pic.Spacing = 3;
    EXPECT_EQ(pic.GetWidth(style), 46);
    EXPECT_EQ(pic.GetHeight(style), 16);
    const TDVResolutionInfo dbl{96, 96, 192, 192};
    EXPECT_EQ(pic.GetMinWidth(&dbl, nullptr, nullptr), 92);
    pic.ImageWidth = 0x7FFFFFFF;
    EXPECT_EQ(pic.GetWidth(style), 0x7FFFFFFF);  // clamped, not wrapped
    pic.ImageWidth = 40;

    auto* bmp = static_cast<platform::TBitmap*>(pic.Image.get());
    bmp->Transparent = true;
    bmp->SetTransparentColor(platform::clRed);
    pic.Alt = "a";
    TMemoryStream ms;
    pic.SaveDVFExtraProperties(ms);
    EXPECT_EQ(pic.GetDVFExtraPropertyCount(), 6);  // spacing, width, transparent, tmode, tcolor, alt
    const std::string lines = ms.AsString();
    EXPECT_NE(lines.find("transparent=1"), std::string::npos);
    EXPECT_NE(lines.find("tmode=1"), std::string::npos);
    EXPECT_NE(lines.find("tcolor=255"), std::string::npos);

    auto copy = DuplicateItem(pic, nullptr, false);
    auto* c = dynamic_cast<TDVGraphicItemInfo*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Image, nullptr);
    EXPECT_NE(c->Image.get(), pic.Image.get());
    EXPECT_EQ(c->Image->Width(), 20);
    EXPECT_EQ(c->Alt, "a");

    // Hot pictures are hyperlinks; items of both kinds come from the registry.
    TDVHotGraphicItemInfo hot(nullptr, Bitmap(2, 2), 0);
    EXPECT_EQ(hot.StyleNo, dvsHotPicture);
    EXPECT_TRUE(hot.GetStyledBoolProperty(2, style));
    EXPECT_FALSE(pic.GetStyledBoolProperty(2, style));
    RegisterStandardItemTypes();
    EXPECT_NE(dynamic_cast<TDVGraphicItemInfo*>(CreateItemByStyleNo(dvsPicture, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<TDVControlItemInfo*>(CreateItemByStyleNo(dvsComponent, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<TDVMarkerItemInfo*>(CreateItemByStyleNo(dvsListMarker, nullptr).get()), nullptr);
}

TEST(PictureItem, HtmlEscapesAltAndLocation) {
    TDVStyle style;
    TRoot doc;
    doc.Style = &style;
    TDVGraphicItemInfo pic(&doc, Bitmap(4, 4), 1);
    pic.Alt = "a \"b\" <c>";
    pic.ImageFileName = "/data/x&y\".bmp";
    TDVHTMLSaveInfo info;
    info.Path = "/data/page.htm";
    info.SaveOptions = 4096;
    const std::string html = Html(pic, doc, info);
    EXPECT_EQ(html, "<img align=middle alt=\"a &quot;b&quot; &lt;c&gt;\" hspace=1 vspace=1 "
                    "src=\"x&amp;y&quot;.bmp\">")
        << html;
}

TEST(PictureItem, PrintToBitmapStretchesOrCuts) {
    TDVStyle style;
    TDVGraphicItemInfo pic(nullptr, Bitmap(10, 20, platform::clRed), 0);
    platform::TBitmap out(10, 20);
    EXPECT_TRUE(pic.PrintToBitmap(out, false, nullptr, nullptr, -1, TDVColorMode::dvcmColor));
    EXPECT_EQ(out.Canvas().Pixels(5, 5) & 0xFFFFFF, platform::clRed);

    // A piece of a multi-page picture starts at the piece's top.
    auto* img = static_cast<platform::TBitmap*>(pic.Image.get());
    img->Canvas().Brush().Color = platform::clBlue;
    img->Canvas().FillRect(platform::TRect(0, 10, 10, 20));
    pic.MinHeightOnPage = 5;
    const TDVResolutionInfo same;
    auto info = pic.CreatePrintingDrawItem(nullptr, same);
    auto* multi = static_cast<TDVMultiImagePrintInfo*>(info.get());
    ASSERT_TRUE(multi->InitSplit(same));
    ASSERT_TRUE(CutAt(*multi, 12, same));
    platform::TBitmap piece(10, 10);
    pic.PrintToBitmap(piece, false, nullptr, multi, 1, TDVColorMode::dvcmColor);
    EXPECT_EQ(piece.Canvas().Pixels(5, 5) & 0xFFFFFF, platform::clBlue);
}

TEST(ControlItem, PercentWidthMovesAndNotifications) {
    TDVStyle style;
    TRoot root;
    root.Style = &style;
    root.AddStyledText("x", 0, 0);
    TNested cell(&root, 0);
    auto control = std::make_unique<TFakeControl>(50, 20);
    TFakeControl* fake = control.get();
    auto item = std::make_unique<TDVControlItemInfo>(&cell, std::move(control), 0);
    TDVControlItemInfo* ctl = item.get();
    ctl->PercentWidth = 50;
    cell.AddItem("ctl", std::move(item));
    EXPECT_FALSE(fake->visible);  // hidden until placed

    TDVDrawLineInfo drawItem;
    int spacing = 0;
    ctl->AdjustToDocWidthEx(400, &drawItem, nullptr, false, spacing);
    EXPECT_EQ(fake->width, 198);
    EXPECT_EQ(drawItem.Width, 200);
    EXPECT_EQ(drawItem.Height, 22);
    EXPECT_EQ(spacing, 1);
    EXPECT_EQ(ctl->GetMinWidth(nullptr, nullptr, &cell), 20);
    // Printing leaves the control's own width alone.
    ctl->AdjustToDocWidthEx(100, &drawItem, nullptr, true, spacing);
    EXPECT_EQ(fake->width, 198);
    EXPECT_EQ(drawItem.Width, 50);

    ctl->MoveTo(10, 20000, true);
    EXPECT_EQ(fake->left, 11);
    EXPECT_EQ(fake->tag, 20001);
    EXPECT_EQ(fake->top, 10000);
    EXPECT_TRUE(fake->visible);
    EXPECT_EQ(cell.FindControlItemNo(fake), 0);

    // Notifications and saving go to the outermost document.
    ctl->MovingToUndoList(0, &cell);
    EXPECT_EQ(fake->parent, nullptr);
    std::string text;
    ctl->GetPlainText(text, &cell, 0, 80, false);
    EXPECT_EQ(text, "ctl");
    TMemoryStream ms;
    TDVHTMLSaveInfo info;
    ctl->WriteHTML(ms, &cell, 0, "", info);
    EXPECT_EQ(ms.AsString(), "<b>ctl</b>");
    EXPECT_EQ(root.events, (std::vector<std::string>{"root:control1", "root:component", "root:component"}));

    platform::TBitmap out(10, 10);
    EXPECT_TRUE(ctl->PrintToBitmap(out, false, &cell, nullptr, -1, TDVColorMode::dvcmColor));
    EXPECT_EQ(out.Width(), 198);  // enlarged to the control's image
    EXPECT_EQ(out.Canvas().Pixels(25, 10) & 0xFFFFFF, platform::clRed);
}

TEST(DocControls, WidgetControlAsDocumentControl) {
    platform::EnsureGuiApplication();
    platform::TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto button = std::make_unique<platform::TButton>(&form);
    button->SetBounds(5, 5, 80, 24);
    button->SetCaption("OK");
    platform::TWidgetDocControl control(std::move(button), "TButton");
    EXPECT_EQ(control.ClassName(), "TButton");
    EXPECT_EQ(control.Width(), 80);
    EXPECT_TRUE(control.IsWindowed());
    control.SetTag(-50000);
    platform::UpdateControlTop(control);
    EXPECT_EQ(control.Top(), -10000);
    control.SetParentView(nullptr);
    control.SetParentView(&form);
    EXPECT_EQ(control.ParentView(), &form);
    auto image = control.DrawImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 80);
    EXPECT_EQ(image->Height(), 24);
}
