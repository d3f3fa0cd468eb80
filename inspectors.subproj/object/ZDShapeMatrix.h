#pragma once
// ZDShapeMatrix: the grid of shapes in the shape button's popover, in four
// categories (Common, Adjustable, Uncommon, Custom) with a header each. A
// click or an arrow key chooses a shape and hands it to the shape pane at
// once; a double click, Return, Enter or Escape closes the popover.

#include <memory>
#include <string>
#include <vector>

#include "kit/View.h"

class Graphic;
class Shape;
class ZDIShape;
class ZDShapeWindowButton;

class ZDShapeMatrix : public kit::View {
public:
    explicit ZDShapeMatrix(const draw::Rect& frame);
    ~ZDShapeMatrix() override;

    static constexpr double CellSize = 64;
    static constexpr double HeaderHeight = 23;
    static constexpr double ShapeInset = 13;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return true; }
    // A click in the popover chooses at once, before the popover is key.
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }

    const std::shared_ptr<const Shape>& selectedShape() const { return selected_; }
    // Marks the first listed shape equal to the given one (none when none is).
    void setSelectedShape(const std::shared_ptr<const Shape>& shape);
    ZDIShape* shapeInspector() const { return inspector_; }
    void setShapeInspector(ZDIShape* inspector) { inspector_ = inspector; }
    // The button whose popover the matrix closes.
    void setShapeButton(ZDShapeWindowButton* button) { button_ = button; }

    // The process-wide table: built once from the model's shapes; the
    // document's own shapes are added to "Custom" each time (never removed).
    void buildShapeCategories();
    static const std::vector<std::vector<std::shared_ptr<const Shape>>>& categories();
    static std::vector<std::string> titles();
    // Distinct shapes of shaped graphics (not drawn ones), and distinct drawn ones.
    static std::vector<std::shared_ptr<const Shape>> modelShapes(const std::vector<Graphic*>& graphics);
    static std::vector<std::shared_ptr<const Shape>> modelBeziers(const std::vector<Graphic*>& graphics);
    // Forgets the table (tests).
    static void resetCategoriesForTesting();

    int numberOfColumns() const;
    int rowsForCategory(std::size_t index) const;
    double requiredHeight() const;
    draw::Rect rectForShape(const std::shared_ptr<const Shape>& shape) const;
    std::shared_ptr<const Shape> shapeForPoint(draw::Point p) const;

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    void keyDown(const kit::Event& e) override;
    // What a click at a point in the view does (mouseDown without the event).
    void clickAtPoint(draw::Point p, int clickCount);
    bool closed() const { return closed_; }

private:
    void choose();
    void close();
    // List and index of the first listed shape equal to the given one.
    bool locate(const std::shared_ptr<const Shape>& shape, std::size_t& list, std::size_t& index) const;

    std::shared_ptr<const Shape> selected_;
    ZDIShape* inspector_ = nullptr;
    ZDShapeWindowButton* button_ = nullptr;
    bool closed_ = false;
};
