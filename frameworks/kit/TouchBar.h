#pragma once
// kit::TouchBar: a row of items that a responder supplies for its window's
// strip of buttons (shown under the toolbar). A bar lists its items by
// identifier: the default ones, and those a user may choose from when
// customising it; its delegate makes the item of an identifier. Items are
// shared objects: the supplier may hand the same item to several bars.
//
// An item owns its view. A strip that shows the item borrows the view
// (takeViewForHosting) and gives it back when it shows something else
// (returnHostedView), so view() answers the view wherever it is shown.
//
// The kinds of items: custom (any view), groups of items, sliders, colour
// pickers and popovers (a button that replaces the strip's items with the
// popover's own bar until it is dismissed). A popover is shown by the strip
// that hosts it (TouchBarPopoverHost); without a host its bar only becomes
// visible. A bar tells its visibility observers of every change.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "kit/Object.h"
#include "kit/Selector.h"

namespace kit {

class ColorWell;
class Responder;
class Slider;
class TouchBar;
class TouchBarItem;
class TouchBarPopoverItem;
class View;

// The identifier of the stretching space between items.
inline constexpr const char* TouchBarItemIdentifierFlexibleSpace = "kit.TouchBarItemIdentifierFlexibleSpace";

class TouchBarDelegate {
public:
    virtual ~TouchBarDelegate() = default;
    // The item of an identifier the bar has no template item for (none: the
    // identifier shows nothing).
    virtual std::shared_ptr<TouchBarItem> touchBarMakeItemForIdentifier(TouchBar&, const std::string&) { return nullptr; }
};

class TouchBar {
public:
    TouchBar();
    ~TouchBar();
    TouchBar(const TouchBar&) = delete;
    TouchBar& operator=(const TouchBar&) = delete;

    TouchBarDelegate* delegate() const { return delegate_; }
    void setDelegate(TouchBarDelegate* d) { delegate_ = d; }  // non-owning

    const std::string& customizationIdentifier() const { return customizationId_; }
    void setCustomizationIdentifier(std::string id) { customizationId_ = std::move(id); }
    const std::vector<std::string>& defaultItemIdentifiers() const { return defaults_; }
    void setDefaultItemIdentifiers(std::vector<std::string> ids) { defaults_ = std::move(ids); }
    const std::vector<std::string>& customizationAllowedItemIdentifiers() const { return allowed_; }
    void setCustomizationAllowedItemIdentifiers(std::vector<std::string> ids) { allowed_ = std::move(ids); }
    // The identifiers shown: the user's choice for this customization
    // identifier (see setCustomizationStore) or the default ones.
    std::vector<std::string> itemIdentifiers() const;

    // Items the bar holds itself, found before the delegate is asked.
    const std::vector<std::shared_ptr<TouchBarItem>>& templateItems() const { return templates_; }
    void setTemplateItems(std::vector<std::shared_ptr<TouchBarItem>> items) { templates_ = std::move(items); }
    // The item of an identifier: a template item, else the delegate's.
    std::shared_ptr<TouchBarItem> itemForIdentifier(const std::string& identifier);

    bool isVisible() const { return visible_; }
    void setVisible(bool on);
    // Observers of isVisible, told after each change; context identifies
    // the observation for its removal.
    void addVisibilityObserver(const void* context, std::function<void()> observer);
    void removeVisibilityObserver(const void* context);
    std::size_t visibilityObserverCount() const { return observers_.size(); }

    // Where the users' customisations live: answers the chosen identifiers
    // of a customization identifier, if any. Set once by the application.
    using CustomizationStore = std::function<std::optional<std::vector<std::string>>(const std::string& customizationId)>;
    static void setCustomizationStore(CustomizationStore store);

private:
    TouchBarDelegate* delegate_ = nullptr;
    std::string customizationId_;
    std::vector<std::string> defaults_, allowed_;
    std::vector<std::shared_ptr<TouchBarItem>> templates_;
    bool visible_ = false;
    std::vector<std::pair<const void*, std::function<void()>>> observers_;
};

class TouchBarItem : public Object {
public:
    explicit TouchBarItem(std::string identifier);
    virtual ~TouchBarItem();
    TouchBarItem(const TouchBarItem&) = delete;
    TouchBarItem& operator=(const TouchBarItem&) = delete;

    const std::string& identifier() const { return identifier_; }
    const std::string& customizationLabel() const { return label_; }
    void setCustomizationLabel(std::string label) { label_ = std::move(label); }

    // The item's view (owned by the item unless a strip borrows it).
    View* view() const { return view_; }
    void setView(std::unique_ptr<View> view);
    std::unique_ptr<View> takeViewForHosting();
    void returnHostedView(std::unique_ptr<View> view);
    bool isViewHosted() const { return view_ && !owned_; }

protected:
    // Receives the actions of the item's own controls and runs fn.
    void forwardActionsOf(class Control& control, std::function<void()> fn);

private:
    std::unique_ptr<Responder> forwarder_;
    std::string identifier_, label_;
    std::unique_ptr<View> owned_;
    View* view_ = nullptr;
};

// An item whose view is any view.
class CustomTouchBarItem : public TouchBarItem {
public:
    using TouchBarItem::TouchBarItem;
};

// Items shown side by side as one.
class GroupTouchBarItem : public TouchBarItem {
public:
    GroupTouchBarItem(std::string identifier, std::vector<std::shared_ptr<TouchBarItem>> items);
    const std::vector<std::shared_ptr<TouchBarItem>>& groupItems() const { return items_; }

private:
    std::vector<std::shared_ptr<TouchBarItem>> items_;
};

// A slider; its action goes to the target with the item as sender.
class SliderTouchBarItem : public TouchBarItem {
public:
    explicit SliderTouchBarItem(std::string identifier);
    Slider* slider() const;
    double doubleValue() const;
    void setDoubleValue(double v);
    Responder* target() const { return target_; }
    void setTarget(Responder* t) { target_ = t; }  // non-owning
    Selector action() const { return action_; }
    void setAction(Selector a) { action_ = a; }
    // Sends the action (the slider's own action calls this).
    void sliderChanged();

private:
    Responder* target_ = nullptr;
    Selector action_;
};

// A colour well; each change sends the action to the target, the item as sender.
class ColorPickerTouchBarItem : public TouchBarItem {
public:
    explicit ColorPickerTouchBarItem(std::string identifier, bool strokeColor = false);
    bool isStrokeColorPicker() const { return stroke_; }
    ColorWell* colorWell() const;
    draw::Color color() const;
    void setColor(const draw::Color& c);
    bool showsAlpha() const { return showsAlpha_; }
    void setShowsAlpha(bool on) { showsAlpha_ = on; }
    bool isEnabled() const;
    void setEnabled(bool on);
    Responder* target() const { return target_; }
    void setTarget(Responder* t) { target_ = t; }  // non-owning
    Selector action() const { return action_; }
    void setAction(Selector a) { action_ = a; }
    void colorChanged();

private:
    bool stroke_ = false, showsAlpha_ = false;
    Responder* target_ = nullptr;
    Selector action_;
};

// Shows a popover item's bar in place of the strip's items.
class TouchBarPopoverHost {
public:
    virtual ~TouchBarPopoverHost() = default;
    virtual void showPopoverBar(TouchBarPopoverItem& item) = 0;
    virtual void dismissPopoverBar(TouchBarPopoverItem& item) = 0;
};

// A button (its collapsed representation) that shows another bar.
class TouchBarPopoverItem : public TouchBarItem {
public:
    explicit TouchBarPopoverItem(std::string identifier);
    ~TouchBarPopoverItem() override;

    const std::string& collapsedRepresentationImageName() const { return imageName_; }
    void setCollapsedRepresentationImageName(std::string name);
    // The bar shown while the popover is open (made with the item).
    TouchBar& popoverTouchBar() const { return *popoverBar_; }
    // Whether the collapsed button is enabled.
    bool isEnabled() const;
    void setEnabled(bool on);

    // Who shows the popover: the strip that hosts the item (non-owning).
    TouchBarPopoverHost* popoverHost() const { return host_; }
    void setPopoverHost(TouchBarPopoverHost* host) { host_ = host; }
    virtual void showPopover(Object* sender);
    virtual void dismissPopover(Object* sender);
    bool isPopoverShown() const { return popoverBar_->isVisible(); }

private:
    std::string imageName_;
    std::unique_ptr<TouchBar> popoverBar_;
    TouchBarPopoverHost* host_ = nullptr;
};

}  // namespace kit
