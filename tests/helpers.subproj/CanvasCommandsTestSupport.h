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
#include "tests/helpers.subproj/CanvasCommandSender.h"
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

class CanvasCommandsTest : public canvashost::ToolCanvasHostTest, public helperstest::CanvasCommandSender {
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
    void select(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        host.model.currentSelection()->clearAndSelectGraphics(graphics);
    }
    ZDSelection* selection() { return host.model.currentSelection().get(); }
    GraphicView* commandView() override { return gv; }
    ZDModel* commandCanvas() override { return canvas; }
    fnd::UndoManager* commandUndoManager() override { return um; }

    fnd::UndoManager* um = nullptr;
    CommandsWindowController windowController;
};

}  // namespace helperstest
