// The document window's graphic actions and scripts: running a graphic's
// action (link callbacks), plug-in actions of graphics and of the toolbar,
// and showing script failures on the window.

#include <cctype>
#include <filesystem>
#include <cstdio>

#include <algorithm>
#include <any>
#include <map>

#include "AppleScript/ZDScriptBridge.h"
#include "AppleScript/javascript/ZDApplication.h"
#include "AppleScript/javascript/ZDScriptApproval.h"
#include "AppleScript/javascript/ZDScriptConsole.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "DravelShapes/ZDExportTypes.h"
#include "export/ExportHelper.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "foundation/FileTypes.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/GraphicViewController.h"
#include "foundation/Value.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/Strings.h"
#include "kit/Alert.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "DravelShapes/NativeFormat.h"
#include <chrono>
#include "kit/Document.h"
#include "kit/Pasteboard.h"
#include "kit/Workspace.h"

namespace {

// The English text serves as both the key and the fallback, so a string without a translation
// shows as it is written here.
std::string localized(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

// The canvas of a graphic, read when a script asks for it.
std::function<std::shared_ptr<ZDModel>()> canvasOf(const std::shared_ptr<Graphic>& graphic) {
    // The returned function holds the graphic weakly, so a script that keeps it around does not
    // keep a deleted graphic alive. It gives null once the graphic is gone or belongs to no
    // canvas.
    std::weak_ptr<Graphic> weak = graphic;
    return [weak]() -> std::shared_ptr<ZDModel> {
        auto g = weak.lock();
        ZDModel* m = g ? g->model() : nullptr;
        return m ? m->shared_from_this() : nullptr;
    };
}

}  // namespace

void DravelWindowController::performLinkOfGraphic(Graphic* graphic) {
    // A missing graphic, or one without a link, makes this a no-op, so callers need not test for a
    // link first.
    if (!graphic || !graphic->link()) return;
    // The link stays alive while it runs, even if its script replaces it.
    std::shared_ptr<const Link> link = graphic->link();
    ZDPerformLink(*link, graphic, *this);
}

// Records the graphic in the shared application object, where _invokeJavascriptAction later looks
// it up. It has to be set before a plug-in action is invoked, since that action does nothing when
// no clicked graphic is found.
void DravelWindowController::setActivatedLinkGraphic(Graphic* graphic) {
    ZDApplication::shared().setClickedGraphic(graphic);
}

// The link changes the layers itself; it gets this window's undo manager so that the change can be
// registered there.
void DravelWindowController::performHideShowLayers(const LayersActionLink& layers) {
    layers.performActionWithUndoManager(undoManager());
}

// Shows a script failure as a sheet, so it needs a loaded window and returns silently without one.
// The text comes from the ScriptErrorMessageKey entry; if that is missing or no string, the sheet
// shows its title alone.
void DravelWindowController::displayError(const fnd::Dictionary& errorInfo) {
    if (!isWindowLoaded()) return;
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(localized("Script Error"));
    auto message = errorInfo.find(ScriptErrorMessageKey);
    if (message != errorInfo.end() && message->second.isString()) alert->setInformativeText(message->second.stringValue());
    // The handler has nothing to do but hold the alert: its captured pointer keeps the alert alive
    // after this method has returned, for as long as the sheet keeps the handler.
    alert->beginSheetModalForWindow(window(), [alert](kit::ModalResponse) {});
}

// Returns a dictionary in the form displayError reads when the script could not run or failed. An
// empty result covers two cases, a script that ran without error and one that was not approved, so
// a refusal is not reported as an error.
std::optional<fnd::Dictionary> DravelWindowController::runLinkScript(const std::string& source) {
    auto environment = scriptingEnvironment();
    if (!environment) {
        return fnd::Dictionary{
            {ScriptErrorMessageKey, fnd::Value(localized("JavaScript automation is not available."))}};
    }
    // A document's script runs once the user approved it (console and
    // plug-in scripts never come this way).
    kit::Document* doc = document();
    // An unsaved document has an empty path, so its display name is passed as the label instead;
    // with no document at all both are empty.
    const std::string path = doc ? doc->fileURL() : std::string();
    // Approval comes after the environment check, so the user is not asked about a script that
    // could not run anyway.
    if (!ZDScriptApproval::mayRunScript(source, ZDScriptOrigin::Document, path,
                                        path.empty() ? (doc ? doc->displayName() : std::string()) : path))
        return std::nullopt;
    if (auto failure = environment->runScriptAction(source, "action"))
        return fnd::Dictionary{{ScriptErrorMessageKey, fnd::Value(failure->localizedDescription)}};
    return std::nullopt;
}

namespace {

// Web pages and mail open at once; any other address (a file, a program's
// own scheme, this program's zorvdravel: links) can make the desktop run
// something, so it opens only once the user has seen it and agreed.
bool opensWithoutAsking(const std::string& url) {
    // An address without a colon has no scheme to judge by, so it counts as one to ask about.
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    // Schemes ignore case, so "HTTPS" must match "https". The cast to unsigned char is needed
    // because std::tolower is undefined for negative values, which a plain char can hold for bytes
    // outside ASCII.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// Hands the address to the desktop; when no program there opens it, an
// alert names it (and can copy it) on the window the link was followed in,
// else on the document's window.
void openOnDesktop(const std::string& url, std::weak_ptr<kit::Document> document, const kit::Window* window) {
    // The answer can arrive after the document or the window has closed. The document is therefore
    // held weakly, and the window pointer is used just for comparing addresses, not for calling
    // anything through it.
    kit::Workspace::shared().openURL(url, [url, document, window](bool opened) {
        if (opened) return;
        auto alert = std::make_shared<kit::Alert>();
        alert->setMessageText(localized("The address could not be opened."));
        std::string text = localized("No program on this desktop opens \"%@\". You can copy the address and open it yourself.");
        // A translation may put the placeholder anywhere or leave it out; without it the text is
        // shown unchanged. The address goes in by plain replacement, so percent signs inside it
        // are not taken for format codes.
        if (const std::size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, url);
        alert->setInformativeText(text);
        alert->addButtonWithTitle(localized("OK"));
        // The response value that addButtonWithTitle returns is kept, so the handler can recognise
        // this button without relying on the order of the buttons.
        const kit::ModalResponse copy = alert->addButtonWithTitle(localized("Copy Address"));
        std::shared_ptr<kit::Document> doc = document.lock();
        // The window followed in, while it is still one of the document's.
        kit::Window* on = nullptr;
        // Looks for the window among those the document has now, and takes the pointer from the
        // controller that owns it. A window closed in the meantime is not found, and the
        // document's windowForSheet is used instead.
        if (doc)
            for (const auto& wc : doc->windowControllers())
                if (wc && wc->isWindowLoaded() && wc->window() == window) on = wc->window();
        if (!on && doc) on = doc->windowForSheet();
        alert->beginSheetModalForWindow(on, [alert, url, copy](kit::ModalResponse response) {
            if (response != copy) return;
            kit::Pasteboard& board = kit::Pasteboard::general();
            // The old contents are cleared before the address is written, so other types left on
            // the pasteboard do not stay beside the new string.
            board.clearContents();
            board.setString(url);
        });
    });
}

}  // namespace

void DravelWindowController::openLinkURL(const std::string& url) {
    kit::Document* doc = document();
    // The user may answer the question long after this method has returned, so the answer gets a
    // weak document and a window pointer for comparison, as openOnDesktop expects.
    std::weak_ptr<kit::Document> weakDoc = doc ? doc->weak_from_this() : std::weak_ptr<kit::Document>();
    const kit::Window* followedIn = isWindowLoaded() ? window() : nullptr;
    if (opensWithoutAsking(url)) {
        openOnDesktop(url, weakDoc, followedIn);
        return;
    }
    auto alert = std::make_shared<kit::Alert>();
    alert->setAlertStyle(kit::AlertStyle::Warning);
    alert->setMessageText(localized("Open this link?"));
    // The full address is shown unshortened, since it is what the user has to decide on.
    alert->setInformativeText(url);
    const kit::ModalResponse open = alert->addButtonWithTitle(localized("Open"));
    // Return must never open it: it presses Cancel.
    alert->setDefaultButtonResponse(alert->addButtonWithTitle(localized("Cancel")));
    // Both ways of asking share this handler. Any response but Open, such as Cancel, leaves the
    // address unopened.
    auto answer = [url, open, weakDoc, followedIn](kit::ModalResponse response) {
        if (response == open) openOnDesktop(url, weakDoc, followedIn);
    };
    // A sheet returns at once and calls the handler later; without a loaded window runModal blocks
    // and its result is passed to the same handler directly.
    if (isWindowLoaded()) alert->beginSheetModalForWindow(window(), answer);
    else answer(alert->runModal());
}

void DravelWindowController::openLinkFile(const std::string& path) {
    // Opening a program or a desktop launcher runs it: it counts as a script.
    std::error_code ec;
    // The error-code overload does not throw. If the status cannot be read, the file does not
    // count as a program and the path goes straight to openFile.
    const auto status = std::filesystem::status(path, ec);
    // Directories usually carry execute bits too, which is why the regular-file test is needed.
    // With mode 0755 a file counts as a program, with 0644 it does not, except that a .desktop
    // file counts whatever its mode.
    const bool runs = !ec && std::filesystem::is_regular_file(status) &&
                      ((status.permissions() & (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec)) != std::filesystem::perms::none ||
                       std::filesystem::path(path).extension() == ".desktop");
    if (runs) {
        kit::Document* doc = document();
        const std::string docPath = doc ? doc->fileURL() : std::string();
        // The path is part of the text to approve, so two different programs give two different
        // texts. A refusal returns before anything is opened.
        if (!ZDScriptApproval::mayRunScript(localized("Open the program ") + path, ZDScriptOrigin::Document, docPath,
                                            docPath.empty() ? (doc ? doc->displayName() : std::string()) : docPath))
            return;
    }
    kit::Workspace::shared().openFile(path);
}

std::string DravelWindowController::linkBaseURL() const { return ZDAbstractWindowController::linkBaseURL(); }

namespace {
// Declared ahead because scriptingEnvironment and the toolbar arguments use them, while their
// definitions need the script window class further down.
void installScriptServices();
std::shared_ptr<ZDScriptWindow> scriptWindowOf(DravelWindowController* wc);

// What the window's inspectors show, as scripts get it.
ZDScriptWindow::Inspected inspectedObjectsOf(DravelWindowController& wc) {
    ZDScriptWindow::Inspected shown;
    ZDShownObjectSet set;
    wc.addInspectedObjects(set);
    shown.graphics = set.graphics();
    // The canvas is the first one the inspectors show; when they show none, the window's current
    // canvas stands in. It stays null if there is neither.
    const std::vector<ZDModel*> canvases = set.canvases();
    ZDModel* m = canvases.empty() ? wc.currentModel() : canvases.front();
    // shared_from_this gives a pointer to a base type of ZDModel, hence the cast. The result
    // shares ownership, so the canvas lives at least as long as the returned value.
    if (m) shown.canvas = std::static_pointer_cast<ZDModel>(m->shared_from_this());
    GraphicView* gv = wc.graphicView();
    // True when the canvas view itself is among the inspected objects;
    // toolbarArgumentsForPlugInAction uses this to decide whether scripts get a window along with
    // the selection.
    shown.canvasView = gv && set.containsIdentity(gv);
    return shown;
}
}

std::shared_ptr<ZDScriptingEnvironment> DravelWindowController::scriptingEnvironment() const {
    // The services are installed before an environment is handed out, so a script started through
    // it already finds the window, export and document handlers in place.
    installScriptServices();
    // The const_cast is there because document() is called on a non-const object, while this
    // method is const. A window without a GraphDocument has no environment, and callers must
    // handle the null result.
    auto* doc = dynamic_cast<GraphDocument*>(const_cast<DravelWindowController*>(this)->document());
    return doc ? ZDScriptingEnvironment::environmentForPortfolio(doc->portfolio()) : nullptr;
}

void DravelWindowController::invokeJavascriptAction(const std::string& action, const std::string& plugIn) {
    if (auto environment = scriptingEnvironment()) _invokeJavascriptAction(action, plugIn, *environment);
}

void DravelWindowController::_invokeJavascriptAction(const std::string& action, const std::string& plugIn,
                                                     ZDScriptingEnvironment& environment) {
    // The action acts on the graphic that was clicked, never on the window's selection.
    std::shared_ptr<Graphic> clicked = ZDApplication::shared().clickedGraphic();
    if (!clicked) return;
    // The selection given to the plug-in holds just the clicked graphic, and its canvas is looked
    // up when asked for. The shared pointer taken above keeps the graphic alive during the call.
    kit::JSValue selection = environment.context()->selection({clicked}, canvasOf(clicked));
    // A failure is written to standard output only; no alert shows it.
    environment.performAction(plugIn, action, {selection}, [](std::optional<fnd::Error> error) {
        if (!error) return;
        std::printf("Error: %s\n", error->localizedDescription.c_str());
        std::fflush(stdout);
    });
}

// Builds the single selection argument for a toolbar action. Without a loaded window or an
// environment the list is empty. performToolbarPlugInAction does not treat an empty list as a
// reason to stop.
kit::JSValue::Array DravelWindowController::toolbarArgumentsForPlugInAction(const std::string&, const std::string&) {
    auto environment = scriptingEnvironment();
    if (!isWindowLoaded() || !environment) return {};
    // What the window's inspectors show, as the window's own selection gives it to scripts.
    ZDScriptWindow::Inspected shown = inspectedObjectsOf(*this);
    auto window = shown.canvasView ? scriptWindowOf(this) : nullptr;
    // The canvas is captured weakly, so a selection object that a script keeps does not keep a
    // closed document's canvas alive; the lookup then gives null.
    std::weak_ptr<ZDModel> canvas = shown.canvas;
    return {environment->context()->selection(shown.graphics, [canvas] { return canvas.lock(); },
                                              window)};
}

void DravelWindowController::toolbarDidPerformAction(const std::string&, const std::optional<fnd::Error>& error) {
    // Success arrives as an empty error and shows nothing. Unlike the failure of a link's plug-in
    // action, a failure here gets an alert on the window.
    if (!error || !isWindowLoaded()) return;
    auto alert = kit::Alert::alertWithError(*error);
    // The alert is moved into a shared pointer so that the handler can own it while the sheet is
    // up.
    std::shared_ptr<kit::Alert> shown(std::move(alert));
    shown->beginSheetModalForWindow(window(), [shown](kit::ModalResponse) {});
}

void DravelWindowController::performToolbarPlugInAction(const std::string& plugIn, const std::string& action) {
    auto environment = scriptingEnvironment();
    if (!environment) return;
    // The arguments are gathered before the action starts, so the plug-in gets what the inspectors
    // showed at that moment.
    environment->performAction(plugIn, action, toolbarArgumentsForPlugInAction(plugIn, action),
                               [this, action](std::optional<fnd::Error> error) { toolbarDidPerformAction(action, error); });
}

// ---- automation: the console, the Automation menu's plug-in actions, Close All,
//      and the window and export services scripts use

namespace {

// Every window that can be the main one is asked to close, front to back; one
// that refuses stays open, the others close.
void closeAllMainWindows() {
    // The list is copied before anything closes, because closing a window changes the
    // application's list while the loop is still running.
    std::vector<kit::Window*> windows = kit::Application::shared().orderedWindows();
    for (kit::Window* w : windows) {
        if (!w->canBecomeMainWindow()) continue;
        bool open = false;
        for (kit::Window* now : kit::Application::shared().orderedWindows()) open = open || now == w;
        if (open) w->performClose(nullptr);
    }
}

// Finds the open document by the identity of its portfolio, not by name or path. A portfolio whose
// document is not in the document controller's list gives null, and the callers below handle that.
GraphDocument* documentOfPortfolio(const ZDPortfolio* portfolio) {
    for (const auto& d : kit::DocumentController::shared().documents())
        if (auto* g = dynamic_cast<GraphDocument*>(d.get()); g && g->portfolio().get() == portfolio) return g;
    return nullptr;
}

// Compares addresses and does not look inside wc, so it can be asked about a controller that may
// have been destroyed.
bool isOpenWindowController(const DravelWindowController* wc) {
    for (const auto& d : kit::DocumentController::shared().documents())
        for (const auto& c : d->windowControllers())
            if (c.get() == wc) return true;
    return false;
}

// A document window as scripts drive it; checks its window is still open
// before each use.
class DravelScriptWindow : public ZDScriptWindow {
public:
    // Holds a plain pointer and does not keep the controller alive. Methods must go through
    // controller() or view() instead of using wc_ directly; both give null once the window is
    // gone, and the methods then do nothing or return an empty value.
    explicit DravelScriptWindow(DravelWindowController* wc) : wc_(wc) {}
    DravelWindowController* controller() const { return isOpenWindowController(wc_) ? wc_ : nullptr; }
    // The canvas area keeps the zoom: the view model's level for the
    // current canvas, shown by the zoom box and the canvas view alike.
    double zoom() const override {
        auto* wc = controller();
        GraphicViewController* gvc = wc && wc->isWindowLoaded() ? wc->graphicViewController() : nullptr;
        return gvc ? gvc->zoomValue() : 0.0;
    }
    std::string setZoom(std::optional<double> zoom) override {
        auto* wc = controller();
        GraphicViewController* gvc = wc && wc->isWindowLoaded() ? wc->graphicViewController() : nullptr;
        if (!gvc) return {};
        // No zoom is passed on as a null value, leaving the view controller to decide what that
        // means. The text it returns is handed back to the script as the error.
        std::string error = gvc->setZoomValue(zoom ? fnd::Value(*zoom) : fnd::Value());
        // The script sees its zoom at once: the canvas view shows the level
        // now stored (within the range it can show).
        if (GraphicView* gv = wc->graphicView(); gv && wc->viewModel())
            gv->setZoom(std::max(wc->viewModel()->zoomLevel(), static_cast<double>(ZDMinZoom)));
        return error;
    }
    std::shared_ptr<ZDModel> canvas() const override {
        auto* wc = controller();
        ZDModel* m = wc ? wc->currentModel() : nullptr;
        return m ? std::static_pointer_cast<ZDModel>(m->shared_from_this()) : nullptr;
    }
    bool setCanvas(const std::shared_ptr<ZDModel>& canvas) override {
        auto* wc = controller();
        auto* doc = wc ? dynamic_cast<GraphDocument*>(wc->document()) : nullptr;
        // A canvas of another document is refused, since this window can show just the canvases of
        // its own portfolio.
        if (!doc || !canvas || canvas->portfolio() != doc->portfolio().get()) return false;
        wc->displayModel(canvas.get());
        return true;
    }
    std::vector<std::shared_ptr<Graphic>> selection() const override {
        auto* wc = controller();
        return wc ? wc->selection() : std::vector<std::shared_ptr<Graphic>>{};
    }
    void select(const std::vector<std::shared_ptr<Graphic>>& graphics, bool extending) override {
        auto* wc = controller();
        GraphicView* gv = wc && wc->isWindowLoaded() ? wc->graphicView() : nullptr;
        ZDSelection* s = gv ? gv->selection() : nullptr;
        if (!s) return;
        // Graphics on other canvases are left out, because the selection belongs to the canvas on
        // show. If none remain and extending is false, the selection is still replaced, by an
        // empty list.
        std::vector<std::shared_ptr<Graphic>> own;
        for (const auto& g : graphics)
            if (g->model() == wc->currentModel()) own.push_back(g);
        if (extending) s->selectGraphics(own);
        else s->clearAndSelectGraphics(own);
    }
    draw::Rect visibleRect() const override {
        GraphicView* gv = view();
        return gv ? gv->visibleRect() : draw::Rect{};
    }
    void setVisibleRect(const draw::Rect& r) override {
        GraphicView* gv = view();
        // Written as a negated comparison so that a NaN size is rejected along with zero and
        // negative ones; the sizes are divisors below.
        if (!gv || !(r.size.width > 0) || !(r.size.height > 0)) return;
        // The visible rectangle is in canvas points: the zoom that fits r is
        // the zoom in force times the side that fits.
        const draw::Rect cur = gv->visibleRect();
        // Cross-multiplying compares the two shapes without dividing. With 800 by 600 visible and
        // r 400 by 200, 240000 exceeds 160000, so the width decides: the ratio is 2, the zoom
        // doubles, and the 400 by 300 then visible holds all of r.
        const double ratio = r.size.width * cur.size.height > cur.size.width * r.size.height
                                 ? cur.size.width / r.size.width
                                 : cur.size.height / r.size.height;
        // The ratio is 0 when the deciding side of the visible rectangle is 0, as in a view
        // without a size; the zoom is then left alone. Scrolling comes after the zoom because the
        // zoom changes how much is visible.
        if (ratio > 0) gv->setZoom(gv->zoom() * ratio);
        gv->scrollRectToVisible(r);
    }
    void scrollRectToVisible(const draw::Rect& r) override {
        if (GraphicView* gv = view()) gv->scrollRectToVisible(r);
    }
    void setViewForCanvas(const std::shared_ptr<ZDModel>& canvas, double zoom, draw::Point center) override {
        auto* wc = controller();
        GraphicView* gv = view();
        auto* doc = wc ? dynamic_cast<GraphDocument*>(wc->document()) : nullptr;
        if (!gv || !doc || !canvas || canvas->portfolio() != doc->portfolio().get()) return;
        // The centre is that of a rectangle the size of what the view shows
        // at the new zoom, so scrolling it into view centres the point.
        auto around = [&](draw::Size s) {
            return draw::Rect{center.x - s.width / 2, center.y - s.height / 2, s.width, s.height};
        };
        // On the canvas in view, the zoom is set first so that visibleRect already has its new
        // size when the centre is worked out.
        if (canvas.get() == wc->currentModel()) {
            gv->setZoom(zoom);
            gv->scrollRectToVisible(around(gv->visibleRect().size));
        } else if (DravelViewModel* vm = wc->viewModel()) {
            draw::Size s = gv->visibleRect().size;
            // A canvas not on show cannot be measured, so the visible size is scaled from the
            // present zoom. With 800 by 600 at zoom 1 and a new zoom of 2 it is 400 by 300; a
            // centre of (500, 400) then gives the origin (300, 250).
            if (zoom > 0 && gv->zoom() > 0) s = draw::Size{s.width * gv->zoom() / zoom, s.height * gv->zoom() / zoom};
            // The zoom and the scroll rectangle are stored in the view model for that canvas; the
            // window is not switched to it.
            vm->setZoomLevel(zoom, canvas.get());
            vm->setScrollRect(around(s), canvas.get());
        }
    }
    void deselect(const std::vector<std::shared_ptr<Graphic>>& graphics) override {
        GraphicView* gv = view();
        if (ZDSelection* s = gv ? gv->selection() : nullptr) s->deselectGraphics(graphics);
    }
    void edit(const std::shared_ptr<Graphic>& graphic) override {
        GraphicView* gv = view();
        // Editing needs a text area and a graphic on the canvas in view. The controller can be
        // used without a test here because view() has just found it.
        if (gv && graphic && graphic->textArea() && graphic->model() == controller()->currentModel())
            gv->editTextArea(graphic->textArea());
    }
    bool hasCanvasView() const override { return view() != nullptr; }
    Inspected inspected() const override {
        auto* wc = controller();
        return wc && wc->isWindowLoaded() ? inspectedObjectsOf(*wc) : Inspected{};
    }

private:
    // The canvas view of a window that is still open and loaded, else null. Asked anew at each
    // use, because the controller may close or replace its view between two script calls.
    GraphicView* view() const {
        auto* wc = controller();
        return wc && wc->isWindowLoaded() ? wc->graphicView() : nullptr;
    }
    DravelWindowController* wc_;
};

// One wrapper per controller, shared by the windows provider and scriptWindowOf, so a script gets
// the same window object whichever way it reaches the window. Keys are plain addresses and can
// outlast their controller until the provider clears them out.
std::map<const DravelWindowController*, std::shared_ptr<DravelScriptWindow>>& scriptWindows() {
    static std::map<const DravelWindowController*, std::shared_ptr<DravelScriptWindow>> map;
    return map;
}

std::shared_ptr<ZDScriptWindow> scriptWindowOf(DravelWindowController* wc) {
    auto& w = scriptWindows()[wc];
    // Indexing the map adds an empty entry for a new controller. A wrapper is also replaced while
    // its controller is not listed as open, because controller() then gives null.
    if (!w || w->controller() != wc) w = std::make_shared<DravelScriptWindow>(wc);
    return w;
}

// Registers the handlers that let scripts reach windows, documents and export. They serve the
// whole program and capture no window: each finds its document when called. Callers may run this
// as often as they like, since the flag lets just the first call through.
void installScriptServices() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ZDScriptBridge::setWindowsProvider([](ZDPortfolio& portfolio) {
        std::vector<std::shared_ptr<ZDScriptWindow>> out;
        auto& map = scriptWindows();
        // Entries of closed windows are dropped before the list is built. erase returns the next
        // valid iterator, which is why the loop does not advance by itself.
        for (auto it = map.begin(); it != map.end();)
            it = it->second->controller() ? std::next(it) : map.erase(it);
        GraphDocument* doc = documentOfPortfolio(&portfolio);
        if (!doc) return out;
        for (const auto& c : doc->windowControllers()) {
            auto* wc = dynamic_cast<DravelWindowController*>(c.get());
            if (!wc) continue;
            // After the clearing above a leftover entry belongs to an open window, so testing for
            // an empty one is enough here.
            auto& w = map[wc];
            if (!w) w = std::make_shared<DravelScriptWindow>(wc);
            out.push_back(w);
        }
        return out;
    });
    // Copy As AppleScript writes each graphic's full property record.
    GraphicViewPasteboard::setScriptRecordWriter([](const Graphic& g) { return ZDScriptBridge::scriptRecord(g); });
    GraphicViewPasteboard::setJavaScriptRecordWriter(
        [](const Graphic& g) { return ZDScriptBridge::scriptRecordJavaScript(g); });
    // Scripts export through the same entry point as a headless export.
    ZDScriptBridge::setExportHandler([](ZDPortfolio& portfolio, const ZDScriptExportRequest& request) -> std::string {
        GraphDocument* doc = documentOfPortfolio(&portfolio);
        if (!doc) return localized("The document has no window to export from.");
        // The format's own type where it names one the Export sheet writes (an
        // outline is a package), else the type of its extension.
        std::string type = request.exportType >= 0 ? ExportTypeTypeIdentifier(request.exportType) : std::string();
        // A negative exportType means that the format's extension alone decides. Otherwise the
        // extension's type replaces the named one just when it is a native document type; if
        // neither gives a type, the export is refused.
        const std::string extensionType = fnd::typeForExtension(request.format);
        if (!extensionType.empty() && (type.empty() || GraphDocument::isNativeType(extensionType))) type = extensionType;
        if (type.empty()) return "Unknown export format \"" + request.format + "\".";
        ExportHelper helper(*doc);
        if (request.scale) helper.setExportSizes({ScaledExport{static_cast<float>(*request.scale), ""}});
        // Settings that come with the request go first, then a copy of the portfolio's, then the
        // defaults. The copy matters because the export area is written into the object next,
        // which would otherwise change the document's own settings.
        auto settings = request.settings ? request.settings
                        : portfolio.exportSettings() ? portfolio.exportSettings()->copy()
                                                     : ZDExportSettings::defaultExportSettings();
        settings->setExportAreaType(request.area);
        helper.setExportSettings(settings);
        // The front window's selected canvases and selection (or the canvas the
        // script names, with the selection when the window shows it); none
        // without a window.
        std::vector<ZDModel*> models;
        const ZDSelection* selection = nullptr;
        for (const auto& c : doc->windowControllers()) {
            auto* wc = dynamic_cast<DravelWindowController*>(c.get());
            if (!wc) continue;
            models = wc->selectedModels();
            if (GraphicView* view = wc->graphicView()) selection = view->selection();
            if (request.canvas) {
                // The selection belongs to the canvas the window shows, so it is dropped when the
                // script names another canvas; that canvas is then exported without one.
                if (wc->currentModel() != request.canvas.get()) selection = nullptr;
                models = {request.canvas.get()};
            }
            break;
        }
        // With no drawing window the loop sets nothing, but a canvas the script names is still
        // exported, with no selection.
        if (models.empty() && request.canvas) models = {request.canvas.get()};
        fnd::Status status = helper.exportWithSelectedModels(models, selection, request.path, type);
        // An empty string tells the script bridge that the export succeeded; otherwise it gets the
        // error's text.
        return status.ok() ? std::string() : status.error().localizedDescription;
    });
    ZDScriptBridge::setCloseAllHandler([] { closeAllMainWindows(); });
    ZDScriptBridge::DocumentServices services;
    services.makeDocument = [](const std::string& templatePath, std::string& error) -> std::shared_ptr<ZDPortfolio> {
        auto& controller = kit::DocumentController::shared();
        // Without a template the document controller makes and shows the document itself. With
        // one, the steps below have to load it, detach it from the template, add it to the open
        // documents and show it.
        if (templatePath.empty()) {
            auto made = controller.openUntitledDocumentAndDisplay(true);
            auto* doc = made.ok() ? dynamic_cast<GraphDocument*>(made->get()) : nullptr;
            if (!doc) error = made.ok() ? localized("The new document is no drawing.") : made.error().localizedDescription;
            return doc ? doc->portfolio() : nullptr;
        }
        auto made = controller.makeDocumentWithContentsOfURL(templatePath, fnd::TypeDravel);
        if (!made.ok()) {
            error = made.error().localizedDescription;
            return nullptr;
        }
        std::shared_ptr<kit::Document> document = *made;
        auto* doc = dynamic_cast<GraphDocument*>(document.get());
        if (!doc) {
            error = localized("The template is no drawing.");
            return nullptr;
        }
        // An untitled drawing made from the template: saving never writes over the template.
        document->setFileURL({});
        document->setFileType(fnd::TypeDravel);
        fnd::UndoManager* um = document->undoManager();
        // Registration is off while the defaults are set, so a new drawing does not start with
        // steps the user could undo. It must be turned on again before the document is handed
        // over; a document may have no undo manager.
        if (um) um->disableUndoRegistration();
        doc->setDefaultCreationInfo();
        doc->setPreferredFileType(NativeFileTypeZippedSingleFile);
        if (um) um->enableUndoRegistration();
        // The document joins the list before its windows are made, because documentOfPortfolio and
        // isOpenWindowController search that list and would not find it otherwise.
        controller.addDocument(document);
        document->makeWindowControllers();
        document->showWindows();
        return doc->portfolio();
    };
    // Opening completes on the main thread; the script waits for it with the loop running.
    services.openDocument = [](const std::string& path, std::string& error) -> std::shared_ptr<ZDPortfolio> {
        // These results live on the heap and are shared with the completion handler, because after
        // a timeout the handler may still run when this function has returned. Locals captured by
        // reference would be gone by then.
        auto done = std::make_shared<bool>(false);
        auto result = std::make_shared<std::shared_ptr<kit::Document>>();
        auto failure = std::make_shared<std::string>();
        kit::DocumentController::shared().openDocumentWithContentsOfURL(
            path, true, [done, result, failure](std::shared_ptr<kit::Document> document, bool, std::optional<fnd::Error> e) {
                *result = std::move(document);
                if (e) *failure = e->localizedDescription;
                *done = true;
            });
        // The wait is limited to 30 seconds, so a file that does not finish opening cannot hold
        // the script for ever. The steady clock is not affected by changes to the system time.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!*done && std::chrono::steady_clock::now() < limit) kit::Application::shared().processEvents();
        // A drawing leaves the error untouched. Otherwise a reported failure gives its own text, a
        // finished opening of some other document gives "no drawing", and an unfinished one gives
        // the timeout message.
        auto* doc = dynamic_cast<GraphDocument*>(result->get());
        // Done without a document or an error: the file went elsewhere (a
        // shortcut set to the shortcuts window), which is no failure.
        if (!doc && !(*done && !*result && failure->empty()))
            error = !failure->empty() ? *failure : (*done ? localized("The file is no drawing.") : localized("Opening the file took too long."));
        return doc ? doc->portfolio() : nullptr;
    };
    // Loads a file without adding it to the open documents or making windows here; the caller gets
    // just the portfolio. The type is worked out first, as making the document requires it.
    services.readDocument = [](const std::string& path, std::string& error) -> std::shared_ptr<ZDPortfolio> {
        auto& controller = kit::DocumentController::shared();
        auto type = controller.typeForContentsOfURL(path);
        if (!type.ok()) {
            error = type.error().localizedDescription;
            return nullptr;
        }
        auto made = controller.makeDocumentWithContentsOfURL(path, *type);
        if (!made.ok()) {
            error = made.error().localizedDescription;
            return nullptr;
        }
        auto* doc = dynamic_cast<GraphDocument*>(made->get());
        if (!doc) error = localized("The file is no drawing.");
        return doc ? doc->portfolio() : nullptr;
    };
    ZDScriptBridge::setDocumentServices(std::move(services));
    ZDScriptBridge::setDocumentsProvider([] {
        std::vector<std::shared_ptr<ZDPortfolio>> out;
        // Documents of other kinds are skipped, so scripts see drawings alone, in the document
        // controller's order.
        for (const auto& d : kit::DocumentController::shared().documents())
            if (auto* g = dynamic_cast<GraphDocument*>(d.get())) out.push_back(g->portfolio());
        return out;
    });
}

}  // namespace

void DravelWindowController::synchronizeWindowTitleWithDocumentName() {
    ZDAbstractWindowController::synchronizeWindowTitleWithDocumentName();
    auto* doc = dynamic_cast<GraphDocument*>(document());
    if (!doc || !doc->portfolio()) return;
    // Asks for an existing console so that a mere change of title does not create one. The base
    // class call above updates the title first, then the console learns the document's present
    // name and path.
    if (auto console = ZDScriptConsole::existingConsole(doc->portfolio().get()))
        console->documentDidMove(doc->displayName(), doc->fileURL());
}

void DravelWindowController::showScriptConsole(kit::Object*) {
    // The console is opened without going through scriptingEnvironment, so the services have to be
    // installed here for the scripts typed into it.
    installScriptServices();
    auto* doc = dynamic_cast<GraphDocument*>(document());
    if (!doc) return;
    auto console = ZDScriptConsole::consoleForDocument(*doc);
    if (console) {
        console->show();
        return;
    }
    displayError({{ScriptErrorMessageKey, fnd::Value(localized("JavaScript automation is not available."))}});
}

void DravelWindowController::stopScriptConsoleEntry(kit::Object*) {
    auto* doc = dynamic_cast<GraphDocument*>(document());
    // With no drawing or no console yet there is nothing to stop, and none is created for it.
    if (auto console = doc ? ZDScriptConsole::existingConsole(doc->portfolio().get()) : nullptr) console->stop();
}

void DravelWindowController::performAutomationPlugInAction(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return;
    // The menu item carries the plug-in and the action, in that order. The pointer form of
    // any_cast gives null for another type instead of throwing, so an item without such a pair is
    // ignored.
    const auto* ids = std::any_cast<std::pair<std::string, std::string>>(&item->representedObject());
    if (!ids) return;
    installScriptServices();
    performToolbarPlugInAction(ids->first, ids->second);
}

void DravelWindowController::closeAllMainWindows(kit::Object*) {
    // The consoles are closed by their own call, before the main windows. The leading colons on
    // the next call pick the function in this file; without them the name would mean this method
    // itself.
    ZDScriptConsole::closeAllConsoles();
    ::closeAllMainWindows();
}
