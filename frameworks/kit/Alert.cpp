#include "kit/Alert.h"
#include <QPixmap>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QWidget>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "foundation/Error.h"
#include "foundation/RunLoop.h"
#include "kit/DialogSupport.h"
#include "kit/ImageQt.h"
#include "kit/Menu.h"
#include "kit/ModalSessionTime.h"
#include "kit/QtBridge.h"
#include "kit/TestHooks.h"
#include "kit/UserActions.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

struct Alert::Impl {
    std::string message, informative;
    std::vector<std::string> buttons;
    ModalResponse defaultResponse = AlertFirstButtonReturn;
    ModalResponse escapeResponse = ModalResponseCancel;  // Cancel when named none
    AlertStyle style = AlertStyle::Warning;
    std::shared_ptr<const draw::Image> icon;
    bool showsSuppression = false;
    std::string suppressionTitle = "Do not show this message again";
    // Both input and output: it sets the initial tick of the check box, and responseOf overwrites
    // it with the tick found when the box is answered.
    bool suppressed = false;
    bool showsHelp = false;
    std::string helpAnchor;
    // Not owned. It is read when help is asked for, so it must outlive the alert's time on screen
    // or be set back to null.
    AlertDelegate* delegate = nullptr;
    std::unique_ptr<View> accessory;
    std::string accessoryText;
    std::unique_ptr<Window> sheetWindow;  // headless stand-in while shown as a sheet
};

Alert::Alert() : d_(std::make_shared<Impl>()) {}
// Makes a second handle on existing state. The deferred sheet code uses it to give responders and
// help delegates an Alert even when the caller's own object is gone; changes made through it reach
// the same Impl.
Alert::Alert(std::shared_ptr<Impl> d) : d_(std::move(d)) {}
Alert::~Alert() = default;

std::unique_ptr<Alert> Alert::alertWithError(const fnd::Error& error) {
    auto a = std::make_unique<Alert>();
    // An error without a localized description falls back on its general message, so the
    // comparison with the informative text below works on whichever text was chosen.
    a->setMessageText(error.localizedDescription.empty() ? error.message() : error.localizedDescription);
    // A reason that repeats the description is shown once.
    std::string informative = !error.recoverySuggestion.empty() ? error.recoverySuggestion : error.failureReason;
    if (informative == a->messageText()) informative.clear();
    a->setInformativeText(std::move(informative));
    a->addButtonWithTitle("OK");
    a->setAlertStyle(AlertStyle::Critical);
    return a;
}

const std::string& Alert::messageText() const { return d_->message; }
void Alert::setMessageText(std::string t) { d_->message = std::move(t); }
const std::string& Alert::informativeText() const { return d_->informative; }
void Alert::setInformativeText(std::string t) { d_->informative = std::move(t); }

ModalResponse Alert::addButtonWithTitle(std::string title) {
    d_->buttons.push_back(std::move(title));
    return AlertFirstButtonReturn + ModalResponse(d_->buttons.size()) - 1;
}
const std::vector<std::string>& Alert::buttonTitles() const { return d_->buttons; }
ModalResponse Alert::defaultButtonResponse() const { return d_->defaultResponse; }
void Alert::setDefaultButtonResponse(ModalResponse r) { d_->defaultResponse = r; }
ModalResponse Alert::escapeButtonResponse() const {
    const long named = d_->escapeResponse - AlertFirstButtonReturn;
    if (named >= 0 && named < long(d_->buttons.size())) return d_->escapeResponse;
    const int index = dialogs::alertEscapeButtonIndex(d_->buttons);
    return index < 0 ? ModalResponseCancel : AlertFirstButtonReturn + ModalResponse(index);
}
void Alert::setEscapeButtonResponse(ModalResponse r) { d_->escapeResponse = r; }
std::string Alert::titleForResponse(ModalResponse r) const {
    const long i = r - AlertFirstButtonReturn;
    return i >= 0 && i < long(d_->buttons.size()) ? d_->buttons[std::size_t(i)] : std::string();
}
ModalResponse Alert::responseForTitle(const std::string& title) const {
    for (std::size_t i = 0; i < d_->buttons.size(); ++i)
        if (d_->buttons[i] == title) return AlertFirstButtonReturn + ModalResponse(i);
    return ModalResponseCancel;
}

AlertStyle Alert::alertStyle() const { return d_->style; }
void Alert::setAlertStyle(AlertStyle s) { d_->style = s; }
const std::shared_ptr<const draw::Image>& Alert::icon() const { return d_->icon; }
void Alert::setIcon(std::shared_ptr<const draw::Image> image) { d_->icon = std::move(image); }
bool Alert::showsSuppressionButton() const { return d_->showsSuppression; }
void Alert::setShowsSuppressionButton(bool on) { d_->showsSuppression = on; }
const std::string& Alert::suppressionButtonTitle() const { return d_->suppressionTitle; }
void Alert::setSuppressionButtonTitle(std::string t) { d_->suppressionTitle = std::move(t); }
bool Alert::suppressionButtonState() const { return d_->suppressed; }
void Alert::setSuppressionButtonState(bool on) { d_->suppressed = on; }
bool Alert::showsHelp() const { return d_->showsHelp; }
void Alert::setShowsHelp(bool on) { d_->showsHelp = on; }
const std::string& Alert::helpAnchor() const { return d_->helpAnchor; }
void Alert::setHelpAnchor(std::string anchor) { d_->helpAnchor = std::move(anchor); }
AlertDelegate* Alert::delegate() const { return d_->delegate; }
void Alert::setDelegate(AlertDelegate* delegate) { d_->delegate = delegate; }

namespace {
// One handler for all alerts of the process, built on first use so that it can be set during
// static initialization of other code.
std::function<void(const std::string&)>& helpAnchorHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}
}  // namespace

void Alert::setHelpAnchorHandler(std::function<void(const std::string& anchor)> handler) {
    helpAnchorHandler() = std::move(handler);
}

// Asks one delegate at most: the alert's own, or the application's when the alert has none and the
// application's delegate is also an AlertDelegate. If an own delegate declines, the application's
// is not asked; the anchor goes straight to the handler, if one is set.
void Alert::showHelp() {
    AlertDelegate* delegate = d_->delegate;
    if (!delegate && Application::exists()) delegate = dynamic_cast<AlertDelegate*>(Application::shared().delegate());
    if (delegate && delegate->alertShowHelp(*this)) return;
    if (helpAnchorHandler()) helpAnchorHandler()(d_->helpAnchor);
}

View* Alert::accessoryView() const { return d_->accessory.get(); }
void Alert::setAccessoryView(std::unique_ptr<View> v) { d_->accessory = std::move(v); }
const std::string& Alert::accessoryText() const { return d_->accessoryText; }
void Alert::setAccessoryText(std::string text) { d_->accessoryText = std::move(text); }
Window* Alert::window() const { return d_->sheetWindow.get(); }

namespace {

// Consulted by beginSheetModalForWindow alone; runModal ignores it. An installed alert responder
// still takes precedence over it.
bool showsAlertBoxes = false;  // under tests: sheets open as message boxes

// An alert without buttons gets "OK", as on the platform.
void ensureButton(Alert::Impl& d) {
    // Changes the alert itself, so buttonTitles() lists "OK" from then on. The callers run this
    // before anything looks at the buttons, so responders and boxes find at least one.
    if (d.buttons.empty()) d.buttons.push_back("OK");
}

// The answer of an alert nobody can see: its Escape or Cancel button, the only button
// of a one-button alert, else Cancel.
ModalResponse unansweredResponse(const Alert& a) {
    dialogs::reportUnanswered("alert", a.messageText());
    if (const long named = a.impl().escapeResponse - AlertFirstButtonReturn;
        named >= 0 && named < long(a.buttonTitles().size()))
        return a.impl().escapeResponse;
    ModalResponse cancel = a.responseForTitle("Cancel");
    if (cancel != ModalResponseCancel) return cancel;
    if (a.buttonTitles().size() == 1) return AlertFirstButtonReturn;
    return ModalResponseCancel;
}

// A message box whose Escape presses only the button kit chose for it (Qt
// would otherwise take the only button, whatever it says).
class AlertBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // Set by makeMessageBox once the buttons are in. While false, both Escape and the close button
    // are swallowed, so the box can be left only through one of its buttons.
    bool hasEscape = false;
    // The accessory's text field that takes the keys once the box shows.
    QPointer<QLineEdit> initialField;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (initialField) {
            initialField->setFocus(Qt::OtherFocusReason);
            initialField->selectAll();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel) && !hasEscape) {
            event->accept();
            return;
        }
        // A letter typed alone presses no button (the message box would take
        // it for the button's mnemonic): typing meant for the window below
        // must not answer the question. Alt and the letter do.
        if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)))
            for (QAbstractButton* b : buttons())
                if (!b->shortcut().isEmpty() && event->key() == b->shortcut()[0].key()) {
                    event->accept();
                    return;
                }
        // Quit's key equivalent does what the menu bar's Quit does while the
        // box shows: Qt keeps the box's keys within its own window, so kit's
        // menus never hear of them otherwise. Only Quit: every other item acts
        // on the window the box is modal to (an Undo typed here must not
        // change the document the question is about). Chosen in a later turn,
        // as a menu item is.
        if ((event->modifiers() & Qt::ControlModifier) && !event->matches(QKeySequence::Copy)) {
            const Event key = qtbridge::keyEventFromQt(event, nullptr);
            Menu* mainMenu = Application::shared().mainMenu();
            const MenuItem* item = mainMenu ? mainMenu->itemForKeyEquivalent(key) : nullptr;
            if (key.type == EventType::KeyDown && item && item->action() == "terminate:") {
                event->accept();
                // Typed in a question a quit is waiting on: that quit is
                // already under way.
                if (Application::shared().isAwaitingTerminateReply()) return;
                fnd::RunLoop::main().performOnNextTurn([key] {
                    if (Menu* menu = Application::shared().mainMenu())
                        internal::performNativeKey(key, [&] { menu->performKeyEquivalent(key); });
                });
                return;
            }
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // The title bar's close button is Escape too.
        if (!hasEscape) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// The width a window titled title needs for the whole title to show in its
// title bar: the text in the title bar's (bold) font, with room for the
// window manager's buttons and borders beside it; never wider than the screen.
int widthForTitle(const QString& title, const QWidget* near) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(title);
    constexpr int TitleBarRoom = 160;  // the bar's buttons, icon and padding
    int width = text + TitleBarRoom;
    const QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (screen) width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    return width;
}

// The buttons' titles with a mnemonic each, as the desktop's own dialogs
// have them (Alt and the letter presses the button): the title's first
// letter when no button before it took that letter, else the first letter
// of a later word, else any letter of it not taken.
std::vector<QString> titlesWithMnemonics(const std::vector<std::string>& titles) {
    std::vector<QString> out;
    QString taken;
    for (const std::string& t : titles) {
        const QString title = QString::fromStdString(t);
        auto free = [&](int i) { return title[i].isLetter() && !taken.contains(title[i].toLower()); };
        int at = -1;
        for (int i = 0; i < title.size() && at < 0; ++i)
            if ((i == 0 || title[i - 1].isSpace()) && free(i)) at = i;
        for (int i = 0; i < title.size() && at < 0; ++i)
            if (free(i)) at = i;
        QString shown;
        for (int i = 0; i < title.size(); ++i) {
            if (i == at) shown += QLatin1Char('&');
            shown += title[i];
            if (title[i] == QLatin1Char('&')) shown += QLatin1Char('&');  // a literal ampersand
        }
        if (at >= 0) taken += title[at].toLower();
        out.push_back(shown);
    }
    return out;
}

QMessageBox* makeMessageBox(Alert::Impl& d, QWidget* parent, std::vector<QAbstractButton*>& buttons,
                            QAbstractButton** help = nullptr) {
    auto* box = new AlertBox(parent);
    // Titled for what it asks, not with the program's name.
    box->setWindowTitle(QString::fromStdString(d.message));
    box->setText(QString::fromStdString(d.message));
    box->setInformativeText(QString::fromStdString(d.informative));
    switch (d.style) {
        case AlertStyle::Informational: box->setIcon(QMessageBox::Information); break;
        case AlertStyle::Critical: box->setIcon(QMessageBox::Critical); break;
        default: box->setIcon(QMessageBox::Warning); break;
    }
    if (d.icon) {
        const QImage image = images::toQImageAtScale(*d.icon);
        if (!image.isNull()) box->setIconPixmap(QPixmap::fromImage(image));
    }
    const long named = d.escapeResponse - AlertFirstButtonReturn;
    const int escape = named >= 0 && named < long(d.buttons.size()) ? int(named)
                                                                     : dialogs::alertEscapeButtonIndex(d.buttons);
    // A default that names no button falls back on the first.
    long defaultIndex = d.defaultResponse - AlertFirstButtonReturn;
    if (defaultIndex < 0 || defaultIndex >= long(d.buttons.size())) defaultIndex = 0;
    const std::vector<QString> shownTitles = titlesWithMnemonics(d.buttons);
    for (std::size_t i = 0; i < d.buttons.size(); ++i) {
        const auto& t = d.buttons[i];
        QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                       : t == "Cancel" ? QMessageBox::RejectRole
                                       : t == "Don't Save" ? QMessageBox::DestructiveRole
                                                           : QMessageBox::ActionRole;
        QPushButton* b = box->addButton(shownTitles[i], role);
        if (long(i) == defaultIndex) box->setDefaultButton(b);
        else b->setAutoDefault(false);
        if (int(i) == escape) box->setEscapeButton(b);
        buttons.push_back(b);
    }
    box->hasEscape = escape >= 0;
    if (d.showsHelp && help) *help = box->addButton(QMessageBox::Help);
    // The accessory text and the accessory's controls below the informative
    // text, above the buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()); grid && (d.accessory || !d.accessoryText.empty())) {
        if (!d.accessoryText.empty()) {
            auto* text = new QPlainTextEdit(box);
            text->setObjectName(QStringLiteral("accessoryText"));
            text->setAccessibleName(QStringLiteral("Details"));
            text->setReadOnly(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            // Wrapped, so that nothing hides past the right edge of a long line.
            text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            text->setPlainText(QString::fromStdString(d.accessoryText));
            // A screenful at most: longer texts scroll.
            const int line = text->fontMetrics().lineSpacing();
            text->setMinimumSize(text->fontMetrics().horizontalAdvance(QLatin1Char('m')) * 64, line * 6);
            text->setMaximumHeight(line * 20);
            grid->addWidget(text, grid->rowCount(), 0, 1, grid->columnCount());
        }
        if (d.accessory) {
            auto* host = static_cast<QWidget*>(dialogs::hostViewControls(*d.accessory, box));
            grid->addWidget(host, grid->rowCount(), 0, 1, grid->columnCount());
            // An alert that asks for text (a name) starts in its field, the proposal selected.
            for (QLineEdit* field : host->findChildren<QLineEdit*>())
                if (!field->isReadOnly() && field->isEnabled() && field->focusPolicy() != Qt::NoFocus) {
                    box->initialField = field;
                    break;
                }
        }
        // Keep the buttons last.
        for (int i = 0; i < grid->count(); ++i)
            if (auto* item = grid->itemAt(i); item && item->widget() && qobject_cast<QDialogButtonBox*>(item->widget())) {
                QWidget* buttonsBox = item->widget();
                grid->removeWidget(buttonsBox);
                grid->addWidget(buttonsBox, grid->rowCount(), 0, 1, grid->columnCount());
                break;
            }
    }
    if (d.showsSuppression) {
        auto* check = new QCheckBox(QString::fromStdString(d.suppressionTitle));
        check->setChecked(d.suppressed);
        box->setCheckBox(check);
    }
    // As wide as its title needs (the box sizes itself from its layout's
    // minimum): a short message under a long title is not cut in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(widthForTitle(box->windowTitle(), parent), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

ModalResponse responseOf(QMessageBox* box, const std::vector<QAbstractButton*>& buttons, Alert::Impl& d) {
    if (box->checkBox()) d.suppressed = box->checkBox()->isChecked();
    QAbstractButton* clicked = box->clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked) return AlertFirstButtonReturn + ModalResponse(i);
    // Closed without a button: the Escape button's answer, else Cancel's, else the first's.
    if (const long named = d.escapeResponse - AlertFirstButtonReturn; named >= 0 && named < long(d.buttons.size()))
        return d.escapeResponse;
    for (std::size_t i = 0; i < d.buttons.size(); ++i)
        if (d.buttons[i] == "Cancel") return AlertFirstButtonReturn + ModalResponse(i);
    return AlertFirstButtonReturn;
}

}  // namespace

ModalResponse Alert::runModal() {
    ensureButton(*d_);
    detail::ModalSessionScope session;
    if (auto& hook = dialogs::alertResponder()) return hook(*this);
    if (dialogs::mustNotShowDialogs()) return unansweredResponse(*this);
    std::vector<QAbstractButton*> buttons;
    dialogs::AlertOverPopovers popovers(Application::shared().keyWindow());
    QWidget* parent = popovers.parent() ? static_cast<QWidget*>(popovers.parent()->nativeWindow()) : nullptr;
    QAbstractButton* help = nullptr;
    QMessageBox* box = makeMessageBox(*d_, parent, buttons, &help);
    dialogs::keepAboveFloatingPanels(box);
    // The help button closes the box as any button does: show the help and the alert again.
    for (box->exec(); help && box->clickedButton() == help; box->exec()) showHelp();
    ModalResponse r = responseOf(box, buttons, *d_);
    delete box;
    return r;
}

namespace {
// Alerts waiting for their window's current dialog to go, oldest first,
// each called with true when its turn comes, or false when its window went
// (or is no longer shown) meanwhile. Two boxes modal to one window would both
// claim its keys: Qt gives the input to the one shown last, refuses clicks on
// the other, and the window's activation would hand the focus back and forth.
struct WaitingAlerts {
    std::deque<std::function<void(bool)>> alerts;
    QPointer<QWidget> watched;  // the dialog they wait for
};
std::map<Window*, WaitingAlerts>& waitingAlerts() {
    // Lives for the process: what waits at exit is not torn down after Qt.
    static auto* waiting = new std::map<Window*, WaitingAlerts>;
    return *waiting;
}
void showNextWaitingAlert(Window* window);

// Tells the alerts waiting on window once dialog (a QWidget) hides or goes.
class DialogGoneWatch : public QObject {
public:
    DialogGoneWatch(QWidget* dialog, Window* window) : QObject(dialog), window_(window) {
        dialog->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && !woken_) {
            wake();
            deleteLater();
        }
        return false;
    }
    ~DialogGoneWatch() override {
        if (!woken_) wake();
    }

private:
    void wake() {
        woken_ = true;
        Window* window = window_;
        auto it = waitingAlerts().find(window);
        if (it != waitingAlerts().end()) it->second.watched = nullptr;
        // A turn later, once the answer's own work is done (Don't Save closes the window).
        dialogs::later([window] { showNextWaitingAlert(window); });
    }
    Window* window_;
    bool woken_ = false;
};

void showNextWaitingAlert(Window* window) {
    auto& waiting = waitingAlerts();
    auto it = waiting.find(window);
    if (it == waiting.end()) return;
    // An alert that waited for a window that went (or is no longer shown) is not shown.
    if (!dialogs::windowIsAlive(window) || !window->isVisible() || !window->nativeWindow()) {
        auto abandoned = std::move(it->second.alerts);
        waiting.erase(it);
        for (auto& f : abandoned) f(false);
        return;
    }
    if (void* shown = qtbridge::windowModalDialogShownOn(window->nativeWindow())) {
        auto* dialog = static_cast<QWidget*>(shown);
        if (it->second.watched != dialog) {
            it->second.watched = dialog;
            new DialogGoneWatch(dialog, window);
        }
        return;
    }
    auto next = std::move(it->second.alerts.front());
    it->second.alerts.pop_front();
    if (it->second.alerts.empty()) waiting.erase(it);
    next(true);
    // The box just shown is what the rest wait for.
    if (waiting.count(window)) showNextWaitingAlert(window);
}

void showAlertBoxWhenFree(Window* window, std::function<void(bool)> show) {
    auto& waiting = waitingAlerts();
    if (!waiting.count(window) && !qtbridge::windowModalDialogShownOn(window->nativeWindow())) {
        show(true);
        return;
    }
    auto& queue = waiting[window].alerts;
    queue.push_back(std::move(show));
    if (queue.size() == 1) showNextWaitingAlert(window);
}
}  // namespace

void Alert::beginSheetModalForWindow(Window* window, std::function<void(ModalResponse)> completion) {
    ensureButton(*d_);
    auto d = d_;
    if (!window) {
        // No window to attach to: modal, but still answered in a later turn.
        dialogs::later([d, completion] {
            Alert handle(d);
            ModalResponse r = handle.runModal();
            if (completion) completion(r);
        });
        return;
    }
    if (dialogs::alertResponder() || (dialogs::mustNotShowDialogs() && !showsAlertBoxes)) {
        // A stand-in window is the sheet, so the parent takes no clicks
        // meanwhile and reports the sheet as attached.
        d->sheetWindow = std::make_unique<Window>(draw::Rect(0, 0, 420, 160), WindowStyle::Titled | WindowStyle::DocModal);
        d->sheetWindow->setTitle(d->message);
        Window* sheet = d->sheetWindow.get();
        // The sheet's handler does not hold the alert: the alert owns the
        // sheet window, so holding it there would keep both alive forever
        // when the sheet is never answered.
        window->beginSheet(sheet, [completion](ModalResponse r) {
            if (completion) completion(r);
        });
        // Answer once the sheet is attached (the parent may be showing another
        // one first). Only the pending turn holds the step, so work discarded
        // unanswered frees the alert with it.
        auto answer = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> weak = answer;
        *answer = [d, window, sheet, weak] {
            if (!dialogs::windowIsAlive(window)) {
                d->sheetWindow.reset();
                return;
            }
            if (window->attachedSheet() != sheet) {
                if (auto again = weak.lock()) dialogs::later([again] { (*again)(); });
                return;
            }
            Alert handle(d);
            ModalResponse r = dialogs::alertResponder() ? dialogs::alertResponder()(handle) : unansweredResponse(handle);
            auto keep = std::move(d->sheetWindow);
            window->endSheet(sheet, r);
            keep.reset();
        };
        dialogs::later([answer] { (*answer)(); });
        return;
    }
    // One sheet at a time on a window: an alert asked for while the window
    // shows another dialog modal to it waits until that one goes.
    showAlertBoxWhenFree(window, [d, window, completion](bool show) mutable {
        if (!show) {
            if (completion) completion(ModalResponseAbort);
            return;
        }
        std::vector<QAbstractButton*> buttons;
        // Over a popover, until answered.
        auto popovers = std::make_shared<dialogs::AlertOverPopovers>(window);
        auto* parent = static_cast<QWidget*>(popovers->parent()->nativeWindow());
        QAbstractButton* help = nullptr;
        QMessageBox* box = makeMessageBox(*d, parent, buttons, &help);
        box->setWindowModality(parent && !popovers->isOverPopover() ? Qt::WindowModal : Qt::ApplicationModal);
        dialogs::keepAboveFloatingPanels(box);
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, help, d, completion, popovers](int) mutable {
            if (help && box->clickedButton() == help) {
                Alert handle(d);
                handle.showHelp();
                box->open();
                return;
            }
            popovers.reset();
            ModalResponse r = responseOf(box, buttons, *d);
            box->deleteLater();
            if (completion) completion(r);
        });
        box->open();
    });
}

dialogs::AlertBoxProbe dialogs::probeAlertBox(const Alert& alert, Window* parent) {
    qtbridge::ensureQtApplication();
    AlertBoxProbe probe;
    Alert::Impl& d = alert.impl();
    const bool added = d.buttons.empty();
    ensureButton(d);
    std::vector<QAbstractButton*> buttons;
    QWidget* parentWidget = parent ? static_cast<QWidget*>(parent->nativeWindow()) : nullptr;
    std::unique_ptr<QMessageBox> box(makeMessageBox(d, parentWidget, buttons));
    probe.title = box->windowTitle().toStdString();
    // Shown (off screen under tests), so that Qt settles its buttons.
    box->show();
    if (auto* text = box->findChild<QPlainTextEdit*>(QStringLiteral("accessoryText"))) {
        probe.accessoryText = text->toPlainText().toStdString();
        probe.accessoryReadOnly = text->isReadOnly();
        probe.accessoryScrolls = text->verticalScrollBar()->maximum() > 0;
    }
    probe.height = box->height();
    probe.width = box->width();
    probe.titleWidth = widthForTitle(box->windowTitle(), box.get());
    {
        const QImage painted = box->grab().toImage();
        if (!painted.isNull()) probe.backgroundLightness = painted.pixelColor(2, 2).lightnessF();
        // The message label's darkest or lightest pixel, whichever is further from the background.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() != QString::fromStdString(d.message) || label->width() <= 0) continue;
            const QImage text = label->grab().toImage();
            double furthest = -1;
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x) {
                    const double l = text.pixelColor(x, y).lightnessF();
                    if (furthest < 0 || std::abs(l - probe.backgroundLightness) >
                                            std::abs(furthest - probe.backgroundLightness))
                        furthest = l;
                }
            probe.textLightness = furthest;
            break;
        }
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box.get(), &escape);
    if (box->clickedButton()) probe.escapeResponse = responseOf(box.get(), buttons, d);
    box->hide();
    // Return, in a box of its own (the first press may have closed this one).
    std::vector<QAbstractButton*> again;
    std::unique_ptr<QMessageBox> second(makeMessageBox(d, nullptr, again));
    second->show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(second.get(), &enter);
    if (second->clickedButton()) probe.returnResponse = responseOf(second.get(), again, d);
    second->hide();
    if (added) d.buttons.clear();
    return probe;
}

void testing::setShowsAlertBoxes(bool on) { showsAlertBoxes = on; }

namespace {
std::vector<QMessageBox*> openAlertBoxes() {
    std::vector<QMessageBox*> out;
    // Boxes with a parent are included, since a dialog is a window of its own. The cast is a
    // dynamic_cast because AlertBox has no Qt meta-object of its own; plain message boxes made
    // elsewhere are left out.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<AlertBox*>(w); box && box->isVisible()) out.push_back(box);
    return out;
}
}  // namespace

std::string testing::shownAlertBoxSymbol(const std::string& message) {
    for (QMessageBox* box : openAlertBoxes()) {
        if (box->text().toStdString() != message) continue;
        switch (box->icon()) {
            case QMessageBox::Warning: return "warning";
            case QMessageBox::Critical: return "critical";
            case QMessageBox::Information: return "information";
            case QMessageBox::Question: return "question";
            default: return box->iconPixmap().isNull() ? "none" : "image";
        }
    }
    return "";
}

std::vector<std::string> testing::shownAlertBoxes() {
    std::vector<std::string> out;
    for (QMessageBox* box : openAlertBoxes()) out.push_back(box->text().toStdString());
    return out;
}

// Needs both the exact message and this very window as parent; a box without a parent is over no
// window.
bool testing::isShownAlertBoxOver(const std::string& message, const Window& window) {
    for (QMessageBox* box : openAlertBoxes())
        if (box->text().toStdString() == message && box->parentWidget() &&
            box->parentWidget() == static_cast<QWidget*>(window.nativeWindow()))
            return true;
    return false;
}

bool testing::isShownAlertBoxActive(const std::string& message) {
    for (QMessageBox* box : openAlertBoxes())
        if (box->text().toStdString() == message && box->isActiveWindow()) return true;
    return false;
}

bool testing::pressShownAlertButton(const std::string& title) {
    for (QMessageBox* box : openAlertBoxes())
        for (QAbstractButton* b : box->buttons()) {
            // Qt marks a keyboard mnemonic with '&' in the button's text, so "&Save" has to match
            // the title "Save".
            if (QString(b->text()).remove(QLatin1Char('&')).toStdString() != title || !b->isVisible()) continue;
            QWindow* handle = box->windowHandle();
            if (!handle) return false;
            // A press and release on the button, delivered to the box's
            // native window as the window system delivers clicks.
            const QPoint global = b->mapToGlobal(b->rect().center());
            const QPointF local = handle->mapFromGlobal(global);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
                QMouseEvent e(type, local, local, QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
                QCoreApplication::sendEvent(handle, &e);
            }
            return true;
        }
    return false;
}

namespace {

// The open alert box that shows the control's widget.
QMessageBox* boxShowing(View& control) {
    // Without a native widget the answer is null, which spares the callers a comparison of two
    // null widgets.
    auto* w = static_cast<QWidget*>(control.nativeWidget());
    if (!w) return nullptr;
    for (QMessageBox* box : openAlertBoxes())
        if (box->isAncestorOf(w) && w->isVisible()) return box;
    return nullptr;
}

}  // namespace

// Plays a press, moves and a release on the control, given in its own coordinates, and returns
// when all are delivered. Answers false when the control is not visible in an open alert box.
bool dialogs::dragInShownAlert(View& control, draw::Point from, draw::Point to) {
    QMessageBox* box = boxShowing(control);
    // Guarded, because the drag itself may close the box. The remaining steps are then dropped and
    // the waiting loop below ends.
    QPointer<QWindow> handle = box ? box->windowHandle() : nullptr;
    if (!handle) return false;
    auto* w = static_cast<QWidget*>(control.nativeWidget());
    const draw::Rect b = control.bounds();
    struct Step {
        QEvent::Type type;
        QPointF global;
        Qt::MouseButton button;
        Qt::MouseButtons held;
    };
    auto global = [&](draw::Point p) {
        // Qt's y grows downward. With bounds from 0 to 100, a point at y 30 lands 30 below the top
        // in a flipped view and 70 below it in an unflipped one.
        const double y = control.isFlipped() ? p.y - b.minY() : b.maxY() - p.y;
        return QPointF(w->mapToGlobal(QPointF(p.x - b.minX(), y)));
    };
    auto steps = std::make_shared<std::deque<Step>>();
    steps->push_back({QEvent::MouseButtonPress, global(from), Qt::LeftButton, Qt::LeftButton});
    // Equal points make a plain click without moves. Otherwise four even steps lead to the target:
    // from x 0 to 40 the moves come at 10, 20, 30 and 40, and the release at 40.
    if (to.x != from.x || to.y != from.y) {
        constexpr int count = 4;
        for (int i = 1; i <= count; ++i)
            steps->push_back({QEvent::MouseMove,
                              global({from.x + (to.x - from.x) * i / count, from.y + (to.y - from.y) * i / count}),
                              Qt::NoButton, Qt::LeftButton});
    }
    steps->push_back({QEvent::MouseButtonRelease, global(to), Qt::LeftButton, Qt::NoButton});
    // One event per turn, as the window system's come: a press that tracks
    // the mouse takes the rest in a loop of its own, where the next turns run.
    auto next = std::make_shared<std::function<void()>>();
    *next = [steps, handle, next] {
        if (steps->empty() || !handle) {
            steps->clear();
            return;
        }
        const Step step = steps->front();
        steps->pop_front();
        // Queued before the event is sent. If the press starts a loop that waits for the mouse,
        // sendEvent does not return until the release, which only this timer can bring.
        QTimer::singleShot(0, [next] {
            if (*next) (*next)();
        });
        // Converted at delivery, since the box may have moved since the global points were worked
        // out.
        const QPointF local = handle->mapFromGlobal(step.global);
        QMouseEvent e(step.type, local, local, step.global, step.button, step.held, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &e);
    };
    QTimer::singleShot(0, [next] {
            if (*next) (*next)();
        });
    while (!steps->empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The last timer of the chain finds nothing left and breaks the cycle.
    QCoreApplication::processEvents();
    *next = nullptr;
    return true;
}

bool dialogs::typeIntoShownAlert(const std::string& text) {
    const auto boxes = openAlertBoxes();
    QWindow* handle = boxes.empty() ? nullptr : boxes.back()->windowHandle();
    if (!handle) return false;
    for (char c : text) {
        const QChar q = QChar::fromLatin1(c);
        int key = q.toUpper().unicode();  // Qt's codes of ASCII keys are their upper-case characters
        QString typed(q);
        if (c == '\t') key = Qt::Key_Tab;
        else if (c == ' ') key = Qt::Key_Space;
        else if (c == '\r' || c == '\n') key = Qt::Key_Return;
        else if (c == '\x1b') key = Qt::Key_Escape;
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, key, q.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, typed);
            QCoreApplication::sendEvent(handle, &e);
        }
    }
    return true;
}

bool dialogs::typeArrowIntoShownAlert(bool right) {
    const auto boxes = openAlertBoxes();
    QWindow* handle = boxes.empty() ? nullptr : boxes.back()->windowHandle();
    if (!handle) return false;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &e);
    }
    return true;
}

bool dialogs::hasFocusInShownAlert(View& control) {
    QMessageBox* box = boxShowing(control);
    // The box's own focus widget is asked, so the answer does not depend on the box being the
    // active window.
    return box && box->focusWidget() == static_cast<QWidget*>(control.nativeWidget());
}

// Writes the shared state through a const alert, as a user's tick would by way of responseOf, so
// that a responder can play that part.
void testing::setAlertSuppressionState(const Alert& alert, bool checked) { alert.impl().suppressed = checked; }

// Takes the same route as the real help button, but shows no box. False, with nothing called, when
// the alert offers no help.
bool testing::pressAlertHelpButton(const Alert& alert) {
    if (!alert.showsHelp()) return false;
    const_cast<Alert&>(alert).showHelp();
    return true;
}

}  // namespace kit
