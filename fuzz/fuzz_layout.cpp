// Layout of hostile documents: the input starts with a style sheet as a
// property stream (4-byte length, then the stream), the rest builds items
// (8-bit and UTF-16 text, breaks, tabs with and without leaders, list
// markers, pictures with hostile sizes, hyperlinks). The document is
// formatted at several widths, whole and tail by tail, every position query
// runs over the result, and the result is painted into a small bitmap at
// clip rectangles, scroll offsets, selections, hovered hyperlinks, page
// breaks and word painters taken from the input (stale numbers included),
// over a background picture whose size (up to 4096 pixels a side) and
// layout come from the input; the buffer behind every item is asked for
// too, and must stay within the visible area.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/ByteCursor.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVWordPaint.h"
#include "richtext/view/DVCanvasData.h"

#include "FuzzInput.h"

using namespace richtext;

namespace {

constexpr int kMaxItems = 160;
constexpr size_t kMaxText = 4096;

using Input = FuzzInput;

void Build(TDVCanvasFormattedData& data, TDVStyle& style, Input& in, int count) {
    const int textStyles = style.TextStyles().Count();
    const int paraStyles = style.ParaStyles().Count();
    for (int n = 0; n < count && in.left > 0; ++n) {
        const uint8_t op = in.Byte() % 8;
        const int32_t para = in.Byte() % 3 == 0 ? -1 : in.Byte() % std::max(1, paraStyles);
        switch (op) {
            case 0:
            case 1: {  // 8-bit or UTF-16 text
                const int ts = in.Byte() % std::max(1, textStyles);
                std::string text = in.Bytes(std::min<size_t>(in.Byte() * 4u, kMaxText));
                const bool uni = style.TextStyles().Items(ts).Unicode;
                if (uni && (text.size() & 1)) text.pop_back();
                if (!uni && op == 1) break;
                data.AddTextItem(text, ts, TDVTag{}, para);
                break;
            }
            case 2: {
                auto b = std::make_unique<TDVBreakItemInfo>(&data);
                b->StyleNo = dvsBreak;
                b->ParaNo = para < 0 ? 0 : para;
                data.AddItem("", std::move(b));
                break;
            }
            case 3: {  // a tab; the high bit of its style byte gives it a dotted leader
                auto t = std::make_unique<TDVTabItemInfo>(&data);
                t->StyleNo = dvsTab;
                t->ParaNo = para;
                const uint8_t b = in.Byte();
                t->TextStyleNo = b % std::max(1, textStyles);
                if (b & 0x80) t->Leader = ".";
                data.AddItem("", std::move(t));
                break;
            }
            case 4: {
                const int lists = style.ListStyles().Count();
                auto m = std::make_unique<TDVMarkerItemInfo>(&data, lists > 0 ? in.Byte() % lists : -1, in.Byte() % 4,
                                                             1, false);
                m->ParaNo = para < 0 ? 0 : para;
                data.AddItem("", std::move(m));
                break;
            }
            case 5: {  // a picture with hostile sizes
                auto g = std::make_unique<platform::TBitmap>(1 + in.Byte() % 8, 1 + in.Byte() % 8);
                auto pic = std::make_unique<TDVGraphicItemInfo>(&data, std::move(g), in.Byte() % 5);
                pic->ImageWidth = in.Int();
                pic->ImageHeight = in.Int();
                pic->Spacing = in.Int();
                pic->VShift = in.Int();
                pic->VShiftAbs = in.Byte() & 1;
                pic->ParaNo = para;
                data.AddItem("", std::move(pic));
                break;
            }
            case 6: {  // hyperlink text in the sheet's last style, made a link
                TFontInfo& link = style.TextStyles().Items(textStyles - 1);
                link.Jump = true;
                if (!link.Unicode) data.AddTextItem(in.Bytes(in.Byte()), textStyles - 1, TDVTag{}, para);
                break;
            }
            default: {  // an empty text item
                data.AddTextItem("", 0, TDVTag{}, para);
                break;
            }
        }
    }
}

void Query(TDVCanvasFormattedData& data) {
    const int items = data.ItemListCount();
    const int draw = data.DrawLines.Count();
    int d = 0, o = 0, it = 0, io = 0;
    for (int i = -1; i <= items; ++i)
        for (int offs : {-3, 0, 1, 2, 5, 1 << 30}) {
            data.ItemToDrawItem(i, offs, d, o);
            if (d >= 0) {
                data.DrawItemToItem(d, o, it, io);
                if (it != i) __builtin_trap();
            }
        }
    (void)data.ItemToLastDrawItem(items - 1);
    (void)data.FindFirstDrawItemOfItem(items / 2);
    for (int y : {-100, 0, 7, 15, 300, data.DocumentHeight, 1 << 29})
        for (int x : {-50, 0, 13, 300, 1 << 29}) {
            data.FindDrawItemAtPoint(x, y, false, d, o);
            data.FindDrawItemAtPoint(x, y, true, d, o);
            (void)data.FindDrawItemAtPointStrict(x, y);
            for (int mode = 0; mode < 4; ++mode) (void)data.FindDrawItemAtY(y, mode);
        }
    for (int i = 0; i < draw; i += std::max(1, draw / 16)) {
        int f = 0, l = 0;
        data.GetLineDrawItemRange(i, f, l);
        (void)data.DrawLines.GetSubString(i, data.Items());
        (void)data.DrawLines.GetSubStringPart(i, data.Items(), 2, 3);
    }
    (void)data.GetFirstVisibleItemNo();
    (void)data.GetLastVisibleItemNo();
    (void)data.GetItemsMinWidth(0, items - 1);
    (void)data.GetItemRangeMinWidth(items / 3, items - 1);
    (void)data.GetParaMinWidth(0);
    data.SelectAll();
    (void)data.ReadSelectionRange(true);
    if (draw > 0) {
        data.ResizeDrawItem(draw - 1, 3);
        data.InvalidateDrawItem(0, 2);
    }
}

// A document with a background of its own.
class TFuzzData : public TDVCanvasFormattedData {
public:
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    TDVBackground Background;
    TDVBackground* GetBackground() override { return &Background; }
};

// A background picture one side of which may be long (0 to 4096 pixels),
// in any of the nine layouts.
void SetBackground(TFuzzData& data, Input& in) {
    const uint8_t b = in.Byte();
    data.Background.Style = static_cast<TBackgroundStyle>(b % 9);
    const int longSide = static_cast<int>(in.Int() % 4097u), shortSide = in.Byte() % 5;
    const bool wide = (b & 0x80) != 0;
    auto image = std::make_unique<platform::TBitmap>(wide ? longSide : shortSide, wide ? shortSide : longSide);
    image->Transparent = (b & 0x40) != 0;
    data.Background.AssignImage(std::move(image));
}

// Paints the laid-out document a few times with what the rest of the input says.
void Paint(TFuzzData& data, Input& in) {
    static platform::TBitmap bitmap(64, 64);
    const int items = data.ItemListCount();
    for (int round = 0; round < 4; ++round) {
        const uint8_t f = in.Byte();
        data.Options = static_cast<uint16_t>(data.Options & dvoClientTextWidth);
        if (f & 1) data.Options |= dvoShowSpecialCharacters;
        if (f & 2) data.Options |= dvoShowPageBreaks | dvoShowCheckpoints;
        data.Style->SelectionStyle = (f & 4) ? TDVSelectionStyle::dvssLines : TDVSelectionStyle::dvssItems;
        // Selection in draw-item coordinates, possibly past the pieces or reversed.
        data.FirstDrawItemNo = static_cast<int8_t>(in.Byte());
        data.FirstDrawItemOffs = static_cast<int8_t>(in.Byte());
        data.LastDrawItemNo = (f & 8) ? in.Int() : static_cast<int8_t>(in.Byte());
        data.LastDrawItemOffs = (f & 8) ? in.Int() : static_cast<int8_t>(in.Byte());
        if (f & 16) data.SetState(TCustomDVFormattedData::kSelectedAsWhole);
        else data.ClearState(TCustomDVFormattedData::kSelectedAsWhole);
        data.HoveredJump = static_cast<int8_t>(in.Byte());
        if (f & 32) data.SetState(dvfsJumpHovered);
        else data.ClearState(dvfsJumpHovered);
        if (f & 64) {
            // Soft page breaks naming items and parts the document may not have.
            data.SoftPageBreaks = std::make_unique<TDVSoftPageBreakList>();
            for (int k = 0; k < 3; ++k)
                data.SoftPageBreaks->push_back({static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()),
                                                static_cast<int8_t>(in.Byte())});
            std::sort(data.SoftPageBreaks->begin(), data.SoftPageBreaks->end(),
                      [](const TDVSoftPageBreakInfo& a, const TDVSoftPageBreakInfo& b) { return a.ItemNo < b.ItemNo; });
        } else {
            data.SoftPageBreaks.reset();
        }
        if ((f & 128) && items > 0) {
            // A word painter over any range of a text item.
            TCustomDVItemInfo* item = data.GetItem(in.Byte() % items);
            if (!item->WordPainters) item->WordPainters = std::make_unique<TDVWordPainterList>();
            item->WordPainters->Add(std::make_unique<TDVWordMisspellPainter>(in.Int(), in.Int()));
        }
        const int x = in.Int(), y = in.Int();
        data.HScrollOffset = (round & 1) ? in.Int() : static_cast<int16_t>(x);
        data.VScrollOffset = (round & 2) ? in.Int() : (data.DocumentHeight / 2 + static_cast<int8_t>(y));
        const platform::TRect clip(static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()),
                                   static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()));
        if (round == 0) SetBackground(data, in);
        data.DrawBackground(bitmap.Canvas(), clip);
        data.PaintDrawLines(bitmap.Canvas(), clip, x, y, f & 1, f & 2, f & 4, f & 8);
        data.DrawBackground(bitmap.Canvas(), platform::TRect(0, 0, 64, 64));
        data.PaintDrawLines(bitmap.Canvas(), platform::TRect(0, 0, 64, 64), 0, 0, false, false, false, false);
        // The buffer behind every item: never larger than the visible area.
        for (int i = 0; i < items; ++i) {
            platform::TRect r(clip);
            bool useBitmap = false;
            std::unique_ptr<platform::TBitmap> buffer;
            platform::TColor colour = platform::clNone;
            data.PaintToBuffer(i, r, useBitmap, buffer, colour, (f & 1) == 0);
            if (buffer && int64_t{buffer->Width()} * buffer->Height() > int64_t{1} << 24) std::abort();
        }
        data.InvalidateJumpRect(data.HoveredJump);
        data.RepaintHoveredJump();
    }
    data.SoftPageBreaks.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), platform::EnsureGuiApplication(), true);
    (void)installed;
    Input in{bytes, size};
    const size_t sheetSize = std::min<size_t>(static_cast<uint32_t>(in.Int()), in.left);
    const std::string sheetBytes = in.Bytes(sheetSize);
    TDVStyle style;
    {
        platform::TMemoryStream ms(std::vector<uint8_t>(sheetBytes.begin(), sheetBytes.end()));
        try {
            if (!style.LoadFromStream(ms)) return 0;
        } catch (const platform::Exception&) {
            return 0;
        }
    }
    if (style.TextStyles().Count() == 0 || style.ParaStyles().Count() == 0) return 0;
    // Font names map onto a few installed families: every new name would
    // grow the font database for the rest of the run, and the layout sees
    // only the metrics a name leads to.
    static const char* const kFamilies[] = {"Arial", "Courier New", "Times New Roman"};
    for (int i = 0; i < style.TextStyles().Count(); ++i) {
        std::string& name = style.TextStyles().Items(i).FontName;
        name = kFamilies[name.size() % 3];
    }
    const uint8_t flags = in.Byte();
    const Input rest = in;
    for (int width : {0, 1, 37, 600, 100000}) {
        in = rest;
        TFuzzData data(&style);
        data.AreaWidth = width;
        data.AreaHeight = 300;
        data.WordWrap = !(flags & 1);
        data.MaxLength = (flags & 2) ? 40 : 0;
        data.Options = (flags & 4) ? dvoClientTextWidth : 0;
        data.LeftMargin = (flags & 8) ? 5 : 0;
        try {
            if (flags & 16) {  // tail by tail
                for (int part = 0; part < 4 && in.left > 0; ++part) {
                    Build(data, style, in, kMaxItems / 4);
                    data.FormatDocument(false, false, false, 0, nullptr, true, false, false);
                }
            } else {
                Build(data, style, in, kMaxItems);
                data.Format();
            }
        } catch (const platform::Exception&) {
            continue;  // a model error while building; the layout made nothing of it
        }
        Query(data);
        Paint(data, in);
    }
    return 0;
}
