#pragma once
// ZDBasicWindowController: a plain document window showing the document's
// first canvas in a scroll view, for a program built without the document
// window of the window subsystem.

#include "kit/WindowController.h"

namespace kit {
class View;
}

class ZDAbstractDocument;

class ZDBasicWindowController : public kit::WindowController {
public:
    explicit ZDBasicWindowController(ZDAbstractDocument& document);
    // The view showing the canvas (owned by the window).
    kit::View* pageView() const { return pageView_; }

protected:
    std::unique_ptr<kit::Window> makeWindow() override;

private:
    ZDAbstractDocument* document_;
    kit::View* pageView_ = nullptr;
};
