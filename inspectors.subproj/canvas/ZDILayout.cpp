/*
 * Shows and edits the layout settings of the selected canvases in one inspector pane. makeBody()
 * builds the controls and ties each action name to a method. Those methods write the settings
 * through LayoutSettings, mostly with the canvas's undo manager, and several then call update() to
 * read the settings back into the controls. Layouts are started through layoutModel(), which
 * queues a delayed request on the main run loop under the model and a fixed name, so that the Stop
 * and checkbox actions can cancel it by that same pair. Status notifications and a self-renewing
 * timer drive the spinner, while a key monitor swaps two buttons between their plain and
 * "Selection" forms. The callbacks hold a weak reference to alive_, which expires with the pane.
 */
#include "inspectors.subproj/canvas/ZDILayout.h"

#include <cmath>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "canvas/GraphicView.h"
#include "ZorvInspector/ZIInspector.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/PopUpButton.h"
#include "kit/ProgressIndicator.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TabView.h"
#include "kit/Window.h"

namespace {
// The order is shared by three places: the index here is the popup item's tag, and the tag plus
// one is the identifier of the engine's options tab. Reordering or adding a name means changing
// the titles, the tabs and the literal bounds 5 and 4 as well.
const char* const Engines[] = {"dot", "neato", "circo", "fdp", "twopi"};

// NaN counts as different from everything, even another NaN, so a NaN setting shows as mixed
// across canvases and is replaced by the next valid value entered.
bool differs(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }

// Turns a style's URL into the name shown in the pane: ".../Styles/Org Chart.ext/" loses its
// trailing slash, then its folders, then its extension, and gives "Org Chart".
std::string lastPathComponentWithoutExtension(const std::string& url) {
    std::string s = url;
    while (!s.empty() && s.back() == '/') s.pop_back();
    const auto slash = s.find_last_of('/');
    if (slash != std::string::npos) s = s.substr(slash + 1);
    const auto dot = s.find_last_of('.');
    // A dot in first place is part of the name, so ".plain" stays whole, and "a.b.c" loses just
    // its last part and gives "a.b". Searching after the folders are cut keeps a dot in a folder
    // name from counting.
    if (dot != std::string::npos && dot > 0) s = s.substr(0, dot);
    return s;
}

// The commands of the document window the pane sits in (none in a floating
// inspector).
ZDWindowCommands* ownWindowCommands(const ZDDisclosableInspector& pane) {
    // Callers must test for null.
    return pane.ownDocumentWindow() ? pane.windowCommands() : nullptr;
}

// The selected canvases' layout settings may change only outside read-only
// documents.
std::vector<ZDModel*> layoutModels(const ZDDisclosableInspector& pane, ZDModel* current) {
    // Without a current canvas the list is empty, so the loops of the actions do nothing.
    if (!current) return {};
    return zdpane::writableModels(pane);
}
}  // namespace

ZDILayout::ZDILayout(const fnd::Value& d) : ZDDisclosableInspector(d) {
    setInspectorType(CanvasPane);
    unitObserver_ = zdpane::refreshOnUnitChanges(*this);
    std::weak_ptr<bool> alive = alive_;
    // The observer is registered without a particular sender, so the callback itself picks out the
    // canvas shown here. The test of n.object keeps a notification without an object from matching
    // a null current model.
    statusObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZDModelLayoutStatusChangeNotification, nullptr, [this, alive](const fnd::Notification& n) {
            if (alive.expired()) return;
            if (n.object && n.object == currentModel()) updateProgressButton();
        });
    // Flag changes arrive for any modifier key; modifierFlagsChanged() sorts out those that
    // concern Option.
    eventMonitor_ = kit::addLocalMonitorForEvents(kit::EventMasks::FlagsChanged, [this, alive](const kit::Event& e) {
        if (!alive.expired()) modifierFlagsChanged(e);
        return true;
    });
}

void ZDILayout::modifierFlagsChanged(const kit::Event& e) {
    // A pane gone from its group follows the keys no more.
    if (hasInvalidated()) {
        kit::removeMonitor(eventMonitor_);
        // Zero marks the monitor as gone, so the destructor does not pass the removed identifier a
        // second time.
        eventMonitor_ = 0;
        return;
    }
    const bool option = e.has(kit::EventModifierFlags::Option);
    // Pressing Shift while Option stays down changes the flags but not this state, and so costs no
    // full update().
    if (option != alternateTitles_) setUsingAlternateButtonTitles(option);
}

// Title and action change together, so that a button does what it says. Both action names of each
// button are registered in makeBody(). The buttons are null until the body exists, but the state
// is kept either way.
void ZDILayout::setUsingAlternateButtonTitles(bool on) {
    alternateTitles_ = on;
    if (autoStyleButton) {
        autoStyleButton->setTitle(fnd::localizedString(on ? "Restyle Selection" : "Restyle Now"));
        autoStyleButton->setAction(kit::Selector(on ? "restyleSelectionButtonAction:" : "restyleNowButtonAction:"));
    }
    if (autoLayoutButton) {
        autoLayoutButton->setTitle(fnd::localizedString(on ? "Lay Out Selection" : "Lay Out Now"));
        autoLayoutButton->setAction(kit::Selector(on ? "layoutSelectionButtonAction:" : "layoutNowButtonAction:"));
    }
    // The two forms have different conditions for being enabled, so these must be worked out
    // again.
    update();
}

ZDILayout::~ZDILayout() {
    kit::removeMonitor(eventMonitor_);
    *alive_ = false;
    // Drops the pending progress check queued by updateProgressButton(). A layout queued by
    // layoutModel() has the model as its target, not the pane, and does not depend on the pane.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
}

void ZDILayout::registerPane() {
    ZIInspector::registerInspectorClass("ZDILayout",
                                        [](const fnd::Value& d) { return std::make_shared<ZDILayout>(d); });
    // The name must equal the one nibName() returns. An owner of another type gets no body.
    registerNib("Layout-6", [](ZDDisclosableInspector& owner) {
        auto* pane = dynamic_cast<ZDILayout*>(&owner);
        return pane ? pane->makeBody() : nullptr;
    });
}

// Gives the engine's index in Engines, which is also its popup tag. The match is exact, and an
// unknown or empty name gives -1, which update() shows as no engine.
int ZDILayout::tagForEngine(const std::string& name) {
    for (int i = 0; i < 5; ++i)
        if (name == Engines[i]) return i;
    return -1;
}

// Maps the stored orientation to the segment order Down, Up, Right, Left: 1 is Down, 3 is Up, 0 is
// Right and 2 is Left. A value outside 0 to 3 is shown as Up.
int ZDILayout::segmentForOrientation(int o) {
    switch (o) {
        case 0:
            return 2;
        case 1:
            return 0;
        case 2:
            return 3;
        default:
            return 1;
    }
}

// The inverse of segmentForOrientation() for segments 0 to 3: Up is segment 1, gives 3, and 3 maps
// back to segment 1. The two switches must be changed together.
int ZDILayout::orientationForSegment(int s) {
    switch (s) {
        case 0:
            return 1;
        case 1:
            return 3;
        case 2:
            return 0;
        default:
            return 2;
    }
}

// Ranks follow one another along the layout's direction, so in a vertical layout the gap between
// ranks is the vertical space and the gap between nodes of a rank the horizontal one. Otherwise
// the two swap. The spacing actions must choose the setting by the same test.
double ZDILayout::currentVerticalSpacingInches(const LayoutInfo& i) {
    return i.isVertical() ? i.dotRankSep : i.dotNodeSep;
}
double ZDILayout::currentHorizontalSpacingInches(const LayoutInfo& i) {
    return i.isVertical() ? i.dotNodeSep : i.dotRankSep;
}

// An address alone is not enough: the style tree must load, have a root node and not be empty. The
// cheap test of the address comes first, so a canvas without a style loads no tree.
bool ZDILayout::modelHasStyle(ZDModel* m) {
    if (!m || m->outlineStyleURL().empty()) return false;
    auto tree = OutlineStyler::styleTreeForModel(*m);
    return tree && tree->rootNode() && !tree->isEmpty();
}

void ZDILayout::layoutModel(ZDModel& model) {
    const double delay =
        std::max(0.0, fnd::UserDefaults::standardUserDefaults().doubleForKey(LMGraphVizLayoutDelayKey));
    // The request holds the canvas weakly, so waiting does not keep a closed one alive.
    // shared_from_this() requires that the model is already owned by a shared_ptr.
    std::weak_ptr<ZDModel> weak = model.shared_from_this();
    // The target and this name are the key by which stopLayoutAction() and
    // autoLayoutCheckboxAction() cancel the request; the string must stay the same in all three.
    fnd::RunLoop::main().perform(&model, "_delayedLayoutModel:", {}, delay, [weak] {
        auto m = weak.lock();
        // The canvas may have been destroyed or have lost its portfolio during the delay; then
        // nothing is laid out.
        if (!m || !m->portfolio()) return;
        LayoutManager::layoutManagerForModel(*m)->layoutGraphics(m->graphics(), true, undoString("Layout"));
    });
}

ZDModel* ZDILayout::currentModel() const {
    // Null when the pane is in no group. Unlike the editing actions, the callers of this method do
    // not ask for a writable canvas, so progress is shown without that condition.
    const ZDContainingInspector* g = containingInspector();
    return g ? g->graphModel() : nullptr;
}

// Builds the controls and keeps plain pointers to them; the view tree owns them through the
// unique_ptrs handed to addSubview(). The fields are therefore valid only as long as the returned
// view lives.
std::unique_ptr<kit::View> ZDILayout::makeBody() {
    auto v = zdpane::body(338);
    zdpane::label(*v, {12, 8, 60, 20}, fnd::localizedString("Include:"));
    includeGraphicsPopup = v->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{74, 6, 212, 24}));
    includeGraphicsPopup->addItemWithTitle(fnd::localizedString("All graphics"));
    // The tag is the value includeGraphicsAction() stores as the layout target, and the one
    // update() selects by.
    includeGraphicsPopup->lastItem()->setTag(0);
    includeGraphicsPopup->addItemWithTitle(fnd::localizedString("Connected graphics"));
    includeGraphicsPopup->lastItem()->setTag(1);
    actions_.wire(includeGraphicsPopup, "includeGraphicsAction:", [this](kit::Object* s) { includeGraphicsAction(s); });

    autoLayoutCheckbox = zdpane::checkbox(*v, {12, 36, 150, 20}, fnd::localizedString("Automatic layout"));
    actions_.wire(autoLayoutCheckbox,
                  "autoLayoutCheckboxAction:", [this](kit::Object* s) { autoLayoutCheckboxAction(s); });
    autoLayoutButton = zdpane::button(*v, {166, 32, 120, 26}, fnd::localizedString("Lay Out Now"));
    actions_.wire(autoLayoutButton, "layoutNowButtonAction:", [this](kit::Object* s) { layoutNowButtonAction(s); });
    progressIndicator = v->addSubview(std::make_unique<kit::ProgressIndicator>(draw::Rect{166, 62, 18, 18}));
    progressIndicator->setStyle(kit::ProgressIndicatorStyle::Spinning);
    progressIndicator->setIndeterminate(true);
    progressIndicator->setDisplayedWhenStopped(false);
    progressIndicator->setHidden(true);
    stopButton = zdpane::button(*v, {188, 58, 98, 24}, fnd::localizedString("Stop"));
    stopButton->setHidden(true);
    actions_.wire(stopButton, "stopLayoutAction:", [this](kit::Object* s) { stopLayoutAction(s); });

    zdpane::label(*v, {12, 90, 60, 20}, fnd::localizedString("Engine:"));
    graphvizEnginePopup = v->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{74, 88, 212, 24}));
    const char* titles[] = {"Hierarchical (dot)", "Spring (neato)", "Circular (circo)", "Force-directed (fdp)",
                            "Radial (twopi)"};
    // The titles must stand in the order of Engines, since the tag set here is used to index that
    // array.
    for (int i = 0; i < 5; ++i) {
        graphvizEnginePopup->addItemWithTitle(fnd::localizedString(titles[i]));
        graphvizEnginePopup->lastItem()->setTag(i);
    }
    actions_.wire(graphvizEnginePopup,
                  "graphvizEngineMatrixAction:", [this](kit::Object* s) { graphvizEngineMatrixAction(s); });

    graphvizTabView = v->addSubview(std::make_unique<kit::TabView>(draw::Rect{12, 118, 274, 96}));
    graphvizTabView->setTabViewType(kit::TabViewType::NoTabsNoBorder);
    // Adds one page and returns its view to be filled. Pages "1" to "5" belong to the engines with
    // tags 0 to 4; update() finds them by identifier.
    auto tab = [&](const std::string& id) {
        auto item = std::make_unique<kit::TabViewItem>(id);
        item->setView(zdpane::body(96));
        return graphvizTabView->addTabViewItem(std::move(item))->view();
    };
    // The slider starts at its lowest value until update() sets the real one. Its range also
    // serves as the limits in sliderAction().
    auto slider = [&](kit::View* t, double y, const char* title, double lo, double hi, const std::string& action,
                      std::function<void(kit::Object*)> fn) {
        zdpane::label(*t, {0, y + 2, 110, 20}, fnd::localizedString(title));
        auto* s = t->addSubview(std::make_unique<kit::Slider>(draw::Rect{112, y, 162, 22}, lo, lo, hi));
        actions_.wire(s, action, std::move(fn));
        return s;
    };
    // dot: orientation and spacings.
    kit::View* dot = tab("1");
    graphvizOrientationMatrix = dot->addSubview(std::make_unique<kit::SegmentedControl>(draw::Rect{0, 0, 274, 24}, 4));
    const char* directions[] = {"Down", "Up", "Right", "Left"};
    for (int i = 0; i < 4; ++i) graphvizOrientationMatrix->setLabel(fnd::localizedString(directions[i]), i);
    actions_.wire(graphvizOrientationMatrix,
                  "graphvizOrientationMatrixAction:", [this](kit::Object* s) { graphvizOrientationMatrixAction(s); });
    zdpane::label(*dot, {0, 34, 110, 20}, fnd::localizedString("Vertical space:"));
    verticalSpacingField = dot->addSubview(std::make_unique<UnitTextField>(draw::Rect{112, 32, 90, 22}));
    zdpane::label(*dot, {0, 62, 110, 20}, fnd::localizedString("Horizontal space:"));
    horizontalSpacingField = dot->addSubview(std::make_unique<UnitTextField>(draw::Rect{112, 60, 90, 22}));
    for (UnitTextField* f : {verticalSpacingField, horizontalSpacingField}) {
        // Applied to both fields alike; the spacing actions still check the number themselves.
        f->setUsePartialDecrements(false);
        f->allowNegativeNumbers(false);
    }
    actions_.wire(verticalSpacingField, "verticalSpacingAction:", [this](kit::Object* s) { verticalSpacingAction(s); });
    actions_.wire(horizontalSpacingField,
                  "horizontalSpacingAction:", [this](kit::Object* s) { horizontalSpacingAction(s); });
    // neato: line length and separation.
    kit::View* neato = tab("2");
    // The slider works in points while the setting is in inches: 18 to 288 points are 0.25 to 4
    // inches.
    neatoLineLength = slider(neato, 4, "Line length:", 18, 288,
                             "neatoLineLengthAction:", [this](kit::Object* s) { neatoLineLengthAction(s); });
    // The zero end has a meaning of its own: sliderAction() turns overlap on there, and update()
    // shows zero while overlap is on.
    neatoSeparationSlider =
        slider(neato, 34, "Separation:", 0, 2,
               "neatoSeparationSliderAction:", [this](kit::Object* s) { neatoSeparationSliderAction(s); });
    // circo: minimum distance.
    kit::View* circo = tab("3");
    circoMinDistSlider = slider(circo, 4, "Distance:", 0, 108,
                                "circoMinDistSliderAction:", [this](kit::Object* s) { circoMinDistSliderAction(s); });
    // The fdp engine has no options here, but its page must exist because update() selects a page
    // for each known engine.
    tab("4");
    // twopi: rank separation.
    kit::View* twopi = tab("5");
    twopiRankSep = slider(twopi, 4, "Rank separation:", 0.1, 5,
                          "twopiRankSepAction:", [this](kit::Object* s) { twopiRankSepAction(s); });
    // An empty page, shown when no canvas can be edited or the engine is unknown.
    tab("6");

    styleLabel = zdpane::label(*v, {12, 222, 274, 20}, fnd::localizedString("Style:  ") + "-");
    autoStyleCheckbox = zdpane::checkbox(*v, {12, 246, 150, 20}, fnd::localizedString("Automatic styling"));
    actions_.wire(autoStyleCheckbox, "styleCheckboxAction:", [this](kit::Object* s) { styleCheckboxAction(s); });
    autoStyleButton = zdpane::button(*v, {12, 270, 134, 26}, fnd::localizedString("Restyle Now"));
    actions_.wire(autoStyleButton, "restyleNowButtonAction:", [this](kit::Object* s) { restyleNowButtonAction(s); });
    // The action of the restyle button's "Selection" form.
    actions_.add("restyleSelectionButtonAction:", [this](kit::Object* s) { restyleSelectionButtonAction(s); });
    chooseStyleTemplateButton = zdpane::button(*v, {12, 300, 274, 26}, fnd::localizedString("Choose Diagram Style…"));
    actions_.wire(chooseStyleTemplateButton,
                  "chooseStyleButtonAction:", [this](kit::Object* s) { chooseStyleButtonAction(s); });
    // The action of the layout button's "Selection" form.
    actions_.add("layoutSelectionButtonAction:", [this](kit::Object* s) { layoutSelectionButtonAction(s); });
    // The keys held as the pane comes give its first titles.
    alternateTitles_ = kit::Application::shared().currentModifierFlags() & kit::EventModifierFlags::Option;
    // Sets the titles and actions directly, because setUsingAlternateButtonTitles() would also run
    // update() while the body is still being built.
    if (alternateTitles_) {
        autoStyleButton->setTitle(fnd::localizedString("Restyle Selection"));
        autoStyleButton->setAction(kit::Selector("restyleSelectionButtonAction:"));
        autoLayoutButton->setTitle(fnd::localizedString("Lay Out Selection"));
        autoLayoutButton->setAction(kit::Selector("layoutSelectionButtonAction:"));
    }
    return v;
}

// ---- showing

void ZDILayout::updateProgressButton() {
    // Notifications can arrive before the body is built.
    if (!progressIndicator) return;
    ZDModel* m = currentModel();
    std::shared_ptr<LayoutManager> manager;
    if (ZDDocumentWindow* own = ownDocumentWindow()) manager = own->currentLayoutManager();
    // The manager the window holds has priority; the canvas's own is looked up when the pane has
    // no document window or that window has no manager.
    if (!manager && m) manager = LayoutManager::layoutManagerForModel(*m);
    const bool running = m && manager && manager->isLayingOut();
    // The half second keeps short layouts from flashing a spinner and a Stop button.
    const bool show = running && manager->durationOfLayout() >= 0.5;
    progressIndicator->setHidden(!show);
    stopButton->setHidden(!show);
    if (show)
        progressIndicator->startAnimation();
    else
        progressIndicator->stopAnimation();
    // A running layout is looked at again until it has run half a second.
    if (running && !show) {
        std::weak_ptr<bool> alive = alive_;
        // Dropping the earlier check first leaves at most one pending, however many notifications
        // arrive.
        fnd::RunLoop::main().cancelPreviousPerformRequests(this, "updateProgressButton", {});
        // A layout that has run 0.2 seconds is looked at again after 0.31, at about 0.51. The
        // extra hundredth keeps the check from landing just short of the limit. Once the spinner
        // shows, no further check is queued and the end is learned from the status notification.
        fnd::RunLoop::main().perform(this, "updateProgressButton", {}, 0.5 - manager->durationOfLayout() + 0.01,
                                     [this, alive] {
                                         if (!alive.expired()) updateProgressButton();
                                     });
    }
}

void ZDILayout::update() {
    // The popup is the first control made, so a null one means there is no body yet.
    if (!includeGraphicsPopup) return;
    updateProgressButton();
    // The current canvas is the reference whose values are shown; the others serve to find out
    // what is mixed. Mixed values are marked for the two checkboxes, the style label and the two
    // spacings. The remaining controls show the current canvas alone.
    ZDModel* current = zdpane::writableCurrentModel(*this);
    const std::vector<ZDModel*> models = layoutModels(*this, current);
    const bool any = current && !models.empty();
    const std::string prefix = fnd::localizedString("Style:  ");
    if (!any) {
        graphvizEnginePopup->selectItemAtIndex(-1);
        graphvizTabView->selectTabViewItemWithIdentifier("6");
    }
    // These outlive the block below because the buttons and the style label need them too.
    bool allAuto = false, hasStyle = false, mixedStyle = false;
    if (any) {
        const LayoutInfo& ref = current->layoutInfo();
        const double vert = currentVerticalSpacingInches(ref), horiz = currentHorizontalSpacingInches(ref);
        bool mAuto = false, mAutoStyle = false, mVert = false, mHoriz = false;
        for (ZDModel* m : models) {
            if (m == current) continue;
            const LayoutInfo& o = m->layoutInfo();
            // Compared as off against not off: two canvases with different nonzero values are not
            // mixed.
            mAuto |= (o.autoLayout() == 0) != (ref.autoLayout() == 0);
            mAutoStyle |= o.autoStyle != ref.autoStyle;
            mixedStyle |= m->outlineStyleURL() != current->outlineStyleURL();
            mVert |= differs(currentVerticalSpacingInches(o), vert);
            mHoriz |= differs(currentHorizontalSpacingInches(o), horiz);
        }
        zdpane::showState(autoLayoutCheckbox, mAuto ? -1 : ref.autoLayout() != 0);
        zdpane::showState(autoStyleCheckbox, mAutoStyle ? -1 : ref.autoStyle);
        const int tag = tagForEngine(ref.layoutEngine());
        // An engine that is not in the list leaves the popup empty rather than showing a wrong
        // name.
        if (tag < 0) {
            graphvizEnginePopup->selectItemAtIndex(-1);
            graphvizTabView->selectTabViewItemWithIdentifier("6");
        } else {
            graphvizEnginePopup->selectItemWithTag(tag);
            // For example neato has tag 1 and its options are on page "2".
            graphvizTabView->selectTabViewItemWithIdentifier(std::to_string(tag + 1));
        }
        // Any target other than 1 is shown as all graphics.
        includeGraphicsPopup->selectItemWithTag(ref.layoutTarget == 1 ? 1 : 0);
        graphvizOrientationMatrix->setSelectedSegment(segmentForOrientation(ref.hierarchicalOrientation));
        neatoLineLength->setDoubleValue(ref.neatoLineLength * 72);
        circoMinDistSlider->setDoubleValue(ref.circoMinDist);
        auto spacing = [&](UnitTextField* f, bool mixed, double inches) {
            f->setScale(current->displayScale());
            // Text still being typed must not be overwritten by an update that comes from
            // elsewhere, such as a press of Option. The scale above is renewed all the same.
            if (f->hasUncommittedEdits()) return;
            if (mixed)
                f->setStringValue(UnitTextField::MixedValues);
            else
                f->setDoubleValue(inches * 72);
        };
        spacing(verticalSpacingField, mVert, vert);
        spacing(horizontalSpacingField, mHoriz, horiz);
        twopiRankSep->setDoubleValue(ref.twoPiRankSep);
        neatoSeparationSlider->setDoubleValue(ref.neatoOverlap ? 0 : ref.neatoSeparation);
        // With mixed canvases this stays false, so the layout button remains usable for those that
        // are not automatic.
        allAuto = !mAuto && ref.autoLayout() != 0;
        hasStyle = modelHasStyle(current);
    }
    enableControls_ = any;
    for (kit::Control* c :
         std::initializer_list<kit::Control*>{includeGraphicsPopup, graphvizEnginePopup, autoLayoutCheckbox,
                                              graphvizOrientationMatrix, verticalSpacingField, horizontalSpacingField,
                                              neatoLineLength, neatoSeparationSlider, circoMinDistSlider, twopiRankSep})
        c->setEnabled(any);
    if (!any) {
        styleLabel->setStringValue(prefix + "-");
        autoLayoutButton->setEnabled(false);
        autoStyleButton->setEnabled(false);
        autoStyleCheckbox->setEnabled(false);
        chooseStyleTemplateButton->setEnabled(false);
        // From here on the current canvas is known to exist, which the style label relies on.
        return;
    }
    if (mixedStyle)
        styleLabel->setStringValue(prefix + fnd::localizedString("(multiple)"));
    else if (!hasStyle)
        styleLabel->setStringValue(prefix + fnd::localizedString("(none)"));
    else
        styleLabel->setStringValue(prefix + lastPathComponentWithoutExtension(current->outlineStyleURL()));
    // The "Selection" forms act on the selected graphics of one canvas.
    const ZDContainingInspector* group = containingInspector();
    // The conditional yields a temporary vector, and the const reference keeps it alive to the end
    // of the method.
    const auto& graphics = group ? group->selectedGraphics() : std::vector<std::shared_ptr<Graphic>>{};
    // Requires at most one selected canvas and at least one graphic. The loop then checks that all
    // graphics share the first one's model; with an empty selection it does not run, so front() is
    // not called.
    bool oneCanvasSelection = zdpane::selectedModels(*this).size() <= 1 && !graphics.empty();
    for (const auto& g : graphics) oneCanvasSelection &= g->model() == graphics.front()->model();
    if (!alternateTitles_) {
        // When all canvases lay themselves out automatically there is nothing to ask for by hand.
        autoLayoutButton->setEnabled(!allAuto);
        autoStyleButton->setEnabled(hasStyle);
    } else {
        autoStyleButton->setEnabled(oneCanvasSelection);
        autoLayoutButton->setEnabled(oneCanvasSelection && !allAuto);
    }
    GraphDocument* doc = zdpane::document(*this);
    const bool isTemplate = doc && doc->isTemplate();
    // In a template the box is available even without a style, while choosing a style is not.
    autoStyleCheckbox->setEnabled(hasStyle || isTemplate);
    // Overrides the state set earlier, so a disabled box never appears ticked or mixed. Only the
    // display changes, not the setting.
    if (!autoStyleCheckbox->isEnabled()) zdpane::showState(autoStyleCheckbox, 0);
    chooseStyleTemplateButton->setEnabled(!isTemplate);
}

// ---- actions

void ZDILayout::layoutNowButtonAction(kit::Object* sender) {
    ZDModel* current = zdpane::writableCurrentModel(*this);
    for (ZDModel* m : layoutModels(*this, current)) {
        // A canvas whose layout is already queued does not get a second request.
        if (LayoutManager::layoutOperationInQueue(*m)) continue;
        // A request of the user's, not a change of the document: no undo.
        LayoutSettings(*m).setLayoutNow(true, nullptr);
        layoutModel(*m);
    }
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    update();
}

void ZDILayout::layoutSelectionButtonAction(kit::Object* sender) {
    ZDWindowCommands* commands = ownWindowCommands(*this);
    // In a floating inspector there are no window commands, so the click ends in a beep, as it
    // does without a writable canvas.
    if (!commands || !zdpane::writableCurrentModel(*this)) return kit::Application::shared().beep();
    commands->autoLayoutSelection(sender);
}

void ZDILayout::stopLayoutAction(kit::Object*) {
    // Takes the selected canvases directly instead of going through layoutModels(), since stopping
    // changes no setting. The delayed request is dropped as well as the running work; otherwise a
    // layout still waiting for its delay would start after Stop.
    for (ZDModel* m : zdpane::selectedModels(*this)) {
        fnd::RunLoop::main().cancelPreviousPerformRequests(m, "_delayedLayoutModel:", {});
        LayoutManager::layoutManagerForModel(*m)->cancel();
    }
    // Covers a current canvas that is not among the selected ones.
    if (ZDModel* m = currentModel()) LayoutManager::layoutManagerForModel(*m)->cancel();
    updateProgressButton();
}

void ZDILayout::autoLayoutCheckboxAction(kit::Object* sender) {
    auto* box = dynamic_cast<kit::Button*>(sender);
    if (!box) return;
    ZDModel* current = zdpane::writableCurrentModel(*this);
    // The box has already taken its new state when the action arrives, so this is the wanted
    // setting, not the former one.
    const bool off = box->state() == kit::ControlState::Off;
    // The step is named as Format ▸ Automatic Layout names it, once something changed.
    fnd::UndoManager* changed = nullptr;
    for (ZDModel* m : layoutModels(*this, current)) {
        // Must be tested before the setting is written. "Automatic" equal to "off" means the
        // canvas is about to flip: ticking the box over a canvas that is already automatic
        // compares true with false and names no undo step.
        if (ZDLayoutIsAutomatic(m->layoutInfo()) == off) changed = m->undoManager();
        if (off) {
            LayoutSettings(*m).setAutoLayout(LayoutInfo::AutoLayoutOff, m->undoManager());
            // Switching off also withdraws what was started: first the request still waiting for
            // its delay, then the operation already queued.
            fnd::RunLoop::main().cancelPreviousPerformRequests(m, "_delayedLayoutModel:", {});
            if (auto op = LayoutManager::layoutOperationInQueue(*m)) op->cancel();
        } else {
            LayoutSettings(*m).setAutoLayout(LayoutInfo::AutoLayoutOn, m->undoManager());
            // Switching on lays the canvas out right away, or after the configured delay, instead
            // of waiting for the next edit.
            layoutModel(*m);
        }
    }
    if (changed)
        changed->setActionName(fnd::localizedString("Automatic Layout", "UndoStrings", nullptr, "Automatic Layout"));
}

void ZDILayout::includeGraphicsAction(kit::Object*) {
    kit::MenuItem* item = includeGraphicsPopup->selectedItem();
    if (!item) return;
    for (ZDModel* m : layoutModels(*this, zdpane::writableCurrentModel(*this)))
        LayoutSettings(*m).setLayoutTarget(int(item->tag()), m->undoManager());
}

void ZDILayout::graphvizEngineMatrixAction(kit::Object*) {
    kit::MenuItem* item = graphvizEnginePopup->selectedItem();
    // The tag indexes Engines on the next line, so anything outside 0 to 4 is refused here.
    if (!item || item->tag() < 0 || item->tag() > 4) return;
    const std::string engine = Engines[item->tag()];
    // Canvases that already use the engine are left alone and get no undo entry.
    for (ZDModel* m : layoutModels(*this, zdpane::writableCurrentModel(*this)))
        if (m->layoutInfo().layoutEngine() != engine) LayoutSettings(*m).setLayoutEngine(engine, m->undoManager());
    // Brings up the page with the chosen engine's options.
    update();
}

void ZDILayout::graphvizOrientationMatrixAction(kit::Object* sender) {
    // Text typed in a spacing field is not applied to the new orientation:
    // the field holding the focus drops it when it loses the focus below.
    for (UnitTextField* f : {verticalSpacingField, horizontalSpacingField}) {
        // Must come before updateKeyWindowAndFirstResponder() below: losing the focus would
        // otherwise send the field's action and apply the old text to the new orientation.
        if (f->window() && f->window()->firstResponder() == f) f->setDontSendActionAfterResigningFirstResponder();
        // Reverting also clears the pending edit, so that update() can fill the field with the
        // value for the new orientation, which may come from the other setting.
        if (f->hasUncommittedEdits()) f->revertToPreviousStringValue();
    }
    const int orientation = orientationForSegment(graphvizOrientationMatrix->selectedSegment());
    for (ZDModel* m : layoutModels(*this, zdpane::writableCurrentModel(*this))) {
        // A canvas that already has the orientation keeps its layout type too and records nothing
        // for undo.
        if (m->layoutInfo().hierarchicalOrientation == orientation) continue;
        LayoutSettings s(*m);
        s.setLayoutType(1, m->undoManager());
        s.setHierarchicalOrientation(orientation, m->undoManager());
    }
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    update();
}

void ZDILayout::verticalSpacingAction(kit::Object*) {
    const std::string text = verticalSpacingField->stringValue();
    // The mixed marker is display text, not a number. Leaving the field untouched over differing
    // canvases must not give them all one value, so the display is just refreshed.
    if (text == UnitTextField::MixedValues || text.empty()) return update();
    // The field works in points and the setting in inches: 36 points are stored as 0.5.
    const double inches = verticalSpacingField->doubleValue() / 72;
    // Written as a negation so that NaN fails it as well as negative numbers; infinity is caught
    // by the second test.
    if (!(inches >= 0) || !std::isfinite(inches)) return update();
    for (ZDModel* m : layoutModels(*this, zdpane::writableCurrentModel(*this))) {
        const LayoutInfo& i = m->layoutInfo();
        if (!differs(currentVerticalSpacingInches(i), inches)) continue;
        // Chosen for each canvas by its own orientation, so one typed value may go to the rank
        // separation of one canvas and the node separation of another.
        if (i.isVertical())
            LayoutSettings(*m).setDotRankSep(inches, m->undoManager());
        else
            LayoutSettings(*m).setDotNodeSep(inches, m->undoManager());
    }
    update();
}

void ZDILayout::horizontalSpacingAction(kit::Object*) {
    // Mirrors verticalSpacingAction() with the two settings exchanged: in a vertical layout the
    // horizontal space is the node separation.
    const std::string text = horizontalSpacingField->stringValue();
    if (text == UnitTextField::MixedValues || text.empty()) return update();
    const double inches = horizontalSpacingField->doubleValue() / 72;
    if (!(inches >= 0) || !std::isfinite(inches)) return update();
    for (ZDModel* m : layoutModels(*this, zdpane::writableCurrentModel(*this))) {
        const LayoutInfo& i = m->layoutInfo();
        if (!differs(currentHorizontalSpacingInches(i), inches)) continue;
        if (i.isVertical())
            LayoutSettings(*m).setDotNodeSep(inches, m->undoManager());
        else
            LayoutSettings(*m).setDotRankSep(inches, m->undoManager());
    }
    update();
}

// which: 0 neato line length, 1 neato separation, 2 circo distance, 3 twopi
// rank separation.
void ZDILayout::sliderAction(kit::Object* sender, kit::Slider* slider, int which) {
    // Line length is stored in inches but shown in points; the other three settings are stored in
    // the slider's own units.
    const double divisor = which == 0 ? 72 : 1;
    auto* senderSlider = dynamic_cast<kit::Slider*>(sender);
    auto* control = dynamic_cast<kit::Control*>(sender);
    // A tenth of the slider's range, in the unit of the setting. For the line length this is 270
    // points times 0.1 over 72, about 0.375 inches.
    const double step = (slider->maxValue() - slider->minValue()) * double(0.1f) / divisor;
    const double lo = slider->minValue() / divisor, hi = slider->maxValue() / divisor;
    for (ZDModel* m : layoutModels(*this, zdpane::writableCurrentModel(*this))) {
        const LayoutInfo& i = m->layoutInfo();
        const double current = which == 0   ? i.neatoLineLength
                               : which == 1 ? i.neatoSeparation
                               : which == 2 ? i.circoMinDist
                                            : i.twoPiRankSep;
        double value;
        // A slider as sender gives one value for all canvases. Any other sender steps each canvas
        // from its own value, up for a positive tag and otherwise down, and stops at the range's
        // end: a line length of 3.8 inches stepped up becomes 4, not 4.175.
        if (senderSlider)
            value = senderSlider->doubleValue() / divisor;
        else if (control && control->tag() > 0)
            value = std::min(current + step, hi);
        else
            value = std::max(current - step, lo);
        // Dragging sends many values, and an unchanged one must not add to the undo history.
        if (!differs(value, current)) continue;
        LayoutSettings s(*m);
        fnd::UndoManager* um = m->undoManager();
        switch (which) {
            case 0:
                s.setNeatoLineLength(value, um);
                break;
            case 1:
                s.setNeatoSeparation(value, um);
                // Zero separation is recorded as allowing overlap, and any larger value turns
                // overlap off again.
                s.setNeatoOverlap(value == 0, um);
                break;
            case 2:
                s.setCircoMinDist(value, um);
                break;
            default:
                s.setTwoPiRankSep(value, um);
                s.setTwopiOverlap(true, um);
                break;
        }
    }
    if (which == 3) update();
}

void ZDILayout::neatoLineLengthAction(kit::Object* s) { sliderAction(s, neatoLineLength, 0); }
void ZDILayout::neatoSeparationSliderAction(kit::Object* s) { sliderAction(s, neatoSeparationSlider, 1); }
void ZDILayout::circoMinDistSliderAction(kit::Object* s) { sliderAction(s, circoMinDistSlider, 2); }
void ZDILayout::twopiRankSepAction(kit::Object* s) { sliderAction(s, twopiRankSep, 3); }

void ZDILayout::chooseStyleButtonAction(kit::Object* sender) {
    if (ZDWindowCommands* commands = ownWindowCommands(*this)) commands->pickDiagramStyle(sender);
}

void ZDILayout::styleCheckboxAction(kit::Object* sender) {
    auto* box = dynamic_cast<kit::Button*>(sender);
    if (!box) return;
    // A mixed state counts as on.
    const bool on = box->state() != kit::ControlState::Off;
    for (ZDModel* m : layoutModels(*this, zdpane::writableCurrentModel(*this))) {
        m->setAutoStyle(on, m->undoManager());
        // Switching on restyles the canvas at once, after the flag is set. Switching off changes
        // the flag alone and leaves the graphics as they look now.
        if (on) OutlineStyler::applyAutoStyleTo(*m, false, m->undoManager());
    }
}

void ZDILayout::restyleNowButtonAction(kit::Object* sender) {
    // Without a window of its own the pane does nothing here, silently, whereas the "Selection"
    // form beeps.
    if (ZDWindowCommands* commands = ownWindowCommands(*this)) commands->reapplyStyle(sender);
}

void ZDILayout::restyleSelectionButtonAction(kit::Object* sender) {
    // The canvas view restyles its selected graphics (Format ▸ Restyle Selection).
    ZDDocumentWindow* own = ownDocumentWindow();
    GraphicView* view = own ? own->graphicView() : nullptr;
    // The beep covers both a pane without a canvas view and an action that was not handled.
    if (!view || !kit::Application::shared().sendAction("synchronizeStyle:", view, sender))
        kit::Application::shared().beep();
}
