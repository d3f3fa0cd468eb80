/*
 * Backs a strip's bars and the items they hold. A bar answers which identifiers to show, from a
 * store shared by the bars or from its own defaults, then turns an identifier into an item through
 * its templates or its delegate. An item with a built-in control points that control at a small
 * private responder, which runs a handler on the item; the handler sends the item's own action or
 * opens its popover. Opening and closing a popover goes through the host first and then flips the
 * bar's visible flag, which notifies the bar's observers.
 */
#include "kit/TouchBar.h"

#include <algorithm>

#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ColorPanel.h"
#include "kit/ColorWell.h"
#include "kit/ImageRegistry.h"
#include "kit/Slider.h"
#include "kit/View.h"

namespace kit {

namespace {

// The target of an item's own controls: runs the item's handler.
class ItemActionForwarder : public Responder {
public:
    explicit ItemActionForwarder(std::function<void()> fn) : fn_(std::move(fn)) {}
    void itemControlChanged(Object*) {
        // The control that sent the action is ignored, as the handler already captures its item.
        // An empty handler makes the action do nothing.
        if (fn_) fn_();
    }
    const ActionTable& actionTable() const override {
        // Built once, on the first call, from the base table plus one entry. The selector text
        // must stay the same as the one set in forwardActionsOf, or the control's action finds no
        // method here.
        static const ActionTable table = ActionTable::of<ItemActionForwarder>(
            Responder::actionTable(), {{"touchBarItemControlChanged:", &ItemActionForwarder::itemControlChanged}});
        return table;
    }

private:
    std::function<void()> fn_;
};

// One store serves the whole process. As a function-local static it is made on first use, so it is
// ready even when called during static initialisation. It stays an empty function until the
// application sets one.
TouchBar::CustomizationStore& customizationStore() {
    static TouchBar::CustomizationStore store;
    return store;
}

}  // namespace

// ---- TouchBar

TouchBar::TouchBar() = default;
TouchBar::~TouchBar() = default;

void TouchBar::setCustomizationStore(CustomizationStore store) { customizationStore() = std::move(store); }

std::vector<std::string> TouchBar::itemIdentifiers() const {
    // The store is asked afresh on each call, so a new choice shows up without resetting the bar.
    // A bar with no customization identifier never asks it.
    if (!customizationId_.empty() && customizationStore()) {
        // The test is whether a list was answered, not whether it has entries: an answered empty
        // list means an empty bar, and only no answer falls back to the defaults.
        if (auto chosen = customizationStore()(customizationId_)) return *chosen;
    }
    return defaults_;
}

std::shared_ptr<TouchBarItem> TouchBar::itemForIdentifier(const std::string& identifier) {
    // Templates are searched in order, so the first of two items with the same identifier wins.
    // Null entries are skipped. Without a match or a delegate the result is null, which callers
    // must expect.
    for (auto& item : templates_) {
        if (item && item->identifier() == identifier) return item;
    }
    return delegate_ ? delegate_->touchBarMakeItemForIdentifier(*this, identifier) : nullptr;
}

void TouchBar::setVisible(bool on) {
    if (on == visible_) return;
    // Set before the observers run, so they read the new state from isVisible().
    visible_ = on;
    // An observer may remove itself (or others) while it is told.
    auto observers = observers_;
    // Running the copies keeps a callback alive even when it removes its own entry while it
    // executes. An observer added during the round is not told of this change.
    for (auto& [context, fn] : observers) {
        // The live list is checked before each call, so an observer removed by an earlier one is
        // skipped. The context is copied into the lambda by name because C++17 does not let a
        // structured binding be captured directly.
        const bool stillThere = std::any_of(observers_.begin(), observers_.end(),
                                            [c = context](const auto& o) { return o.first == c; });
        if (stillThere && fn) fn();
    }
}

void TouchBar::addVisibilityObserver(const void* context, std::function<void()> observer) {
    observers_.emplace_back(context, std::move(observer));
}

void TouchBar::removeVisibilityObserver(const void* context) {
    // Takes out the first entry with this context and leaves later ones, so an observer added
    // twice under one context must be removed twice.
    auto it = std::find_if(observers_.begin(), observers_.end(), [&](const auto& o) { return o.first == context; });
    if (it != observers_.end()) observers_.erase(it);
}

// ---- TouchBarItem

TouchBarItem::TouchBarItem(std::string identifier) : identifier_(std::move(identifier)) {}
TouchBarItem::~TouchBarItem() = default;

// Replacing the view destroys the old one if the item still owns it. If a strip has borrowed the
// old one, the strip keeps it, and returnHostedView will refuse it later.
void TouchBarItem::setView(std::unique_ptr<View> view) {
    owned_ = std::move(view);
    view_ = owned_.get();
}

// Only ownership leaves; view_ keeps pointing at the view, which is how isViewHosted() tells that
// it is lent out. A second call before the return gives null.
std::unique_ptr<View> TouchBarItem::takeViewForHosting() { return std::move(owned_); }

void TouchBarItem::returnHostedView(std::unique_ptr<View> view) {
    // A view replaced by setView during the loan no longer matches view_. It is then destroyed as
    // the parameter goes out of scope, and the current view stays untouched.
    if (!view || view.get() != view_) return;
    owned_ = std::move(view);
}

// The item owns the forwarder and the control gets a bare pointer to it, so the item must outlive
// the control's use of it. There is one forwarder per item: a second call destroys the first, so
// this serves a single control.
void TouchBarItem::forwardActionsOf(Control& control, std::function<void()> fn) {
    forwarder_ = std::make_unique<ItemActionForwarder>(std::move(fn));
    control.setTarget(forwarder_.get());
    control.setAction(Selector("touchBarItemControlChanged:"));
}

// ---- GroupTouchBarItem

GroupTouchBarItem::GroupTouchBarItem(std::string identifier, std::vector<std::shared_ptr<TouchBarItem>> items)
    : TouchBarItem(std::move(identifier)), items_(std::move(items)) {}

// ---- SliderTouchBarItem

SliderTouchBarItem::SliderTouchBarItem(std::string identifier) : TouchBarItem(std::move(identifier)) {
    auto slider = std::make_unique<Slider>(draw::Rect{0, 0, 200, 30});
    slider->setContinuous(true);
    // Wired before setView, because moving the slider into the item leaves the local pointer
    // empty.
    forwardActionsOf(*slider, [this] { sliderChanged(); });
    setView(std::move(slider));
}

// The cast is unchecked and relies on the view still being the slider made in the constructor.
// Giving this item another kind of view through setView would break this and the value methods.
Slider* SliderTouchBarItem::slider() const { return static_cast<Slider*>(view()); }
double SliderTouchBarItem::doubleValue() const { return slider()->doubleValue(); }
void SliderTouchBarItem::setDoubleValue(double v) { slider()->setDoubleValue(v); }

void SliderTouchBarItem::sliderChanged() {
    // The item is passed as sender, so the receiver can read doubleValue() from it without knowing
    // the slider. With no action set, nothing is sent.
    if (action_) Application::shared().sendAction(action_, target_, this);
}

// ---- ColorPickerTouchBarItem

ColorPickerTouchBarItem::ColorPickerTouchBarItem(std::string identifier, bool strokeColor)
    : TouchBarItem(std::move(identifier)), stroke_(strokeColor) {
    auto well = std::make_unique<ColorWell>(draw::Rect{0, 0, 69, 30});
    forwardActionsOf(*well, [this] { colorChanged(); });
    setView(std::move(well));
}

ColorWell* ColorPickerTouchBarItem::colorWell() const { return static_cast<ColorWell*>(view()); }
draw::Color ColorPickerTouchBarItem::color() const { return colorWell()->color(); }
void ColorPickerTouchBarItem::setColor(const draw::Color& c) { colorWell()->setColor(c); }
bool ColorPickerTouchBarItem::isEnabled() const { return colorWell()->isEnabled(); }
void ColorPickerTouchBarItem::setEnabled(bool on) { colorWell()->setEnabled(on); }

void ColorPickerTouchBarItem::colorChanged() {
    // Existence is checked first, so shared() is not called while there is no panel. This only
    // ever turns alpha on: an item that does not show alpha leaves the panel's setting as it was.
    if (showsAlpha_ && ColorPanel::sharedColorPanelExists()) ColorPanel::shared().setShowsAlpha(true);
    if (action_) Application::shared().sendAction(action_, target_, this);
}

// ---- TouchBarPopoverItem

TouchBarPopoverItem::TouchBarPopoverItem(std::string identifier)
    : TouchBarItem(std::move(identifier)), popoverBar_(std::make_unique<TouchBar>()) {
    auto button = std::make_unique<Button>(draw::Rect{0, 0, 69, 30});
    button->setImagePosition(ImagePosition::ImageOnly);
    // showPopover is virtual and is called when the button acts, long after construction, so a
    // subclass's override runs for a press as well.
    forwardActionsOf(*button, [this] { showPopover(nullptr); });
    setView(std::move(button));
}

TouchBarPopoverItem::~TouchBarPopoverItem() = default;

void TouchBarPopoverItem::setCollapsedRepresentationImageName(std::string name) {
    imageName_ = std::move(name);
    Image::RenderOptions o;
    o.size = {20, 20};
    o.scale = 2.0;
    static_cast<Button*>(view())->setImage(ImageRegistry::shared().render(imageName_, o));
}

bool TouchBarPopoverItem::isEnabled() const { return static_cast<Button*>(view())->isEnabled(); }
void TouchBarPopoverItem::setEnabled(bool on) { static_cast<Button*>(view())->setEnabled(on); }

void TouchBarPopoverItem::showPopover(Object*) {
    // The host swaps its items before the flag changes, so visibility observers run with the
    // popover's bar already handed to the host. Showing it again while open calls the host again
    // but does not notify the observers.
    if (host_) host_->showPopoverBar(*this);
    popoverBar_->setVisible(true);
}

void TouchBarPopoverItem::dismissPopover(Object*) {
    // Dismissing a closed popover does nothing, so the host is not asked to take away a bar that
    // is not up.
    if (!popoverBar_->isVisible()) return;
    if (host_) host_->dismissPopoverBar(*this);
    popoverBar_->setVisible(false);
}

}  // namespace kit
