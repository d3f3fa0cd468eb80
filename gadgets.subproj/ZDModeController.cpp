/*
 * Decides which drawing tool is current in one document window and passes the canvas's mouse, key
 * and cursor requests to it. Button clicks, menu items and hot keys end in a change of current_,
 * mostly through the two-argument setCurrentTool, and selectedToolDidChange then brings the view,
 * selection, observers and cursor into line, so it has to run after that change. A sticky tool
 * stays after a press; one that is not sticky gives way to the tool held before it or to Selection
 * or Browse. A tool held by its key is temporary: lastReal_ remembers what to return to, while
 * interacted_ and pressDepth_ tell a tap from a hold.
 */
#include "gadgets.subproj/ZDModeController.h"

#include <algorithm>
#include <any>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDHandTool.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {
// Posted by the keyboard shortcuts preferences when a key is saved or reverted.
constexpr const char* KeyboardShortcutsChangedNotificationName = "KeyboardShortcutsChanged";

// Compares addresses only and never dereferences t, so it may be asked about a tool the list has
// already lost.
bool contains(const std::vector<ZDTool*>& v, const ZDTool* t) { return std::find(v.begin(), v.end(), t) != v.end(); }
}  // namespace

ZDModeController::ZDModeController(ZDDocumentWindow* window)
    : controller_(window), matrix_(std::make_shared<StickyMatrix>()) {
    matrix_->setAction([this](StickyButton& b) { selectToolAction(&b); });
    // With no current tool yet, this also chooses the first one, so the window starts on
    // Selection, or on Browse when Selection cannot be had.
    createStickyMatrix();
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(this, ActiveToolPreferencesDidChangeNotification, nullptr,
                       [this](const fnd::Notification&) { activeToolsChanged(); });
    center.addObserver(this, GraphicSelectionDidChangeNotification, nullptr,
                       [this](const fnd::Notification& n) { graphicSelectionChanged(n); });
    // The buttons' tool tips carry the hot keys.
    center.addObserver(this, KeyboardShortcutsChangedNotificationName, nullptr,
                       [this](const fnd::Notification&) { createStickyMatrix(); });
    center.addObserver(this, ZDToolIconDidChangeNotification, nullptr,
                       [this](const fnd::Notification&) { matrix_->redisplay(); });
    center.addObserver(this, kit::ApplicationDidBecomeActiveNotification, nullptr,
                       [this](const fnd::Notification&) { applicationDidBecomeActive(); });
    center.addObserver(this, kit::ApplicationDidResignActiveNotification, nullptr,
                       [this](const fnd::Notification&) { applicationDidResignActive(); });
    center.addObserver(this, kit::ApplicationWillTerminateNotification, nullptr,
                       [this](const fnd::Notification&) { setController(nullptr); });
    // A new "Sticky Behavior" rebuilds the buttons.
    stickyShown_ = stickyPreference();
    center.addObserver(this, fnd::UserDefaultsDidChangeNotification, nullptr, [this](const fnd::Notification&) {
        // This notification comes for a change to any default, so the value last shown is compared
        // first and the buttons are rebuilt only when the sticky preference itself differs.
        if (stickyPreference() == stickyShown_) return;
        stickyShown_ = stickyPreference();
        matrix_->reloadButtons();
    });
}

// The observers and the matrix's action all capture this, so both ties must be cut here; either
// one left in place would call into a destroyed controller.
ZDModeController::~ZDModeController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    matrix_->setAction({});  // a palette view may keep the matrix a moment longer
}

// After this graphicView() returns null, so methods that need the view skip that part of their
// work. The current tool is left set and is not told to resign.
void ZDModeController::invalidate() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    invalid_ = true;
    controller_ = nullptr;
}

void ZDModeController::applicationDidBecomeActive() {
    // No tool changed while the program was inactive, so selectedToolDidChange is not run; the
    // current tool is only told again that it is active in this view.
    if (GraphicView* gv = graphicView(); gv && current_) current_->becomeActiveToolInView(*gv);
}

void ZDModeController::applicationDidResignActive() {
    // No target feedback stays while the pointer is in another program: the
    // view's target graphic goes, in every form it takes.
    if (GraphicView* gv = graphicView()) gv->setTargetGraphic(nullptr);
}

// ---- tools

std::vector<ZDTool*> ZDModeController::tools() const {
    // The shared toolbar tools come first, then this window's own. The pointers are borrowed: the
    // tool manager and ownTools_ own the tools, so don't keep the list across a change of either.
    std::vector<ZDTool*> all;
    for (const auto& t : ZDToolManager::sharedToolManager().toolbarTools()) all.push_back(t.get());
    for (const auto& t : ownTools_) all.push_back(t.get());
    if (!readOnly_) return all;
    // A read-only window keeps only tools that say they are read-only, with Browse moved to the
    // front. For example Selection (not read-only), Hand, Browse gives Browse, Hand.
    std::vector<ZDTool*> out;
    for (ZDTool* t : all)
        if (t->isReadOnly() && t->label() == "Browse") out.insert(out.begin(), t);
        else if (t->isReadOnly()) out.push_back(t);
    // The browse tool first, the others in list order.
    std::stable_partition(out.begin(), out.end(), [](ZDTool* t) { return t->label() == "Browse"; });
    return out;
}

// Takes the first text tool among the toolbar tools; null when there is none, which both default
// getters below pass on to typingAttributesOf.
std::shared_ptr<Graphic> ZDModeController::textToolPrototype() const {
    for (const auto& t : ZDToolManager::sharedToolManager().toolbarTools())
        if (auto* text = dynamic_cast<ZDTextTool*>(t.get())) return text->prototype();
    return nullptr;
}

std::optional<draw::Font> ZDModeController::defaultFontFromTextToolPrototype() const {
    const std::shared_ptr<Graphic> prototype = textToolPrototype();
    const std::optional<draw::TextAttributes> a = ZDGraphicTool::typingAttributesOf(prototype.get());
    return a ? a->font : std::nullopt;
}

// Black stands in both when the prototype yields no attributes and when its attributes hold no
// foreground color.
draw::Color ZDModeController::defaultTextColorFromTextToolPrototype() const {
    const std::shared_ptr<Graphic> prototype = textToolPrototype();
    const std::optional<draw::TextAttributes> a = ZDGraphicTool::typingAttributesOf(prototype.get());
    return a && a->foregroundColor ? *a->foregroundColor : draw::Color::blackColor();
}

// Matches label(), not the localized name, and searches allTools(), so the result need not be in
// tools(); callers that need a listed tool check that themselves. In a read-only window the first
// match is refused with null if it is not read-only, and no later tool of the same label is tried.
ZDTool* ZDModeController::toolWithLabel(const std::string& label) const {
    auto check = [&](ZDTool* t) -> ZDTool* { return readOnly_ && !t->isReadOnly() ? nullptr : t; };
    for (const auto& t : ZDToolManager::sharedToolManager().allTools())
        if (t->label() == label) return check(t.get());
    for (const auto& t : ownTools_)
        if (t->label() == label) return check(t.get());
    return nullptr;
}

// The order of the tests decides. Lines and connected graphics go first; then a graphic that shows
// nothing but text counts as Text, before the shape test could claim it. A shaped graphic with
// text and neither fill nor stroke drawn gives "Text"; let its stroke draw and it gives "Shape",
// or "Pen" for a Bezier shape. Null when nothing fits or the window refuses the tool.
ZDTool* ZDModeController::toolForGraphic(const Graphic& g) const {
    if (dynamic_cast<const LineGraphic*>(&g) || dynamic_cast<const ConnectedGraphic*>(&g)) return toolWithLabel("Line");
    if (auto* solid = dynamic_cast<const SolidGraphic*>(&g)) {
        const bool drawsFill = solid->fillStyle() && solid->fillStyle()->draws();
        const bool drawsStroke = solid->strokeStyle() && solid->strokeStyle()->draws();
        const TextArea* text = solid->textArea();
        const bool hasText = text && !text->isEmpty();
        if (!drawsFill && !drawsStroke && hasText && !solid->imageFill()) return toolWithLabel("Text");
    }
    if (auto* shaped = dynamic_cast<const ShapedGraphic*>(&g))
        return toolWithLabel(dynamic_cast<const BezierShape*>(shaped->shape().get()) ? "Pen" : "Shape");
    return nullptr;
}

void ZDModeController::addGraphicToFavorites(const Graphic& graphic) {
    // The cast turns a null tool into null as well, so a graphic without a matching tool is
    // silently ignored. The index prototypes().size() puts the new favorite at the end.
    auto* tool = dynamic_cast<ZDGraphicTool*>(toolForGraphic(graphic));
    if (tool) tool->addPrototypeFromGraphic(graphic, tool->prototypes().size());
}

// An empty title means there is nothing to offer: no graphic, no graphic tool for it, a favorite
// that already represents it, or a tool outside the four named below.
std::string ZDModeController::favoritesEntryTitleForGraphic(const std::shared_ptr<Graphic>& graphic) const {
    if (!graphic) return {};
    auto* tool = dynamic_cast<ZDGraphicTool*>(toolForGraphic(*graphic));
    if (!tool || tool->uniqueGraphicsUnrepresentedByFavorites({graphic}).empty()) return {};
    const std::string& l = tool->label();
    if (l != "Line" && l != "Text" && l != "Pen" && l != "Shape") return {};
    return "Add to Favorite " + l + " Styles";
}

// Takes ownership and rebuilds the buttons so the tool shows at once. The returned pointer stays
// good when ownTools_ grows, since only the owning pointers move, not the tools.
ZDTool* ZDModeController::addTool(std::unique_ptr<ZDTool> tool) {
    if (!tool) return nullptr;
    ownTools_.push_back(std::move(tool));
    createStickyMatrix();
    return ownTools_.back().get();
}

ZDTool* ZDModeController::toolForChar(char32_t c) const {
    return ZDToolManager::sharedToolManager().toolForChar(c);
}

void ZDModeController::setReadOnly(bool on) {
    if (on == readOnly_) return;
    readOnly_ = on;
    activeToolsChanged();
}

void ZDModeController::activeToolsChanged() {
    createStickyMatrix();
    // A current tool the list lost (or a read-only window refuses) gives way.
    if (current_ && !contains(tools(), current_)) {
        // Cleared before the switch, so setCurrentTool neither calls the lost tool to resign nor
        // remembers it as the last tool.
        current_ = nullptr;
        switchToSelectionMode();
    }
}

// Besides refilling the buttons this may change the tool: Selection gives way to Browse in a
// read-only window, and a missing current tool is filled in. Callers must expect the notifications
// that such a switch posts.
void ZDModeController::createStickyMatrix() {
    matrix_->setTools(tools());
    if (readOnly_ && current_ && current_->label() == "Selection") switchToActionMode();
    if (!current_) switchToSelectionMode();
}

std::shared_ptr<kit::Menu> ZDModeController::modeMenu() {
    // Rebuilt on every request, so it always lists the present tools.
    auto menu = std::make_shared<kit::Menu>();
    // Counts positions in tools(), dividers included, although dividers get no item. With a tool,
    // a divider and a tool the tags are 0 and 2, so selectToolByMenuItem can use a tag as an index
    // into the same list.
    long i = 0;
    for (ZDTool* t : tools()) {
        if (t->isDivider()) {
            ++i;
            continue;
        }
        kit::MenuItem* item = menu->addItem(t->localizedLabel(), kit::Selector("chooseToolFromMenu:"));
        item->setTag(i++);
        // The plain label, not the localized title, because toolWithLabel looks it up when the
        // item is chosen.
        item->setRepresentedObject(t->label());
        item->setState(t == current_ ? kit::ControlState::On : kit::ControlState::Off);
    }
    return menu;
}

void ZDModeController::toolDefaultsWereReset() {
    for (ZDTool* t : tools()) t->resetDefaults();
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

int ZDModeController::stickyPreference() { return static_cast<int>(StickyMatrix::stickyPreference()); }

// ---- switching

GraphicView* ZDModeController::graphicView() const {
    // Null while the window is not loaded.
    return controller_ ? controller_->graphicView() : nullptr;
}

bool ZDModeController::presenting() const {
    GraphicView* gv = graphicView();
    return gv && gv->presentationMode();
}

// A tool's mouseDown may run its own event loop, in which another tool can be chosen. The flag
// makes mouseDown leave that choice alone afterwards, and the interruption is there to end the
// tracking of the old tool. Outside a press it does nothing.
void ZDModeController::toolChosenDuringPress() {
    if (pressDepth_ == 0) return;
    chosenDuringPress_ = true;
    kit::Application::shared().interruptTracking();
}

// The bare switch: it updates state and buttons but does not run selectedToolDidChange, which
// callers do themselves unless an open text editor has to survive. A null tool is accepted and
// leaves the window without one.
void ZDModeController::setCurrentTool(ZDTool* tool, bool makeSticky) {
    toolChosenDuringPress();
    GraphicView* gv = graphicView();
    if (current_ && current_ != tool && gv) current_->resignActiveToolInView(*gv);
    last_ = current_;
    // Must come before the flag is cleared on the next line, since the test reads it.
    if (current_ && current_->isTemporary()) matrix_->resetSelectedButtonState();
    if (current_) current_->setIsTemporary(false);
    // Starts afresh for each switch, so handleKeyUp can tell whether the canvas was pressed while
    // the tool's key was held.
    interacted_ = false;
    current_ = tool;
    sticky_ = makeSticky;
    matrix_->selectTool(tool, makeSticky, false);
}

// Choosing the current tool again still goes through when it is not sticky, which makes it sticky;
// when it already is, nothing is posted or redrawn.
void ZDModeController::setCurrentTool(ZDTool* tool) {
    if (!tool || !contains(tools(), tool) || tool->isDivider()) return;
    if (tool == current_ && sticky_) return;
    setCurrentTool(tool, true);
    selectedToolDidChange();
}

// A refused tool leaves current_ as it was, which is how switchToTemporaryTool notices the
// refusal.
void ZDModeController::switchToTool(ZDTool* tool, bool overrideSticky) {
    if (!tool || tool->isDivider()) return;
    if (readOnly_ && !tool->isReadOnly()) return;
    if (presenting() && !tool->isAllowedInPresentationMode()) {
        lastReal_ = nullptr;
        return;
    }
    // Preference 0 makes each choice sticky and 2 makes none sticky, apart from the exceptions
    // below. With any other value a second choice does it: the first time current_ is another
    // tool, so sticky is false; the second time it is the same tool, so sticky is true. A tool
    // held by its key does not count as chosen before.
    const int p = stickyPreference();
    bool sticky = true;
    // An always-sticky tool (the selection tool, the point editor) is sticky however chosen.
    if (p == 0 || overrideSticky || tool->alwaysSticky() || tool->isPointsTool()) sticky = true;
    else if (p == 2) sticky = false;
    else sticky = current_ == tool && !tool->isTemporary();
    setCurrentTool(tool, sticky);
    selectedToolDidChange();
}

namespace {

// What the selected graphics draw, with the margin of their knobs and the
// rotation knob the selection tool stands above them: the handles differ
// from tool to tool, so their whole place redraws.
void invalidateSelectionHandles(GraphicView* gv) {
    ZDSelection* sel = gv ? gv->selection() : nullptr;
    if (!sel) return;
    draw::Rect extent;
    for (const auto& g : sel->selectedGraphics()) {
        const draw::Rect r = draw::unionRect(g->invalidationBounds(), g->frame());
        // The first rectangle replaces the empty one instead of being united with it, so the
        // starting rectangle's position cannot stretch the area to redraw.
        extent = extent.isEmpty() ? r : draw::unionRect(extent, r);
    }
    if (!extent.isEmpty()) gv->invalidateMovedRect(extent);
    if (OverlayView* overlay = gv->overlayView()) overlay->invalidateHandles();
}

}  // namespace

void ZDModeController::selectedToolDidChange() {
    // Where the handles of the tool before were drawn.
    invalidateSelectionHandles(graphicView());
    // Tools are shared, so the inspect mark is taken from every other listed tool before the new
    // one's graphics are offered.
    for (ZDTool* t : tools()) {
        if (t != current_) t->setInspectTool(false);
        else if (t->isInspectable()) t->setInspectTool(true);
    }
    GraphicView* gv = graphicView();
    if (gv) gv->setTargetGraphic(nullptr);
    if (current_ && gv) current_->becomeActiveToolInView(*gv);
    // A tool with graphics of its own to inspect empties the canvas selection. Outside
    // presentation mode this does not bounce back to Selection, because graphicSelectionChanged
    // ignores an empty selection.
    if (current_ && !current_->inspectableGraphics().empty() && viewModel_ && viewModel_->currentSelection())
        viewModel_->currentSelection()->clearSelection();
    if (current_ && current_->label() == "Selection") {
        std::vector<std::shared_ptr<Graphic>> keep;
        ZDModel* canvas = viewModel_ ? viewModel_->currentModel().get() : nullptr;
        // Graphics made with a sticky tool were held back in toBeSelected_ and are selected now.
        // Those deleted meanwhile or not on the present canvas drop out. Walking backwards and
        // inserting at the front keeps the order: of A, B, C with B gone, C then A are visited and
        // keep is A, C.
        for (auto it = toBeSelected_.rbegin(); it != toBeSelected_.rend(); ++it)
            if (auto g = it->lock(); g && canvas && g->model() == canvas) keep.insert(keep.begin(), g);
        if (!keep.empty() && viewModel_->currentSelection()) {
            if (gv) gv->endEditing();
            ZDSelection& sel = *viewModel_->currentSelection();
            sel.beginSelectionChange();
            sel.clearAndSelectGraphics(keep);
            sel.endSelectionChange();
        }
        toBeSelected_.clear();
    } else if (gv) {
        // Other tools end text editing and give the canvas the keyboard focus. This is why the
        // paths that must keep a new text open avoid calling this method.
        gv->endEditing();
        if (gv->window()) gv->window()->makeFirstResponder(gv);
    }
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.post(ToolPreferencesDidChangeNotification, nullptr);
    // Sent with this controller as the object, so an observer can tell whose tool changed; the
    // notification before it names no sender.
    center.post(ZDModeControllerCurrentToolDidChangeNotification, this);
    // And where this tool's are drawn.
    invalidateSelectionHandles(graphicView());
    setCurrentCursor();
}

void ZDModeController::switchToSelectionMode() {
    ZDTool* t = toolWithLabel("Selection");
    // Selection is refused in a read-only window unless it is itself read-only, hence Browse. If
    // that is missing too, t is null and the window has no tool, a state mouseDown and the other
    // event methods check for.
    if (!t) t = toolWithLabel("Browse");
    setCurrentTool(t, true);
    selectedToolDidChange();
}

void ZDModeController::switchToActionMode() {
    // graphicSelectionChanged comes here on each selection change during a presentation; returning
    // early spares a full switch each time and stops a switch that clears the selection from
    // starting another.
    if (current_ && current_->label() == "Browse") return;
    ZDTool* t = toolWithLabel("Browse");
    if (!t) t = toolWithLabel("Selection");
    setCurrentTool(t, true);
    selectedToolDidChange();
}

void ZDModeController::switchToTemporaryTool(ZDTool* tool) {
    if (lastReal_) return;  // one temporary switch at a time
    lastReal_ = current_;
    lastRealWasSticky_ = sticky_;
    // Tools other than text are made sticky while held, so several presses can be made before the
    // key goes up. For the text tool the preference decides, so one click may already bring the
    // tool before back.
    switchToTool(tool, dynamic_cast<ZDTextTool*>(tool) == nullptr);
    // handleKeyDown comes here only with a tool that is not current, so finding it current now
    // shows that the switch was accepted.
    if (current_ == tool) {
        tool->setIsTemporary(true);
        temporaryTool_ = tool;
    } else {
        lastReal_ = nullptr;  // refused: nothing to return to
    }
}

void ZDModeController::switchFromTemporaryTool(ZDTool* tool) {
    if (!lastReal_) return;
    if (current_ != tool) {
        // The window moved on while the key was held (a selection sent it
        // back): nothing to return to, and the next held key must work.
        if (tool == temporaryTool_) lastReal_ = nullptr;
        return;
    }
    const bool wasText = dynamic_cast<ZDTextTool*>(current_) != nullptr;
    ZDTool* back = lastReal_;
    lastReal_ = nullptr;
    // Restores the remembered stickiness directly; switchToTool would work it out anew from the
    // preference.
    setCurrentTool(back, lastRealWasSticky_);
    if (!wasText) selectedToolDidChange();  // the text tool's editor stays open
}

// The clicked button already shows its new state, so the bookkeeping of setCurrentTool is done
// here by hand and the stickiness is read from the button instead of being written to it.
void ZDModeController::selectToolAction(StickyButton* sender) {
    if (sender && sender->tool()->isDivider()) {
        auto& d = fnd::UserDefaults::standardUserDefaults();
        d.setBool(ExpandedToolsPreferenceKey, !d.boolForKey(ExpandedToolsPreferenceKey));
        activeToolsChanged();
        switchToSelectionMode();
        return;
    }
    if (!sender) return;
    toolChosenDuringPress();
    ZDTool* previous = current_;
    GraphicView* gv = graphicView();
    // The previous tool is told, remembered and no longer temporary, so no
    // preview or handle of it outlives the switch.
    if (previous && previous != sender->tool()) {
        if (gv) previous->resignActiveToolInView(*gv);
        last_ = previous;
    }
    if (previous) previous->setIsTemporary(false);
    // Forgotten, so that releasing a key still held does not undo the click.
    lastReal_ = nullptr;
    interacted_ = false;
    current_ = sender->tool();
    sticky_ = sender->isSticky();
    const kit::Event* e = kit::Application::shared().currentEvent();
    // A Shift- or Command-click asks for the tool's double-click action. If the tool performs it,
    // the window goes to Selection; if not, the click counts as an ordinary choice.
    if (gv && e && e->type == kit::EventType::LeftMouseDown &&
        (e->has(kit::EventModifierFlags::Shift) || e->has(kit::EventModifierFlags::Command))) {
        if (current_->performToolDoubleClickActionForGraphicView(*gv)) {
            switchToSelectionMode();
            return;
        }
    }
    selectedToolDidChange();
}

void ZDModeController::selectToolByMenuItem(kit::MenuItem* item) {
    if (!item) return;
    ZDTool* tool = nullptr;
    // The tag is used only when the item carries no label. A label that finds no tool is not
    // retried by tag, as the position could by now belong to another tool.
    if (const auto* label = std::any_cast<std::string>(&item->representedObject())) tool = toolWithLabel(*label);
    else {
        const auto list = tools();
        if (item->tag() >= 0 && static_cast<std::size_t>(item->tag()) < list.size()) tool = list[item->tag()];
    }
    if (!tool || tool->isDivider() || !contains(tools(), tool)) return;
    if (presenting() && !tool->isAllowedInPresentationMode()) return;
    setCurrentTool(tool, true);
    selectedToolDidChange();
}

// ---- events

bool ZDModeController::mouseDown(const kit::Event& event, GraphicView& view) {
    interacted_ = true;
    if (!current_) return true;  // no usable tool: the press does nothing
    if (controller_) controller_->closePopover();
    // Presses can nest, because a tool may handle events inside its own mouseDown. Only the
    // outermost press resets the flag, so a choice made further in is not lost.
    if (pressDepth_++ == 0) chosenDuringPress_ = false;
    const bool handled = current_->mouseDown(event, view);
    // Counted down before the fallback below: its setCurrentTool would otherwise see a press under
    // way and take the automatic switch for the user's choice.
    --pressDepth_;
    if (pressDepth_ == 0 && chosenDuringPress_) return handled;  // the user's choice stands
    graphicViewPerformedMouseDown();
    return handled;
}

// One press uses up a tool that is not sticky. A tool held by its key hands back to the one before
// it; otherwise the window goes to Selection, or to Browse during a presentation.
void ZDModeController::graphicViewPerformedMouseDown() {
    if (sticky_) return;
    ZDTool* fallback = toolWithLabel("Selection");
    if (!fallback) fallback = toolWithLabel("Browse");
    if (current_ == fallback) return;
    if (lastReal_) {
        ZDTool* back = lastReal_;
        const bool twice = lastRealWasSticky_;
        // A held text tool's click leaves its new text open for typing: the
        // tool before comes back without the switch that ends editing, as
        // on the key's release.
        if (GraphicView* gv = graphicView();
            dynamic_cast<ZDTextTool*>(current_) && current_->isTemporary() && gv && gv->editingGraphic()) {
            lastReal_ = nullptr;
            setCurrentTool(back, twice);
            return;
        }
        // The second call restores stickiness under the preference where choosing twice makes
        // sticky: after the first, back is current but not sticky; the second finds it current and
        // makes it sticky.
        switchToTool(back, false);
        if (twice) switchToTool(back, false);
        lastReal_ = nullptr;
        return;
    }
    if (presenting()) switchToActionMode();
    else switchToSelectionMode();
}

// Answers false for keys it leaves to others: repeats, keys with Control, Option or Command, keys
// of unlisted tools, and keys typed while text is being edited. Shift does not matter.
bool ZDModeController::handleKeyDown(const kit::Event& event) {
    if (event.isARepeat) return false;
    const char32_t c = event.firstCharacterIgnoringModifiers();
    if (c == 0) return false;
    if (event.has(kit::EventModifierFlags::Control) || event.has(kit::EventModifierFlags::Option) ||
        event.has(kit::EventModifierFlags::Command))
        return false;
    ZDTool* tool = toolForChar(c);
    if (!tool || (presenting() && !tool->isAllowedInPresentationMode())) return false;
    if (GraphicView* gv = graphicView(); gv && gv->editingGraphic()) return false;
    if (!contains(tools(), tool)) return false;
    if (tool != current_) {
        switchToTemporaryTool(tool);
        return true;
    }
    switchToTool(tool, false);
    return true;
}

bool ZDModeController::handleKeyUp(const kit::Event& event) {
    if (event.isARepeat) return false;
    const char32_t c = event.firstCharacterIgnoringModifiers();
    if (c == 0) return false;
    if (GraphicView* gv = graphicView(); gv && gv->editingGraphic()) return false;
    ZDTool* tool = toolForChar(c);
    if (!tool) return false;
    // No press came since the switch, so this was a tap. When choosing twice makes sticky, the
    // first tap leaves a tool that is not sticky, since it still counts as temporary here; the
    // next tap finds it current and no longer temporary, and makes it sticky.
    if (!interacted_ && current_ == tool) {
        // Only tapped: the tool stays as the real one.
        lastReal_ = nullptr;
        switchToTool(tool, false);
    } else if (pressDepth_ > 0 && !lastReal_) {
        // The key went down while a press was under way (a line waiting for
        // its next click took it): a tap that chooses its tool.
        switchToTool(tool, false);
    } else {
        switchFromTemporaryTool(tool);
    }
    return true;
}

void ZDModeController::otherMouseDown(const kit::Event& event) {
    GraphicView* gv = graphicView();
    // The hand tool is borrowed without becoming current, so stickiness and temporary state are
    // untouched. The cursor is then set again from the current tool.
    if (auto* hand = dynamic_cast<ZDHandTool*>(toolWithLabel("Hand")); hand && gv) hand->otherMouseDown(event, *gv);
    setCurrentCursor();
}

void ZDModeController::flagsChanged(const kit::Event& event) {
    if (GraphicView* gv = graphicView(); gv && current_) current_->flagsChanged(event, *gv);
}

void ZDModeController::mouseMoved(const kit::Event& event) {
    if (GraphicView* gv = graphicView()) mouseMoved(event, *gv);
}

void ZDModeController::mouseExited(const kit::Event& event, GraphicView& view) {
    if (current_) current_->mouseExited(event, view);
}

void ZDModeController::addInspectedObjects(ZDShownObjectSet& objects) const {
    if (current_ && current_->isInspecting()) objects.addGraphics(current_->inspectableGraphics());
}

void ZDModeController::mouseMoved(const kit::Event& event, GraphicView& view) {
    if (!current_) return;
    // Only over the canvas scroll view; elsewhere the tool hears that the
    // pointer left it (its hover feedback goes).
    if (kit::ScrollView* sv = view.enclosingScrollView()) {
        // Converted to the scroll view's own coordinates, because bounds() is given in them.
        // Without a scroll view each movement goes to the tool.
        const draw::Point p = sv->convertPointFromView(event.locationInWindow, nullptr);
        if (!draw::pointInRect(p, sv->bounds())) {
            current_->mouseExited(event, view);
            return;
        }
    }
    current_->mouseMoved(event, view);
}

void ZDModeController::graphicSelectionChanged(const fnd::Notification& n) {
    if (presenting()) {
        switchToActionMode();
        return;
    }
    if (sticky_ || !viewModel_ || !current_) return;
    ZDSelection* sel = viewModel_->currentSelection().get();
    // The observer hears selections of other windows too, so the sender must be this window's.
    // Tools such as the magnet tool, which allow selection changes, stay current.
    if (n.object != sel || !sel || sel->isEmpty() || current_->allowsGraphicSelectionChanges()) return;
    switchToSelectionMode();
}

void ZDModeController::graphicViewDidCreateGraphic(const std::shared_ptr<Graphic>& graphic) {
    if (!graphic) return;
    // Selecting now would disturb a sticky tool that shows graphics of its own for inspection, so
    // the graphic waits until selectedToolDidChange runs for Selection. The list does not keep it
    // alive.
    if (current_ && !current_->inspectableGraphics().empty() && matrix_->isSticky()) {
        toBeSelected_.push_back(graphic);
        return;
    }
    // The new graphic alone, as a creation leaves the selection.
    if (viewModel_ && viewModel_->currentSelection()) viewModel_->currentSelection()->clearAndSelectGraphic(graphic);
}

void ZDModeController::setCurrentCursor() {
    GraphicView* gv = graphicView();
    if (!gv || !current_) return;
    const kit::Cursor cursor = current_->cursorForGraphicView(*gv);
    // The scroll view is given the cursor only when it differs from the one it has.
    if (kit::ScrollView* sv = gv->enclosingScrollView(); sv && !(sv->documentCursor() == cursor))
        sv->setDocumentCursor(cursor);
    cursor.set();
}

// ---- what the canvas view asks of the tools

namespace {

// No tool counts as no kind, so callers need not check for null. The tool answers by its own
// predicates, not by its label.
bool toolIs(const ZDTool* tool, ZDToolModes::ToolKind kind) {
    if (!tool) return false;
    switch (kind) {
    case ZDToolModes::ToolKind::Selection: return tool->isSelectionTool();
    case ZDToolModes::ToolKind::BezierPoints: return tool->isPointsTool();
    case ZDToolModes::ToolKind::Pen: return tool->isPenTool();
    }
    return false;
}

}  // namespace

bool ZDModeController::currentToolIs(ToolKind kind) const { return toolIs(currentTool(), kind); }

bool ZDModeController::lastToolIs(ToolKind kind) const { return toolIs(lastTool(), kind); }

// Empty both for a current tool that is not a graphic tool and for having no tool at all.
std::optional<draw::TextAttributes> ZDModeController::currentToolTypingAttributes() const {
    auto* tool = dynamic_cast<ZDGraphicTool*>(currentTool());
    return tool ? tool->typingAttributes() : std::nullopt;
}
