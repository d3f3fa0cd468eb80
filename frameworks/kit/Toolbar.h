#pragma once
// kit::Toolbar and kit::ToolbarItem: a window's toolbar, its items made by
// identifier by the delegate.
//
// The delegate answers the allowed, default and selectable item identifiers
// and makes each item (toolbarItemForItemIdentifier). The toolbar shows the
// default items at first (visibleItems), in order; the standard identifiers
// "ToolbarFlexibleSpaceItem", "ToolbarSpaceItem" and "ToolbarSeparatorItem"
// are made by the toolbar itself.
//
// Validation. Items with an action are enabled when their target (explicit,
// or found along the responder chain for a nil target) responds, and then
// only when its validateToolbarItem (a responder of the chain, or the
// item's own validator) agrees; an item with a custom view and no action
// keeps its enabled flag. Validation runs on validateVisibleItems() and after
// every turn of the main run loop for the toolbars of visible windows (the
// window update), unless autovalidation is off.
//
// On screen the toolbar is a Qt tool bar on the window's Qt main window
// (offscreen Qt headless); the content area keeps its size. Items show their
// image above their label (the default and icon-and-label display modes).
//
// Windows and toolbars: setWindowToolbar attaches a toolbar to a window;
// windowToolbar answers it (kit::Window has no toolbar slot of its own).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Responder.h"

namespace draw {
class Image;
}

namespace kit {

class Toolbar;
class View;
class Window;

inline constexpr const char* ToolbarFlexibleSpaceItemIdentifier = "ToolbarFlexibleSpaceItem";
inline constexpr const char* ToolbarSpaceItemIdentifier = "ToolbarSpaceItem";
inline constexpr const char* ToolbarSeparatorItemIdentifier = "ToolbarSeparatorItem";

inline constexpr const char* ToolbarWillAddItemNotification = "ToolbarWillAddItemNotification";
inline constexpr const char* ToolbarDidRemoveItemNotification = "ToolbarDidRemoveItemNotification";

namespace ToolbarItemVisibilityPriority {
inline constexpr int Standard = 0;
inline constexpr int Low = -1000;
inline constexpr int High = 1000;
inline constexpr int User = 2000;
}  // namespace ToolbarItemVisibilityPriority

class ToolbarItem : public Object, public UserInterfaceItem {
public:
    explicit ToolbarItem(std::string identifier);
    ~ToolbarItem() override;

    const std::string& itemIdentifier() const { return identifier_; }
    Toolbar* toolbar() const { return toolbar_; }  // non-owning

    const std::string& label() const { return label_; }
    void setLabel(std::string s);
    const std::string& paletteLabel() const { return paletteLabel_.empty() ? label_ : paletteLabel_; }
    void setPaletteLabel(std::string s) { paletteLabel_ = std::move(s); }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string s);
    // The item's image: the one set, else the named registry image at the
    // toolbar's regular size (32 points, 1x).
    std::shared_ptr<const draw::Image> image() const;
    void setImage(std::shared_ptr<const draw::Image> image);
    // A registry image (kit/ImageRegistry.h): the tool bar draws it above the
    // label at the screen's scale, the icon theme's icon first where the
    // image names one. An image set with setImage wins.
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name);
    Responder* target() const { return target_; }
    void setTarget(Responder* t) { target_ = t; }  // non-owning; null: the responder chain
    Selector action() const override { return action_; }
    void setAction(Selector a) { action_ = a; }
    long tag() const override { return tag_; }
    void setTag(long t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // A custom view (owned by the item); a control's Qt widget is shown in the tool bar.
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> view);
    draw::Size minSize() const { return minSize_; }
    void setMinSize(draw::Size s) { minSize_ = s; }
    draw::Size maxSize() const { return maxSize_; }
    void setMaxSize(draw::Size s) { maxSize_ = s; }
    int visibilityPriority() const { return visibilityPriority_; }
    void setVisibilityPriority(int p) { visibilityPriority_ = p; }
    bool autovalidates() const { return autovalidates_; }
    void setAutovalidates(bool on) { autovalidates_ = on; }
    bool isStandardItem() const;
    // The item's control acts on the press itself (its mouseDown sends the
    // action at once, as a button that opens a list does): the bar hands it
    // the press as a kit event of the bar's window, and the drags and the
    // release of that press reach kit through the application's queue as
    // events of that window, wherever the pointer goes meanwhile (into a
    // pop-up the press opened). Otherwise the bar clicks the control on release.
    bool actsOnPress() const { return actsOnPress_; }
    void setActsOnPress(bool on) { actsOnPress_ = on; }

    // Validates the item (see Toolbar); subclasses may decide themselves.
    virtual void validate();
    // Sends the action as a click on the item does (validating first).
    bool performAction();

private:
    friend class Toolbar;
    void changed();
    std::string identifier_, label_, paletteLabel_, toolTip_, imageName_;
    std::shared_ptr<const draw::Image> image_;
    Responder* target_ = nullptr;
    Selector action_;
    long tag_ = 0;
    bool enabled_ = true, autovalidates_ = true, actsOnPress_ = false;
    std::unique_ptr<View> view_;
    draw::Size minSize_{}, maxSize_{};
    int visibilityPriority_ = ToolbarItemVisibilityPriority::Standard;
    Toolbar* toolbar_ = nullptr;
};

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    virtual std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) { return {}; }
    virtual std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) { return {}; }
    virtual std::vector<std::string> toolbarSelectableItemIdentifiers(Toolbar&) { return {}; }
    virtual std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& identifier,
                                                                      bool willBeInsertedIntoToolbar) = 0;
    virtual void toolbarWillAddItem(Toolbar&, ToolbarItem&) {}
    virtual void toolbarDidRemoveItem(Toolbar&, ToolbarItem&) {}
};

// Validation answered by a responder of the chain for toolbar items. A
// responder that does not implement it is asked validateUserInterfaceItem.
class ToolbarItemValidation {
public:
    virtual ~ToolbarItemValidation() = default;
    virtual bool validateToolbarItem(ToolbarItem& item) = 0;
};

enum class ToolbarDisplayMode { Default = 0, IconAndLabel = 1, IconOnly = 2, LabelOnly = 3 };
enum class ToolbarSizeMode { Default = 0, Regular = 1, Small = 2 };

class Toolbar {
public:
    explicit Toolbar(std::string identifier);
    ~Toolbar();

    const std::string& identifier() const { return identifier_; }
    ToolbarDelegate* delegate() const { return delegate_; }
    // Non-owning. Setting a delegate makes the default items.
    void setDelegate(ToolbarDelegate* d);

    const std::vector<std::shared_ptr<ToolbarItem>>& items() const { return items_; }
    // The items shown (all of them, unless hidden by the bar's width).
    std::vector<ToolbarItem*> visibleItems() const;
    // Where the bar shows an item with a view, in its window's content view
    // coordinates (above the content: the bar is outside it); none when the
    // item is not on screen. Views in the bar have no kit window, so popovers
    // anchor to this rectangle of the content view instead.
    std::optional<draw::Rect> rectOfItemInContentView(const ToolbarItem& item) const;
    // Indexes are positions in items(). visibleItems() leaves out the items
    // in the overflow, so its positions name other items: remove an item
    // found there with removeItem.
    void insertItemWithItemIdentifier(const std::string& identifier, std::size_t index);
    void removeItemAtIndex(std::size_t index);
    // Removes the item (nothing when it is not in this toolbar). The item is
    // freed unless the caller holds it: a pointer to it is stale afterwards.
    void removeItem(const ToolbarItem& item);
    ToolbarItem* itemWithIdentifier(const std::string& identifier) const;

    ToolbarDisplayMode displayMode() const { return displayMode_; }
    void setDisplayMode(ToolbarDisplayMode m);
    ToolbarSizeMode sizeMode() const { return sizeMode_; }
    void setSizeMode(ToolbarSizeMode m);
    bool isVisible() const { return visible_; }
    void setVisible(bool on);
    // The height the bar takes above its window's content area (a window's
    // frame is its content area): 0 while hidden; before the bar is first
    // shown, the height a bar of its size mode usually has.
    double height() const;
    bool allowsUserCustomization() const { return customizable_; }
    void setAllowsUserCustomization(bool on) { customizable_ = on; }
    bool autosavesConfiguration() const { return autosaves_; }
    void setAutosavesConfiguration(bool on) { autosaves_ = on; }
    const std::string& selectedItemIdentifier() const { return selected_; }
    void setSelectedItemIdentifier(std::string id);
    bool showsBaselineSeparator() const { return baseline_; }
    void setShowsBaselineSeparator(bool on) { baseline_ = on; }

    // The row of the items the bar has no room for, opened by its » button
    // over the top of the window's content. closeOverflow closes it and
    // answers whether it was open (Escape closes it so).
    bool isOverflowOpen() const;
    bool closeOverflow();

    // Validates every visible item now.
    void validateVisibleItems();
    bool autovalidates() const { return autovalidates_; }
    void setAutovalidates(bool on) { autovalidates_ = on; }

    Window* window() const { return window_; }  // non-owning

    // ---- internal
    void attachToWindow(Window* w);
    void itemChanged(ToolbarItem* item);
    void itemEnabledChanged(ToolbarItem* item);
    void bridge();  // makes or refreshes the Qt tool bar
    // How often the Qt tool bar was built anew (tests: validation that only
    // changes enabled flags or repeats a tool tip never rebuilds it).
    std::size_t numberOfBridgeRebuilds() const;

private:
    std::shared_ptr<ToolbarItem> makeItem(const std::string& identifier, bool willBeInserted);
    void rebuildBridge();
    std::string identifier_;
    ToolbarDelegate* delegate_ = nullptr;
    std::vector<std::shared_ptr<ToolbarItem>> items_;
    ToolbarDisplayMode displayMode_ = ToolbarDisplayMode::Default;
    ToolbarSizeMode sizeMode_ = ToolbarSizeMode::Default;
    bool visible_ = true, customizable_ = false, autosaves_ = false, autovalidates_ = true, baseline_ = true;
    std::string selected_;
    Window* window_ = nullptr;
    struct QtSide;
    std::unique_ptr<QtSide> qt_;
};

// Attaches toolbar to window (null detaches); the window's toolbar, or null.
void setWindowToolbar(Window& window, std::shared_ptr<Toolbar> toolbar);
// After the run loop's display pass: the bars of the windows that drew a
// change this turn are validated now (their validation waited for it).
void validateToolbarsAfterDisplay();
Toolbar* windowToolbar(const Window& window);

}  // namespace kit
