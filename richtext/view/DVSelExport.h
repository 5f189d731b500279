// The selection of a laid-out document in the formats other programs take
// it in: DVF (as a length-prefixed block), RTF, plain text, HTML and the
// picture of a selection that is one picture. The clipboard copy and a drag
// out of a view use one of these for their formats, each written when first
// asked for and kept.
//
// A selection of table cells is written as DVF by the table (its cells
// only); its RTF, text and HTML, like the HTML of any selection, come from
// a scratch document that reads that DVF over a copy of the style sheet.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/model/CDVData.h"

namespace richtext {

class TCustomDVFormattedData;
class TDVBackground;

class TDVSelectionExport {
public:
    // color and background go with the DVF (background may be nullptr).
    TDVSelectionExport(TCustomDVFormattedData& data, TColor color, const TDVBackground* background);
    ~TDVSelectionExport();
    TDVSelectionExport(const TDVSelectionExport&) = delete;
    TDVSelectionExport& operator=(const TDVSelectionExport&) = delete;

    // Each answers nullopt when its writer fails or writes nothing.
    // A 32-bit little-endian byte count N, then N bytes of DVF.
    std::optional<std::vector<uint8_t>> DVFBlock();
    std::optional<std::string> RTF();
    // UTF-16 text, without a terminating zero.
    std::optional<std::u16string> UnicodeText();
    // 8-bit text (each item in its style's code page), without a zero.
    std::optional<std::string> AnsiText();
    // A UTF-8 page with the style attributes in place and the pictures as
    // data: addresses.
    std::optional<std::string> HTML();
    // The picture of a selection that is exactly one picture; nullptr otherwise.
    const platform::TGraphic* Picture();
    // Whether the selection is a selection of table cells.
    bool CellSelection() const { return cells_; }

private:
    class TScratch;
    // The document that read the DVF of the selection; nullptr when that
    // could not be written or read.
    TCustomDVData* Scratch();
    // The DVF of the selection without its length (empty: none).
    const std::string& DVF();
    std::optional<std::string> PlainText(bool unicode);

    TCustomDVFormattedData& data_;
    TColor color_;
    const TDVBackground* background_;
    bool cells_ = false;
    std::optional<std::string> dvf_;
    std::unique_ptr<TScratch> scratch_;
    bool scratchTried_ = false;
};

// A picture as a data: address for HTML ("data:image/png;base64,..."):
// PNG and JPEG pictures keep their bytes, other pictures are drawn into a
// PNG; "" for a metafile (which draws nothing here) or an empty picture.
std::string PictureDataAddress(const platform::TGraphic& graphic);

}  // namespace richtext
