#pragma once
// ZDImportProgressPanel: the progress of a long import, in a small panel
// with a bar and a Cancel button. An import holds the main thread; from
// the moment it has run ShowDelay seconds (run-loop clock), each step it
// reports to the shared ZDImportStatus moves the bar and gives the
// interface a turn, so the windows redraw and a click on Cancel or Escape
// is heard: either asks the status to cancel, and the import stops at its
// next step. The panel goes when the import ends.

#include <memory>

#include "foundation/ObserverToken.h"

namespace kit {
class Button;
struct Event;
class ProgressIndicator;
class TextField;
class Window;
}  // namespace kit
class ZDImportStatus;

class ZDImportProgressPanel {
public:
    static constexpr double ShowDelay = 0.5;

    // Observes the shared status while it lives.
    ZDImportProgressPanel();
    ~ZDImportProgressPanel();
    ZDImportProgressPanel(const ZDImportProgressPanel&) = delete;
    ZDImportProgressPanel& operator=(const ZDImportProgressPanel&) = delete;

    // The panel's window while it shows, else null.
    kit::Window* window() const;
    kit::Button* cancelButton() const { return cancel_; }
    kit::ProgressIndicator* bar() const { return bar_; }

private:
    class Target;
    void statusChanged(ZDImportStatus& status);
    void show(ZDImportStatus& status);
    void update(ZDImportStatus& status);
    void hide();
    bool handleInput(const kit::Event& e);

    fnd::ObserverToken token_;
    std::unique_ptr<Target> target_;
    std::unique_ptr<kit::Window> window_;
    kit::TextField* label_ = nullptr;
    kit::ProgressIndicator* bar_ = nullptr;
    kit::Button* cancel_ = nullptr;
    bool running_ = false;
    bool inTurn_ = false;
    double startedAt_ = 0;
};
