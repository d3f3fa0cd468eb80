#pragma once
// kit::ImageView: shows a draw::Image, scaled as imageScaling says, over a QLabel.

#include <memory>

#include "kit/Control.h"

namespace draw {
class Image;
}

namespace kit {

enum class ImageScaling { ProportionallyDown = 0, AxesIndependently = 1, None = 2, ProportionallyUpOrDown = 3 };

class ImageView : public Control {
public:
    explicit ImageView(const draw::Rect& frame = {});
    std::shared_ptr<const draw::Image> image() const { return image_; }
    void setImage(std::shared_ptr<const draw::Image> image);
    ImageScaling imageScaling() const { return scaling_; }
    void setImageScaling(ImageScaling s);
    // The rectangle (view coordinates) the image is drawn in for the current scaling.
    draw::Rect imageRect() const;
    void setFrame(const draw::Rect& frame) override;
    // The label's pixmap is made at the window's backing scale.
    void viewDidMoveToWindow() override;
    void viewDidChangeBackingProperties() override;

    AccessibilityRole accessibilityRole() const override;

private:
    void refresh();
    std::shared_ptr<const draw::Image> image_;
    ImageScaling scaling_ = ImageScaling::ProportionallyDown;
};

}  // namespace kit
