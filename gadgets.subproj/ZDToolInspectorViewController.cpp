/*
 * Runs the style picker of a graphic tool: a list of the current style, the favourites and the
 * distinct canvas styles, above an inspector for the current style. Controller, list and inspector
 * view reach each other through one shared links object, whose raw pointers are cleared as each
 * goes. A press carried in from outside is followed by trackMouse, which sets the tracking flag
 * and posts a mouse-down to the list; the list then follows it to its release. Picks end in
 * selectionDidChange. Row positions are computed from the favourites and canvas styles, so the
 * table must be reloaded after either changes.
 */
#include "gadgets.subproj/ZDToolInspectorViewController.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <map>
#include <mutex>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicViewKnobImages.h"
#include "draw/Image.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ImageView.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/Popover.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

// Drag references: numbers standing for graphics while this program runs.
struct DragReferences {
    std::mutex lock;
    // Grows by one for each new graphic and never goes back, so a number left on a pasteboard
    // cannot come to mean another graphic.
    long next = 1;
    // Weak, so that having been dragged once does not keep a deleted graphic alive; an expired
    // entry resolves to null.
    std::map<long, std::weak_ptr<Graphic>> graphics;
};

DragReferences& dragReferences() {
    static DragReferences refs;
    return refs;
}

// Gives the same number for the same graphic as long as it lives: the first one registered gets 1,
// the next new one 2, and dragging the first again gives 1. Entries of graphics that have gone are
// erased on the way, up to the point where a match ends the search.
long referenceForGraphic(const std::shared_ptr<Graphic>& graphic) {
    DragReferences& refs = dragReferences();
    std::lock_guard<std::mutex> guard(refs.lock);
    for (auto it = refs.graphics.begin(); it != refs.graphics.end();) {
        std::shared_ptr<Graphic> held = it->second.lock();
        if (!held) {
            it = refs.graphics.erase(it);
            continue;
        }
        if (held == graphic) return it->first;
        ++it;
    }
    refs.graphics[refs.next] = graphic;
    // The increment yields the old value, which is the key just stored.
    return refs.next++;
}

// A style row: the style's picture and its description.
// A table cell, so that a click anywhere on the row (its picture or its
// description) selects the row and asks the list for the row's menu.
class ToolInspectorCellView : public kit::TableCellView {
public:
    ToolInspectorCellView() : kit::TableCellView({0, 0, ZDToolInspectorViewController::ListWidth, 34}) {
        image_ = addSubview(std::make_unique<kit::ImageView>(draw::Rect{6, 2, 30, 30}));
        // The description draws as the list's text: light on a selected row.
        label_ = addSubview(std::make_unique<kit::TableCellView>(
            draw::Rect{40, 0, ZDToolInspectorViewController::ListWidth - 46, 34}));
        label_->setAutoresizingMask(WidthSizable);
        setAutoresizingMask(WidthSizable);
    }
    bool isFlipped() const override { return true; }
    // The description is a cell view of its own, so it has to be told of the selection too;
    // otherwise its text would keep its unselected look on a selected row.
    void setSelected(bool on) override {
        kit::TableCellView::setSelected(on);
        label_->setSelected(on);
    }
    kit::ImageView* image_ = nullptr;
    kit::TableCellView* label_ = nullptr;
};

}  // namespace

// Keeps the token of the notification registration made in loadView. The controller owns it,
// because the registered callback captures the controller.
struct ZDToolInspectorViewController::Observer {
    fnd::ObserverToken toolGraphics;
};

// ---- the list ----------------------------------------------------------------------------

ZDToolInspectorTableView::ZDToolInspectorTableView(std::shared_ptr<ZDToolInspectorViewLinks> links,
                                                   const draw::Rect& frame)
    : kit::TableView(frame), links_(std::move(links)) {}

// The slot is cleared only if it still names this list: when loadView has run again, a newer list
// may have taken it, and that one must stay reachable.
ZDToolInspectorTableView::~ZDToolInspectorTableView() {
    if (links_->table == this) links_->table = nullptr;
}

void ZDToolInspectorTableView::mouseDown(const kit::Event& e) {
    // While the tracking flag is set, this mouse-down is the one posted by trackMouse, not a new
    // click. It must not reach the table's own handling, which would treat its made-up position as
    // a click on a row.
    if (links_->owner && links_->owner->isTracking()) {
        trackCarriedPress(e);
        return;
    }
    // The list tells of a change of selection only; a click on the row that
    // is selected already is told on its release, unless it became a drag.
    pressPoint_ = convertPointFromView(e.locationInWindow, nullptr);
    const long row = rowAtPoint(pressPoint_);
    // Remembers the row only for a single click on the row already selected, and -1 otherwise. A
    // click on another row is reported by the table as a selection change, so remembering it as
    // well would pick the style twice.
    pressedSelectedRow_ = e.clickCount < 2 && row >= 0 && selectedRow() == row ? row : -1;
    kit::TableView::mouseDown(e);
}

void ZDToolInspectorTableView::mouseUp(const kit::Event& e) {
    // Taken and reset before the base class runs, so that no later release can find a stale row.
    const long row = pressedSelectedRow_;
    pressedSelectedRow_ = -1;
    kit::TableView::mouseUp(e);
    if (row < 0 || !links_->owner) return;
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    // Counts as a click only if the pointer ended less than 4 units from the press, on the same
    // row, with that row still selected. A move of (3, 2) is about 3.6 and passes; (4, 0) is
    // exactly 4 and does not.
    if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) >= 4 || rowAtPoint(p) != row || selectedRow() != row) return;
    links_->owner->selectedRowClicked();
}

// Runs its own event loop until the release, showing the row under the pointer through
// showRowUnderPress and picking it at the end through selectedRowClicked. The popover can close
// and the controller can go while the loop runs, so the links are read afresh on each pass instead
// of being held from the start.
void ZDToolInspectorTableView::trackCarriedPress(const kit::Event& e) {
    // The button is still down from the toolbar press: follow it over the
    // rows and pick the style it is released over.
    kit::Application& app = kit::Application::shared();
    auto rowUnder = [&](const kit::Event& ev) -> long {
        // The list's window now: none once the popover closed (its window
        // goes soon after), while the press still lasts.
        kit::Window* own = window();
        if (!own) return -1;
        draw::Point p = ev.locationInWindow;
        // An event may belong to the window where the press began. Its point then goes through
        // screen coordinates into the list's window before it can be matched to a row.
        if (ev.window && own && ev.window != own) p = own->convertPointFromScreen(ev.window->convertPointToScreen(p));
        else if (!ev.window && own && &ev != &e) p = ev.locationInWindow;
        const long row = rowAtPoint(convertPointFromView(p, nullptr));
        // Label rows and empty space hold no graphic and count as no row, so releasing over them
        // picks nothing.
        return row >= 0 && links_->owner && links_->owner->graphicOfRow(row) ? row : -1;
    };
    long row = -1;
    bool cancelled = false;
    for (;;) {
        auto next = app.nextEventMatchingMask(
            kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged | kit::EventMasks::KeyDown, std::nullopt,
            fnd::EventTrackingRunLoopMode, true);
        if (!next) break;
        if (next->type == kit::EventType::KeyDown) {
            // Escape closes the list; the release then picks nothing.
            if (next->firstCharacterIgnoringModifiers() == 27 && !cancelled && links_->owner) {
                cancelled = true;
                links_->owner->closePopover();
            }
            // Key events carry no pointer position to follow, so they skip the row update. After
            // Escape the loop still runs on to the release, so that the rest of the press is used
            // up here.
            continue;
        }
        const long under = cancelled ? -1 : rowUnder(*next);
        // The style under the pointer shows selected, as the list's own
        // tracking shows it; none under it shows the current one again.
        if (under != row && !cancelled && links_->owner) links_->owner->showRowUnderPress(under);
        row = under;
        if (next->type == kit::EventType::LeftMouseUp) break;
    }
    ZDToolInspectorViewController* owner = links_->owner;
    if (!owner) return;  // the popover went while the press lasted
    // Cleared before any pick or close, so that the next mouse-down in the list is handled as an
    // ordinary click.
    owner->setIsTracking(false);
    // Closed meanwhile (Escape): the release picks nothing.
    auto closed = [owner] { return owner->popover() && !owner->popover()->isShown(); };
    if (cancelled || closed()) return;
    if (row >= 0) {
        // The selection is set quietly, which tells nobody, so the pick has to be made explicitly
        // by the call that follows. That call reads the table's selected row, hence the order.
        owner->showRowUnderPress(row);
        owner->selectedRowClicked();
    }
    // Released elsewhere, or on the style already current: the list closes all the same.
    if (links_->owner && !closed() && (row < 0 || owner->popover())) owner->closePopover();
}

void ZDToolInspectorTableView::keyDown(const kit::Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    if (c == 127 || c == 8 || c == 0xF728 /* forward delete */) {
        // The list passes itself as sender. It is not a menu item, so deleteFavorite works on the
        // selected row.
        if (links_->owner) links_->owner->deleteFavorite(this);
        return;
    }
    kit::TableView::keyDown(e);
}

namespace {

// The sidebar's shipped Object and Type tabs (their panes as shipped), as a
// strip of their own.
std::unique_ptr<ZDTabbedInspector> makeStyleInspector() {
    // Takes the first shipped configuration, keeps those of its tabs whose identifiers are listed
    // here, in their shipped order, and gives the result an identifier of its own so that it does
    // not go under the shipped strip's. If there is no usable configuration, or building from it
    // fails, a strip is made from the two names alone.
    const std::vector<std::string> tabs{"Object", "Type"};
    const fnd::Array shipped = ZDInspectorConfiguration::shippedConfigurations("EmbeddedInspectors");
    if (!shipped.empty() && shipped.front().isDictionary()) {
        fnd::Value config = shipped.front();
        fnd::Array kept;
        for (const fnd::Value& tab : config["tabs"].arrayValue())
            if (std::find(tabs.begin(), tabs.end(), tab["identifier"].stringValue()) != tabs.end()) kept.push_back(tab);
        config.set("tabs", fnd::Value(kept));
        config.set("identifier", "com.zorvworks.ZorvDravel.inspector.toolStyle");
        std::string error;
        if (auto strip = ZDTabbedInspector::makeWithDictionary(config, &error)) return strip;
        fnd::logf("The tool style inspector could not be made: %s", error.c_str());
    }
    return std::make_unique<ZDTabbedInspector>(tabs);
}

}  // namespace

// The popover's content: the list above the inspector.
class PopoverContentView : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
};

namespace {

// The inspector below the list, which tells the controller when it goes.
class ToolStyleInspectorView : public ZDTabbedInspectorView {
public:
    ToolStyleInspectorView(std::shared_ptr<ZDToolInspectorViewLinks> links, const draw::Rect& frame,
                           ZDTabbedInspector* inspector)
        : ZDTabbedInspectorView(frame, inspector), links_(std::move(links)) {}
    ~ToolStyleInspectorView() override {
        // As with the list, a newer inspector view may already hold the slot, so only its own
        // entry is cleared.
        if (links_->inspector == this) links_->inspector = nullptr;
    }

private:
    std::shared_ptr<ZDToolInspectorViewLinks> links_;
};

}  // namespace

// ---- the controller ----------------------------------------------------------------------

ZDToolInspectorViewController::ZDToolInspectorViewController()
    : links_(std::make_shared<ZDToolInspectorViewLinks>()), observer_(std::make_unique<Observer>()) {
    links_->owner = this;
}

ZDToolInspectorViewController::~ZDToolInspectorViewController() {
    // The views may outlive the controller: they let go of it and of the inspector.
    links_->owner = nullptr;
    if (tabbed_) tabbed_->onLayout = nullptr;
    // The view was given a plain pointer to the tabbed inspector, which this controller holds; a
    // view that lives longer would be left pointing at a destroyed object. The same goes for the
    // table's data source and delegate below, which are this controller.
    if (auto* inspector = links_->inspector) inspector->setTabbedInspector(nullptr);
    if (auto* table = links_->table) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

ZDTool* ZDToolInspectorViewController::theTool() const { return tool_; }

// Null both when there is no tool and when the tool is not a graphic tool; the row methods then
// treat the list as empty.
ZDGraphicTool* ZDToolInspectorViewController::graphicTool() const { return dynamic_cast<ZDGraphicTool*>(tool_); }

void ZDToolInspectorViewController::setTheTool(ZDTool* tool) {
    tool_ = tool;
    // Must come before the reload, because rowCount and graphicOfRow read the canvas styles
    // gathered here.
    updateCanvasStyles();
    if (links_->table) {
        links_->table->reloadData();
        updateSelection();
    }
}

// Rebuilds the list of distinct styles from the model's graphics. Graphics on hidden layers and
// those the tool does not apply to are left out, and of several equivalent ones the first met is
// kept. The result is a snapshot with shared ownership, so a listed graphic stays valid even if
// the model drops it before the next rebuild.
void ZDToolInspectorViewController::updateCanvasStyles() {
    canvasStyles_.clear();
    ZDGraphicTool* tool = graphicTool();
    if (!tool || !model_) return;
    for (const auto& g : model_->allGraphics()) {
        if (!g) continue;
        if (g->layer() && !g->layer()->isVisible()) continue;
        if (!tool->graphicAppliesToTool(*g)) continue;
        const bool known = std::any_of(canvasStyles_.begin(), canvasStyles_.end(), [&](const auto& kept) {
            return tool->graphicPrototypeIsEquivalentToPrototype(*g, *kept);
        });
        if (!known)
            if (std::shared_ptr<Graphic> held = g->shared_from_this()) canvasStyles_.push_back(std::move(held));
    }
}

long ZDToolInspectorViewController::favoriteCount() const {
    ZDGraphicTool* tool = graphicTool();
    return tool ? static_cast<long>(tool->favorites().size()) : 0;
}

// Throughout the row arithmetic n is the number of favourites plus one. Row 0 is a label, row 1
// the current style, row 2 a label, rows 3 to n + 1 the favourites; if there are canvas styles,
// row n + 2 is their label and they start at n + 3. With 2 favourites and 3 canvas styles n is 3:
// favourites in rows 3 and 4, label in 5, styles in 6 to 8, 9 rows in all.
long ZDToolInspectorViewController::rowCount() const {
    if (!graphicTool()) return 0;
    const long n = favoriteCount() + 1;
    const long c = static_cast<long>(canvasStyles_.size());
    return n + 2 + c + (c > 0 ? 1 : 0);
}

std::string ZDToolInspectorViewController::labelOfRow(long row) const {
    if (!graphicTool()) return {};
    const long n = favoriteCount() + 1;
    if (row == 0) return fnd::localizedString("Current Style");
    if (row == 2) return fnd::localizedString("Favorite Styles");
    if (row == n + 2 && !canvasStyles_.empty()) return fnd::localizedString("Canvas Styles");
    return {};
}

// Null for labels and for rows out of range, which is how the other methods tell a style row from
// the rest. For a favourite, row - 3 indexes favorites(), while the tool's prototype calls take
// row - 2: row 4 is favorites()[1] but prototype index 2.
std::shared_ptr<Graphic> ZDToolInspectorViewController::graphicOfRow(long row) const {
    ZDGraphicTool* tool = graphicTool();
    if (!tool || row < 1) return nullptr;
    const long n = favoriteCount() + 1;
    if (row == 1) return tool->prototype();
    if (row >= 3 && row <= n + 1) return tool->favorites()[static_cast<std::size_t>(row - 3)];
    const long c = row - (n + 3);
    if (c >= 0 && c < static_cast<long>(canvasStyles_.size())) return canvasStyles_[static_cast<std::size_t>(c)];
    return nullptr;
}

void ZDToolInspectorViewController::selectRowQuietly(long row) {
    if (!links_->table) return;
    // Raised so that selectionDidChange ignores this change. Without it, merely showing a row as
    // selected would make it the tool's current style and close the popover.
    selecting_ = true;
    // A row outside the table, such as -1, clears the selection instead.
    if (row >= 0 && row < links_->table->numberOfRows()) links_->table->selectRowIndexes({row}, false);
    else links_->table->deselectAll();
    selecting_ = false;
}

void ZDToolInspectorViewController::updateSelection() {
    ZDGraphicTool* tool = graphicTool();
    if (!tool || !links_->table) return;
    // Row 1 holds the prototype itself, so with a prototype set the search stops there, even if
    // the same graphic also appears further down.
    for (long r = 0; r < rowCount(); ++r)
        if (graphicOfRow(r) == tool->prototype()) {
            selectRowQuietly(r);
            return;
        }
}

void ZDToolInspectorViewController::closePopover() {
    // A close handler, when set, takes the place of closing the popover directly; the two are not
    // both run.
    if (closeHandler_) closeHandler_();
    else if (popover_) popover_->close();
}

// ---- opening and picking

void ZDToolInspectorViewController::trackMouse() {
    kit::Application& app = kit::Application::shared();
    const kit::Event* current = app.currentEvent();
    // Works only from within the handling of a left mouse-down; called at another time it does
    // nothing.
    if (!current || current->type != kit::EventType::LeftMouseDown) return;
    // Copied, because the loop below fetches further events and the application's current event
    // does not stay this one.
    const kit::Event press = *current;
    // What is still queued from before the press belongs to no part of it.
    app.discardEventsMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged, &press);
    const double y0 = press.locationInWindow.y;
    kit::Window* pressWindow = press.window;
    bool cancelled = false;
    for (;;) {
        auto next = app.nextEventMatchingMask(
            kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged | kit::EventMasks::KeyDown, std::nullopt,
            fnd::EventTrackingRunLoopMode, true);
        if (!next || next->type == kit::EventType::LeftMouseUp) return;  // a click: the popover stays open
        if (next->type == kit::EventType::KeyDown) {
            // Escape closes the list; the rest of the press then does nothing.
            if (next->firstCharacterIgnoringModifiers() == 27 && !cancelled) {
                cancelled = true;
                closePopover();
            }
            continue;
        }
        // After Escape the loop keeps taking events until the release, so the remaining drags are
        // not handed on to anything else.
        if (cancelled) continue;
        draw::Point at = next->locationInWindow;
        if (pressWindow && next->window && next->window != pressWindow)
            at = pressWindow->convertPointFromScreen(next->window->convertPointToScreen(at));
        // Window coordinates grow upwards: below the press is a smaller y.
        if (at.y - y0 < -TrackingDistance) break;
    }
    if (!links_->table || !links_->table->window()) return;
    // Set before the event is posted: the list's mouseDown looks at this flag to know that it
    // should follow the carried press. The list clears it after the release.
    setIsTracking(true);
    // The list goes on with the press as if it had been pressed itself.
    kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown,
                                        links_->table->convertPointToView(draw::Point{1, 1}, nullptr), links_->table->window(), 0, 1);
    app.postEvent(down);
}

// Changes only what is shown as selected; the tool's prototype stays as it was until the release
// picks a row.
void ZDToolInspectorViewController::showRowUnderPress(long row) {
    if (row >= 0 && graphicOfRow(row)) selectRowQuietly(row);
    else updateSelection();
}

// For picks the table does not report itself: a click on the row already selected, and the end of
// a carried press, whose row was selected quietly.
void ZDToolInspectorViewController::selectedRowClicked() {
    if (links_->table) selectionDidChange(*links_->table);
}

// Makes the selected row's graphic the tool's current prototype, shows it in the inspector,
// redraws row 1, which displays the current style, and closes the popover. The local shared
// pointer keeps the graphic alive while the tool changes its prototype.
void ZDToolInspectorViewController::selectionDidChange(kit::TableView& table) {
    if (selecting_) return;
    ZDGraphicTool* tool = graphicTool();
    if (std::shared_ptr<Graphic> g = graphicOfRow(table.selectedRow()); tool && g) {
        tool->setCurrentPrototype(*g);
        inspectCurrentStyle();
    }
    table.reloadRows({1});
    closePopover();
}

// ---- favourites

long ZDToolInspectorViewController::rowOfMenuSender(kit::Object* sender) const {
    // A menu item carries the row it was made for, which need not be the selected one. Other
    // senders, and items without a row, fall back to the selection, or to -1 without a table.
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender))
        if (const auto* rows = std::any_cast<kit::IndexSet>(&item->representedObject()); rows && !rows->empty())
            return *rows->begin();
    return links_->table ? links_->table->selectedRow() : -1;
}

void ZDToolInspectorViewController::addToFavorites(kit::Object* sender) {
    ZDGraphicTool* tool = graphicTool();
    const long r = rowOfMenuSender(sender);
    const long n = favoriteCount() + 1;
    // Only canvas styles can be added, and they start at n + 3. The current style, the favourites
    // and the labels leave this null and end in a beep.
    std::shared_ptr<Graphic> g = r > n + 2 ? graphicOfRow(r) : nullptr;
    if (!tool || !g) {
        kit::Application::shared().beep();
        return;
    }
    // Index n puts the new favourite after the existing ones. With 2 favourites n is 3, so it goes
    // in at prototype index 3 and shows in row 5, the n + 2 selected below; n is deliberately the
    // count from before the insertion.
    tool->addPrototypeFromGraphic(*g, static_cast<std::size_t>(n));
    if (links_->table) {
        links_->table->reloadData();
        selectRowQuietly(n + 2);
    }
}

void ZDToolInspectorViewController::deleteFavorite(kit::Object* sender) {
    ZDGraphicTool* tool = graphicTool();
    const long r = rowOfMenuSender(sender);
    const long n = favoriteCount() + 1;
    // Accepts favourite rows only, 3 to n + 1. With 2 favourites n is 3: row 4 gives 2 and passes,
    // row 5 gives 3 and is refused.
    if (!tool || r < 3 || r - 2 >= n) {
        kit::Application::shared().beep();
        return;
    }
    tool->removePrototypeAtIndex(static_cast<std::size_t>(r - 2));
    if (links_->table) {
        links_->table->reloadData();
        // The selection moves to the favourite above. Above row 3 is a label, so from there it
        // goes to the current style in row 1.
        selectRowQuietly(r == 3 ? 1 : r - 1);
    }
}

std::shared_ptr<kit::Menu> ZDToolInspectorViewController::contextMenuForRow(long row) {
    const long n = favoriteCount() + 1;
    // No menu for the current style, the labels (row - 2 == n is the canvas label) or rows past
    // the end.
    if (row < 3 || row - 2 == n || row >= rowCount()) return nullptr;
    const bool favorite = row - 2 < n;
    auto menu = std::make_shared<kit::Menu>();
    auto item = std::make_shared<kit::MenuItem>(
        fnd::localizedString(favorite ? "Remove from Favorites" : "Add to Favorites"),
        kit::Selector(favorite ? "delete:" : "addToFavorites:"));
    item->setTarget(this);
    item->setRepresentedObject(kit::IndexSet{row});
    menu->addItem(item);
    return menu;
}

const kit::ActionTable& ZDToolInspectorViewController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDToolInspectorViewController>(
        kit::ViewController::actionTable(), {{kit::Selector("addToFavorites:"), &ZDToolInspectorViewController::addToFavorites},
                                             {kit::Selector("delete:"), &ZDToolInspectorViewController::deleteFavorite}});
    return table;
}

// ---- rows and their views

fnd::Value ZDToolInspectorViewController::objectValueForTableColumn(kit::TableView&, const kit::TableColumn*, long row) {
    // Labels are tried first; a row that has neither a label nor a graphic gives an empty value.
    if (std::string label = labelOfRow(row); !label.empty()) return fnd::Value(label);
    if (std::shared_ptr<Graphic> g = graphicOfRow(row); g && graphicTool())
        return fnd::Value(graphicTool()->descriptionForPrototype(*g));
    return {};
}

std::unique_ptr<kit::View> ZDToolInspectorViewController::viewForTableColumn(kit::TableView& table,
                                                                             const kit::TableColumn*, long row) {
    ZDGraphicTool* tool = graphicTool();
    std::shared_ptr<Graphic> g = graphicOfRow(row);
    if (!tool || !g) {
        auto view = table.makeViewWithIdentifier("ToolInspectorLabelView");
        if (auto* cell = dynamic_cast<kit::TableCellView*>(view.get())) {
            cell->setObjectValue(fnd::Value(labelOfRow(row)));
            cell->setBold(true);
        }
        return view;
    }
    auto view = table.makeViewWithIdentifier("ToolInspectorCellView");
    if (auto* cell = dynamic_cast<ToolInspectorCellView*>(view.get())) {
        // The style as the tool would make it, on a card of the canvas's colour.
        std::shared_ptr<Graphic> prototype = tool->loadPrototypeFromGraphic(*g);
        std::optional<draw::Color> background;
        if (model_) background = model_->backgroundColor();
        // Rounded up to a whole scale of at least 1: 1.5 becomes 2. Subtracting 1e-9 keeps a
        // factor that is a hair above 2 through rounding from becoming 3. A table not yet in a
        // window uses 2.
        const double scale = table.window() ? std::max(1.0, std::ceil(table.window()->backingScaleFactor() - 1e-9)) : 2.0;
        cell->image_->setImage(prototype ? canvasinteraction::toolbarImage(*prototype, {30, 30}, true, background, scale)
                                         : nullptr);
        cell->label_->setObjectValue(fnd::Value(tool->descriptionForPrototype(*g)));
    }
    return view;
}

double ZDToolInspectorViewController::heightOfRow(kit::TableView&, long row) {
    return graphicOfRow(row) ? StyleRowHeight : LabelRowHeight;
}

bool ZDToolInspectorViewController::shouldSelectRow(kit::TableView&, long row) { return graphicOfRow(row) != nullptr; }

// ---- dragging inside the list

bool ZDToolInspectorViewController::writeRowsWithIndexes(kit::TableView&, const kit::IndexSet& rows,
                                                         kit::Pasteboard& pasteboard) {
    // A property-list array of integers, as text: "(12, 13)".
    std::string text;
    // Rows without a graphic are skipped. What is written is a reference number, not the graphic,
    // so it can be resolved only within this running program.
    for (long r : rows)
        if (std::shared_ptr<Graphic> g = graphicOfRow(r)) text += (text.empty() ? "" : ", ") + std::to_string(referenceForGraphic(g));
    if (text.empty()) return false;
    text = "(" + text + ")";
    pasteboard.declareTypes({StyleInspectorPasteboardType}, nullptr);
    pasteboard.setString(text, StyleInspectorPasteboardType);
    return true;
}

std::shared_ptr<Graphic> ZDToolInspectorViewController::graphicForDragReference(long reference) {
    DragReferences& refs = dragReferences();
    std::lock_guard<std::mutex> guard(refs.lock);
    auto it = refs.graphics.find(reference);
    return it == refs.graphics.end() ? nullptr : it->second.lock();
}

std::shared_ptr<Graphic> ZDToolInspectorViewController::draggedGraphic(kit::DraggingInfo& info, bool* own) const {
    kit::Pasteboard* pb = info.draggingPasteboard();
    ZDGraphicTool* tool = graphicTool();
    if (!pb || !tool) return nullptr;
    const std::optional<std::string> text = pb->stringForType(StyleInspectorPasteboardType);
    if (!text) return nullptr;
    // "(12, 13)": the first reference counts.
    const std::size_t start = text->find_first_of("0123456789");
    if (start == std::string::npos) return nullptr;
    long reference = 0;
    for (std::size_t i = start; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i) {
        // Checked before each multiplication, so the value never passes 1,000,000,009 and fits a
        // 32-bit long; longer digit strings are refused.
        if (reference > 100000000) return nullptr;
        reference = reference * 10 + ((*text)[i] - '0');
    }
    std::shared_ptr<Graphic> g = graphicForDragReference(reference);
    if (!g) return nullptr;
    // The graphic must be in this list now, compared by identity. A reference left from another
    // tool's list, or from a style since removed, is refused even if the graphic still lives.
    bool shown = false;
    for (long r = 0; r < rowCount() && !shown; ++r) shown = graphicOfRow(r) == g;
    if (!shown) return nullptr;
    const auto prototypes = tool->prototypes();
    *own = std::find(prototypes.begin(), prototypes.end(), g) != prototypes.end() && g != tool->prototype();
    return g;
}

// Decides where a drop may land. A drop on the favourites label becomes one above row 3, the first
// favourite place, and row n + 2 takes drops above it, which means after the last favourite. A
// favourite is moved and always lands between rows; other styles are copied and may also land on a
// favourite. The output parameters are left untouched when the drop is refused.
kit::DragOperation ZDToolInspectorViewController::validate(kit::TableView&, long row, kit::TableViewDropOperation op,
                                                           bool ownFavorite, long* retargetedRow,
                                                           kit::TableViewDropOperation* retargetedOp) const {
    const long n = favoriteCount() + 1;
    if (row < 2) return kit::DragOperationNone;
    if (row == 2) {
        row = 3;
        op = kit::TableViewDropOperation::Above;
    }
    if (row == n + 2) op = kit::TableViewDropOperation::Above;
    if (row > n + 2) return kit::DragOperationNone;
    kit::DragOperation result = kit::DragOperationCopy;
    if (ownFavorite) {
        op = kit::TableViewDropOperation::Above;
        result = kit::DragOperationMove;
    }
    *retargetedRow = row;
    *retargetedOp = op;
    return result;
}

kit::DragOperation ZDToolInspectorViewController::validateDrop(kit::TableView& table, kit::DraggingInfo& info, long row,
                                                               kit::TableViewDropOperation op) {
    bool own = false;
    if (!draggedGraphic(info, &own)) return kit::DragOperationNone;
    long r = row;
    kit::TableViewDropOperation o = op;
    const kit::DragOperation result = validate(table, row, op, own, &r, &o);
    // The table is told only when the target differs from its proposal, so that its drop mark
    // shows where the style will really go.
    if (result != kit::DragOperationNone && (r != row || o != op)) table.setDropRow(r, o);
    return result;
}

bool ZDToolInspectorViewController::acceptDrop(kit::TableView& table, kit::DraggingInfo& info, long row,
                                               kit::TableViewDropOperation op) {
    bool own = false;
    std::shared_ptr<Graphic> g = draggedGraphic(info, &own);
    ZDGraphicTool* tool = graphicTool();
    if (!g || !tool) return false;
    long r = row;
    kit::TableViewDropOperation o = op;
    // Validated again, so that the row and operation used below are the corrected ones whatever
    // the table passes in. After this r is between 3 and n + 2, and r - 2 is a prototype index
    // from 1 to n.
    const kit::DragOperation result = validate(table, row, op, own, &r, &o);
    if (result == kit::DragOperationNone) return false;
    if (result == kit::DragOperationCopy) {
        // Keep the graphic alive: replacing its own entry drops the list's hold on it.
        const std::shared_ptr<Graphic> keep = g;
        if (o == kit::TableViewDropOperation::Above) tool->addPrototypeFromGraphic(*keep, static_cast<std::size_t>(r - 2));
        else tool->replacePrototypeAtIndex(static_cast<std::size_t>(r - 2), *keep);
        table.reloadData();
    } else if (result == kit::DragOperationMove) {
        // A favourite dropped among the favourites moves there.
        const auto list = tool->prototypes();
        // Always found: a move is chosen only when draggedGraphic saw the graphic among the tool's
        // prototypes.
        const auto from = static_cast<std::size_t>(std::find(list.begin(), list.end(), g) - list.begin());
        const auto to = static_cast<std::size_t>(r - 2);
        tool->movePrototypeFromIndex(from, to);
        table.reloadData();
        // Taking the favourite out shifts the later ones down by one. Dragging row 3 (index 1) to
        // above row 5 (index 3) leaves it at index 2, which is row 4; a move upwards needs no
        // correction.
        r = static_cast<long>(to > from ? to - 1 : to) + 2;
    }
    selectRowQuietly(r);
    return true;
}

// ---- the view

std::unique_ptr<kit::View> ZDToolInspectorViewController::loadView() {
    // Provisional; the scroll view gets its real height once the rows have been loaded and
    // measured.
    const double height = 300;
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{0, 0, ListWidth, height});
    scroll->setHasHorizontalScroller(false);
    scroll->setHasVerticalScroller(true);
    auto table = std::make_unique<ZDToolInspectorTableView>(links_, draw::Rect{0, 0, ListWidth, height});
    ZDToolInspectorTableView* list = table.get();
    // Published before the first reload and selection, because updateSelection and
    // selectRowQuietly do nothing without it.
    links_->table = list;
    list->addTableColumn(kit::TableColumn{"style", {}, ListWidth, false});
    list->setAccessibilityTitle(fnd::localizedString("Tool styles"));
    list->registerViewFactory("ToolInspectorCellView", [] { return std::make_unique<ToolInspectorCellView>(); });
    list->setDataSource(this);
    list->setDelegate(this);
    list->setAllowsMultipleSelection(false);
    list->registerForDraggedTypes({StyleInspectorPasteboardType});
    list->setDraggingSourceOperationMask(kit::DragOperationCopy | kit::DragOperationMove, true);
    list->setDraggingSourceOperationMask(kit::DragOperationNone, false);
    scroll->setDocumentView(std::move(table));
    list->reloadData();
    // As tall as the rows, up to the popover's limit.
    double rows = 0;
    for (long r = 0; r < rowCount(); ++r) rows += heightOfRow(*list, r);
    // Never shorter than three label rows and never taller than 420: rows totalling 600 give 420,
    // and the rest is scrolled to.
    const double listHeight = std::clamp(rows, LabelRowHeight * 3, 420.0);
    scroll->setFrame({0, 0, ListWidth, listHeight});
    // A prototype edited elsewhere: the list shows it again.
    observer_->toolGraphics = fnd::NotificationCenter::defaultCenter().addObserver(
        ToolGraphicDidChangeNotification, nullptr, [this](const fnd::Notification& note) {
            ZDGraphicTool* tool = graphicTool();
            if (!tool || !links_->table) return;
            const auto prototypes = tool->prototypes();
            // Only changes to one of the present tool's prototypes matter, compared by address.
            // The reload is followed by updateSelection so that the current style shows selected
            // again.
            if (std::any_of(prototypes.begin(), prototypes.end(),
                            [&](const auto& p) { return p.get() == note.object; })) {
                links_->table->reloadData();
                updateSelection();
            }
        });
    updateSelection();
    // The list on top, the inspector of the current style below it.
    auto content = std::make_unique<PopoverContentView>(draw::Rect{0, 0, ListWidth, listHeight + InspectorHeight});
    content->addSubview(std::move(scroll));
    // Kept by the controller and reused if the view is loaded again; only the view around it is
    // made anew.
    if (!tabbed_) tabbed_ = makeStyleInspector();
    auto inspector = std::make_unique<ToolStyleInspectorView>(
        links_, draw::Rect{0, listHeight, ListWidth, InspectorHeight}, tabbed_.get());
    links_->inspector = inspector.get();
    // Captures the shared links instead of the view, so a layout request that comes after the view
    // has gone finds a null pointer and does nothing.
    tabbed_->onLayout = [links = links_] {
        if (links->inspector) links->inspector->layoutSelectedTabs();
    };
    content->addSubview(std::move(inspector));
    // Comes after the inspector view is linked, since it ends by laying out that view's tabs.
    inspectCurrentStyle();
    return content;
}

// Points the inspector at the tool's inspectable prototype, or at nothing when there is none. Does
// nothing before loadView has made the tabbed inspector.
void ZDToolInspectorViewController::inspectCurrentStyle() {
    ZDGraphicTool* tool = graphicTool();
    if (!tabbed_) return;
    std::shared_ptr<Graphic> current = tool ? tool->inspectablePrototype() : nullptr;
    if (current) {
        ZDShownObjectSet set;
        set.addGraphic(current);
        // When inspectSet returns false, an update is requested explicitly, so the panes still get
        // refreshed for the current style.
        if (!tabbed_->inspectSet(set)) tabbed_->setNeedsUpdate();
    } else {
        tabbed_->inspectNothing();
    }
    if (auto* inspector = links_->inspector) inspector->layoutSelectedTabs();
}
