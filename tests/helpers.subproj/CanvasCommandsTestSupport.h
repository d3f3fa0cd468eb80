#pragma once
// A canvas view with the real tools whose commands are sent as a menu item
// would, with shapes placed by rectangle: the canvas host of the tests below
// the window, with the canvas commands installed, the tool palette's
// favourites as the view's window services, and a window controller that
// answers the window's canvas and layer commands.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "ZorvFoundation/ZFPreference.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ToolCanvasHost.h"
#include "helpers.subproj/AlignHelper.h"
#include "helpers.subproj/CanvasCommands.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace helperstest {

// The window's controller as the canvas's menus see it: it answers the
// canvas and layer commands and the diagram style, and records each sent.
class CommandsWindowController : public kit::WindowController {
public:
    std::vector<std::string> performed;

    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable table = [this] {
            kit::ActionTable t(&kit::WindowController::actionTable(), {});
            for (const char* action :
                 {"newWorksheet:", "duplicateWorksheet:", "deleteWorksheet:", "nextWorksheet:", "previousWorksheet:",
                  "newLayer:", "newArtboardLayer:", "newSharedLayer:", "deleteLayer:", "duplicateLayer:",
                  "moveToLayerAction:", "mergeLayerDown:", "selectAllInLayer:", "pickDiagramStyle:"})
                t.add(kit::Selector(action), [action](kit::Responder& r, kit::Object*) {
                    static_cast<CommandsWindowController&>(r).performed.push_back(action);
                });
            return t;
        }();
        return table;
    }
};

class CanvasCommandsTest : public canvashost::ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        installCanvasCommands();
        ZFPreference::preferenceForKey(AlignHelper::BehaviorPreferenceKey)->restoreDefaultValue();
        um = undo;
        window()->setWindowController(&windowController);
        // The tool palette's favourites, as the window hands them to its view.
        GraphicView::WindowServices services = gv->windowServices();
        services.favoritesEntryTitle = [this](const std::shared_ptr<Graphic>& graphic) {
            return modes()->favoritesEntryTitleForGraphic(graphic);
        };
        services.addToFavorites = [this](const std::shared_ptr<Graphic>& graphic) {
            if (graphic && !modes()->favoritesEntryTitleForGraphic(graphic).empty())
                modes()->addGraphicToFavorites(*graphic);
        };
        gv->setWindowServices(std::move(services));
    }
    void TearDown() override {
        window()->setWindowController(nullptr);
        ZFPreference::preferenceForKey(AlignHelper::BehaviorPreferenceKey)->restoreDefaultValue();
        ToolCanvasHostTest::TearDown();
        // A test that starts again (TearDown, SetUp) gets a view of its own
        // on new canvases, as a new document's window would show.
        scroll->removeFromSuperview();
        gv = nullptr;
        host.canvasView = nullptr;
        std::vector<ZDModel*> canvases;
        for (const auto& m : portfolio.models()) canvases.push_back(m.get());
        portfolio.deleteModels(canvases, {}, nullptr);
        undoManager.removeAllActions();
        host.model.setReadOnly(false);
    }
    // The view of a canvas of its own, of a read-only document if asked.
    GraphicView* openCanvas(bool readOnly = false) {
        host.model.setReadOnly(readOnly);
        return gv;
    }
    std::shared_ptr<Graphic> box(double x, double y, double w = 50, double h = 40) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, w, h});
        canvas->addGraphic(g, nullptr);
        return g;
    }
    std::shared_ptr<Graphic> oval(double x, double y, double w, double h) {
        auto g = ShapedGraphic::graphicWithShapeName("Circle", {x, y, w, h});
        canvas->addGraphic(g, nullptr);
        return g;
    }
    void select(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        host.model.currentSelection()->clearAndSelectGraphics(graphics);
    }
    ZDSelection* selection() { return host.model.currentSelection().get(); }
    // Sends the action to the canvas view as its menu item would; closes the event's undo group.
    void perform(const char* action, long tag = 0) {
        kit::MenuItem item(action, action);
        item.setTag(tag);
        gv->perform(action, &item);
        um->endAutomaticGroupIfOpen();
    }
    bool enabled(const char* action) {
        kit::MenuItem item(action, action);
        return gv->validateMenuItem(item);
    }
    unsigned validate(const char* action) { return gv->validateSelector(action); }
    // Forget the steps of setting up.
    void settle() {
        um->endAutomaticGroupIfOpen();
        um->removeAllActions();
    }
    static draw::Point origin(const std::shared_ptr<Graphic>& g) { return g->geometricBounds().origin; }

    fnd::UndoManager* um = nullptr;
    CommandsWindowController windowController;
};

}  // namespace helperstest
