/*
 * Keeps one live JavaScript console per portfolio and runs what is typed into it. A request for a
 * console looks in a registry of weak pointers first and builds a window only when nothing live is
 * found. An entry goes from the input field through runEntry() and submit() to the scripting
 * context, and its result comes back through describe() and append() into the transcript. The
 * engine lets input through while an entry runs, so running_ is what keeps a second entry out.
 * File paths of shown consoles are kept in the user defaults by remember() and read again when a
 * document window becomes main.
 */
#include "AppleScript/javascript/ZDScriptConsole.h"

#include <algorithm>
#include <map>

#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBLoadAction.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/BusyInput.h"
#include "kit/Button.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/TextView.h"
#include "kit/WindowController.h"
#include "kit/WindowKinds.h"

namespace {

constexpr const char* OpenConsolesKey = "ZDOpenScriptConsoles";

std::string L(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

// The consoles made, to find them again; not owning: a console belongs to
// its document (or, without one, to whoever asked for it), so none is left
// for the end of the process.
struct Registered {
    // The map's key is only an address, which a later portfolio may get again after this one is
    // freed. The weak pointer tells a dead key from a live one.
    std::weak_ptr<ZDPortfolio> portfolio;
    std::weak_ptr<ZDScriptConsole> console;
};
// Made at the first call, so it does not depend on the order in which statics are set up. The
// map's address also serves as the observer's identity in closeAllAtTermination().
std::map<const ZDPortfolio*, Registered>& consoles() {
    static std::map<const ZDPortfolio*, Registered> map;
    return map;
}

// The console serves its document's window: it takes the keyboard but never
// becomes the main window, so the document stays the one the menus act on.
class ConsoleWindow : public kit::Window {
public:
    ConsoleWindow(const draw::Rect& contentRect, unsigned style) : kit::Window(contentRect, style) {
        kit::setWindowIsPanel(*this);
    }
    bool canBecomeMainWindow() const override { return false; }
};

// The console's content: the transcript fills the window above the input
// row, the input field widens up to the Run and Stop buttons at the right.
class ConsoleContentView : public kit::View {
public:
    explicit ConsoleContentView(const draw::Rect& frame) : kit::View(frame) {}
    // Plain pointers to views further down this view's tree, set by build(). layout() tests each
    // for null because a resize may come before they are set.
    kit::ScrollView* transcript = nullptr;
    kit::View* text = nullptr;
    kit::View* input = nullptr;
    kit::View* run = nullptr;
    kit::View* stop = nullptr;

    void resizeSubviewsWithOldSize(draw::Size) override { layout(); }
    // Everything is placed from the right and top edges. With 560 by 380, Stop starts at 560 - 12
    // - 80 = 468, Run at 468 - 8 - 76 = 384, and the input is 560 - 24 - 80 - 76 - 16 = 364 wide,
    // ending 8 before Run. The transcript gets 536 by 316. The lower bound of 40 keeps sizes from
    // going negative in a tiny window.
    void layout() {
        const double W = bounds().size.width, H = bounds().size.height;
        constexpr double margin = 12, gap = 8, runWidth = 76, stopWidth = 80;
        if (stop) stop->setFrame({W - margin - stopWidth, 12, stopWidth, 28});
        if (run) run->setFrame({W - margin - stopWidth - gap - runWidth, 12, runWidth, 28});
        if (input) input->setFrame({margin, 14, std::max(40.0, W - 2 * margin - stopWidth - runWidth - 2 * gap), 24});
        if (transcript) {
            transcript->setFrame({margin, 52, std::max(40.0, W - 2 * margin), std::max(40.0, H - 64)});
            // The transcript's text is as wide as what the scroll view shows of
            // it, and at least as high.
            if (text) {
                const draw::Rect f = text->frame();
                // Read after the scroll view got its new frame, so this is the new visible size.
                // The text's height only grows here: a long transcript keeps its height and stays
                // scrollable.
                const draw::Size shown = transcript->contentView()->bounds().size;
                text->setFrame({f.origin.x, f.origin.y, shown.width, std::max(f.size.height, shown.height)});
                // A new size keeps the newest output in sight.
                if (auto* t = dynamic_cast<kit::TextView*>(text)) t->scrollRectToVisible(t->caretRectInView());
            }
        }
    }
};

// The application ends: the consoles go while Qt is still there. The program
// never destroys its open documents, so a console they keep would hold its
// JavaScript engine past the end of the process.
void closeAllAtTermination() {
    // dropStale() comes through here at each lookup; the flag makes sure the observer is added
    // once.
    static bool observing = false;
    if (observing) return;
    observing = true;
    fnd::NotificationCenter::defaultCenter().addObserver(&consoles(), kit::ApplicationWillTerminateNotification,
                                                         nullptr, [](const fnd::Notification&) {
                                                             ZDScriptConsole::closeAllConsoles();
                                                         });
}

// Runs before a lookup, so an entry found afterwards cannot belong to a freed portfolio whose
// address was used again. An entry goes as soon as either its portfolio or its console is gone.
void dropStale() {
    closeAllAtTermination();
    auto& map = consoles();
    for (auto it = map.begin(); it != map.end();)
        it = it->second.portfolio.expired() || it->second.console.expired() ? map.erase(it) : std::next(it);
}

// The open document whose contents the portfolio is.
GraphDocument* documentOfPortfolio(const ZDPortfolio* portfolio) {
    // Compares addresses and never follows the pointer passed in, so closeAllConsoles() can hand
    // it a bare map key. The answer is null when no open document holds these contents.
    if (!portfolio) return nullptr;
    for (const auto& d : kit::DocumentController::shared().documents())
        if (auto* g = dynamic_cast<GraphDocument*>(d.get()); g && g->portfolio().get() == portfolio) return g;
    return nullptr;
}

std::vector<std::string> openPaths() {
    std::vector<std::string> out;
    const fnd::Value paths = fnd::UserDefaults::standardUserDefaults().objectForKey(OpenConsolesKey);
    for (const auto& v : paths.arrayValue())
        if (v.isString()) out.push_back(v.stringValue());
    return out;
}

// Replaces the whole list, so a caller reads it with openPaths(), changes it and writes it back.
void setOpenPaths(const std::vector<std::string>& paths) {
    fnd::Array a;
    for (const auto& p : paths) a.push_back(fnd::Value(p));
    fnd::UserDefaults::standardUserDefaults().setObject(OpenConsolesKey, fnd::Value(std::move(a)));
}

// The consoles open at the last quit come back with their documents' windows.
ZB_LOAD_ACTION("restoreScriptConsoles") {
    static fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::WindowDidBecomeMainNotification, nullptr, [](const fnd::Notification& n) {
            // The cast holds only because the object of this notification is the kit::Window that
            // became main.
            if (auto* window = static_cast<kit::Window*>(const_cast<void*>(n.object)))
                ZDScriptConsole::restoreConsoleForWindow(*window);
        });
}

}  // namespace

// A console that already exists is returned as it is; title and path count only when a new one is
// made. The registry holds it weakly, so a caller without an open document must keep the returned
// pointer or the console is destroyed.
std::shared_ptr<ZDScriptConsole> ZDScriptConsole::consoleForPortfolio(const std::shared_ptr<ZDPortfolio>& portfolio,
                                                                      const std::string& title, const std::string& path) {
    if (!portfolio) return nullptr;
    dropStale();
    if (auto it = consoles().find(portfolio.get()); it != consoles().end())
        if (auto console = it->second.console.lock()) return console;
    auto environment = ZDScriptingEnvironment::environmentForPortfolio(portfolio);
    if (!environment) return nullptr;
    auto console = std::make_shared<ZDScriptConsole>(portfolio, environment, title, path);
    consoles()[portfolio.get()] = Registered{portfolio, console};
    // The document of the contents keeps it.
    if (GraphDocument* document = documentOfPortfolio(portfolio.get())) document->setConsoleWindowController(console);
    return console;
}

// Tries three sources in turn: the console the document already holds, one registered earlier for
// the same contents, which the document then takes over, and a new one.
std::shared_ptr<ZDScriptConsole> ZDScriptConsole::consoleForDocument(GraphDocument& document) {
    if (!document.portfolio()) return nullptr;
    // Holding a console is not enough: after a revert the document has a new portfolio while its
    // console still serves the old one, so the two are compared.
    if (auto own = std::dynamic_pointer_cast<ZDScriptConsole>(document.consoleWindowController());
        own && own->portfolio_.lock() == document.portfolio())
        return own;
    if (auto made = existingConsole(document.portfolio().get())) {
        document.setConsoleWindowController(made);
        return made;
    }
    auto environment = ZDScriptingEnvironment::environmentForPortfolio(document.portfolio());
    if (!environment) return nullptr;
    auto console = std::make_shared<ZDScriptConsole>(document.portfolio(), environment, document.displayName(),
                                                     document.fileURL());
    consoles()[document.portfolio().get()] = Registered{document.portfolio(), console};
    // Contents read again (a revert) get a console of their own; the old one goes.
    document.setConsoleWindowController(console);
    return console;
}

std::shared_ptr<ZDScriptConsole> ZDScriptConsole::existingConsole(const ZDPortfolio* portfolio) {
    dropStale();
    auto it = consoles().find(portfolio);
    return it != consoles().end() ? it->second.console.lock() : nullptr;
}

// An untitled document has no path, and remember() stores none, so an empty path never matches.
bool ZDScriptConsole::wasOpenForPath(const std::string& path) {
    if (path.empty()) return false;
    auto paths = openPaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// Runs whenever a window becomes main, so it must do nothing the second time: once the console
// exists, the existingConsole() test ends it. A console the user closed does not return, because
// closing took its path off the list.
std::shared_ptr<ZDScriptConsole> ZDScriptConsole::restoreConsoleForWindow(kit::Window& window) {
    kit::WindowController* wc = window.windowController();
    auto* doc = wc ? dynamic_cast<GraphDocument*>(wc->document()) : nullptr;
    if (!doc || !doc->portfolio() || !wasOpenForPath(doc->fileURL())) return nullptr;
    if (existingConsole(doc->portfolio().get())) return nullptr;
    auto console = consoleForDocument(*doc);
    if (console) console->show();
    return console;
}

void ZDScriptConsole::closeAllConsoles() {
    // As at the end of a session: out of sight, still remembered for the next launch.
    auto all = consoles();
    consoles().clear();
    for (auto& [p, r] : all)
        if (auto console = r.console.lock()) {
            // The window is ordered out and not closed, since windowWillClose() would take the
            // path off the list and the console would not return at the next launch.
            console->window_->orderOut();
            if (GraphDocument* document = documentOfPortfolio(p); document && document->consoleWindowController() == console)
                document->setConsoleWindowController(nullptr);
        }
}

ZDScriptConsole::ZDScriptConsole(std::weak_ptr<ZDPortfolio> portfolio, std::shared_ptr<ZDScriptingEnvironment> environment,
                                 const std::string& title, const std::string& path)
    : portfolio_(std::move(portfolio)), environment_(std::move(environment)), path_(path) {
    build(title);
}

ZDScriptConsole::~ZDScriptConsole() {
    // Members are destroyed in reverse order, so the transcript and history go before the window.
    // Without this the window could call a half-destroyed console while it is torn down.
    if (window_) window_->setDelegate(nullptr);
}

void ZDScriptConsole::build(const std::string& title) {
    window_ = std::make_unique<ConsoleWindow>(draw::Rect(0, 0, 560, 380), kit::WindowStyle::Standard);
    // Shown inside the screen's visible area; smaller only down to this.
    window_->setContentMinSize({360, 200});
    window_->center();
    // The path passed is path_ itself, so this only sets the title and returns before it touches
    // the remembered list.
    documentDidMove(title, path_);
    window_->setDelegate(this);
    window_->setContentView(std::make_unique<ConsoleContentView>(window_->contentView()->frame()));
    auto* content = static_cast<ConsoleContentView*>(window_->contentView());
    content->setAutoresizesSubviews(true);
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect(12, 52, 536, 316));
    scroll->setHasVerticalScroller(true);
    auto text = std::make_unique<kit::TextView>(draw::Rect(0, 0, 520, 316));
    text->setEditable(false);
    text->setRichText(false);
    // Taken before the text view is moved into the scroll view, which owns it from then on.
    output_ = text.get();
    content->text = output_;
    scroll->setDocumentView(std::move(text));
    content->transcript = content->addSubview(std::move(scroll));
    input_ = content->addSubview(std::make_unique<kit::TextField>(draw::Rect(12, 14, 364, 24), ""));
    input_->setPlaceholderString(L("JavaScript, for example document.canvases[0].makeShape({text: 'Hello'})"));
    input_->setDelegate(this);
    input_->setTarget(this);
    // The field and the Run button send the same action, so both ways of starting an entry end in
    // runEntry().
    input_->setAction(kit::Selector("runScriptConsoleEntry:"));
    run_ = content->addSubview(std::make_unique<kit::Button>(draw::Rect(384, 12, 76, 28), L("Run")));
    run_->setTarget(this);
    run_->setAction(kit::Selector("runScriptConsoleEntry:"));
    stop_ = content->addSubview(std::make_unique<kit::Button>(draw::Rect(468, 12, 80, 28), L("Stop")));
    stop_->setTarget(this);
    stop_->setAction(kit::Selector("stopScriptConsoleEntry:"));
    stop_->setKeyEquivalent(".");
    stop_->setEnabled(false);
    content->input = input_;
    content->run = run_;
    content->stop = stop_;
    // All pointers are set only now, so this is the first layout that places every view.
    content->layout();
}

const kit::ActionTable& ZDScriptConsole::actionTable() const {
    using C = ZDScriptConsole;
    // Built once for all consoles on top of the responder's own table. The names must match the
    // selectors given in build(), or the controls find no method.
    static const kit::ActionTable table = kit::ActionTable::of<C>(
        kit::Responder::actionTable(),
        {{"runScriptConsoleEntry:", &C::runEntry}, {"stopScriptConsoleEntry:", &C::stopEntry}});
    return table;
}

bool ZDScriptConsole::validateMenuItem(kit::MenuItem& item) {
    if (item.action() == kit::Selector("stopScriptConsoleEntry:")) return running_;
    return kit::Responder::validateMenuItem(item);
}

void ZDScriptConsole::show() {
    window_->makeKeyAndOrderFront();
    window_->makeFirstResponder(input_);
    remember(true);
}

void ZDScriptConsole::documentDidMove(const std::string& title, const std::string& path) {
    window_->setTitle(title.empty() ? L("JavaScript Console") : title + " \u2014 " + L("JavaScript Console"));
    if (path == path_) return;
    const bool open = isVisible();
    // Remembering works on path_, so the old path must go before the assignment and the new one be
    // added after it. An open console moved from /a to /b takes the list from [/a] to [] to [/b].
    // For an untitled document the first step does nothing and the second adds its first path.
    if (open) remember(false);
    path_ = path;
    if (open) remember(true);
}

void ZDScriptConsole::close() { window_->close(); }
bool ZDScriptConsole::isVisible() const { return window_->isVisible(); }

void ZDScriptConsole::windowWillClose(kit::Window&) { remember(false); }

// Null once the contents are gone, as the console does not keep them alive.
fnd::UndoManager* ZDScriptConsole::windowWillReturnUndoManager(kit::Window&) {
    auto p = portfolio_.lock();
    return p ? p->undoManager() : nullptr;
}

// Adds a path at most once and writes the defaults only when the list really changes.
void ZDScriptConsole::remember(bool open) {
    if (path_.empty()) return;
    auto paths = openPaths();
    auto it = std::find(paths.begin(), paths.end(), path_);
    if (open && it == paths.end()) paths.push_back(path_);
    else if (!open && it != paths.end()) paths.erase(it);
    else return;
    setOpenPaths(paths);
}

void ZDScriptConsole::append(const std::string& text) {
    // transcript_ holds the full text and the view is filled from it anew each time, so the two
    // cannot drift apart.
    transcript_ += text;
    if (output_) {
        output_->setString(transcript_);
        // The caret at the end keeps the last entry in sight.
        output_->setSelectedRange({output_->string().size(), 0});
        output_->scrollRectToVisible(output_->caretRectInView());
    }
}

// Strings are bare at the top and quoted inside a container: a alone, but ["a"] in an array.
// Values below depth 4 show as an ellipsis, so [[[[[[1]]]]]] comes out as [[[[[…]]]]], which
// bounds the recursion.
std::string ZDScriptConsole::describe(const kit::JSValue& value, int depth) {
    using T = kit::JSValue::Type;
    if (depth > 4) return "\u2026";
    switch (value.type()) {
        case T::String: {
            if (!depth) return value.toString();
            std::string quoted = "\"";
            quoted += value.toString();
            quoted += '"';
            return quoted;
        }
        case T::Array: {
            std::string out = "[";
            const auto& a = value.array();
            // An array of 250 shows its first 100 elements and an ellipsis; one of exactly 100
            // shows no ellipsis.
            for (std::size_t i = 0; i < a.size() && i < 100; ++i) {
                if (i) out += ", ";
                out += describe(a[i], depth + 1);
            }
            if (a.size() > 100) out += ", \u2026";
            return out.append("]");
        }
        case T::Dictionary: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : value.dictionary()) {
                if (!first) out += ", ";
                out += k;
                out += ": ";
                out += describe(v, depth + 1);
                first = false;
            }
            return out.append("}");
        }
        default: return value.toString();
    }
}

bool ZDScriptConsole::submit(const std::string& source) {
    // A blank entry, or one arriving during a run, is dropped without a trace in transcript or
    // history and counts as success.
    if (source.find_first_not_of(" \t\r\n") == std::string::npos || running_) return true;
    // Only repeats in a row are merged: a, a, b is kept as a, b, while a, b, a keeps all three.
    // This happens before the document is checked, so a refused entry can still be recalled.
    if (history_.empty() || history_.back() != source) history_.push_back(source);
    historyIndex_ = history_.size();
    std::string entry = "> ";
    entry += source;
    entry += '\n';
    append(entry);
    if (portfolio_.expired()) {
        append(L("The document is closed.").append("\n"));
        return false;
    }
    // The context stays for the run even if the environment changes it.
    std::shared_ptr<ZDScriptingContext> context = environment_->context();
    // Must be set before evaluation starts, since input handled during the run depends on it.
    running_ = true;
    setControlsRunning(true);
    kit::JSEngine& engine = context->engine();
    // The engine calls this from inside evaluate(). Changes are flushed only when the portfolio is
    // not in the middle of accumulating them.
    engine.setBusyHandler([this] {
        // The document's changes so far go out as at the end of a turn, so
        // the canvas this turn draws shows them.
        if (auto p = portfolio_.lock(); p && !p->isAccumulatingGraphicChanges() && p->hasPendingGraphicChanges())
            p->flushGraphicChanges();
        kit::processInputWhileBusy(
            window_.get(), [this](const kit::Event& e) { return handleInputWhileRunning(e); });
    });
    kit::JSResult r;
    {
        kit::BusyWork turns;
        r = context->evaluate(source, "console");
    }
    // The handler captures this console, and the context may outlive it, so it must not stay on
    // the engine after the run.
    engine.setBusyHandler(nullptr);
    running_ = false;
    setControlsRunning(false);
    if (r.error) {
        std::string line = "Error";
        // A number of zero is left out: the line reads "Error: text", or "Error 5: text" for
        // number 5.
        if (r.error->number) {
            line += ' ';
            line += std::to_string(r.error->number);
        }
        line += ": ";
        line += r.error->description();
        line += '\n';
        append(line);
        return false;
    }
    // An undefined result adds no line, so a bare declaration leaves only its echo.
    if (!r.value.isUndefined()) append(describe(r.value).append("\n"));
    return true;
}

void ZDScriptConsole::stop() { environment_->context()->engine().interrupt(); }

void ZDScriptConsole::setControlsRunning(bool running) {
    if (stop_) stop_->setEnabled(running);
    if (run_) run_->setEnabled(!running);
    if (!input_) return;
    // The entry's text cannot change while it runs; the keys go to the
    // window, which hands Escape and Ctrl+. to Stop.
    input_->setEnabled(!running);
    if (running) window_->makeFirstResponder(nullptr);
    else if (window_->isKeyWindow()) window_->makeFirstResponder(input_);
}

bool ZDScriptConsole::handleInputWhileRunning(const kit::Event& e) {
    if (!running_) return false;
    return kit::handleStopInputWhileBusy(e, stop_, [this] { stop(); });
}

void ZDScriptConsole::runEntry(kit::Object*) {
    const std::string source = input_->stringValue();
    // Emptied before the run, because submit() returns only when the script has ended and windows
    // redraw meanwhile.
    input_->setStringValue("");
    submit(source);
}

void ZDScriptConsole::stopEntry(kit::Object*) { stop(); }

void ZDScriptConsole::previousHistoryEntry() {
    if (history_.empty()) return;
    // The index runs from 0 to history_.size(), where the size stands for the empty line below the
    // newest entry. With a, b and index 2, Up gives b, then a, then stays at a.
    if (historyIndex_ > 0) --historyIndex_;
    input_->setStringValue(history_[historyIndex_]);
}

void ZDScriptConsole::nextHistoryEntry() {
    // Adding one to the index, not subtracting one from the size, keeps this right for an empty
    // history. With a, b and index 0, Down gives b, then the empty line at index 2.
    if (historyIndex_ + 1 < history_.size()) {
        ++historyIndex_;
        input_->setStringValue(history_[historyIndex_]);
    } else {
        historyIndex_ = history_.size();
        input_->setStringValue("");
    }
}

bool ZDScriptConsole::controlTextViewDoCommandBySelector(kit::Control&, kit::Responder*, kit::Selector sel) {
    if (sel == kit::Selector("moveUp:")) {
        previousHistoryEntry();
        return true;
    }
    if (sel == kit::Selector("moveDown:")) {
        nextHistoryEntry();
        return true;
    }
    // Any other command is left to the text field.
    return false;
}
