// JPEG pictures through libjpeg.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Graphics.h"

namespace platform {

// A JPEG image: keeps the file's bytes (saved back unchanged) and the decoded
// pixels. After Assign from a bitmap the image is encoded at
// CompressionQuality when saved.
class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    TJPEGImage(const TJPEGImage& other);
    ~TJPEGImage() override;

    std::string ClassName() const override { return "TJPEGImage"; }
    int Width() const override;
    int Height() const override;
    // Reads the rest of the stream as one JPEG; raises EInvalidGraphic on
    // bad, truncated or oversized data.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void Draw(TCanvas& canvas, const TRect& r) const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }

    // Takes the bitmap's pixels; the compressed bytes are made again on save.
    void Assign(const TBitmap& bitmap);
    // The decoded pixels.
    const TBitmap& Bitmap() const { return *bitmap_; }
    // 1..100.
    int CompressionQuality = 90;
    bool Grayscale() const { return grayscale_; }
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
    std::unique_ptr<TBitmap> bitmap_;
    bool grayscale_ = false;
};

// The JPEG encoding of a bitmap's pixels (quality 1..100).
std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality);

}  // namespace platform
