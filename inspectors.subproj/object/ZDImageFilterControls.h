#pragma once
// Small views that edit one parameter of an image filter each, for layouts
// to place: ZDIImageFiltersSliderControl (a label, a slider and a number
// field for one number) and ZDIImageFiltersPositionControl (a label, the
// square picker ZDPositionControl and two fields for one point). Each keeps
// its value in filterValue; the slider and the field (the picker and the
// fields) show it, and a change in any of them sets it and tells the
// value observer. No pane places them.

#include <functional>
#include <memory>

#include "draw/Geometry.h"
#include "inspectors.subproj/controls/ZDRoundedClip.h"
#include "kit/View.h"

namespace draw {
class Context;
}
namespace kit {
class Slider;
class TextField;
}  // namespace kit

class ZDIImageFiltersSliderControl : public kit::View {
public:
    static constexpr double spacing = 6, labelWidth = 50, inputWidth = 35, height = 19;

    explicit ZDIImageFiltersSliderControl(const draw::Rect& frame);

    kit::TextField* label() const { return label_; }
    kit::Slider* slider() const { return slider_; }
    kit::TextField* input() const { return input_; }
    void setSliderMax(double v);
    void setSliderMin(double v);

    double filterValue() const { return value_; }
    // Moves the slider and shows the value in the field.
    void setFilterValue(double v);
    void setValueObserver(std::function<void(double)> observer) { observer_ = std::move(observer); }

    const kit::ActionTable& actionTable() const override;
    void sliderMoved(kit::Object* sender);
    void inputTyped(kit::Object* sender);

private:
    void takeValue(double v);
    kit::TextField* label_ = nullptr;
    kit::TextField* input_ = nullptr;
    kit::Slider* slider_ = nullptr;
    double value_ = 0;
    std::function<void(double)> observer_;
};

class ZDPositionControl : public kit::View {
public:
    explicit ZDPositionControl(const draw::Rect& frame);

    // Normalized: (0, 0) the lower-left corner, (1, 1) the upper-right.
    draw::Point position() const { return position_; }
    // Stores the point and tells the position observer (no redraw).
    void setPosition(draw::Point p);
    // Store one coordinate and redraw; the observer is not told.
    void setX(double x);
    void setY(double y);
    void setPositionObserver(std::function<void(draw::Point)> observer) { observer_ = std::move(observer); }

    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    bool isFlipped() const override { return false; }
    void mouseDown(const kit::Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

private:
    // The normalized point for a location in view coordinates, held in the bounds.
    draw::Point normalized(draw::Point location) const;
    draw::Point position_{0.5, 0.5};
    std::function<void(draw::Point)> observer_;
};

class ZDIImageFiltersPositionControl : public kit::View {
public:
    static constexpr double positionSpacing = 6, positionSize = 35, positionLabelWidth = 50, positionInputWidth = 40,
                            positionInputHeight = 19;
    static double controlHeight() { return positionSize; }

    explicit ZDIImageFiltersPositionControl(const draw::Rect& frame);

    kit::TextField* label() const { return label_; }
    ZDPositionControl* positionView() const { return position_; }
    kit::TextField* xField() const { return x_; }
    kit::TextField* yField() const { return y_; }
    double positionX() const;
    double positionY() const;
    // Move the picker; typed coordinates also update filterValue.
    void setPositionX(double x);
    void setPositionY(double y);

    draw::Point filterValue() const { return value_; }
    void setFilterValue(draw::Point p);
    void setValueObserver(std::function<void(draw::Point)> observer) { observer_ = std::move(observer); }

    const kit::ActionTable& actionTable() const override;
    void xTyped(kit::Object* sender);
    void yTyped(kit::Object* sender);

private:
    void positionChanged(draw::Point p);
    void showFields();
    kit::TextField* label_ = nullptr;
    ZDPositionControl* position_ = nullptr;
    kit::TextField* x_ = nullptr;
    kit::TextField* y_ = nullptr;
    draw::Point value_{0.5, 0.5};
    std::function<void(draw::Point)> observer_;
};
