#pragma once
// ZDScriptConsole: the JavaScript console of one document: a window with the
// transcript of what ran (each entry, its result or its error), an input
// line with the entries' history (Up and Down), Run and Stop. Console
// entries run unasked in the document's scripting environment; each entry is
// one undo step ("Run Script"). While an entry runs the interface gets a
// turn now and then: the windows redraw and the console's Stop (its button,
// Escape, Ctrl+.) ends the entry; all other input is refused, as in a modal
// session (no edits, no second entry, no closing). One console per document, made on first
// request and owned by the document (its consoleWindowController), so it is
// closed and destroyed with it; the documents whose console is open are
// remembered in the user default "ZDOpenScriptConsoles" (their file paths)
// so the consoles come back at launch.

#include <memory>
#include <string>
#include <vector>

#include "kit/JavaScript.h"
#include "kit/Responder.h"
#include "kit/TextField.h"
#include "kit/Window.h"

class GraphDocument;
class ZDPortfolio;
class ZDScriptingEnvironment;

namespace kit {
class Button;
class TextView;
}  // namespace kit

class ZDScriptConsole : public kit::Responder, public kit::TextFieldDelegate, public kit::WindowDelegate {
public:
    // The document's console, made on first request and kept by the document
    // (none without automation).
    static std::shared_ptr<ZDScriptConsole> consoleForDocument(GraphDocument& document);
    // The console of the contents, made on first request (none without
    // automation); the open document of the contents keeps it, else only the
    // caller does. path names the document's file for restoring at launch ("" for none).
    static std::shared_ptr<ZDScriptConsole> consoleForPortfolio(const std::shared_ptr<ZDPortfolio>& portfolio,
                                                                const std::string& title, const std::string& path);
    static std::shared_ptr<ZDScriptConsole> existingConsole(const ZDPortfolio* portfolio);
    // Whether the document of the file had its console open at the last quit.
    static bool wasOpenForPath(const std::string& path);
    // Hides every console and lets go of it, as the end of a session does
    // (the open ones stay remembered for the next launch).
    static void closeAllConsoles();
    // Shows the console of the window's document when it was open at the last
    // quit and is not open now (what a document window becoming main does).
    static std::shared_ptr<ZDScriptConsole> restoreConsoleForWindow(kit::Window& window);

    ZDScriptConsole(std::weak_ptr<ZDPortfolio> portfolio, std::shared_ptr<ZDScriptingEnvironment> environment,
                    const std::string& title, const std::string& path);
    ~ZDScriptConsole() override;

    void show();
    void close();
    // The document was saved under another name: the title follows, and the
    // console is remembered by the new file (an untitled document's console
    // is remembered once the document has a file).
    void documentDidMove(const std::string& title, const std::string& path);
    bool isVisible() const;

    // Runs one entry: adds it to the transcript and the history, then its
    // result or its error. Answers false when it failed.
    bool submit(const std::string& source);
    // Stops the running entry (any thread).
    void stop();
    kit::Button* stopButton() const { return stop_; }
    kit::Button* runButton() const { return run_; }
    bool isRunning() const { return running_; }

    const std::string& transcript() const { return transcript_; }
    const std::vector<std::string>& history() const { return history_; }
    // The history's previous (Up) and next (Down) entry into the input line.
    void previousHistoryEntry();
    void nextHistoryEntry();

    kit::Window* window() const { return window_.get(); }
    kit::TextField* inputField() const { return input_; }

    // Responder
    const kit::ActionTable& actionTable() const override;
    bool validateMenuItem(kit::MenuItem& item) override;
    // TextFieldDelegate
    bool controlTextViewDoCommandBySelector(kit::Control&, kit::Responder*, kit::Selector sel) override;
    // WindowDelegate
    void windowWillClose(kit::Window&) override;
    // Edit > Undo in the console undoes the document's changes.
    fnd::UndoManager* windowWillReturnUndoManager(kit::Window&) override;

    // The text a result shows as.
    static std::string describe(const kit::JSValue& value, int depth = 0);

private:
    void runEntry(kit::Object*);
    void stopEntry(kit::Object*);
    void setControlsRunning(bool running);
    // The input taken while an entry runs: Stop's click and keys.
    bool handleInputWhileRunning(const kit::Event& e);
    void append(const std::string& text);
    void build(const std::string& title);
    void remember(bool open);

    std::weak_ptr<ZDPortfolio> portfolio_;
    std::shared_ptr<ZDScriptingEnvironment> environment_;
    std::string path_;
    std::unique_ptr<kit::Window> window_;
    kit::TextView* output_ = nullptr;
    kit::TextField* input_ = nullptr;
    kit::Button* run_ = nullptr;
    kit::Button* stop_ = nullptr;
    std::string transcript_;
    std::vector<std::string> history_;
    std::size_t historyIndex_ = 0;
    bool running_ = false;
};
