#pragma once
// Another document beside the canvas host's: a portfolio of one canvas with
// its own undo manager, fake document window and commands, and a canvas view
// of its own in the fake's window, for tests of what passes between two
// documents (a copy in one and a paste or a drop in the other).

#include <memory>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "support/FakeDocumentWindow.h"
#include "support/FakeWindowCommands.h"

namespace helperstest {

class OtherCanvasDocument {
public:
    OtherCanvasDocument() {
        portfolio.setUndoManager(&undoManager);
        portfolio.addModelAtIndex(0, nullptr)->setSheetTitle("Canvas 1", nullptr);
        undoManager.removeAllActions();
        host.undo = &undoManager;
        host.model.setPortfolio(&portfolio);
        host.model.setCurrentModel(portfolio.models()[0]);
        auto* scroll = host.window()->contentView()->addSubview(std::make_unique<ZoomScrollView>(draw::Rect{0, 0, 600, 400}));
        auto owned = std::make_unique<GraphicView>();
        view = owned.get();
        scroll->setDocumentView(std::move(owned));
        view->setDocumentWindow(&host, &commands);
        view->setViewModel(&host.model);
        view->setZoom(1);
        view->registerForDragTypes();
        host.canvasView = view;
        host.window()->makeKeyAndOrderFront(nullptr);
        host.window()->makeFirstResponder(view);
    }
    ~OtherCanvasDocument() { host.window()->orderOut(); }
    OtherCanvasDocument(const OtherCanvasDocument&) = delete;
    OtherCanvasDocument& operator=(const OtherCanvasDocument&) = delete;

    fnd::UndoManager undoManager;
    ZDPortfolio portfolio;
    FakeDocumentWindow host;
    FakeWindowCommands commands;
    GraphicView* view = nullptr;
};

}  // namespace helperstest
