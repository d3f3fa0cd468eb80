/*
 * Turns the shared import status's change notices into a panel: the first notes the start, later
 * ones wait, then open the window, then refresh it and let input through. The import holds the
 * main thread, so that turn is where Cancel and Escape get heard. Both end in the status's
 * cancel(), which a later notice shows in the label and the disabled button.
 */
#include "app/ZDImportProgressPanel.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/ZDImportStatus.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "kit/BusyInput.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/ProgressIndicator.h"
#include "kit/Responder.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

std::string L(const char* key) { return fnd::localizedString(key); }

// The panel takes Escape itself (through the busy turn), so the window's own
// Escape handling never closes it under the import.
class PanelWindow : public kit::Window {
public:
    using kit::Window::Window;
    bool canBecomeMainWindow() const override { return false; }
};

}  // namespace

// The Cancel button's target.
class ZDImportProgressPanel::Target : public kit::Responder {
public:
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable table =
            kit::ActionTable::of<Target>(kit::Responder::actionTable(), {{"cancelImport:", &Target::cancelImport}});
        return table;
    }
    void cancelImport(kit::Object*) { ZDImportStatus::sharedStatus().cancel(); }
};

ZDImportProgressPanel::ZDImportProgressPanel() : target_(std::make_unique<Target>()) {
    ZDImportStatus* status = &ZDImportStatus::sharedStatus();
    token_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ImportStatusDidChangeNotification, status, [this, status](const fnd::Notification&) { statusChanged(*status); });
}

ZDImportProgressPanel::~ZDImportProgressPanel() {
    // The observer goes first, so nothing hide() sets off can reach statusChanged while the panel
    // is being destroyed.
    token_ = {};
    hide();
}

kit::Window* ZDImportProgressPanel::window() const { return window_.get(); }

void ZDImportProgressPanel::statusChanged(ZDImportStatus& status) {
    // The turn below redraws and takes input only; a notice it leads to is
    // heard at the next step.
    if (inTurn_) return;
    if (!status.isImporting()) {
        running_ = false;
        hide();
        return;
    }
    const double now = fnd::RunLoop::main().now();
    // The first notice just records the time. With a start at 10.0, a notice at 10.3 returns early
    // and one at 10.6 opens the window; without a notice after the delay, no window opens.
    if (!running_) {
        running_ = true;
        startedAt_ = now;
        return;
    }
    if (!window_) {
        if (now - startedAt_ < ShowDelay) return;
        show(status);
    }
    update(status);
    inTurn_ = true;
    kit::processInputWhileBusy(window_.get(), [this](const kit::Event& e) { return handleInput(e); });
    inTurn_ = false;
}

void ZDImportProgressPanel::show(ZDImportStatus& status) {
    window_ = std::make_unique<PanelWindow>(draw::Rect(0, 0, 420, 110), kit::WindowStyle::Titled);
    window_->setTitle(L("Importing"));
    window_->setLevel(kit::WindowLevel::ModalPanel);
    kit::View* content = window_->contentView();
    std::string text = L("Importing \u201c%@\u201d\u2026");
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, status.displayName());
    label_ = content->addSubview(kit::TextField::labelWithString(draw::Rect(20, 70, 380, 20), text));
    bar_ = content->addSubview(std::make_unique<kit::ProgressIndicator>(draw::Rect(20, 48, 380, 16)));
    bar_->setMinValue(0);
    bar_->setMaxValue(1);
    cancel_ = content->addSubview(std::make_unique<kit::Button>(draw::Rect(310, 10, 90, 28), L("Cancel")));
    // The button gets a plain pointer; target_ belongs to the panel, and the destructor hides the
    // window before target_ goes.
    cancel_->setTarget(target_.get());
    cancel_->setAction(kit::Selector("cancelImport:"));
    window_->center();
    window_->makeKeyAndOrderFront();
}

void ZDImportProgressPanel::update(ZDImportStatus& status) {
    // A negative fraction means the amount is unknown, so the bar runs without a value; 1.2 would
    // be drawn as 1.
    const double fraction = status.fractionDone();
    bar_->setIndeterminate(fraction < 0);
    if (fraction >= 0) bar_->setDoubleValue(std::clamp(fraction, 0.0, 1.0));
    if (status.isCancelled()) {
        cancel_->setEnabled(false);
        label_->setStringValue(L("Cancelling\u2026"));
    } else if (!status.message().empty()) {
        label_->setStringValue(status.message());
    }
}

void ZDImportProgressPanel::hide() {
    if (!window_) return;
    // Moved out first, so window() already gives null while the window closes. The label, bar and
    // button belong to the window's content, so their pointers are cleared before it is destroyed
    // at the end of this function.
    std::unique_ptr<kit::Window> window = std::move(window_);
    label_ = nullptr;
    bar_ = nullptr;
    cancel_ = nullptr;
    window->orderOut();
    window->close();
}

bool ZDImportProgressPanel::handleInput(const kit::Event& e) {
    return kit::handleStopInputWhileBusy(e, cancel_, [] { ZDImportStatus::sharedStatus().cancel(); });
}
