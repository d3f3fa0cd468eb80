#pragma once
// kit::Application: the shared application object, its one event queue, the
// responder chain's end, modal sessions and the launch/terminate flow.
//
// Events. Qt's input is translated into kit::Events appended to one queue;
// dispatch takes them from the front: each outermost event is dispatched in
// its own turn of the main run loop, so the undo managers close their
// automatic group after it (one event, one undo step). A nested tracking loop
// takes events from the same queue with nextEventMatchingMask, running the
// run loop in its mode meanwhile (timers of the default mode wait).
//
// Time in tests. Under a run-loop clock that does not advance by itself (the
// manual clock), a wait with nothing to do moves the clock straight to the
// next timer or to the deadline, so tracking loops, periodic events and
// timeouts run deterministically. A wait that nothing could ever end (no
// deadline, no timer, no event) is reported on stderr and answers no event,
// instead of hanging the test.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/Responder.h"

namespace kit {

class Application;
class Menu;
class Window;

enum class TerminateReply { Cancel = 0, Now = 1, Later = 2 };

// Responses of modal sessions, alerts and panels.
using ModalResponse = long;
inline constexpr ModalResponse ModalResponseOK = 1;
inline constexpr ModalResponse ModalResponseCancel = 0;
inline constexpr ModalResponse ModalResponseStop = -1000;
inline constexpr ModalResponse ModalResponseAbort = -1001;
inline constexpr ModalResponse ModalResponseContinue = -1002;
inline constexpr ModalResponse AlertFirstButtonReturn = 1000;
inline constexpr ModalResponse AlertSecondButtonReturn = 1001;
inline constexpr ModalResponse AlertThirdButtonReturn = 1002;

// Runs fn in a later turn of the main run loop, in any mode (so also while a
// modal session or a tracking loop runs): how a sheet's completion hands on
// work that must wait until the sheet is gone.
void performLater(std::function<void()> fn);

// Notifications posted on the default centre with the application as object.
inline constexpr const char* ApplicationWillFinishLaunchingNotification = "ApplicationWillFinishLaunchingNotification";
inline constexpr const char* ApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationDidResignActiveNotification = "ApplicationDidResignActiveNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(Application&) {}
    virtual void applicationDidFinishLaunching(Application&) {}
    virtual void applicationDidFinishRestoringWindows(Application&) {}
    // Asked at launch and on reopen when there is nothing to open. The
    // document controller then opens an untitled document of its default
    // type, unless the program has no document types or a document is open.
    virtual bool applicationShouldOpenUntitledFile(Application&) { return true; }
    // Opens the untitled document itself; false lets the document controller do it.
    virtual bool applicationOpenUntitledFile(Application&) { return false; }
    // The dock/launcher asked to reopen; true lets the default (an untitled
    // document when no window is visible) happen.
    virtual bool applicationShouldHandleReopen(Application&, bool /*hasVisibleWindows*/) { return true; }
    virtual void applicationWillBecomeActive(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationDidResignActive(Application&) {}
    virtual TerminateReply applicationShouldTerminate(Application&) { return TerminateReply::Now; }
    virtual bool applicationShouldTerminateAfterLastWindowClosed(Application&) { return false; }
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationOpenURLs(Application&, const std::vector<std::string>& /*urls*/) {}
    // Files to open; the default hands each to the document controller
    // (openDocumentWithContentsOfURL, displayed; failures presented). Without
    // a delegate files go to the controller the same way.
    virtual void applicationOpenFiles(Application&, const std::vector<std::string>& paths);
};

// Presentation options (a bit set).
namespace PresentationOptions {
inline constexpr unsigned Default = 0;
inline constexpr unsigned AutoHideDock = 1 << 0;
inline constexpr unsigned HideDock = 1 << 1;
inline constexpr unsigned AutoHideMenuBar = 1 << 2;
inline constexpr unsigned HideMenuBar = 1 << 3;
inline constexpr unsigned FullScreen = 1 << 10;
inline constexpr unsigned AutoHideToolbar = 1 << 11;
}  // namespace PresentationOptions

class Application : public Responder {
public:
    // The shared application (made on first use, together with Qt's
    // application object when there is none yet).
    static Application& shared();
    static bool exists();

    ApplicationDelegate* delegate() const;
    void setDelegate(ApplicationDelegate* d);  // non-owning

    // The program's identifier ("com.zorvworks.zorvdravel" unless set): names
    // the single-instance socket.
    const std::string& identifier() const;
    void setIdentifier(std::string id);

    // ---- life cycle
    // Parses arguments (files and URLs), sends will/did finish launching,
    // then opens the files and URLs (or asks for an untitled document).
    void finishLaunching(const std::vector<std::string>& arguments = {});
    bool isRunning() const;
    // finishLaunching, then Qt's event loop until terminate. Answers the exit
    // status. Before it returns, every window still open leaves the desktop
    // (its Qt window is destroyed, without the delegate's close), so none is
    // torn down after Qt by the owners that go later.
    int run(const std::vector<std::string>& arguments = {});
    // Asks the delegate whether to quit; quits (will-terminate, then Qt's
    // loop ends) when it answers Now. Later waits for replyToApplicationShouldTerminate.
    void terminate(Object* sender = nullptr);
    // Whether a quit waits for the delegate's reply (it answered Later).
    bool isAwaitingTerminateReply() const;
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    bool hasTerminated() const;
    // Undoes the end of a terminated application so that it runs again:
    // events are handled, run() enters the loop, and operation queues made
    // from now on work. For a process that runs the loop more than once (a
    // test program runs many tests in one process); a program terminates
    // once.
    void resumeAfterTermination();
    // Opening requests coming from the command line or another launch.
    void handleArguments(const std::vector<std::string>& arguments);
    // The reopen request (activation of a running instance with nothing to open).
    void reopen();
    // True when this process is the session's instance (it then receives later
    // launches' files and URLs through handleArguments); false when another
    // instance took the arguments, and this process should exit.
    bool becomeSingleInstance(const std::vector<std::string>& arguments);


    // ---- activation
    bool isActive() const;
    void activate();
    void deactivate();

    // ---- windows
    const std::vector<Window*>& windows() const;     // in creation order
    std::vector<Window*> orderedWindows() const;     // visible windows, front to back
    Window* keyWindow() const;
    Window* mainWindow() const;
    // The window that was key before the key window (null once it is gone).
    Window* previousKeyWindow() const;
    Window* windowWithNumber(int number) const;

    // ---- menus
    Menu* mainMenu() const;
    void setMainMenu(std::shared_ptr<Menu> menu);
    // The height of the menu bar that titled windows carry above their
    // toolbar and content area (0 without a main menu).
    double menuBarHeight() const;
    Menu* windowsMenu() const;
    void setWindowsMenu(Menu* menu);

    // ---- the event queue
    void postEvent(const Event& event, bool atStart = false);
    // The next event matching mask, waiting (running the run loop in mode)
    // until untilDate on the run loop clock (none: no limit; a date in the
    // past: only what is queued now). With dequeue false the event stays queued.
    std::optional<Event> nextEventMatchingMask(EventMask mask, std::optional<double> untilDate,
                                               std::string_view mode = fnd::EventTrackingRunLoopMode,
                                               bool dequeue = true);
    // Ends the tracking loops that take more than their own press (a line drawn
    // click by click): while one waits with ApplicationDefined in its mask, its
    // next wait answers an ApplicationDefined event of the subtype given. Kit
    // calls it with TrackingInterruptedSubtype when a menu opens or another
    // window becomes key, and with ApplicationDeactivatedSubtype when the
    // application resigns active (the desktop turned to another program),
    // which a later interruption before the answer does not replace; outside
    // such a wait it does nothing.
    void interruptTracking(short subtype = TrackingInterruptedSubtype);
    static constexpr short TrackingInterruptedSubtype = 1;
    static constexpr short ApplicationDeactivatedSubtype = 2;
    static bool isTrackingInterruption(const Event& e) {
        return e.type == EventType::ApplicationDefined &&
               (e.subtype == TrackingInterruptedSubtype || e.subtype == ApplicationDeactivatedSubtype);
    }
    // Removes the queued events matching mask that came before (timestamp <) beforeEvent's.
    void discardEventsMatchingMask(EventMask mask, const Event* beforeEvent = nullptr);
    // The events not yet handled: those queued and one taken from the queue
    // that waits for its own turn.
    std::size_t queuedEventCount() const;
    // Whether an application exists and has input waiting: work that can wait
    // for a later turn asks this to let a key or a click go first.
    static bool inputIsWaiting();
    // The event being dispatched (or last taken by a tracking loop).
    const Event* currentEvent() const;
    // Dispatches one event (key equivalents to the main menu, then the window).
    virtual void sendEvent(const Event& event);

    // Runs the queue and the run loop (default mode) until nothing is left
    // to do now. Tests call this after posting events.
    void processEvents();
    // processEvents, then, with a manual clock, moves the clock to each
    // following timer fire date up to seconds ahead, processing as it goes.
    void runFor(double seconds);
    // Called while a wait under the manual clock has nothing to do: may post
    // events (answer true) so that a test can feed a tracking loop.
    void setIdleHandler(std::function<bool()> handler);

    // Periodic events: queued as EventType::Periodic after delay, then every
    // period (one at a time: none is added while one is still queued).
    void startPeriodicEvents(double delay, double period);
    void stopPeriodicEvents();

    // Pointer location in screen coordinates (bottom-left origin), outside the event stream.
    draw::Point mouseLocation() const;
    void setMouseLocation(draw::Point screenPoint);  // kept up to date by input; tests set it
    unsigned currentModifierFlags() const;
    unsigned pressedMouseButtons() const;  // bit 0 primary, bit 1 secondary ...

    // ---- keyboard
    // Full keyboard access (on by default): buttons, check boxes, pop-ups,
    // sliders and segmented controls take the focus and join the key-view
    // loop besides the text fields; off, Tab walks the text fields only.
    bool isFullKeyboardAccessEnabled() const;
    void setFullKeyboardAccessEnabled(bool on);

    // ---- actions
    // Sends sel to target, or along the responder chain when target is null.
    // Answers true when someone performed it.
    bool sendAction(Selector sel, Responder* target, Object* sender);
    // The object that would perform sel with a null target, or null.
    Responder* targetForAction(Selector sel) const;
    // target itself when it responds (nullptr target: the chain).
    Responder* targetForAction(Selector sel, Responder* target, Object* sender) const;
    // The document layer adds, after a window and its delegate, the window's
    // controller and its document (add is called with each, in order).
    void setResponderChainExtension(
        std::function<void(Window&, const std::function<void(Responder*)>&)> extension);
    // Responders after the application's delegate (the document controller).
    void setResponderChainTail(std::function<void(const std::function<void(Responder*)>&)> tail);
    // The chain a nil-targeted action walks, in order (for tests and validation).
    std::vector<Responder*> responderChainForAction() const;

    // ---- modal sessions
    ModalResponse runModalForWindow(Window* window);
    void stopModal();
    void stopModalWithCode(ModalResponse code);
    void abortModal();
    Window* modalWindow() const;

    // ---- presentation
    unsigned presentationOptions() const;
    void setPresentationOptions(unsigned options);
    // Sounds the system bell (counted for tests).
    void beep();
    int beepCount() const;

    // ---- internal: used by Window
    void addWindow(Window* w);
    void removeWindow(Window* w);
    void windowOrderChanged(Window* w, bool front);
    void setKeyWindow(Window* w);
    void setMainWindow(Window* w);

    struct Impl;
    Impl& impl() const { return *d_; }

private:
    Application();
    ~Application() override;
    void dispatchQueued();
    void displayWindows(bool visibleOnly);
    void endAfterLastTurn();
    std::unique_ptr<Impl> d_;
};

}  // namespace kit
