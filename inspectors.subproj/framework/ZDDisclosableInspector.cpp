/*
 * Builds an inspector pane's view, keeps it in step with the objects its group shows, and carries
 * the user's changes back to the graphics. The group calls inspectObjects, which loads the view on
 * demand and runs the subclass's update; the pane's type and filter pick the list it reads from
 * the group. Changes travel the other way through applyBlock, which settles the focus, brackets
 * the block between beginGraphicalChange and endGraphicalChange and names the undo step. Open or
 * closed state lives in both expanded_ and the view's height, so the two have to be changed
 * together. After invalidate the group counts as absent and updates stop.
 */
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

#include <algorithm>

#include <map>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "canvas/GraphTextView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/Log.h"
#include "control.subproj/core/ZDToolModes.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "kit/Application.h"
#include "kit/Control.h"
#include "kit/Event.h"
#include "kit/TextField.h"
#include "kit/TextView.h"
#include "kit/Window.h"

namespace {
// The map is created on first use, so a factory can be registered from a static initialiser in
// another source file whatever the order of initialisation.
std::map<std::string, ZDDisclosableInspector::NibFactory>& nibs() {
    static std::map<std::string, ZDDisclosableInspector::NibFactory> m;
    return m;
}

// inspectedGraphics returns a reference, so its empty answer has to be an object that outlives the
// call.
const std::vector<std::shared_ptr<Graphic>>& noGraphics() {
    static const std::vector<std::shared_ptr<Graphic>> none;
    return none;
}
}  // namespace

// A later registration under the same name replaces the earlier one. An empty factory is ignored
// and leaves an existing entry in place.
void ZDDisclosableInspector::registerNib(const std::string& name, NibFactory factory) {
    if (factory) nibs()[name] = std::move(factory);
}
void ZDDisclosableInspector::unregisterNib(const std::string& name) { nibs().erase(name); }

// Only the wanted state is recorded here; loadView applies it once there is a view to size.
ZDDisclosableInspector::ZDDisclosableInspector(const fnd::Value& d)
    : ZIInspector(d), configuredExpanded_(ZDInspectorConfiguration::flag(d["visible"], true)) {
    expanded_ = configuredExpanded_;
}

// The view holds a plain pointer back to the pane, which invalidate clears before the pane's
// memory goes.
ZDDisclosableInspector::~ZDDisclosableInspector() {
    if (!invalidated_) invalidate();
}

// From here on containingInspector answers null, so everything that asks for the group sees none.
// content_ is dropped without being deleted because the view owns the body.
void ZDDisclosableInspector::invalidate() {
    invalidated_ = true;
    if (ZDDisclosableView* v = disclosableView()) v->setDisclosableInspector(nullptr);
    content_ = nullptr;
}

// Testing isViewLoaded first keeps this query from loading the view as a side effect. That matters
// in the destructor, which gets here through invalidate and must not start building a view.
ZDDisclosableView* ZDDisclosableInspector::disclosableView() const {
    if (!isViewLoaded()) return nullptr;
    return dynamic_cast<ZDDisclosableView*>(const_cast<ZDDisclosableInspector*>(this)->view());
}

// ---- loading the view

std::unique_ptr<kit::View> ZDDisclosableInspector::loadView() {
    const std::string h = horizontalNibName();
    // A horizontal pane without a ruler nib falls back to its ordinary nib and then gets the
    // header layout below.
    const std::string name = (horizontal_ && !h.empty()) ? h : nibName();
    std::unique_ptr<kit::View> body;
    if (!invalidated_) {
        auto it = nibs().find(name);
        if (it != nibs().end()) body = it->second(*this);
        // A missing factory and a factory that returns null end up here alike; the pane then goes
        // on with an empty view instead of failing.
        if (!body) fnd::logf("could not load nib %s from bundle %s", name.c_str(), "mainBundle");
    }
    if (isRulerPane()) {
        // The ruler bar is as high as one row of controls: the body alone,
        // always open, moved right so that no control lies on the grip at
        // the pane's left edge.
        double inset = 0;
        if (body && !body->subviews().empty()) {
            // Starting from the body's full width gives the minimum search an upper bound, which
            // also stands when every subview is hidden.
            double left = body->frame().size.width;
            for (const auto& sub : body->subviews())
                if (!sub->isHidden()) left = std::min(left, sub->frame().origin.x);
            // Only the missing part of the grip's width is added: a leftmost control at x = 0
            // moves by the whole grip width, and one already at or beyond the grip does not move.
            inset = std::max(0.0, ZDDisclosableView::RulerGripWidth - left);
        }
        const draw::Size size = body ? draw::Size{body->frame().size.width + inset, body->frame().size.height} : draw::Size{0, 0};
        auto v = std::make_unique<ZDDisclosableView>(draw::Rect{{0, 0}, size});
        v->setDisclosableInspector(invalidated_ ? nullptr : this);
        v->setHasHeader(false);
        v->setAccessibilityTitle(displayName());
        if (body) {
            body->setFrameOrigin({inset, 0});
            content_ = v->addSubview(std::move(body));
        }
        v->setExpandedSize(size);
        // The configured state is passed over, as a ruler pane has no header with which to open it
        // again.
        expanded_ = true;
        return v;
    }
    const double width = minSize().width;
    const double bodyHeight = body ? body->frame().size.height : 0;
    // The full open height comes first: a body 100 points high gives a view of 132, with the body
    // placed at y = 32 beneath the header.
    auto v = std::make_unique<ZDDisclosableView>(draw::Rect{0, 0, width, HeaderHeight + bodyHeight});
    v->setDisclosableInspector(invalidated_ ? nullptr : this);
    v->setAutoresizesSubviews(true);
    if (body) {
        draw::Rect f = body->frame();
        f.origin = {0, HeaderHeight};
        body->setFrame(f);
        // addSubview takes ownership of the body; content_ is a borrowed pointer used to hide and
        // show it.
        content_ = v->addSubview(std::move(body));
    }
    // This has to come before the frame is cut down to minSize for a closed pane, since expand
    // later reads the open height from here.
    v->setExpandedSize(v->frame().size);
    // False when there is no body or one of zero height: the view is then just the 32-point
    // header, gets no title, and expanded_ keeps the value it had.
    if (v->frame().size.height > HeaderHeight) {
        v->setTitle(displayName());
        if (!configuredExpanded_) {
            v->setFrameSize(minSize());
            expanded_ = false;
        } else {
            expanded_ = true;
        }
    }
    if (ZDDisclosureTriangle* t = v->disclosureTriangle()) t->setOpen(expanded_);
    if (content_) content_->setHidden(!expanded_);
    return v;
}

void ZDDisclosableInspector::viewDidLoad() { runUpdate(); }

// ---- what the pane shows

const std::vector<std::shared_ptr<Graphic>>& ZDDisclosableInspector::inspectedGraphics() const {
    const ZDContainingInspector* g = containingInspector();
    if (!g) return noGraphics();
    // Canvas panes, and graphic panes with a filter above 6, read the canvas background; document
    // panes have no graphics. The result refers to a list held by the group, so copy it if it must
    // outlast a change there.
    if (type_ == CanvasPane || (type_ == GraphicPane && filter_ > SolidTextGraphics)) return g->canvasBackgroundGraphics();
    if (type_ != GraphicPane) return noGraphics();
    switch (filter_) {
    case SelectedGraphics: return g->selectedGraphics();
    case SelectedGraphicsWithoutGroupContents: return g->selectedGraphicsWithoutGroupContents();
    case ShapedGraphics: return g->shapedGraphics();
    case SelectedGraphicsWithoutArtboards: return g->selectedGraphicsWithoutArtboards();
    case ShapedGraphicsWithoutArtboards: return g->shapedGraphicsWithoutArtboards();
    case LineGraphics: return g->lineGraphics();
    // Only SolidTextGraphics arrives here, because larger values were answered above.
    default: return g->solidTextGraphics();
    }
}

// The result is a copy, so a block run over it is not disturbed when the group's lists change.
// Locked graphics are left out of the selection lists, while canvas background lists are returned
// whole, with no lock test.
std::vector<std::shared_ptr<Graphic>> ZDDisclosableInspector::editableGraphics() const {
    const ZDContainingInspector* g = containingInspector();
    if (!g || g->readOnly() || type_ == DocumentPane || type_ > DocumentPane) return {};
    const std::vector<std::shared_ptr<Graphic>>& list = inspectedGraphics();
    if (type_ == CanvasPane || filter_ > SolidTextGraphics) return list;
    std::vector<std::shared_ptr<Graphic>> out;
    out.reserve(list.size());
    for (const auto& graphic : list)
        if (!graphic->isLocked()) out.push_back(graphic);
    return out;
}

ZDDocumentWindow* ZDDisclosableInspector::documentWindow() const {
    const ZDContainingInspector* g = containingInspector();
    return g ? g->documentWindow() : nullptr;
}

ZDWindowCommands* ZDDisclosableInspector::windowCommands() const {
    const ZDContainingInspector* g = containingInspector();
    return g ? g->windowCommands() : nullptr;
}

// Comparing windows is what tells a pane in the document's sidebar from one in a floating
// inspector that merely serves that document.
ZDDocumentWindow* ZDDisclosableInspector::ownDocumentWindow() const {
    if (!isViewLoaded()) return nullptr;
    kit::Window* w = const_cast<ZDDisclosableInspector*>(this)->view()->window();
    ZDDocumentWindow* shown = documentWindow();
    return w && shown && shown->window() == w ? shown : nullptr;
}

ZDTool* ZDDisclosableInspector::currentTool() const {
    ZDDocumentWindow* shown = documentWindow();
    ZDToolModes* modes = shown ? shown->modeController() : nullptr;
    return modes ? modes->currentTool() : nullptr;
}

// This looks at the group's whole selection, not at the list the pane's filter picks. One unlocked
// graphic is enough for false, and so is an empty selection.
bool ZDDisclosableInspector::isInspectingOnlyLockedGraphics() const {
    const ZDContainingInspector* g = containingInspector();
    if (!g || g->selectedGraphics().empty()) return false;
    for (const auto& graphic : g->selectedGraphics())
        if (!graphic->isLocked()) return false;
    return true;
}

void ZDDisclosableInspector::inspectObjects(const ZDShownObjectSet& set) {
    if (invalidated_) return;
    // With nothing left to inspect, the focus is taken away from the pane's controls before the
    // update changes what they show. The document's own window resets its key view, and a floating
    // one becomes its own first responder.
    if (set.empty()) {
        if (isViewLoaded()) {
            if (kit::Window* w = view()->window()) {
                if (ZDDocumentWindow* shown = documentWindow(); shown && shown->window() == w) shown->resetLastKeyView();
                else w->makeFirstResponder(w);
            }
        }
    }
    // Called only for its effect: asking for the view loads it, so that update finds its controls
    // in place.
    view();
    runUpdate();
    updateVisibility();
}

// The order matters: update may enable controls, and the lock check then disables them again.
// Nothing here re-enables a control, so a subclass's update has to do so once an unlocked graphic
// is selected.
void ZDDisclosableInspector::runUpdate() {
    if (invalidated_) return;
    ++updates_;
    update();
    disableControlsIfOnlyInspectingLockedGraphics();
}

bool ZDDisclosableInspector::skipInspector() const {
    return fnd::UserDefaults::standardUserDefaults().boolForKey(AutoHideInspectorsKey) && skipIfNotEnabled();
}

// Panes that are only partly in view hide as well. With a visible right edge at 800, a pane 296
// wide at x = 504 ends exactly there and stays, while one at x = 505 is hidden.
void ZDDisclosableInspector::updateVisibility() {
    if (invalidated_ || !horizontal_ || !isViewLoaded()) return;
    kit::View* v = view();
    kit::View* super = v->superview();
    if (!super) return;
    const draw::Rect visible = super->visibleRect();
    v->setHidden(v->frame().origin.x + v->frame().size.width > visible.origin.x + visible.size.width);
}

// ---- controls

void ZDDisclosableInspector::setColorForColorPopUp(const std::optional<draw::Color>& color,
                                                   ZUIColorWellPopUpButton* popUp) {
    if (!popUp) return;
    // No colour (nothing selected has one): the pop-up shows none.
    if (!color) {
        // The test spares the pop-up a needless reset when it already shows no colour.
        if (popUp->hasSelectedColor()) popUp->setNoSelectedColor();
        return;
    }
    // A colour that only differs by rounding would rebuild the menu for nothing.
    if (popUp->hasSelectedColor() && popUp->selectedColor().isSimilarTo(*color)) return;
    popUp->setSelectedColor(*color);
}

std::vector<kit::Control*> ZDDisclosableInspector::subControlsForView(kit::View* view) {
    std::vector<kit::Control*> out;
    if (!view) return out;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(kit::View*)> visit = [&](kit::View* v) {
        for (const auto& sub : v->subviews()) {
            if (auto* c = dynamic_cast<kit::Control*>(sub.get())) out.push_back(c);
            else visit(sub.get());
        }
    };
    visit(view);
    return out;
}

void ZDDisclosableInspector::disableControlsIfOnlyInspectingLockedGraphics() {
    // Canvas and document panes do not edit the selection, so locked graphics in it leave their
    // controls alone.
    if (type_ == CanvasPane || type_ == DocumentPane || !isViewLoaded()) return;
    if (!isInspectingOnlyLockedGraphics()) return;
    ZDDisclosableView* dv = disclosableView();
    for (kit::Control* c : subControlsForView(view())) {
        // The triangle stays enabled so that the pane can still be opened and closed while its
        // contents are locked.
        if (dv && c == dv->disclosureTriangle()) continue;
        c->setEnabled(false);
    }
}

// A null control counts as one that is not a text field, and so ends editing.
void ZDDisclosableInspector::updateKeyWindowAndFirstResponder(kit::Control* control) {
    kit::Window* window = isViewLoaded() ? view()->window() : nullptr;
    if (dynamic_cast<kit::TextField*>(control)) {
        kit::Window* key = kit::Application::shared().keyWindow();
        // The key status is taken over only from a utility window; any other key window keeps it.
        if (window && key && (key->styleMask() & kit::WindowStyle::UtilityWindow)) window->makeKeyWindow();
        // The focus moves to the field only when another text view holds it, so a field being
        // edited is not interrupted.
        if (window)
            if (auto* tv = dynamic_cast<kit::TextView*>(window->firstResponder()); tv && tv != (void*)control)
                window->makeFirstResponder(control);
        return;
    }
    if (!window) return;
    if (ZDDocumentWindow* shown = documentWindow(); shown && shown->window() == window) shown->resetLastKeyView();
    else window->makeFirstResponder(window);
}

// ---- the write-back road

std::vector<std::pair<draw::Color, std::string>> ZDDisclosableInspector::accentColorsAndNames() {
    struct Accent {
        int red, green, blue;
        const char* name;
    };
    // Components run from 0 to 255 and are divided by 255 below, so Crimson's red of 177 becomes
    // about 0.694. The English name doubles as the key for the localised one.
    static const Accent accents[12] = {
        {0, 0, 0, "Black"},          {102, 102, 102, "Dim Grey"},  {165, 165, 165, "Dark Grey"},
        {255, 255, 255, "White"},    {177, 0, 28, "Crimson"},       {179, 68, 0, "Rust"},
        {109, 80, 0, "Olive Brown"}, {35, 94, 0, "Dark Green"},     {0, 92, 93, "Teal"},
        {0, 55, 118, "Navy"},        {49, 0, 103, "Indigo"},        {40, 52, 80, "Midnight Blue"}};
    std::vector<std::pair<draw::Color, std::string>> list;
    list.reserve(12);
    for (const Accent& a : accents)
        list.emplace_back(draw::Color::calibratedRGB(a.red / 255.0, a.green / 255.0, a.blue / 255.0, 1),
                          fnd::localizedString(a.name, {}, nullptr, a.name));
    return list;
}

std::string ZDDisclosableInspector::undoString(const std::string& key) {
    return fnd::localizedString(key, "UndoStrings", nullptr, key);
}

// Each call needs a matching endGraphicalChange, which switches the accumulating off again.
// Without a group, model or portfolio it does nothing.
void ZDDisclosableInspector::beginGraphicalChange() {
    ZDContainingInspector* g = containingInspector();
    if (ZDModel* m = g ? g->graphModel() : nullptr; m && m->portfolio()) m->portfolio()->setIsAccumulatingGraphicChanges(true);
}

void ZDDisclosableInspector::endGraphicalChange(const std::string& undoName) {
    ZDContainingInspector* g = containingInspector();
    ZDModel* m = g ? g->graphModel() : nullptr;
    if (m && m->portfolio()) m->portfolio()->setIsAccumulatingGraphicChanges(false);
    // Accumulating has already been switched off by now, so an unnamed change is closed properly
    // too and just leaves the undo name untouched.
    if (undoName.empty()) return;
    GraphDocument* doc = g ? g->graphDocument() : nullptr;
    if (fnd::UndoManager* um = doc ? doc->undoManager() : nullptr) um->setActionName(undoName);
}

bool ZDDisclosableInspector::applyBlock(const ApplyBlock& block, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                        const std::string& undoName, kit::Control* control) {
    // The focus is settled before the test for an empty list, so using a control ends an edit in
    // progress even when there is nothing to change.
    updateKeyWindowAndFirstResponder(control);
    if (graphics.empty() || !block) return false;
    fnd::UndoManager* first = graphics.front()->undoManager();
    // The first graphic speaks for the whole list: without an undo manager there, the name is
    // empty and endGraphicalChange sets none.
    const std::string name = first ? undoName : std::string();
    beginGraphicalChange();
    bool stop = false;
    // Setting stop ends the loop after the current graphic. Changes already made to earlier
    // graphics stay, and the answer is still true.
    for (std::size_t i = 0; i < graphics.size() && !stop; ++i) block(*graphics[i], i, stop);
    endGraphicalChange(name);
    // Without a document to name the step, the graphics' own undo manager takes the name.
    ZDContainingInspector* g = containingInspector();
    if (first && !name.empty() && !(g && g->graphDocument())) first->setActionName(name);
    // While a canvas text view has the focus, the collected changes are flushed at once rather
    // than left for the portfolio to deliver later.
    if (kit::Window* w = isViewLoaded() ? view()->window() : nullptr)
        if (dynamic_cast<GraphTextView*>(w->firstResponder()))
            if (ZDModel* m = g ? g->graphModel() : nullptr; m && m->portfolio()) m->portfolio()->flushGraphicChanges();
    return true;
}

// ---- collapsing and expanding

bool ZDDisclosableInspector::isRulerPane() const { return horizontal_ && !horizontalNibName().empty(); }

// Outside an animation the height decides: a view 132 high is open and one 32 high is closed.
// During an animation the height lies somewhere in between, so expanded_, set before it starts,
// gives the answer. A pane whose view is not loaded counts as closed.
bool ZDDisclosableInspector::isExpanded() const {
    if (isRulerPane()) return isViewLoaded();
    // While the group animates, the state the pane is going to.
    if (ZDContainingInspector* g = containingInspector(); g && g->isAnimating()) return isViewLoaded() && expanded_;
    return isViewLoaded() && const_cast<ZDDisclosableInspector*>(this)->view()->frame().size.height > minSize().height;
}

// Sets the flag, the triangle and the body's visibility but not the height; the caller has to
// resize the view, at once or by animation. A ruler pane turns every request into open.
void ZDDisclosableInspector::setExpanded(bool on) {
    if (isRulerPane()) on = true;
    expanded_ = on;
    if (ZDDisclosableView* v = disclosableView())
        if (v->disclosureTriangle()) v->disclosureTriangle()->setOpen(on);
    if (content_) content_->setHidden(!on);
}

// Only the height is taken from size; the width stays as the view has it.
void ZDDisclosableInspector::resizeTo(draw::Size size) {
    if (!isViewLoaded()) return;
    kit::View* v = view();
    v->setFrameSize({v->frame().size.width, size.height});
}

void ZDDisclosableInspector::expand() {
    if (isRulerPane()) return;
    // The height comes from the size loadView stored, since a closed view's own frame no longer
    // tells it.
    if (ZDDisclosableView* v = disclosableView()) resizeTo(v->expandedSize());
    setExpanded(true);
}

void ZDDisclosableInspector::collapse() {
    if (isRulerPane()) return;
    resizeTo(minSize());
    setExpanded(false);
}

// A null pane with all false closes the whole group, which is how collapseAll uses it.
void ZDDisclosableInspector::restackGroup(ZDDisclosableInspector* only, bool all) {
    ZDContainingInspector* g = containingInspector();
    if (!g) {
        // A pane without a group can only act on itself, and does so without animation.
        if (all || only == this) expand();
        else collapse();
        return;
    }
    // Every pane of the group opens or closes together, in one animation.
    std::vector<std::pair<std::string, double>> heights;
    for (const auto& p : g->inspectors()) {
        auto* pane = dynamic_cast<ZDDisclosableInspector*>(p.get());
        // Panes of other kinds, and those whose view is not loaded, are left out of the animation
        // and keep their state.
        if (!pane || !pane->isViewLoaded()) continue;
        const bool open = all || pane == only;
        // The new state is set before the animation starts, so that isExpanded reports the target
        // while the heights are still moving.
        pane->setExpanded(open);
        ZDDisclosableView* v = pane->disclosableView();
        // With two panes whose open heights are 132 and 232, opening only the first sends 132 and
        // 32.
        heights.push_back({pane->identifier(), open && v ? v->expandedSize().height : minSize().height});
    }
    g->animatePaneHeights(heights);
}

void ZDDisclosableInspector::expandOnlyInspector(ZDDisclosableInspector* pane) { restackGroup(pane, false); }
void ZDDisclosableInspector::expandAll() { restackGroup(nullptr, true); }
void ZDDisclosableInspector::collapseAll() { restackGroup(nullptr, false); }

// Moves the height only; toggleExpand calls setExpanded first. Without a group to animate it, the
// size changes at once.
void ZDDisclosableInspector::animateResizeTo(double height) {
    if (isRulerPane()) return;
    ZDContainingInspector* g = containingInspector();
    if (!g) {
        resizeTo({minSize().width, height});
        return;
    }
    g->animatePaneHeights({{identifier(), height}});
}

void ZDDisclosableInspector::toggleExpand(unsigned modifiers) {
    if (invalidated_ || !isViewLoaded() || isRulerPane()) return;
    // Option is tested before Shift, so with both held only this pane stays open.
    if (modifiers & kit::EventModifierFlags::Option) {
        expandOnlyInspector(this);
        return;
    }
    const bool shift = (modifiers & kit::EventModifierFlags::Shift) != 0;
    // The clicked pane's own state decides the direction for the whole group: Shift on an open
    // pane closes all of them, on a closed one opens all.
    if (isExpanded()) {
        if (shift) return collapseAll();
        setExpanded(false);
        animateResizeTo(minSize().height);
    } else {
        if (shift) return expandAll();
        setExpanded(true);
        ZDDisclosableView* v = disclosableView();
        animateResizeTo(v ? v->expandedSize().height : minSize().height);
    }
}

// ---- configuration

fnd::Value ZDDisclosableInspector::configuration() const {
    fnd::Value d{fnd::Dictionary{}};
    d.set("identifier", identifier());
    // A pane never shown has no height to judge by, so it writes back the state it was configured
    // with instead of counting as closed.
    d.set("visible", ZDInspectorConfiguration::flagValue(isViewLoaded() ? isExpanded() : configuredExpanded_));
    d.set("class", className());
    d.set("bundle", "mainBundle");
    if (dictionary()["image"].isString()) d.set("image", dictionary()["image"]);
    if (dictionary()["tabImage"].isString()) d.set("tabImage", dictionary()["tabImage"]);
    // A pane named by its dictionary keeps its name in a new window.
    if (dictionary()["label"].isString()) d.set("label", dictionary()["label"]);
    // Runs last, so a subclass sees the common entries and can replace them.
    addToConfiguration(d);
    return d;
}

void ZDDisclosableInspector::loadConfiguration(const fnd::Value& c) {
    // Stored even when no view exists yet, because loadView reads it to decide whether the pane
    // starts open.
    configuredExpanded_ = ZDInspectorConfiguration::flag(c["visible"], true);
    configurationLoaded(c);
    if (!isViewLoaded()) {
        expanded_ = configuredExpanded_;
        return;
    }
    // Only a real difference resizes the view, and without animation. A loaded ruler pane always
    // reports open, and collapse ignores it, so a stored closed state has no effect there.
    if (isExpanded() != configuredExpanded_) {
        if (configuredExpanded_) expand();
        else collapse();
    }
}
