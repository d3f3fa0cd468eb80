/*
 * Runs a preferences window whose toolbar switches between panes described by records. Records
 * collect in a process-wide registry, and a controller copies them when it is constructed without
 * a list of its own. From then on it works from that sorted copy, and resetInterface pulls in
 * later registrations. Toolbar clicks, the remembered choice and direct calls all go through
 * setCurrentClientByIdentifier, which makes the pane if needed, swaps its view into the window and
 * stores the choice. The pane lends its view to the window while shown and gets it back through
 * detachCurrentView, so that must run before another pane becomes current or the controller goes
 * away.
 */
#include "ZorvAppKit/ZAPreferenceController.h"

#include <algorithm>

#include "ZorvAppKit/ZAPreferenceClient.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "draw/Image.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

// The list is built on first call, so a registration made during static initialisation finds it
// ready. registerClientRecord keeps it sorted and free of duplicate identifiers.
std::vector<ZAPreferenceClientRecord>& registry() {
    static std::vector<ZAPreferenceClientRecord> r;
    return r;
}

// Lives for the process: its window must not be torn down by the exit
// handlers, after the desktop library's own state is gone.
std::unique_ptr<ZAPreferenceController>& sharedSlot() {
    static auto* s = new std::unique_ptr<ZAPreferenceController>;
    return *s;
}

// Empty until an application installs a maker; sharedPreferenceController tests for that before
// calling it.
ZAPreferenceController::Maker& maker() {
    static ZAPreferenceController::Maker m;
    return m;
}

// Smaller ordering first, identifier as tie-break: (10, "z") precedes (50, "a"), which precedes
// (50, "b"). The tie-break keeps the toolbar order independent of the order in which plug-ins
// register.
bool recordOrder(const ZAPreferenceClientRecord& a, const ZAPreferenceClientRecord& b) {
    if (a.ordering != b.ordering) return a.ordering < b.ordering;
    return a.identifier < b.identifier;
}

// Looks in the pane's own bundle first, then in the main bundle. A null bundle, a missing resource
// or an image that fails to load moves on to the next candidate, and a null result leaves the
// toolbar item without an image.
std::shared_ptr<const draw::Image> imageForRecord(const ZAPreferenceClientRecord& r) {
    if (r.imageName.empty()) return nullptr;
    for (const auto& bundle : {r.bundle, fnd::Bundle::mainBundle()}) {
        if (!bundle) continue;
        std::string path = bundle->pathForResource(r.imageName, "png");
        if (path.empty()) continue;
        if (auto img = draw::Image::fromFile(path)) return img.value();
    }
    return nullptr;
}

}  // namespace

// ---- shared controller and registered records

ZAPreferenceController& ZAPreferenceController::sharedPreferenceController() {
    auto& slot = sharedSlot();
    // The maker is consulted only while the slot is empty, so one installed after the first call
    // has no effect until the shared controller is reset. A maker that returns null falls back to
    // the plain controller.
    if (!slot) {
        if (maker()) slot = maker()();
        if (!slot) slot = std::make_unique<ZAPreferenceController>();
    }
    return *slot;
}

bool ZAPreferenceController::hasSharedPreferenceController() { return sharedSlot() != nullptr; }
void ZAPreferenceController::setSharedPreferenceControllerMaker(Maker m) { maker() = std::move(m); }
void ZAPreferenceController::resetSharedPreferenceController() { sharedSlot().reset(); }

void ZAPreferenceController::registerClientRecord(ZAPreferenceClientRecord record) {
    // The identifier is the key for lookup, toolbar items and the remembered choice, so a record
    // without one could not be addressed.
    if (record.identifier.empty()) {
        fnd::logLine("ZorvAppKit: a preference pane without an identifier was not registered");
        return;
    }
    // Must come before the moves below, which empty the record.
    record.registerDefaults();
    auto& r = registry();
    // A second record with a known identifier replaces the first instead of adding a second
    // toolbar item. The sort afterwards is needed in that case too, since the replacement may
    // carry another ordering.
    auto it = std::find_if(r.begin(), r.end(), [&](auto& x) { return x.identifier == record.identifier; });
    if (it != r.end()) *it = std::move(record);
    else r.push_back(std::move(record));
    std::stable_sort(r.begin(), r.end(), recordOrder);
}

void ZAPreferenceController::registerItemName(const std::string& className, const std::shared_ptr<fnd::Bundle>& bundle,
                                              const fnd::Value& description) {
    registerClientRecord(ZAPreferenceClientRecord::recordWithDescription(description, className, bundle));
}

void ZAPreferenceController::registerBundleItemKind() {
    // Registering the kind again only replaces the same callback.
    ZFBundleRegistry::registerItemKind(BundleItemKind, &ZAPreferenceController::registerItemName);
}

// Returns a copy, so a caller can go on iterating while records are registered or removed.
std::vector<ZAPreferenceClientRecord> ZAPreferenceController::registeredClientRecords() { return registry(); }
void ZAPreferenceController::removeAllRegisteredClientRecords() { registry().clear(); }

// ---- life

ZAPreferenceController::ZAPreferenceController() : ZAPreferenceController(registeredClientRecords(), {}) {}

// The default constructor also ends up here. Defaults are registered again because a list passed
// in by the caller may never have gone through registerClientRecord.
ZAPreferenceController::ZAPreferenceController(std::vector<ZAPreferenceClientRecord> clientRecords,
                                               std::string defaultKeySuffix)
    : records_(std::move(clientRecords)), suffix_(std::move(defaultKeySuffix)) {
    for (auto& r : records_) r.registerDefaults();
    sortRecords();
}

ZAPreferenceController::~ZAPreferenceController() {
    // The shown view goes back to its pane while the window and the panes both still exist.
    detachCurrentView();
    current_ = nullptr;
    if (toolbar_) {
        // The toolbar is shared and may outlive this object, so it must stop pointing here as its
        // delegate.
        toolbar_->setDelegate(nullptr);
        if (isWindowLoaded() && window()) kit::setWindowToolbar(*window(), nullptr);
    }
}

void ZAPreferenceController::sortRecords() { std::stable_sort(records_.begin(), records_.end(), recordOrder); }

// Controllers with different suffixes remember their panes separately; an empty suffix gives the
// bare prefix.
std::string ZAPreferenceController::selectedClientDefaultsKey() const {
    return std::string(SelectedClientDefaultsKeyPrefix) + suffix_;
}

// The 500 by 300 size only lasts until the first pane is shown, when the window takes that pane's
// size.
std::unique_ptr<kit::Window> ZAPreferenceController::makeWindow() {
    auto w = std::make_unique<kit::Window>(draw::Rect(200, 200, 500, 300), kit::WindowStyle::Titled |
                                                                              kit::WindowStyle::Closable |
                                                                              kit::WindowStyle::Miniaturizable);
    w->setContentView(std::make_unique<kit::View>(draw::Rect(0, 0, 500, 300)));
    return w;
}

void ZAPreferenceController::windowDidLoad() {
    kit::WindowController::windowDidLoad();
    toolbar_ = std::make_shared<kit::Toolbar>(ToolbarIdentifier);
    // The delegate is set before the toolbar is attached, so the toolbar can already ask for its
    // items when the window receives it.
    toolbar_->setDelegate(this);
    if (kit::Window* w = window()) kit::setWindowToolbar(*w, toolbar_);
}

// ---- panes

const ZAPreferenceClientRecord* ZAPreferenceController::recordWithIdentifier(const std::string& identifier) const {
    // The result points into records_, so it must not be kept across resetInterface, which may
    // grow and re-sort that vector.
    for (auto& r : records_)
        if (r.identifier == identifier) return &r;
    return nullptr;
}

// Panes made once stay in clients_ for the controller's life, which is what keeps the raw pointer
// current_ valid. A failed creation is not stored, so the next request tries again.
ZAPreferenceClient* ZAPreferenceController::clientWithIdentifier(const std::string& identifier) {
    for (auto& [id, c] : clients_)
        if (id == identifier) return c.get();
    const ZAPreferenceClientRecord* record = recordWithIdentifier(identifier);
    if (!record) return nullptr;
    auto client = record->makeClient();
    if (!client) return nullptr;
    client->setRecord(*record, this);
    clients_.emplace_back(identifier, client);
    return client.get();
}

void ZAPreferenceController::detachCurrentView() {
    // Asking whether the box is loaded first avoids building a view just to detach it.
    if (!current_ || !current_->isControlBoxLoaded()) return;
    kit::View* v = current_->controlBox();
    if (!v || !v->superview()) return;
    // A pane taller than the screen's room sits in a scroll view of its own,
    // which goes with it.
    kit::View* container = isWindowLoaded() && window() ? window()->contentView() : nullptr;
    kit::View* holder = v->superview();
    while (holder && holder->superview() && holder->superview() != container) holder = holder->superview();
    // The pane's view is taken out before its holder is removed; the other way round, the
    // discarded scroll view would destroy the pane's view with it. For a pane placed directly in
    // the content view, the test on the next line fails and nothing more is removed.
    current_->returnControlBox(v->removeFromSuperview());
    if (holder && holder != container && holder->superview() == container) holder->removeFromSuperview();
}

// Whatever can make this return false is checked before the shown pane is touched, so a failure
// leaves it in place.
bool ZAPreferenceController::setCurrentClientByIdentifier(const std::string& identifier) {
    const ZAPreferenceClientRecord* record = recordWithIdentifier(identifier);
    ZAPreferenceClient* client = record ? clientWithIdentifier(identifier) : nullptr;
    if (!client) return false;
    kit::Window* w = window();
    if (!w) return false;
    // Choosing the pane already shown only refreshes it; no select or unselect calls are sent. The
    // toolbar selection is set again to keep it in step.
    if (client == current_) {
        client->updateUI();
        if (toolbar_) toolbar_->setSelectedItemIdentifier(identifier);
        return true;
    }
    ZAPreferenceClient* previous = current_;
    if (previous) previous->willUnselect();
    // Called before the size is read, so a pane that resizes its view here gets a window of the
    // new size.
    client->willSelect();
    const draw::Size size = client->controlBox()->frame().size;
    // Works on current_, so it has to run while that still names the old pane.
    detachCurrentView();
    current_ = client;

    // The window takes the pane's size; its top edge stays where it was.
    const draw::Rect content = w->contentRect();
    // The y axis points up, so the origin moves to hold the top edge. With content at y 200 and
    // height 300, a pane 450 high gives y = 200 + 300 - 450 = 50, and the top stays at 500.
    const draw::Rect wanted(content.x(), content.y() + content.height() - size.height, size.width, size.height);
    // A resize callback fired from here finds the new pane's view without a superview, and
    // fitCurrentPane returns at once.
    w->setFrame(w->frameRectForContentRect(wanted));
    paneSize_ = size;

    // Ownership passes to the window's view tree until detachCurrentView hands the view back.
    std::unique_ptr<kit::View> view = client->takeControlBox();
    view->setFrameOrigin(draw::Point(0, 0));
    view->setAutoresizingMask(client->wantsAutosizing() ? (kit::View::WidthSizable | kit::View::HeightSizable) : 0);
    w->contentView()->addSubview(std::move(view));
    fitCurrentPane();

    // The window prefers the full title, whereas label() would prefer the short one.
    w->setTitle(record->title.empty() ? record->label() : record->title);
    if (toolbar_) toolbar_->setSelectedItemIdentifier(identifier);
    client->updateUI();
    if (previous) previous->didUnselect();
    client->didSelect();
    // Written only after the switch succeeded, so a pane that cannot be shown is never remembered.
    fnd::UserDefaults::standardUserDefaults().setString(selectedClientDefaultsKey(), identifier);
    return true;
}

// The window is kept inside the screen's visible area, when a pane is set or
// later, when it is shown and framed: where that leaves it shorter than the
// pane, the pane scrolls in a scroll view of its own, else it sits in the
// window as it is.
void ZAPreferenceController::fitCurrentPane() {
    kit::Window* w = isWindowLoaded() ? window() : nullptr;
    kit::View* box = current_ && current_->isControlBoxLoaded() ? current_->controlBox() : nullptr;
    // The resizing below can call back through windowDidResize; fitting_ stops that inner call
    // from rearranging the views halfway through.
    if (!w || !box || !box->superview() || fitting_) return;
    fitting_ = true;
    kit::View* container = w->contentView();
    // The pane's own size: a pane that autosizes follows the window, so its
    // frame may already be the window's.
    const draw::Size pane = paneSize_;
    const double room = w->contentRectForFrameRect(w->frame()).size.height;
    const bool scrolls = box->superview() != container;
    // Half a unit of tolerance keeps rounding from causing a scroll bar: for a pane 600 high, a
    // room of 599.6 still counts as enough, while 599.4 makes it scroll.
    if (room + 0.5 < pane.height && room > 0) {
        if (!scrolls) {
            std::unique_ptr<kit::View> taken = box->removeFromSuperview();
            // Inside the scroll view the pane must keep its full height, so it stops following its
            // container's size.
            taken->setAutoresizingMask(0);
            taken->setFrame(draw::Rect(0, 0, pane.width, pane.height));
            container->setFrameSize(draw::Size(pane.width, room));
            auto scroll = std::make_unique<kit::ScrollView>(draw::Rect(0, 0, pane.width, room));
            scroll->setHasVerticalScroller(true);
            scroll->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
            scroll->setDocumentView(std::move(taken));
            container->addSubview(std::move(scroll));
        } else {
            // Already scrolling: the scroll view follows the container through its autoresizing
            // mask, and the pane itself is left alone.
            container->setFrameSize(draw::Size(pane.width, room));
        }
    } else {
        if (scrolls) {
            kit::View* holder = box->superview();
            while (holder->superview() && holder->superview() != container) holder = holder->superview();
            // As in detachCurrentView, the pane leaves the scroll view before that is removed and
            // destroyed.
            std::unique_ptr<kit::View> taken = box->removeFromSuperview();
            if (holder->superview() == container) holder->removeFromSuperview();
            taken->setFrame(draw::Rect(0, 0, pane.width, pane.height));
            taken->setAutoresizingMask(current_->wantsAutosizing() ? (kit::View::WidthSizable | kit::View::HeightSizable)
                                                                   : 0);
            // The container gets the pane's size before the pane is added, so an autosizing pane
            // starts from a matching frame.
            container->setFrameSize(pane);
            container->addSubview(std::move(taken));
        } else {
            container->setFrameSize(pane);
        }
    }
    fitting_ = false;
}

void ZAPreferenceController::windowDidResize(kit::Window&) { fitCurrentPane(); }

void ZAPreferenceController::showPreferencesPanel(kit::Object*) {
    kit::Window* w = window();
    if (!w) return;
    if (!current_) {
        std::string remembered = fnd::UserDefaults::standardUserDefaults().stringForKey(selectedClientDefaultsKey());
        // Tries the remembered pane, then the records in toolbar order until one can be shown. If
        // none can, the window still opens, without a pane.
        if (remembered.empty() || !setCurrentClientByIdentifier(remembered)) {
            for (auto& r : records_)
                if (setCurrentClientByIdentifier(r.identifier)) break;
        }
    } else {
        current_->updateUI();
    }
    w->makeKeyAndOrderFront(nullptr);
    fitCurrentPane();
}

// A record already held is kept as it is, even if the registry now has a newer one with the same
// identifier or has dropped it.
void ZAPreferenceController::resetInterface() {
    // Records registered since are added; the given ones stay.
    for (auto& r : registeredClientRecords())
        if (!recordWithIdentifier(r.identifier)) records_.push_back(r);
    sortRecords();
    std::string shown = current_ ? current_->identifier() : std::string();
    // Without a window there is no toolbar to refresh; it will be built from the updated records
    // when the window loads.
    if (!isWindowLoaded()) return;
    if (toolbar_) toolbar_->setDelegate(this);  // remakes the items from the records
    if (!shown.empty()) {
        current_->updateUI();
        if (toolbar_) toolbar_->setSelectedItemIdentifier(shown);
    }
}

void ZAPreferenceController::clientValuesHaveChanged(ZAPreferenceClient&) {
    if (toolbar_) toolbar_->validateVisibleItems();
}

void ZAPreferenceController::restoreDefaults(kit::Object*) {
    kit::Window* w = isWindowLoaded() ? window() : nullptr;
    if (!current_ || !w) return;
    std::string name = current_->record().label();
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText("Restore the defaults of the " + name + " preferences?");
    alert->setInformativeText("Every setting of this pane returns to the value ZorvDravel starts with.");
    // Added first, so its answer is AlertFirstButtonReturn, the only one that restores anything.
    alert->addButtonWithTitle("Restore Defaults");
    alert->addButtonWithTitle("Cancel");
    const std::string identifier = current_->identifier();
    // The handler holds a reference to the alert, which keeps it alive after this method returns.
    alert->beginSheetModalForWindow(w, [this, alert, identifier](kit::ModalResponse r) {
        // The pane asked about, should another have been shown meanwhile.
        if (r != kit::AlertFirstButtonReturn || !current_ || current_->identifier() != identifier) return;
        current_->restoreDefaultsNoPrompt();
        current_->updateUI();
        clientValuesHaveChanged(*current_);
    });
}

// Restore Defaults is enabled only with a pane in a visible window and at least one changed value;
// other items are left to the base class.
bool ZAPreferenceController::validateMenuItem(kit::MenuItem& item) {
    if (item.action() == kit::Selector("restoreDefaults:"))
        return current_ && isWindowLoaded() && window() && window()->isVisible() && current_->haveAnyDefaultsChanged();
    return kit::WindowController::validateMenuItem(item);
}

// The item's identifier is the record's identifier, so it selects the pane directly. Senders that
// are not toolbar items are ignored.
void ZAPreferenceController::selectClientAction(kit::Object* sender) {
    if (auto* item = dynamic_cast<kit::ToolbarItem*>(sender)) setCurrentClientByIdentifier(item->itemIdentifier());
}

// ---- toolbar

std::vector<std::string> ZAPreferenceController::toolbarAllowedItemIdentifiers(kit::Toolbar& tb) {
    return toolbarDefaultItemIdentifiers(tb);
}
// Also answers for the allowed and selectable lists, so each pane's item is present by default and
// can show as selected.
std::vector<std::string> ZAPreferenceController::toolbarDefaultItemIdentifiers(kit::Toolbar&) {
    std::vector<std::string> ids;
    for (auto& r : records_) ids.push_back(r.identifier);
    return ids;
}
std::vector<std::string> ZAPreferenceController::toolbarSelectableItemIdentifiers(kit::Toolbar& tb) {
    return toolbarDefaultItemIdentifiers(tb);
}

std::shared_ptr<kit::ToolbarItem> ZAPreferenceController::toolbarItemForItemIdentifier(kit::Toolbar&,
                                                                                      const std::string& identifier,
                                                                                      bool) {
    const ZAPreferenceClientRecord* r = recordWithIdentifier(identifier);
    if (!r) return nullptr;
    auto item = std::make_shared<kit::ToolbarItem>(identifier);
    item->setLabel(r->label());
    // With title "Presentation" and short title "Present", the toolbar shows "Present" while the
    // palette shows "Presentation".
    item->setPaletteLabel(r->title.empty() ? r->label() : r->title);
    item->setToolTip(r->title);
    if (auto img = imageForRecord(*r)) item->setImage(img);
    item->setTarget(this);
    // This name must match the entry in actionTable, which leads to selectClientAction.
    item->setAction("selectPreferenceClient:");
    return item;
}

// Built once on first use, on top of the base class's table. The names are matched as strings, so
// renaming one means changing the toolbar items, menu items and validateMenuItem that use it.
const kit::ActionTable& ZAPreferenceController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZAPreferenceController>(
        kit::WindowController::actionTable(), {{"showPreferencesPanel:", &ZAPreferenceController::showPreferencesPanelAction},
                                               {"selectPreferenceClient:", &ZAPreferenceController::selectClientAction},
                                               {"restoreDefaults:", &ZAPreferenceController::restoreDefaults}});
    return table;
}
