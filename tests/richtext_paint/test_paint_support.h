// Painting tests: a document on a canvas with fixed metrics (text style 0 is
// "Courier New" 10 pt, 8 pixels a character, 96 dpi, no margins) and a
// recorder of what the painter hands to the style's events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace painttest {

using namespace richtext;
using platform::TRect;

// A canvas data whose control may have the focus and that counts repaint requests.
class TTestData : public TDVCanvasFormattedData {
public:
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    // Stands in for the real focus; the painter learns of it through HasFocusInChain, so set it
    // before painting.
    bool Focused = false;
    bool HasWindow = true;
    // Rectangles in the order they were requested. They pile up over calls, so a test that checks
    // a second call clears them first.
    std::vector<TRect> Invalidated;
    int WholeInvalidations = 0, Updates = 0;
    std::vector<std::string> Hints;

    bool HasFocusInChain() override { return Focused; }
    bool HasControlWindow() override { return HasWindow; }
    void Invalidate() override { ++WholeInvalidations; }
    void Update() override { ++Updates; }
    void InvalidateRect(const TRect& r) override { Invalidated.push_back(r); }
    void ShowHintText(const std::string& hint) override { Hints.push_back(hint); }
};

// A picture that remembers the states and positions it was painted with.
class TRecordingPicture : public TDVGraphicItemInfo {
public:
    TRecordingPicture(TDVDocumentHooks* data, int w, int h)
        : TDVGraphicItemInfo(data, std::make_unique<platform::TBitmap>(w, h), 0) {}
    std::vector<uint32_t> States;
    std::vector<platform::TPoint> At;
    void Paint(int x, int y, platform::TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override {
        // One entry per call, so the size of States tells how often the picture was painted. The
        // base class still draws it, which keeps the pixels real.
        States.push_back(state);
        At.push_back(platform::Point(x, y));
        TDVGraphicItemInfo::Paint(x, y, canvas, state, style, drawItem);
    }
};

// One call of the style's text event. A partly selected piece yields two of these, the whole text
// first and then the selected fragment.
struct TextCall {
    std::string text;
    int styleNo;
    TRect rect;
    uint32_t state;
    int itemNo;
};

struct Recorder {
    std::vector<TextCall> texts;
    // Entry k here and entry k of paraBackItems come from the same event; textBacks and
    // textBackStates pair up likewise.
    std::vector<std::pair<int, TRect>> paraBacks;  // paragraph style, rectangle
    std::vector<int> paraBackItems;                // the drawing context's item
    std::vector<std::pair<int, TRect>> textBacks;
    std::vector<uint32_t> textBackStates;
    std::vector<std::pair<int, TDVPageBreakType>> pageBreaks;
    std::vector<std::pair<int, int>> checkpoints;  // y, item number
    // Handed back to the painter as doDefault. The handlers read it when they run, so a test may
    // change it after Attach.
    bool drawDefault = true;

    // The handlers keep a pointer to this recorder, so it must stay where it is and outlive any
    // painting done with the style.
    void Attach(TDVStyle& s) {
        s.OnDrawStyleText = [this](TDVStyle& st, const std::string& text, platform::TCanvas&, int styleNo,
                                   const TRect& r, uint32_t state, bool& doDefault) {
            // The item number has to be read here, while the event runs: the style's DrawingItemNo
            // is back at -1 once painting ends.
            texts.push_back({text, styleNo, r, state, st.DrawingItemNo});
            doDefault = drawDefault;
        };
        s.OnDrawParaBack = [this](TDVStyle& st, platform::TCanvas&, int paraNo, const TRect& r, bool& doDefault) {
            paraBacks.emplace_back(paraNo, r);
            paraBackItems.push_back(st.DrawingItemNo);
            doDefault = drawDefault;
        };
        // Leaves the last argument untouched, so drawDefault has no effect on text backgrounds.
        s.OnDrawTextBack = [this](TDVStyle&, platform::TCanvas&, int styleNo, const TRect& r, uint32_t state,
                                  bool&) {
            textBacks.emplace_back(styleNo, r);
            textBackStates.push_back(state);
        };
        s.OnDrawPageBreak = [this](TDVStyle&, platform::TCanvas&, int y, int, TDVPageBreakType t, bool& doDefault) {
            pageBreaks.emplace_back(y, t);
            doDefault = drawDefault;
        };
        s.OnDrawCheckpoint = [this](TDVStyle&, platform::TCanvas&, int, int y, int itemNo, int, bool,
                                    bool& doDefault) {
            checkpoints.emplace_back(y, itemNo);
            doDefault = drawDefault;
        };
    }
    // Empties the lists between two paints of one document; drawDefault and the attached handlers
    // stay.
    void Clear() {
        texts.clear();
        paraBacks.clear();
        paraBackItems.clear();
        textBacks.clear();
        textBackStates.clear();
        pageBreaks.clear();
        checkpoints.clear();
    }
    // Copies in paint order, told apart by the dvtsSelected bit; empty when nothing was drawn
    // selected.
    std::vector<TextCall> Selected() const {
        std::vector<TextCall> out;
        for (const TextCall& t : texts)
            if (t.state & dvtsSelected) out.push_back(t);
        return out;
    }
};

// Usual order: add styles and items, Format, then Select and Paint. The style is declared before
// the data, which is built on its address, so it is also destroyed after it.
struct Doc {
    TDVStyle style;
    std::unique_ptr<TTestData> data;
    Recorder rec;

    // The width is what lines wrap at: 200 pixels hold 25 characters of 8. Without recording no
    // text event is set, and the painter then leaves out the start and end bits of the states.
    explicit Doc(int width = 200, bool record = true) {
        TFontInfo& f = style.TextStyles().Items(0);
        f.FontName = "Courier New";
        f.Size = 10;
        data = std::make_unique<TTestData>(&style);
        data->AreaWidth = width;
        data->AreaHeight = 400;
        if (record) rec.Attach(style);
    }
    TParaInfo& AddPara(int& paraNo) {
        TParaInfo& p = style.ParaStyles().Add();
        paraNo = style.ParaStyles().Count() - 1;
        return p;
    }
    int AddTextStyle(const std::string& font = "Courier New") {
        TFontInfo& f = style.TextStyles().Add();
        f.FontName = font;
        f.Size = 10;
        return style.TextStyles().Count() - 1;
    }
    // With paraNo -1 the text goes on in the line of the item before it.
    void Text(const std::string& s, int paraNo = 0, int styleNo = 0) {
        data->AddTextItem(s, styleNo, TDVTag{}, paraNo);
    }
    TRecordingPicture* Picture(int paraNo = -1, int w = 20, int h = 12) {
        auto p = std::make_unique<TRecordingPicture>(data.get(), w, h);
        p->StyleNo = dvsPicture;
        p->ParaNo = paraNo;
        // Taken before the move, which empties p. The data owns the picture from then on, so the
        // pointer must not be deleted or used after the document is gone.
        TRecordingPicture* raw = p.get();
        data->AddItem("", std::move(p));
        return raw;
    }
    void Format() { data->Format(); }
    // The piece belongs to the current layout: another Format frees it, so copy what is needed
    // later. The index is not checked here.
    TDVDrawLineInfo& D(int i) { return *data->DrawLines.Items(i); }
    int Count() { return data->DrawLines.Count(); }
    // Paints the whole area into a white bitmap of w x h.
    void Paint(platform::TBitmap& bmp, int scrollY = 0) {
        // White everywhere first, so that pixel tests can tell ink from background and a bitmap
        // painted twice keeps nothing of the first pass.
        bmp.Canvas().Brush().Style = platform::TBrushStyle::bsSolid;
        bmp.Canvas().Brush().Color = platform::clWhite;
        bmp.Canvas().FillRect(TRect(0, 0, bmp.Width(), bmp.Height()));
        // Set on every call, so an offset a test stored earlier is replaced, by 0 unless scrollY
        // is given.
        data->VScrollOffset = scrollY;
        data->PaintDrawLines(bmp.Canvas(), TRect(0, 0, bmp.Width(), bmp.Height()), 0, 0, false, false, false,
                             false);
    }
    void Paint(int w = 200, int h = 200) {
        platform::TBitmap bmp(w, h);
        Paint(bmp);
    }
    // Selection in draw-item coordinates.
    void Select(int startNo, int startOffs, int endNo, int endOffs) {
        // Offsets count from 1 and stand before a character: in "Hello", 2 to 4 selects "el", and
        // 6 is after the last letter. The values are stored as given, neither ordered nor limited,
        // so tests can pass reversed or stale ends. A new Format can renumber the pieces, so
        // select after it.
        data->FirstDrawItemNo = startNo;
        data->FirstDrawItemOffs = startOffs;
        data->LastDrawItemNo = endNo;
        data->LastDrawItemOffs = endOffs;
    }
};

}  // namespace painttest
