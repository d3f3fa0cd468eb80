#pragma once
// ZDBrowseTool: performs the actions attached to graphics. The tool keeps the
// graphic whose action a click would perform (its target): hovering sets it,
// and a press tracks the pointer until the button goes up; a release over the
// graphic that was pressed runs that graphic's action in the view's window.
// Outside presentations the target is the graphic under the pointer or its
// nearest enclosing group with an action (none where nothing has one); while
// presenting it is the graphic under the pointer itself. The tool changes
// nothing in the document, so it serves read-only windows and presentations.

#include <memory>
#include <string>

#include "gadgets.subproj/ZDTool.h"

namespace draw {
struct Point;
}

class ZDBrowseTool : public ZDTool {
public:
    // Highlight modes of the target: outside presentations (with the action
    // badge), and while presenting (presentation highlight behaviour 0).
    static constexpr unsigned BrowseHighlightMode = 0x8;
    static constexpr unsigned PresentationHighlightMode = 0x1 | 0x80;
    // The mode while presenting, from the presentation preferences (asked each time).
    static unsigned presentationHighlightMode();
    // Presentation highlight modes with this flag follow the pointer.
    static constexpr unsigned HighlightOnHoverFlag = 0x80;
    // Presentation highlight modes with this flag highlight the target while
    // the button is down, following the pointer, and clear it at the release.
    static constexpr unsigned HighlightWhilePressedFlag = 0x100;

    ZDBrowseTool() : ZDTool("Browse") {}
    bool isReadOnly() const override { return true; }
    std::string toolTip() const override {
        return "Action Browse Tool" + parentheticalHotKeyString() + ": Click an object to perform its action";
    }
    std::string baseImageName() const override { return "BrowseAction"; }
    std::string imageName() const override { return "BrowseActiontool-Normal"; }
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return kit::Cursor::pointingHand(); }
    bool acceptsMouseMovedEvents() const override { return true; }
    bool isAllowedInPresentationMode() const override { return true; }

    // The graphic a click would act on (none when it went away), and how it is highlighted.
    Graphic* targetGraphic() const { return target_.lock().get(); }
    unsigned targetHighlightMode() const { return highlightMode_; }

    // Updates the target for the pointer at windowPoint (window base coordinates).
    void updateForMousePoint(draw::Point windowPoint, GraphicView& view);
    void mouseMoved(const kit::Event& event, GraphicView& view) override;
    bool mouseDown(const kit::Event& event, GraphicView& view) override;
    void becomeActiveToolInView(GraphicView& view) override;
    void resignActiveToolInView(GraphicView& view) override;

private:
    void setTargetGraphic(Graphic* graphic, unsigned highlightMode, GraphicView& view);

    std::weak_ptr<Graphic> target_;
    unsigned highlightMode_ = 0;
    bool pressed_ = false;   // the button is down (a press being tracked)
    bool outlined_ = false;  // the overlay outlines the target
};
