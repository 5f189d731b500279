// Pictures and objects of the RTF reader: the records the "pict" and
// "object" groups fill, and the graphic made of a picture's kind and data
// (a bitmap that a Windows metafile only wraps taken out of it).
#pragma once

#include <memory>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVClasses.h"

namespace richtext {

class TDVRTFPicture {
public:
    int PicType = 0;  // 0 EMF, 1 PNG, 2 JPEG, 3 Macintosh, 4 OS/2, 5 WMF, 6 DIB, 7 DDB
    int MetafileMapMode = 1;
    int PicW = 0, PicH = 0;
    int WidthGoal = 0, HeightGoal = 0;
    int ScaleX = 100, ScaleY = 100;
    int WidthBytes = 0;
    int BitsPixel = 1, Planes = 1;
    bool IsBitmap = false;
    bool ShpPict = false;
    bool DibHeaderReserved = false;  // "dibitmap" left 14 bytes for the file header
    TDVMemoryStream Data;
    int ShowWidth = 0, ShowHeight = 0;  // pixels, 0 when not computed
};

class TDVRTFObject {
public:
    int ObjType = 0;
    int Width = 0, Height = 0;
    TDVMemoryStream Data;
};

// The graphic for a picture's kind and data. Sets kind to 0 when the picture
// is dropped (a kind with no graphic class, or no data), 1 when a graphic was
// built, 2 when the data could not be turned into a graphic (nullptr).
std::unique_ptr<platform::TGraphic> CreatePictureGraphic(TDVRTFPicture& picture, int pixelsPerInch,
                                                         bool extractMetafileBitmaps, int& kind);

}  // namespace richtext
