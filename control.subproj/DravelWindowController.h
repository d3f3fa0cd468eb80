#pragma once
// DravelWindowController: the controller of one document window. The window's
// content is a split view of three panes: the canvas sidebar (ZDCanvasController),
// the canvas area (GraphicViewController, which holds the canvas view) and the
// inspector sidebar (ZDInspectorViewController). The controller owns the
// window's view model and mode controller, restores the window from the
// window information stored in the document, carries the window's canvas and
// layer commands and their validation, forwards the canvas commands to the
// canvas view, and is the target of the find panel and the toolbar's
// delegate. Presentation mode, find and replace, the layout commands, the
// inspector coordination and the toolbar are owned helpers of the
// controller (ZDWindowPresentation, ZDWindowFind, ZDWindowLayoutCommands,
// ZDWindowInspectorCoordinator, ZDWindowToolbar), seen only by this
// folder's sources; the controller's actions hand on to them.
//
// Set-up order: the storyboard factory makes the controller; the window loads
// (windowDidLoad makes the mode controller); the document attaches itself
// (setDocument makes the view model and sets the window up). Nothing may
// expect the view model before the document is attached.
//
// The panes are found by class each time (canvasController,
// graphicViewController, inspectorViewController); none is kept in a field.

#include <any>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "DravelDocument/GraphDocument.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "control.subproj/core/ZDAbstractWindowController.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Result.h"
#include "foundation/Value.h"
#include "kit/Popover.h"
#include "ZorvAppKit/ZAFindControllerTarget.h"
#include "DravelShapes/LinkWindowController.h"
#include "kit/JavaScript.h"
#include "gadgets.subproj/ZDModeController.h"
#include "sidebar/ZDCanvasController.h"

class DravelViewModel;
class ExportViewController;
class FontHelper;
class Graphic;
class GraphicView;
class GraphicViewController;
class ZDCanvasController;
class ZDDocumentDialogPresentationCoordinator;
class ZDContainingInspector;
class ZDInspectorViewController;
class ZDLayer;
class ZDModeController;
class ZDModel;
class ZDPortfolio;
class ZDSelection;
class ZDScriptingEnvironment;
class ZDSplitView;
class ZDShownObjectSet;
class ZDShownWindow;
class ZDTabbedInspector;
class ZDWindowDocument;
class ZDWindowFind;
class ZDWindowInspectorCoordinator;
class ZDWindowLayoutCommands;
class ZDWindowPresentation;
class ZDWindowToolbar;
class ZFPreference;
class ZUIResourceBrowserController;
class ZUIResourceManager;
namespace fnd {
class Timer;
}
class DocumentJump;
class LayoutManager;

namespace kit {
class Alert;
class Popover;
class View;
class Menu;
class MenuItem;
}

// User-info keys of a canvas change that needs no new layout: the canvas
// size changed, or only a view setting did (true).
inline constexpr const char* ModelDidChangeCanvasSizeKey = "ModelDidChangeCanvasSizeNotification";
inline constexpr const char* ModelViewSettingChangeKey = "ModelViewSettingChangeKey";

// Key of the inspector tab list in the stored window information.
inline constexpr const char* WindowInfo_InspectorTab = "InspectorTab";
// Posted for each mouse movement in a document window (object: the event).
inline constexpr const char* ZDMouseMovedNotfication = "ZDMouseMovedNotification";
// Posted by a document after a successful revert (object: the document).
inline constexpr const char* DocumentRevertedNotification = "DocumentReverted";

class DravelWindowController : public ZDAbstractWindowController,
                               public ZAFindControllerTarget,
                               public GraphDocumentWindowInfoSource,
                               public LinkWindowController,
                               public kit::PopoverDelegate,
                               public ZDDocumentWindow,
                               public ZDWindowCommands {
public:
    // The storyboard and identifier the document's window comes from.
    static constexpr const char* StoryboardName = "ZDDocument";
    static constexpr const char* StoryboardIdentifier = "Dravel Window Controller";
    // Registers the window controller's factory under StoryboardName /
    // StoryboardIdentifier (idempotent; a load action does it at start-up).
    static void registerStoryboardController();
    // A new document window controller from the storyboard (registering it
    // first when needed); the document attaches itself with addWindowController.
    static std::unique_ptr<kit::WindowController> makeFromStoryboard();
    // The document window controller a kit window controller is, or null:
    // for the application and the window's own tests, which hold the
    // document's list of window controllers.
    static DravelWindowController* fromWindowController(kit::WindowController* controller);

    // Constants of the window frames (points).
    static constexpr double MinimumWindowWidth = 865;
    static constexpr double MinimumWindowHeight = 300;
    static constexpr double DefaultSidebarWidth = 200;
    static constexpr double MinimumSidebarWidth = 172;
    static constexpr double InspectorSidebarWidth = 296;
    // Narrower than this the inspector pane shows only the edges of its
    // controls: a drag that goes past half of it closes the pane.
    static constexpr double MinimumInspectorSidebarWidth = 150;
    // Delay of the inspector update while a script command runs (seconds).
    static constexpr double ScriptInspectorUpdateDelay = 0.2;

    DravelWindowController();
    ~DravelWindowController() override;

    // ---- the owned helpers (their headers are this folder's own)
    ZDWindowPresentation& presentation() const { return *presentation_; }
    ZDWindowFind& finder() const { return *finder_; }
    ZDWindowLayoutCommands& layoutCommands() const { return *layoutCommands_; }
    ZDWindowInspectorCoordinator& inspectorCoordinator() const { return *inspectorCoordinator_; }
    ZDWindowToolbar& toolbarHelper() const { return *toolbar_; }

    // ---- life cycle
    void setDocument(kit::Document* document) override;
    std::unique_ptr<DravelViewModel> viewModelForDocument(kit::Document* document);
    void setViewModel(std::unique_ptr<DravelViewModel> viewModel);
    void setupWindowAfterDocumentIsLoaded();
    void windowDidReload();
    std::string windowTitleForDocumentDisplayName(const std::string& displayName) const override;
    // The document's console follows its name and file too.
    void synchronizeWindowTitleWithDocumentName() override;
    bool windowShouldClose(kit::Window& window) override;
    void showWindow(kit::Object* sender) override;
    void windowIsClosing();
    void closeWindow();
    bool isClosing() const { return isClosing_; }
    // None while closing and the window was never loaded.
    kit::Window* windowIfAvailable();
    kit::Window* window() override { return ZDAbstractWindowController::window(); }

    // ---- accessors other parts use
    ZDCanvasController* canvasController() const override;
    GraphicViewController* graphicViewController() const;
    ZDInspectorViewController* inspectorViewController() const override;
    ZDTabbedInspector* loadedTabbedInspector() const override;
    ZDSplitView* splitView() const;
    GraphicView* graphicView() const override;
    GraphicView* dravelView() const override { return graphicView(); }
    DravelViewModel* viewModel() const override { return viewModel_.get(); }
    ZDModeController* modeController() const override { return modeController_.get(); }
    // The mode controller's text-tool defaults (a new label's font and
    // colour when its line's do not apply): none and black without one.
    std::optional<draw::Font> defaultFontFromTextToolPrototype() const;
    draw::Color defaultTextColorFromTextToolPrototype() const;
    // Whether one-pixel lines snap to pixels on a high-density screen
    // ("ShouldDefuzzOnRetinaPreference", off unless set); made when the
    // window is set up, none before.
    ZFPreference* defuzzPreference() const override { return defuzzPreference_.get(); }
    ZDModel* currentModel() const override;
    ZDPortfolio* portfolio() const override;
    std::vector<std::shared_ptr<ZDModel>> currentModelArray() const;
    ZDWindowDocument* dravelDocument() const;
    fnd::UndoManager* undoManager() const override;
    // The window's own font helper, made with the controller: the text
    // commands of the application act through the main window's.
    FontHelper& fontHelper() const override { return *fontHelper_; }
    kit::View* lastKeyView() const override { return lastKeyView_; }
    void setLastKeyView(kit::View* view) override { lastKeyView_ = view; }
    void resetLastKeyView() override;
    const fnd::Value& initialPropertyListRepresentation() const { return initialInfo_; }
    // Shows the document's waiting dialogs on the window, from the turn after
    // the set-up; none once they were shown.
    const std::shared_ptr<ZDDocumentDialogPresentationCoordinator>& dialogPresentationCoordinator() const {
        return dialogPresentationCoordinator_;
    }
    void setDialogPresentationCoordinator(std::shared_ptr<ZDDocumentDialogPresentationCoordinator> c) {
        dialogPresentationCoordinator_ = std::move(c);
    }
    std::string debugDescription() const;

    // ---- window information (stored in the document)
    // None while the window is not loaded. The document writes it as its
    // window information.
    fnd::Value propertyListRepresentation() const override;
    void setInitialPropertyListRepresentation(const fnd::Value& info);
    draw::Rect currentWindowFrame() const { return currentWindowFrame_; }

    // ---- frames and window events
    draw::Rect defaultWindowFrame() const;
    draw::Rect cascadedFrameAvoidingInspectors(const draw::Rect& frame) const;
    void windowDidResize(kit::Window& window) override;
    void windowDidMove(kit::Window& window) override;
    draw::Rect windowWillUseStandardFrame(kit::Window& window, const draw::Rect& newFrame) override;
    fnd::UndoManager* windowWillReturnUndoManager(kit::Window& window) override;
    // Hides the cursor 3 s after the last movement while presenting, posts
    // ZDMouseMovedNotfication and gives the event to the mode controller.
    void mouseMoved(const kit::Event& event) override;
    void windowDidResignKey(kit::Window&) override {}
    // Focus goes back to the canvas view once the window's state is restored.
    void windowDidDecodeRestorableState(kit::Window& window);
    // Hides the cursor until the mouse moves.
    void hideCursor();
    bool isCursorHidden() const { return cursorHidden_; }
    void setCurrentCursor() override;
    fnd::Timer* presentationModeTimer() const { return presentationModeTimer_.get(); }
    // The height the menu bar and the toolbar take above the window's frame.
    double toolbarHeight() const;
    bool shouldCascadeWindows() const { return false; }
    // Where windows may be placed (screen visible frames) instead of the
    // desktop's screens; an empty list stands for a desktop that places
    // windows itself (Wayland): any place is allowed and only sizes count.
    static void setScreenFramesForTesting(std::vector<draw::Rect> frames);
    // Back to the desktop's own screens.
    static void useDesktopScreens();
    // Whether the desktop takes the positions the program asks for (none:
    // as the desktop says).
    static void setDesktopPositionsWindowsForTesting(std::optional<bool> on);

    // ---- scripting properties of the window
    ZDModel* page() const { return currentModel(); }
    // Shows the canvas when it is one of the document's; otherwise nothing.
    void setPage(ZDModel* canvas);
    std::vector<std::shared_ptr<Graphic>> selection() const;
    // The selected graphics in selection order; all graphics of the current
    // canvas when nothing is selected.
    std::vector<std::shared_ptr<Graphic>> currentlyActiveSelection() const;
    // Replaces the selection with the listed graphics that lie on the current canvas.
    void setSelection(const std::vector<std::shared_ptr<Graphic>>& graphics);

    // ---- window updates
    // The canvas size is checked again at the next window update.
    void shouldCheckCanvasSize() { shouldCheckCanvas_ = true; }
    void processWindowDidUpdate();
    void windowDidBecomeKey(kit::Window& window) override;
    // The floating inspectors inspect the main window's selection: another
    // window that comes to the front (by its title bar, the task bar or the
    // keyboard) reloads them with its own.
    void windowDidBecomeMain(kit::Window& window) override;

    // ---- current canvas
    void setCurrentModel(ZDModel* model);
    // Makes model current when it is not none and differs from the current one.
    void displayModel(ZDModel* model) override;

    // ---- canvas commands
    void newCanvas(kit::Object* sender);
    void newWorksheet(kit::Object* sender) override;
    void duplicateWorksheet(kit::Object* sender) override;
    void duplicateCanvas(ZDModel* canvas);
    void deleteWorksheet(kit::Object* sender) override;
    void removeCanvasesAction(kit::Object* sender);
    void removeCanvases(const std::vector<ZDModel*>& canvases) override;
    void previousWorksheet(kit::Object* sender) override;
    void nextWorksheet(kit::Object* sender) override;
    void moveToCanvas(kit::Object* sender);
    // Starts editing the canvas's title in its sidebar row; nothing without a row.
    void editCanvasTitle(ZDModel* canvas);
    // The same for the action's canvas (a menu item's canvas, else the current one).
    void editCanvasTitle(kit::Object* sender);
    bool validateEditCanvasTitle(kit::Object* sender) const;
    std::shared_ptr<ZDModel> makeWorksheet(bool master, ZDModel* near);
    std::shared_ptr<ZDModel> duplicateWorksheet(ZDModel* source, bool atEnd) override;
    bool hasWorksheetsBeforeCurrentOne() const;
    bool hasWorksheetsAfterCurrentOne() const;
    // The modifier keys the commands read (Shift: at the end, Option:
    // duplicate) come from the current event; tests give them here.
    static void setModifierFlagsForTesting(std::optional<unsigned> flags);

    // ---- layer commands
    void newLayer(kit::Object* sender) override;
    void newSharedLayer(kit::Object* sender);
    void newArtboardLayer(kit::Object* sender);
    void dupeLayer(ZDLayer* layer);
    void deleteAllClones(kit::Object* sender);
    void selectLayerAction(kit::Object* sender);
    void removeGraphicsAction(kit::Object* sender);
    void convertLayer(kit::Object* sender);
    void convertLayerToArtboards(kit::Object* sender);
    void duplicateLayer(kit::Object* sender);
    void mergeLayerDown(kit::Object* sender);
    void deleteLayer(kit::Object* sender);
    void removeLayersAction(kit::Object* sender);
    void removeLayers(std::vector<ZDLayer*> layers) override;
    void forceRemoveLayer(ZDLayer* layer);
    void selectLayer(kit::Object* sender);
    void selectAllInLayer(kit::Object* sender);
    void moveToLayerAction(kit::Object* sender);
    void setLayerVisible(kit::Object* sender);
    void setLayerPrintable(kit::Object* sender);
    void setLayerUnlocked(kit::Object* sender);
    ZDLayer* createNewLayerIn(ZDModel* canvas, ZDLayer* near);
    // A shared layer on a new master canvas, in front of near (else last).
    ZDLayer* createNewSharedLayerIn(ZDModel* canvas, ZDLayer* near);
    // A copy of the layer on the current canvas, in front of it (or last),
    // with copies of its graphics, its flags and its name.
    ZDLayer* duplicateLayerAtEnd(ZDLayer* source, bool atEnd) override;

    // ---- command targets
    ZDModel* modelForAction(kit::Object* sender) const;
    ZDLayer* layerForAction(kit::Object* sender) const;
    std::vector<ZDLayer*> targetLayers() const;
    // The target layers that lie on the current canvas: the ones deleteLayer: removes.
    std::vector<ZDLayer*> deletableTargetLayers() const;
    std::vector<ZDModel*> selectedModels() const;
    // Shows the first selected canvas that has a selection, unless the current one has.
    void switchModelsIfNeeded() override;
    // The menu lists that validation rebuilds each time the menu opens.
    void setupCanvasListInMenu(kit::Menu& menu);
    void setupLayerListInMenu(kit::Menu& menu);
    // Selects, on the canvases a command applies to, the graphics whose
    // text, notes, user data or name (as the search flags say) contain query.
    void startSearch(const std::string& query);
    // The search field's action: searches for the sender's string value.
    void startSearchAction(kit::Object* sender) override;
    // Edit > Find: the find panel's commands, by the sender's tag.
    void performFindPanelAction(kit::Object* sender);

    // ---- validation
    bool validateMenuItem(kit::MenuItem& item) override;
    bool validateUserInterfaceItem(const kit::UserInterfaceItem& item) override;
    // The toolbar's rule set (no sheet or presentation test).
    bool validateToolbarItem(const kit::UserInterfaceItem& item);
    static const std::vector<kit::Selector>& readOnlyActions();
    // The application's choice of where stencils show (0 to 3), read for the
    // Stencils button's tool tip; installed at start-up.
    static void setStencilDisplayPreferenceSource(std::function<long()> source);
    // The title item of the auto-styling menu: no rule enables it.
    void autoStylingMenuTitleNoOp(kit::Object* sender);

    // ---- diagram styles (DravelWindowControllerStyles.cpp)
    // Turns automatic styling of the current canvas on or off (undoable).
    void toggleAutostyling(kit::Object* sender);
    // Opens the diagram style chooser for the selected canvases as a sheet
    // (one at a time); the chosen style is applied by the application.
    void pickDiagramStyle(kit::Object* sender) override;
    // Gives the current canvas's graphics the look of its diagram style (one undo step).
    void reapplyStyle(kit::Object* sender) override;
    // The open chooser, null when none.
    ZUIResourceBrowserController* diagramStyleBrowser() const { return diagramStyleBrowser_.get(); }
    void setDiagramStyleBrowser(std::shared_ptr<ZUIResourceBrowserController> browser);
    // The application's resource manager, which the chooser lists and whose
    // delegate applies the style; installed at start-up.
    static void setResourceManagerSource(std::function<ZUIResourceManager*()> source);

    // ---- forwarded canvas actions
    static const std::vector<kit::Selector>& forwardedActions();
    // Forwards one more action to the canvas view (commands other folders
    // give the view at start-up).
    static void forwardAction(kit::Selector action);
    // Performs action on the canvas view, else its scroll view; else drops it.
    void graphicViewAction(kit::Selector action, kit::Object* sender);
    const kit::ActionTable& actionTable() const override;
    bool respondsTo(kit::Selector sel) const override;

    // ---- inspected objects
    // Adds the window's inspected objects to set, in the inspectors' order.
    void addInspectedObjects(ZDShownObjectSet& set) override;
    // This window and its commands as the inspectors and the inspector
    // registry keep them: null once the controller is gone.
    ZDShownWindow shownWindow() const;

    // ---- inspector updates
    void updateInspectorSidebar() override;
    // While a script command runs, updates wait ScriptInspectorUpdateDelay
    // seconds on the main scheduler (the scripting layer sets this).
    static void setScriptCommandRunning(bool running);
    static bool isScriptCommandRunning();
    // The scripting layer notes each script command on its clock
    // (ZDScriptCommand); the window defers its redisplay until 0.2 s after
    // the last one. These forward to that clock.
    static void noteScriptCommand();
    static double timeSinceLastScriptCommand();
    // Marks the window's views for display. Within 0.2 s of a script command
    // the window's drawing (whatever made it dirty) waits until that quiet
    // time is over, so a script's batch draws once.
    void setViewsNeedDisplay(bool flag);
    bool windowShouldDeferDisplay() override;
    bool hasDeferredDisplay() const { return static_cast<bool>(deferredDisplayTimer_); }
    // How many redisplay requests reached the window undeferred.
    int displayRequestCount() const { return displayRequests_; }

    // ---- view toggles, sidebars, status bar
    void toggleRulers(kit::Object* sender) override;
    void setRulersShouldBeVisible(bool on);
    // Orders the shared font panel out when it shows, else front.
    void toggleFontPanel(kit::Object* sender);
    // Orders the shared colour panel out when visible, else front (…Colors.cpp).
    void toggleFrontColorPanel(kit::Object* sender);
    // Brings the font panel in step with the selection (after each inspector
    // update): the first font of the selected unlocked solid graphics'
    // text, marked multiple when another font follows, and their colour,
    // shadow, underline and strike-through; nothing while text is edited.
    void updateFontPanel();
    // Gives the selected magnetic graphics the magnet set of the item's tag.
    void magnetPosition(kit::Object* sender);
    // Gives the selected magnetic, editable graphics the item's rank for the
    // hierarchical layout: tag -1 maximum, -2 minimum, -3 any, others one
    // rank shared by them. An automatic layout follows at once.
    void objectRank(kit::Object* sender);
    void toggleStatusBar(kit::Object* sender) override;
    bool isShowingStatusBar() const override;
    bool isShowingOutlineSidebar() const;
    void setIsShowingOutlineSidebar(bool on);
    void toggleOutlineSidebar(kit::Object* sender);
    bool isShowingInspectorSidebar() const;
    void setIsShowingInspectorSidebar(bool on) override;
    void toggleInspectorVisibility(kit::Object* sender);
    // Show the canvas sidebar with view type 0 Layers, 1 Guides, 2 Outline, 3 Selection.
    void showList(kit::Object* sender);
    void showGuideList(kit::Object* sender);
    void showOutline(kit::Object* sender);
    void showSelection(kit::Object* sender);
    // Shows the inspector tab the item names (its represented object), or
    // the tab at the item's tag.
    void switchToZDInspector(kit::Object* sender);
    void toggleMagnetsVisible(kit::Object* sender);
    void toggleLinksVisible(kit::Object* sender);
    void toggleNotesVisible(kit::Object* sender);
    void toggleOriginVisible(kit::Object* sender);
    void toggleMovementHandleVisible(kit::Object* sender);
    // Hides magnets, links, guides, notes, origin and movement handles when
    // any of the first four shows, else shows them all.
    void toggleExtras(kit::Object* sender);
    void scrollPageUp(kit::Object* sender);
    void scrollPageDown(kit::Object* sender);
    void scrollToBeginningOfDocument(kit::Object* sender);
    void scrollToEndOfDocument(kit::Object* sender);
    // Another window on the document, starting from this window's information.
    void newEditorWindow(kit::Object* sender);
    void zoomChanged(GraphicViewController* source);

    // ---- the ruler inspector (…Rulers.cpp)
    // Gives the ruler inspector the inspected objects and updates its panes,
    // only while its view is in a window.
    void updateRulerInspectorsForGraphics(const ZDShownObjectSet& objects);
    // The horizontal group of panes shown in the rulers' accessory view, made
    // with the window from the registry's ruler configuration; none when
    // there is none.
    ZDContainingInspector* rulerInspector() const;
    // The flipped 300 by 30 point view the canvas view's horizontal ruler
    // shows, holding the ruler inspector; none without a canvas view.
    kit::View* rulerAccessoryView() const;
    // Puts the ruler inspector's view into the accessory view, lays it out
    // and (unless text is being edited) loads the ruler configuration again.
    void reloadRulerInspectors();
    // The registry's ruler configuration changed.
    void rulerInspectorInfoChanged(const fnd::Notification& n);
    // Whether the ruler inspector's view is in a window and not hidden.
    bool isRulerInspectorShown() const;
    bool canInspect() const { return true; }
    // True while drawing waits for the quiet time after a script command
    // (the timer that ends it is scheduled on the first call).
    bool deferDisplayAfterScriptCommand();
    // Hides the item's floating inspector group when visible, else shows it.
    void toggleFloatingInspector(kit::Object* sender);
    // Where the stencils show: popover true: the stencils popover; false:
    // the floating stencil windows; or the canvas sidebar, or a tab of the
    // inspector sidebar.
    void toggleStencilWindows(bool popover);
    void showStencilsInOutlineSidebar();
    void showStencilsInInspectorSidebar();
    // The stencils popover while it is shown.
    kit::Popover* currentStencilPopover() const;
    // Sets the canvas view's active layer visible, printable and locked from
    // the first three segments of the sender (a segmented control of toggles).
    void layerIconsDidChange(kit::Object* sender);
    void layerIconsDidChange(const std::vector<bool>& cellStates);
    // Whether the general pasteboard holds a graphic style.
    bool pasteStyleEnabled() const override;

    // ---- automatic layout and the layout commands (ZDWindowLayoutCommands)
    void cancelModalLayout(kit::Object* sender);
    // Lays out the current canvas, or its selected graphics, now (one undo step "Layout").
    void autoLayout(kit::Object* sender) override;
    void autoLayoutSelection(kit::Object* sender) override;
    // Turns the current canvas's automatic layout on or off (undoable).
    void toggleAutomaticLayout(kit::Object* sender);
    // Switches the layout's slide of graphics to their new places on or off.
    void toggleLayoutAnimation(kit::Object* sender);
    // Outline commands on the current canvas's selected topics: a new child,
    // sibling, parent, spouse or aunt of each (the new topics become the
    // selection), or each moved under the sibling before it or out beside
    // its parent (DravelWindowControllerOutline.cpp).
    void addChild(kit::Object* sender);
    void addSibling(kit::Object* sender);
    void addParent(kit::Object* sender);
    void addSpouse(kit::Object* sender);
    void addAunt(kit::Object* sender);
    void indentItem(kit::Object* sender);
    void outdentItem(kit::Object* sender);
    bool canEditOutlineOfSelection() const;
    // The layout manager of the last layout this window started (null when
    // none or when it is gone).
    std::shared_ptr<LayoutManager> currentLayoutManager() const override;

    // ---- export sheet (…Export.cpp)
    void exportDocument(kit::Object* sender);
    // The open export sheet's controller, or none.
    ExportViewController* exportViewController() const;

    // ---- presentation mode (ZDWindowPresentation)
    void showPresentation(kit::Object* sender) override;
    // The full-screen transitions run the presentation's steps while the
    // canvas view presents: preparing before the window grows, starting after;
    // bringing the chrome back before it shrinks, ending after.
    void windowWillEnterFullScreen(kit::Window& window) override;
    void windowDidEnterFullScreen(kit::Window& window) override;
    void windowWillExitFullScreen(kit::Window& window) override;
    void windowDidExitFullScreen(kit::Window& window) override;
    bool isPresenting() const;
    bool presentationMode() const override { return isPresenting(); }
    // Follows a link's jump: to a graphic, a point, a rectangle, the previous
    // or next canvas, or a canvas.
    void performJump(const DocumentJump& jump) override;
    void nextArtboard() override;
    void previousArtboard() override;

    // ---- graphic actions and scripts (…Scripts.cpp)
    // Runs the action of the graphic, if it has one.
    void performLinkOfGraphic(Graphic* graphic) override;
    // The link callbacks: the clicked graphic is the application's while its
    // action runs; scripts run in the document's environment; their failures
    // show as a sheet on the window.
    void setActivatedLinkGraphic(Graphic* graphic) override;
    void performHideShowLayers(const LayersActionLink& layers) override;
    void displayError(const fnd::Dictionary& errorInfo) override;
    std::optional<fnd::Dictionary> runLinkScript(const std::string& source) override;
    void openLinkURL(const std::string& url) override;
    void openLinkFile(const std::string& path) override;
    std::string linkBaseURL() const override;
    // Runs the plug-in's action on the clicked graphic in the document's environment.
    void invokeJavascriptAction(const std::string& action, const std::string& plugIn) override;
    void _invokeJavascriptAction(const std::string& action, const std::string& plugIn,
                                 ZDScriptingEnvironment& environment);
    // The document's scripting environment; none without a document or automation.
    std::shared_ptr<ZDScriptingEnvironment> scriptingEnvironment() const override;
    std::shared_ptr<ZDScriptingEnvironment> toolbarScriptingEnvironment(kit::Toolbar&) const { return scriptingEnvironment(); }
    // The arguments of a toolbar plug-in action: the window's selection, or
    // none without an environment or a loaded window.
    kit::JSValue::Array toolbarArgumentsForPlugInAction(const std::string& plugIn, const std::string& action);
    void toolbarDidPerformAction(const std::string& action, const std::optional<fnd::Error>& error);
    // Runs a plug-in action of a toolbar item on the window's selection.
    void performToolbarPlugInAction(const std::string& plugIn, const std::string& action);
    // Automation: the document's JavaScript console; a plug-in action chosen
    // in the Automation menu (its item's represented object is the pair of
    // plug-in and action identifiers), run on the window's selection; File >
    // Close All. Stop Script stops the entry the document's console runs.
    void showScriptConsole(kit::Object* sender);
    void stopScriptConsoleEntry(kit::Object* sender);
    void performAutomationPlugInAction(kit::Object* sender);
    void closeAllMainWindows(kit::Object* sender);

    // ---- toolbar (ZDWindowToolbar)
    static constexpr const char* ToolbarIdentifier = "ZorvDravel5alpha1 Toolbar";
    static constexpr const char* ToolbarConfigurationName = "ZorvDravelKelm";
    std::string toolbarConfigurationName() const override { return ToolbarConfigurationName; }
    std::string toolbarIdentifier() const override { return ToolbarIdentifier; }
    // The configuration's item, the command items disabled until validated.
    std::shared_ptr<kit::ToolbarItem> toolbarItemForItemIdentifier(kit::Toolbar& toolbar, const std::string& identifier,
                                                                   bool willBeInserted) override;
    bool isToolbarShown() const override;
    void setToolbarShown(bool on) override;
    void toggleToolbarShown(kit::Object* sender);
    // Opens the tool inspector popover under the sending button.
    void inspectCurrentTool(kit::Object* sender);
    void closePopover() override;
    // Pops the shape-combination menu up over the sending view.
    void combineShapesToolbarAction(kit::Object* sender);

    // ---- find and replace (the find panel's target; ZDWindowFind)
    bool findPattern(ZAFindPattern& pattern, bool backwards, bool wrap) override;
    bool replaceAllPattern(ZAFindPattern& pattern, std::string_view replacement) override;
    bool replaceSelection(ZAFindPattern& pattern, std::string_view replacement) override;
    void changeSearchParameters(kit::Object* sender);

    // ---- feedback
    // Shows the feedback sheet (nothing while it is shown).
    void sendFeedback(kit::Object* sender);
    enum FeedbackResult { FeedbackAbort = -1001, FeedbackStop = -1000, FeedbackContinue = -1002 };
    // Ends the feedback flow: nothing, a plain mail, or a mail with a copy.
    void finishFeedback(int result, bool obscure);
    const std::shared_ptr<kit::Alert>& feedbackSheet() const { return feedbackSheet_; }
    const std::string& lastFeedbackCopy() const { return lastFeedbackCopy_; }
    static void setFeedbackAddress(std::string address, std::string subject);
    // Obscures the text of the document file at path in place (the
    // application installs it; without one an obscured copy is never attached).
    using ObscureCopyHandler = std::function<fnd::Status(const std::string& path)>;
    static void setObscureCopyHandler(ObscureCopyHandler handler);
    // Find Next Misspelling over the editable texts, always forward.
    void checkSpelling(kit::Object* sender) override;
    void showGuessPanel(kit::Object* sender);

protected:
    std::unique_ptr<kit::Window> makeWindow() override;
    void windowDidLoad() override;

private:
    friend class ZDWindowFind;
    friend class ZDWindowInspectorCoordinator;
    friend class ZDWindowLayoutCommands;
    friend class ZDWindowPresentation;
    friend class ZDWindowToolbar;
    bool isWindowReadOnly() const;
    // True while the document or this window may not be changed.
    bool refusesDocumentChanges() const;
    // Turns one of the document's display flags over as a step named name;
    // false when the document refuses the change.
    bool toggleDisplayFlag(bool (ZDPortfolio::*flag)() const, void (ZDPortfolio::*setFlag)(bool, fnd::UndoManager*),
                           const char* name);
    struct Impl;
    void startObservingDocument(kit::Document* document);
    void stopObservingDocument();
    void startObservingViewModel(DravelViewModel* vm);
    void stopObservingViewModel();
    void selectionChanged(const fnd::Notification& n);
    void selectionReplaced(const fnd::Notification& n);
    void documentChanged(const fnd::Notification& n);
    void documentReverted(const fnd::Notification& n);
    void portfolioReplaced();
    void modelRemovedGraphic(const fnd::Notification& n);
    void endReplaySelectionChange();
    void applyStoredSidebarState();
    void placeWindowFromStoredInfo();
    void applyStoredInspectorState();
    void setActionName(ZDModel* canvas, std::string_view english);
    void selectCanvasRow(ZDModel* model);
    ZDSelection* currentSelection() const;
    std::shared_ptr<ZDModel> sharedModel(ZDModel* model) const;
    void addMasterModelTo(ZDModel* canvas, const std::shared_ptr<ZDModel>& master, std::size_t index);
    bool validateWindowAction(kit::MenuItem* item, kit::Selector action, const kit::UserInterfaceItem& ui);

    std::unique_ptr<Impl> d_;
    std::unique_ptr<FontHelper> fontHelper_;
    std::shared_ptr<ZDDocumentDialogPresentationCoordinator> dialogPresentationCoordinator_;
    std::shared_ptr<ZDModeController> modeController_;
    std::shared_ptr<ZFPreference> defuzzPreference_;
    std::unique_ptr<DravelViewModel> viewModel_;
    fnd::Value initialInfo_ = fnd::Value(fnd::Dictionary{});
    draw::Rect currentWindowFrame_{};
    kit::View* lastKeyView_ = nullptr;
    bool isClosing_ = false;
    std::shared_ptr<fnd::Timer> deferredDisplayTimer_;
    std::shared_ptr<fnd::Timer> presentationModeTimer_;
    bool cursorHidden_ = false;
    int displayRequests_ = 0;
    bool shouldCheckCanvas_ = false;
    double extraWidth_ = 0;
    std::shared_ptr<kit::Alert> feedbackSheet_;
    std::shared_ptr<ZUIResourceBrowserController> diagramStyleBrowser_;
    std::string lastFeedbackCopy_;
    std::unique_ptr<ZDWindowPresentation> presentation_;
    std::unique_ptr<ZDWindowFind> finder_;
    std::unique_ptr<ZDWindowLayoutCommands> layoutCommands_;
    std::unique_ptr<ZDWindowInspectorCoordinator> inspectorCoordinator_;
    std::unique_ptr<ZDWindowToolbar> toolbar_;
    void presentPendingDocumentDialogs();
    void makeRulerInspector();
    // Gives a new canvas view its ruler accessory view with the ruler inspector.
    void installRulerAccessory();
};
