// An image list: a row of small images of one size, drawn transparently or
// blended with a colour (the look of a selected image). Bullets, hotspots and
// list markers of rich-text documents refer to such a list without owning it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Graphics.h"

namespace platform {

class TCustomImageList {
public:
    TCustomImageList(int width = 16, int height = 16);
    TCustomImageList(const TCustomImageList& other);
    TCustomImageList& operator=(const TCustomImageList& other);
    virtual ~TCustomImageList();

    // Image size in pixels; every image of the list has it.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Changes the size; the images are dropped (as the toolkit's list does).
    void SetSize(int width, int height);
    int Count() const;

    // The component tag that documents store in place of the list.
    int32_t Tag = 0;

    // Adds an image cut or padded to the list's size; pixels of a pf32bit
    // bitmap keep their alpha, a pf24bit bitmap is opaque. With a mask, mask
    // pixels that are not black make the image transparent there. Answers
    // the new index.
    int Add(const TBitmap& image, const TBitmap* mask = nullptr);
    // Adds an image whose pixels of maskColor become transparent.
    int AddMasked(const TBitmap& image, TColor maskColor);
    // Removes image index (nothing for an index outside the list).
    void Delete(int index);
    void Clear();

    // Draws image index with its top-left corner at (x, y), its transparent
    // pixels leaving the canvas as it is. An index outside the list draws nothing.
    void Draw(TCanvas& canvas, int x, int y, int index) const;
    // Like Draw, with the visible pixels mixed half and half with blendColor
    // (clNone: plain drawing).
    void DrawBlended(TCanvas& canvas, int x, int y, int index, TColor blendColor) const;
    // The image as a pf32bit bitmap with its alpha; false (bitmap untouched)
    // for an index outside the list.
    bool GetBitmap(int index, TBitmap& bitmap) const;

    struct Impl;

private:
    int width_, height_;
    std::unique_ptr<Impl> impl_;
};

using TImageList = TCustomImageList;

}  // namespace platform
