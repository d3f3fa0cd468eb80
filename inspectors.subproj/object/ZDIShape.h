#pragma once
// ZDIShape: the Shape pane. Its shape button shows the shape of the
// selected shaped graphics and opens the shape matrix (ZDShapeMatrix) in a
// popover; a choice there replaces the shape of every editable graphic,
// keeping its place and size. Its buttons send the canvas's shape booleans
// (unite, intersect, subtract, uncombine); the corner radius comes from
// the corner base.

#include <memory>
#include <string>

#include "DravelShapes/ZDPropertyTableShapes.h"
#include "inspectors.subproj/object/ZDICorner.h"

class Graphic;
class GraphicView;
class Shape;
class ZDShapeWindowButton;
namespace draw {
class Image;
}
namespace kit {
class Button;
class Menu;
class MenuItem;
class TextField;
}  // namespace kit

class ZDIShape : public ZDICorner {
public:
    explicit ZDIShape(const fnd::Value& dictionary);

    std::string nibName() const override { return "Shape-6"; }
    std::string horizontalNibName() const override { return "Shape-Ruler"; }
    std::string displayName() const override;
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }
    void update() override;
    const kit::ActionTable& actionTable() const override;
    void shapeUpdate();
    // The shared tool manager's pen tool is showing its prototype.
    static bool penToolIsInspecting();

    // Applies the shape the sender represents (a shape matrix), or only
    // updates when it represents none.
    void setShapeAction(kit::Object* sender);
    void setShape(const std::shared_ptr<const Shape>& shape);
    void uniteAction(kit::Object* sender);
    void intersectAction(kit::Object* sender);
    void subtractAction(kit::Object* sender);
    void uncombineAction(kit::Object* sender);
    // Whether the pane's menu commands (the four booleans' selectors) apply.
    bool validateShapeCommand(const std::string& selector) const;
    // The pane's menu (its body's context menu) validates its four items here.
    bool validateMenuItem(kit::MenuItem& item) override;

    // A copy of the shape on the graphic, with undo on its canvas's undo
    // manager: the graphic keeps its bounds; an arrow's head width follows
    // the bounds; a wedge or star onto a wedge or star keeps its parameters.
    static void applyShape(const std::shared_ptr<const Shape>& shape, Graphic& graphic);
    // The arrow head factor (single-precision 0.3333 widened).
    static constexpr double ArrowHeadFactor = ZDShapeArrowHeadFactor;

    // The 24-point icon of a shape, drawn once per shape name and kept under
    // "icon" + its name (Bezier shapes are drawn each time); null for none.
    static std::shared_ptr<const draw::Image> imageForShape(const std::shared_ptr<const Shape>& shape, double scale = 2.0);

    // The shape the button stands for (null while the shapes differ).
    const std::shared_ptr<const Shape>& representedShape() const { return represented_; }
    // The graphics of every canvas of the inspected document.
    std::vector<Graphic*> documentGraphics() const;
    GraphicView* graphicView() const;

    ZDShapeWindowButton* shapeButton = nullptr;
    kit::TextField* editableShapeField = nullptr;
    kit::Button* uniteButton = nullptr;
    kit::Button* intersectButton = nullptr;
    kit::Button* subtractButton = nullptr;
    kit::Button* uncombineButton = nullptr;
    // The same four commands in the pane's own menu.
    std::shared_ptr<kit::Menu> booleanMenu;
    kit::MenuItem* uniteMenuItem = nullptr;
    kit::MenuItem* intersectMenuItem = nullptr;
    kit::MenuItem* subtractMenuItem = nullptr;
    kit::MenuItem* uncombineMenuItem = nullptr;

private:
    void sendToCanvas(const char* selector, kit::Object* sender);
    std::shared_ptr<const Shape> represented_;
};

void registerShapeNibs();
