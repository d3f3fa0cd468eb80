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
#include "support/CanvasHost.h"
#include "support/FakeDocumentWindow.h"
#include "support/FakeWindowCommands.h"

namespace helperstest {

class OtherCanvasDocument {
public:
    OtherCanvasDocument() {
        portfolio.setUndoManager(&undoManager);
        portfolio.addModelAtIndex(0, nullptr)->setSheetTitle("Canvas 1", nullptr);
        undoManager.removeAllActions();
        view = canvashost::showCanvasView(host, portfolio, &undoManager, commands, {0, 0, 600, 400}).view;
        view->registerForDragTypes();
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
