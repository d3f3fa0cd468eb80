#include "kit/SystemColors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenuBar>
#include <QPalette>
#include <QWidget>

#include <optional>

#include "draw/Color.h"
#include "kit/Application.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

namespace {
std::optional<QPalette> gDesktopPalette;
bool gDark = false;

void redrawTree(View* v) {
    v->setNeedsDisplay(true);
    for (const auto& s : v->subviews()) redrawTree(s.get());
}

// Qt passes a new application palette on to the widgets only while its own
// event loop runs, which kit's run loop is not: each widget is told here,
// parents before their children, so each takes the new colours from a
// parent that has them already (hidden widgets and unshown windows too).
void resolvePalettes(QWidget* w) {
    QEvent change(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(w, &change);
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) resolvePalettes(cw);
}

void setApplicationPalette(const QPalette& p) {
    QApplication::setPalette(p);
    for (QWidget* top : QApplication::topLevelWidgets()) resolvePalettes(top);
    // A window's menu bar is Qt's own drawing, repainted on Qt's update
    // requests, which on X11 do not reach it while kit's run loop runs: it
    // would keep the old appearance's colours on the screen. Painted now.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (QMenuBar* bar : top->findChildren<QMenuBar*>())
                if (bar->isVisible()) bar->repaint();
}

void redrawAllWindows() {
    if (!Application::exists()) return;
    for (Window* w : Application::shared().windows())
        if (w && w->contentView()) redrawTree(w->contentView());
}
}  // namespace

void setDarkAppearance(bool dark) {
    if (!qApp) return;
    if (!gDesktopPalette) gDesktopPalette = QApplication::palette();
    gDark = dark;
    // What kit views draw with the system colours follows, redrawn.
    draw::Color::setDarkSystemColors(dark);
    redrawAllWindows();
    if (!dark) {
        setApplicationPalette(*gDesktopPalette);
        return;
    }
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(232, 232, 235), accent(64, 128, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window.lighter(120));
    // The frame and separator shades, which would otherwise keep the light
    // palette's greys.
    p.setColor(QPalette::Light, window.lighter(190));
    p.setColor(QPalette::Midlight, window.lighter(160));
    p.setColor(QPalette::Mid, window.lighter(140));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, text.darker(160));
    p.setColor(QPalette::Disabled, QPalette::Text, text.darker(200));
    p.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(200));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(200));
    setApplicationPalette(p);
}

bool isDarkAppearance() { return gDark; }

bool appearanceIsDark() {
    return gDark || (qApp && QApplication::palette().color(QPalette::Window).lightnessF() < 0.5);
}

}  // namespace kit
