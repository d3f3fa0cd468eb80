/*
 * Brings a panel forward through its window, then gives the native widget the floating tool flags.
 */
#include "kit/FloatingPanel.h"

#include <QWidget>

#include "kit/Window.h"

namespace kit {

void orderFrontFloatingPanel(Window& panel) {
    panel.orderFront(nullptr);
    if (auto* w = static_cast<QWidget*>(panel.nativeWindow())) {
        const Qt::WindowFlags wanted = Qt::Tool | Qt::WindowStaysOnTopHint;
        if ((w->windowFlags() & wanted) != wanted) {
            w->setWindowFlags(w->windowFlags() | wanted);
            // Changing the flags of a QWidget hides it, so it has to be shown again.
            w->show();
        }
    }
}

}  // namespace kit
