#include "richtext/model/DLines.h"

namespace richtext {

TDVDrawLineInfo::TDVDrawLineInfo(int32_t left, int32_t top, int32_t width, int32_t height, int32_t itemNo,
                                 bool fromNewLine) {
    // Plain calls: a descendant's constructor repeats them when it needs its own.
    TDVDrawLineInfo::SetData(left, top, itemNo, fromNewLine);
    TDVDrawLineInfo::SetSize(width, height);
}

void TDVDrawLineInfo::SetData(int32_t left, int32_t top, int32_t itemNo, bool fromNewLine) {
    Left = left;
    Top = top;
    ItemNo = itemNo;
    FromNewLine = fromNewLine;
}

void TDVDrawLineInfo::SetSize(int32_t width, int32_t height) {
    Width = width;
    Height = height;
}

}  // namespace richtext
