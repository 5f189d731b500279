// The style's drawing context around one drawing call.
#pragma once

#include <cstdint>

#include "richtext/model/DVStyle.h"

namespace richtext {

// Sets a style's drawing context for one drawing call and restores the one
// it had on leaving.
class TDVStyleDrawingContext {
public:
    TDVStyleDrawingContext(TDVStyle& style, int itemNo, TCustomDVData* data)
        : style_(style), savedNo_(style.DrawingItemNo), savedData_(style.DrawingData) {
        style.DrawingItemNo = itemNo;
        style.DrawingData = data;
    }
    ~TDVStyleDrawingContext() {
        style_.DrawingItemNo = savedNo_;
        style_.DrawingData = savedData_;
    }
    TDVStyleDrawingContext(const TDVStyleDrawingContext&) = delete;
    TDVStyleDrawingContext& operator=(const TDVStyleDrawingContext&) = delete;

private:
    TDVStyle& style_;
    int32_t savedNo_;
    TCustomDVData* savedData_;
};

}  // namespace richtext
