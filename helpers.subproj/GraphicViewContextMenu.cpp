// The canvas context menu: for a graphic under the click (selected first,
// and the menu's target), its editing, arranging, aligning and sizing
// commands; for the empty canvas, pasting, layout, grid and guides, ruler
// units, canvases and layers. Entries that validation refuses are left out.
#include <algorithm>
#include <vector>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnitsMenuOptions.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "gadgets.subproj/ZDModeController.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "kit/Menu.h"

namespace canvascommands {

namespace {

// Builds the canvas context menu afresh for each event and shows it through the presenter
// installed on GraphicView. The click point is hit-tested first: a graphic leads to the graphic
// menu, which may change the selection and sets the view's menu graphic, and empty canvas leads to
// the canvas menu, with the menu graphic cleared. Most entries are validated by the responder that
// would carry them out, and submenus with too few entries are dropped. The menu graphic has to be
// set before entries are validated and has to outlast the menu, because the target commands read
// it when they run.
std::string L(const char* title) { return fnd::localizedString(title); }

// The first responder that answers the action along the view's chain: the
// view and its superviews, the window and its delegate, then the application's.
kit::Responder* handlerOf(GraphicView& view, kit::Selector action) {
    // May be null for a view outside a window. The walk then follows the chain to its end, and the
    // delegate and controller are skipped.
    kit::Window* window = view.window();
    std::vector<kit::Responder*> walked;  // a chain that comes back round ends there
    for (kit::Responder* r = &view; r; r = r->nextResponder()) {
        if (std::find(walked.begin(), walked.end(), r) != walked.end()) break;
        walked.push_back(r);
        if (r->respondsTo(action)) return r;
        // The walk stops at the window, so the delegate and the window controller are asked
        // explicitly below, in that order.
        if (r == window) break;
    }
    if (window)
        for (kit::Responder* r : {dynamic_cast<kit::Responder*>(window->delegate()),
                                  static_cast<kit::Responder*>(window->windowController())})
            if (r && r->respondsTo(action)) return r;
    // The last resort, which may give null; addValidated then leaves the entry out.
    return kit::Application::shared().targetForAction(action);
}

// Added only when the responder answering the action accepts it now.
kit::MenuItem* addValidated(GraphicView& view, kit::Menu& menu, const char* title, const char* action,
                            std::any object = {}) {
    kit::Responder* target = handlerOf(view, action);
    if (!target) return nullptr;
    auto item = std::make_shared<kit::MenuItem>(L(title), kit::Selector(action));
    // Set before validation, so that the responder can judge the entry by the object it is about,
    // such as the layer to delete.
    if (object.has_value()) item->setRepresentedObject(std::move(object));
    // The responder that validates the item is also the one it is sent to, so the answer and the
    // action cannot come from different objects.
    item->setTarget(target);
    // A refused item never enters the menu. Callers get null and must check it before using the
    // result.
    if (!target->validateMenuItem(*item)) return nullptr;
    return menu.addItem(item);
}

// Adds without asking anyone and sets no target, for entries that are present whatever the state.
// The returned item lets a caller set the target itself.
kit::MenuItem* addDirect(kit::Menu& menu, const char* title, const char* action) {
    return menu.addItem(L(title), kit::Selector(action));
}

void addSubmenu(kit::Menu& menu, const char* title, const std::shared_ptr<kit::Menu>& sub, std::size_t least = 1) {
    // With the default of 1 an empty submenu is dropped. Callers passing 2 also drop one with a
    // single entry.
    if (sub->numberOfItems() < least) return;
    menu.addItem(L(title), kit::Selector())->setSubmenu(sub);
}

// The graphic under the point, through the open groups.
std::shared_ptr<Graphic> clickedGraphic(GraphicView& view, draw::Point p) {
    // Locked graphics are hit as well, since the menu is where they can be unlocked.
    auto g = view.graphicUnderPoint(p, GraphicView::HitLockedGraphics);
    // Goes down one level per turn while the hit is an open group. With B open inside A and a
    // click on x in B, the hit goes from A to B to x, and x ends the loop because it is not a
    // group. A closed group also ends it and is the result.
    for (Group* open = view.openGroup(); g && open;) {
        auto* group = dynamic_cast<Group*>(g.get());
        bool isOpen = false;
        // The innermost open group is known, and its enclosing groups are open too, so the whole
        // parent chain is compared.
        for (Group* o = open; o; o = o->group())
            if (o == group) isOpen = true;
        if (!group || !isOpen) break;
        // A click inside an open group that meets none of its members gives null, which ends the
        // loop and leads to the canvas menu.
        Graphic* member = group->firstLevelHitGraphic(p, view.hitPadding());
        g = member ? member->shared_from_this() : nullptr;
    }
    return g;
}

}  // namespace

kit::MenuItem* addItemWithTitle(GraphicView& view, kit::Menu& menu, const char* title, const char* action,
                                std::any object) {
    return addValidated(view, menu, title, action, std::move(object));
}

std::shared_ptr<kit::Menu> targetFormsMenu(GraphicView& view, kit::Responder* target) {
    struct Entry {
        const char* title;
        const char* action;
    };
    // These actions work on the view's menu graphic, so that graphic must be set before this menu
    // is built. Titles are translated each time the menu is built, not when the table is.
    static const Entry entries[] = {
        {"Cut", "cutTarget:"},
        {"Copy", "copyTarget:"},
        {"Lock", "lockTarget:"},
        {"Unlock", "unlockTarget:"},
        {"Ungroup", "ungroupTarget:"},
        {"Bring To Front", "bringTargetToFront:"},
        {"Bring Forward", "bringTargetForward:"},
        {"Send To Back", "sendTargetToBack:"},
        {"Send Backward", "sendTargetBackward:"},
        {"Select Similar Objects", "selectSimilarGraphicsToTarget:"},
        {"Select Connected Objects", "selectRelatedGraphicsToTarget:"},
        {"Select Ancestors", "selectAncestorGraphicsToTarget:"},
        {"Select Descendants", "selectDescendentGraphicsToTarget:"},
        {"Select Neighbors", "selectNeighborGraphicsToTarget:"},
    };
    auto sub = std::make_shared<kit::Menu>("");
    for (const Entry& e : entries) {
        auto item = std::make_shared<kit::MenuItem>(L(e.title), kit::Selector(e.action));
        // One responder serves the whole submenu; the chain is not searched as in addValidated. An
        // entry it does not answer or refuses is left out, so the result can be empty but not
        // null.
        kit::Responder* handler = target ? target : &view;
        item->setTarget(handler);
        if (handler->respondsTo(item->action()) && handler->validateMenuItem(*item)) sub->addItem(item);
    }
    return sub;
}

bool offersTargetForms(GraphicView& view, const Graphic& graphic) {
    // With a single graphic selected the ordinary commands already act on it alone, so the
    // separate forms need at least two, the given graphic among them.
    ZDSelection* sel = view.selection();
    return sel && sel->count() >= 2 && sel->graphicIsSelected(&graphic);
}

namespace {

void buildGraphicMenu(GraphicView& view, kit::Menu& menu, const std::shared_ptr<Graphic>& graphic, draw::Point click) {
    // A click on an unselected graphic makes it the whole selection, so the selection commands
    // below act on what was clicked. A click on one of several selected graphics keeps them all.
    // This comes before any validation, which would otherwise judge the old selection.
    if (ZDSelection* sel = view.selection(); sel && !sel->graphicIsSelected(graphic.get()))
        sel->clearAndSelectGraphic(graphic);
    view.setContextMenuGraphic(graphic);

    addDirect(menu, "Cut", "cut:");
    addDirect(menu, "Copy", "copy:");
    addDirect(menu, "Copy Object Style", "copyObjectStyle:");
    addDirect(menu, "Paste Object Style", "pasteObjectStyle:");
    addDirect(menu, "Duplicate and Maintain Layers", "duplicate:");
    auto copyAs = std::make_shared<kit::Menu>("");
    for (auto [title, action] : {std::pair{"PDF", "copyAsPDF:"}, std::pair{"PNG", "copyAsPNG:"},
                                 std::pair{"TIFF", "copyAsTIFF:"}, std::pair{"SVG", "copyAsSVG:"},
                                 std::pair{"AppleScript", "copyAsAppleScript:"},
                                 std::pair{"JavaScript", "copyAsJavaScript:"}})
        addDirect(*copyAs, title, action);
    // A submenu is only worth its extra step with two or more formats to choose from.
    addSubmenu(menu, "Copy As", copyAs, 2);
    addDirect(menu, "New Layer from Selection", "newLayerFromSelection:");
    menu.addSeparator();
    // The graphic's own entries, with the commands that work on it alone,
    // set apart from the commands.
    const std::size_t before = menu.numberOfItems();
    addGraphicContextEntries(view, *graphic, menu, click);
    // A locked graphic offers none of its own entries.
    if (!graphic->isLocked() && (graphic->isLineGraphic() || dynamic_cast<const ConnectedGraphic*>(graphic.get())))
        menu.addItem(L("Draw Lines Like This"), kit::Selector("useAsLineToolStyle:"));
    addValidated(view, menu, "Reverse Line", "reverseLine:");
    addValidated(view, menu, "Remove Extra Points", "removePointsAction:");
    addValidated(view, menu, "Convert Text to Shapes", "convertTextToPaths:");
    // The count was taken after the previous separator, so this one is added only when something
    // came in between; otherwise two separators would meet.
    if (menu.numberOfItems() > before) menu.addSeparator();

    auto select = std::make_shared<kit::Menu>("");
    addValidated(view, *select, "Similar Objects", "selectSimilar:");
    addValidated(view, *select, "Connected Objects", "selectRelated:");
    addValidated(view, *select, "Ancestors", "selectAncestors:");
    addValidated(view, *select, "Descendants", "selectDescendents:");
    // Needs two accepted entries; when only one of the four is accepted, the submenu is left out
    // along with it.
    addSubmenu(menu, "Select", select, 2);

    // Order: present when either end can be reached.
    kit::MenuItem front(L("Bring To Front"), "bringToFront:"), back(L("Send To Back"), "sendToBack:");
    // The two items are probes for validation and are never added to a menu. The view is asked
    // directly, not the responder chain.
    bool toFront = view.validateMenuItem(front), toBack = view.validateMenuItem(back);
    if (toFront || toBack) {
        auto order = std::make_shared<kit::Menu>("");
        // The single step shares the answer for its end: when only the front can be reached, the
        // submenu holds Bring To Front and Bring Forward and nothing else.
        if (toFront) {
            addDirect(*order, "Bring To Front", "bringToFront:");
            addDirect(*order, "Bring Forward", "bringForward:");
        }
        if (toBack) {
            addDirect(*order, "Send To Back", "sendToBack:");
            addDirect(*order, "Send Backward", "sendBackward:");
        }
        addSubmenu(menu, "Order", order);
    }
    addValidated(view, menu, "Lock", "lock:");
    addValidated(view, menu, "Unlock", "unlock:");
    addValidated(view, menu, "Group", "group:");
    addValidated(view, menu, "Ungroup", "ungroup:");
    // One of several selected: the same commands on the clicked graphic alone.
    if (offersTargetForms(view, *graphic)) addSubmenu(menu, "This Object Only", targetFormsMenu(view, nullptr));
    addValidated(view, menu, "New Artboard Under Selection", "makeArtboardForSelectedGraphics:");
    addValidated(view, menu, "Group as Subgraph", "groupAsSubgraph:");
    addValidated(view, menu, "Collapse Subgraph", "collapseSubgraph:");
    addValidated(view, menu, "Expand Subgraph", "expandSubgraph:");
    addValidated(view, menu, "Unite Shapes", "unionShapes:");
    addValidated(view, menu, "Intersect Shapes", "intersectShapes:");
    addValidated(view, menu, "Subtract Shapes", "subtractShapes:");
    addValidated(view, menu, "Uncombine Shapes", "uncombineShapes:");
    addValidated(view, menu, "Mask Image", "editCropping:");

    struct Entry {
        const char* title;
        const char* action;
    };
    // The table is built once and kept, while the entries are translated and validated each time a
    // menu opens.
    static const std::vector<std::vector<Entry>> alignGroups = {
        {{"Align Left Edges", "alignLeftEdges:"}, {"Align Right Edges", "alignRightEdges:"},
         {"Align Top Edges", "alignTopEdges:"}, {"Align Bottom Edges", "alignBottomEdges:"}},
        {{"Align Centers Vertically", "alignVerticalCenters:"}, {"Align Centers Horizontally", "alignHorizontalCenters:"}},
        {{"Make Centered Row", "distributeRow:"}, {"Make Centered Column", "distributeColumn:"}},
        {{"Align Edges To Grid", "alignEdgeToGrid:"}, {"Align Centers To Grid", "alignCenterToGrid:"}},
        {{"Align to Canvas Left Edge", "alignLeftEdgeToCanvas:"}, {"Align to Canvas Right Edge", "alignRightEdgeToCanvas:"},
         {"Align to Canvas Top Edge", "alignTopEdgeToCanvas:"}, {"Align to Canvas Bottom Edge", "alignBottomEdgeToCanvas:"}},
        {{"Align to Canvas Vertical Center", "alignVerticalCentersToCanvas:"},
         {"Align to Canvas Horizontal Center", "alignHorizontalCentersToCanvas:"}},
        {{"Make Centered Row to Canvas", "distributeRowAlongCanvas:"},
         {"Make Centered Column to Canvas", "distributeColumnAlongCanvas:"}},
        {{"Offset Vertically", "offsetVertically:"}, {"Offset Horizontally", "offsetHorizontally:"}},
        {{"Spread Vertically", "spreadColumn:"}, {"Spread Horizontally", "spreadRow:"}},
    };
    auto align = std::make_shared<kit::Menu>("");
    for (std::size_t i = 0; i < alignGroups.size(); ++i) {
        if (i) align->addSeparator();
        for (const Entry& e : alignGroups[i]) addValidated(view, *align, e.title, e.action);
    }
    addSubmenu(menu, "Align", align);

    auto grid = std::make_shared<kit::Menu>("");
    addValidated(view, *grid, "Align Objects to Grid", "gridSelectedGraphicsAction:");
    addValidated(view, *grid, "Size Objects to Grid", "sizeToGridSelectedGraphicsAction:");
    addSubmenu(menu, "Grid", grid);

    auto layout = std::make_shared<kit::Menu>("");
    addValidated(view, *layout, "Lay Out Selection", "autoLayoutSelection:");
    // One entry is enough here, so the submenu appears exactly when laying out the selection is
    // accepted.
    addSubmenu(menu, "Diagram Layout", layout);

    auto outline = std::make_shared<kit::Menu>("");
    // These actions are looked up along the whole chain, so an entry for which no responder is
    // found simply drops out.
    for (auto [title, action] : {std::pair{"Add Child", "addChildren:"}, std::pair{"Add Sibling", "addSiblings:"},
                                 std::pair{"Add Parent", "addParents:"}, std::pair{"Add Spouse", "addSpouses:"},
                                 std::pair{"Add Aunt", "addAunts:"}, std::pair{"New Topic", "newItem:"},
                                 std::pair{"Indent", "indentTopics:"}, std::pair{"Outdent", "outdentTopics:"}})
        addValidated(view, *outline, title, action);
    addSubmenu(menu, "Outline", outline);

    auto size = std::make_shared<kit::Menu>("");
    addValidated(view, *size, "Make Same Width", "makeSameWidth:");
    addValidated(view, *size, "Make Same Height", "makeSameHeight:");
    addValidated(view, *size, "Make Same Size", "makeSameSize:");
    addValidated(view, *size, "Make Natural Size", "makeNaturalSize:");
    addValidated(view, *size, "Size to Fit Image", "sizeToFitImage:");
    addValidated(view, *size, "Flip Horizontally", "flipSelectionHorizontally:");
    addValidated(view, *size, "Flip Vertically", "flipSelectionVertically:");
    addSubmenu(menu, "Size", size);
    // The service is optional, and an empty title from it means no entry for this graphic. It is
    // asked each time, so the title can depend on the graphic.
    if (const auto& favoritesEntryTitle = view.windowServices().favoritesEntryTitle)
        if (const std::string title = favoritesEntryTitle(graphic); !title.empty())
            menu.addItem(L(title.c_str()), kit::Selector("copyTargetToToolbar:"));
    menu.addSeparator();
    addValidated(view, menu, "Zoom to Selection", "zoomToSelection:");
}

void buildCanvasMenu(GraphicView& view, kit::Menu& menu, draw::Point click) {
    // A paste from this menu may land where it was opened.
    view.dragging().saveMouseClickPoint(click);
    addDirect(menu, "Paste", "paste:");
    addValidated(view, menu, "Lay Out Diagram", "autoLayout:");
    // Always there, for the window's controller.
    addDirect(menu, "Choose Diagram Style\u2026", "pickDiagramStyle:")
        ->setTarget(view.window() ? view.window()->windowController() : nullptr);
    menu.addSeparator();
    addValidated(view, menu, "Snap to Grid", "snapsToGridMenuAction:");
    addValidated(view, menu, "Smart Alignment Guides", "toggleSmartGuides:");
    addValidated(view, menu, "Smart Distance Guides", "toggleDistanceGuides:");
    ZDModel* model = view.graphModel();
    {
        // The canvas's units, the current one checked (inches until the
        // canvas has a scale, as the rulers show).
        menu.addSeparator();
        auto units = std::make_shared<kit::Menu>("");
        // Falls back to inches when there is no model or the model has no scale, so the submenu
        // can be built in either case.
        const int current = model && model->displayScale() ? model->displayScale()->displayUnits() : ZDScaleUnits::Inches;
        for (const ZDScaleUnitsMenuItem& u : ZDScaleUnitsMenuOptions::menuItems(current)) {
            if (u.isSeparator()) {
                units->addSeparator();
                continue;
            }
            // The titles are used as the options supply them, without passing through L. The
            // chosen unit travels in the tag, so all the entries share one action.
            kit::MenuItem* it = units->addItem(u.title, kit::Selector("unitsMenuItemChosen:"));
            // Sent straight to this view, so the choice changes the canvas the menu was opened on,
            // whichever responder is first at that moment.
            it->setTarget(&view);
            it->setTag(u.tag);
            it->setState(u.checked ? kit::ControlState::On : kit::ControlState::Off);
        }
        // Added directly instead of through addSubmenu, because the view supplies a finished title
        // and the submenu is wanted whatever it holds.
        menu.addItem(view.currentRulerUnitsMenuString(), kit::Selector())->setSubmenu(units);
    }
    auto canvases = std::make_shared<kit::Menu>(L("Canvases"));
    addValidated(view, *canvases, "New Canvas", "newWorksheet:");
    // A new canvas needs no model, but the entries below carry the model they are about. The item
    // stores a plain ZDModel pointer, so a handler has to ask the std::any for exactly that type,
    // and the item does not keep the model alive.
    if (model) {
        addValidated(view, *canvases, "Duplicate Canvas", "duplicateWorksheet:", model);
        addValidated(view, *canvases, "Delete Canvas", "deleteWorksheet:", model);
        addValidated(view, *canvases, "Edit Next Canvas", "nextWorksheet:", model);
        addValidated(view, *canvases, "Edit Previous Canvas", "previousWorksheet:", model);
    }
    addSubmenu(menu, "Canvases", canvases);
    auto layers = std::make_shared<kit::Menu>(L("Layers"));
    // Without a model or an active layer the submenu stays empty and addSubmenu drops it.
    // Otherwise each entry carries the active layer as a ZDLayer pointer, fixed when the menu was
    // built.
    if (model && model->activeLayer()) {
        ZDLayer* active = model->activeLayer();
        addValidated(view, *layers, "New Layer", "newLayer:", active);
        addValidated(view, *layers, "New Artboard Layer", "newArtboardLayer:", active);
        addValidated(view, *layers, "New Shared Layer", "newSharedLayer:", active);
        addValidated(view, *layers, "Delete Layer", "deleteLayer:", active);
        addValidated(view, *layers, "Duplicate Layer", "duplicateLayer:", active);
        addValidated(view, *layers, "Move Selection to Layer", "moveToLayerAction:", active);
        addValidated(view, *layers, "Merge Layer Down", "mergeLayerDown:", active);
        addValidated(view, *layers, "Select All in Layer", "selectAllInLayer:", active);
    }
    addSubmenu(menu, "Layers", layers);
}

}  // namespace

std::shared_ptr<kit::Menu> contextMenuForEvent(GraphicView& view, const kit::Event& e) {
    // Null means that no menu is shown at all, as opposed to the canvas menu that empty canvas
    // gets.
    if (view.presentationMode()) return nullptr;
    draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    // Rounded to whole canvas units before the hit test, so the hit, the graphic's own entries and
    // the saved paste point all use one position: 10.6, 20.4 becomes 11, 20.
    p = {std::round(p.x), std::round(p.y)};
    auto menu = std::make_shared<kit::Menu>("");
    if (auto graphic = clickedGraphic(view, p)) buildGraphicMenu(view, *menu, graphic, p);
    else {
        // Clears a graphic left from an earlier menu, so that target commands find nothing to act
        // on while the canvas menu is open.
        view.setContextMenuGraphic(nullptr);
        buildCanvasMenu(view, *menu, p);
    }
    return menu;
}

void installContextMenu() {
    GraphicView::setContextMenuPresenter([](GraphicView& view, const kit::Event& e) {
        // Held in this scope so that the menu outlives the pop-up call, which receives it by
        // reference.
        auto menu = contextMenuForEvent(view, e);
        if (!menu) return;
        kit::Menu::popUpContextMenu(*menu, e, &view);
        // The menu's graphic is forgotten once the chosen command has run; a
        // submenu's command runs in the next turn, so the graphic goes after it.
        GraphicView* shown = &view;
        // The view is captured as a plain pointer, so it may be used only after the lifetime token
        // shows that it still exists. Clearing the graphic right here would leave a submenu's
        // target command with an empty list.
        fnd::RunLoop::main().performOnNextTurn([shown, alive = view.lifetime()] {
            // Only a view that is still there.
            if (!alive.expired()) shown->setContextMenuGraphic(nullptr);
        });
    });
}

}  // namespace canvascommands
