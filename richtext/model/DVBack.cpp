#include "richtext/model/DVBack.h"

namespace richtext {

TDVBackground::TDVBackground(bool createImage) {
    if (createImage) image_ = std::make_unique<platform::TBitmap>();
}

TDVBackground::~TDVBackground() = default;

void TDVBackground::AssignImage(std::unique_ptr<platform::TGraphic> graphic) {
    // Handing over the image the background already owns keeps it.
    if (graphic && graphic.get() == image_.get()) {
        (void)graphic.release();
        return;
    }
    image_ = std::move(graphic);
}

void TDVBackground::AssignImage(const platform::TGraphic* graphic) {
    if (graphic == image_.get()) return;
    image_ = graphic != nullptr ? graphic->Clone() : nullptr;
}

bool TDVBackground::IsEmpty() const {
    return Style == TBackgroundStyle::bsNoBitmap && (!image_ || image_->Empty());
}

bool TDVBackground::HasImage() const {
    return Style != TBackgroundStyle::bsNoBitmap && image_ && !image_->Empty();
}

}  // namespace richtext
