/*
 * Ties a document window together: it builds the three-pane split view, attaches and detaches the
 * document, and hands one view model at a time to the panes, the tool modes and the tool bar. On
 * attaching, control runs through setDocument, setViewModel and setupWindowAfterDocumentIsLoaded;
 * replaced contents go through the last two again. Changes come back as notifications, and their
 * observers sit in separate lists for the document, the view model, the current canvas and the
 * set-up, so that a list can be dropped when its subject changes. Work put off to a later turn
 * that uses the controller checks the alive flag first. Layout, inspectors, tool bar, finding and
 * presentation are left to helper objects the controller owns.
 */
#include "control.subproj/DravelWindowController.h"

#include "control.subproj/ZDTouchBarStrip.h"

#include <algorithm>
#include <unordered_set>

#include "AppleScript/ZDScriptCommand.h"
#include "DravelDocument/ZDDocumentDialogPresentationCoordinator.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvFoundation/ZFScheduler.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/ZDWindowFind.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "control.subproj/ZDWindowLayoutCommands.h"
#include "control.subproj/ZDWindowPresentation.h"
#include "control.subproj/ZDWindowToolbar.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDPaneController.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "control.subproj/ZDWindowChrome.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "control.subproj/core/ZDWindowDocumentAdapter.h"
#include "draw/AttributedString.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UndoManagerReplay.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDModeController.h"
#include "helpers.subproj/FontHelper.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "kit/BusyInput.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/FontManager.h"
#include "kit/Menu.h"
#include "kit/Document.h"
#include "kit/Storyboard.h"
#include "kit/Toolbar.h"
#include "kit/SplitView.h"
#include "kit/Window.h"
#include "kit/WindowFocus.h"
#include "sidebar/ZDCanvasController.h"

// ---- content view

ZDDocumentContentView::ZDDocumentContentView(const draw::Rect& frame) : kit::View(frame) {
    setAutoresizingMask(WidthSizable | HeightSizable);
}

// The strip takes its height from the upper end of y and the split view gets the rest. With bounds
// 800 high and a strip 30 high, the strip would sit at y 770 and the split view would be 770 high.
// A missing or hidden strip takes 0. In a view shorter than the strip, the strip takes the whole
// height and the split view gets 0, not a negative height.
void ZDDocumentContentView::layoutChildren() {
    const draw::Rect b = bounds();
    const double top = strip && !strip->isHidden() ? std::min(b.size.height, ZDTouchBarStrip::Height) : 0;
    if (strip) strip->setFrame({0, b.size.height - top, b.size.width, top});
    if (split) split->setFrame({0, 0, b.size.width, b.size.height - top});
}

// The static_cast is unchecked, so strip may hold nothing but a ZDTouchBarStrip or null. Without a
// strip the command does nothing.
void ZDDocumentContentView::toggleTouchBarShown(kit::Object*) {
    if (auto* s = static_cast<ZDTouchBarStrip*>(strip)) s->toggleStripShown();
}

void ZDDocumentContentView::customizeTouchBar(kit::Object*) {
    if (auto* s = static_cast<ZDTouchBarStrip*>(strip); s && s->isStripShown()) s->customizeStrip();
}

// Keeps the two menu items in step with the strip: the first takes its title from the present
// state and is off when there is no strip, the second is on just while the strip is shown.
// customizeTouchBar tests the same condition again, because an action can also arrive by a way
// that did not validate the item.
bool ZDDocumentContentView::validateMenuItem(kit::MenuItem& item) {
    auto* s = static_cast<ZDTouchBarStrip*>(strip);
    if (item.action() == kit::Selector("toggleTouchBarShown:")) {
        item.setTitle(ZDLocalized(s && s->isStripShown() ? "Hide Touch Bar" : "Show Touch Bar"));
        return s != nullptr;
    }
    if (item.action() == kit::Selector("customizeTouchBar:")) return s && s->isStripShown();
    return kit::View::validateMenuItem(item);
}

const kit::ActionTable& ZDDocumentContentView::actionTable() const {
    // Built on the first call and shared by all instances. The names here must match the selectors
    // compared in validateMenuItem, or an item would be validated by the base class instead.
    static const kit::ActionTable table = kit::ActionTable::of<ZDDocumentContentView>(
        kit::View::actionTable(), {{"toggleTouchBarShown:", &ZDDocumentContentView::toggleTouchBarShown},
                                   {"customizeTouchBar:", &ZDDocumentContentView::customizeTouchBar}});
    return table;
}

namespace {
// A static inside a function is built on first use, so a maker can be set from another file's
// static initialisation. Until one is set the function object is empty, and makeWindow then adds
// no strip.
ZDTouchBarStrip::Maker& stripMaker() {
    static ZDTouchBarStrip::Maker maker;
    return maker;
}
}  // namespace

void ZDTouchBarStrip::setMaker(Maker maker) { stripMaker() = std::move(maker); }
const ZDTouchBarStrip::Maker& ZDTouchBarStrip::maker() { return stripMaker(); }

void ZDDocumentContentView::setFrame(const draw::Rect& frame) {
    // The children are placed from bounds(), so the base class has to take the new frame before
    // they are laid out.
    kit::View::setFrame(frame);
    layoutChildren();
}

// ---- class set-up

namespace {
// One flag for all windows, not one for each controller.
bool scriptCommandRunning = false;
}  // namespace

void DravelWindowController::noteScriptCommand() { ZDScriptCommand::noteScriptCommand(); }
double DravelWindowController::timeSinceLastScriptCommand() { return ZDScriptCommand::timeSinceLastScriptCommand(); }

// Answers whether drawing has to wait, and when it does, makes sure that a timer will do the
// drawing. If the delay were 0.5 and the last command 0.2 ago, remaining would be 0.3 and the
// timer would fire after 0.301. The extra 0.001 puts the firing past the end of the quiet time
// instead of right on its edge.
bool DravelWindowController::deferDisplayAfterScriptCommand() {
    // A script that gives the interface turns (a console entry) paces the
    // drawing itself: each turn draws what changed.
    if (kit::BusyWork::isRunning()) return false;
    // One timer serves the whole batch: later requests find it pending and simply wait for it.
    if (deferredDisplayTimer_) return true;
    const double remaining = ScriptInspectorUpdateDelay - timeSinceLastScriptCommand();
    if (remaining <= 0) return false;
    std::weak_ptr<bool> alive = d_->alive;
    deferredDisplayTimer_ = fnd::RunLoop::main().scheduleTimer(remaining + 0.001, false, [this, alive](fnd::Timer&) {
        if (!alive.lock()) return;
        // Cleared before asking again: the call below would otherwise take this timer, which has
        // already fired, for a pending one and answer true, and nothing would be left to draw the
        // batch.
        deferredDisplayTimer_.reset();
        // A script command meanwhile defers again; else the batch draws now.
        if (deferDisplayAfterScriptCommand() || !isWindowLoaded()) return;
        ++displayRequests_;
        window()->displayIfNeeded();
    });
    return true;
}

bool DravelWindowController::windowShouldDeferDisplay() { return deferDisplayAfterScriptCommand(); }

void DravelWindowController::setViewsNeedDisplay(bool flag) {
    if (!isWindowLoaded()) return;
    if (!flag) {
        window()->setViewsNeedDisplay(false);
        return;
    }
    // Marked now; the window asks before it draws, and within the quiet time
    // after a script command the drawing waits for the timer.
    window()->setViewsNeedDisplay(true);
    if (deferDisplayAfterScriptCommand()) return;
    // A deferred request is not counted here. The timer adds one for the whole batch when it
    // draws.
    ++displayRequests_;
}

void DravelWindowController::setScriptCommandRunning(bool running) {
    // What was typed in an open text editor is a step of its own, not part
    // of the script's, whatever the script then changes.
    if (running && !scriptCommandRunning) {
        // Every window of every open document is visited, since the flag is shared and a script
        // may change any of them. The automatic undo group is ended just where typing was
        // committed, so a window without open typing keeps its undo grouping as it was.
        for (const auto& document : kit::DocumentController::shared().documents())
            for (const auto& controller : document->windowControllers())
                if (auto* wc = dynamic_cast<DravelWindowController*>(controller.get()))
                    if (GraphicView* view = wc->isWindowLoaded() ? wc->graphicView() : nullptr)
                        if (GraphTextView* editor = view->editorView())
                            // The typing closed as a step before the script's.
                            if (editor->commitTypingToDocument() && view->undoManager())
                                view->undoManager()->endAutomaticGroupIfOpen();
    }
    // Set after the loop, so the typing is committed while isScriptCommandRunning still answers
    // false.
    scriptCommandRunning = running;
}
bool DravelWindowController::isScriptCommandRunning() { return scriptCommandRunning; }

void DravelWindowController::registerStoryboardController() {
    // The model framework's documents (and the application's, built on them)
    // answer the window through the adapter, unless a resolver is installed.
    // Asked each time rather than remembered: a resolver removed since the
    // last registration is put back, so those documents keep their windows.
    if (!windowDocumentResolver()) installWindowDocumentAdapter<GraphDocument>();
    // A configuration already registered under this name is kept, so calling this method again
    // does not replace it.
    if (ZAToolbarWindowController::toolbarConfigurationNamed(ToolbarConfigurationName).isNull())
        ZAToolbarWindowController::registerToolbarConfiguration(ToolbarConfigurationName,
                                                                 ZDWindowToolbar::defaultToolbarConfiguration());
    kit::Storyboard::registerController(StoryboardName, StoryboardIdentifier,
                                        [] { return std::make_unique<DravelWindowController>(); });
}

std::unique_ptr<kit::WindowController> DravelWindowController::makeFromStoryboard() {
    // Registers the factory on first use, so a caller can ask for a window without any set-up of
    // its own.
    if (!kit::Storyboard::hasController(StoryboardName, StoryboardIdentifier)) registerStoryboardController();
    return kit::Storyboard::instantiate<kit::WindowController>(StoryboardName, StoryboardIdentifier);
}

DravelWindowController* DravelWindowController::fromWindowController(kit::WindowController* controller) {
    // Gives null for a controller of another class as well as for null itself.
    return dynamic_cast<DravelWindowController*>(controller);
}

// The helpers receive a reference to a controller that is still being constructed. They may keep
// it here, but must not count on the controller's other members until construction has ended.
DravelWindowController::DravelWindowController()
    : d_(std::make_unique<Impl>()),
      fontHelper_(std::make_unique<FontHelper>()),
      presentation_(std::make_unique<ZDWindowPresentation>(*this)),
      finder_(std::make_unique<ZDWindowFind>(*this)),
      layoutCommands_(std::make_unique<ZDWindowLayoutCommands>(*this)),
      inspectorCoordinator_(std::make_unique<ZDWindowInspectorCoordinator>(*this)),
      toolbar_(std::make_unique<ZDWindowToolbar>(*this)) {}

// Cuts the ties that longer-lived objects have to this controller before its members go: a
// selection change left open by an undo replay, the canvas view's pointers back, the timer, queued
// layout and inspector updates, the popover's delegate, the shared mode controller, notifications
// and delayed calls. A new tie of this kind needs its counterpart here.
DravelWindowController::~DravelWindowController() {
    endReplaySelectionChange();
    *d_->alive = false;
    // The canvas view outlives this part of the controller while the window goes.
    if (GraphicView* gv = graphicView()) {
        gv->setDocumentWindow(nullptr, nullptr);
        gv->setWindowServices({});
    }
    if (deferredDisplayTimer_) deferredDisplayTimer_->invalidate();
    inspectorCoordinator_->cancelUpdateInspectorSidebar();
    layoutCommands_->cancelQueuedLayout();
    if (kit::Popover* popover = toolbar_->toolInspectorPopover()) popover->setDelegate(nullptr);
    if (modeController_) modeController_->setController(nullptr);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
}

// ---- window

std::unique_ptr<kit::Window> DravelWindowController::makeWindow() {
    draw::Rect frame = defaultWindowFrame();
    auto window = std::make_unique<ZDWindow>(frame, kit::WindowStyle::Standard);
    draw::Rect content{0, 0, window->contentRect().size.width, window->contentRect().size.height};
    auto root = std::make_unique<ZDDocumentContentView>(content);
    auto split = std::make_unique<ZDSplitView>(content);
    // Taken before the unique_ptr is moved into the root view. The view tree owns the split view;
    // d_->splitView is a borrowed pointer that is good as long as the content view lives.
    ZDSplitView* sv = split.get();
    // Each pane is handed this window as it is made.
    auto sidebar = std::make_unique<ZDCanvasController>();
    sidebar->setDocumentWindow(*this);
    sidebar->setWindowCommands(this);
    // The order of the three addSplitViewItem calls is the order of the panes: canvas list,
    // drawing area, inspectors.
    sv->addSplitViewItem(std::move(sidebar), DefaultSidebarWidth, MinimumSidebarWidth);
    auto area = std::make_unique<GraphicViewController>();
    area->setDocumentWindow(*this);
    area->setWindowController(this);
    sv->addSplitViewItem(std::move(area), 0);
    auto inspectors = std::make_unique<ZDInspectorViewController>();
    inspectors->setDocumentWindow(*this);
    sv->addSplitViewItem(std::move(inspectors), InspectorSidebarWidth, MinimumInspectorSidebarWidth);
    root->split = root->addSubview(std::move(split));
    // The maker may be unset or may return null. Either way root->strip stays null and the split
    // view gets the full height.
    if (const auto& maker = ZDTouchBarStrip::maker())
        if (auto strip = maker(*this)) root->strip = root->addSubview(std::move(strip));
    // The root got its frame before it had children, so they are placed once here. From then on
    // setFrame does it.
    root->layoutChildren();
    d_->splitView = sv;
    window->setContentView(std::move(root));
    return window;
}

void DravelWindowController::windowDidLoad() {
    kit::Window* w = window();
    w->setMinSize(ZDMinimumWindowSizeOnScreen({MinimumWindowWidth, MinimumWindowHeight}));
    if (auto* cc = canvasController())
        cc->setUseSmallIcons(fnd::UserDefaults::standardUserDefaults().boolForKey("ZDAlwaysUseSmallIcons"));
    if (auto* gvc = graphicViewController()) gvc->reloadZoomValues(initialInfo_["ZoomValues"]);
    makeRulerInspector();
    // Made before any view model: viewModelForDocument hands it to each new one, and setViewModel
    // tells it which one is current. It is shared and can outlive the window, which is why the
    // destructor clears its pointer to this controller.
    modeController_ = std::make_shared<ZDModeController>(this);
    defuzzPreference_ = ZFPreference::preferenceForKey(ShouldDefuzzOnRetinaPreferenceKey, fnd::Value(false));
    ZDAbstractWindowController::windowDidLoad();
    w->setAcceptsMouseMovedEvents(true);
    // Mouse movements the views pass on reach the controller (and the tools).
    w->setNextResponder(this);
    setupWindowAfterDocumentIsLoaded();
    // Set last, so delegate calls such as windowDidBecomeMain start when the window has been set
    // up.
    w->setDelegate(this);
}

std::optional<draw::Font> DravelWindowController::defaultFontFromTextToolPrototype() const {
    return modeController_ ? modeController_->defaultFontFromTextToolPrototype() : std::nullopt;
}

draw::Color DravelWindowController::defaultTextColorFromTextToolPrototype() const {
    // Before the window has loaded there is no mode controller, and new text falls back to black;
    // the font method answers nullopt in that case.
    return modeController_ ? modeController_->defaultTextColorFromTextToolPrototype() : draw::Color::blackColor();
}

kit::Window* DravelWindowController::windowIfAvailable() {
    // Once closing has begun and no window is loaded, window() is not asked for one again. Callers
    // have to accept null.
    if (isClosing_ && !isWindowLoaded()) return nullptr;
    return window();
}

// ---- panes

ZDSplitView* DravelWindowController::splitView() const { return isWindowLoaded() ? d_->splitView : nullptr; }

// Null while the window is not loaded, when its content view is of another class, and when no
// strip was made.
ZDTouchBarStrip* ZDTouchBarStrip::of(DravelWindowController& controller) {
    if (!controller.isWindowLoaded()) return nullptr;
    auto* root = dynamic_cast<ZDDocumentContentView*>(controller.window()->contentView());
    return root ? static_cast<ZDTouchBarStrip*>(root->strip) : nullptr;
}

namespace {
// Finds a pane by its class, so callers do not depend on the order in which makeWindow added the
// panes. The first match wins. A null split view, as before the window has loaded, gives null, and
// the pane accessors pass that on to their callers.
template <class T>
T* paneOfClass(ZDSplitView* sv) {
    if (!sv) return nullptr;
    for (auto& item : sv->splitViewItems())
        if (auto* t = dynamic_cast<T*>(item.viewController.get())) return t;
    return nullptr;
}
}  // namespace

ZDCanvasController* DravelWindowController::canvasController() const { return paneOfClass<ZDCanvasController>(splitView()); }
GraphicViewController* DravelWindowController::graphicViewController() const {
    return paneOfClass<GraphicViewController>(splitView());
}
ZDInspectorViewController* DravelWindowController::inspectorViewController() const {
    if (auto* ivc = paneOfClass<ZDInspectorViewController>(splitView())) return ivc;
    // Out of the split view while presenting.
    ZDSplitViewItem* held = presentation_->heldInspectorItem();
    return held ? dynamic_cast<ZDInspectorViewController*>(held->viewController.get()) : nullptr;
}

ZDTabbedInspector* DravelWindowController::loadedTabbedInspector() const {
    auto* ivc = inspectorViewController();
    return ivc ? ivc->loadedTabbedInspector() : nullptr;
}

ZDShownWindow DravelWindowController::shownWindow() const {
    auto* self = const_cast<DravelWindowController*>(this);
    // The alive flag travels with the raw pointers, so that a holder such as the inspector
    // registry has a means of telling whether the controller still exists.
    return ZDShownWindow(self, self, d_->alive);
}

GraphicView* DravelWindowController::graphicView() const {
    auto* gvc = graphicViewController();
    return gvc ? gvc->graphicView() : nullptr;
}

ZDModel* DravelWindowController::currentModel() const { return viewModel_ ? viewModel_->currentModel().get() : nullptr; }

ZDWindowDocument* DravelWindowController::dravelDocument() const { return windowDocumentFor(document()); }

ZDPortfolio* DravelWindowController::portfolio() const {
    auto* d = dravelDocument();
    return d ? d->windowPortfolio() : nullptr;
}

std::vector<std::shared_ptr<ZDModel>> DravelWindowController::currentModelArray() const {
    auto* p = portfolio();
    return p ? p->models() : std::vector<std::shared_ptr<ZDModel>>{};
}

fnd::UndoManager* DravelWindowController::undoManager() const { return document() ? document()->undoManager() : nullptr; }

fnd::UndoManager* DravelWindowController::windowWillReturnUndoManager(kit::Window&) { return undoManager(); }

ZDSelection* DravelWindowController::currentSelection() const {
    return viewModel_ ? viewModel_->currentSelection().get() : nullptr;
}

// Turns a raw pointer into the owning one by searching the document's canvases and then its master
// canvases. The pointer is compared and not dereferenced. A canvas of another document, or one
// already taken out, gives null, and displayModel relies on that to refuse it.
std::shared_ptr<ZDModel> DravelWindowController::sharedModel(ZDModel* model) const {
    if (!model) return nullptr;
    if (auto* p = portfolio()) {
        for (auto& m : p->models())
            if (m.get() == model) return m;
        for (auto& m : p->masterModels())
            if (m.get() == model) return m;
    }
    return nullptr;
}

namespace {
// Searches depth first by comparing addresses. It must not dereference v: resetLastKeyView passes
// a pointer whose view may already have been freed.
bool viewIsIn(const kit::View* root, const kit::View* v) {
    if (!root) return false;
    if (root == v) return true;
    for (auto& sub : root->subviews())
        if (viewIsIn(sub.get(), v)) return true;
    return false;
}
}  // namespace

void DravelWindowController::resetLastKeyView() {
    if (!isWindowLoaded()) return;
    // A view that left the window (or was freed with its pane) is not used.
    if (lastKeyView_ && !viewIsIn(window()->contentView(), lastKeyView_)) lastKeyView_ = nullptr;
    if (!lastKeyView_) lastKeyView_ = graphicView();
    if (!lastKeyView_) return;
    // The focus is restored for two kinds of view, the canvas list and the canvas itself. Any
    // other view kept in lastKeyView_ leaves the first responder as it is.
    if (auto* outline = dynamic_cast<ZDCanvasOutlineView*>(lastKeyView_)) {
        window()->makeFirstResponder(outline);
        return;
    }
    if (auto* gv = dynamic_cast<GraphicView*>(lastKeyView_)) {
        // While text is being edited the focus goes to its editor, so that typing can go on there
        // rather than in the canvas. The casts give both branches the same pointer type, which the
        // conditional operator needs.
        window()->makeFirstResponder(gv->editingGraphic() && gv->editorView() ? static_cast<kit::Responder*>(gv->editorView())
                                                                               : static_cast<kit::Responder*>(gv));
    }
}

std::string DravelWindowController::debugDescription() const {
    // The address is turned into text first, because ZDFormat is given strings for its arguments,
    // the one for %p included.
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return ZDFormat("<%@:%p fileURL: %@>",
                    {"DravelWindowController", address, document() ? document()->fileURL() : std::string("(null)")});
}

// ---- attaching and detaching the document

void DravelWindowController::setDocument(kit::Document* document) {
    if (document) {
        // Loading comes first: windowDidLoad makes the mode controller that the view model is
        // built with, and setViewModel needs the panes to hand the view model to.
        if (!isWindowLoaded()) loadWindow();
        stopObservingDocument();
        // A document starts its first window with nothing to undo; another
        // window on a document already open keeps the user's history.
        bool otherWindow = false;
        // Being in the document's list is not enough: the other controller must already be
        // attached to the document. For the first window no such controller exists and the undo
        // history is cleared; for a second window the first one is found and the history stays.
        for (const auto& c : document->windowControllers())
            if (c.get() != this && c->document() == document) otherWindow = true;
        if (document->undoManager() && !otherWindow) document->undoManager()->removeAllActions();
        // The panes let go of the old contents while the old document is still attached, before
        // the base class switches to the new one.
        setViewModel(nullptr);
        ZDAbstractWindowController::setDocument(document);
        // The registry keeps the document windows the workspace's bars and
        // sidebar go to, and the main one the floating inspectors show.
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->addDocumentWindow(shownWindow());
        // Has to follow the base class call, because the portfolio to observe is found through
        // document().
        startObservingDocument(document);
        auto* wd = windowDocumentFor(document);
        // The stored window info has to be in place before the view model is made:
        // viewModelForDocument reads the ruler setting from it.
        setInitialPropertyListRepresentation(wd ? wd->windowInfo() : fnd::Value());
        setViewModel(viewModelForDocument(document));
        setupWindowAfterDocumentIsLoaded();
        document->synchronizeWindowTitlesWithDocumentName();
        return;
    }
    // Kept in a local because the base class call below leaves document() null, and the title
    // update at the end still needs the document.
    kit::Document* old = this->document();
    ZDInspectorRegistry::inspectorRegistryForMainWindow()->removeDocumentWindow(this);
    stopObservingDocument();
    // The focus is taken away while the view model and the document are still attached, so that an
    // editor giving it up can still reach them.
    if (isWindowLoaded() && window()->firstResponder() != window()) window()->makeFirstResponder(nullptr);
    setViewModel(nullptr);
    ZDAbstractWindowController::setDocument(nullptr);
    // The controller itself goes in a later turn; a layout finishing before
    // then must not move the closed document's graphics.
    layoutCommands_->cancelQueuedLayout();
    // The queued update is dropped and carried out at once instead, so the inspectors are brought
    // up to date with the missing view model in this turn rather than in a later one.
    inspectorCoordinator_->cancelUpdateInspectorSidebar();
    inspectorCoordinator_->performUpdateInspectorSidebar();
    if (modeController_) modeController_->invalidate();
    if (d_->rulerInspector) d_->rulerInspector->invalidate();
    if (auto* ivc = inspectorViewController()) {
        if (auto* t = ivc->loadedTabbedInspector()) t->invalidate();
    }
    if (ZDStyleWidgetController* widget = toolbar_->toolbarStyleWidget()) widget->invalidate();
    // The coordinator reads the document, which may go before the controller.
    dialogPresentationCoordinator_.reset();
    if (auto* gvc = graphicViewController()) gvc->invalidate();
    if (auto* ivc = inspectorViewController()) ivc->invalidate();
    // These observers capture this. They are dropped now and not left to the destructor, since the
    // controller lives on for a while with no document. The document's own observers have already
    // gone with stopObservingDocument.
    d_->viewModelObservers.clear();
    d_->modelObservers.clear();
    d_->setupObservers.clear();
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    // Window titles carry a number that depends on how many windows the document has, so the
    // titles of those that remain are worked out again on the next turn. The pointer is weak
    // because the document may be gone by then.
    if (old) {
        std::weak_ptr<kit::Document> weak = old->weak_from_this();
        fnd::RunLoop::main().performOnNextTurn([weak] {
            if (auto doc = weak.lock()) doc->synchronizeWindowTitlesWithDocumentName();
        });
    }
}

// A document that no window document is found for still gets a view model, one without a portfolio
// or current canvas, rather than null. Rulers are off unless the stored info says otherwise.
std::unique_ptr<DravelViewModel> DravelWindowController::viewModelForDocument(kit::Document* document) {
    auto vm = std::make_unique<DravelViewModel>(modeController_);
    if (auto* wd = windowDocumentFor(document)) {
        vm->setPortfolio(wd->windowPortfolio());
        vm->setCurrentModel(wd->windowCurrentModel());
        vm->setReadOnly(wd->windowReadOnly());
    }
    vm->setRulersVisible(initialInfo_["ShowRuler"].boolValue(false));
    return vm;
}

void DravelWindowController::setViewModel(std::unique_ptr<DravelViewModel> viewModel) {
    if (viewModel && viewModel.get() == viewModel_.get()) return;
    if (!viewModel && !viewModel_) return;
    stopObservingViewModel();
    // The old view model stays alive in this local until the end of the method. By then the panes,
    // the mode controller and the inspectors have been pointed to the new one or to null, so none
    // of them is left with a pointer to a destroyed object on the way.
    std::unique_ptr<DravelViewModel> old = std::move(viewModel_);
    viewModel_ = std::move(viewModel);
    DravelViewModel* vm = viewModel_.get();
    if (auto* cc = canvasController()) cc->setViewModel(vm);
    if (auto* gvc = graphicViewController()) gvc->setViewModel(vm);
    // Every view model comes with a new canvas view, which shows the ruler inspector.
    if (vm) installRulerAccessory();
    if (modeController_) modeController_->setViewModel(vm);
    if (auto* ivc = inspectorViewController()) ivc->setViewModel(vm);
    toolbar_->setToolbarStyleWidgetViewModel();
    if (vm) {
        startObservingViewModel(vm);
        setCurrentModel(vm->currentModel().get());
    }
}

void DravelWindowController::startObservingViewModel(DravelViewModel* vm) {
    auto& center = fnd::NotificationCenter::defaultCenter();
    d_->viewModelObservers.push_back(center.addObserver(CurrentModelDidChangeNotification, vm,
                                                        [this](const fnd::Notification&) {
                                                            setCurrentModel(currentModel());
                                                        }));
    // This and the next observer listen to all senders, so they need not be registered again when
    // the canvas or its selection object changes. In return the handlers have to compare the
    // sender with this window's own, or a change in another window would reload the inspectors
    // here.
    d_->viewModelObservers.push_back(center.addObserver(
        GraphicSelectionDidChangeNotification, nullptr, [this](const fnd::Notification& n) { selectionChanged(n); }));
    d_->viewModelObservers.push_back(center.addObserver(
        SelectionDidChangeNotification, nullptr, [this](const fnd::Notification& n) { selectionReplaced(n); }));
}

void DravelWindowController::stopObservingViewModel() { d_->viewModelObservers.clear(); }

void DravelWindowController::startObservingDocument(kit::Document* document) {
    auto& center = fnd::NotificationCenter::defaultCenter();
    // This observer is bound to the portfolio object and not to the document, so it stops being
    // useful when the document gets a new portfolio. portfolioReplaced registers it again for that
    // reason.
    if (auto* p = portfolio())
        d_->documentObservers.push_back(center.addObserver(
            DocumentDidChangeNotification, p, [this](const fnd::Notification& n) { documentChanged(n); }));
    d_->documentObservers.push_back(center.addObserver(
        DocumentRevertedNotification, document, [this](const fnd::Notification& n) { documentReverted(n); }));
    d_->documentObservers.push_back(center.addObserver(GraphDocumentPortfolioDidChangeNotification, document,
                                                       [this](const fnd::Notification&) { portfolioReplaced(); }));
}

void DravelWindowController::portfolioReplaced() {
    // The view model holds the old contents: the window starts again on the new ones.
    kit::Document* doc = document();
    if (!doc) return;
    stopObservingDocument();
    startObservingDocument(doc);
    // Passing null first makes the panes let go of the old contents before viewModelForDocument
    // reads the new ones. The undo history is left alone on this path, unlike in setDocument.
    setViewModel(nullptr);
    setViewModel(viewModelForDocument(doc));
    setupWindowAfterDocumentIsLoaded();
    synchronizeWindowTitleWithDocumentName();
}

void DravelWindowController::stopObservingDocument() { d_->documentObservers.clear(); }

// ---- set-up

void DravelWindowController::setupWindowAfterDocumentIsLoaded() {
    // When the window loads before a document is attached, the call from windowDidLoad ends here,
    // and setDocument calls again once both the document and the canvas view exist.
    if (!document() || !graphicView()) return;
    if (initialInfo_.empty()) {
        auto* wd = dravelDocument();
        setInitialPropertyListRepresentation(wd ? wd->windowInfo() : fnd::Value());
    }
    if (auto* wd = dravelDocument()) viewModel_->setReadOnly(wd->windowReadOnly());
    // What counts is whether the ShowInfo entry is present, not its value. Info without the entry
    // gives an extra width of one inspector sidebar; info with it gives 0.
    extraWidth_ = initialInfo_.contains("ShowInfo") ? 0 : InspectorSidebarWidth;
    if (auto* gvc = graphicViewController()) gvc->reloadZoomValues(initialInfo_["ZoomValues"]);
    // Read into a local now, since the block that uses it runs later, when the stored info may
    // have changed.
    fnd::Value visibleRegion = initialInfo_["VisibleRegion"];
    if (auto* wd = dravelDocument()) {
        auto m = wd->windowCurrentModel();
        displayModel(m.get());
    }
    setLastKeyView(graphicView());
    resetLastKeyView();
    applyStoredSidebarState();
    // The stored frame places a window being opened; one on screen (set up
    // again after a revert or new contents) stays where the user put it.
    if (!window()->isVisible()) placeWindowFromStoredInfo();
    currentWindowFrame_ = window()->frame();

    std::weak_ptr<bool> alive = d_->alive;
    // Put off until just before the next display, so that the frame set above is in place. The
    // order matters: the inspector state may change the room left for the canvas, so it comes
    // before updateForResize, and the stored visible region comes last so that it prevails over
    // scrollCanvasToVisible.
    fnd::RunLoop::main().performBeforeNextDisplay([this, alive, visibleRegion] {
        if (!alive.lock() || !document()) return;
        applyStoredInspectorState();
        if (auto* gvc = graphicViewController()) {
            gvc->updateForResize();
            gvc->scrollCanvasToVisible();
        }
        if (visibleRegion.isString())
            if (auto* gv = graphicView()) gv->showStoredVisibleRect(ZDRectFromString(visibleRegion.stringValue()));
    });

    auto& center = fnd::NotificationCenter::defaultCenter();
    // This method runs again when the document's contents are replaced. Without clearing the list
    // first, each observer would be there twice and its handler would run twice for one
    // notification.
    d_->setupObservers.clear();
    presentPendingDocumentDialogs();
    if (auto* p = portfolio())
        d_->setupObservers.push_back(center.addObserver(GraphicsDidChangeNotification, p,
                                                        [this](const fnd::Notification& n) {
                                                            inspectorCoordinator_->graphicsChanged(n);
                                                        }));
    d_->setupObservers.push_back(center.addObserver(kit::WindowDidUpdateNotification, window(),
                                                    [this](const fnd::Notification&) { processWindowDidUpdate(); }));
    // The stencil browser taking the focus leaves nothing of the document to
    // inspect; leaving it, the selection is inspected again.
    d_->setupObservers.push_back(center.addObserver(
        kit::WindowFirstResponderDidChangeNotification, window(),
        [this](const fnd::Notification&) { inspectorCoordinator_->firstResponderChanged(); }));
    d_->setupObservers.push_back(center.addObserver(ToolPreferencesDidChangeNotification, nullptr,
                                                    [this](const fnd::Notification& n) {
                                                        inspectorCoordinator_->toolsChanged(n);
                                                    }));
    d_->setupObservers.push_back(center.addObserver(AccumulatedGraphicChangeNotification, nullptr,
                                                    [this](const fnd::Notification& n) {
                                                        inspectorCoordinator_->accumulatedGraphicsChange(n);
                                                    }));
    if (auto* sv = splitView())
        d_->setupObservers.push_back(center.addObserver(kit::SplitViewDidResizeSubviewsNotification, sv,
                                                        [this](const fnd::Notification&) {
                                                            inspectorCoordinator_->inspectorPaneDidResize();
                                                        }));
    // A font panel made now shows the main window's selection at once: the
    // inspector updates before it left the font manager alone.
    d_->setupObservers.push_back(center.addObserver(kit::FontPanelDidMakeNotification, nullptr,
                                                    [this](const fnd::Notification&) {
                                                        if (isWindowLoaded() &&
                                                            kit::Application::shared().mainWindow() == window())
                                                            updateFontPanel();
                                                    }));
    // The text being edited: the panel follows its selection and the
    // attributes new text takes.
    d_->setupObservers.push_back(center.addObserver(kit::TextViewDidChangeSelectionNotification, nullptr,
                                                    [this](const fnd::Notification& n) {
                                                        GraphicView* gv = graphicView();
                                                        // The notification arrives for text views of all
                                                        // windows, so the sender is compared with this
                                                        // window's own editor. Without an open editor
                                                        // nothing happens.
                                                        if (gv && gv->editorView() && n.object == gv->editorView())
                                                            updateFontPanel();
                                                    }));
    d_->setupObservers.push_back(center.addObserver(InspectorUpdateRulerConfigurationNotification, nullptr,
                                                    [this](const fnd::Notification& n) { rulerInspectorInfoChanged(n); }));
    d_->setupObservers.push_back(center.addObserver(
        "UpdateSidebarConfigurationNotification", nullptr, [this](const fnd::Notification& n) {
            // A configuration that arrives before the tabbed inspector has been loaded is passed
            // over.
            if (auto* ivc = inspectorViewController())
                if (auto* t = ivc->loadedTabbedInspector()) t->loadConfiguration(n.userInfo, false);
        }));
}

void DravelWindowController::presentPendingDocumentDialogs() {
    auto* provider = dynamic_cast<ZDDocumentDialogProvider*>(document());
    if (!provider) return;
    // The coordinator is given the document by reference and does not keep it alive, so
    // setDocument has to reset it when the document is detached. A second call replaces an earlier
    // coordinator, and a block still queued then works with the newer one.
    dialogPresentationCoordinator_ = std::make_shared<ZDDocumentDialogPresentationCoordinator>(*provider);
    // Both steps hold the controller weakly: a window closed meanwhile shows nothing.
    std::weak_ptr<bool> alive = d_->alive;
    fnd::RunLoop::main().performOnNextTurn([this, alive] {
        // Not once the document has let go of the window: the coordinator reads the document.
        if (!alive.lock() || !dialogPresentationCoordinator_ || !document()) return;
        // The completion block below resets the member. This local reference keeps the coordinator
        // alive until presentDialogsFrom has returned, so it cannot be destroyed in the middle of
        // its own call.
        std::shared_ptr<ZDDocumentDialogPresentationCoordinator> coordinator = dialogPresentationCoordinator_;
        coordinator->presentDialogsFrom(
            [this, alive]() -> kit::Window* {
                // The window is looked up each time it is asked for instead of being passed once,
                // because it may close or lose its document between two dialogs.
                return alive.lock() && document() && isWindowLoaded() ? window() : nullptr;
            },
            [this, alive] {
                if (alive.lock()) dialogPresentationCoordinator_.reset();
            });
    });
}

void DravelWindowController::windowDidReload() {
    setCurrentModel(nullptr);
    if (auto* gvc = graphicViewController()) gvc->reloadZoomValues(initialInfo_["ZoomValues"]);
    // displayModel does nothing when the document's canvas is the one already shown. The
    // setCurrentModel call at the top covers that case by registering the model's observers again
    // and renewing the title.
    if (auto* wd = dravelDocument()) displayModel(wd->windowCurrentModel().get());
    setLastKeyView(graphicView());
    resetLastKeyView();
    if (auto* gvc = graphicViewController()) gvc->updateForResize();
    if (isWindowLoaded()) window()->setAcceptsMouseMovedEvents(true);
    if (auto* cc = canvasController()) cc->canvasOutlineView()->reloadData();
}

void DravelWindowController::documentReverted(const fnd::Notification&) { windowDidReload(); }

// ---- title

std::string DravelWindowController::windowTitleForDocumentDisplayName(const std::string& displayName) const {
    std::string title = ZDAbstractWindowController::windowTitleForDocumentDisplayName(displayName);
    if (kit::Document* doc = document()) {
        // Counts the document's windows of this class from 1 and notes where this one stands. With
        // "Plan" from the base class, the second of three windows becomes "Plan (2)", while a
        // single window gets no number.
        std::size_t mine = 0, position = 0;
        for (auto& wc : doc->windowControllers())
            if (dynamic_cast<DravelWindowController*>(wc.get())) {
                ++mine;
                if (wc.get() == this) position = mine;
            }
        if (mine > 1) title = ZDFormat("%@ (%lu)", {title, std::to_string(position)});
    }
    ZDWindowDocument* wd = dravelDocument();
    // The first kind that matches wins, and just a document of none of these kinds, with two or
    // more canvases, gets the canvas title added. The read-only mark comes on top of any of them:
    // "Plan (2)" showing a canvas titled "Roof" reads "Plan (2): Roof [READ ONLY]".
    if (wd && wd->windowIsPalette()) title = ZDLocalized("Stencil: ") + title;
    else if (wd && wd->windowIsDiagramStyle()) title = ZDLocalized("Diagram Style: ") + title;
    else if (wd && wd->windowIsTemplate()) title = ZDLocalized("Template: ") + title;
    else if (wd && wd->windowPortfolio() && wd->windowPortfolio()->models().size() >= 2) {
        ZDModel* m = currentModel();
        title += ": ";
        if (m) title += m->sheetTitle();
    }
    if (wd && wd->windowReadOnly()) title += ZDFormat(" [%@]", {ZDLocalized("READ ONLY")});
    return title;
}

void DravelWindowController::showWindow(kit::Object* sender) {
    ZDAbstractWindowController::showWindow(sender);
    // The tool bar reaches the desktop's window once that window exists.
    if (kit::Toolbar* tb = kit::windowToolbar(*window())) {
        tb->validateVisibleItems();
        tb->setDisplayMode(tb->displayMode());
    }
}

// ---- closing

bool DravelWindowController::windowShouldClose(kit::Window& w) {
    windowIsClosing();
    return ZDAbstractWindowController::windowShouldClose(w);
}

void DravelWindowController::windowIsClosing() {
    // A window closed while presenting gets back the tool bar it was showing before the
    // presentation.
    if (graphicView() && graphicView()->presentationMode() && presentation_->wasShowingToolbar())
        toggleToolbarShown(nullptr);
    if (auto* cc = canvasController()) cc->invalidate();
}

void DravelWindowController::closeWindow() {
    if (isWindowLoaded() && window()->firstResponder() != window()) window()->makeFirstResponder(nullptr);
    // Set before close(), so that windowIfAvailable, if called during or after closing, no longer
    // asks for a window that is not loaded.
    isClosing_ = true;
    close();
}

// ---- current canvas

void DravelWindowController::setCurrentModel(ZDModel*) {
    // The argument is not used: the canvas is read from the view model, so a caller may pass null,
    // as windowDidReload does, and still have the current canvas observed. The old observers go
    // first, so that a window left without a canvas no longer hears from the last one.
    d_->modelObservers.clear();
    ZDModel* m = currentModel();
    if (!m) return;
    if (auto* p = portfolio()) p->setActiveModel(m);
    auto& center = fnd::NotificationCenter::defaultCenter();
    d_->modelObservers.push_back(center.addObserver(ModelDidChangeNotification, m,
                                                    [this](const fnd::Notification& n) {
                                                        layoutCommands_->modelChanged(n);
                                                    }));
    d_->modelObservers.push_back(center.addObserver(StructuralChangeNotification, m,
                                                    [this](const fnd::Notification& n) {
                                                        layoutCommands_->modelStructureChanged(n);
                                                    }));
    d_->modelObservers.push_back(center.addObserver(
        ModelRemovedGraphicsNotification, m, [this](const fnd::Notification& n) { modelRemovedGraphic(n); }));
    // The sender here is the portfolio, whereas the three observers above listen to the canvas
    // itself. A change on another canvas of the same document therefore arrives here too.
    d_->modelObservers.push_back(center.addObserver(GraphicsDidChangeNotification, portfolio(),
                                                    [this](const fnd::Notification& n) {
                                                        layoutCommands_->graphicsListChanged(n);
                                                    }));
    // Called once by hand with an empty notification, since the graphics already on the canvas
    // were there before the observer and will not be announced.
    layoutCommands_->graphicsListChanged({});
    if (document()) synchronizeWindowTitleWithDocumentName();
}

// Accepts just the canvases in the document's ordinary list. A master canvas, or one of another
// document, is ignored, although displayModel alone would also take a master canvas.
void DravelWindowController::setPage(ZDModel* canvas) {
    for (auto& m : currentModelArray())
        if (m.get() == canvas) displayModel(canvas);
}

// With nothing selected this answers with all graphics of the canvas, so a command built on it
// then acts on the whole canvas. selection() is the one to use where an empty selection has to
// stay empty.
std::vector<std::shared_ptr<Graphic>> DravelWindowController::currentlyActiveSelection() const {
    ZDSelection* sel = currentSelection();
    if (sel && !sel->isEmpty()) return sel->orderedSelectedGraphics();
    std::vector<std::shared_ptr<Graphic>> all;
    if (ZDModel* m = currentModel())
        for (Graphic* g : m->allGraphics())
            all.push_back(g->shared_from_this());
    return all;
}

std::vector<std::shared_ptr<Graphic>> DravelWindowController::selection() const {
    ZDSelection* sel = currentSelection();
    return sel ? sel->orderedSelectedGraphics() : std::vector<std::shared_ptr<Graphic>>{};
}

void DravelWindowController::setSelection(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    ZDSelection* sel = currentSelection();
    ZDModel* m = currentModel();
    if (!sel || !m) return;
    // The begin and end calls bracket the clearing and the selecting as a single change. Graphics
    // that are not in the canvas's own list are passed over. Each one asked for is compared with
    // the whole list, so 100 graphics on a canvas of 1000 take 100,000 comparisons.
    sel->beginSelectionChange();
    sel->clearSelection();
    for (auto& g : graphics)
        for (auto& own : m->graphics())
            if (own == g) sel->selectGraphic(g);
    sel->endSelectionChange();
}

void DravelWindowController::processWindowDidUpdate() {
    if (!shouldCheckCanvas_) return;
    // Cleared before the call, so that a request made while the canvas is being resized is kept
    // for the next window update. Several requests between two updates lead to one resize.
    shouldCheckCanvas_ = false;
    if (GraphicView* gv = graphicView()) gv->updateForResize();
}

void DravelWindowController::windowDidBecomeKey(kit::Window&) {
    ZDInspectorRegistry::inspectorRegistryForMainWindow()->updateInspectorMainMenuForWindowController(this);
}

void DravelWindowController::windowDidBecomeMain(kit::Window&) {
    inspectorCoordinator_->setNeedsReloadInspectorsAndSidebars();
}

void DravelWindowController::displayModel(ZDModel* model) {
    if (!model || !viewModel_ || model == currentModel()) return;
    // Just the view model is changed here. The observers and the title follow through its
    // CurrentModelDidChangeNotification, which leads to setCurrentModel.
    if (auto shared = sharedModel(model)) viewModel_->setCurrentModel(shared);
}

void DravelWindowController::modelRemovedGraphic(const fnd::Notification& n) {
    shouldCheckCanvasSize();
    // Text editing ends whichever graphic it was in, and does so before the selection is looked
    // at.
    if (GraphicView* gv = graphicView()) gv->endEditing();
    ZDSelection* sel = currentSelection();
    if (!sel || sel->isEmpty()) return;  // nothing to let go of (a Delete deselected first)
    // The notification can name one graphic, a list, or both, and the set merges them: 7 under one
    // key and 7 and 9 under the other give 7 and 9.
    std::unordered_set<long long> ids;
    if (n.info(GraphicKey).isInteger()) ids.insert(n.info(GraphicKey).integerValue());
    for (auto& v : n.info(GraphicsKey).arrayValue()) ids.insert(v.integerValue());
    // Within a replay that takes graphics out one at a time, a selection
    // none of whose graphics lies in a group holds a removed graphic only
    // as itself: found by its identity, without going over the selection.
    if (d_->replaySelection.get() == sel) {
        // The count shows whether something else has touched the selection since the last removal
        // handled here. If 12 was recorded and it is still 12, the earlier answer about groups
        // holds and the scan is skipped; at 13 the selection is gone over again.
        if (sel->changeCount() != d_->replaySelectionCount) {
            const auto& all = sel->selectedGraphics();
            d_->replaySelectionNested =
                std::any_of(all.begin(), all.end(), [](const auto& g) { return g->group() != nullptr; });
        }
        if (!d_->replaySelectionNested) {
            // The identity is turned back into a pointer for finding the entry in the selection.
            // It should not be dereferenced here, as nothing in this method keeps the removed
            // graphic alive.
            for (long long id : ids) sel->deselectGraphic(reinterpret_cast<const Graphic*>(static_cast<std::intptr_t>(id)));
            // Recorded after the deselecting, so that this method's own changes are not taken for
            // someone else's at the next removal.
            d_->replaySelectionCount = sel->changeCount();
            return;
        }
    }
    // A graphic inside a removed group left the canvas with it.
    auto removed = [&](const Graphic* g) {
        // Goes from the graphic up through the groups around it. If graphic 5 lies in group 8 and
        // that in group 9, removing 9 also drops 5.
        for (; g; g = static_cast<const Graphic*>(g->group()))
            if (ids.count(identityValue(g))) return true;
        return false;
    };
    // The graphics to drop are collected first, because deselecting while going over the selection
    // would change the list under the loop.
    std::vector<std::shared_ptr<Graphic>> drop;
    for (auto& g : sel->selectedGraphics())
        if (removed(g.get())) drop.push_back(g);
    if (drop.empty()) return;
    // An undo or redo may take graphics out one at a time (the copies of a
    // Duplicate, each put in front of its original): the selection then
    // announces its change once, as the replay ends, rather than once for
    // each graphic to views that go over the whole selection every time.
    fnd::UndoManager* um = undoManager();
    if (um && (um->isUndoing() || um->isRedoing()) && !d_->replaySelection && viewModel_) {
        if (auto shared = viewModel_->currentSelection(); shared.get() == sel) {
            // The selection is held by a shared pointer, so that the end call reaches the same
            // object as the begin call even if the canvas or the view model changes during the
            // replay.
            d_->replaySelection = std::move(shared);
            d_->replaySelection->beginSelectionChange();
            // One less than the present count cannot match it, which forces the scan for grouped
            // graphics at the next removal: with a count of 12, 11 is stored.
            d_->replaySelectionCount = sel->changeCount() - 1;  // not known yet
            d_->replayEndObserver = um->notificationCenter().addObserver(
                fnd::UndoManagerWillEndReplayNotification, um, [this](const fnd::Notification&) { endReplaySelectionChange(); });
        }
    }
    sel->deselectGraphics(drop);
}

void DravelWindowController::endReplaySelectionChange() {
    // Reached when the replay ends or from the destructor, whichever comes first. Moving the
    // pointer out leaves the member null, so a second call does nothing and each begin gets one
    // end. The member is also already empty when endSelectionChange runs.
    d_->replayEndObserver.reset();
    if (auto sel = std::move(d_->replaySelection)) sel->endSelectionChange();
}

void DravelWindowController::selectionChanged(const fnd::Notification& n) {
    // An announcement without graphics or knobs (de)selected leaves the inspectors as they are.
    if (n.object && n.object == currentSelection() && ZDSelection::notificationIncludesActualChange(n))
        inspectorCoordinator_->setNeedsReloadInspectorsAndSidebars();
}

void DravelWindowController::selectionReplaced(const fnd::Notification& n) {
    // The sender of this notification is the canvas, where selectionChanged compares with the
    // selection. Changes on canvases that are not shown here are passed over.
    if (n.object && n.object == currentModel()) inspectorCoordinator_->setNeedsReloadInspectorsAndSidebars();
}

namespace {

// The canvas to show of the list now, given the list before the change.
ZDModel* pick(const std::vector<std::shared_ptr<ZDModel>>& now, const fnd::Value& before, ZDModel* current) {
    // The list before the change holds identities as integers and not pointers, since a removed
    // canvas may no longer exist. An identity is looked up among the canvases there are now.
    auto holds = [&](long long id) -> ZDModel* {
        for (auto& m : now)
            if (identityValue(m.get()) == id) return m.get();
        return nullptr;
    };
    // A canvas that is still in the list stays shown, wherever it has moved to.
    for (auto& m : now)
        if (m.get() == current) return current;
    if (!before.isArray() || now.empty()) return nullptr;
    const auto& list = before.arrayValue();
    long long cid = identityValue(current);
    auto it = std::find_if(list.begin(), list.end(), [&](const fnd::Value& v) { return v.integerValue() == cid; });
    // The current canvas was not in this list before either, so the list has no say and the caller
    // has to look elsewhere.
    if (it == list.end()) return nullptr;
    if (now.size() == 1) return now.front().get();
    // The nearest earlier neighbour that still exists is preferred, then the nearest later one.
    // With 1 to 5 before and 3 shown, removing 2 and 3 leads past 2 to 1; removing 1, 2 and 3
    // finds nothing earlier and gives 4. The iterator is stepped down inside the loop, so the
    // first entry is tried too without going in front of it.
    for (auto back = it; back != list.begin();) {
        --back;
        if (ZDModel* m = holds(back->integerValue())) return m;
    }
    for (auto fwd = it + 1; fwd != list.end(); ++fwd)
        if (ZDModel* m = holds(fwd->integerValue())) return m;
    // Reached when no canvas of the earlier list is left, as when all were replaced by new ones.
    return now.front().get();
}

}  // namespace

void DravelWindowController::documentChanged(const fnd::Notification& n) {
    ZDPortfolio* p = portfolio();
    if (!p || p->models().empty()) return;
    ZDModel* current = currentModel();
    ZDModel* candidate = pick(p->masterModels(), n.info(PreviousMasterModelsKey), current);
    // A master canvas is never shown as the window's canvas.
    if (candidate && candidate != current) candidate = nullptr;
    if (!candidate) candidate = pick(p->models(), n.info(PreviousModelsKey), current);
    // Covers a window with no current canvas and one whose canvas was in neither earlier list.
    // front() is valid because an empty list has already returned above.
    if (!candidate) candidate = p->models().front().get();
    if (candidate != current) displayModel(candidate);
    // Renewed even when the canvas stays the same, since the number of canvases affects the title:
    // going from one to two adds the canvas title.
    if (document()) synchronizeWindowTitleWithDocumentName();
    updateInspectorSidebar();
}
