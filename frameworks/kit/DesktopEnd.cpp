#include "kit/DesktopEnd.h"

#include <execinfo.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/QtBridge.h"

// Qt's hook table (qhooks_p.h): the slot called from every QObject's destructor.
QT_BEGIN_NAMESPACE
extern quintptr Q_CORE_EXPORT qtHookData[];
QT_END_NAMESPACE

namespace kit {

namespace {

std::atomic<bool> ended{false};

constexpr int kHookDataVersion = 0, kHookDataSize = 1, kRemoveQObject = 4;

bool exitChecksOn() {
    for (const char* name : {"ZD_EXIT_CHECKS", "ZD_RUNNING_TESTS"})
        if (const char* v = std::getenv(name); v && *v && std::strcmp(v, "0") != 0) return true;
    return false;
}

// Only what is safe while the process ends: no allocation, no Qt.
void writeError(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

bool checksOn = false;

[[noreturn]] void reportAfterTheEnd(const char* what) {
    writeError("kit: ");
    writeError(what);
    writeError(" was destroyed after the desktop ended (a static or a leaked object owned it):\n");
    void* frames[48];
    const int n = ::backtrace(frames, 48);
    ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
    std::abort();
}

void widgetDestroyedAfterTheEnd(QObject* object) {
    if (object->isWidgetType()) reportAfterTheEnd("a widget");
}

std::string describe(QWidget* w) {
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += " \"" + w->objectName().toStdString() + "\"";
    if (!w->windowTitle().isEmpty()) s += " titled \"" + w->windowTitle().toStdString() + "\"";
    return s;
}

}  // namespace

bool desktopHasEnded() { return ended.load(); }

bool qtbridge::desktopGone(const char* what) {
    if (!ended.load()) return false;
    if (checksOn) reportAfterTheEnd(what);
    return true;
}

int endDesktop(int status) {
    if (ended.load() || !QCoreApplication::instance()) return status;
    // Qt's deferred deletions still pending are done while the desktop still
    // runs: what they own (a file panel's dialog, its accessory view's
    // controls) goes as it would have on the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (ended.exchange(true)) return status;
    const bool checks = checksOn = exitChecksOn();
    // The widgets of controls that are out of any window go now: their
    // owners hold them weakly. Any other widget left would be destroyed, if
    // ever, by a static destructor after the toolkit is gone.
    std::vector<QPointer<QWidget>> tops;
    for (QWidget* w : QApplication::topLevelWidgets()) tops.emplace_back(w);
    for (const QPointer<QWidget>& w : tops)
        if (w && qtbridge::isWidgetHeldWeakly(w.data())) delete w.data();
    // What is left once they went: a window of theirs (a pop-up's list, a
    // menu) went with them, wherever it stood in the list.
    std::vector<QWidget*> left;
    for (const QPointer<QWidget>& w : tops)
        if (w) left.push_back(w.data());
    if (checks && !left.empty()) {
        std::fprintf(stderr, "kit: %d widget%s outlive%s the program's objects at exit:\n", int(left.size()),
                     left.size() == 1 ? "" : "s", left.size() == 1 ? "s" : "");
        for (QWidget* w : left) std::fprintf(stderr, "  %s\n", describe(w).c_str());
        status = ExitCheckFailedStatus;
    }
    // A widget of unknown ownership left: the toolkit stays for whoever
    // destroys it, as it would without this end.
    if (!left.empty()) return status;
    delete QCoreApplication::instance();
    if (checks && qtHookData[kHookDataVersion] >= 1 && qtHookData[kHookDataSize] > quintptr(kRemoveQObject))
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&widgetDestroyedAfterTheEnd);
    return status;
}

}  // namespace kit
