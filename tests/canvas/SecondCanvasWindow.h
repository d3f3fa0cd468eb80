#pragma once
// A second window of the host's document: its own fake document window and
// view model showing the same portfolio, its own canvas view, and both views
// listed as the document's canvas views (first the host's, then this one).

#include <memory>
#include <vector>

#include "support/CanvasHost.h"

namespace canvashost {

class SecondCanvasWindow {
public:
    SecondCanvasWindow(ZDPortfolio& portfolio, fnd::UndoManager* undo, ZDWindowCommands& commands, GraphicView* first,
                       draw::Rect scrollFrame, bool shown)
        : first_(first) {
        host.undo = undo;
        host.model.setPortfolio(&portfolio);
        host.model.setCurrentModel(portfolio.models()[0]);
        auto* scroll = host.window()->contentView()->addSubview(std::make_unique<ZoomScrollView>(scrollFrame));
        auto owned = std::make_unique<GraphicView>();
        view = owned.get();
        scroll->setDocumentView(std::move(owned));
        view->setDocumentWindow(&host, &commands);
        view->setViewModel(&host.model);
        view->setZoom(1);
        host.canvasView = view;
        if (shown) host.window()->orderFront();
        for (GraphicView* v : {first, view}) {
            GraphicView::WindowServices services = v->windowServices();
            services.documentCanvasViews = [first = first, second = view] {
                return std::vector<GraphicView*>{first, second};
            };
            v->setWindowServices(services);
        }
    }
    ~SecondCanvasWindow() {
        GraphicView::WindowServices services = first_->windowServices();
        services.documentCanvasViews = nullptr;
        first_->setWindowServices(services);
        host.window()->orderOut();
    }

    FakeDocumentWindow host;
    GraphicView* view = nullptr;

private:
    GraphicView* first_ = nullptr;
};

}  // namespace canvashost
