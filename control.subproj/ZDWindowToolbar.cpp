// The document window's toolbar: its built-in configuration, the items the
// window makes its own (the tool inspector button, the command items it
// validates), the tool inspector popover and the shape-combination menu.
#include <algorithm>

#include "DravelShapes/ZDModel.h"
#include "ZorvAppKit/ZAToolbarItem.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/ZDWindowToolbar.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolInspectorButton.h"
#include "gadgets.subproj/ZDToolPaletteView.h"
#include "gadgets.subproj/ZDToolbarShapeButton.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "control.subproj/core/DravelViewModel.h"
#include "DravelShapes/ZDSelection.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/Popover.h"
#include "kit/TextField.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "kit/WindowHostView.h"

namespace {

// The actions whose items the window controller validates itself.
const std::vector<kit::Selector>& delegatedToolbarActions() {
    static const std::vector<kit::Selector> actions = [] {
        std::vector<kit::Selector> v;
        for (const char* name :
             {"sendToBack:", "bringToFront:", "smartGroup:", "smartUngroup:", "smartLock:", "smartUnlock:",
              "toggleSnapsToGrid:", "group:", "ungroup:", "toggleSmartAndDistanceGuides:", "bringForward:",
              "sendBackward:", "newCanvas:", "newLayer:", "makeTable:", "lock:", "unlock:", "autoLayout:",
              "autoLayoutSelection:", "newArtboardLayer:"})
            v.emplace_back(name);
        return v;
    }();
    return actions;
}

constexpr double ToolButtonSize = 32;

// Holds the toolbar style widget's view in its item: the bar shows Qt
// widgets only, so the view draws and takes its clicks in a window of its
// own inside the bar. Tells the window controller when the item (and the
// view with it) goes.
class StyleTrayHost : public kit::WindowHostView {
public:
    StyleTrayHost(std::unique_ptr<kit::View> content, std::function<void()> gone)
        : kit::WindowHostView(std::move(content)), gone_(std::move(gone)) {}
    ~StyleTrayHost() override {
        if (gone_) gone_();
    }

private:
    std::function<void()> gone_;
};
constexpr double SearchFieldWidth = 200;

// Each item's image: the registry's "Toolbar<identifier>" drawing, or the
// picture named for the buttons whose face changes with the canvas (the
// canvas view sets their other faces), and the freedesktop icon tried first
// where one names the same command.
struct ToolbarImage {
    const char* identifier;
    const char* themeIcon;
    const char* image = nullptr;  // none: "Toolbar<identifier>"
};
constexpr ToolbarImage toolbarImages[] = {
    {"Sidebar", nullptr},      {"NewCanvas", "document-new"}, {"NewLayer", nullptr},
    {"Tool", nullptr},         {"Rulers", nullptr, "ShowRulers"},           {"Group", nullptr, "Group"},
    {"Ungroup", nullptr, "Ungroup"}, {"BringToFront", nullptr}, {"SendToBack", nullptr},
    {"Lock", nullptr, "Locked"}, {"Unlock", nullptr, "Unlocked"}, {"ShowStencils", nullptr},
    {"Presentation", "view-fullscreen"}, {"Inspectors", "document-properties"},
    {"Search", "edit-find"},      {"SnapToGrid", nullptr, "SnapToGrid"},
    {"SmartGuides", nullptr, "SmartGuidesOn"}, {"DrawingMode", nullptr},
    {"Export", "document-export"},  {"StyleTray", nullptr},
};

std::string imageNameOf(const ToolbarImage& entry) {
    return entry.image ? std::string(entry.image) : std::string("Toolbar") + entry.identifier;
}

std::string toolbarImageName(const std::string& identifier) {
    static const bool themed = [] {
        for (const auto& entry : toolbarImages)
            if (entry.themeIcon) kit::ImageRegistry::shared().setThemeIconName(imageNameOf(entry), entry.themeIcon);
        return true;
    }();
    (void)themed;
    // The combine button's own picture (the button tints it).
    if (identifier == "CombineShapes") return ZDToolbarShapeButton::PictureName;
    for (const auto& entry : toolbarImages)
        if (identifier == entry.identifier) return imageNameOf(entry);
    return {};
}

}  // namespace

// Validates the items the window controller is the delegate of, by the
// toolbar's rule set.
class ZDWindowToolbar::ItemDelegate : public kit::ToolbarItemValidation {
public:
    explicit ItemDelegate(DravelWindowController& owner) : owner_(owner) {}
    bool validateToolbarItem(kit::ToolbarItem& item) override { return owner_.validateToolbarItem(item); }

private:
    DravelWindowController& owner_;
};

const std::vector<kit::Selector>& ZDWindowToolbar::toolbarDelegateActions() { return delegatedToolbarActions(); }

fnd::Value ZDWindowToolbar::defaultToolbarConfiguration() {
    struct ToolbarItemEntry {
        const char* identifier;
        const char* label;
        const char* action;
    };
    static const ToolbarItemEntry entries[] = {
        {"Sidebar", "Sidebar", "toggleOutlineSidebar:"},   {"NewCanvas", "New Canvas", "newCanvas:"},
        {"NewLayer", "New Layer", "newLayer:"},           {"Tool", "Tool", "inspectCurrentTool:"},
        {"Rulers", "Rulers", "toggleRulers:"},            {"Group", "Group", "smartGroup:"},
        {"Ungroup", "Ungroup", "ungroup:"},               {"BringToFront", "Front", "bringToFront:"},
        {"SendToBack", "Back", "sendToBack:"},            {"Lock", "Lock", "smartLock:"},
        {"Unlock", "Unlock", "unlock:"},                  {"ShowStencils", "Stencils", "showStencils:"},
        {"Presentation", "Present", "showPresentation:"}, {"Inspectors", "Inspectors", "toggleInspectorVisibility:"},
        {"Search", "Search", "startSearch:"},             {"SnapToGrid", "Snap to Grid", "toggleSnapsToGrid:"},
        {"SmartGuides", "Smart Guides", "toggleSmartAndDistanceGuides:"},
        {"DrawingMode", "Tools", ""},                     {"CombineShapes", "Combine", "combineShapesToolbarAction:"},
        {"Export", "Export", "export:"},                  {"StyleTray", "Styles", ""},
    };
    fnd::Value items{fnd::Dictionary{}};
    fnd::Array allowed;
    for (const auto& entry : entries) {
        fnd::Value item{fnd::Dictionary{}};
        item.set("label", ZDLocalized(entry.label));
        if (*entry.action) item.set("action", entry.action);
        items.set(entry.identifier, item);
        allowed.emplace_back(entry.identifier);
    }
    fnd::Value config{fnd::Dictionary{}};
    config.set("items", items);
    config.set("allowedItemIdentifiers", fnd::Value(allowed));
    config.set("defaultItemIdentifiers",
               fnd::array({"Sidebar", "DrawingMode", "Tool", "NewCanvas", "NewLayer", "Rulers", "Group", "CombineShapes", "Lock",
                           "BringToFront", "SendToBack", "SnapToGrid", "SmartGuides", "ShowStencils", "Presentation", "Inspectors",
                           "Export", "Search"}));
    config.set("displayMode", "iconAndLabel");
    // The toolbar's menu offers Customize Toolbar..., and the choice is kept.
    config.set("allowsUserCustomization", true);
    config.set("autosavesConfiguration", true);
    return config;
}

ZDWindowToolbar::ZDWindowToolbar(DravelWindowController& window) : w_(window) {}

ZDWindowToolbar::~ZDWindowToolbar() = default;

void ZDWindowToolbar::prepareItem(const std::shared_ptr<kit::ToolbarItem>& item, kit::Toolbar& toolbar,
                                  const std::string& identifier, bool willBeInserted) {
    if (!toolbarItemDelegate_) toolbarItemDelegate_ = std::make_shared<ItemDelegate>(w_);
    auto* zaItem = dynamic_cast<ZAToolbarItem*>(item.get());
    if (!item->image()) item->setImageName(toolbarImageName(identifier));
    if (identifier == "Tool") {
        auto button = std::make_unique<ZDToolInspectorButton>(draw::Rect{0, 0, ToolButtonSize, ToolButtonSize});
        button->setTarget(&w_);
        button->setAction(kit::Selector("inspectCurrentTool:"));
        button->setImage(kit::ImageRegistry::shared().render(toolbarImageName(identifier), {24, 24}, 1.0));
        button->setImagePosition(kit::ImagePosition::ImageOnly);
        item->setView(std::move(button));
        item->setMinSize({ToolButtonSize, ToolButtonSize});
        item->setMaxSize({ToolButtonSize, ToolButtonSize});
        item->setVisibilityPriority(kit::ToolbarItemVisibilityPriority::Low);
        // Its press opens the popover and may go on down into the list.
        item->setActsOnPress(true);
        if (zaItem) zaItem->setDelegate(toolbarItemDelegate_.get());
    }
    if (identifier == "CombineShapes") {
        // The tinted combine picture; a press pops up the combine menu.
        auto button = std::make_unique<ZDToolbarShapeButton>(draw::Rect{0, 0, ToolButtonSize, ToolButtonSize});
        button->setTarget(&w_);
        button->setAction(kit::Selector("combineShapesToolbarAction:"));
        button->setWindow(w_.isWindowLoaded() ? w_.window() : nullptr);
        button->setSmallSize(toolbar.sizeMode() == kit::ToolbarSizeMode::Small);
        item->setView(std::move(button));
        item->setMinSize({ToolButtonSize, ToolButtonSize});
        item->setMaxSize({ToolButtonSize, ToolButtonSize});
        if (zaItem) zaItem->setDelegate(toolbarItemDelegate_.get());
    }
    if (identifier == "DrawingMode" && w_.modeController()) {
        // The tool palette, with its buttons in every display mode.
        auto palette = std::make_unique<ZDToolPaletteView>(w_.modeController()->sharedMatrix());
        const draw::Size size = palette->frame().size;
        // The buttons keep their size: the bar never stretches the row, and
        // the item follows the row as the divider expands or collapses it.
        std::weak_ptr<kit::ToolbarItem> weak = item;
        palette->setSizeChangedHandler([weak](draw::Size s) {
            auto held = weak.lock();
            if (!held) return;
            held->setMinSize(s);
            held->setMaxSize(s);
            if (kit::Toolbar* bar = held->toolbar()) bar->itemChanged(held.get());
        });
        item->setView(std::move(palette));
        item->setMinSize(size);
        item->setMaxSize(size);
        // Beside the search field, the first to give way in a narrow window
        // (View > Tools and the hot keys stay).
        item->setVisibilityPriority(kit::ToolbarItemVisibilityPriority::Low);
    }
    if (identifier == "Search") {
        // Selects the graphics that match as the user types (the search flags
        // of Edit > Find say which properties count).
        auto field = std::make_unique<kit::SearchField>(draw::Rect{0, 0, SearchFieldWidth, 24});
        field->setPlaceholderString(ZDLocalized("Search"));
        field->setTarget(&w_);
        field->setAction(kit::Selector("startSearch:"));
        // An item only asked about (the customization sheet's labels) is not the window's field.
        if (willBeInserted) searchField_ = field.get();
        item->setView(std::move(field));
        item->setMinSize({SearchFieldWidth * 0.6, 24});
        item->setMaxSize({SearchFieldWidth, 24});
        // Edit > Find does the same: the field goes first when room is short.
        item->setVisibilityPriority(kit::ToolbarItemVisibilityPriority::Low);
    }
    if (identifier == "StyleTray" && willBeInserted) {
        // One view per widget: an item made while another holds the view gets a new widget.
        if (!toolbarStyleWidget_ || toolbarStyleWidget_->isHosted()) {
            if (toolbarStyleWidget_) toolbarStyleWidget_->invalidate();
            toolbarStyleWidget_ = ZDStyleWidgetController::styleWidgetController();
            setToolbarStyleWidgetViewModel();
        }
        ZDStyleWidgetController* widget = toolbarStyleWidget_.get();
        if (std::unique_ptr<kit::View> content = widget->takeView()) {
            const draw::Size size = content->bounds().size;
            std::weak_ptr<bool> alive = w_.d_->alive;
            item->setView(std::make_unique<StyleTrayHost>(std::move(content), [this, alive, widget] {
                // The widget must not outlive its view.
                if (alive.lock() && toolbarStyleWidget_.get() == widget) toolbarStyleWidget_.reset();
            }));
            item->setMinSize(size);
            item->setMaxSize(size);
        }
        widget->updateGraphics();
    }
    for (const char* disabled :
         {"BringToFront", "SendToBack", "Lock", "Unlock", "Group", "Ungroup", "LayoutGraph", "LayoutSelection"})
        if (identifier == disabled) item->setEnabled(false);
    if (identifier == "ShowStencils" && zaItem) zaItem->setDelegate(toolbarItemDelegate_.get());
    const auto& delegated = delegatedToolbarActions();
    if (zaItem && item->action() && std::find(delegated.begin(), delegated.end(), item->action()) != delegated.end())
        zaItem->setDelegate(toolbarItemDelegate_.get());
}

// ---- popovers and menus of tool bar items

std::optional<ZDToolbarItemPlace> ZDPlaceOfToolbarItem(const kit::Toolbar& toolbar, const kit::ToolbarItem& item) {
    kit::View* content = toolbar.window() ? toolbar.window()->contentView() : nullptr;
    if (!content) return std::nullopt;
    std::optional<draw::Rect> at = toolbar.rectOfItemInContentView(item);
    if (!at) return std::nullopt;
    return ZDToolbarItemPlace{*at, content, content->isFlipped() ? draw::RectEdge::MaxY : draw::RectEdge::MinY};
}

std::optional<ZDToolbarItemPlace> ZDPlaceOfToolbarItemView(const kit::Toolbar& toolbar, const kit::View* view) {
    for (const auto& item : toolbar.items())
        if (item->view() == view) return ZDPlaceOfToolbarItem(toolbar, *item);
    return std::nullopt;
}

// ---- tool inspector popover

namespace {

// The event being handled is a press on the view, in the view's window; for
// a view in the tool bar, a press of the bar's window where the bar shows it.
bool pressIsOnView(kit::View& view, kit::Window* window) {
    const kit::Event* e = kit::Application::shared().currentEvent();
    if (!e || e->type != kit::EventType::LeftMouseDown) return false;
    if (view.window())
        return e->window == view.window() &&
               draw::pointInRect(view.convertPointFromView(e->locationInWindow, nullptr), view.bounds());
    kit::Toolbar* toolbar = window ? kit::windowToolbar(*window) : nullptr;
    if (!toolbar || e->window != window) return false;
    auto place = ZDPlaceOfToolbarItemView(*toolbar, &view);
    return place && draw::pointInRect(place->content->convertPointFromView(e->locationInWindow, nullptr), place->rect);
}

}  // namespace

void ZDWindowToolbar::inspectCurrentTool(kit::Object* sender) {
    // A press still carried into the list of the one closed is not over yet.
    if (toolInspectorPopover_)
        if (auto* open = dynamic_cast<ZDToolInspectorViewController*>(toolInspectorPopover_->contentViewController());
            open && open->isTracking())
            return;
    if (toolInspectorPopover_ && !toolInspectorPopover_->isShown()) {
        toolInspectorPopover_->setDelegate(nullptr);
        toolInspectorPopover_.reset();
    }
    ZDTool* tool = w_.modeController() ? w_.modeController()->currentTool() : nullptr;
    auto* view = dynamic_cast<kit::View*>(sender);
    if (!tool || !tool->isInspectable() || toolInspectorPopover_ || !view) return;
    toolInspectorPopover_ = std::make_shared<kit::Popover>();
    toolInspectorPopover_->setBehavior(kit::PopoverBehavior::Transient);
    toolInspectorPopover_->setDelegate(&w_);
    toolInspectorPopover_->setAnimates(false);
    auto inspector = std::make_shared<ZDToolInspectorViewController>();
    inspector->setPopover(toolInspectorPopover_.get());
    inspector->setCurrentModel(w_.currentModel());
    inspector->setTheTool(tool);
    inspector->setCloseHandler([this] { closePopover(); });
    toolInspectorPopover_->setContentViewController(inspector);
    if (view->window()) {
        toolInspectorPopover_->showRelativeToRect(view->bounds(), view, draw::RectEdge::MinY);
    } else if (kit::Toolbar* toolbar = kit::windowToolbar(*w_.window())) {
        // In the tool bar: below where the bar shows the button.
        auto place = ZDPlaceOfToolbarItemView(*toolbar, view);
        if (!place) {
            toolInspectorPopover_.reset();
            return;
        }
        toolInspectorPopover_->showRelativeToRect(place->rect, place->content, place->below);
    }
    // A press on the button that is still down may go on into the list (the
    // tool bar hands the button its press). Opened otherwise (a click from
    // the keyboard, the overflow's menu) the event kit handled last is some
    // earlier one, and following it would wait for a release that never comes.
    if (pressIsOnView(*view, w_.isWindowLoaded() ? w_.window() : nullptr)) inspector->trackMouse();
}

void ZDWindowToolbar::closePopover() {
    if (toolInspectorPopover_ && toolInspectorPopover_->isShown()) toolInspectorPopover_->performClose(nullptr);
}

kit::Menu& ZDWindowToolbar::combineShapesMenu() {
    if (!combineMenu_) combineMenu_ = std::make_shared<kit::Menu>("");
    kit::Menu& menu = *combineMenu_;
    // Exactly one first item (the pull-down's title), then the commands.
    if (menu.numberOfItems() == 0) menu.addItem("", {}, "");
    while (menu.numberOfItems() > 1) menu.removeItemAt(1);
    menu.addItem(ZDLocalized("Unite Shapes"), "unionShapes:", "");
    menu.addItem(ZDLocalized("Intersect Shapes"), "intersectShapes:", "");
    menu.addItem(ZDLocalized("Subtract Shapes"), "subtractShapes:", "");
    if (!menu.items().back()->isSeparatorItem()) menu.addSeparator();
    menu.addItem(ZDLocalized("Uncombine Shapes"), "uncombineShapes:", "");
    return menu;
}

void ZDWindowToolbar::combineShapesToolbarAction(kit::Object* sender) {
    kit::Menu& menu = combineShapesMenu();
    auto* view = dynamic_cast<kit::View*>(sender);
    if (!view) return;
    if (!view->window()) {
        // In the tool bar: the menu opens below where the bar shows the button.
        kit::Toolbar* toolbar = w_.isWindowLoaded() ? kit::windowToolbar(*w_.window()) : nullptr;
        auto place = toolbar ? ZDPlaceOfToolbarItemView(*toolbar, view) : std::nullopt;
        if (!place) return;
        kit::Event e = kit::Event::mouse(kit::EventType::LeftMouseDown,
                                         place->content->convertPointToView(place->bottomLeft(), nullptr), w_.window());
        kit::Menu::popUpContextMenu(menu, e, place->content);
        return;
    }
    kit::Event e = kit::Event::mouse(kit::EventType::LeftMouseDown, view->convertPointToView({0, 0}, nullptr),
                                     view->window());
    kit::Menu::popUpContextMenu(menu, e, view);
}

bool ZDWindowToolbar::isToolbarShown() const {
    kit::Toolbar* tb = w_.isWindowLoaded() ? kit::windowToolbar(*w_.window()) : nullptr;
    return tb ? tb->isVisible() : false;
}

void ZDWindowToolbar::setToolbarShown(bool on) {
    if (kit::Toolbar* tb = w_.isWindowLoaded() ? kit::windowToolbar(*w_.window()) : nullptr) tb->setVisible(on);
}

void ZDWindowToolbar::setToolbarStyleWidgetViewModel() {
    if (!toolbarStyleWidget_) return;
    // The widget shows what the window's view model has selected.
    std::weak_ptr<bool> alive = w_.d_->alive;
    toolbarStyleWidget_->setGraphicsProvider([this, alive]() -> ZDStyleWidgetController::Graphics {
        if (!alive.lock() || !w_.viewModel() || !w_.viewModel()->currentSelection()) return {};
        return w_.viewModel()->currentSelection()->selectedGraphics();
    });
    toolbarStyleWidget_->updateGraphics();
}
