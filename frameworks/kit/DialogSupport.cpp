#include "kit/DialogSupport.h"

#include <algorithm>
#include <cstdio>

#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/QtBridge.h"
#include "kit/TestHooks.h"

namespace kit::dialogs {

namespace {
int unanswered = 0;
}

std::function<long(const Alert&)>& alertResponder() {
    static std::function<long(const Alert&)> f;
    return f;
}
std::function<std::optional<std::vector<std::string>>(const OpenPanel&)>& openPanelResponder() {
    static std::function<std::optional<std::vector<std::string>>(const OpenPanel&)> f;
    return f;
}
std::function<std::optional<std::string>(const SavePanel&)>& savePanelResponder() {
    static std::function<std::optional<std::string>(const SavePanel&)> f;
    return f;
}

bool mustNotShowDialogs() { return qtbridge::isHeadless(); }

void reportUnanswered(const char* kind, const std::string& description) {
    ++unanswered;
    std::fprintf(stderr, "kit: %s \"%s\" shown while running headless with no test responder; answering Cancel\n",
                 kind, description.c_str());
}

bool windowIsAlive(const Window* window) {
    if (!window) return false;
    const auto& ws = Application::shared().windows();
    return std::find(ws.begin(), ws.end(), window) != ws.end();
}

void later(std::function<void()> fn) { fnd::RunLoop::main().performOnNextTurn(std::move(fn), fnd::CommonModes); }

}  // namespace kit::dialogs

namespace kit::testing {

void setAlertResponder(std::function<long(const Alert&)> responder) {
    dialogs::alertResponder() = std::move(responder);
}
void setOpenPanelResponder(std::function<std::optional<std::vector<std::string>>(const OpenPanel&)> responder) {
    dialogs::openPanelResponder() = std::move(responder);
}
void setSavePanelResponder(std::function<std::optional<std::string>(const SavePanel&)> responder) {
    dialogs::savePanelResponder() = std::move(responder);
}
int unansweredDialogCount() { return dialogs::unanswered; }

}  // namespace kit::testing
