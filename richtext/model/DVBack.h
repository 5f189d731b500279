// The background of a document, a table or a cell: a style and an optional
// image. The colour is not kept here: whoever paints or writes the
// background passes it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Graphics.h"

namespace richtext {

// How the image covers the area (the values are stored as a byte).
enum class TBackgroundStyle : uint8_t {
    bsNoBitmap = 0,
    bsStretched = 1,
    bsTiled = 2,
    bsTiledAndScrolled = 3,
    bsCentered = 4,
    bsTopLeft = 5,
    bsTopRight = 6,
    bsBottomLeft = 7,
    bsBottomRight = 8
};

class TDVBackground {
public:
    // With createImage the image starts as an empty bitmap (so that a
    // bitmap can be assigned into it); otherwise there is none.
    explicit TDVBackground(bool createImage = false);
    ~TDVBackground();
    TDVBackground(const TDVBackground&) = delete;
    TDVBackground& operator=(const TDVBackground&) = delete;

    TBackgroundStyle Style = TBackgroundStyle::bsNoBitmap;

    // The image, or nullptr when there is none.
    platform::TGraphic* GetImage() const noexcept { return image_.get(); }
    // The graphic itself becomes the image; nullptr removes it.
    void AssignImage(std::unique_ptr<platform::TGraphic> graphic);
    // The image becomes a copy of graphic (a graphic of the same class);
    // nullptr removes it. Assigning the current image changes nothing.
    void AssignImage(const platform::TGraphic* graphic);
    // No style and no image that shows anything.
    bool IsEmpty() const;
    // A style and an image that is not empty: there is a picture to show.
    bool HasImage() const;

private:
    std::unique_ptr<platform::TGraphic> image_;
};

}  // namespace richtext
