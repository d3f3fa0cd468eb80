// A graphic's own entries in the canvas context menu: each kind of graphic
// registers what it adds (the model itself knows no menus); the entries'
// commands act on the graphic the item carries. A line label adds where it
// sits on its line and how it is turned; a line its arrows and a new point.
#include <algorithm>
#include <typeindex>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "gadgets.subproj/ZDMagnetTool.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Application.h"
#include "kit/Menu.h"

namespace canvascommands {

namespace {

struct Registration {
    std::function<bool(const Graphic&)> applies;
    GraphicContextEntries add;
};

std::vector<Registration>& registrations() {
    static std::vector<Registration> list;
    return list;
}

// The graphic an entry carries, when it is still on the view's canvas.
std::shared_ptr<Graphic> carriedGraphic(GraphicView& view, kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return nullptr;
    const auto* weak = std::any_cast<std::weak_ptr<Graphic>>(&item->representedObject());
    auto g = weak ? weak->lock() : nullptr;
    if (!g || g->isLocked() || onCanvas(view, {g}).empty()) return nullptr;
    return g;
}

kit::MenuItem* addEntry(kit::Menu& menu, GraphicView& view, const char* title, const char* action,
                        const std::shared_ptr<Graphic>& g) {
    kit::MenuItem* item = menu.addItem(fnd::localizedString(title), kit::Selector(action));
    item->setTarget(&view);
    item->setRepresentedObject(std::weak_ptr<Graphic>(g));
    return item;
}

void addLabelEntries(GraphicView& view, Graphic& graphic, kit::Menu& menu, draw::Point) {
    const auto& connection = graphic.labelConnection();
    if (!connection) return;
    auto g = graphic.shared_from_this();
    auto position = std::make_shared<kit::Menu>("");
    addEntry(*position, view, "Center on Line", "contextLabelCenter:", g);
    addCenterOnSegmentEntry(view, graphic, *position);
    menu.addItem(fnd::localizedString("Label Position"), kit::Selector())->setSubmenu(position);
    auto orientation = std::make_shared<kit::Menu>("");
    const char* titles[] = {"Horizontal", "Vertical", "Parallel", "Perpendicular"};
    for (int t = 0; t < 4; ++t) {
        kit::MenuItem* item = addEntry(*orientation, view, titles[t], "contextLabelOrientation:", g);
        item->setTag(t);
        item->setState(connection->rotationType() == t ? kit::ControlState::On : kit::ControlState::Off);
    }
    menu.addItem(fnd::localizedString("Label Orientation"), kit::Selector())->setSubmenu(orientation);
}

// Where the graphic's magnets show (the document shows magnets, or the
// graphic is the magnet or line tool's target, whose magnets are marked), a
// click on one offers to delete it: the menu form of the magnet tool's
// Option-click, which the window manager may take.
bool magnetsShown(GraphicView& view, const Graphic& graphic) {
    const ZDModel* m = view.graphModel();
    if (const ZDPortfolio* portfolio = m ? m->portfolio() : nullptr; portfolio && portfolio->magnetsVisible()) return true;
    return view.directEditing().lineTarget() == &graphic;
}

void addMagnetEntries(GraphicView& view, Graphic& graphic, kit::Menu& menu, draw::Point point) {
    if (!magnetsShown(view, graphic)) return;
    const int info = ZDMagnetTool::magnetUnderPoint(graphic, point, 1 / std::max(view.pixelsPerPoint(), 1e-9));
    if (info < 1) return;
    addEntry(menu, view, "Delete Magnet", "contextDeleteMagnet:", graphic.shared_from_this())->setTag(info - 1);
}

}  // namespace

void registerGraphicContextEntries(std::function<bool(const Graphic&)> applies, GraphicContextEntries add) {
    registrations().push_back({std::move(applies), std::move(add)});
}

void addGraphicContextEntries(GraphicView& view, Graphic& graphic, kit::Menu& menu, draw::Point point) {
    if (graphic.isLocked() || view.isReadOnly()) return;
    for (const Registration& r : registrations())
        if (r.applies(graphic)) r.add(view, graphic, menu, point);
}

void installGraphicContextEntries() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerGraphicContextEntries([](const Graphic& g) { return dynamic_cast<const SolidGraphic*>(&g) != nullptr; },
                                  addLabelEntries);
    // A linked image's entries, and the label's segment command.
    installShapeContextEntries();
    // A line's arrows and a new point, from the canvas view.
    registerGraphicContextEntries([](const Graphic& g) { return dynamic_cast<const LineGraphic*>(&g) != nullptr; },
                                  [](GraphicView& v, Graphic& g, kit::Menu& menu, draw::Point p) {
                                      v.directEditing().addContextualItemsToMenu(g, menu, p);
                                  });
    registerGraphicContextEntries([](const Graphic& g) { return g.isMagneticGraphic(); }, addMagnetEntries);
    GraphicView::registerCommand("contextDeleteMagnet:", [](GraphicView& v, kit::Object* sender) {
        auto g = carriedGraphic(v, sender);
        auto* item = dynamic_cast<kit::MenuItem*>(sender);
        auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(g.get());
        if (!magnetic || !item || item->tag() < 0 || !ZDMagnetTool::deleteMagnet(*magnetic, static_cast<std::size_t>(item->tag()), v))
            kit::Application::shared().beep();
    });
    // On the line, in the middle, with no offset.
    GraphicView::registerCommand("contextLabelCenter:", [](GraphicView& v, kit::Object* sender) {
        auto g = carriedGraphic(v, sender);
        if (!g || !g->labelConnection()) return;
        asOneStep(v, "Label Position", [&] {
            const auto& c = g->labelConnection();
            if (c->offset() == 0 && c->position() == 0.5) return false;
            c->setOffset(0, v.undoManager());
            c->setPosition(0.5, v.undoManager());
            g->placeOnLabelConnection(v.undoManager());
            return true;
        });
    });
    GraphicView::registerCommand("contextLabelOrientation:", [](GraphicView& v, kit::Object* sender) {
        auto g = carriedGraphic(v, sender);
        auto* item = dynamic_cast<kit::MenuItem*>(sender);
        if (!g || !g->labelConnection() || !item || item->tag() < 0 || item->tag() > 3) return;
        asOneStep(v, "Label Orientation", [&] {
            const auto& c = g->labelConnection();
            if (c->rotationType() == int(item->tag())) return false;
            c->setRotationType(int(item->tag()), v.undoManager());
            g->placeOnLabelConnection(v.undoManager());
            return true;
        });
    });
}

}  // namespace canvascommands
