#pragma once
// ZDColorPickerWheelView: the round hue and saturation field of the pattern
// colour picker. It draws a colour disc at the current brightness (made
// pixel by pixel only when the brightness or the size changes), marks the
// current hue and saturation with a small square, and while the user drags
// it tells its picker after every move. The mouse-up's position is not applied.

#include <memory>

#include "draw/Color.h"
#include "draw/Image.h"
#include "kit/View.h"

class ZDColorPickerWheelView;

class ZDColorPickerWheelViewTarget {
public:
    virtual ~ZDColorPickerWheelViewTarget() = default;
    virtual void takeColorFromColorPickerWheelView(ZDColorPickerWheelView& wheel) = 0;
};

class ZDColorPickerWheelView : public kit::View {
public:
    explicit ZDColorPickerWheelView(const draw::Rect& frame);

    ZDColorPickerWheelViewTarget* controllingPicker() const { return picker_; }
    void setControllingPicker(ZDColorPickerWheelViewTarget* p) { picker_ = p; }  // non-owning

    double hue() const { return hue_; }
    double saturation() const { return saturation_; }
    double brightness() const { return brightness_; }
    draw::Color color() const;
    void setColor(const draw::Color& color);
    void setHueSaturation(double hue, double saturation);
    void setBrightness(double brightness);

    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void mouseDown(const kit::Event& e) override;
    // Screen readers see a colour chooser of hue and saturation; its value is the colour.
    kit::AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;
    std::string accessibilityValue() const override;
    void setFrame(const draw::Rect& frame) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    // The disc at a scale (device pixels per point): N by N pixels for a
    // size of min(width, height) - 4 scaled; a one-pixel soft rim.
    static std::shared_ptr<const draw::Image> makeDiscImage(double widthPoints, double heightPoints, double scale,
                                                            double brightness);
    const std::shared_ptr<const draw::Image>& discImage() const { return image_; }
    bool needsNewImage() const { return needsNewImage_; }
    int discBuilds() const { return builds_; }
    // Hue and saturation of a point in the view.
    void pickAt(draw::Point p);

private:
    double scale() const;
    ZDColorPickerWheelViewTarget* picker_ = nullptr;
    double hue_ = 0, saturation_ = 0, brightness_ = 1.0;
    bool needsNewImage_ = true;
    std::shared_ptr<const draw::Image> image_;
    double imageScale_ = 0;
    int builds_ = 0;
};
