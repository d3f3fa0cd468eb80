// The context menus of the sidebar rows and the sidebar's display options.

#include <algorithm>
#include <any>
#include <functional>
#include <memory>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "foundation/RunLoop.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "foundation/NotificationCenter.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineCommands.h"
#include "sidebar/ZDSidebarCellViews.h"

namespace {

// The English text is its own lookup key, so changing the wording of a menu title here also
// changes the key it is looked up under.
std::string L(const char* english) { return fnd::localizedString(english, {}, nullptr, english); }

// Appends a value unless it is null or already listed, keeping the order of first appearance. The
// search is linear, which suits the short lists of canvases behind a selection.
template <class T>
void addUnique(std::vector<T>& list, T value) {
    if (value && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// An unset preference counts as on, so the page count shows until someone turns it off. The first
// toggle therefore reads true and stores false.
bool ZDCanvasController::showsCanvasPageCount() {
    const fnd::Value v = fnd::UserDefaults::standardUserDefaults().objectForKey("ShowCanvasPageSizes");
    return v.isNull() || v.boolValue(true);
}

// Maps the action names that menu items carry to the methods that run them, on top of the base
// pane's table. The table is built on the first call and shared by all controllers. An item that
// targets this controller by a name spelled differently from its entry here would find no method,
// and some names differ from their methods: "indentTopics:" runs indentItem.
const kit::ActionTable& ZDCanvasController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDCanvasController>(
        ZDPaneController::actionTable(), {{"viewTypeAction:", &ZDCanvasController::viewTypeAction},
                                          {"searchFieldAction:", &ZDCanvasController::searchFieldAction},
                                          {"toggleUseSmallIcons:", &ZDCanvasController::toggleUseSmallIcons},
                                          {"toggleShowCanvasPageCount:", &ZDCanvasController::toggleShowCanvasPageCount},
                                          {"toggleOthersVisible:", &ZDCanvasController::toggleOthersVisible},
                                          {"toggleOthersPrinting:", &ZDCanvasController::toggleOthersPrinting},
                                          {"toggleOthersLocked:", &ZDCanvasController::toggleOthersLocked},
                                          {"expandAllBelow:", &ZDCanvasController::expandAllBelow},
                                          {"addHorizontalGuide:", &ZDCanvasController::addHorizontalGuide},
                                          {"addVerticalGuide:", &ZDCanvasController::addVerticalGuide},
                                          {"addChildren:", &ZDCanvasController::addChildren},
                                          {"addSiblings:", &ZDCanvasController::addSiblings},
                                          {"addParents:", &ZDCanvasController::addParents},
                                          {"addSpouses:", &ZDCanvasController::addSpouses},
                                          {"addAunts:", &ZDCanvasController::addAunts},
                                          {"newItem:", &ZDCanvasController::newItem},
                                          {"newItemBeforeSelection:", &ZDCanvasController::newItemBeforeSelection},
                                          {"indentTopics:", &ZDCanvasController::indentItem},
                                          {"outdentTopics:", &ZDCanvasController::outdentItem}});
    return table;
}

namespace {
// The layer a solo item stands for, while it is still on a canvas.
ZDLayer* soloLayer(kit::Object* sender) {
    // A sender that is not a menu item, or an item whose represented object is not exactly a
    // ZDLayer*, gives null. The pointer form of any_cast reports a type mismatch as null instead
    // of throwing, so items that carry a list of layers also end here harmlessly.
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return nullptr;
    auto* const* layer = std::any_cast<ZDLayer*>(&item->representedObject());
    return layer && *layer && (*layer)->model() ? *layer : nullptr;
}
}  // namespace

// Answers whether an item may be chosen and, for the two display options, also sets its check
// mark. menuForRows calls it directly for that side effect as well as for the answer. Names not
// handled here go to the base pane.
bool ZDCanvasController::validateMenuItem(kit::MenuItem& item) {
    const std::string name(item.action().name());
    if (name == "toggleUseSmallIcons:") {
        item.setState(smallIcons_ ? kit::ControlState::On : kit::ControlState::Off);
        return true;
    }
    if (name == "toggleShowCanvasPageCount:") {
        item.setState(showsCanvasPageCount() ? kit::ControlState::On : kit::ControlState::Off);
        return true;
    }
    if (name == "toggleOthersVisible:" || name == "toggleOthersPrinting:" || name == "toggleOthersLocked:") {
        // An artboard layer never prints.
        ZDLayer* l = soloLayer(&item);
        // Without a layer on a canvas the item is disabled, and so it is in a read-only document.
        // The artboard test applies to the printing toggle alone; an artboard layer can still be
        // shown or unlocked on its own.
        return l && !isReadOnly() && !(name == "toggleOthersPrinting:" && l->isArtboardLayer());
    }
    if (name == "expandAllBelow:") return true;
    // The outline's commands are recognised by looking them up in their own table, so a command
    // added there is validated here without another branch.
    for (const ZDOutlineCommand& c : outlineCommands())
        if (name == c.action) return validateOutlineCommand(name);
    // Tested by name because this action must reach the outline's validation even when the table
    // has no entry for it.
    if (name == "newItemBeforeSelection:") return validateOutlineCommand(name);
    return ZDPaneController::validateMenuItem(item);
}

void ZDCanvasController::toggleUseSmallIcons(kit::Object* sender) {
    // The item shows the mode now: on turns it off. Windows opened later start in the mode chosen.
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    // An item that shows Off asks for small icons, one that shows On asks for large ones. A sender
    // without a state simply flips the current mode.
    setUseSmallIcons(item ? item->state() == kit::ControlState::Off : !smallIcons_);
    // Stores the member after the change, not the requested value, so the preference matches the
    // mode this window really ended up in.
    fnd::UserDefaults::standardUserDefaults().setBool("ZDAlwaysUseSmallIcons", smallIcons_);
}

void ZDCanvasController::toggleShowCanvasPageCount(kit::Object*) {
    const bool on = !showsCanvasPageCount();
    fnd::UserDefaults::standardUserDefaults().setBool("ShowCanvasPageSizes", on);
    // The item exists only once a row menu without graphics has been built, hence the null test.
    // Because it is reused for later menus, its check mark has to be kept current here.
    if (showPageCountMenuItem_) showPageCountMenuItem_->setState(on ? kit::ControlState::On : kit::ControlState::Off);
    // Every sidebar's canvas rows follow, in every window.
    fnd::NotificationCenter::defaultCenter().post(ShowCanvasPageSizesNotification, nullptr);
}


// The three solo actions repeat the checks of validateMenuItem, because menuForRows adds their
// items without validating them and the layer may have left its canvas since. Each passes the
// canvas's own undo manager on to the function doing the change.
void ZDCanvasController::toggleOthersVisible(kit::Object* sender) {
    if (ZDLayer* l = soloLayer(sender); l && !isReadOnly()) ZDSoloLayerVisible(*l, l->model()->undoManager());
}
void ZDCanvasController::toggleOthersPrinting(kit::Object* sender) {
    if (ZDLayer* l = soloLayer(sender); l && !isReadOnly() && !l->isArtboardLayer())
        ZDSoloLayerPrinting(*l, l->model()->undoManager());
}
void ZDCanvasController::toggleOthersLocked(kit::Object* sender) {
    if (ZDLayer* l = soloLayer(sender); l && !isReadOnly()) ZDSoloLayerUnlocked(*l, l->model()->undoManager());
}

namespace {
// Rebuilds the canvas menu from the controller each time it opens.
class CanvasMenuDelegate : public kit::MenuDelegate {
public:
    // Holds a plain reference, so the delegate must not be used after the controller is gone. The
    // controller keeps it in canvasMenuDelegate_.
    explicit CanvasMenuDelegate(ZDCanvasController& controller) : controller_(controller) {}
    void menuNeedsUpdate(kit::Menu& menu) override { controller_.updateCanvasMenu(menu); }

private:
    ZDCanvasController& controller_;
};

// Lets the canvas view's menu graphic go once the menu closed and its
// chosen command (which runs right after the close) is done.
class TargetMenuDelegate : public kit::MenuDelegate, public std::enable_shared_from_this<TargetMenuDelegate> {
public:
    // The object must be owned by a shared_ptr before its menu closes: weak_from_this gives an
    // empty pointer otherwise and the clearing would never run.
    explicit TargetMenuDelegate(std::function<void()> clear) : clear_(std::move(clear)) {}
    void menuDidClose(kit::Menu&) override {
        // Clearing at once would take the graphic away before the chosen command has used it. The
        // weak pointer also covers a second menu opened in between: the controller then holds a
        // new delegate, the old one is gone, and its pending turn cannot clear the graphic the new
        // menu just set.
        fnd::RunLoop::main().performOnNextTurn([weak = weak_from_this()] {
            if (auto d = weak.lock()) d->clear_();
        });
    }

private:
    // Captures the controller, which is why the delegate must not outlive it.
    std::function<void()> clear_;  // runs only while the controller keeps this delegate
};

// The tag the sidebar's menus give their canvas commands.
constexpr long CanvasCommandTag = 7566690;
}  // namespace

// Fills the menu from nothing: one item for each canvas of the current canvas's portfolio, the
// current one checked, then the commands for a new and a duplicate canvas. It is used both when
// the submenu is first built and on each opening, so it has to be repeatable and starts by
// removing everything.
void ZDCanvasController::updateCanvasMenu(kit::Menu& menu) {
    menu.removeAllItems();
    ZDModel* currentCanvas = viewModel() && viewModel()->currentModel() ? viewModel()->currentModel().get() : nullptr;
    const ZDPortfolio* p = currentCanvas ? currentCanvas->portfolio() : nullptr;
    if (p)
        for (auto& m : p->models()) {
            auto item = std::make_shared<kit::MenuItem>(m->sheetTitle(), kit::Selector("moveToCanvas:"));
            // The item carries the canvas as a plain ZDModel* and does not keep it alive.
            // Rebuilding the menu as it opens replaces pointers to canvases deleted meanwhile.
            item->setRepresentedObject(m.get());
            item->setState(m.get() == currentCanvas ? kit::ControlState::On : kit::ControlState::Off);
            menu.addItem(item);
        }
    // With no current canvas there are no canvas items, and the commands then start the menu
    // without a separator above them.
    if (menu.numberOfItems() > 0 && !menu.items().back()->isSeparatorItem()) menu.addSeparator();
    auto create = std::make_shared<kit::MenuItem>(L("New Canvas"), kit::Selector("newWorksheet:"));
    create->setTag(CanvasCommandTag);
    menu.addItem(create);
    auto duplicate = std::make_shared<kit::MenuItem>(L("Duplicate Canvas"), kit::Selector("duplicateWorksheet:"));
    duplicate->setTag(CanvasCommandTag);
    duplicate->setRepresentedObject(currentCanvas);
    menu.addItem(duplicate);
}

// Builds the menu in stages: collect what the rows stand for, narrow that to graphics, layers or
// canvases, then add the sections that apply. Which sections appear depends on the view type, on
// read-only state and on how many objects were collected. It returns null when there is no
// portfolio, for view types above 2, and while a sheet is attached.
std::shared_ptr<kit::Menu> ZDCanvasController::menuForRows(const kit::IndexSet& rows, long clickedRow,
                                                           bool forContextButton) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    ZDPortfolio* p = portfolio();
    if (!p || viewType_ > 2) return nullptr;
    kit::Window* w = o->window();
    // No menu over a sheet; a row's name being edited is ended first.
    if (w && w->attachedSheet()) return nullptr;
    // A name being edited is committed before the rows are read, since ending the edit may change
    // the outline. Moving first responder to the outline takes it from the text field; if the
    // outline still reports editing after that, the edit is ended explicitly.
    if (o->isEditing() || (w && dynamic_cast<kit::TextField*>(w->firstResponder()))) {
        if (w) w->makeFirstResponder(o);
        o->forceFirstResponder();
        if (o->isEditing()) o->endTitleEditing(true);
    }
    // The canvases, layers and graphics the rows stand for. A canvas counts
    // once per row that brings it: two graphics of one canvas are two entries.
    std::vector<ZDModel*> canvases;
    // Filled for graphic rows too, with the layer of each graphic, and cleared again below when
    // there are graphics.
    std::vector<ZDLayer*> layers;
    std::vector<Graphic*> graphics;
    // Drops nulls but keeps duplicates, unlike addUnique. The counts below rely on this: two
    // selected graphics of one canvas give two canvas entries, so the commands meant for exactly
    // one canvas are not offered for them.
    auto push = [](auto& list, auto value) {
        if (value) list.push_back(value);
    };
    for (long row : rows) {
        kit::OutlineItem item = o->itemAtRow(row);
        // Items of objects that are gone are skipped before they are cast to a canvas, layer or
        // graphic; the casts below would otherwise follow stale pointers.
        if (!o->isLiveItem(item)) continue;
        switch (o->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            push(canvases, kit::itemAs<ZDModel>(item));
            break;
        case ZDSidebarItemKind::Layer:
            push(canvases, kit::itemAs<ZDLayer>(item)->model());
            push(layers, kit::itemAs<ZDLayer>(item));
            break;
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic: {
            Graphic* g = o->graphicOfItem(item);
            if (!g) break;
            push(canvases, g->model());
            // A graphic seen through a shared layer: also the canvas showing it.
            if (o->kindOfItem(item) == ZDSidebarItemKind::SharedLayerGraphic)
                if (ZDModel* shown = o->canvasOfItem(item); shown && shown != g->model()) push(canvases, shown);
            push(layers, g->layer());
            push(graphics, g);
            break;
        }
        case ZDSidebarItemKind::Topic:
        case ZDSidebarItemKind::Guide:
            // Topics and guides have no commands of their own among the collected lists; they only
            // bring in the canvas they belong to.
            push(canvases, o->canvasOfItem(item));
            break;
        default:
            break;
        }
    }
    // Rows standing for nothing: the outline's selected items instead.
    if (canvases.empty() && layers.empty())
        for (long row : o->selectedRowIndexes()) {
            // Graphics are not collected in this fallback, so a menu built from it never has the
            // graphics section, even when the selected rows are graphics.
            kit::OutlineItem item = o->itemAtRow(row);
            if (!o->isLiveItem(item)) continue;
            push(canvases, o->canvasOfItem(item));
            if (o->kindOfItem(item) == ZDSidebarItemKind::Layer) push(layers, kit::itemAs<ZDLayer>(item));
        }
    // A menu for graphic rows is about the graphics, for layer rows about the layers.
    if (!graphics.empty()) layers.clear();
    // A right-click is about what it hit; the context button keeps the canvases too.
    if (!forContextButton && (!graphics.empty() || !layers.empty())) canvases.clear();
    // What the commands act on: each canvas once.
    std::vector<ZDModel*> distinctCanvases;
    // Delete Canvas and New Shared Layer receive this list. Passing the one with duplicates would
    // name the same canvas twice to a command that acts on each entry.
    for (ZDModel* m : canvases) addUnique(distinctCanvases, m);

    auto menu = std::make_shared<kit::Menu>("Sidebar");
    // Stays null when the outline is in no window or the window has no controller. The add helper
    // then refuses every command, leaving just the items that target this controller or the
    // outline.
    kit::Responder* wc = w ? w->windowController() : nullptr;
    const bool readOnly = isReadOnly();
    // A window-controller command, added only when it validates; canvas and
    // layer commands carry the sidebar's tag.
    auto add = [&](kit::Menu& m, const char* title, const char* action, std::any object) -> kit::MenuItem* {
        auto item = std::make_shared<kit::MenuItem>(L(title), kit::Selector(action));
        // The object and tag are set before validation so that the validator sees the item as it
        // will be sent. The std::any keeps the exact type it was given, a single pointer for some
        // commands and a vector for others, and a receiver has to cast to that same type.
        item->setRepresentedObject(std::move(object));
        item->setTag(CanvasCommandTag);
        // A refused item is never added, so a command that does not apply is missing from the menu
        // instead of greyed out.
        if (!wc || !wc->respondsTo(item->action()) || !wc->validateMenuItem(*item)) return nullptr;
        item->setTarget(wc);
        return m.addItem(item);
    };
    auto separator = [&](kit::Menu& m) {
        // Adds nothing to an empty menu or after another separator, so sections can ask for one
        // without knowing whether the section before them added anything.
        if (m.numberOfItems() > 0 && !m.items().back()->isSeparatorItem()) m.addSeparator();
    };

    if (!canvases.empty()) {
        if (!readOnly) {
            separator(*menu);
            add(*menu, "New Canvas", "newWorksheet:", {});
            // Counts the list with duplicates. With the context button and two graphics of one
            // canvas the size is 2: Duplicate Canvas is left out, while Delete Canvas still gets
            // that canvas once.
            if (canvases.size() == 1) add(*menu, "Duplicate Canvas", "duplicateWorksheet:", canvases.front());
            add(*menu, "Delete Canvas", "removeCanvasesAction:", distinctCanvases);
        }
        // Choosing the current canvas changes nothing in the document, so this stays available
        // when it is read-only. With a single canvas there is nothing to choose from.
        if (p->models().size() >= 2) {
            auto current = std::make_shared<kit::Menu>(L("Current Canvas"));
            updateCanvasMenu(*current);
            // setDelegate is handed a raw pointer, so the member has to own the delegate for as
            // long as a submenu may ask it. One instance serves all menus because it holds nothing
            // but the controller.
            if (!canvasMenuDelegate_) canvasMenuDelegate_ = std::make_shared<CanvasMenuDelegate>(*this);
            current->setDelegate(canvasMenuDelegate_.get());
            separator(*menu);
            menu->addItem(L("Current Canvas"), {})->setSubmenu(current);
        }
    }
    if (!readOnly && viewType_ == 1) {
        separator(*menu);
        for (auto [title, action] : {std::pair{"New Horizontal Guide", "addHorizontalGuide:"},
                                     {"New Vertical Guide", "addVerticalGuide:"}}) {
            auto item = std::make_shared<kit::MenuItem>(L(title), kit::Selector(action));
            item->setTarget(this);
            menu->addItem(item);
        }
    }
    if (!readOnly && viewType_ == 0 && (canvases.size() == 1 || layers.size() == 1)) {
        separator(*menu);
        // Both branches are wrapped in std::any because a conditional needs one common type. The
        // canvas wins when there is one of each: the context button on a layer row passes the
        // canvas, a right-click on it passes the layer, since canvases were cleared.
        std::any target = canvases.size() == 1 ? std::any(canvases.front()) : std::any(layers.front());
        add(*menu, "New Layer", "newLayer:", target);
        add(*menu, "New Artboard Layer", "newArtboardLayer:", target);
    }
    if (!readOnly && viewType_ == 0) {
        // One layer is passed by itself; otherwise the canvases are passed, each once. Several
        // layers after a right-click leave no canvases, and the command is not offered.
        if (layers.size() == 1) add(*menu, "New Shared Layer", "newSharedLayer:", layers.front());
        else if (!canvases.empty()) add(*menu, "New Shared Layer", "newSharedLayer:", distinctCanvases);
    }
    if (!readOnly && viewType_ == 0 && layers.size() == 1) {
        separator(*menu);
        add(*menu, "Duplicate Layer", "duplicateLayer:", layers.front());
        add(*menu, "Merge Layer Down", "mergeLayerDown:", layers.front());
    }
    if (!readOnly && viewType_ == 0 && !layers.empty()) add(*menu, "Delete Layer", "removeLayersAction:", layers);
    if (!readOnly && viewType_ == 0 && layers.size() == 1) {
        ZDLayer* layer = layers.front();
        separator(*menu);
        // Only for a layer that is a clone and still has a master canvas, whose title goes into
        // the item. The title is formatted, so this cannot go through the add helper, which
        // localizes a fixed string; the validation and target steps are repeated here instead.
        if (auto* clone = dynamic_cast<ZDLayerClone*>(layer); clone && clone->masterModel()) {
            const std::string title = ZDFormat(L("Delete %@ from All Canvases"), {clone->masterModel()->sheetTitle()});
            auto item = std::make_shared<kit::MenuItem>(title, kit::Selector("deleteAllClones:"));
            item->setRepresentedObject(layer);
            item->setTag(CanvasCommandTag);
            if (wc && wc->respondsTo(item->action()) && wc->validateMenuItem(*item)) {
                item->setTarget(wc);
                menu->addItem(item);
            }
        }
        add(*menu, "Move Selection to Layer", "moveToLayerAction:", layer);
        separator(*menu);
        add(*menu, "Select All in Layer", "selectLayerAction:", layer);
    }
    if (!readOnly && !layers.empty()) {
        auto settings = std::make_shared<kit::Menu>(L("Layer Settings"));
        add(*settings, "Visible", "setLayerVisible:", layers);
        add(*settings, "Printable", "setLayerPrintable:", layers);
        add(*settings, "Unlocked", "setLayerUnlocked:", layers);
        settings->addSeparator();
        add(*settings, "Shared Layer", "convertLayer:", layers);
        add(*settings, "Artboard Layer", "convertLayerToArtboards:", layers);
        // When neither conversion validates, the separator added before them is last and is taken
        // off again.
        if (settings->numberOfItems() > 0 && settings->items().back()->isSeparatorItem())
            settings->removeItemAt(settings->numberOfItems() - 1);
        // Separators are not counted, so the submenu appears only with two or more real commands.
        // With one command or none it is dropped altogether.
        const auto commands = std::count_if(settings->items().begin(), settings->items().end(),
                                            [](auto& item) { return !item->isSeparatorItem(); });
        if (commands >= 2) {
            separator(*menu);
            menu->addItem(L("Layer Settings"), {})->setSubmenu(settings);
        }
        if (viewType_ == 0 && layers.size() == 1 && layers.front()->model()) {
            // The solo toggles, titled by what they will do now.
            ZDLayer* layer = layers.front();
            // Each flag tells whether at least one other layer has the property. With one other
            // layer visible and one hidden the title is "Show Only This Layer"; with both hidden,
            // or with no other layer at all, it is "Show All Layers".
            bool otherVisible = false, otherPrinting = false, otherUnlocked = false;
            for (const auto& l : layer->model()->combinedLayers()) {
                if (l.get() == layer) continue;
                otherVisible |= l->isVisible();
                otherPrinting |= l->isPrintable();
                otherUnlocked |= !l->isLocked();
            }
            separator(*menu);
            const std::pair<const char*, const char*> items[] = {
                {otherVisible ? "Show Only This Layer" : "Show All Layers", "toggleOthersVisible:"},
                {otherPrinting ? "Print Only This Layer" : "Print All Layers", "toggleOthersPrinting:"},
                {otherUnlocked ? "Unlock Only This Layer" : "Unlock All Layers", "toggleOthersLocked:"},
            };
            for (auto [title, action] : items) {
                auto item = std::make_shared<kit::MenuItem>(L(title), kit::Selector(action));
                // Stored as exactly a ZDLayer*, the type soloLayer casts to. Passing another type,
                // even a pointer to a derived class, would make the item do nothing.
                item->setRepresentedObject(layer);
                item->setTarget(this);
                menu->addItem(item);
            }
        }
    }
    if (graphics.empty() && (!canvases.empty() || !layers.empty()) &&
        (o->kindOfSelectedRows() == ZDSidebarItemKind::Canvas || o->kindOfSelectedRows() == ZDSidebarItemKind::Layer)) {
        // The selected canvases or layers themselves onto the clipboard.
        separator(*menu);
        for (auto [title, action] : {std::pair{"Cut", "cut:"}, {"Copy", "copy:"}}) {
            auto item = std::make_shared<kit::MenuItem>(L(title), kit::Selector(action));
            // These act on the outline's own selection, not on the rows passed in, which is why
            // the condition above also looks at the kind of the selected rows.
            item->setTarget(o);
            if (o->validateMenuItem(*item)) menu->addItem(item);
        }
    }
    // The canvas view answers null while the window is not loaded.
    GraphicView* gv = handedWindow() ? handedWindow()->graphicView() : nullptr;
    // The graphics section: only for graphics that all lie on the first one's canvas.
    const bool oneCanvas = !graphics.empty() && std::all_of(graphics.begin(), graphics.end(), [&](Graphic* g) {
        return g->model() == graphics.front()->model();
    });
    // Needs a canvas view because the items are built against it. The last argument is true only
    // for the context button, where canvas commands may already stand above.
    if (!readOnly && oneCanvas && gv) addGraphicsItems(*gv, *menu, !canvases.empty());
    if (!readOnly && oneCanvas && gv) {
        // The right-clicked row's graphic alone, when it is one of several selected.
        Graphic* clicked = nullptr;
        // A negative row means that no particular row was clicked, and the submenu for a single
        // object is then left out.
        if (clickedRow >= 0) {
            kit::OutlineItem item = o->itemAtRow(clickedRow);
            if (o->isLiveItem(item) && (o->kindOfItem(item) == ZDSidebarItemKind::Graphic ||
                                        o->kindOfItem(item) == ZDSidebarItemKind::SharedLayerGraphic))
                clicked = o->graphicOfItem(item);
        }
        // The canvas view can only act on a graphic of the canvas it shows. A clicked graphic of
        // another canvas gets no submenu.
        if (clicked && gv->graphModel() == clicked->model() && canvascommands::offersTargetForms(*gv, *clicked)) {
            gv->setContextMenuGraphic(clicked->shared_from_this());
            auto only = canvascommands::targetFormsMenu(*gv, gv);
            if (only->numberOfItems() > 0) menu->addItem(L("This Object Only"), {})->setSubmenu(only);
            // Installed even when the submenu turned out empty, because the view already holds the
            // graphic and has to let it go after the close. Assigning the member releases the
            // previous delegate. The view is looked up again at that time, as the window may have
            // changed since the menu opened.
            targetMenuDelegate_ = std::make_shared<TargetMenuDelegate>([this] {
                if (handedWindow())
                    if (GraphicView* v = handedWindow()->graphicView()) v->setContextMenuGraphic(nullptr);
            });
            menu->setDelegate(targetMenuDelegate_.get());
        }
    }
    if (!readOnly && viewType_ == 2 && !presentationMode_) {
        // The outline's commands on the selected topics, in the menu's order.
        if (!canvases.empty()) separator(*menu);
        // Decides whether New Item is offered: it appears only without selected topics, where the
        // commands relative to a topic have nothing to refer to.
        const bool topicsSelected = !selectedOutlineNodes().empty();
        for (const char* action : {"newItem:", "addChildren:", "addSiblings:", "addAunts:", "addParents:",
                                   "addSpouses:", "indentTopics:", "outdentTopics:"}) {
            if (std::string(action) == "newItem:" && topicsSelected) continue;
            const auto& all = outlineCommands();
            // Titles come from the outline's command table, so they are written in one place.
            // Wrapping the name in std::string makes this a comparison of text and not of
            // pointers; a name missing from the table is skipped.
            auto c = std::find_if(all.begin(), all.end(), [&](const ZDOutlineCommand& x) { return x.action == std::string(action); });
            if (c == all.end()) continue;
            auto item = std::make_shared<kit::MenuItem>(L(c->title), kit::Selector(action));
            item->setTarget(this);
            if (validateMenuItem(*item)) menu->addItem(item);
        }
        separator(*menu);
    }
    {
        // The menu form of an Alt-click on the row's triangle (window
        // managers often take Alt-clicks for themselves).
        const long row = clickedRow >= 0 ? clickedRow : rows.size() == 1 ? *rows.begin() : -1;
        kit::OutlineItem item = row >= 0 ? o->itemAtRow(row) : nullptr;
        // Only a row that has rows below it: an empty layer has nothing to expand.
        kit::OutlineViewDataSource* source = o->outlineDataSource();
        // The null test has to come first, as the item is null when no row was picked. The child
        // count is asked of the data source because a row can be expandable and still have nothing
        // below it.
        if (item && o->isLiveItem(item) && o->isExpandable(item) && source &&
            source->numberOfChildrenOfItem(*o, item) > 0) {
            separator(*menu);
            auto below = std::make_shared<kit::MenuItem>(L("Expand All Below"), kit::Selector("expandAllBelow:"));
            below->setRepresentedObject(item);
            below->setTarget(this);
            menu->addItem(below);
        }
    }
    if (graphics.empty()) {
        separator(*menu);
        // One item, kept, whose check mark follows the toggle.
        if (!showPageCountMenuItem_) {
            showPageCountMenuItem_ = std::make_shared<kit::MenuItem>(L("Show Canvas Page Count"),
                                                                     kit::Selector("toggleShowCanvasPageCount:"));
            showPageCountMenuItem_->setTarget(this);
            // Set only on creation; from then on toggleShowCanvasPageCount keeps the check mark in
            // step.
            showPageCountMenuItem_->setState(showsCanvasPageCount() ? kit::ControlState::On : kit::ControlState::Off);
        }
        menu->addItem(showPageCountMenuItem_);
        separator(*menu);
        auto small = std::make_shared<kit::MenuItem>(L("Use Small Icons"), kit::Selector("toggleUseSmallIcons:"));
        small->setTarget(this);
        // Called for the check mark it sets; the answer is always true for this action, so it is
        // not looked at.
        validateMenuItem(*small);
        menu->addItem(small);
    }
    return menu;
}

// Adds the commands on the selected graphics, all built against the given canvas view. menuForRows
// calls it only for a writable document and graphics that share one canvas.
void ZDCanvasController::addGraphicsItems(GraphicView& gv, kit::Menu& menu, bool afterCanvases) {
    using canvascommands::addItemWithTitle;
    if (afterCanvases && menu.numberOfItems() > 0 && !menu.items().back()->isSeparatorItem()) menu.addSeparator();
    addItemWithTitle(gv, menu, "Cut", "cut:");
    addItemWithTitle(gv, menu, "Copy", "copy:");
    addItemWithTitle(gv, menu, "Copy Object Style", "copyObjectStyle:");
    addItemWithTitle(gv, menu, "Paste Object Style", "pasteObjectStyle:");
    addItemWithTitle(gv, menu, "Duplicate and Maintain Layers", "duplicate:");
    auto copyAs = std::make_shared<kit::Menu>(L("Copy As"));
    for (auto [title, action] : {std::pair{"PDF", "copyAsPDF:"}, std::pair{"PNG", "copyAsPNG:"},
                                 std::pair{"TIFF", "copyAsTIFF:"}, std::pair{"SVG", "copyAsSVG:"}})
        addItemWithTitle(gv, *copyAs, title, action);
    // The submenu is attached only when at least two of the image formats were added.
    if (copyAs->numberOfItems() >= 2) menu.addItem(L("Copy As"), {})->setSubmenu(copyAs);
    addItemWithTitle(gv, menu, "New Layer From Selection", "newLayerFromSelection:");
    // Appended to the same menu object after it was attached, so the script formats follow the
    // image formats but do not count toward the two needed above.
    addItemWithTitle(gv, *copyAs, "AppleScript", "copyAsAppleScript:");
    addItemWithTitle(gv, *copyAs, "JavaScript", "copyAsJavaScript:");
    menu.addSeparator();
    // These commands select starting from given topics, so they need some selected in the outline.
    if (!selectedOutlineNodes().empty()) {
        auto select = std::make_shared<kit::Menu>(L("Select"));
        addItemWithTitle(gv, *select, "Similar Objects", "selectSimilar:");
        addItemWithTitle(gv, *select, "Connected Objects", "selectRelated:");
        addItemWithTitle(gv, *select, "Ancestors", "selectAncestors:");
        addItemWithTitle(gv, *select, "Descendants", "selectDescendents:");
        if (select->numberOfItems() >= 1) menu.addItem(L("Select"), {})->setSubmenu(select);
    }
    for (auto [title, action] : {std::pair{"Lock", "lock:"}, std::pair{"Unlock", "unlock:"},
                                 std::pair{"Group", "group:"}, std::pair{"Ungroup", "ungroup:"},
                                 std::pair{"Group as Subgraph", "groupAsSubgraph:"},
                                 std::pair{"Collapse Subgraph", "collapseSubgraph:"},
                                 std::pair{"Expand Subgraph", "expandSubgraph:"},
                                 std::pair{"New Artboard Under Selection", "makeArtboardForSelectedGraphics:"}})
        addItemWithTitle(gv, menu, title, action);
    menu.addSeparator();
    addItemWithTitle(gv, menu, "Scroll To Selection", "scrollSelectionToVisible:");
    addItemWithTitle(gv, menu, "Zoom To Selection", "zoomToSelection:");
}

// ---- guides ---------------------------------------------------------------------------

namespace {

// Adds a guide one increment after the last one in the list, as a single undo step, then selects
// its row and opens its name for editing. It does nothing without a current canvas or in a
// read-only document.
void addGuide(ZDCanvasController& cc, bool vertical) {
    DravelViewModel* vm = cc.viewModel();
    if (!vm || !vm->currentModel() || cc.isReadOnly()) return;
    ZDModel* m = vm->currentModel().get();
    const auto& list = vertical ? m->verticalGuides() : m->horizontalGuides();
    // Starts from the list's last entry, or from 0 when there is none. With an increment of 36 the
    // first guide lands at 36 and the next at 72. Horizontal and vertical guides are counted
    // separately.
    const double position = (list.empty() ? 0 : list.back()->position()) + cc.guideIncrement();
    auto guide = std::make_shared<ZDManualGuide>(position, vertical);
    fnd::UndoManager* um = m->undoManager();
    // Showing the guides and adding one are two changes; the group makes one Undo take back both.
    // The matching end is under the same null test, so the two stay balanced on a canvas without
    // an undo manager.
    if (um) um->beginUndoGrouping();
    if (ZDPortfolio* p = cc.portfolio()) p->setShowGuides(true, um);
    if (vertical) m->addVerticalGuide(guide, um);
    else m->addHorizontalGuide(guide, um);
    if (um) {
        um->setActionName(fnd::localizedString("Add Guide", "UndoStrings", nullptr, "Add Guide"));
        um->endUndoGrouping();
    }
    ZDCanvasOutlineView* o = cc.canvasOutlineView();
    // The canvas row is reloaded and expanded before the guide is looked up, because a guide under
    // a collapsed or outdated row has no row number yet.
    o->reloadItem(m, true);
    o->expandItem(m);
    const long row = o->rowForItem(guide.get());
    // The guide is already on the canvas at this point; only selecting and editing its row are
    // skipped when the outline does not show it.
    if (row < 0) return;
    cc.performSelectionAlteringBlock([&] { o->selectRowIndexes({row}, false); }, false);
    o->scrollRowToVisible(row);
    o->editColumn(0, row, nullptr, true);
}

}  // namespace

// The distance addGuide leaves between guides, chosen by the paper units of the current canvas's
// scale. Without a canvas or scale, or with other units, it is the fixed GuideIncrement.
double ZDCanvasController::guideIncrement() const {
    DravelViewModel* vm = viewModel();
    ZDModel* m = vm && vm->currentModel() ? vm->currentModel().get() : nullptr;
    const ZDScale* scale = m ? m->displayScale().get() : nullptr;
    if (!scale) return GuideIncrement;
    // Half an inch on inch paper, a millimetre on millimetre paper.
    if (scale->paperUnits() == ZDScaleUnits::Inches) return 36.0;
    if (scale->paperUnits() == ZDScaleUnits::Millimeters) return ZDScale::scaleFactorForUnits(ZDScaleUnits::Millimeters);
    return GuideIncrement;
}

void ZDCanvasController::addHorizontalGuide(kit::Object*) { addGuide(*this, false); }
void ZDCanvasController::addVerticalGuide(kit::Object*) { addGuide(*this, true); }
