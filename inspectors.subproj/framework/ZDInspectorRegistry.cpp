/*
 * Holds the inspector layout of the application and keeps the workspace settings in step with the
 * windows on screen. loadConfigurations fills the workspace from the stored layout or the shipped
 * lists, announces the ruler and sidebar parts and builds a controller for each floating entry.
 * Changes return through the observed notifications and visibilityChanged, which copy the live
 * state into the workspace and save it. The switching_ mode steers a load: 0 is a plain load, 1 to
 * 3 are the built-in layouts, 4 is a saved workspace. While restoring_ is set, visibility changes
 * are not saved, so a half-restored state cannot replace the stored one.
 */
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"

#include <algorithm>

#include "DravelShapes/PatternColors.h"
#include "DravelShapes/StyleElements.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "inspectors.subproj/controls/ZDPatternColorPicker.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDStencilWindows.h"
#include "kit/Application.h"
#include "kit/ColorPanel.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/Window.h"
#include "kit/WindowMiniaturizing.h"

namespace cfg = ZDInspectorConfiguration;

namespace {

// A missing or unreadable string gives the all-zero rectangle; callers test for a width and height
// above 0 before they use the result as a frame.
draw::Rect rectFrom(const fnd::Value& v) {
    fnd::RectValue r;
    if (!v.isString() || !fnd::rectFromString(v.stringValue(), r)) return {};
    return draw::Rect{r.origin.x, r.origin.y, r.size.width, r.size.height};
}

fnd::Value rectValue(const draw::Rect& r) {
    return fnd::Value(fnd::stringFromRect({{r.origin.x, r.origin.y}, {r.size.width, r.size.height}}));
}

// Tells "no panel frame was stored" from a real one for restoreFloatingWindows, which leaves the
// colour and font panels alone in that case.
bool isZeroRect(const draw::Rect& r) {
    return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}

}  // namespace

void ZDInspectorRegistry::setUpWorkspaces() {
    ZIWorkspace::setInspectorDefaultsVersion("6.1C");
    // The colour panel's pattern page; without pencils, the crayon page's bit is masked off.
    const fnd::Value pencils = ZIWorkspace::userDefaults().objectForKey("ColorPaletteShouldIncludePencils");
    // An unset preference counts as yes: the pencils are left out only when the stored value is
    // there and false.
    ZDPatternColorPickerPage::install(pencils.isNull() || ZIWorkspace::userDefaults().boolForKey("ColorPaletteShouldIncludePencils"));
    // The colour panel comes back where the user left it.
    kit::ColorPanel::setSharedFrameAutosaveName("ZDColorPanel");
    // Files keep the row and colours of the pattern palette's colours.
    setPatternColorDescriber([](const draw::Color& color) -> fnd::Value {
        std::optional<draw::Color> fg, bg;
        const long row = ZDPatternColorPicker::indexOfPattern(color, &fg, &bg);
        // A null value tells the caller that the colour is not one of the palette's patterns. Row
        // 0 is refused here as well as by the maker below, so a described row can be turned back
        // into a colour.
        if (row < 1 || !fg || !bg) return {};
        return fnd::Value(fnd::Dictionary{{"row", fnd::Value((long long)row)},
                                          {"foreground", colorPropertyList(*fg)},
                                          {"background", colorPropertyList(*bg)}});
    });
    // Scripts make them again from a row and two colours.
    setPatternColorMaker([](long row, const draw::Color& fg, const draw::Color& bg) -> std::optional<draw::Color> {
        // Valid rows run from 1 to NumberOfRows - 1. Other rows give no colour, so a script's bad
        // number does not reach the table.
        if (row < 1 || row >= ZDPatternColorPicker::NumberOfRows) return std::nullopt;
        return ZDPatternColorPicker::patternColorAtIndex(row, fg, bg);
    });
    ZIWorkspace::setWorkspaceMaker([](std::string name) { return std::make_unique<ZDWorkspace>(std::move(name)); });
}

ZDInspectorRegistry::ZDInspectorRegistry() { setUpWorkspaces(); }

ZDInspectorRegistry::~ZDInspectorRegistry() { fnd::RunLoop::main().cancelPreviousPerformRequests(this); }

ZDInspectorRegistry* ZDInspectorRegistry::inspectorRegistryForMainWindow() {
    // Lives for the process: its windows must not be torn down after the
    // desktop layer in the exit handlers.
    static ZDInspectorRegistry* registry = new ZDInspectorRegistry;
    return registry;
}

ZDWorkspace& ZDInspectorRegistry::workspace() {
    // Made on first use. The migration has to come before loadWithDefaultKey because it writes the
    // very settings that the load then reads; run later, the carried-over layout would not be seen
    // until the next launch.
    if (!workspace_) {
        migrateLandedWorkspace();
        workspace_ = std::make_unique<ZDWorkspace>();
        workspace_->loadWithDefaultKey();
    }
    return static_cast<ZDWorkspace&>(*workspace_);
}

// ---- the document windows

void ZDInspectorRegistry::addDocumentWindow(const ZDShownWindow& window) {
    // An entry can lose its document window while it stays in the list, so the pointer is tested
    // here and again wherever entries are used.
    ZDDocumentWindow* added = window.documentWindow();
    if (!added) return;
    // A window attached to its document again keeps its place.
    for (auto& w : documentWindows_)
        if (w.documentWindow() == added) {
            w = window;
            return;
        }
    documentWindows_.push_back(window);
}

void ZDInspectorRegistry::removeDocumentWindow(const ZDDocumentWindow* window) {
    // Besides the given window this sweeps out entries whose window is already gone, which keeps
    // the list from filling up with dead ones.
    std::erase_if(documentWindows_, [window](const ZDShownWindow& w) {
        return !w.documentWindow() || w.documentWindow() == window;
    });
}

std::vector<ZDShownWindow> ZDInspectorRegistry::documentWindows() const {
    // Being const, it filters into a new list and leaves the dead entries for
    // removeDocumentWindow.
    std::vector<ZDShownWindow> live;
    for (const auto& w : documentWindows_)
        if (w.documentWindow()) live.push_back(w);
    return live;
}

ZDShownWindow ZDInspectorRegistry::mainDocumentWindow() const {
    const std::vector<ZDShownWindow> windows = documentWindows();
    if (windows.empty()) return {};
    // When the main window belongs to no document in the list, the first listed one stands in, so
    // callers get an empty result just when no document window is left.
    if (kit::Window* main = kit::Application::shared().mainWindow())
        for (const auto& w : windows)
            if (w.documentWindow()->window() == main) return w;
    return windows.front();
}

// Hidden windows are passed over, since a new window may well cover the place where they would
// appear. The cascade passed in is not consulted.
std::vector<draw::Rect> ZDInspectorRegistry::windowFramesToAvoidForWindowCascade(ZAWindowCascade&) {
    std::vector<draw::Rect> frames;
    for (const auto& c : controllers_)
        if (c && c->isVisible()) frames.push_back(c->window()->frame());
    for (const auto& w : stencilWindows_)
        if (w && w->isVisible() && w->window()) frames.push_back(w->window()->frame());
    if (browserWindow_ && browserWindow_->isVisible() && browserWindow_->window())
        frames.push_back(browserWindow_->window()->frame());
    return frames;
}

// ---- configurations

const fnd::Value& ZDInspectorRegistry::rulerConfiguration() {
    // Only the ruler's part is filled in: reading it must not reset the
    // workspace's sidebar and floating inspectors.
    if (workspace().rulerConfiguration().isNull()) {
        const fnd::Array ruler = cfg::shippedConfigurations("RulerInspectors");
        // Without a shipped list an empty dictionary is stored. It is not null, so the next call
        // does not look the list up again.
        workspace().setRulerConfiguration(ruler.empty() ? fnd::Value(fnd::Dictionary{}) : ruler.front());
    }
    return workspace().rulerConfiguration();
}

// The ruler's configuration may itself be the containing inspector or a strip with one among its
// tabs; the first such tab is used. A null value means that there is none.
fnd::Value ZDInspectorRegistry::rulerGroupConfiguration() {
    const fnd::Value& c = rulerConfiguration();
    if (!c.isDictionary()) return {};
    if (c["class"].stringValue() == "ZDContainingInspector") return c;
    for (const auto& tab : c["tabs"].arrayValue())
        if (tab.isDictionary() && tab["class"].stringValue() == "ZDContainingInspector") return tab;
    return {};
}

const fnd::Value& ZDInspectorRegistry::sidebarInspectorConfiguration() {
    // Unlike the ruler's reader this loads the whole layout, with its notifications and floating
    // controllers, so a first call from a seemingly harmless query does a lot of work.
    if (workspace().sidebarInspectorConfiguration().isNull()) loadConfigurations();
    return workspace().sidebarInspectorConfiguration();
}

bool ZDInspectorRegistry::hasEmbeddedInspectors() {
    // Nothing loaded yet: the first launch's layout has the sidebar.
    if (workspace().sidebarInspectorConfiguration().isNull()) return true;
    return workspace().hasEmbeddedInspectors();
}

void ZDInspectorRegistry::controllerStartedRunning() {
    loadConfigurations();
    observeConfigurations();
}

void ZDInspectorRegistry::observeConfigurations() {
    // Called from two places, so a second call must do nothing: with the observers doubled, each
    // change would be stored and announced twice.
    if (!observers_.empty()) return;
    auto& center = fnd::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(RulerConfigurationNotification, nullptr, [this](const fnd::Notification& n) {
        rulerConfigurationChanged(n.object, n.userInfo);
    }));
    observers_.push_back(center.addObserver(InfoConfigurationNotification, nullptr, [this](const fnd::Notification& n) {
        infoConfigurationChanged(n.object, n.userInfo);
    }));
    observers_.push_back(center.addObserver(FloatingInfoConfigurationNotification, nullptr,
                                            [this](const fnd::Notification&) { floatingInfoConfigurationChanged(); }));
    // A floating stencil window minimised or brought back is kept so in the
    // workspace, for the next switch and the next launch.
    for (const char* name : {kit::WindowDidMiniaturizeNotification, kit::WindowDidDeminiaturizeNotification})
        observers_.push_back(center.addObserver(name, nullptr, [this](const fnd::Notification& n) {
            // While windows are being restored, their own minimising must not write the half-built
            // list back to the workspace.
            if (restoring_ || !n.object) return;
            auto ours = [&n](const std::shared_ptr<ZDFloatingStencilWindow>& w) {
                return w && w->isWindowLoaded() && w->window() == n.object;
            };
            if (std::any_of(stencilWindows_.begin(), stencilWindows_.end(), ours) || (browserWindow_ && ours(browserWindow_)))
                saveWorkspace();
        }));
}

// Runs in a fixed order: fill the workspace, announce ruler and sidebar, hook up the observers,
// bring back the stencil windows, rebuild the floating controllers. The later steps read what the
// first one stored, so the workspace has to be complete before anything is posted.
void ZDInspectorRegistry::loadConfigurations() {
    ZDWorkspace& ws = workspace();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // A stored layout (an empty sidebar dictionary is the floating one) is used as it is.
    const bool stored = switching_ == 0 && ws.sidebarInspectorConfiguration().isDictionary();
    if (!stored) {
        postWorkspaceWillChange();
        const fnd::Array ruler = cfg::shippedConfigurations("RulerInspectors");
        // Mode 4 has just read a saved workspace, so neither its ruler nor its other parts may be
        // replaced by the shipped ones; such a load merely posts the change notices.
        if (switching_ != 4) ws.setRulerConfiguration(ruler.empty() ? fnd::Value(fnd::Dictionary{}) : ruler.front());
        if (switching_ != 4) {
            const fnd::Array embedded = cfg::shippedConfigurations("EmbeddedInspectors");
            // The parts start out empty and the mode fills one of them. Mode 1 or a first launch
            // puts the first embedded entry in the sidebar, mode 2 floats the whole embedded list,
            // and mode 3 floats the separate tabless list. The empty sidebar dictionary left by 2
            // and 3 then counts as a stored layout on the next plain load.
            fnd::Value sidebar{fnd::Dictionary{}}, floating{fnd::Array{}};
            if (switching_ == 0 || switching_ == 1) {
                if (!embedded.empty() && embedded.front().isDictionary()) sidebar = embedded.front();
            } else if (switching_ == 2) {
                floating = fnd::Value(embedded);
            } else if (switching_ == 3) {
                floating = fnd::Value(cfg::shippedConfigurations("FloatingTabless"));
            }
            ws.setSidebarInspectorConfiguration(std::move(sidebar));
            ws.setFloatingInspectorConfiguration(std::move(floating));
        }
        postWorkspaceDidChange();
    }
    // The null sender marks this as news from a load. The observers store a configuration only
    // when a sender is given, so a loaded one is not written straight back.
    if (!ws.rulerConfiguration().isNull())
        center.post(RulerConfigurationNotification, nullptr, ws.rulerConfiguration());
    if (!ws.sidebarInspectorConfiguration().isNull()) {
        center.post(InfoConfigurationNotification, nullptr, ws.sidebarInspectorConfiguration());
        center.post(UpdateSidebarConfigurationNotification, this, ws.sidebarInspectorConfiguration());
    }
    center.post(ToolConfigurationNotification);
    // Keeps restoreWorkspace from loading a second time when something else, such as the menu, has
    // loaded first.
    loaded_ = true;
    // Whoever loaded first (the Inspectors menu can, before the workspace is
    // restored), the strips' later changes must reach the settings.
    observeConfigurations();
    // Not before restoreWorkspace has run once; until then a load made on behalf of the menu
    // should not open windows.
    if (restoredWindows_) restoreFloatingWindows();
    makeFloatingControllers();
    // The built-in layouts are saved at once. Mode 4 is left to loadWorkspace, which saves after
    // it has shown the windows that were stored as visible.
    if (switching_ >= 1 && switching_ <= 3) saveConfigurations();
    // delayedFloat brings the menu up to date itself, hence the else.
    if (switching_ == 2 || switching_ == 3) delayedFloat();
    else updateInspectorMainMenu();
}

// Replaces all floating controllers by new ones made from the workspace's list, each in a group of
// its own. The windows get their frames here but are not shown; that is left to delayedFloat or
// showControllersStoredVisible.
void ZDInspectorRegistry::makeFloatingControllers() {
    clearAllGroups();
    // Walks a copy because removeInspectorController takes entries out of controllers_.
    // Invalidating the strip first silences a frame report still waiting in the old controller's
    // delayed call.
    for (auto& c : std::vector<std::shared_ptr<ZIInspectorController>>(controllers_)) {
        if (auto* zd = dynamic_cast<ZDInspectorController*>(c.get())) zd->inspector()->invalidate();
        removeInspectorController(c.get());
    }
    const draw::Rect screen = ZAWindowCascade::sharedInstance().screenFrame();
    std::vector<draw::Rect> placed;
    int position = 0;
    for (const auto& d : workspace().floatingInspectorConfiguration().arrayValue()) {
        std::string error;
        std::unique_ptr<ZDTabbedInspector> tabbed = ZDTabbedInspector::makeWithDictionary(d, &error);
        // A bad entry is logged and skipped, and the remaining ones are still built. It uses up no
        // position, since the counter moves on only after a success.
        if (!tabbed) {
            fnd::logf("Exception raised while creating inspector from plist %s: %s", d["class"].stringValue().c_str(),
                      error.c_str());
            continue;
        }
        tabbed->setDefaultOrderingWithinGroup(position++);
        auto controller = std::make_shared<ZDInspectorController>(std::move(tabbed));
        // Without a label the menu name stays the strip's own display name, set by the
        // controller's constructor.
        if (d["label"].isString()) controller->setWorkspaceMenuName(d["label"].stringValue());
        registerInspectorController(controller);
        controller->loadInterface();
        auto group = std::make_unique<ZIInspectorGroup>();
        group->addController(controller.get());
        group->setHasPositionedWindows();
        addExistingGroup(std::move(group));

        kit::Window* window = controller->window();
        draw::Rect frame = window->frame();
        const draw::Rect saved = rectFrom(d["frame"]);
        // Without a usable saved frame the window goes 20 from the right edge, with its origin at
        // the screen's top; the lines below pull it down. On a 1440 by 900 screen at 0,0, a window
        // 260 wide gets x = 1440 - 260 - 20 = 1160.
        if (saved.size.width > 0 && saved.size.height > 0) frame = saved;
        else frame.origin = {screen.origin.x + screen.size.width - frame.size.width - 20,
                             screen.origin.y + screen.size.height};
        // The top edge stays where it was (on the screen); the window grows down.
        const double top = std::min(frame.origin.y + frame.size.height, screen.origin.y + screen.size.height);
        // The saved height is not kept; the tabs decide it. A frame saved at y 500 with height 300
        // has its top at 800, so with a requested height of 350 the new y is 800 - 350 = 450.
        frame.size.height = controller->inspector()->requestedHeight();
        frame.origin.y = top - frame.size.height;
        if (switching_ == 3) {
            // Every palette placed before in this switch, so none hides another.
            frame = ZAWindowCascade::sharedInstance().nextWindowFrameFromStartingFrame(frame, placed);
            placed.push_back(frame);
        }
        window->setFrame(frame, false);
    }
}

void ZDInspectorRegistry::saveConfigurations() {
    ZDWorkspace& ws = workspace();
    // A stencil window counts as open while minimised, although it is not visible then. Closed
    // ones are left out of the list and so do not come back.
    fnd::Array stencils;
    for (auto& w : stencilWindows_)
        if (w->isWindowLoaded() && (w->isVisible() || w->window()->isMiniaturized()))
            stencils.push_back(stencilWindowConfiguration(*w));
    postWorkspaceWillChange();
    takeWindowBarsIntoWorkspace();
    if (browserWindow_) ws.setFloatingStencilBrowserConfiguration(stencilWindowConfiguration(*browserWindow_));
    ws.setFloatingStencilConfiguration(fnd::Value(std::move(stencils)));
    // Asking for the shared panel would create it, so its existence is tested first. If it was not
    // used, the workspace keeps the frame it already had.
    if (kit::ColorPanel::sharedColorPanelExists()) {
        kit::ColorPanel& panel = kit::ColorPanel::shared();
        ws.setColorPanelFrame(panel.frame());
        ws.setColorPanelVisible(panel.isVisible());
    }
    // With false the manager hands over a panel that exists and is not asked to make one; a null
    // answer leaves the stored font panel values alone.
    if (kit::FontPanel* panel = kit::FontManager::shared().fontPanel(false)) {
        ws.setFontPanelFrame(panel->frame());
        ws.setFontPanelVisible(panel->isVisible());
    }
    // Takes the controllers' present state, saves the workspace and refreshes the menu. It must
    // follow the setters above, or their values would miss that save.
    floatingInfoConfigurationChanged();
    // Collects the pointers first because removeExistingGroup changes groups_, which would upset a
    // loop running over it directly.
    for (auto* g : [&] {
             std::vector<ZIInspectorGroup*> copy;
             for (auto& g : groups_) copy.push_back(g.get());
             return copy;
         }())
        if (g->controllers().empty()) removeExistingGroup(g);
    postWorkspaceDidChange();
    saveExistingGroups();
}

void ZDInspectorRegistry::restoreFloatingWindows() {
    ZDWorkspace& ws = workspace();
    const draw::Rect colorFrame = ws.colorPanelFrame();
    if (!isZeroRect(colorFrame)) {
        kit::ColorPanel& panel = kit::ColorPanel::shared();
        // A visible panel is placed and then shown; a hidden one is taken off the screen before it
        // is moved, so the user does not see it jump.
        if (ws.colorPanelVisible()) {
            panel.setFrame(colorFrame, true);
            if (!panel.isVisible()) panel.orderFrontPanel();
        } else {
            if (panel.isVisible()) panel.orderOut();
            panel.setFrame(colorFrame, false);
        }
    }
    const draw::Rect fontFrame = ws.fontPanelFrame();
    if (!isZeroRect(fontFrame)) {
        kit::FontManager& fonts = kit::FontManager::shared();
        // Here true is passed, since a stored frame needs a panel to apply to; saving passes false
        // instead.
        kit::FontPanel* panel = fonts.fontPanel(true);
        if (ws.fontPanelVisible()) {
            panel->setFrame(fontFrame, true);
            if (!panel->isVisible()) fonts.orderFrontFontPanel(nullptr);
        } else {
            if (panel->isVisible()) panel->orderOut();
            panel->setFrame(fontFrame, false);
        }
    }
    const fnd::Array& list = ws.floatingStencilConfiguration().arrayValue();
    while (stencilWindows_.size() > list.size()) {
        stencilWindows_.back()->close();
        stencilWindows_.pop_back();
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Windows and entries are paired by index. If the stencil at that place is the same, the
        // window is kept and just takes over the stored state, which spares the user a close and
        // reopen.
        if (i < stencilWindows_.size() && stencilWindows_[i]->stencilPath() == list[i]["stencil"].stringValue()) {
            stencilWindows_[i]->applyWindowState(list[i]);
            continue;
        }
        auto w = stencilWindowFromConfiguration(list[i]);
        if (!w) continue;
        if (i < stencilWindows_.size()) {
            stencilWindows_[i]->close();
            stencilWindows_[i] = w;
        } else {
            stencilWindows_.push_back(w);
        }
    }
    // The browser window is made only if it was visible or minimised when stored, and one that
    // already exists is left as it is.
    if (!browserWindow_ && ws.floatingStencilBrowserConfiguration().isDictionary() &&
        (cfg::flag(ws.floatingStencilBrowserConfiguration()["visible"], false) ||
         cfg::flag(ws.floatingStencilBrowserConfiguration()["miniature"], false)))
        browserWindow_ = stencilWindowFromConfiguration(ws.floatingStencilBrowserConfiguration());
}

// Writes the dictionary that stencilWindowFromConfiguration and applyWindowState read back, so a
// key changed here has to change there too. The frame is included only once the window has been
// loaded.
fnd::Value ZDInspectorRegistry::stencilWindowConfiguration(ZDFloatingStencilWindow& w) const {
    fnd::Value d{fnd::Dictionary{}};
    d.set("stencil", w.stencilPath());
    d.set("visible", cfg::flagValue(w.isVisible()));
    d.set("collapsed", cfg::flagValue(w.isNavigationCollapsed()));
    if (w.isWindowLoaded()) d.set("frame", rectValue(w.window()->frame()));
    // A minimised window comes back minimised.
    w.addWindowState(d);
    return d;
}

std::shared_ptr<ZDFloatingStencilWindow> ZDInspectorRegistry::stencilWindowFromConfiguration(const fnd::Value& c) {
    const std::string stencil = c["stencil"].stringValue();
    // An entry without a stencil path is the browser window. It is made without the handler that
    // forgets a window on closing, because the registry holds on to it in browserWindow_.
    auto w = makeStencilWindow(stencil, !stencil.empty());
    if (!w) return nullptr;
    w->setNavigationCollapsed(cfg::flag(c["collapsed"], false));
    const draw::Rect frame = rectFrom(c["frame"]);
    // Without a stored frame the window keeps the one it was made with. The window state is
    // applied last, on top of the finished frame.
    if (frame.size.width > 0 && frame.size.height > 0) w->window()->setFrame(frame, false);
    w->applyWindowState(c);
    return w;
}

// Without a document window the set is returned empty, not null, so callers can pass it on
// unchecked.
std::shared_ptr<const ZDShownObjectSet> ZDInspectorRegistry::mainWindowInspection() {
    auto set = std::make_shared<ZDShownObjectSet>();
    if (ZDDocumentWindow* window = mainDocumentWindow().documentWindow()) window->addInspectedObjects(*set);
    return set;
}

// Shows the windows that a switch to a floating layout has just made, then updates the menu and
// saves through visibilityChanged.
void ZDInspectorRegistry::delayedFloat() {
    std::shared_ptr<const ZDShownObjectSet> selection;
    for (auto& base : controllers_) {
        auto* c = static_cast<ZDInspectorController*>(base.get());
        const draw::Rect frame = c->isWindowLoaded() ? c->window()->frame() : draw::Rect{};
        const auto& tabs = c->inspector()->tabIdentifiers();
        // A strip holding nothing but the stencil tab is not shown as an inspector. In mode 3 a
        // real floating stencil window takes its place.
        if (tabs.size() == 1 && tabs.front() == StencilInspectorGroupIdentifier) {
            if (switching_ == 3)
                addFloatingStencil({}, {frame.origin.x, frame.origin.y + frame.size.height}, false, true);
            continue;
        }
        // The point is the window's top left corner, with y growing upwards: a frame at 100,200
        // that is 300 high gives 100,500. Expanding from there leaves the title bar where it was.
        c->setExpanded(true, {frame.origin.x, frame.origin.y + frame.size.height});
        c->orderFront();
        // A window made by the switch has inspected nothing yet: it takes the
        // document window's selection now, not at the next selection change.
        if (!selection) selection = mainWindowInspection();
        // The selection is gathered once and shared by the windows of this switch. A strip that
        // returns false for it is marked for an update instead.
        if (!c->inspector()->inspectSet(selection)) c->inspector()->setNeedsUpdate();
        c->updateInspector();
        c->inspector()->layoutSelectedTabs();
    }
    updateInspectorMainMenu();
    visibilityChanged();
}

void ZDInspectorRegistry::rulerConfigurationChanged(const void* object, const fnd::Value& configuration) {
    // A sender means that a ruler was rearranged and the result must be kept. loadConfigurations
    // posts with a null sender; its configuration came from the workspace and needs no storing.
    if (object) {
        postWorkspaceWillChange();
        workspace().setRulerConfiguration(configuration);
        postWorkspaceDidChange();
        // Kept in the defaults at once, so the next launch finds the arrangement.
        workspace().save();
    }
    // Posted in both cases, so that rulers in other windows follow a load as well as a change.
    fnd::NotificationCenter::defaultCenter().post(InspectorUpdateRulerConfigurationNotification, this);
}

void ZDInspectorRegistry::infoConfigurationChanged(const void* object, const fnd::Value& configuration) {
    // Follows the ruler's rule: a null sender comes from a load and is passed on to the sidebars
    // without being stored again.
    if (object) {
        postWorkspaceWillChange();
        workspace().setSidebarInspectorConfiguration(configuration);
        postWorkspaceDidChange();
        workspace().save();
    }
    fnd::NotificationCenter::defaultCenter().post(UpdateSidebarConfigurationNotification, this, configuration);
    updateInspectorMainMenu();
}

void ZDInspectorRegistry::floatingInfoConfigurationChanged() {
    storeFloatingConfiguration();
    updateInspectorMainMenu();
}

void ZDInspectorRegistry::storeFloatingConfiguration() {
    fnd::Array list;
    // The list keeps the order of controllers_, which showControllersStoredVisible depends on when
    // it has to match entries by position.
    for (auto& c : controllers_) list.push_back(c->configuration());
    postWorkspaceWillChange();
    workspace().setFloatingInspectorConfiguration(fnd::Value(std::move(list)));
    postWorkspaceDidChange();
    workspace().save();
}

// ---- workspaces

std::string ZDInspectorRegistry::defaultWorkspaceName() { return fnd::localizedString("Default Workspace"); }
std::string ZDInspectorRegistry::sidebarDefaultWorkspaceName() { return fnd::localizedString("Sidebar"); }
std::string ZDInspectorRegistry::floatingDefaultWorkspaceName() { return fnd::localizedString("Floating"); }
std::string ZDInspectorRegistry::floatingTablessWorkspaceName() { return fnd::localizedString("Palettes"); }

// Puts the three built-in names in front on each call. A stored list of "Sidebar" and "Mine"
// becomes Sidebar, Floating, Palettes, Mine, and a further call gives the same result.
// loadWorkspace relies on this order, as it recognises the built-in layouts by rows 0 to 2.
std::vector<std::string> ZDInspectorRegistry::sharedWorkspaces() const {
    ZIWorkspace::updateWorkspaces([](std::vector<std::string>& names) {
        // The built-in rows lead; a saved workspace of a built-in name gives way to it.
        const std::vector<std::string> builtIn{sidebarDefaultWorkspaceName(), floatingDefaultWorkspaceName(),
                                               floatingTablessWorkspaceName()};
        std::vector<std::string> saved;
        for (auto& n : names)
            if (std::find(builtIn.begin(), builtIn.end(), n) == builtIn.end()) saved.push_back(std::move(n));
        names = builtIn;
        names.insert(names.end(), saved.begin(), saved.end());
    });
    return ZIWorkspace::sharedWorkspaces();
}

void ZDInspectorRegistry::switchTo(int mode) {
    // The mode has to be set before loadConfigurations and cleared at the end. Left set, it would
    // make the next plain load ignore the stored layout and start again from the shipped lists.
    switching_ = mode;
    workspace().reset();
    clearAllGroups();
    loadConfigurations();
    // Comes after the load because it asks the workspace whether there is a sidebar at all.
    updateDocumentSidebars();
    switching_ = 0;
}

void ZDInspectorRegistry::switchToDefaultWorkspace() { switchTo(1); }
void ZDInspectorRegistry::switchToFloating() { switchTo(2); }
void ZDInspectorRegistry::switchToFloatingTabless() { switchTo(3); }

void ZDInspectorRegistry::loadWorkspace(const std::string& name) {
    const std::vector<std::string> names = sharedWorkspaces();
    if (names.empty()) return;
    // The built-in layouts have no stored dictionary to read; they are built by a switch, so they
    // are dealt with before the lookup below.
    if (name == names[0]) return switchToDefaultWorkspace();
    if (names.size() > 1 && name == names[1]) return switchToFloating();
    if (names.size() > 2 && name == names[2]) return switchToFloatingTabless();
    if (std::find(names.begin(), names.end(), name) == names.end()) return;
    // Tested before anything is changed: a name that is listed but has nothing stored beeps and
    // leaves the current layout standing. A name not in the list returns silently.
    if (ZIWorkspace::storedDictionary(ZIWorkspace::defaultsKeyForWorkspaceName(name)).isNull()) {
        kit::Application::shared().beep();
        return;
    }
    // Mode 4 makes loadConfigurations keep what loadFrom is about to read.
    switching_ = 4;
    postWorkspaceWillChange();
    workspace().loadFrom(name);
    postWorkspaceDidChange();
    clearAllGroups();
    loadConfigurations();
    // Called here as well because loadConfigurations does this only after restoreWorkspace has
    // run. A repeated call finds windows with the same stencils in place and just applies their
    // state.
    restoreFloatingWindows();
    showControllersStoredVisible();
    workspace().save();
    updateDocumentSidebars();
    updateInspectorMainMenu();
    switching_ = 0;
}

void ZDInspectorRegistry::resetToDefaultWorkspace() {
    // The number of floating controllers tells which built-in layout is nearest: two mean the
    // floating one, three or more the palettes, none or one the sidebar.
    if (controllers_.size() == 2) switchToFloating();
    else if (controllers_.size() >= 3) switchToFloatingTabless();
    else switchToDefaultWorkspace();
}

void ZDInspectorRegistry::updateDocumentSidebars() {
    const bool embedded = hasEmbeddedInspectors();
    // The workspace's toolbar and status bar go to every document window too.
    const bool toolbar = workspace().toolbarVisible(), statusBar = workspace().statusbarVisible();
    for (const ZDShownWindow& w : documentWindows())
        if (ZDWindowCommands* commands = w.windowCommands()) {
            // The bars are compared first. For the status bar this is essential, since the command
            // there is a toggle and would hide a bar that is already right.
            commands->setIsShowingInspectorSidebar(embedded);
            if (commands->isToolbarShown() != toolbar) commands->setToolbarShown(toolbar);
            if (commands->isShowingStatusBar() != statusBar) commands->toggleStatusBar(nullptr);
        }
}

void ZDInspectorRegistry::takeWindowBarsIntoWorkspace() {
    // The main document window's bars, else the first document window's.
    ZDWindowCommands* source = mainDocumentWindow().windowCommands();
    // With no document window open the workspace keeps the bar settings it has.
    if (!source) return;
    workspace().setToolbarVisible(source->isToolbarShown());
    workspace().setStatusbarVisible(source->isShowingStatusBar());
}

bool ZDInspectorRegistry::deleteWorkspacesAtRows(std::vector<std::size_t> rows) {
    const std::vector<std::string> names = sharedWorkspaces();
    if (rows.empty()) return false;
    std::sort(rows.begin(), rows.end());
    // After sorting, the lowest row is enough to tell whether a built-in one is among them. If so,
    // nothing is deleted, not even the saved workspaces in the same selection.
    if (rows.front() < numberOfDefaultWorkspaces()) {
        kit::Application::shared().beep();
        return false;
    }
    // Rows are looked up in the names copied above, so removing one does not shift the others.
    // Rows past the end are ignored.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < names.size()) ZIWorkspace::removeWorkspaceWithName(names[*it]);
    updateInspectorMainMenu();
    return true;
}

// ---- floating inspectors

std::vector<std::shared_ptr<ZDInspectorController>> ZDInspectorRegistry::controllers() const {
    std::vector<std::shared_ptr<ZDInspectorController>> list;
    // Controllers of other classes are left out, so the result may be shorter than controllers_
    // and its indices need not agree with it.
    for (const auto& c : controllers_)
        if (auto zd = std::dynamic_pointer_cast<ZDInspectorController>(c)) list.push_back(std::move(zd));
    return list;
}

void ZDInspectorRegistry::showGroup(ZDInspectorController& controller) {
    controller.showGroup();
    // Must follow the change: visibilityChanged saves what the controllers report at that moment
    // and then tells the observers.
    visibilityChanged();
}

void ZDInspectorRegistry::hideGroup(ZDInspectorController& controller) {
    controller.hideGroup();
    visibilityChanged();
}

void ZDInspectorRegistry::showAllInspectors() {
    ZIInspectorRegistry::showAllInspectors();
    visibilityChanged();
}

void ZDInspectorRegistry::hideAllInspectors() {
    ZIInspectorRegistry::hideAllInspectors();
    visibilityChanged();
}

// Returns one group holding the default tabs, in the "MenuName" and "Tabs" form that
// setFloatingInspectorGroups takes; setSidebarConfiguration uses it when neither a sidebar nor a
// floating window would be left.
fnd::Value ZDInspectorRegistry::defaultFloatingInspectorGroups() {
    fnd::Array tabs;
    for (const auto& t : ZDTabbedInspector::defaultTabIdentifiers()) tabs.emplace_back(t);
    fnd::Value group{fnd::Dictionary{}};
    group.set("MenuName", "Inspectors");
    group.set("Tabs", fnd::Value(tabs));
    return fnd::Value(fnd::Array{group});
}

// Translates the short form of groups into full configurations. A group with "MenuName"
// "Inspectors" and two tab names becomes one tabbed inspector with the label "Inspectors" and two
// containing inspectors as its tabs.
void ZDInspectorRegistry::setFloatingInspectorGroups(const fnd::Value& groups) {
    fnd::Array list;
    int n = 0;
    for (const auto& g : groups.arrayValue()) {
        fnd::Array tabs;
        for (const auto& t : g["Tabs"].arrayValue()) {
            if (!t.isString()) continue;
            fnd::Value tab{fnd::Dictionary{}};
            tab.set("class", "ZDContainingInspector");
            tab.set("identifier", t);
            tabs.push_back(std::move(tab));
        }
        // A group left without a usable tab gives no window and takes no number, so the
        // identifiers run .group1, .group2 without gaps.
        if (tabs.empty()) continue;
        fnd::Value d{fnd::Dictionary{}};
        d.set("class", "ZDTabbedInspector");
        d.set("identifier", std::string(CustomWindowIdentifierPrefix) + ".group" + std::to_string(++n));
        d.set("tabs", fnd::Value(std::move(tabs)));
        d.set("height", (long long)ZDInspectorController::Height);
        if (g["MenuName"].isString()) d.set("label", g["MenuName"]);
        list.push_back(std::move(d));
    }
    // Stored before the rebuild, because makeFloatingControllers reads the list from the
    // workspace. The new windows are not shown here.
    workspace().setFloatingInspectorConfiguration(fnd::Value(std::move(list)));
    makeFloatingControllers();
    updateInspectorMainMenu();
    visibilityChanged();
}

void ZDInspectorRegistry::setSidebarConfiguration(fnd::Value configuration) {
    // Null asks for the shipped sidebar, with the default tabs filled in when it lists none. An
    // empty array asks for no sidebar and is stored as the empty dictionary that stands for this
    // elsewhere. Other values are taken as they come.
    if (configuration.isNull()) {
        const fnd::Array embedded = cfg::shippedConfigurations("EmbeddedInspectors");
        configuration = embedded.empty() || !embedded.front().isDictionary() ? fnd::Value(fnd::Dictionary{{"class", "ZDTabbedInspector"}})
                                                                             : embedded.front();
        if (!configuration.contains("tabs")) {
            fnd::Array tabs;
            for (const auto& t : ZDTabbedInspector::defaultTabIdentifiers())
                tabs.push_back(fnd::Value(fnd::Dictionary{{"class", "ZDContainingInspector"}, {"identifier", t}}));
            configuration.set("tabs", fnd::Value(std::move(tabs)));
        }
    } else if (configuration.isArray() && configuration.empty()) {
        configuration = fnd::Value(fnd::Dictionary{});
    }
    postWorkspaceWillChange();
    workspace().setSidebarInspectorConfiguration(configuration);
    postWorkspaceDidChange();
    // A workspace without embedded inspectors needs floating ones.
    if (!workspace().hasEmbeddedInspectors() && controllers_.empty())
        setFloatingInspectorGroups(defaultFloatingInspectorGroups());
    updateInspectorMainMenu();
    fnd::NotificationCenter::defaultCenter().post(UpdateSidebarConfigurationNotification, this, configuration);
}

void ZDInspectorRegistry::setRulerConfiguration(fnd::Value configuration) {
    workspace().setRulerConfiguration(std::move(configuration));
    // The argument has been moved from, so the notice carries the workspace's own value.
    fnd::NotificationCenter::defaultCenter().post(InspectorUpdateRulerConfigurationNotification, this,
                                                  workspace().rulerConfiguration());
}

// ---- floating stencil windows

ZDFloatingStencilWindow* ZDInspectorRegistry::addFloatingStencil(const std::string& stencilPath, draw::Point point,
                                                                  bool collapseNavigation, bool inWorkspace) {
    // Null when no window could be made. Otherwise the registry owns the window and the caller
    // gets a plain pointer, which is good only until the window is closed and forgotten.
    auto controller = makeStencilWindow(stencilPath, true);
    if (!controller) return nullptr;
    controller->setTopLeftBelowPoint(point);
    controller->setNavigationCollapsed(collapseNavigation);
    controller->showWindow();
    // Taken before the move below, which leaves controller empty.
    ZDFloatingStencilWindow* raw = controller.get();
    // A window outside the workspace is kept alive by the registry all the
    // same, but not listed (so it is not reopened with the others).
    if (inWorkspace) stencilWindows_.push_back(std::move(controller));
    else detached_.push_back(std::move(controller));
    visibilityChanged();
    return raw;
}

bool ZDInspectorRegistry::hasVisibleFloatingStencilWindows() const {
    return std::any_of(stencilWindows_.begin(), stencilWindows_.end(), [](auto& w) { return w->isVisible(); });
}

void ZDInspectorRegistry::openFloatingStencilWindows() {
    for (auto& w : stencilWindows_) w->showWindow();
    visibilityChanged();
}

void ZDInspectorRegistry::closeFloatingStencilWindows() {
    for (auto& w : stencilWindows_) w->close();
    visibilityChanged();
}

void ZDInspectorRegistry::toggleFloatingStencilWindows() {
    // One visible window is enough to close them all; they are opened only when none is showing.
    if (hasVisibleFloatingStencilWindows()) closeFloatingStencilWindows();
    else openFloatingStencilWindows();
}

void ZDInspectorRegistry::removeFloatingStencil(ZDFloatingStencilWindow* controller) {
    // The controller may be the caller: it goes once nothing refers to it.
    std::shared_ptr<ZDFloatingStencilWindow> keep;
    // Both lists are searched because a window made outside the workspace is kept in detached_.
    // The reference in keep lasts until the method returns, past the saving and the notice.
    for (auto* list : {&stencilWindows_, &detached_}) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& w) { return w.get() == controller; });
        if (it == list->end()) continue;
        keep = *it;
        list->erase(it);
    }
    if (!keep) return;
    visibilityChanged();
}

std::shared_ptr<ZDFloatingStencilWindow> ZDInspectorRegistry::makeStencilWindow(const std::string& stencilPath,
                                                                                bool forgetWhenClosed) {
    // Without a maker no stencil window can be made, and the null is passed on; the callers test
    // for it.
    if (!stencilWindowMaker_) return nullptr;
    // The registry outlives its windows (it destroys them), so the handler,
    // which only a window of the registry calls, may refer to it.
    std::function<void(ZDFloatingStencilWindow*)> closed;
    // The browser window is made without this handler, so closing it keeps the object, and a later
    // opening shows the same window again.
    if (forgetWhenClosed) closed = [this](ZDFloatingStencilWindow* window) { removeFloatingStencil(window); };
    return stencilWindowMaker_->makeFloatingStencilWindow(stencilPath, std::move(closed));
}

ZDFloatingStencilWindow* ZDInspectorRegistry::openStencilBrowserWindowAtPoint(draw::Point point) {
    if (!browserWindow_) {
        browserWindow_ = makeStencilWindow({}, false);
        if (!browserWindow_) return nullptr;
        // The point places a newly made window; an existing one reappears where the user left it.
        browserWindow_->setTopLeftBelowPoint(point);
    }
    browserWindow_->showWindow();
    visibilityChanged();
    return browserWindow_.get();
}

void ZDInspectorRegistry::openMainFloatingStencilWindow() {
    if (!browserWindow_) return;
    browserWindow_->showWindow();
    visibilityChanged();
}

void ZDInspectorRegistry::closeStencilBrowserWindow() {
    if (!browserWindow_) return;
    browserWindow_->close();
    visibilityChanged();
}

bool ZDInspectorRegistry::isMainStencilWindowOpen() const { return browserWindow_ && browserWindow_->isVisible(); }

void ZDInspectorRegistry::removeAllFloatingWindows() {
    clearAllGroups();
    // Copied for the loop, since removing a controller changes controllers_.
    for (auto& c : std::vector<std::shared_ptr<ZIInspectorController>>(controllers_)) removeInspectorController(c.get());
    for (auto& w : stencilWindows_) w->close();
    for (auto& w : detached_) w->close();
    if (browserWindow_) browserWindow_->close();
    stencilWindows_.clear();
    detached_.clear();
    browserWindow_.reset();
    if (workspace_) workspace().setFloatingInspectorConfiguration(fnd::Value(fnd::Array{}));
    updateInspectorMainMenu();
    visibilityChanged();
}

// ---- the workspace in the user defaults

void ZDInspectorRegistry::migrateLandedWorkspace() {
    fnd::UserDefaults& defaults = ZIWorkspace::userDefaults();
    const fnd::Value old = defaults.objectForKey(WorkspaceDefaultsKey);
    if (old.isNull()) return;
    // Cleared before the remaining tests, so the old entry is looked at just once, whether or not
    // it is carried over.
    defaults.setObject(WorkspaceDefaultsKey, fnd::Value());
    // Settings already present in the newer form win, and an old value that is no dictionary is
    // dropped.
    if (!defaults.objectForKey(ZIWorkspace::inspectorPreference()).isNull() || !old.isDictionary()) return;
    // The first version kept which stencil windows were open; the layout
    // itself was always the sidebar's.
    ZDWorkspace ws;
    const fnd::Array embedded = cfg::shippedConfigurations("EmbeddedInspectors");
    const fnd::Array ruler = cfg::shippedConfigurations("RulerInspectors");
    ws.setRulerConfiguration(ruler.empty() ? fnd::Value(fnd::Dictionary{}) : ruler.front());
    ws.setSidebarInspectorConfiguration(embedded.empty() ? fnd::Value(fnd::Dictionary{}) : embedded.front());
    ws.setFloatingInspectorConfiguration(fnd::Value(fnd::Array{}));
    fnd::Array stencils;
    for (const auto& p : old["StencilWindows"].arrayValue())
        if (p.isString() && !p.stringValue().empty())
            stencils.push_back(fnd::Value(fnd::Dictionary{{"stencil", p}, {"visible", fnd::Value("YES")}}));
    ws.setFloatingStencilConfiguration(fnd::Value(std::move(stencils)));
    // No stencil path is written, and an entry without one is read back as the browser window.
    if (old["StencilBrowserVisible"].boolValue(false))
        ws.setFloatingStencilBrowserConfiguration(fnd::Value(fnd::Dictionary{{"visible", fnd::Value("YES")}}));
    ws.save();
    fnd::logLine("Inspector workspace of the first version carried over");
}

// The lighter counterpart of saveConfigurations: it stores the floating inspectors and stencil
// windows but not the panels or the document windows' bars.
void ZDInspectorRegistry::saveWorkspace() {
    // Visibility changes keep the menu: its item may be the one being chosen.
    storeFloatingConfiguration();
    fnd::Array stencils;
    // Minimised windows are kept too, though not visible; the loaded test comes first so that no
    // window is asked for which does not exist yet.
    for (auto& w : stencilWindows_)
        if (w->isVisible() || (w->isWindowLoaded() && w->window()->isMiniaturized()))
            stencils.push_back(stencilWindowConfiguration(*w));
    workspace().setFloatingStencilConfiguration(fnd::Value(std::move(stencils)));
    if (browserWindow_) workspace().setFloatingStencilBrowserConfiguration(stencilWindowConfiguration(*browserWindow_));
    workspace().save();
}

void ZDInspectorRegistry::restoreWorkspace() {
    // Showing windows below would otherwise save after each step, with the later ones still
    // missing from the list. The flag is cleared before the final call, which saves the finished
    // state once.
    restoring_ = true;
    // From now on loadConfigurations brings the stencil windows back by itself. It is set before
    // the first load so that this load does so too.
    restoredWindows_ = true;
    if (!loaded_) controllerStartedRunning();
    restoreFloatingWindows();
    showControllersStoredVisible();
    restoring_ = false;
    visibilityChanged();
}

void ZDInspectorRegistry::showControllersStoredVisible() {
    const fnd::Array& stored = workspace().floatingInspectorConfiguration().arrayValue();
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
        // Matched by identifier; by position for layouts without identifiers.
        const fnd::Value* d = i < stored.size() ? &stored[i] : nullptr;
        for (const auto& s : stored)
            if (!s["identifier"].stringValue().empty() && s["identifier"].stringValue() == controllers_[i]->inspectorIdentifier())
                d = &s;
        if (d && cfg::flag((*d)["visible"], false)) controllers_[i]->orderFront();
    }
}

void ZDInspectorRegistry::visibilityChanged() {
    // Does nothing during a restore; restoreWorkspace calls this again once it is done. Otherwise
    // the state is saved before the notice goes out, so observers find the workspace up to date.
    if (restoring_) return;
    saveWorkspace();
    fnd::NotificationCenter::defaultCenter().post(InspectorVisibilityDidChangeNotification, this);
}
