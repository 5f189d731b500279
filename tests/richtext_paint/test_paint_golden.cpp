// A whole document painted into a bitmap and compared with its golden: a
// heading, justified paragraphs with a background and a border, a list, a
// right-aligned line, a centred picture, a break and a tab.
#include "EndToEndDoc.h"
#include "Golden.h"
#include "test_paint_support.h"

using namespace painttest;

namespace {

constexpr int kWidth = 400;

TEST(PaintGolden, EndToEndDocumentPaintedWhole) {
    Doc doc(kWidth, false);
    TDVStyle& st = doc.style;
    doc.data->LeftMargin = doc.data->RightMargin = 8;
    doc.data->TopMargin = doc.data->BottomMargin = 6;
    const testsupport::EndToEndStyles s = testsupport::AddEndToEndStyles(st);
    const int link = doc.AddTextStyle();
    st.TextStyles().Items(link).Jump = true;
    st.TextStyles().Items(link).Color = 0xC00000;
    st.TextStyles().Items(link).Style = platform::TFontStyles{platform::fsUnderline};
    TParaInfo& just = st.ParaStyles().Items(s.justP);
    just.SpaceBefore = just.SpaceAfter = 4;
    just.Background.Color = 0xE0F0FF;
    just.Background.BorderOffsets.SetAll(3);
    just.Border.Style = TDVBorderStyle::dvbSingle;
    just.Border.Color = 0x806040;
    just.Border.BorderOffsets.SetAll(4);
    TParaInfo& centre = st.ParaStyles().Items(s.centreP);
    centre.Border.Style = TDVBorderStyle::dvbDouble;
    centre.Border.Color = 0x008000;
    st.ParaStyles().Items(s.listP).Background.Color = 0xF0F0F0;

    testsupport::AddEndToEndOpening(*doc.data, s);
    doc.Text("Right-aligned with a ", s.rightP);
    doc.Text("hyperlink", -1, link);
    testsupport::AddEndToEndClosing(*doc.data, s);
    doc.Format();

    platform::TBitmap bmp(kWidth, doc.data->DocumentHeight);
    doc.Paint(bmp);
    EXPECT_TRUE(testsupport::MatchesGolden(bmp, "paint_endtoend.png"));
}

}  // namespace
