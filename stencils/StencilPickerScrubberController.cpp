/*
 * Supplies the Touch Bar scrubber with items drawn from the Recents stencil's first canvas. Each
 * request for a count, view or selection goes through recentsGraphics, which makes the presenter
 * on first need and keeps it for later calls. A changed file does not replace the presenter at
 * once: the change handler marks it stale and reloads the scrubber, and the next request swaps in
 * a new one.
 */
#include "stencils/StencilPickerScrubberController.h"

#include <filesystem>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "helpers.subproj/GraphicViewTouchBar.h"
#include "kit/ImageView.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDStencilResources.h"

StencilPickerScrubberController::StencilPickerScrubberController() = default;

StencilPickerScrubberController::~StencilPickerScrubberController() {
    *alive_ = false;
    // A presenter in retired_ needs no call here: the change handler invalidated it before marking
    // it stale.
    if (presenter_) presenter_->invalidate();
}

std::string StencilPickerScrubberController::recentsFilename() {
    return fnd::localizedString("Recents", "StencilNames", nullptr, "Recents") + ".dvstencil";
}

namespace {
// Joins size and modification time, so a 2048-byte file gives "2048:" followed by its clock ticks.
// The error_code overloads keep a vanished file from throwing; it yields an empty stamp instead.
std::string fileStamp(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return {};
    return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}
}  // namespace

std::shared_ptr<ZDIStencilPresenter> StencilPickerScrubberController::makePresenter(const std::string& path) {
    // The handlers hold the token weakly: once the controller's members are gone, lock() yields
    // null and they return before using this.
    std::weak_ptr<bool> alive = alive_;
    // Taken before the presenter is made, so a write that lands in between still differs from the
    // stamp and is not dismissed as already read.
    readStamp_ = fileStamp(path);
    auto presenter = ZDIStencilPresenter::presenterWithFileURL(path, [this, alive](ZDIStencilPresenter&) {
        if (alive.lock()) _updateStencilScrubber();
    });
    if (!presenter) return nullptr;
    presenter->setChangeHandler([this, alive](ZDIStencilPresenter& p, ZDIStencilPresenter::FileChange change,
                                              const std::string& newPath) {
        if (!alive.lock()) return;
        using FileChange = ZDIStencilPresenter::FileChange;
        // A move does not return here. It goes on to the stamp comparison, where a plain rename,
        // which keeps size and time, ends.
        if (change == FileChange::Moved) p.setFileURL(newPath);
        if (change == FileChange::Deleted) {
            p.fileWasDeleted();
            _updateStencilScrubber();
            return;
        }
        // The file was written: the next request reads it anew (the old
        // presenter is kept until then: this report is its own call).
        if (presenter_.get() != &p) return;
        // Reports that leave the file as it was read change nothing.
        if (fileStamp(p.fileURL()) == readStamp_) return;
        // invalidate() drops this very handler: nothing of it is used after.
        StencilPickerScrubberController* self = this;
        p.invalidate();
        self->stale_ = true;
        self->_updateStencilScrubber();
    });
    return presenter;
}

std::vector<std::shared_ptr<Graphic>> StencilPickerScrubberController::recentsGraphics(bool logMissing) {
    if (stale_) {
        stale_ = false;
        // Reached possibly from inside the old presenter's own change handler, by way of
        // reloadData. Parking it in retired_ keeps it alive until that call returns; only the one
        // retired before it is released. The move also empties presenter_, which leads into the
        // creation below.
        retired_ = std::move(presenter_);
    }
    if (!presenter_) {
        const std::string path = ZDStencilResources::shared().stencilURLWithFilename(recentsFilename());
        // Nothing is remembered about a failed lookup, so each later request tries again.
        if (path.empty()) {
            if (logMissing) fnd::logf("Error loading Recents stencil at %s", "(null)");
            return {};
        }
        setRecentsStencilPresenter(makePresenter(path));
        if (!presenter_) {
            fnd::logf("Unable to load stencil from %s", path.c_str());
            fnd::logf("Error creating stencil presenter for Recents %s", path.c_str());
            return {};
        }
    }
    const auto& portfolio = presenter_->portfolio();
    if (!portfolio || portfolio->models().empty() || !portfolio->models().front()) return {};
    return portfolio->models().front()->graphics();
}

long StencilPickerScrubberController::numberOfItemsForScrubber(TouchBarScrubber&) {
    return long(recentsGraphics(true).size());
}

std::shared_ptr<Graphic> StencilPickerScrubberController::_graphicAtIndex(long index) {
    const auto graphics = recentsGraphics(true);
    // The list is fetched afresh and may be shorter than when the scrubber counted its items, so
    // an index that was valid then can yield null now.
    if (index < 0 || index >= long(graphics.size())) return nullptr;
    return graphics[std::size_t(index)];
}

std::shared_ptr<const draw::Image> StencilPickerScrubberController::_imageForGraphic(
    const std::shared_ptr<Graphic>& graphic) {
    if (!graphic) return nullptr;
    const draw::Rect bounds = ZDModel::integralDrawingBoundsForGraphics({graphic});
    // A graphic without height has no scale to be drawn at: an empty item.
    if (!(bounds.size.height > 0)) return nullptr;
    ZDGraphic2Image renderer({graphic}, graphic->model());
    renderer.setBounds(bounds);
    renderer.setBackgroundColor(draw::Color::whiteColor());
    renderer.setDrawBackground(false);
    renderer.setBackingScale(2.0);
    // Height alone sets the scale: with an item size of 30, a graphic 100 wide and 60 high gets
    // 0.5 and comes out 50 by 30 points.
    renderer.setScale(TouchBarScrubber::ItemSize / bounds.size.height);
    return renderer.image();
}

std::unique_ptr<kit::View> StencilPickerScrubberController::scrubberViewForItemAtIndex(TouchBarScrubber&, long index) {
    auto item = std::make_unique<kit::ImageView>(draw::Rect{0, 0, TouchBarScrubber::ItemSize, TouchBarScrubber::ItemSize});
    // Wide images still exceed the square item: one of 50 by 30 is shrunk to 30 by 18.
    item->setImageScaling(kit::ImageScaling::ProportionallyDown);
    item->setImage(_imageForGraphic(_graphicAtIndex(index)));
    return item;
}

void StencilPickerScrubberController::scrubberDidSelectItemAtIndex(TouchBarScrubber&, long index) {
    std::shared_ptr<Graphic> graphic = _graphicAtIndex(index);
    if (!graphic || !bar_) return;
    bar_->_touchBarAddGraphicFromPrototype(graphic);
    bar_->_dismissPopoverForTouchBarItemIdentifier(ChooseStencilTouchBarItemIdentifier);
}

void StencilPickerScrubberController::scrubberWillShow() {
    if (!presenter_) _updateStencilScrubber();
}

void StencilPickerScrubberController::_updateStencilScrubber() {
    if (scrubber_) scrubber_->reloadData();
}
