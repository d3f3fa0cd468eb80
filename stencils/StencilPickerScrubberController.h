#pragma once
// StencilPickerScrubberController: feeds the canvas Touch Bar's stencil
// scrubber with the graphics of the user's Recents stencil (its first
// canvas, in order), drawn 30 points high. A click inserts a copy into the
// canvas, centred in the visible area and selected, and closes the popover.
// The stencil is read by a presenter whose every read reloads the scrubber,
// so the items follow changes of the file while the popover is open.

#include <memory>
#include <string>
#include <vector>

#include "helpers.subproj/TouchBarScrubber.h"

class Graphic;
class ZDIStencilPresenter;
namespace draw {
class Image;
}

class StencilPickerScrubberController : public TouchBarScrubberController {
public:
    StencilPickerScrubberController();
    ~StencilPickerScrubberController() override;

    GraphicView* graphicView() const { return view_; }
    void setGraphicView(GraphicView* view) override { view_ = view; }
    void setTouchBar(GraphicViewTouchBar* bar) override { bar_ = bar; }
    TouchBarScrubber* scrubber() const override { return scrubber_; }
    void setScrubber(TouchBarScrubber* scrubber) override { scrubber_ = scrubber; }
    void loadItems() override { recentsGraphics(false); }
    // A stencil not found before is looked for again each time the popover opens.
    void scrubberWillShow() override;

    const std::shared_ptr<ZDIStencilPresenter>& recentsStencilPresenter() const { return presenter_; }
    void setRecentsStencilPresenter(std::shared_ptr<ZDIStencilPresenter> presenter) { presenter_ = std::move(presenter); }

    // The Recents stencil's graphics (empty while it is missing or unread);
    // logs a missing stencil when asked to.
    std::vector<std::shared_ptr<Graphic>> recentsGraphics(bool logMissing);
    // The file name looked for: the localized "Recents" plus ".dvstencil".
    static std::string recentsFilename();

    long numberOfItemsForScrubber(TouchBarScrubber& scrubber) override;
    std::unique_ptr<kit::View> scrubberViewForItemAtIndex(TouchBarScrubber& scrubber, long index) override;
    void scrubberDidSelectItemAtIndex(TouchBarScrubber& scrubber, long index) override;

    std::shared_ptr<Graphic> _graphicAtIndex(long index);
    // The graphic alone, 30 points high at backing scale 2; none for a
    // graphic without height.
    std::shared_ptr<const draw::Image> _imageForGraphic(const std::shared_ptr<Graphic>& graphic);
    void _updateStencilScrubber();

private:
    std::shared_ptr<ZDIStencilPresenter> makePresenter(const std::string& path);

    GraphicView* view_ = nullptr;
    GraphicViewTouchBar* bar_ = nullptr;
    TouchBarScrubber* scrubber_ = nullptr;
    std::shared_ptr<ZDIStencilPresenter> presenter_;
    std::string readStamp_;  // size and time of the file when last read
    bool stale_ = false;     // the file changed since the presenter read it
    std::shared_ptr<ZDIStencilPresenter> retired_;  // the presenter replaced last
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
