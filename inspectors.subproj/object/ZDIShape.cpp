/*
 * Shows the shape shared by the selected shaped graphics, replaces it, and passes the combine
 * commands on to the canvas. The nib builders create the views, set the pane's outlets and then
 * call awakeFromNib, so the outlets are ready before update runs. shapeUpdate scans the selection
 * and sets the button's icon, title and represented shape, which the picker reads when it opens. A
 * choice in the picker's matrix comes back through setShapeAction and setShape, which write it by
 * property key with undo and refresh the pane.
 */
#include "inspectors.subproj/object/ZDIShape.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDPropertyTableShapes.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "gadgets.subproj/ZDPenTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/ZDShapeWindowButton.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/object/ZDShapeMatrix.h"
#include "inspectors.subproj/object/ZDPaneBody.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "kit/Window.h"

namespace {
// A LoadableShape is excluded so that it counts only as a library shape; shapeUpdate adds the two
// counts together, and no shape may be counted twice.
bool isDrawn(const Shape& s) { return dynamic_cast<const CustomShape*>(&s) && !dynamic_cast<const LoadableShape*>(&s); }
// Shapes of the library (built in or loaded from shape files) can be combined like drawn ones.
bool isLoadable(const Shape& s) {
    return dynamic_cast<const LoadableShape*>(&s) != nullptr || dynamic_cast<const StandardShape*>(&s) != nullptr;
}
bool isBezier(const Shape& s) { return dynamic_cast<const BezierShape*>(&s) != nullptr; }
// The identity test comes first, so graphics sharing one shape object skip the full comparison.
bool same(const Shape& a, const Shape& b) { return &a == &b || a.isEqualToShape(b); }

// A shape's outline in white with a dark edge, in y-down coordinates.
void drawShapeIcon(draw::Context& c, const draw::Rect& r, const Shape& shape) {
    // The flip below alters the context's transform, so the state is saved here and restored at
    // the end for whatever the caller draws next.
    c.saveGState();
    // The picture's user space has y up; shapes are y down.
    c.translate(0, r.origin.y * 2 + r.size.height);
    // Together with the translation this maps y to 2 * origin.y + height - y, mirroring the
    // picture within r. For a 24-point icon at the origin, y = 2.5 becomes 21.5.
    c.scale(1, -1);
    // The inset of 2.5 points on each side leaves room for the stroke, which extends half its
    // width beyond the path. A 24-point icon has a 19-point outline.
    const draw::Rect box{r.origin.x + 2.5, r.origin.y + 2.5, r.size.width - 5, r.size.height - 5};
    draw::BezierPath path = shape.pathInRect(box);
    // One open subpath is enough to leave the whole path unfilled, since filling would close the
    // line visually.
    bool open = false;
    if (auto* b = dynamic_cast<const BezierShape*>(&shape))
        for (bool closed : b->closedSubpaths()) open = open || !closed;
    if (!open) c.fill(path, draw::Color::whiteColor());
    c.setLineWidth(1);
    c.stroke(path, isBezier(shape) ? draw::Color::blueColor() : draw::Color::blackColor());
    c.restoreGState();
}
}  // namespace

ZDIShape::ZDIShape(const fnd::Value& d) : ZDICorner(d) {
    setInspectorType(GraphicPane);
    setGraphicInspectorFilter(ShapedGraphics);
}

std::string ZDIShape::displayName() const {
    return dictionary()["label"].isString() ? dictionary()["label"].stringValue() : std::string("Shape");
}

const kit::ActionTable& ZDIShape::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDIShape>(
        ZDICorner::actionTable(), {{"setShapeAction:", &ZDIShape::setShapeAction},
                                   {"uniteAction:", &ZDIShape::uniteAction},
                                   {"intersectAction:", &ZDIShape::intersectAction},
                                   {"subtractAction:", &ZDIShape::subtractAction},
                                   {"uncombineAction:", &ZDIShape::uncombineAction}});
    return table;
}

std::shared_ptr<const draw::Image> ZDIShape::imageForShape(const std::shared_ptr<const Shape>& shape, double scale) {
    if (!shape || shape->shapeName().empty()) return nullptr;
    kit::ImageRegistry& images = kit::ImageRegistry::shared();
    // Only shapes that are not Bezier and have an inspector position other than -1 get an icon of
    // their own. The rest share one name, so that name's image has to be made anew on each call.
    const bool keep = !isBezier(*shape) && shape->inspectorPosition() != -1.0;
    const std::string name = keep ? "icon" + shape->shapeName() : std::string("iconDrawnShape");
    if (!keep || !images.hasImageNamed(name)) {
        // The drawing captures the shared pointer by value, so the shape stays alive as long as
        // the registered image may still draw it.
        auto image = kit::Image::fromDrawing(name, {24, 24}, [shape](draw::Context& c, const draw::Rect& r) {
            drawShapeIcon(c, r, *shape);
        });
        images.registerImage(image);
    }
    return images.render(name, {24, 24}, scale);
}

// Yields an empty list if the containing inspector, its model or the portfolio is absent, so
// callers need no check of their own.
std::vector<Graphic*> ZDIShape::documentGraphics() const {
    std::vector<Graphic*> out;
    ZDContainingInspector* g = containingInspector();
    ZDModel* m = g ? g->graphModel() : nullptr;
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    if (!p) return out;
    for (const auto& canvas : p->models())
        for (Graphic* graphic : canvas->allGraphics()) out.push_back(graphic);
    return out;
}

GraphicView* ZDIShape::graphicView() const {
    ZDDocumentWindow* own = ownDocumentWindow();
    return own ? own->graphicView() : nullptr;
}

void ZDIShape::update() {
    shapeUpdate();
    ZDICorner::update();
}

bool ZDIShape::penToolIsInspecting() {
    const ZDPenTool* pen = ZDToolManager::sharedToolManager().firstToolOfClass<ZDPenTool>();
    return pen && pen->isInspecting();
}

// Leaves the pane in one of three states: disabled while the pen shows its prototype, emptied when
// no shape is selected, or showing the first shape.
void ZDIShape::shapeUpdate() {
    if (!shapeButton) return;
    std::shared_ptr<const Shape> first;
    const Graphic* firstGraphic = nullptr;
    bool inGroup = false, mixed = false;
    std::size_t drawn = 0, loadable = 0, combined = 0;
    // Graphics without a shape of their own are skipped, so "first" means the first one that has a
    // shape, not the first one selected.
    for (const auto& g : inspectedGraphics()) {
        if (!g->isShapedGraphic()) continue;
        const auto& sg = static_cast<const ShapedGraphic&>(*g);
        const auto& s = sg.shape();
        if (!s) continue;
        // Later shapes are compared with the first only. Once one differs, mixed stays true and
        // the costlier comparison is no longer made.
        if (!first) {
            first = s;
            firstGraphic = g.get();
            inGroup = g->group() != nullptr;
        } else if (!mixed && !same(*first, *s)) {
            mixed = true;
        }
        if (isDrawn(*s)) ++drawn;
        else if (isLoadable(*s)) ++loadable;
        if (!sg.combinedShapes().empty()) ++combined;
        // The counts are used only as thresholds (above zero, at least two), so the scan can stop
        // once they are passed and the shapes are known to differ. No later graphic could change
        // the result, which matters for large selections.
        if (combined && drawn + loadable >= 2 && mixed) break;
    }
    const bool twoOrMore = drawn + loadable >= 2;
    // The pen draws lines point by point: while it shows its prototype (which
    // has no canvas) there is no shape to pick. The shape tools' prototypes
    // take a shape like any graphic.
    const bool noCanvas = !first || !firstGraphic->model();
    // Only the enabled states change here; the icon, title and represented shape stay as they
    // were.
    if (noCanvas && penToolIsInspecting()) {
        shapeButton->setEnabled(false);
        for (kit::Button* b : {uniteButton, intersectButton, subtractButton, uncombineButton})
            if (b) b->setEnabled(false);
        return;
    }
    if (!first) {
        shapeButton->setEnabled(false);
        // Cleared so that a picker opened later does not mark a shape from an earlier selection.
        represented_ = nullptr;
        shapeButton->setRepresentedShape({});
        shapeButton->setImage(nullptr);
        if (!isHorizontal()) shapeButton->setTitle("");
        for (kit::Button* b : {uniteButton, intersectButton, subtractButton, uncombineButton})
            if (b) b->setEnabled(false);
        if (editableShapeField) editableShapeField->setEnabled(false);
        return;
    }
    shapeButton->setEnabled(true);
    // With differing shapes nothing is represented, so the matrix has no cell to mark, yet the
    // icon below still shows the first shape as a sample.
    represented_ = mixed ? nullptr : first;
    shapeButton->setRepresentedShape(mixed ? std::string() : first->shapeName());
    // The icon at the window's pixel ratio (kit keeps one rendering per ratio).
    kit::Window* w = shapeButton->window();
    // Without a window there is no ratio to ask for, and 2.0 is used.
    shapeButton->setImage(imageForShape(first, w ? w->backingScaleFactor() : 2.0));
    if (!isHorizontal())
        shapeButton->setTitle(mixed ? fnd::localizedString("Mixed shapes") : shortHumanReadableDescriptionForShapeName(first->shapeName()));
    if (editableShapeField) editableShapeField->setEnabled(drawn + loadable > 0);
    shapeButton->setToolTip(fnd::localizedString("Shape"));
    // Combining needs two shapes, and is withheld here when the first shaped graphic belongs to a
    // group.
    for (kit::Button* b : {uniteButton, intersectButton, subtractButton})
        if (b) b->setEnabled(twoOrMore && !inGroup);
    if (uncombineButton) uncombineButton->setEnabled(combined > 0);
}

// Counts the selection afresh rather than relying on the buttons' state, so the answer fits the
// moment the menu asks. An unknown selector gives false.
bool ZDIShape::validateShapeCommand(const std::string& selector) const {
    std::size_t combinable = 0, combined = 0;
    for (const auto& g : inspectedGraphics()) {
        if (!g->isShapedGraphic()) continue;
        const auto& sg = static_cast<const ShapedGraphic&>(*g);
        if (sg.shape() && (isDrawn(*sg.shape()) || isLoadable(*sg.shape()))) ++combinable;
        if (!sg.combinedShapes().empty()) ++combined;
    }
    if (selector == "uniteAction:" || selector == "intersectAction:" || selector == "subtractAction:") return combinable >= 2;
    if (selector == "uncombineAction:") return combined > 0;
    return false;
}

// Handles only the four combine commands; the corner base must still get all other items, or its
// own would go unvalidated.
bool ZDIShape::validateMenuItem(kit::MenuItem& item) {
    const std::string& sel = item.action().name();
    if (sel == "uniteAction:" || sel == "intersectAction:" || sel == "subtractAction:" || sel == "uncombineAction:")
        return validateShapeCommand(sel);
    return ZDICorner::validateMenuItem(item);
}

void ZDIShape::applyShape(const std::shared_ptr<const Shape>& shape, Graphic& graphic) {
    if (!shape || !graphic.isShapedGraphic()) return;
    auto& target = static_cast<ShapedGraphic&>(graphic);
    ZDModel* m = graphic.model();
    // The shape is fitted to the graphic before it is set, and the graphic's present bounds are
    // passed along so that it keeps its place. A graphic on no canvas has no undo manager, and the
    // change is then made without undo.
    target.setShape(shapeFittedToGraphic(shape, target), graphic.geometricBounds(), m ? m->undoManager() : nullptr);
}

void ZDIShape::setShape(const std::shared_ptr<const Shape>& shape) {
    if (!shape) {
        runUpdate();
        return;
    }
    // A registered shape goes by its name through the property layer; any
    // other (a custom shape, a Bezier one) as its property list, path included.
    const auto registered = Shape::shapeWithShapeName(shape->shapeName());
    // The name alone is not enough: a shape may carry a registered name and yet differ from the
    // registered one. Such a shape is written in full, as its name would bring back the registered
    // outline instead.
    const bool byName = registered && (registered == shape || registered->isEqualToShape(*shape));
    // Only shapes take a shape (a group would hand the key to its members).
    std::vector<std::shared_ptr<Graphic>> shapes = editableGraphics();
    std::erase_if(shapes, [](const std::shared_ptr<Graphic>& g) { return !g->isShapedGraphic(); });
    if (byName)
        ZDStylePanes::write(*this, shapes, {{ZDPropertyKey::ShapeName, fnd::Value(shape->shapeName())}},
                            undoString("Set Shape"), nullptr);
    else
        ZDStylePanes::write(*this, shapes, {{ZDPropertyKey::Shape, shape->propertyListRepresentation()}},
                            undoString("Set Shape"), nullptr);
    // Refreshes the button, title and represented shape from what the graphics now hold.
    runUpdate();
}

void ZDIShape::setShapeAction(kit::Object* sender) {
    if (auto* matrix = dynamic_cast<ZDShapeMatrix*>(sender)) setShape(matrix->selectedShape());
    else runUpdate();
}

// Does nothing when the pane has no document window. The selectors are the canvas's own and differ
// from the pane's: uniteAction sends "unionShapes:", for instance.
void ZDIShape::sendToCanvas(const char* selector, kit::Object* sender) {
    if (GraphicView* gv = graphicView()) gv->tryToPerform(kit::Selector(selector), sender);
}

void ZDIShape::uniteAction(kit::Object* sender) { sendToCanvas("unionShapes:", sender); }
void ZDIShape::intersectAction(kit::Object* sender) { sendToCanvas("intersectShapes:", sender); }
void ZDIShape::subtractAction(kit::Object* sender) { sendToCanvas("subtractShapes:", sender); }
void ZDIShape::uncombineAction(kit::Object* sender) { sendToCanvas("uncombineShapes:", sender); }

// ---- the nibs and the picker

namespace {
// Builds both layouts, the tall pane and the ruler strip. The owner must be a ZDIShape, as the
// reference cast throws for any other pane.
std::unique_ptr<kit::View> buildShape(ZDDisclosableInspector& owner, bool ruler) {
    auto& pane = dynamic_cast<ZDIShape&>(owner);
    auto body = std::make_unique<ZDPaneBody>(ruler ? draw::Rect{0, 0, 420, 32} : draw::Rect{0, 0, 296, 97});
    auto button = std::make_unique<ZDShapeWindowButton>(ruler ? draw::Rect{4, 2, 40, 28} : draw::Rect{8, 8, 200, 40},
                                                        ruler ? "" : "Shape");
    button->setStrokeInspector(&pane);
    button->setImagePosition(kit::ImagePosition::ImageLeft);
    // Its name while it shows no shape (nothing to pick one for, the ruler bar's).
    button->setToolTip(fnd::localizedString("Shape"));
    // The body owns the views; the pane keeps plain pointers, which are valid only as long as the
    // body lives.
    pane.shapeButton = static_cast<ZDShapeWindowButton*>(body->addSubview(std::move(button)));
    pane.editableShapeField = static_cast<kit::TextField*>(body->addSubview(
        kit::TextField::labelWithString(ruler ? draw::Rect{48, 8, 50, 18} : draw::Rect{214, 18, 74, 18}, "Combine:")));
    auto boolean = [&](double x, double y, const char* title, const char* action, const char* tip) {
        auto* b = static_cast<kit::Button*>(body->addSubview(std::make_unique<kit::Button>(draw::Rect{x, y, 62, 24}, title)));
        b->setTarget(&pane);
        b->setAction(kit::Selector(action));
        b->setToolTip(tip);
        return b;
    };
    const double y = ruler ? 4 : 54;
    const double x0 = ruler ? 100 : 8;
    // Buttons are 62 points wide and set 66 apart, leaving gaps of 4. In the tall pane they start
    // at x = 8, 74, 140 and 206, so the last ends at 268 within the 296-point width.
    pane.uniteButton = boolean(x0, y, "Unite", "uniteAction:", "Combine into one shape");
    pane.intersectButton = boolean(x0 + 66, y, "Intersect", "intersectAction:", "Keep the common part");
    pane.subtractButton = boolean(x0 + 132, y, "Subtract", "subtractAction:", "Cut the others out of the first");
    pane.uncombineButton = boolean(x0 + 198, y, "Split", "uncombineAction:", "Split a combined shape");
    // The pane's own menu: the four commands on a right click anywhere in the pane.
    pane.booleanMenu = std::make_shared<kit::Menu>("Shape");
    auto item = [&](const char* title, const char* action) {
        kit::MenuItem* i = pane.booleanMenu->addItem(title, kit::Selector(action));
        i->setTarget(&pane);
        return i;
    };
    // Titles may differ between button and menu ("Split" and "Uncombine"); validation goes by the
    // action name, so that is the part to keep the same.
    pane.uniteMenuItem = item("Unite", "uniteAction:");
    pane.intersectMenuItem = item("Intersect", "intersectAction:");
    pane.subtractMenuItem = item("Subtract", "subtractAction:");
    pane.uncombineMenuItem = item("Uncombine", "uncombineAction:");
    body->setMenu(pane.booleanMenu);
    // The shape button gets the same menu object, so a right click on it offers the same four
    // commands.
    pane.shapeButton->setMenu(pane.booleanMenu);
    if (!ruler) {
        // The body grows from 97 to 114 points to hold the corner controls placed at y = 86. The
        // ruler strip has none.
        body->setFrameSize({296, 114});
        pane.addCornerControls(*body, 86);
    }
    // Must come last, when all outlets and the menu are in place.
    pane.awakeFromNib();
    return body;
}
}  // namespace

void registerShapeNibs() {
    ZDDisclosableInspector::registerNib("Shape-6", [](ZDDisclosableInspector& o) { return buildShape(o, false); });
    ZDDisclosableInspector::registerNib("Shape-Ruler", [](ZDDisclosableInspector& o) { return buildShape(o, true); });
    // The maker runs when a shape button needs its picker and gets the pane from the button. A
    // button whose inspector is not a ZDIShape gets no picker.
    ZDShapeWindowButton::setPickerMaker([](ZDShapeWindowButton& button) -> std::shared_ptr<kit::ViewController> {
        auto* pane = dynamic_cast<ZDIShape*>(button.strokeInspector());
        if (!pane) return nullptr;
        const double width = 5 * ZDShapeMatrix::CellSize;
        auto matrix = std::make_unique<ZDShapeMatrix>(draw::Rect{0, 0, width, 100});
        matrix->setShapeInspector(pane);
        matrix->setShapeButton(&button);
        // The categories are built before the height is asked for, since the frame is sized to
        // hold them.
        matrix->buildShapeCategories();
        matrix->setFrameSize({width, matrix->requiredHeight()});
        // The visible part is at most 420 points high and longer content scrolls; the extra 16
        // points of width below leave the five columns uncovered by a scroller.
        const double height = std::min(420.0, matrix->requiredHeight());
        auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{0, 0, width + 16, height});
        // Kept because the next line moves ownership into the scroll view, after which matrix is
        // null.
        ZDShapeMatrix* m = matrix.get();
        scroll->setDocumentView(std::move(matrix));
        m->setSelectedShape(pane->representedShape());
        auto controller = std::make_shared<kit::ViewController>(std::move(scroll));
        return controller;
    });
}
