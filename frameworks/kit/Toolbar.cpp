#include "kit/Toolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QIcon>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <map>
#include <set>

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Control.h"
#include "kit/DraggingSession.h"
#include "kit/QtBridge.h"
#include "kit/SegmentedControl.h"
#include "kit/ControlSupport.h"
#include "kit/ImageQt.h"
#include "kit/ImageRegistry.h"
#include "kit/UserActions.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit {

using namespace controls;

namespace {

// A press that a control of the bar took at once goes on while the button
// is held: Qt gives its drags and its release to the bar's widget, or to a
// pop-up the press opened (which then has the pointer), inside it or not.
// Whichever widget Qt picks, they become events of the bar's window in the
// application's queue, where the control's tracking loop (or one it handed
// the press to) takes them. They are taken as Qt hands them to a window
// (once the pop-up closed on Escape while the button is still down, Qt has
// no widget to give them to and drops them), or to a widget where Qt sends
// them straight there. Qt's own handling of a window's event goes on, so
// its record of the pressed widget ends with the release; only the widget
// the event then reaches does not get it.
class CarriedPress : public QObject {
public:
    static void start(QWidget* content, int windowNumber) {
        stop();
        current() = new CarriedPress(content, windowNumber);
        QCoreApplication::instance()->installEventFilter(current());
    }
    static void stop() {
        if (CarriedPress* c = current()) {
            current() = nullptr;
            QCoreApplication::instance()->removeEventFilter(c);
            c->deleteLater();  // maybe called from its own filter
        }
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseMove && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonPress &&
            t != QEvent::MouseButtonDblClick)
            return false;
        auto* me = static_cast<QMouseEvent*>(e);
        const Seen seen{t, me->timestamp(), me->globalPosition()};
        if (o->isWidgetType() && seen == forwarded_) {
            // Taken at its window already: the widget Qt gives it to does not get it.
            if (ended_) stop();
            return true;
        }
        if (!o->isWidgetType() && !o->isWindowType()) return false;
        Window* window = Application::exists() ? Application::shared().windowWithNumber(windowNumber_) : nullptr;
        if (ended_ || !content_ || !window || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick ||
            (t == QEvent::MouseMove && !(me->buttons() & Qt::LeftButton))) {
            // Over (the release went to no widget, or by unseen), or a new press.
            stop();
            return false;
        }
        if (t == QEvent::MouseButtonRelease && me->button() != Qt::LeftButton) return false;
        const QPointF c = content_->mapFromGlobal(me->globalPosition());
        const draw::Point at{c.x(), content_->height() - c.y()};
        const bool up = t == QEvent::MouseButtonRelease;
        forwarded_ = seen;
        ended_ = up;
        Application::shared().postEvent(Event::mouse(up ? EventType::LeftMouseUp : EventType::LeftMouseDragged, at,
                                                     window, qtbridge::eventModifierFlags(int(me->modifiers())), 1));
        if (!o->isWidgetType()) return false;  // a window's event goes on, to be dropped at its widget
        if (up) stop();
        return true;
    }

private:
    struct Seen {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        QPointF global;
        bool operator==(const Seen& o) const { return type == o.type && timestamp == o.timestamp && global == o.global; }
    };
    CarriedPress(QWidget* content, int windowNumber) : content_(content), windowNumber_(windowNumber) {}
    Seen forwarded_;
    bool ended_ = false;  // the release was forwarded
    static CarriedPress*& current() {
        static CarriedPress* c = nullptr;
        return c;
    }
    QPointer<QWidget> content_;
    int windowNumber_;
};

// A control shown in the tool bar lets the mouse through to kit inside a
// window; there kit never sees the press, so the bar's widget takes the
// click and hands it to the control at the point.
class ToolbarControlClicks : public QObject {
public:
    ToolbarControlClicks(QWidget* w, std::weak_ptr<ToolbarItem> item) : QObject(w), item_(std::move(item)) {}
    ~ToolbarControlClicks() override {
        if (hold_) hold_->invalidate();
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::ToolTip) return showSegmentToolTip(static_cast<QWidget*>(o), static_cast<QHelpEvent*>(e));
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease &&
            e->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(o, e);
        auto* me = static_cast<QMouseEvent*>(e);
        auto* w = static_cast<QWidget*>(o);
        auto item = item_.lock();
        auto* control = item ? dynamic_cast<Control*>(item->view()) : nullptr;
        if (!control || me->button() != Qt::LeftButton) return true;
        auto* segmented = dynamic_cast<SegmentedControl*>(control);
        if (!segmented && item->actsOnPress() && e->type() != QEvent::MouseButtonRelease) {
            pressOnControl(*item, *control, me);
            return true;
        }
        if (segmented && e->type() != QEvent::MouseButtonRelease) {
            pressSegment(w, *segmented, me->position().toPoint());
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            const bool taken = pressTaken_;
            pressTaken_ = false;
            ++pressSerial_;  // a hold still waiting for its menu is over
            if (hold_) hold_->invalidate();
            hold_.reset();
            if (taken) return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && w->rect().contains(me->position().toPoint()) && control->isEnabled()) {
            const QPoint q = me->position().toPoint();
            if (segmented) {
                // Find the segment first: a click can rebuild the buttons (the
                // tool palette changes its segments), so none is touched after it.
                const int hit = segmentUnder(w, q);
                if (hit >= 0) segmented->clickSegment(hit);
            } else {
                control->clickAtPoint({double(q.x()), control->bounds().midY()});
            }
        }
        return true;
    }

private:
    // A press on a control that acts on it: the control's mouseDown gets it
    // as a press of the bar's window, at the pointer (above the content
    // area, where the bar is), while its drags and release are carried on.
    // Its release never clicks the control.
    void pressOnControl(ToolbarItem& item, Control& control, QMouseEvent* me) {
        pressTaken_ = true;
        Toolbar* bar = item.toolbar();
        Window* window = bar ? bar->window() : nullptr;
        auto* content = window ? static_cast<QWidget*>(qtbridge::contentWidget(window->nativeWindow())) : nullptr;
        if (!content || !control.isEnabled()) return;
        const QPointF c = content->mapFromGlobal(me->globalPosition());
        const Event down = Event::mouse(EventType::LeftMouseDown, {c.x(), content->height() - c.y()}, window,
                                        qtbridge::eventModifierFlags(int(me->modifiers())), 1);
        CarriedPress::start(content, window->windowNumber());
        std::weak_ptr<ToolbarItem> held = item_;
        internal::performNativePress(down, [&] {
            if (auto alive = held.lock(); alive && alive->view() == &control) control.mouseDown(down);
        });
    }

    // The segment whose button is under a point of the bar's widget (the bar
    // lays them out), or -1.
    static int segmentUnder(QWidget* w, QPoint q) {
        const auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < int(buttons.size()); ++i)
            if (buttons[i]->geometry().contains(q)) return i;
        return -1;
    }

    // A press on a segment: a control that acts on the press takes it at
    // once, at the point inside the segment's button (the tool palette's
    // pop-up arrow); then, when the segment has a menu and none opened,
    // holding the press opens it. The release clicks only a press nothing took.
    void pressSegment(QWidget* w, SegmentedControl& segmented, QPoint q) {
        pressTaken_ = false;
        const int serial = ++pressSerial_;
        const int hit = segmentUnder(w, q);
        if (hit < 0 || !segmented.isEnabled() || !segmented.isEnabledForSegment(hit)) return;
        QRect button;
        {
            const auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
            button = buttons[hit]->geometry();
        }
        const int menusBefore = segmented.menusShown();
        QPointer<QWidget> alive(w);
        const bool taken = segmented.pressSegment(hit, {double(q.x() - button.x()), double(q.y() - button.y())});
        if (!alive) return;
        pressTaken_ = taken;
        if (segmented.menusShown() != menusBefore) {
            pressTaken_ = true;  // the menu took the press and its release
            return;
        }
        if (hit >= segmented.segmentCount() || !segmented.menuForSegment(hit)) return;
        std::weak_ptr<ToolbarItem> item = item_;
        if (hold_) hold_->invalidate();
        hold_ = fnd::RunLoop::main().scheduleTimer(segmented.menuDelay(), false, [this, serial, hit, item](fnd::Timer&) {
            if (serial != pressSerial_) return;  // released, or pressed anew
            auto held = item.lock();
            auto* control = held ? dynamic_cast<SegmentedControl*>(held->view()) : nullptr;
            if (!control || hit >= control->segmentCount() || !control->isEnabledForSegment(hit)) return;
            pressTaken_ = true;  // the release belongs to the menu, not to a click
            control->showMenuForSegment(hit);
        });
    }

    bool pressTaken_ = false;
    int pressSerial_ = 0;
    std::shared_ptr<fnd::Timer> hold_;

    // The bar's widget takes the pointer from the segments' buttons, so it
    // shows the tool tip of the segment under the pointer itself.
    bool showSegmentToolTip(QWidget* w, QHelpEvent* he) {
        auto item = item_.lock();
        auto* segmented = item ? dynamic_cast<SegmentedControl*>(item->view()) : nullptr;
        if (!segmented) return false;  // the widget's own tip, if any
        const auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < int(buttons.size()); ++i)
            if (buttons[i]->geometry().contains(he->pos())) {
                const std::string tip = segmented->toolTipForSegment(i);
                if (!tip.empty()) {
                    QToolTip::showText(he->globalPos(), qs(tip), w, buttons[i]->geometry());
                    return true;
                }
            }
        QToolTip::hideText();
        return true;
    }

    std::weak_ptr<ToolbarItem> item_;
};
}  // namespace

// ---- items ------------------------------------------------------------------------------

ToolbarItem::ToolbarItem(std::string identifier) : identifier_(std::move(identifier)) {}
ToolbarItem::~ToolbarItem() = default;

bool ToolbarItem::isStandardItem() const {
    return identifier_ == ToolbarFlexibleSpaceItemIdentifier || identifier_ == ToolbarSpaceItemIdentifier ||
           identifier_ == ToolbarSeparatorItemIdentifier;
}

void ToolbarItem::changed() {
    if (toolbar_) toolbar_->itemChanged(this);
}
void ToolbarItem::setLabel(std::string s) {
    if (s == label_) return;
    label_ = std::move(s);
    changed();
}
void ToolbarItem::setToolTip(std::string s) {
    if (s == toolTip_) return;  // set on every validation
    toolTip_ = std::move(s);
    changed();
}
void ToolbarItem::setImage(std::shared_ptr<const draw::Image> image) {
    image_ = std::move(image);
    changed();
}
void ToolbarItem::setImageName(std::string name) {
    if (name == imageName_) return;
    imageName_ = std::move(name);
    changed();
}
std::shared_ptr<const draw::Image> ToolbarItem::image() const {
    if (image_ || imageName_.empty()) return image_;
    return ImageRegistry::shared().render(imageName_, draw::Size(32, 32), 1.0);
}
void ToolbarItem::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Only the action's flag: a rebuild of the bar would take the focus
    // from a field in it (the search field) at every validation.
    if (toolbar_) toolbar_->itemEnabledChanged(this);
}
void ToolbarItem::setView(std::unique_ptr<View> view) {
    view_ = std::move(view);
    changed();
}

void ToolbarItem::validate() {
    if (!autovalidates_ || isStandardItem()) return;
    if (!action_) return;  // a custom view without an action keeps its flag
    Application& app = Application::shared();
    Responder* t = app.targetForAction(action_, target_, this);
    bool on = false;
    if (t) {
        if (auto* v = dynamic_cast<ToolbarItemValidation*>(t)) on = v->validateToolbarItem(*this);
        else on = t->validateUserInterfaceItem(*this);
    }
    setEnabled(on);
}

bool ToolbarItem::performAction() {
    validate();
    if (!enabled_ || !action_) return false;
    // A selectable item becomes the selected one when clicked.
    if (toolbar_ && toolbar_->delegate()) {
        auto sel = toolbar_->delegate()->toolbarSelectableItemIdentifiers(*toolbar_);
        if (std::find(sel.begin(), sel.end(), identifier_) != sel.end()) toolbar_->setSelectedItemIdentifier(identifier_);
    }
    return Application::shared().sendAction(action_, target_, this);
}

// ---- the window registry and the window update ------------------------------------------

namespace {

// Lives for the process: the toolbars' Qt bars must not be deleted by the
// exit handlers, after Qt's own state is gone.
std::map<const Window*, std::shared_ptr<Toolbar>>& registry() {
    static auto* r = new std::map<const Window*, std::shared_ptr<Toolbar>>;
    return *r;
}

bool windowAlive(const Window* w) {
    if (!Application::exists()) return false;
    const auto& ws = Application::shared().windows();
    return std::find(ws.begin(), ws.end(), w) != ws.end();
}

// The windows whose bars' validation waits for the turn's display pass.
std::set<const Window*>& validationsWaiting() {
    static auto* w = new std::set<const Window*>;
    return *w;
}

// After each turn of the main run loop, the toolbars of visible windows are
// brought to the Qt side and validated (the window update). A window about
// to draw a change shows it first: its bar's items are validated after the
// turn's display pass (validateToolbarsAfterDisplay), in the same turn.
void ensureUpdateObserver() {
    static fnd::ObserverToken token = fnd::RunLoop::main().addTurnObserver(
        fnd::TurnPhase::TurnEnd,
        [](std::string_view mode) {
            if (mode != fnd::DefaultRunLoopMode) return;
            auto copy = registry();
            for (auto& [w, tb] : copy) {
                if (!windowAlive(w)) {
                    registry().erase(w);
                    validationsWaiting().erase(w);
                    continue;
                }
                if (!w->isVisible()) continue;
                tb->bridge();
                if (!tb->autovalidates()) continue;
                if (w->viewsNeedDisplay()) {
                    validationsWaiting().insert(w);
                    continue;
                }
                tb->validateVisibleItems();
            }
        },
        100);
    (void)token;
}

}  // namespace

void validateToolbarsAfterDisplay() {
    if (validationsWaiting().empty()) return;
    std::set<const Window*> waiting;
    waiting.swap(validationsWaiting());
    for (const Window* w : waiting) {
        if (!windowAlive(w) || !w->isVisible()) continue;
        auto it = registry().find(w);
        if (it == registry().end()) continue;
        const std::shared_ptr<Toolbar> tb = it->second;
        if (tb->autovalidates()) tb->validateVisibleItems();
    }
}

void setWindowToolbar(Window& window, std::shared_ptr<Toolbar> toolbar) {
    auto& r = registry();
    if (auto it = r.find(&window); it != r.end()) {
        it->second->attachToWindow(nullptr);
        r.erase(it);
    }
    if (!toolbar) return;
    ensureUpdateObserver();
    r[&window] = toolbar;
    toolbar->attachToWindow(&window);
}

// The bar lies outside the window's content widget: the keys its fields
// leave unused (Ctrl+N in the search field) reach the bar, not the content,
// and go to kit's queue from there, so the main menu's keys act as they do
// from any field in the content.
namespace {
QToolButton* overflowButton(QToolBar* bar) {
    return bar ? bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")) : nullptr;
}
bool overflowOpen(QToolBar* bar) {
    QToolButton* more = overflowButton(bar);
    return more && more->isVisible() && more->isChecked();
}
bool isPlainEscape(const QKeyEvent* k) {
    return k->key() == Qt::Key_Escape &&
           !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

class ToolbarKeys : public QObject {
public:
    ToolbarKeys(QToolBar* bar, Window* window) : QObject(bar), window_(window) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        // Escape from a field in the opened overflow closes it, as it does
        // from the window's content.
        if (e->type() == QEvent::KeyPress && isPlainEscape(static_cast<QKeyEvent*>(e)))
            if (auto* bar = qobject_cast<QToolBar*>(obj); bar && overflowOpen(bar)) {
                overflowButton(bar)->click();
                return true;
            }
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && window_) {
            // Only keys that can be menu keys: a plain arrow or letter left
            // by a button of the bar must not move the canvas's selection.
            auto* k = static_cast<QKeyEvent*>(e);
            const bool menuKey = (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
                                 (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F35);
            if (!menuKey) return QObject::eventFilter(obj, e);
            qtbridge::postKeyEventFromQt(k, window_);
            return true;
        }
        // The bar's opened overflow closes when the pointer leaves the bar.
        // A drag started on an item in it (a style dragged off the Styles
        // item) takes the pointer away from the bar while the pointer is
        // still over it; the overflow stays open, so the drop lands where
        // the user aims, the item's own slots included.
        // Once the drag has ended (dropped or given up) with the pointer
        // away from the bar, the overflow closes as it would have then.
        if (e->type() == QEvent::Leave)
            if (auto* bar = qobject_cast<QToolBar*>(obj);
                bar && bar->rect().contains(bar->mapFromGlobal(QCursor::pos()))) {
                closeOverflowWhenPointerIsAway(bar);
                return true;
            }
        return QObject::eventFilter(obj, e);
    }

private:
    static bool overflowIsOpen(QToolBar* bar) {
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        return more && more->isVisible() && more->isChecked();
    }
    void closeOverflowWhenPointerIsAway(QToolBar* bar) {
        if (!waitForPointer_) {
            waitForPointer_ = new QTimer(this);
            waitForPointer_->setInterval(100);
            QObject::connect(waitForPointer_, &QTimer::timeout, this, [this, bar] {
                if (!overflowIsOpen(bar)) {
                    waitForPointer_->stop();
                    return;
                }
                const DraggingSession* drag = currentDraggingSession();
                if ((drag && !drag->hasEnded()) || QGuiApplication::mouseButtons() != Qt::NoButton) return;
                if (bar->rect().contains(bar->mapFromGlobal(QCursor::pos()))) return;
                waitForPointer_->stop();
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(bar, &leave);
            });
        }
        waitForPointer_->start();
    }

    Window* window_;
    QTimer* waitForPointer_ = nullptr;
};

// A custom view taller than the bar's other items (the Styles shelf) makes
// the bar as tall as itself only where it is shown: while it waits in the
// closed overflow it takes no height, so the bar keeps the height of the
// items it shows; the opened overflow shows it at its full height.
class OverflowHeight : public QObject {
public:
    OverflowHeight(QWidget* widget, QToolBar* bar) : QObject(widget), bar_(bar) {}
    static constexpr const char* fullMinimum = "zdToolbarFullMinimumSize";
    static constexpr const char* fullMaximum = "zdToolbarFullMaximumSize";
    bool eventFilter(QObject* obj, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || e->spontaneous() || !bar_ || w->parentWidget() != bar_.data()) return QObject::eventFilter(obj, e);
        // The bar shows and hides its widgets while it lays them out; the
        // sizes change once that is over, so the bar lays out again with them.
        // (A bar being destroyed hides its widgets too; it is no tool bar by then.)
        if (e->type() == QEvent::Hide || e->type() == QEvent::Show)
            if (auto* bar = qobject_cast<QToolBar*>(bar_.data())) followSoon(bar, w);
        return QObject::eventFilter(obj, e);
    }

    // Once the bar has laid out (again), the widget takes the height it needs where it is.
    static void followSoon(QToolBar* bar, QWidget* w) {
        QTimer::singleShot(0, w, [bar = QPointer<QToolBar>(bar), w] {
            if (bar) followWhereItShows(bar, w);
        });
    }

    static void followWhereItShows(QToolBar* bar_, QWidget* w) {
        if (w->parentWidget() != bar_) return;
        if (!w->isVisibleTo(bar_)) {
            // Left out of the bar for want of room.
            if (overflowIsOpen(bar_) || w->maximumHeight() == 0) return;
            leaveOutOfTheBarsHeight(w);
        } else {
            const QSize min = w->property(fullMinimum).toSize(), max = w->property(fullMaximum).toSize();
            if (w->minimumSize() == min && w->maximumSize() == max) return;
            w->setMinimumSize(min);
            w->setMaximumSize(max);
        }
        // A hidden widget's new sizes do not reach the bar by themselves.
        if (bar_->layout()) bar_->layout()->invalidate();
        bar_->updateGeometry();
    }
    static void leaveOutOfTheBarsHeight(QWidget* w) {
        w->setMinimumHeight(0);
        w->setMaximumHeight(0);
    }

private:
    static bool overflowIsOpen(QToolBar* bar) {
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        return more && more->isVisible() && more->isChecked();
    }
    // Held as a widget: hide events reach the filter while the bar is being
    // destroyed, when it is no longer a tool bar.
    QPointer<QWidget> bar_;
};
}  // namespace

namespace {

// The items a user chose for the toolbar, kept per toolbar identifier.
std::string configurationKey(const Toolbar& bar) { return "Toolbar Configuration " + bar.identifier(); }

void saveConfiguration(const Toolbar& bar) {
    if (!bar.autosavesConfiguration()) return;
    fnd::Array ids;
    for (auto& i : bar.items()) ids.push_back(fnd::Value(i->itemIdentifier()));
    fnd::UserDefaults::standardUserDefaults().setObject(configurationKey(bar), fnd::Value(std::move(ids)));
}

bool isStandardItem(const std::string& id) {
    return id == ToolbarFlexibleSpaceItemIdentifier || id == ToolbarSpaceItemIdentifier ||
           id == ToolbarSeparatorItemIdentifier;
}

// Shows or leaves out one allowed item; a shown item takes its place in the
// allowed order among the items there.
void setItemShown(Toolbar& bar, const std::string& id, bool on) {
    if (!bar.delegate()) return;
    if (!on) {
        if (ToolbarItem* item = bar.itemWithIdentifier(id)) bar.removeItem(*item);
    } else if (!bar.itemWithIdentifier(id)) {
        const auto allowed = bar.delegate()->toolbarAllowedItemIdentifiers(bar);
        const auto at = std::find(allowed.begin(), allowed.end(), id);
        std::size_t index = 0;
        for (std::size_t k = 0; k < bar.items().size(); ++k) {
            const auto pos = std::find(allowed.begin(), allowed.end(), bar.items()[k]->itemIdentifier());
            if (pos != allowed.end() && pos < at) index = k + 1;
        }
        bar.insertItemWithItemIdentifier(id, index);
    }
    saveConfiguration(bar);
    bar.bridge();
}

// A sheet on the window listing the allowed items with check boxes; each
// change shows at once.
void showCustomizationSheet(Toolbar& bar, QWidget* parent) {
    if (!bar.delegate()) return;
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("kitToolbarCustomization"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(qs(fnd::localizedString("Customize Toolbar")));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(qs(fnd::localizedString("Show in the toolbar:")), sheet));
    QPointer<QToolBar> guard(qobject_cast<QToolBar*>(parent));
    for (const std::string& id : bar.delegate()->toolbarAllowedItemIdentifiers(bar)) {
        if (isStandardItem(id)) continue;
        auto probe = bar.delegate()->toolbarItemForItemIdentifier(bar, id, false);
        const std::string label = probe && !probe->label().empty() ? probe->label() : id;
        auto* box = new QCheckBox(qs(label), sheet);
        box->setChecked(bar.itemWithIdentifier(id) != nullptr);
        Toolbar* target = &bar;
        QObject::connect(box, &QCheckBox::toggled, sheet, [target, guard, id](bool on) {
            if (guard) setItemShown(*target, id, on);
        });
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
    buttons->button(QDialogButtonBox::Close)->setText(qs(fnd::localizedString("Done")));
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    layout->addWidget(buttons);
    // Wide enough for the whole title: the desktop sets it in a bold, often
    // larger face between the window's icon and its buttons.
    QFont titleFont = sheet->font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(sheet->windowTitle());
    sheet->setMinimumWidth(std::max(sheet->sizeHint().width(), titleWidth * 23 / 20 + 120));
    sheet->open();
}

void showToolbarContextMenu(Toolbar& bar, QToolBar* qbar, const QPoint& at) {
    auto* menu = new QMenu(qbar);
    menu->setObjectName(QStringLiteral("kitToolbarContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QToolBar> guard(qbar);
    Toolbar* target = &bar;
    QObject::connect(menu->addAction(qs(fnd::localizedString("Hide Toolbar"))), &QAction::triggered, qbar,
                     [target, guard] {
                         if (!guard) return;
                         // The window's own command, so its menu item and stored state follow.
                         Window* w = target->window();
                         if (!(w && w->tryToPerform(Selector("toggleToolbarShown:"), nullptr))) target->setVisible(false);
                     });
    if (bar.allowsUserCustomization() && bar.delegate()) {
        QObject::connect(menu->addAction(qs(fnd::localizedString("Customize Toolbar\u2026"))), &QAction::triggered, qbar,
                         [target, guard] {
                             if (guard) showCustomizationSheet(*target, guard);
                         });
    }
    menu->popup(qbar->mapToGlobal(at));
}

}  // namespace

Toolbar* windowToolbar(const Window& window) {
    auto& r = registry();
    auto it = r.find(&window);
    return it == r.end() ? nullptr : it->second.get();
}

// ---- the toolbar -------------------------------------------------------------------------

struct Toolbar::QtSide {
    QPointer<QToolBar> bar;
    bool dirty = true;
    std::size_t rebuilds = 0;
};

Toolbar::Toolbar(std::string identifier) : identifier_(std::move(identifier)), qt_(std::make_unique<QtSide>()) {}

Toolbar::~Toolbar() {
    for (auto& i : items_) i->toolbar_ = nullptr;
    if (qt_->bar) delete qt_->bar.data();
}

std::shared_ptr<ToolbarItem> Toolbar::makeItem(const std::string& identifier, bool willBeInserted) {
    std::shared_ptr<ToolbarItem> item;
    if (identifier == ToolbarFlexibleSpaceItemIdentifier || identifier == ToolbarSpaceItemIdentifier ||
        identifier == ToolbarSeparatorItemIdentifier) {
        item = std::make_shared<ToolbarItem>(identifier);
    } else if (delegate_) {
        item = delegate_->toolbarItemForItemIdentifier(*this, identifier, willBeInserted);
    }
    return item;
}

void Toolbar::setDelegate(ToolbarDelegate* d) {
    delegate_ = d;
    for (auto& i : items_) i->toolbar_ = nullptr;
    items_.clear();
    if (delegate_) {
        std::vector<std::string> ids = delegate_->toolbarDefaultItemIdentifiers(*this);
        // The user's choice of items, of those still allowed.
        const fnd::Value stored =
            autosaves_ ? fnd::UserDefaults::standardUserDefaults().objectForKey(configurationKey(*this)) : fnd::Value();
        if (stored.isArray()) {
            const auto allowed = delegate_->toolbarAllowedItemIdentifiers(*this);
            ids.clear();
            for (auto& v : stored.arrayValue())
                if (v.isString() && (isStandardItem(v.stringValue()) ||
                                     std::find(allowed.begin(), allowed.end(), v.stringValue()) != allowed.end()))
                    ids.push_back(v.stringValue());
        }
        for (auto& id : ids) insertItemWithItemIdentifier(id, items_.size());
    }
    qt_->dirty = true;
    bridge();
}

void Toolbar::insertItemWithItemIdentifier(const std::string& identifier, std::size_t index) {
    auto item = makeItem(identifier, true);
    if (!item) return;  // the delegate knows no such item
    index = std::min(index, items_.size());
    item->toolbar_ = this;
    if (delegate_) delegate_->toolbarWillAddItem(*this, *item);
    fnd::Value info;
    info.set("item", fnd::Value(item->itemIdentifier()));
    fnd::NotificationCenter::defaultCenter().post(ToolbarWillAddItemNotification, this, info);
    items_.insert(items_.begin() + long(index), item);
    qt_->dirty = true;
}

void Toolbar::removeItemAtIndex(std::size_t index) {
    if (index >= items_.size()) return;
    auto item = items_[index];
    items_.erase(items_.begin() + long(index));
    item->toolbar_ = nullptr;
    if (delegate_) delegate_->toolbarDidRemoveItem(*this, *item);
    fnd::Value info;
    info.set("item", fnd::Value(item->itemIdentifier()));
    fnd::NotificationCenter::defaultCenter().post(ToolbarDidRemoveItemNotification, this, info);
    qt_->dirty = true;
}

void Toolbar::removeItem(const ToolbarItem& item) {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == &item) {
            removeItemAtIndex(i);
            return;
        }
}

ToolbarItem* Toolbar::itemWithIdentifier(const std::string& identifier) const {
    for (auto& i : items_)
        if (i->itemIdentifier() == identifier) return i.get();
    return nullptr;
}

std::vector<ToolbarItem*> Toolbar::visibleItems() const {
    std::vector<ToolbarItem*> out;
    if (!visible_) return out;
    // Without room for all (the window's width), the items of lowest
    // visibility priority (the later ones first among equals) go to the overflow.
    auto widthOf = [this](const ToolbarItem* i) -> double {
        const std::string& id = i->itemIdentifier();
        if (id == ToolbarFlexibleSpaceItemIdentifier) return 0;
        if (id == ToolbarSpaceItemIdentifier) return 8;
        if (id == ToolbarSeparatorItemIdentifier) return 4;
        if (i->view()) return std::max(i->minSize().width, i->view()->frame().size.width);
        double icon = 32, label = 7.0 * double(i->label().size()) + 8;
        switch (displayMode_) {
        case ToolbarDisplayMode::IconOnly: return std::max(icon, i->minSize().width);
        case ToolbarDisplayMode::LabelOnly: return std::max(label, i->minSize().width);
        default: return std::max({icon, label, i->minSize().width});
        }
    };
    std::vector<ToolbarItem*> all;
    for (auto& i : items_) all.push_back(i.get());
    if (window_) {
        double room = window_->frame().size.width - 16;
        double total = 0;
        for (auto* i : all) total += widthOf(i) + 8;
        std::vector<ToolbarItem*> order = all;
        std::stable_sort(order.begin(), order.end(),
                         [](auto* a, auto* b) { return a->visibilityPriority() < b->visibilityPriority(); });
        std::vector<ToolbarItem*> dropped;
        // Among the lowest priority, the rightmost go first.
        for (std::size_t k = 0; k < order.size() && total > room; ++k) {
            int prio = order[k]->visibilityPriority();
            std::vector<ToolbarItem*> same;
            for (auto* i : order)
                if (i->visibilityPriority() == prio) same.push_back(i);
            for (auto it = same.rbegin(); it != same.rend() && total > room; ++it) {
                if (std::find(dropped.begin(), dropped.end(), *it) != dropped.end()) continue;
                dropped.push_back(*it);
                total -= widthOf(*it) + 8;
            }
            k += same.size() - 1;
        }
        for (auto* i : all)
            if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) out.push_back(i);
        return out;
    }
    return all;
}

void Toolbar::setDisplayMode(ToolbarDisplayMode m) {
    displayMode_ = m;
    qt_->dirty = true;
    bridge();
}
void Toolbar::setSizeMode(ToolbarSizeMode m) {
    sizeMode_ = m;
    qt_->dirty = true;
    bridge();
}
bool Toolbar::isOverflowOpen() const { return overflowOpen(qt_->bar); }

bool Toolbar::closeOverflow() {
    if (!isOverflowOpen()) return false;
    // As a click on the button does: the bar follows its clicks, not its state.
    overflowButton(qt_->bar)->click();
    return true;
}

void Toolbar::setVisible(bool on) {
    visible_ = on;
    if (qt_->bar) qt_->bar->setVisible(on);
}
void Toolbar::setSelectedItemIdentifier(std::string id) {
    selected_ = std::move(id);
    qt_->dirty = true;
}

std::optional<draw::Rect> Toolbar::rectOfItemInContentView(const ToolbarItem& item) const {
    if (!window_ || !window_->contentView()) return std::nullopt;
    QWidget* w = item.view() ? static_cast<QWidget*>(item.view()->nativeWidget()) : nullptr;
    if (!item.view() && qt_->bar) {
        // An image item: the bar's button for its action.
        for (QAction* a : qt_->bar->actions())
            if (a->data().toString() == qs(item.itemIdentifier())) w = qt_->bar->widgetForAction(a);
    }
    if (!w) return std::nullopt;
    auto* content = static_cast<QWidget*>(qtbridge::contentWidget(window_->nativeWindow()));
    if (!content || !w->isVisible()) return std::nullopt;
    const QPoint topLeft = w->mapTo(w->window(), QPoint(0, 0)) - content->mapTo(content->window(), QPoint(0, 0));
    const View* cv = window_->contentView();
    const double height = cv->bounds().size.height;
    // The content view's y grows upwards unless it is flipped.
    const double y = cv->isFlipped() ? topLeft.y() : height - topLeft.y() - w->height();
    return draw::Rect(topLeft.x(), y, w->width(), w->height());
}

void Toolbar::validateVisibleItems() {
    // Every item: the width estimate of visibleItems can put an item in the
    // overflow that the bar still shows, and overflowed items' menu entries
    // need their state too. A validation may add, remove or replace items:
    // walk the list as it stood and skip the items gone meanwhile.
    const auto items = items_;
    for (const auto& i : items)
        if (i->toolbar_ == this) i->validate();
}

void Toolbar::attachToWindow(Window* w) {
    if (window_ == w) return;
    if (qt_->bar) delete qt_->bar.data();
    window_ = w;
    qt_->dirty = true;
    bridge();
}

void Toolbar::itemChanged(ToolbarItem* item) {
    qt_->dirty = true;
    itemEnabledChanged(item);
}

void Toolbar::itemEnabledChanged(ToolbarItem*) {
    // Enabled flags change on every validation: bring only those over at once.
    if (qt_->bar) {
        auto actions = qt_->bar->actions();
        for (int k = 0; k < actions.size() && std::size_t(k) < items_.size(); ++k)
            actions[k]->setEnabled(items_[std::size_t(k)]->isEnabled());
    }
}

namespace {

// What a tool bar of the mode measures before one is shown: Qt's own size
// of a bar holding one item (an image above a label is far taller than a label).
double estimatedBarHeight(ToolbarDisplayMode display, ToolbarSizeMode size) {
    static std::map<std::pair<int, int>, double> measured;
    auto key = std::make_pair(int(display), int(size));
    if (auto it = measured.find(key); it != measured.end()) return it->second;
    ensureQt();
    QToolBar bar;
    const int icon = size == ToolbarSizeMode::Small ? 24 : 32;
    bar.setIconSize(QSize(icon, icon));
    bar.setToolButtonStyle(display == ToolbarDisplayMode::IconOnly    ? Qt::ToolButtonIconOnly
                           : display == ToolbarDisplayMode::LabelOnly ? Qt::ToolButtonTextOnly
                                                                      : Qt::ToolButtonTextUnderIcon);
    QPixmap pm(icon, icon);
    pm.fill(Qt::transparent);
    bar.addAction(QIcon(pm), QStringLiteral("Label"));
    return measured[key] = double(bar.sizeHint().height());
}

}  // namespace

double Toolbar::height() const {
    if (!visible_) return 0;
    if (qt_->bar && qt_->bar->isVisible()) return double(qt_->bar->height());
    return estimatedBarHeight(displayMode_, sizeMode_);
}

void Toolbar::bridge() {
    if (!window_ || !window_->nativeWindow()) return;
    auto* mw = qobject_cast<QMainWindow*>(static_cast<QWidget*>(window_->nativeWindow()));
    if (!mw) return;
    if (!qt_->bar && !qt_->dirty) qt_->dirty = true;
    if (!qt_->dirty) return;
    // The tool bar takes its height from the Qt window, not from the content area.
    draw::Rect keep = window_->frame();
    if (!qt_->bar) {
        qt_->bar = new QToolBar(qs(identifier_));
        qt_->bar->setMovable(false);
        qt_->bar->setFloatable(false);
        mw->addToolBar(qt_->bar);
        // The bar's height changes as a tall item comes into the bar or its
        // overflow; an animated close of the overflow would leave the items
        // laid out for the height the bar had when it opened.
        mw->setAnimated(false);
        qt_->bar->installEventFilter(new ToolbarKeys(qt_->bar, window_));
        // The window's own menu of the bar (not Qt's list of bars by their identifiers).
        qt_->bar->setWindowTitle(qs(fnd::localizedString("Toolbar")));
        qt_->bar->setContextMenuPolicy(Qt::CustomContextMenu);
        QToolBar* qbar = qt_->bar;
        QObject::connect(qbar, &QWidget::customContextMenuRequested, qbar,
                         [this, qbar](const QPoint& at) { showToolbarContextMenu(*this, qbar, at); });
    }
    rebuildBridge();
    // Qt's posted layout work settles the bar and the window now; the run
    // loop's own posted work (a display pass among it) waits for the window's
    // final geometry, so the views are not drawn at a size they are about to
    // leave.
    qtbridge::sendQtPostedEventsHoldingKit();
    if (mw->layout()) mw->layout()->activate();
    if (window_->frame() != keep) window_->setFrame(keep);
    else window_->impl().syncWidgetGeometry();
}

std::size_t Toolbar::numberOfBridgeRebuilds() const { return qt_->rebuilds; }

void Toolbar::rebuildBridge() {
    QToolBar* bar = qt_->bar;
    qt_->dirty = false;
    if (!bar) return;
    ++qt_->rebuilds;
    // Custom views' widgets go back to no parent before the bar is cleared,
    // so clearing does not delete them.
    for (auto& i : items_)
        if (i->view())
            if (auto* w = static_cast<QWidget*>(i->view()->nativeWidget())) w->setParent(nullptr);
    bar->clear();
    bar->setVisible(visible_);
    // The bar's own button that shows the items a narrow window has no room for.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(qs(fnd::localizedString("More Toolbar Items")));
    bar->setToolButtonStyle(displayMode_ == ToolbarDisplayMode::IconOnly    ? Qt::ToolButtonIconOnly
                            : displayMode_ == ToolbarDisplayMode::LabelOnly ? Qt::ToolButtonTextOnly
                                                                            : Qt::ToolButtonTextUnderIcon);
    int icon = sizeMode_ == ToolbarSizeMode::Small ? 24 : 32;
    bar->setIconSize(QSize(icon, icon));
    const std::vector<ToolbarItem*> shown = visibleItems();
    for (auto& item : items_) {
        const std::string& id = item->itemIdentifier();
        if (id == ToolbarSeparatorItemIdentifier) {
            bar->addSeparator();
        } else if (id == ToolbarFlexibleSpaceItemIdentifier || id == ToolbarSpaceItemIdentifier) {
            auto* spacer = new QWidget();
            if (id == ToolbarFlexibleSpaceItemIdentifier) spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else spacer->setFixedWidth(8);
            bar->addWidget(spacer);
        } else if (item->view() && item->view()->nativeWidget()) {
            auto* w = static_cast<QWidget*>(item->view()->nativeWidget());
            draw::Size s = item->view()->frame().size;
            const QSize fullMin(int(std::max(item->minSize().width, s.width)), int(std::max(item->minSize().height, s.height)));
            const QSize fullMax = item->maxSize().width > 0 ? QSize(int(item->maxSize().width), int(item->maxSize().height))
                                                            : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            w->setMinimumSize(fullMin);
            w->setMaximumSize(fullMax);
            w->setProperty(OverflowHeight::fullMinimum, fullMin);
            w->setProperty(OverflowHeight::fullMaximum, fullMax);
            if (!w->property("zdToolbarOverflowHeight").toBool()) {
                w->installEventFilter(new OverflowHeight(w, bar));
                w->setProperty("zdToolbarOverflowHeight", true);
            }
            // The item's label names the control where the control names none itself.
            w->setAccessibleName(qs(item->label()));
            QAction* a = bar->addWidget(w);
            a->setVisible(true);
            // One the bar has no room for waits in the overflow from the start.
            if (std::find(shown.begin(), shown.end(), item.get()) == shown.end())
                OverflowHeight::leaveOutOfTheBarsHeight(w);
            OverflowHeight::followSoon(bar, w);
            // The widget itself is shown by the bar's layout: one that does
            // not fit goes to the overflow hidden, not drawn over the others.
            // Buttons and segmented controls are tracked by kit, not by their widgets.
            const bool tracked = dynamic_cast<Button*>(item->view()) || dynamic_cast<SegmentedControl*>(item->view());
            if (tracked && !w->property("zdToolbarClicks").toBool()) {
                w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
                w->installEventFilter(new ToolbarControlClicks(w, item));
                w->setProperty("zdToolbarClicks", true);
            }
        } else {
            QIcon icon = item->image_ ? toQIcon(item->image_) : images::iconNamed(item->imageName());
            QAction* a = bar->addAction(icon, qs(item->label()));
            a->setData(qs(id));  // found again by rectOfItemInContentView
            a->setToolTip(qs(item->toolTip().empty() ? item->label() : item->toolTip()));
            a->setEnabled(item->isEnabled());
            bool selectable = false;
            if (delegate_) {
                auto sel = delegate_->toolbarSelectableItemIdentifiers(*this);
                selectable = std::find(sel.begin(), sel.end(), id) != sel.end();
            }
            a->setCheckable(selectable);
            a->setChecked(selectable && selected_ == id);
            std::weak_ptr<ToolbarItem> weak = item;
            QObject::connect(a, &QAction::triggered, bar, [weak] {
                if (auto i = weak.lock()) i->performAction();
            });
        }
    }
}

}  // namespace kit
