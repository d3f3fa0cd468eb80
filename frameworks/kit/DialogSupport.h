#pragma once
// Internal: what kit's dialogs (alerts, panels) share: the test hooks and the
// rule for dialogs nobody answers under tests.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Alert;
class OpenPanel;
class SavePanel;
class Window;
}  // namespace kit

namespace kit::dialogs {

std::function<long(const Alert&)>& alertResponder();
std::function<std::optional<std::vector<std::string>>(const OpenPanel&)>& openPanelResponder();
std::function<std::optional<std::string>(const SavePanel&)>& savePanelResponder();

// True when no real dialog may be shown (tests, the offscreen platform).
bool mustNotShowDialogs();
// Logs a dialog that no hook answered while dialogs may not be shown.
void reportUnanswered(const char* kind, const std::string& description);

// True while window is still one of the application's windows.
bool windowIsAlive(const Window* window);
// Runs fn in a later turn of the main run loop (any mode).
void later(std::function<void()> fn);

}  // namespace kit::dialogs
