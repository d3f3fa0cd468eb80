#include "kit/SystemColors.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPalette>

#include <optional>

#include "foundation/NotificationCenter.h"
#include "kit/Application.h"

namespace kit {

namespace {

// Qt announces a palette change to the application object and then to every
// widget; only the application's own event is passed on, once per change.
class PaletteWatcher : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange && object == qApp && Application::exists())
            fnd::NotificationCenter::defaultCenter().post(SystemColorsDidChangeNotification, &Application::shared());
        return QObject::eventFilter(object, event);
    }
};

PaletteWatcher* gWatcher = nullptr;

}  // namespace

void watchSystemColors() {
    if (gWatcher || !qApp) return;
    gWatcher = new PaletteWatcher();
    gWatcher->setParent(qApp);
    qApp->installEventFilter(gWatcher);
}

void changeDesktopPaletteForTesting() {
    static std::optional<QPalette> previous;
    if (previous) {
        QApplication::setPalette(*previous);
        previous.reset();
        return;
    }
    previous = QApplication::palette();
    QPalette changed = *previous;
    const QColor window = changed.color(QPalette::Window);
    changed.setColor(QPalette::Window, window.lightness() > 128 ? QColor(40, 40, 40) : QColor(240, 240, 240));
    QApplication::setPalette(changed);
}

}  // namespace kit
