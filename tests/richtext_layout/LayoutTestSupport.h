// A document on a canvas with fixed metrics: text style 0 is "Courier New"
// 10 pt (8 pixels a character, ascent 11, descent 4), 96 dpi, no margins.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace layouttest {

using namespace richtext;

struct Doc {
    TDVStyle style;
    std::unique_ptr<TDVCanvasFormattedData> data;

    explicit Doc(int width = 80) {
        TFontInfo& f = style.TextStyles().Items(0);
        f.FontName = "Courier New";
        f.Size = 10;
        data = std::make_unique<TDVCanvasFormattedData>(&style);
        data->AreaWidth = width;
        data->AreaHeight = 400;
    }
    // A new paragraph style (copy of style 0) for a test to change.
    TParaInfo& AddPara(int& paraNo) {
        TParaInfo& p = style.ParaStyles().Add();
        paraNo = style.ParaStyles().Count() - 1;
        return p;
    }
    int AddTextStyle() {
        TFontInfo& f = style.TextStyles().Add();
        f.FontName = "Courier New";
        f.Size = 10;
        return style.TextStyles().Count() - 1;
    }
    void Text(const std::string& s, int paraNo = 0, int styleNo = 0) { data->AddTextItem(s, styleNo, TDVTag{}, paraNo); }
    void Format() { data->Format(); }
    TDVDrawLineInfo& D(int i) { return *data->DrawLines.Items(i); }
    int Count() { return data->DrawLines.Count(); }
};

}  // namespace layouttest
