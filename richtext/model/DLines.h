// The draw item: the layout's record of one laid-out piece of an item (a
// text item wrapped over three lines gives three; a picture gives one). The
// model creates plain ones for items that print; the layout extends them.
#pragma once

#include <cstdint>

namespace richtext {

class TDVDrawLineInfo {
public:
    TDVDrawLineInfo() = default;
    // SetData, then SetSize, through the virtual slots.
    TDVDrawLineInfo(int32_t left, int32_t top, int32_t width, int32_t height, int32_t itemNo, bool fromNewLine);
    virtual ~TDVDrawLineInfo() = default;
    TDVDrawLineInfo(const TDVDrawLineInfo&) = delete;
    TDVDrawLineInfo& operator=(const TDVDrawLineInfo&) = delete;

    int32_t ExtraWidth = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ItemNo = 0;
    int32_t Offs = 0;
    int32_t Length = 0;
    int32_t SpaceBelow = 0;
    int32_t SpaceAbove = 0;
    bool FromNewLine = false;

    virtual void SetData(int32_t left, int32_t top, int32_t itemNo, bool fromNewLine);
    virtual void SetSize(int32_t width, int32_t height);

    // Splitting over pages; a plain piece is never split.
    virtual bool InitSplit() { return false; }
    virtual bool CanSplitFirst(int32_t /*height*/) { return false; }
    virtual bool SplitAt(int32_t /*y*/) { return false; }
};

}  // namespace richtext
