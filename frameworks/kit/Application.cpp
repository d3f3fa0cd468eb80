#include "kit/Application.h"
#include "kit/HTTPClient.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "foundation/Files.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "kit/BusyInput.h"
#include "kit/DialogSupport.h"
#include "kit/ModalSessionTime.h"
#include "kit/DocumentController.h"
#include "kit/EventMonitor.h"
#include "kit/Menu.h"
#include "kit/QtBridge.h"
#include "kit/Toolbar.h"
#include "kit/SingleInstance.h"
#include "kit/SystemColors.h"
#include "kit/UserActions.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"
#include "kit/WindowPlacementX11.h"

namespace kit {

struct Application::Impl {
    ApplicationDelegate* delegate = nullptr;
    std::string identifier = "com.zorvworks.zorvdravel";
    std::deque<Event> queue;
    std::optional<Event> current;
    std::vector<Window*> windows;
    std::vector<Window*> order;  // visible, front to back
    Window* key = nullptr;
    Window* previousKey = nullptr;
    Window* main = nullptr;
    std::shared_ptr<Menu> mainMenu;
    Menu* windowsMenu = nullptr;
    std::shared_ptr<fnd::Timer> periodic;
    draw::Point mouse;
    unsigned modifiers = 0;
    // The modifier keys as the newest input event queued reports them: a
    // periodic event queued after it carries them, since what the user
    // held then is still held.
    unsigned heldModifiers = 0;
    std::function<bool()> idle;
    int dispatchDepth = 0;
    bool dispatching = false;
    // An event taken from the queue whose turn has not come yet.
    bool awaitingTurn = false;
    int waitDepth = 0;
    int trackingDepth = 0;  // waits in the event-tracking mode
    short trackingInterruption = 0;  // the subtype of the interruption waiting, 0: none
    // The presses the window system delivered to a window's content, by
    // button (the left, the right, the others), as a wait for their
    // release sees them.
    struct Press {
        bool held = false;           // its release not delivered yet
        bool releaseMadeUp = false;  // kit ended it: the window system's own release is dropped
        bool windowGone = false;     // its window was closed or hidden meanwhile
        bool upOnce = false;         // the X server said at the last ask that the button is up
        Window* window = nullptr;
        int windowNumber = 0;
        int clicks = 1;
    };
    Press presses[3];
    std::chrono::steady_clock::time_point lastPointerAsk{};
    bool endLostPresses(EventMask mask);
    void pressWindowGone(Window* w, bool destroyed);
    bool busyTurn = false;
    bool running = false, terminated = false, active = false, launched = false;
    // Quits whose delegate answered Later, each waiting for its reply (the
    // documents' save questions); a second Quit from another window while
    // the first asks is one more.
    unsigned terminateRepliesPending = 0;
    unsigned long terminateReplies = 0;
    struct Modal {
        Window* window;
        bool stopped = false;
        ModalResponse code = ModalResponseStop;
    };
    std::vector<Modal> modals;
    unsigned presentation = 0;
    int beeps = 0;
    std::atomic<bool> driverScheduled{false};  // set from any thread that wakes the loop
    std::function<void(Window&, const std::function<void(Responder*)>&)> chainExtension;
    std::function<void(const std::function<void(Responder*)>&)> chainTail;

    void wakeDriver();
    void drive();
    // Work that waits until no event is being handled (dialogs::afterEvents),
    // run in a later turn; what the last turn leaves runs when it is over.
    std::vector<std::function<void()>> afterEvents;
    bool afterEventsScheduled = false;
    void runAfterEvents() {
        while (!afterEvents.empty()) {
            std::vector<std::function<void()>> due = std::move(afterEvents);
            afterEvents.clear();
            for (auto& fn : due) fn();
        }
    }
    void eventsOver() {
        if (dispatchDepth > 0 || waitDepth > 0 || afterEvents.empty() || afterEventsScheduled) return;
        afterEventsScheduled = true;
        performLater([this] {
            afterEventsScheduled = false;
            // An event that came meanwhile is still being handled: its end runs them.
            if (dispatchDepth > 0 || waitDepth > 0) return;
            runAfterEvents();
        });
    }
};

static Application* sharedApp = nullptr;

Application& Application::shared() {
    if (!sharedApp) {
        qtbridge::ensureQtApplication();
        sharedApp = new Application;  // lives for the process
    }
    return *sharedApp;
}
bool Application::exists() { return sharedApp != nullptr; }

Application::Application() : d_(std::make_unique<Impl>()) {
    watchSystemColors();
    auto& loop = fnd::RunLoop::main();
    // Every turn ends with a display pass over the windows.
    // What it drew goes to the screen before the work of the next turns
    // (timers already due, panes brought up to date after a change), and
    // before the tool bars that waited for it are validated.
    loop.setDisplayHandler([this] {
        displayWindows(false);
        // Not while its layers animate: their frames come every turn, and
        // Qt's turn between them keeps its own events going.
        for (Window* w : d_->windows)
            if (w->isVisible() && !w->impl().layersAnimating) qtbridge::sendWidgetUpdates(w->nativeWindow());
        validateToolbarsAfterDisplay();
    });
    // Qt drives the run loop (see Impl::drive): a wake-up asks Qt's loop for a pass.
    loop.setWakeupHandler([this] { d_->wakeDriver(); });
}

void Application::Impl::wakeDriver() {
    if (driverScheduled.exchange(true)) return;  // a pass is already asked for
    qtbridge::callSoon([this] {
        driverScheduled = false;
        drive();
    });
}

// One pass of the main run loop from Qt's loop, then the wake-up for the
// next: soon when work is ready, else one precise Qt timer at the earliest
// fire date (rounded up, so it never comes before anything is due). Every
// pass arms it again, and so does every wake-up (a timer or delayed perform
// added or moved), so a timer that fired, a repeating timer's next date or a
// timer that came early never leaves the loop without a wake-up. A nested
// loop (a wait for an event, a dispatch, a modal session, a tracking loop)
// drives the run loop itself; when it returns it wakes the driver.
void Application::Impl::drive() {
    auto& l = fnd::RunLoop::main();
    if (waitDepth > 0 || dispatching) return;
    if (!queue.empty() && !terminated) {
        // Events a nested loop left behind.
        Application::shared().dispatchQueued();
        if (waitDepth > 0 || dispatching) return;
    }
    if (l.hasReadyWork(fnd::DefaultRunLoopMode) || l.hasBeforeDisplayBlocks())
        l.processPending(fnd::DefaultRunLoopMode);
    if (waitDepth > 0 || dispatching) return;
    if (l.hasReadyWork(fnd::DefaultRunLoopMode)) {
        wakeDriver();  // queued during the pass: the next pass, after Qt's own events
        return;
    }
    if (!l.clock()->advancesByItself()) return;  // a manual clock moves only when a test moves it
    if (auto next = l.nextFireDate(fnd::DefaultRunLoopMode))
        qtbridge::scheduleTimer(0, std::max(0.0, *next - l.now()), [this] { drive(); });
}

Application::~Application() = default;

ApplicationDelegate* Application::delegate() const { return d_->delegate; }
void Application::setDelegate(ApplicationDelegate* d) { d_->delegate = d; }
const std::string& Application::identifier() const { return d_->identifier; }
void Application::setIdentifier(std::string id) { d_->identifier = std::move(id); }

// ---- life cycle ---------------------------------------------------------------------

namespace {

// Files go to the shared document controller, which reports failures.
void openFilesWithDocumentController(const std::vector<std::string>& paths) {
    auto& dc = DocumentController::shared();
    for (const auto& path : paths)
        dc.openDocumentWithContentsOfURL(path, true, [](std::shared_ptr<Document>, bool, std::optional<fnd::Error> error) {
            if (error) DocumentController::shared().presentError(*error);
        });
}

// The untitled document of a launch or reopen with nothing to open: the
// delegate may refuse it or make it itself; otherwise the document controller
// opens one of its default type. A program without document types (or one
// whose documents are already open) gets none.
void openUntitledFile(Application& app, ApplicationDelegate* delegate) {
    if (delegate && !delegate->applicationShouldOpenUntitledFile(app)) return;
    if (delegate && delegate->applicationOpenUntitledFile(app)) return;
    auto& dc = DocumentController::shared();
    if (dc.documentTypes().empty() || !dc.documents().empty()) return;
    auto made = dc.openUntitledDocumentAndDisplay(true);
    if (!made) dc.presentError(made.error());
}

// The launcher's actions on the command line (--new-window, --open): what
// File > New and File > Open... do, on the next turn (the panel is modal).
// True when the arguments hold one.
bool performLauncherActions(const std::vector<std::string>& arguments) {
    bool any = false;
    for (const auto& a : arguments) {
        const char* action = a == NewWindowOption ? "newDocument:" : a == OpenOption ? "openDocument:" : nullptr;
        if (!action) continue;
        any = true;
        fnd::RunLoop::main().performOnNextTurn([action] {
            if (!Application::shared().sendAction(Selector(action), nullptr, nullptr)) {
                if (std::string(action) == "newDocument:") DocumentController::shared().newDocument(nullptr);
                else DocumentController::shared().openDocument(nullptr);
            }
        });
    }
    return any;
}

// Command-line arguments: zorvdravel: URLs, file URLs and paths; options are ignored.
void splitArguments(const std::vector<std::string>& arguments, std::vector<std::string>& files,
                    std::vector<std::string>& urls) {
    for (const auto& a : arguments) {
        if (a.empty()) continue;
        if (isApplicationURL(a)) urls.push_back(a);
        else if (a.rfind("file://", 0) == 0) {
            if (std::string path = fnd::pathOfFileURL(a); !path.empty()) files.push_back(path);
        }
        else if (a[0] != '-') files.push_back(a);
    }
}

}  // namespace

void ApplicationDelegate::applicationOpenFiles(Application&, const std::vector<std::string>& paths) {
    openFilesWithDocumentController(paths);
}

void Application::finishLaunching(const std::vector<std::string>& arguments) {
    if (d_->launched) return;
    d_->launched = true;
    auto& nc = fnd::NotificationCenter::defaultCenter();
    nc.post(ApplicationWillFinishLaunchingNotification, this);
    if (d_->delegate) d_->delegate->applicationWillFinishLaunching(*this);
    d_->running = true;
    activate();
    if (d_->delegate) d_->delegate->applicationDidFinishRestoringWindows(*this);
    nc.post(ApplicationDidFinishLaunchingNotification, this);
    if (d_->delegate) d_->delegate->applicationDidFinishLaunching(*this);
    std::vector<std::string> files, urls;
    splitArguments(arguments, files, urls);
    const bool launcherAction = std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) {
                                    return a == NewWindowOption || a == OpenOption;
                                }) != arguments.end();
    if (files.empty() && urls.empty() && !launcherAction) openUntitledFile(*this, d_->delegate);
    else handleArguments(arguments);
}

bool Application::isRunning() const { return d_->running; }

int Application::run(const std::vector<std::string>& arguments) {
    finishLaunching(arguments);
    const int status = d_->terminated ? 0 : qtbridge::execQt();
    endAfterLastTurn();
    return status;
}

// After the last turn, while Qt still runs: later launches are no longer
// answered, and every window still open leaves the desktop. Whoever owns a
// window may destroy it later (the program's objects go at the end of main
// and the exit handlers); nothing of Qt is left for them to tear down.
void Application::endAfterLastTurn() {
    endSingleInstance();
    // Nothing is handled any more: what waited for the events to end goes now.
    d_->runAfterEvents();
    const std::vector<Window*> remaining = d_->windows;
    for (Window* w : remaining) w->impl().destroyDesktopWindow();
    // No turn comes any more: the workers stop now, before the program's
    // objects they draw and read for go at the end of main.
    fnd::OperationQueue::endAllQueues();
    HTTPClient::endAllRequests();
}

void Application::terminate(Object*) {
    const unsigned long repliesBefore = d_->terminateReplies;
    TerminateReply reply = d_->delegate ? d_->delegate->applicationShouldTerminate(*this) : TerminateReply::Now;
    if (reply == TerminateReply::Now) replyToApplicationShouldTerminate(true);
    // Later: pending until the reply, unless the delegate replied already.
    else if (reply == TerminateReply::Later && d_->terminateReplies == repliesBefore) ++d_->terminateRepliesPending;
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (d_->terminateRepliesPending > 0) --d_->terminateRepliesPending;
    ++d_->terminateReplies;
    if (!shouldTerminate || d_->terminated) return;
    // From here on a launch handed over would go to a program that never
    // shows it: the next launch finds no instance and runs its own.
    endSingleInstance();
    fnd::NotificationCenter::defaultCenter().post(ApplicationWillTerminateNotification, this);
    if (d_->delegate) d_->delegate->applicationWillTerminate(*this);
    d_->terminated = true;
    d_->running = false;
    stopPeriodicEvents();
    qtbridge::quitQt();
}

bool Application::hasTerminated() const { return d_->terminated; }

void Application::resumeAfterTermination() {
    if (!d_->terminated) return;
    d_->terminated = false;
    d_->running = d_->launched;
    fnd::OperationQueue::allowNewQueues();
}

bool Application::isAwaitingTerminateReply() const { return d_->terminateRepliesPending > 0; }

void Application::handleArguments(const std::vector<std::string>& arguments) {
    const bool launcherAction = performLauncherActions(arguments);
    std::vector<std::string> files, urls;
    splitArguments(arguments, files, urls);
    if (!files.empty()) {
        if (d_->delegate) d_->delegate->applicationOpenFiles(*this, files);
        else openFilesWithDocumentController(files);
    }
    if (!urls.empty() && d_->delegate) d_->delegate->applicationOpenURLs(*this, urls);
    if (files.empty() && urls.empty() && !launcherAction) reopen();
}

void Application::reopen() {
    bool visible = !orderedWindows().empty();
    if (d_->delegate && !d_->delegate->applicationShouldHandleReopen(*this, visible)) return;
    if (!visible) openUntitledFile(*this, d_->delegate);
}

// ---- activation ---------------------------------------------------------------------

bool Application::isActive() const { return d_->active; }
void Application::activate() {
    if (d_->active) return;
    if (d_->delegate) d_->delegate->applicationWillBecomeActive(*this);
    d_->active = true;
    fnd::NotificationCenter::defaultCenter().post(ApplicationDidBecomeActiveNotification, this);
    if (d_->delegate) d_->delegate->applicationDidBecomeActive(*this);
}
void Application::deactivate() {
    if (!d_->active) return;
    d_->active = false;
    interruptTracking(ApplicationDeactivatedSubtype);
    fnd::NotificationCenter::defaultCenter().post(ApplicationDidResignActiveNotification, this);
    if (d_->delegate) d_->delegate->applicationDidResignActive(*this);
}

// ---- windows ------------------------------------------------------------------------

const std::vector<Window*>& Application::windows() const { return d_->windows; }
std::vector<Window*> Application::orderedWindows() const { return d_->order; }
Window* Application::keyWindow() const { return d_->key; }
Window* Application::previousKeyWindow() const { return d_->previousKey; }
Window* Application::mainWindow() const { return d_->main; }
Window* Application::windowWithNumber(int n) const {
    for (Window* w : d_->windows)
        if (w->windowNumber() == n) return w;
    return nullptr;
}

void Application::addWindow(Window* w) { d_->windows.push_back(w); }

void Application::removeWindow(Window* w) {
    auto& v = d_->windows;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    d_->order.erase(std::remove(d_->order.begin(), d_->order.end(), w), d_->order.end());
    if (d_->key == w) d_->key = nullptr;
    if (d_->previousKey == w) d_->previousKey = nullptr;
    if (d_->main == w) d_->main = nullptr;
    for (auto& m : d_->modals)
        if (m.window == w) {
            m.stopped = true;
            m.code = ModalResponseAbort;
        }
    for (auto& e : d_->queue)
        if (e.window == w) e.window = nullptr;
    if (d_->current && d_->current->window == w) d_->current->window = nullptr;
    d_->pressWindowGone(w, true);
}

void Application::windowOrderChanged(Window* w, bool front) {
    auto& o = d_->order;
    o.erase(std::remove(o.begin(), o.end(), w), o.end());
    if (w->isVisible()) {
        if (front) {
            // In front of the windows of its level and below higher levels.
            auto it = std::find_if(o.begin(), o.end(), [&](Window* x) { return x->level() <= w->level(); });
            o.insert(it, w);
        } else {
            auto it = std::find_if(o.begin(), o.end(), [&](Window* x) { return x->level() < w->level(); });
            o.insert(it, w);
        }
        return;
    }
    d_->pressWindowGone(w, false);
    // Hidden: key and main pass to the frontmost window that can take them.
    if (d_->key == w) {
        d_->key = nullptr;
        w->resignKeyWindow();
        for (Window* x : o)
            if (x->canBecomeKeyWindow()) {
                setKeyWindow(x);
                break;
            }
    }
    if (d_->main == w) {
        d_->main = nullptr;
        w->resignMainWindow();
        for (Window* x : o)
            if (x->canBecomeMainWindow()) {
                setMainWindow(x);
                break;
            }
    }
    // Asked once the closing is over: the window's document leaves the
    // document controller only after its last window.
    if (o.empty() && d_->delegate && d_->running)
        qtbridge::callSoon([this] {
            if (d_->running && orderedWindows().empty() && d_->delegate &&
                d_->delegate->applicationShouldTerminateAfterLastWindowClosed(*this))
                terminate(nullptr);
        });
}

void Application::setKeyWindow(Window* w) {
    if (d_->key == w) return;
    Window* old = d_->key;
    d_->key = w;
    if (old) d_->previousKey = old;
    if (old) interruptTracking();
    if (old) old->resignKeyWindow();
    if (w) w->becomeKeyWindow();
}

void Application::setMainWindow(Window* w) {
    if (d_->main == w) return;
    Window* old = d_->main;
    d_->main = w;
    if (old) old->resignMainWindow();
    if (w) w->becomeMainWindow();
}

// ---- menus --------------------------------------------------------------------------

Menu* Application::mainMenu() const { return d_->mainMenu.get(); }
void Application::setMainMenu(std::shared_ptr<Menu> menu) {
    d_->mainMenu = std::move(menu);
    for (Window* w : d_->windows)
        if (void* widget = w->nativeWindow(); widget && dialogs::carriesMenuBar(*w))
            qtbridge::setWidgetMenuBar(widget, d_->mainMenu.get());
}
double Application::menuBarHeight() const {
    return d_->mainMenu ? qtbridge::menuBarHeight(d_->mainMenu.get()) : 0;
}
Menu* Application::windowsMenu() const { return d_->windowsMenu; }
void Application::setWindowsMenu(Menu* m) { d_->windowsMenu = m; }

// ---- the event queue ----------------------------------------------------------------------

namespace {
// Events whose flags are the keyboard's state when they happened (an enter
// or exit, made up by the platform, may not know it).
bool reportsModifierKeys(const Event& e) {
    if (e.type == EventType::MouseEntered || e.type == EventType::MouseExited) return false;
    return e.isMouseEvent() || e.isKeyEvent() || e.type == EventType::FlagsChanged;
}
}  // namespace

void Application::postEvent(const Event& event, bool atStart) {
    qtbridge::postHeldKeyRelease();  // a key's release stays before what came after it
    Event e = event;
    if (e.window && !e.windowNumber) e.windowNumber = e.window->windowNumber();
    if (e.isMouseEvent() && e.window) d_->mouse = e.window->convertPointToScreen(e.locationInWindow);
    if (!atStart && reportsModifierKeys(e)) d_->heldModifiers = e.modifierFlags;
    if (atStart) d_->queue.push_front(e);
    else d_->queue.push_back(e);
    if (d_->waitDepth == 0 && !d_->dispatching) qtbridge::callSoon([this] { dispatchQueued(); });
}

bool Application::inputIsWaiting() { return exists() && shared().queuedEventCount() > 0; }

std::size_t Application::queuedEventCount() const {
    return d_->queue.size() + (d_->awaitingTurn ? 1 : 0) + (qtbridge::holdsKeyRelease() ? 1 : 0);
}
const Event* Application::currentEvent() const { return d_->current ? &*d_->current : nullptr; }

void Application::setIdleHandler(std::function<bool()> handler) { d_->idle = std::move(handler); }

std::optional<Event> Application::nextEventMatchingMask(EventMask mask, std::optional<double> untilDate,
                                                        std::string_view mode, bool dequeue) {
    auto& loop = fnd::RunLoop::main();
    const bool tracking = mode == fnd::EventTrackingRunLoopMode;
    ++d_->waitDepth;
    d_->trackingDepth += tracking;
    struct Guard {
        Impl& d;
        bool tracking;
        ~Guard() {
            if (tracking && --d.trackingDepth == 0) d.trackingInterruption = 0;
            // The outermost wait is over: Qt's loop drives the run loop again.
            if (--d.waitDepth == 0 && !d.dispatching) d.wakeDriver();
            d.eventsOver();
        }
    } guard{*d_, tracking};
    const std::string modeName(mode);
    int readySpins = 0;
    for (int spins = 0;; ++spins) {
        qtbridge::processQtEvents();
        // Before the queue: the interruption is dropped once this wait is
        // over, and a periodic event queued by the same turn would be taken
        // first.
        if (tracking && d_->trackingInterruption && (mask & EventMasks::ApplicationDefined)) {
            Event e = Event::other(EventType::ApplicationDefined, d_->trackingInterruption);
            if (dequeue) {
                d_->trackingInterruption = 0;
                d_->current = e;
            }
            return e;
        }
        for (auto it = d_->queue.begin(); it != d_->queue.end(); ++it) {
            if (!it->matches(mask)) continue;
            Event e = *it;
            if (dequeue) {
                d_->queue.erase(it);
                d_->current = e;
            }
            return e;
        }
        const double now = loop.now();
        if (untilDate && now >= *untilDate) return std::nullopt;
        if (d_->terminated) return std::nullopt;
        // A wait for the release of a press whose release went elsewhere: it is made up.
        if (d_->endLostPresses(mask)) continue;
        if (loop.hasReadyWork(modeName)) {
            loop.processPending(modeName);
            // On a clock that does not advance, work that keeps coming back
            // (a redraw every turn) would keep the idle handler (the tests'
            // driver) from ever running: after a while it gets its turn.
            if (++readySpins < 64 || loop.clock()->advancesByItself() || !d_->idle) continue;
        }
        readySpins = 0;
        if (!loop.clock()->advancesByItself()) {
            if (d_->idle && d_->idle()) continue;
            std::optional<double> next = loop.nextFireDate(modeName);
            std::optional<double> target = untilDate;
            if (next && (!target || *next < *target)) target = next;
            if (!target) {
                std::fprintf(stderr,
                             "kit: nextEventMatchingMask waits for an event that nothing will post "
                             "(no deadline, no timer in mode %s); answering none\n",
                             modeName.c_str());
                return std::nullopt;
            }
            if (auto* manual = dynamic_cast<fnd::ManualClock*>(loop.clock().get())) manual->setNow(*target);
            else return std::nullopt;
            continue;
        }
        double wait = 0.05;
        if (auto next = loop.nextFireDate(modeName)) wait = std::min(wait, std::max(0.0, *next - now));
        if (untilDate) wait = std::min(wait, std::max(0.0, *untilDate - now));
        qtbridge::waitForQtEvents(wait);
        loop.processPending(modeName);
    }
}

void Application::interruptTracking(short subtype) {
    if (d_->trackingDepth == 0) return;
    // The program's turn being over outweighs a menu or a window of its own.
    if (d_->trackingInterruption != ApplicationDeactivatedSubtype) d_->trackingInterruption = subtype;
}

void Application::discardEventsMatchingMask(EventMask mask, const Event* beforeEvent) {
    auto& q = d_->queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const Event& e) {
                               return e.matches(mask) && (!beforeEvent || e.timestamp < beforeEvent->timestamp);
                           }),
            q.end());
}

namespace {
unsigned long long userActions = 0;

// The event's window if it still exists: an event names a window by pointer
// and number, so a new window made where a freed one was is not taken for it.
Window* listedWindow(const std::vector<Window*>& windows, const Event& e) {
    if (!e.window || std::find(windows.begin(), windows.end(), e.window) == windows.end()) return nullptr;
    if (e.windowNumber && e.window->windowNumber() != e.windowNumber) return nullptr;
    return e.window;
}
int dispatchingUserActions = 0;
}  // namespace
unsigned long long internal::userActionCount() { return userActions; }
bool internal::isDispatchingUserAction() { return dispatchingUserActions > 0; }
bool internal::isTracking() { return Application::shared().impl().trackingDepth > 0; }

// ---- presses whose release went elsewhere ------------------------------------------
//
// A tracking loop waits for the release of its press with no deadline. X
// hands the release to whoever holds the pointer when the button goes up: a
// pop-up menu that took the pointer during the drag, or, once the window of
// the press was unmapped (the press's grab ends with it), the window under
// the pointer. Then it never comes, and the loop would wait for good. While
// a loop waits for the release of a press the window system delivered, kit
// asks the X server at most every 100 ms which buttons are down; a button
// it finds up at two asks in a row (the real release, had it been sent to
// the program, would have come before the second answer), or up at one ask
// after the press's window was closed or hidden, gets its release made up,
// where the pointer was last seen. Off X only the window going away ends
// the press. The window system's own release of that press, should it still
// come, is dropped. Nothing of this happens outside such a wait.

namespace {
int buttonIndex(EventType t) {
    switch (t) {
    case EventType::LeftMouseDown: case EventType::LeftMouseUp: case EventType::LeftMouseDragged: return 0;
    case EventType::RightMouseDown: case EventType::RightMouseUp: case EventType::RightMouseDragged: return 1;
    case EventType::OtherMouseDown: case EventType::OtherMouseUp: case EventType::OtherMouseDragged: return 2;
    default: return -1;
    }
}
constexpr EventType pressTypes[3] = {EventType::LeftMouseDown, EventType::RightMouseDown, EventType::OtherMouseDown};
constexpr EventType releaseTypes[3] = {EventType::LeftMouseUp, EventType::RightMouseUp, EventType::OtherMouseUp};
}  // namespace

void Application::Impl::pressWindowGone(Window* w, bool destroyed) {
    for (Press& p : presses) {
        if (!p.held || p.window != w) continue;
        p.windowGone = true;
        if (destroyed) p.window = nullptr;
    }
}

bool Application::Impl::endLostPresses(EventMask mask) {
    // The presses this wait takes the release of (a wait that takes new
    // presses too, a modal session's, is no tracking loop).
    unsigned awaited = 0;
    for (int i = 0; i < 3; ++i)
        if (presses[i].held && (mask & eventMaskFromType(releaseTypes[i])) &&
            !(mask & eventMaskFromType(pressTypes[i])))
            awaited |= 1u << i;
    if (!awaited) return false;
    auto shown = [this](const Press& p) {
        return p.window && std::find(windows.begin(), windows.end(), p.window) != windows.end() &&
               p.window->windowNumber() == p.windowNumber && p.window->isVisible();
    };
    unsigned lost = 0;
    if (!x11::isAvailable()) {
        for (int i = 0; i < 3; ++i)
            if ((awaited & (1u << i)) && presses[i].windowGone && !shown(presses[i])) lost |= 1u << i;
    } else {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPointerAsk < std::chrono::milliseconds(100)) return false;
        lastPointerAsk = now;
        unsigned down = 0;
        if (!x11::pointerButtonsDown(down)) return false;
        for (int i = 0; i < 3; ++i) {
            if (!(awaited & (1u << i))) continue;
            Press& p = presses[i];
            if (down & (1u << i)) {
                p.upOnce = false;
                continue;
            }
            if (p.upOnce || (p.windowGone && !shown(p))) lost |= 1u << i;
            else p.upOnce = true;
        }
    }
    if (!lost) return false;
    for (int i = 0; i < 3; ++i) {
        if (!(lost & (1u << i))) continue;
        Press& p = presses[i];
        Window* w = p.window && std::find(windows.begin(), windows.end(), p.window) != windows.end() &&
                            p.window->windowNumber() == p.windowNumber
                        ? p.window
                        : nullptr;
        const int clicks = p.clicks;
        p = Press{};
        p.releaseMadeUp = true;
        Event e = Event::mouse(releaseTypes[i], w ? w->convertPointFromScreen(mouse) : mouse, w, heldModifiers, clicks);
        if (i == 2) e.buttonNumber = 2;
        Application::shared().postEvent(e);
    }
    return true;
}

bool internal::takeWindowSystemMouseEvent(const Event& e) {
    Application::Impl& d = Application::shared().impl();
    if (e.type == EventType::MouseMoved) {
        // No button held: no release of an earlier press is on its way.
        for (auto& p : d.presses) p.releaseMadeUp = false;
        return true;
    }
    const int i = buttonIndex(e.type);
    if (i < 0) return true;
    Application::Impl::Press& p = d.presses[i];
    if (e.type == pressTypes[i]) {
        p = Application::Impl::Press{};
        p.held = true;
        p.window = e.window;
        p.windowNumber = e.window ? e.window->windowNumber() : 0;
        p.clicks = e.clickCount;
        return true;
    }
    if (e.type == releaseTypes[i]) {
        const bool madeUp = p.releaseMadeUp;
        p = Application::Impl::Press{};
        return !madeUp;
    }
    return true;
}

void internal::performMenuChoice(unsigned modifierFlags, const std::function<void()>& perform) {
    Application::Impl& d = Application::shared().impl();
    // Chosen from a menu that an event's handling opened (a context menu):
    // that handling goes on with its own event afterwards.
    std::optional<Event> outer;
    if (d.dispatchDepth > 0) outer = d.current;
    Event e = Event::other(EventType::ApplicationDefined);
    e.modifierFlags = modifierFlags;
    d.current = e;
    ++d.dispatchDepth;
    perform();
    --d.dispatchDepth;
    if (outer) d.current = outer;
    d.eventsOver();
}

void internal::performNativeKey(const Event& key, const std::function<void()>& perform) {
    Application::Impl& d = Application::shared().impl();
    std::optional<Event> outer;
    if (d.dispatchDepth > 0) outer = d.current;
    d.current = key;
    ++d.dispatchDepth;
    perform();
    --d.dispatchDepth;
    if (outer) {
        // The handling may have closed the outer event's window.
        outer->window = listedWindow(d.windows, *outer);
        d.current = outer;
    }
    d.eventsOver();
}

void internal::performNativePress(const Event& press, const std::function<void()>& perform) {
    ++userActions;
    ++dispatchingUserActions;
    performNativeKey(press, perform);
    --dispatchingUserActions;
}

void dialogs::afterEvents(std::function<void()> fn) {
    Application::Impl& d = Application::shared().impl();
    d.afterEvents.push_back(std::move(fn));
    d.eventsOver();
}

namespace {
struct LocalMonitor {
    EventMonitorId id;
    EventMask mask;
    EventMonitorHandler handler;
};
std::vector<LocalMonitor>& localMonitors() {
    static std::vector<LocalMonitor> monitors;
    return monitors;
}
// False when a monitor dropped the event.
bool passLocalMonitors(const Event& e) {
    if (localMonitors().empty()) return true;
    const EventMask bit = eventMaskFromType(e.type);
    std::vector<EventMonitorId> ids;
    for (const LocalMonitor& m : localMonitors())
        if (m.mask & bit) ids.push_back(m.id);
    for (EventMonitorId id : ids) {
        auto& all = localMonitors();
        auto it = std::find_if(all.begin(), all.end(), [id](const LocalMonitor& m) { return m.id == id; });
        if (it == all.end()) continue;  // removed by an earlier handler
        EventMonitorHandler handler = it->handler;  // it may remove itself
        if (!handler(e)) return false;
    }
    return true;
}
}  // namespace

EventMonitorId addLocalMonitorForEvents(EventMask mask, EventMonitorHandler handler) {
    static EventMonitorId last = 0;
    localMonitors().push_back({++last, mask, std::move(handler)});
    return last;
}

void removeMonitor(EventMonitorId monitor) {
    auto& all = localMonitors();
    all.erase(std::remove_if(all.begin(), all.end(), [monitor](const LocalMonitor& m) { return m.id == monitor; }),
              all.end());
}

void Application::sendEvent(const Event& event) {
    Event e = event;
    e.window = listedWindow(d_->windows, e);
    // Nothing reaches a closed window's views: their document may be gone.
    if (e.window && e.window->impl().closed) return;
    if (!passLocalMonitors(e)) return;
    const bool action = e.type == EventType::KeyDown || e.type == EventType::LeftMouseDown ||
                        e.type == EventType::RightMouseDown || e.type == EventType::OtherMouseDown;
    if (action) ++userActions;
    struct Dispatching {
        bool on;
        explicit Dispatching(bool action) : on(action) { dispatchingUserActions += on; }
        ~Dispatching() { dispatchingUserActions -= on; }
    } dispatching(action);
    Window* w = e.window;
    if (e.type == EventType::KeyDown && (e.modifierFlags & EventModifierFlags::Command)) {
        Window* target = w ? w : d_->key;
        if (target && target->performKeyEquivalent(e)) return;
        if (d_->mainMenu && d_->mainMenu->performKeyEquivalent(e)) return;
    }
    if (e.isKeyEvent() || e.type == EventType::FlagsChanged) {
        if (!w) w = d_->key;
    }
    if (e.type == EventType::FlagsChanged) d_->modifiers = e.modifierFlags;
    if (!d_->modals.empty()) {
        Window* modal = d_->modals.back().window;
        if (w && w != modal && w->sheetParent() != modal) {
            if (e.type == EventType::LeftMouseDown || e.type == EventType::KeyDown) beep();
            return;
        }
    }
    if (w) w->sendEvent(e);
}

void Application::dispatchQueued() {
    if (d_->dispatching || d_->waitDepth > 0) return;  // a nested loop takes the events itself
    d_->dispatching = true;
    auto& loop = fnd::RunLoop::main();
    while (!d_->queue.empty() && !d_->terminated) {
        Event e = d_->queue.front();
        d_->queue.pop_front();
        // Each outermost event is dispatched in a turn of its own, so the
        // undo managers close their automatic group right after it.
        bool done = false;
        d_->awaitingTurn = true;
        loop.performOnNextTurn(
            [this, e, &done]() mutable {
                done = true;
                d_->awaitingTurn = false;
                // Work that ran before this turn may have closed the event's
                // window: an event of a window gone goes on as one of no
                // window; one of a window closed but not yet released (a
                // document window lives on until a later turn) is dropped.
                e.window = listedWindow(d_->windows, e);
                if (e.window && e.window->impl().closed) return;
                d_->current = e;
                ++d_->dispatchDepth;
                sendEvent(e);
                --d_->dispatchDepth;
                d_->eventsOver();
            },
            fnd::DefaultRunLoopMode);
        while (!done) loop.processPending(fnd::DefaultRunLoopMode);
    }
    d_->dispatching = false;
    if (d_->waitDepth == 0) d_->wakeDriver();
}

void Application::processEvents() {
    auto& loop = fnd::RunLoop::main();
    for (int guard = 0; guard < 100000; ++guard) {
        qtbridge::processQtEvents();
        bool any = false;
        if (!d_->queue.empty() && !d_->dispatching && d_->waitDepth == 0) {
            dispatchQueued();
            any = true;
        }
        if (loop.hasReadyWork(fnd::DefaultRunLoopMode)) {
            loop.processPending(fnd::DefaultRunLoopMode);
            any = true;
        }
        if (!any) break;
    }
    displayWindows(true);
}

void Application::displayWindows(bool visibleOnly) {
    // A window's drawing may open or close windows: walk a copy and skip the
    // ones gone meanwhile.
    const std::vector<Window*> windows = d_->windows;
    for (Window* w : windows) {
        if (std::find(d_->windows.begin(), d_->windows.end(), w) == d_->windows.end()) continue;
        if (w->isVisible() || (!visibleOnly && w->viewsNeedDisplay())) w->displayIfNeeded();
    }
}

void Application::runFor(double seconds) {
    auto& loop = fnd::RunLoop::main();
    const double end = loop.now() + seconds;
    auto* manual = dynamic_cast<fnd::ManualClock*>(loop.clock().get());
    processEvents();
    if (!manual) return;
    while (auto next = loop.nextFireDate(fnd::DefaultRunLoopMode)) {
        if (*next > end) break;
        if (*next > loop.now()) manual->setNow(*next);
        processEvents();
    }
    if (loop.now() < end) manual->setNow(end);
    processEvents();
}

void Application::startPeriodicEvents(double delay, double period) {
    stopPeriodicEvents();
    auto& loop = fnd::RunLoop::main();
    auto timer = fnd::Timer::create(period > 0 ? period : delay, period > 0, [this](fnd::Timer&) {
        for (auto& e : d_->queue)
            if (e.type == EventType::Periodic) return;  // one at a time
        Event e = Event::other(EventType::Periodic);
        e.window = d_->key;
        e.modifierFlags = d_->heldModifiers;
        d_->queue.push_back(e);
    });
    timer->setFireDate(loop.now() + delay);
    loop.addTimer(timer, fnd::CommonModes);
    d_->periodic = timer;
}

void Application::stopPeriodicEvents() {
    if (d_->periodic) d_->periodic->invalidate();
    d_->periodic.reset();
    discardEventsMatchingMask(EventMasks::Periodic);
}

draw::Point Application::mouseLocation() const { return d_->mouse; }
void Application::setMouseLocation(draw::Point p) { d_->mouse = p; }
unsigned Application::currentModifierFlags() const { return d_->modifiers; }
unsigned Application::pressedMouseButtons() const { return qtbridge::heldMouseButtons(); }

// ---- actions ------------------------------------------------------------------------------

std::vector<Responder*> Application::responderChainForAction() const {
    std::vector<Responder*> chain;
    auto add = [&](Responder* r) {
        if (r && std::find(chain.begin(), chain.end(), r) == chain.end()) chain.push_back(r);
    };
    auto windowChain = [&](Window* w) {
        if (!w) return;
        // A chain that comes back round without reaching its window ends
        // where it meets itself.
        std::vector<Responder*> walked;
        for (Responder* r = w->firstResponder(); r; r = r->nextResponder()) {
            if (std::find(walked.begin(), walked.end(), r) != walked.end()) break;
            walked.push_back(r);
            add(r);
            if (r == w) break;
        }
        add(w);
        add(dynamic_cast<Responder*>(w->delegate()));
        if (d_->chainExtension) d_->chainExtension(*w, add);
    };
    windowChain(d_->key);
    if (d_->main != d_->key) windowChain(d_->main);
    add(const_cast<Application*>(this));
    add(dynamic_cast<Responder*>(d_->delegate));
    if (d_->chainTail) d_->chainTail(add);
    return chain;
}

void Application::setResponderChainTail(std::function<void(const std::function<void(Responder*)>&)> tail) {
    d_->chainTail = std::move(tail);
}

void Application::setResponderChainExtension(
    std::function<void(Window&, const std::function<void(Responder*)>&)> extension) {
    d_->chainExtension = std::move(extension);
}

Responder* Application::targetForAction(Selector sel) const {
    if (!sel) return nullptr;
    for (Responder* r : responderChainForAction())
        if (r->respondsTo(sel)) return r;
    return nullptr;
}

Responder* Application::targetForAction(Selector sel, Responder* target, Object*) const {
    if (target) return target->respondsTo(sel) ? target : nullptr;
    return targetForAction(sel);
}

bool Application::sendAction(Selector sel, Responder* target, Object* sender) {
    Responder* r = targetForAction(sel, target, sender);
    if (!r) return false;
    return r->perform(sel, sender);
}

// ---- modal sessions -----------------------------------------------------------------------------

ModalResponse Application::runModalForWindow(Window* window) {
    if (!window) return ModalResponseAbort;
    detail::ModalSessionScope session;
    d_->modals.push_back({window});
    const std::size_t level = d_->modals.size();
    window->makeKeyAndOrderFront(nullptr);
    for (;;) {
        if (d_->modals.size() < level) break;
        if (d_->modals[level - 1].stopped) break;
        auto e = nextEventMatchingMask(EventMasks::Any, std::nullopt, fnd::ModalPanelRunLoopMode, true);
        if (!e) {
            if (d_->modals.size() >= level && !d_->modals[level - 1].stopped) {
                std::fprintf(stderr, "kit: a modal session for window \"%s\" was never answered; aborting it\n",
                             window->title().c_str());
                d_->modals[level - 1].stopped = true;
                d_->modals[level - 1].code = ModalResponseAbort;
            }
            break;
        }
        sendEvent(*e);
    }
    ModalResponse code = d_->modals.size() >= level ? d_->modals[level - 1].code : ModalResponseAbort;
    if (d_->modals.size() >= level) d_->modals.resize(level - 1);
    return code;
}

void Application::stopModal() { stopModalWithCode(ModalResponseStop); }
void Application::stopModalWithCode(ModalResponse code) {
    if (d_->modals.empty()) return;
    d_->modals.back().stopped = true;
    d_->modals.back().code = code;
}
void Application::abortModal() { stopModalWithCode(ModalResponseAbort); }
Window* Application::modalWindow() const { return d_->modals.empty() ? nullptr : d_->modals.back().window; }

// ---- busy work ----------------------------------------------------------------------------------

namespace {
constexpr EventMask UserInputMask =
    EventMasks::LeftMouseDown | EventMasks::LeftMouseUp | EventMasks::RightMouseDown | EventMasks::RightMouseUp |
    EventMasks::OtherMouseDown | EventMasks::OtherMouseUp | EventMasks::MouseMoved | EventMasks::LeftMouseDragged |
    EventMasks::RightMouseDragged | EventMasks::OtherMouseDragged | EventMasks::KeyDown | EventMasks::KeyUp |
    EventMasks::FlagsChanged | EventMasks::ScrollWheel | EventMasks::Rotate | EventMasks::Magnify |
    EventMasks::Swipe | EventMasks::BeginGesture | EventMasks::EndGesture;
}  // namespace

namespace {
int busyWorkDepth = 0;
}
BusyWork::BusyWork() { ++busyWorkDepth; }
BusyWork::~BusyWork() { --busyWorkDepth; }
bool BusyWork::isRunning() { return busyWorkDepth > 0; }

bool isInBusyTurn() { return Application::exists() && Application::shared().impl().busyTurn; }

void processInputWhileBusy(Window* window, const std::function<bool(const Event&)>& handle) {
    Application& app = Application::shared();
    Application::Impl* d_ = &app.impl();
    if (d_->busyTurn || d_->waitDepth > 0 || d_->terminated) return;
    d_->busyTurn = true;
    // As in a wait for events: the callbacks Qt's loop holds for kit (the
    // queue's dispatch, the run loop's driver) do nothing meanwhile.
    ++d_->waitDepth;
    if (window && std::find(d_->windows.begin(), d_->windows.end(), window) == d_->windows.end()) window = nullptr;
    qtbridge::processQtEventsHoldingInput(window ? window->impl().widget : nullptr);
    std::vector<Event> input;
    for (auto it = d_->queue.begin(); it != d_->queue.end();) {
        if (it->matches(UserInputMask)) {
            input.push_back(*it);
            it = d_->queue.erase(it);
        } else {
            ++it;
        }
    }
    for (const Event& e : input) {
        if (e.type == EventType::FlagsChanged) d_->modifiers = e.modifierFlags;
        if (window && e.window == window && handle && handle(e)) continue;
        if (e.type == EventType::LeftMouseDown || e.type == EventType::RightMouseDown || e.type == EventType::KeyDown)
            app.beep();
    }
    // The windows redraw what changed (a window's drawing may close others).
    const std::vector<Window*> windows = d_->windows;
    for (Window* w : windows)
        if (std::find(d_->windows.begin(), d_->windows.end(), w) != d_->windows.end() && w->isVisible())
            w->displayIfNeeded();
    --d_->waitDepth;
    d_->busyTurn = false;
    d_->eventsOver();
    // Qt's loop drives kit again once the work is over.
    if (d_->waitDepth == 0 && !d_->dispatching) d_->wakeDriver();
}

void qtbridge::sendQtPostedEventsHoldingKit() {
    Application::Impl* d_ = Application::exists() ? &Application::shared().impl() : nullptr;
    if (d_) ++d_->waitDepth;
    // Widgets' polish and layout, and the geometry they settle; the repaints
    // Qt has posted wait with kit's pass.
    for (int round = 0; round < 2; ++round)
        for (QEvent::Type type : {QEvent::PolishRequest, QEvent::ChildAdded, QEvent::ChildPolished,
                                  QEvent::LayoutRequest, QEvent::MetaCall, QEvent::Move, QEvent::Resize})
            QCoreApplication::sendPostedEvents(nullptr, type);
    if (!d_) return;
    // As after a wait for events: Qt's loop drives kit again.
    if (--d_->waitDepth == 0 && !d_->dispatching) d_->wakeDriver();
}

// ---- presentation ------------------------------------------------------------------------------

unsigned Application::presentationOptions() const { return d_->presentation; }
void Application::setPresentationOptions(unsigned options) { d_->presentation = options; }
void Application::beep() {
    ++d_->beeps;
    qtbridge::beep();
}
int Application::beepCount() const { return d_->beeps; }

}  // namespace kit
