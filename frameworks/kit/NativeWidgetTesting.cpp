// The test hooks that read kit's Qt widgets (NativeWidgetTesting.h).

#include "kit/NativeWidgetTesting.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QWindow>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/QtBridge.h"
#include "kit/SegmentedControl.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit::testing {

namespace {

// Looks the widget up anew at each call, so a content widget made or replaced since the last call
// is found. Null for a null window.
QWidget* contentOf(const Window* w) {
    return w ? static_cast<QWidget*>(qtbridge::contentWidget(w->nativeWindow())) : nullptr;
}

// The colour most pixels of the area have.
QRgb backgroundOf(const QImage& image, const QRect& area) {
    // Counts each exact colour. Among equally frequent colours the lowest value wins, because the
    // map is ordered and max_element keeps the first; an empty area gives 0.
    std::map<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++count[image.pixel(x, y)];
    auto most = std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return most == count.end() ? 0 : most->first;
}

// The bounding box of the pixels of the area that differ clearly from its background.
draw::Rect inkBounds(const QImage& image, const QRect& area) {
    const QRgb background = backgroundOf(image, area);
    // The box starts inside out, so the first ink pixel sets all four edges. For columns 0 to 9,
    // minX starts at 10 and maxX at -1, and without ink they stay that way, which the test after
    // the loops recognises.
    int minX = area.right() + 1, minY = area.bottom() + 1, maxX = area.left() - 1, maxY = area.top() - 1;
    // The three channel differences are added and must exceed 96, so faint smoothing at glyph
    // edges is not ink. On white, a grey of 223 differs by 3 * 32 = 96 and is left out; 222 gives
    // 99 and counts.
    auto differs = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                   std::abs(qBlue(c) - qBlue(background)) >
               96;
    };
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (differs(image.pixel(x, y))) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < minX) return {};
    // The edges are inclusive, hence the added 1: ink in columns 3 to 7 is 5 wide.
    return draw::Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

}  // namespace

NativeWidgetState nativeWidgetState(const View& view) {
    NativeWidgetState s;
    auto* w = static_cast<QWidget*>(view.nativeWidget());
    if (!w) return s;
    s.exists = true;
    QWidget* content = contentOf(view.window());
    // Only a direct child of the content widget counts; a widget nested deeper answers false.
    s.inWindow = content && w->parentWidget() == content;
    s.visible = w->isVisible();
    // Unlike isVisible, this can be true while the window itself is hidden, as long as nothing
    // between the widget and the content hides it.
    s.visibleToWindow = content && w->isVisibleTo(content);
    const QRect g = w->geometry();
    s.geometry = draw::Rect(g.x(), g.y(), g.width(), g.height());
    // Qt reports an empty region for a widget without a mask, so that case stands for the whole
    // widget, not for nothing shown.
    const QRect m = w->mask().isEmpty() ? QRect(0, 0, g.width(), g.height()) : w->mask().boundingRect();
    s.shownPart = draw::Rect(m.x(), m.y(), m.width(), m.height());
    return s;
}

draw::Rect nativeWidgetInkBounds(const View& view, double extraWidth) {
    auto* w = static_cast<QWidget*>(view.nativeWidget());
    if (!w) return {};
    // The widget itself is resized for the rendering and put back before any result is returned.
    // The image is created after the resize so that it covers the extra width; a fraction of
    // extraWidth is cut off.
    const QSize keep = w->size();
    w->resize(keep.width() + int(extraWidth), keep.height());
    // On white, as a label is seen on a panel (its own background is clear).
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    w->resize(keep);
    // A widget without width or height yields a null image, which has no pixels to search.
    if (image.isNull()) return {};
    return inkBounds(image, image.rect());
}

InkColor nativeWidgetInkColor(const View& view, int backgroundGrey) {
    InkColor ink;
    auto* w = static_cast<QWidget*>(view.nativeWidget());
    if (!w) return ink;
    QImage image(w->size(), QImage::Format_RGB32);
    const QColor ground(backgroundGrey, backgroundGrey, backgroundGrey);
    // The fill stays as the ground because the render call leaves out DrawWindowBackground; with
    // that flag the window's background would cover it and the comparison below would be against
    // the wrong grey.
    image.fill(ground);
    // As a paint event draws it: the widget's own palette, not the window's.
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The same threshold as inkBounds, but against the known ground rather than the most
            // frequent colour. Pixels close to the ground are skipped so that they do not pull the
            // mean towards it.
            if (std::abs(qRed(c) - backgroundGrey) + std::abs(qGreen(c) - backgroundGrey) +
                    std::abs(qBlue(c) - backgroundGrey) <=
                96)
                continue;
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    // Without any ink the channels keep their initial -1, which also avoids dividing by zero.
    if (n) ink = {r / n, g / n, b / n};
    return ink;
}

bool windowHasMenuBar(const Window& window) {
    auto* top = dynamic_cast<QMainWindow*>(static_cast<QWidget*>(window.nativeWindow()));
    if (!top) return false;
    auto* bar = qobject_cast<QMenuBar*>(top->menuWidget());
    // A bar that exists but holds no menus counts as none.
    return bar && !bar->actions().isEmpty();
}

namespace {
QMenuBar* menuBarOf(const Window& window) {
    auto* top = dynamic_cast<QMainWindow*>(static_cast<QWidget*>(window.nativeWindow()));
    return top ? qobject_cast<QMenuBar*>(top->menuWidget()) : nullptr;
}
// Grabbing makes the widget paint afresh, so this tells what it would paint now, not what the
// screen holds. The result is the whole-number mean of the channels: 240, 240 and 243 give 241.
int groundGrey(QWidget* w) {
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return -1;
    const QRgb c = backgroundOf(image, image.rect());
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}
}  // namespace

int menuBarGroundGrey(const Window& window) {
    QMenuBar* bar = menuBarOf(window);
    return bar ? groundGrey(bar) : -1;
}

int menuBarShownGrey(const Window& window) {
    QMenuBar* bar = menuBarOf(window);
    QWidget* top = bar ? bar->window() : nullptr;
    if (!top || !top->screen()) return -1;
    // Pending repaints have to be painted and flushed first, since the grab below reads the
    // screen's pixels instead of asking the bar to paint.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // grabWindow takes coordinates relative to the window whose id it gets, so the bar's corner is
    // mapped into the top-level widget.
    const QPoint at = bar->mapTo(top, QPoint(0, 0));
    const QImage image = top->screen()
                             ->grabWindow(top->winId(), at.x(), at.y(), bar->width(), bar->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return -1;
    const QRgb c = backgroundOf(image, image.rect());
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

int menuBarPaintsDuring(const Window& window, const std::function<void()>& run) {
    struct Counter : QObject {
        int paints = 0;
        // Returning false lets the paint go on to the bar, so counting does not change what is
        // shown. The filter sits on the bar alone, so paints of other widgets are not counted.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    // The bar is looked up once, before run, and used again after it, so run must keep this bar
    // alive. Without a bar, run is still called and the count is 0.
    QMenuBar* bar = menuBarOf(window);
    if (bar) bar->installEventFilter(&counter);
    run();
    if (bar) bar->removeEventFilter(&counter);
    return counter.paints;
}

void watchContentPaints(const Window& window, const std::function<void()>& onPaint,
                        const std::function<void()>& run) {
    struct Watch : QObject {
        const Window* window = nullptr;
        const std::function<void()>* onPaint = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override {
            // The content widget is looked up at every paint, which is what allows run to create
            // it. A filter sees the event before its receiver does, so onPaint is called just
            // before the widget handles the paint.
            if (e->type() == QEvent::Paint && o == contentOf(window)) (*onPaint)();
            return false;
        }
    } watch;
    watch.window = &window;
    watch.onPaint = &onPaint;
    // Installed on the application because the content widget may not exist yet to carry a filter
    // of its own.
    qApp->installEventFilter(&watch);
    run();
    qApp->removeEventFilter(&watch);
}

void watchEveryContentPaint(const std::function<void(const Window&)>& onPaint, const std::function<void()>& run) {
    struct Watch : QObject {
        const std::function<void(const Window&)>* onPaint = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                for (const Window* w : Application::shared().windows())
                    if (o == contentOf(w)) (*onPaint)(*w);
            return false;
        }
    } watch;
    watch.onPaint = &onPaint;
    qApp->installEventFilter(&watch);
    run();
    qApp->removeEventFilter(&watch);
}

int nativePaintsDuring(const View& view, const std::function<void()>& run) {
    struct Watch : QObject {
        QWidget* widget = nullptr;
        int paints = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && widget)
                for (QObject* p = o; p; p = p->parent())
                    if (p == widget) {
                        ++paints;
                        break;
                    }
            return false;
        }
    } watch;
    watch.widget = static_cast<QWidget*>(view.nativeWidget());
    // Repaints already pending are run before the filter goes in, so they are not charged to run.
    // The second call is made while the filter is still installed, because an update requested by
    // run is only painted from the event loop.
    processNativeEvents();
    qApp->installEventFilter(&watch);
    run();
    processNativeEvents();
    qApp->removeEventFilter(&watch);
    return watch.paints;
}

int menuBarMenuGroundGrey(const Window& window, std::size_t index) {
    QMenuBar* bar = menuBarOf(window);
    // Guards the index; an action in the bar that carries no menu also ends in -1.
    if (!bar || int(index) >= bar->actions().size()) return -1;
    QMenu* menu = bar->actions()[int(index)]->menu();
    if (!menu) return -1;
    // As it opens: its items filled in, at the size it asks for.
    emit menu->aboutToShow();
    menu->ensurePolished();
    // A menu that was never shown has not been given its size, so it takes its size hint here.
    // Polishing comes first because the style affects that hint.
    menu->resize(menu->sizeHint());
    return groundGrey(menu);
}

bool chooseFromMenuBarWithKeys(const Window& window, std::size_t menuIndex, std::size_t itemIndex,
                               unsigned qtModifiers) {
    QMenuBar* bar = menuBarOf(window);
    if (!bar || int(menuIndex) >= bar->actions().size()) return false;
    QMenu* menu = bar->actions()[int(menuIndex)]->menu();
    if (!menu) return false;
    // popup returns at once, whereas exec would block until the menu closed and the key could
    // never be sent. Processing events afterwards lets the menu actually appear.
    menu->popup(bar->mapToGlobal(QPoint(0, bar->height())));
    QCoreApplication::processEvents();
    // The items as the menu filled them in when it opened.
    const QList<QAction*> actions = menu->actions();
    // The index counts separators too: in New, separator, Quit, index 2 is Quit. On failure the
    // menu is hidden again so that no open pop-up is left behind.
    if (int(itemIndex) >= actions.size() || !menu->windowHandle()) {
        menu->hide();
        return false;
    }
    menu->setActiveAction(actions[int(itemIndex)]);
    Qt::KeyboardModifiers mods;
    // The bits combine, so 5 means Shift and Alt together.
    if (qtModifiers & 1) mods |= Qt::ShiftModifier;
    if (qtModifiers & 2) mods |= Qt::ControlModifier;
    if (qtModifiers & 4) mods |= Qt::AltModifier;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, mods);
    // The key goes to the menu, which acts on the active item set above. The true returned below
    // says that the key was delivered, not that the item was enabled or did anything.
    QCoreApplication::sendEvent(menu, &press);
    QCoreApplication::processEvents();
    return true;
}

Window* nativeTransientParent(const Window& window) {
    auto* w = static_cast<QWidget*>(window.nativeWindow());
    QWindow* handle = w ? w->windowHandle() : nullptr;
    QWindow* parent = handle ? handle->transientParent() : nullptr;
    if (!parent) return nullptr;
    // Qt knows only native windows, so the parent is matched against each kit window's handle. A
    // transient parent that belongs to no kit window gives null.
    for (Window* k : Application::shared().windows())
        if (auto* kw = static_cast<QWidget*>(k->nativeWindow()); kw && kw->windowHandle() == parent) return k;
    return nullptr;
}

bool isNativePopUp(const Window& window) {
    auto* w = static_cast<QWidget*>(window.nativeWindow());
    // Compares the whole window type, not single flag bits: Qt's tool tip type contains the pop-up
    // bits, so a bit test would accept tips as well.
    return w && w->windowType() == Qt::Popup;
}

bool isNativeFramelessTip(const Window& window) {
    auto* w = static_cast<QWidget*>(window.nativeWindow());
    return w && w->windowType() == Qt::ToolTip && (w->windowFlags() & Qt::FramelessWindowHint) &&
           w->testAttribute(Qt::WA_ShowWithoutActivating);
}

draw::Rect nativeContentFrame(const Window& window) {
    QWidget* content = contentOf(&window);
    if (!content) return {};
    const QPoint g = content->mapToGlobal(QPoint(0, 0));
    const double screenHeight = qtbridge::primaryScreenGeometry().size.height;
    // Qt measures down from the top of the screen and kit up from the bottom, to the lower edge.
    // On a screen 1080 high, content 300 high with its top at 100 gets y = 1080 - 100 - 300 = 680.
    return draw::Rect(g.x(), screenHeight - g.y() - content->height(), content->width(), content->height());
}

draw::Size nativeSegmentImageSize(const SegmentedControl& control, int segment) {
    auto* w = static_cast<QWidget*>(control.nativeWidget());
    if (!w) return {};
    // The position among the direct children serves as the segment number, so the control's
    // buttons must be kept in segment order.
    const auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    if (segment < 0 || segment >= int(buttons.size())) return {};
    const QSize s = buttons[segment]->iconSize();
    return {double(s.width()), double(s.height())};
}

std::vector<draw::Rect> nativeSegmentRects(const SegmentedControl& control) {
    std::vector<draw::Rect> out;
    auto* w = static_cast<QWidget*>(control.nativeWidget());
    if (!w) return out;
    const double screenHeight = qtbridge::primaryScreenGeometry().size.height;
    for (QToolButton* b : w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        QStyleOptionToolButton opt;
        opt.initFrom(b);
        opt.subControls = QStyle::SC_ToolButton;
        // The style may draw the button smaller than its widget, so its own rectangle is asked
        // for. The answer is in the button's coordinates and is mapped into the control before
        // being cut to it.
        const QRect inButton = b->style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, b);
        const QRect shown = QRect(b->mapTo(w, inButton.topLeft()), inButton.size()) & w->rect();
        if (!b->isVisibleTo(w) || shown.isEmpty()) {
            // An empty entry holds the place of a hidden segment, so that result i still belongs
            // to segment i.
            out.emplace_back();
            continue;
        }
        const QPoint g = w->mapToGlobal(shown.topLeft());
        out.emplace_back(g.x(), screenHeight - g.y() - shown.height(), shown.width(), shown.height());
    }
    return out;
}

void sendWindowSystemClick(Window& window, draw::Point p, unsigned qtModifiers) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    QWidget* content = contentOf(&window);
    if (!top || !content || !top->windowHandle()) return;
    QWindow* handle = top->windowHandle();
    // Turns the y-up point into Qt's y-down: with content 400 high, y = 30 becomes 370.
    const QPoint global = content->mapToGlobal(QPoint(int(p.x), int(content->height() - p.y)));
    // Goes through global coordinates because the native window may hold more than the content,
    // such as the menu bar above it, so content coordinates would land in the wrong place.
    const QPointF local = handle->mapFromGlobal(global);
    Qt::KeyboardModifiers mods;
    if (qtModifiers & 1) mods |= Qt::ShiftModifier;
    if (qtModifiers & 2) mods |= Qt::ControlModifier;
    if (qtModifiers & 4) mods |= Qt::AltModifier;
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt's held buttons describe the state after the event: left during the press, none at the
        // release. The button that caused the event is the left one both times.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, local, local, QPointF(global), Qt::LeftButton, held, mods);
        QCoreApplication::sendEvent(handle, &e);
    }
}

bool clickMenuBarMenu(const Window& window, std::size_t menuIndex) {
    QMenuBar* bar = menuBarOf(window);
    if (!bar || int(menuIndex) >= bar->actions().size()) return false;
    const QPoint at = bar->actionGeometry(bar->actions()[int(menuIndex)]).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    // Lets the menu opened by the press come up before the release arrives.
    QCoreApplication::processEvents();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
    QCoreApplication::processEvents();
    // The answer is whether the active pop-up is a menu once both events have been handled.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
}

int shownMenuItemEnabled(const std::string& title) {
    // With a submenu open, the active pop-up is that submenu, so the title is looked for there and
    // not in its parent.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return -1;
    for (QAction* a : menu->actions()) {
        QString text = a->text();
        // Removes Qt's mnemonic marks, so "&Save" compares equal to "Save". Every ampersand goes,
        // so the title passed in must hold none.
        text.remove('&');
        if (text.toStdString() == title) return a->isEnabled() ? 1 : 0;
    }
    return -1;
}

void closeShownMenus() {
    // Open submenus are separate pop-ups and close one after another. The limit of 8 ends the loop
    // even if a pop-up refuses to close.
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) {
        QApplication::activePopupWidget()->close();
        QCoreApplication::processEvents();
    }
}

bool isNativelyActive(const Window& window) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    return top && QApplication::activeWindow() == top;
}

void activateFromWindowSystem(Window& window) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    if (!top) return;
    top->activateWindow();
    // Activation is a request to the window system; the resulting events are handled here if they
    // have already arrived, since this call does not wait for them.
    QCoreApplication::processEvents();
}

void deactivateFromWindowSystem(Window& window) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    // Does nothing unless this window is the active one, so that another window does not lose its
    // activation.
    if (!top || QApplication::activeWindow() != top) return;
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
}

unsigned long currentNativeWindowId(const Window& window) {
    auto* w = static_cast<QWidget*>(window.nativeWindow());
    QWindow* handle = w ? w->windowHandle() : nullptr;
    // The platform window is checked before winId is called, because winId would create one, and
    // asking for the id must not change the window.
    return handle && handle->handle() ? static_cast<unsigned long>(handle->winId()) : 0;
}

void processNativeEvents() {
    // Handles what is queued at this moment and does not wait for events still to come.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::vector<draw::Rect> menuItemMarkInk(Menu& menu) {
    std::vector<draw::Rect> out;
    QMenu qm;
    // The bridge fills a temporary menu that is never shown. The loop below relies on action i
    // standing for item i.
    qtbridge::fillNativeMenu(&qm, menu);
    qm.ensurePolished();
    qm.resize(qm.sizeHint());
    QImage image = qm.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QList<QAction*> actions = qm.actions();
    for (std::size_t i = 0; i < menu.numberOfItems(); ++i) {
        if (int(i) >= actions.size() || actions[int(i)]->isSeparator()) {
            // Separators get an empty entry, which keeps the results aligned with the menu's
            // items.
            out.push_back({});
            continue;
        }
        // The mark column: the item's leading part, before its title.
        QRect item = qm.actionGeometry(actions[int(i)]);
        const int frame = qm.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &qm) + 1;
        // The mark column is taken to be as wide as the item is high: an item of 120 by 22 is
        // searched in its first 22 columns, or from the frame's inner edge if the item starts
        // before it.
        const int column = std::min(item.width(), item.height());
        QRect area(std::max(item.left(), frame), item.top(), column, item.height());
        const QRect inside = image.rect().adjusted(frame, frame, -frame, -frame);  // not the menu's border
        out.push_back(inkBounds(image, area.intersected(inside)));
    }
    return out;
}

void holdUntilQtDeletesLater(std::unique_ptr<View> view) {
    auto* holder = new QObject;
    // Shared ownership makes the lambda copyable, which a captured unique_ptr would not allow.
    std::shared_ptr<View> held(std::move(view));
    // The view is released while the holder is being destroyed, and deleteLater leaves that to the
    // event loop. Until the loop gets to it, the view stays alive.
    QObject::connect(holder, &QObject::destroyed, [held]() mutable { held.reset(); });
    holder->deleteLater();
}

}  // namespace kit::testing
