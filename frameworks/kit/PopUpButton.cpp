#include "kit/PopUpButton.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "kit/Application.h"
#include "kit/ControlSupport.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtBridge.h"
#include "kit/Window.h"

namespace kit {

using namespace controls;

namespace {

// The button's menu as Qt shows it: one action per item, in order.
struct ButtonMenu {
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
    std::vector<QAction*> actions;
};

// A menu style whose icon column is as wide as the items' images: the
// style draws each image at its own proportions inside that square, and
// the rows keep the height the images need.
class ImageColumnStyle : public QProxyStyle {
public:
    explicit ImageColumnStyle(int extent) : extent_(extent) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return extent_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int extent_;
};

QStyle* imageColumnStyle(draw::Size size) {
    const int extent = int(std::ceil(std::max(size.width, size.height)));
    if (extent <= 0) return nullptr;
    // One style per extent, owned by the application (menus do not own their style).
    static std::map<int, QPointer<QStyle>> styles;
    QPointer<QStyle>& style = styles[extent];
    if (!style) {
        style = new ImageColumnStyle(extent);
        style->setParent(qApp);
    }
    return style.data();
}

ButtonMenu buildMenu(Menu& menu, int minimumWidth, draw::Size imageSize = {}) {
    ButtonMenu m;
    if (QStyle* style = imageColumnStyle(imageSize)) m.menu->setStyle(style);
    for (std::size_t i = 0; i < menu.numberOfItems(); ++i) {
        MenuItem* item = menu.itemAt(i);
        if (item->isSeparatorItem()) {
            m.actions.push_back(m.menu->addSeparator());
            continue;
        }
        QAction* a = m.menu->addAction(toQIcon(item->image()), qs(item->title()));
        a->setEnabled(item->isEnabled());
        a->setVisible(!item->isHidden());
        showMenuItemState(a, item->state());
        if (Menu* sub = item->submenu()) {
            auto* qsub = new QMenu(m.menu.get());
            qtbridge::fillNativeMenu(qsub, *sub);
            a->setMenu(qsub);
        }
        m.actions.push_back(a);
    }
    m.menu->setMinimumWidth(minimumWidth);
    return m;
}

// The first column of area (widget coordinates) where w paints something
// that differs clearly from the area's background (its commonest colour),
// or -1: where a title, as the style draws it, begins.
int firstInkColumn(QWidget& w, const QRect& area) {
    if (area.isEmpty()) return -1;
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(area), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    std::map<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++count[image.pixel(x, y)];
    const QRgb bg =
        std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(bg)) + std::abs(qGreen(c) - qGreen(bg)) + std::abs(qBlue(c) - qBlue(bg)) > 96)
                return area.left() + x;
        }
    return -1;
}

// Where the button draws its title, from its left edge (-1 when it shows none).
int buttonTitleInset(QComboBox& combo) {
    QStyleOptionComboBox opt;
    opt.initFrom(&combo);
    opt.editable = combo.isEditable();
    opt.frame = combo.hasFrame();
    opt.currentText = combo.currentText();
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &combo);
    return combo.currentText().isEmpty() ? -1 : firstInkColumn(combo, field);
}

// Where the menu draws its items' titles, from its left edge: measured on an
// item other than the selected one (whose check mark comes first); -1 when
// there is none.
int menuTitleInset(const ButtonMenu& m, long selected) {
    m.menu->ensurePolished();
    m.menu->resize(m.menu->sizeHint());
    for (std::size_t i = 0; i < m.actions.size(); ++i) {
        QAction* a = m.actions[i];
        if (long(i) == selected || a->isSeparator() || !a->isVisible() || !a->icon().isNull()) continue;
        // Not the menu's border (styles draw one even without a panel width).
        const int border =
            std::max(1, m.menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, m.menu.get())) + 1;
        const QRect row = m.menu->actionGeometry(a) & m.menu->rect().adjusted(border, border, -border, -border);
        return firstInkColumn(*m.menu, row);
    }
    return -1;
}

// Where the menu opens, as the platform opens it: a pop-up's selected item
// lies over the button with its title where the button's title is (the
// check mark hangs left of the button); a pull-down's menu hangs below the
// button. Answers the point for QMenu::popup / exec and the action to put
// there (or null).
std::pair<QPoint, QAction*> menuPlace(ButtonMenu& m, QComboBox& combo, const QRect& button, long selected,
                                      bool pullsDown) {
    if (pullsDown || selected < 0 || std::size_t(selected) >= m.actions.size())
        return {button.bottomLeft() + QPoint(0, 1), nullptr};
    QAction* at = m.actions[std::size_t(selected)];
    const int itemHeight = m.menu->actionGeometry(at).height();
    const int menuTitle = menuTitleInset(m, selected), buttonTitle = buttonTitleInset(combo);
    const int shift = menuTitle >= 0 && buttonTitle >= 0 ? std::max(0, menuTitle - buttonTitle) : 0;
    m.menu->setMinimumWidth(button.width() + shift);
    return {QPoint(button.left() - shift, button.center().y() - itemHeight / 2), at};
}

// The button's widget on the screen, when its window shows it.
QWidget* shownButtonWidget(const PopUpButton& b) {
    auto* w = static_cast<QWidget*>(b.nativeWidget());
    return w && b.window() && b.window()->nativeWindow() && w->isVisible() ? w : nullptr;
}

}  // namespace

static std::function<long(PopUpButton&)>& choiceHandler() {
    static std::function<long(PopUpButton&)> h;
    return h;
}
void PopUpButton::setChoiceHandler(std::function<long(PopUpButton&)> handler) { choiceHandler() = std::move(handler); }

PopUpButton::PopUpButton(const draw::Rect& frame, bool pullsDown) : Control(frame), pullsDown_(pullsDown) {
    ensureQt();
    auto* w = new QComboBox();
    letMouseThrough(w);
    setNativeWidget(w);
    setMenu(std::make_shared<Menu>());
}

PopUpButton::~PopUpButton() {
    if (menu_) menu_->setChangeHandler(nullptr);
}

void PopUpButton::setImageSize(draw::Size size) {
    imageSize_ = size;
    if (auto* w = static_cast<QComboBox*>(nativeWidget()); w && size.width > 0 && size.height > 0)
        w->setIconSize(QSize(int(std::ceil(size.width)), int(std::ceil(size.height))));
}

void PopUpButton::setPullsDown(bool on) {
    pullsDown_ = on;
    rebuild();
}

void PopUpButton::setMenu(std::shared_ptr<Menu> menu) {
    if (menu_) menu_->setChangeHandler(nullptr);
    menu_ = menu ? std::move(menu) : std::make_shared<Menu>();
    menu_->setChangeHandler([this] {
        if (!syncing_) rebuild();
    });
    selected_ = (!pullsDown_ && menu_->numberOfItems() > 0) ? 0 : -1;
    rebuild();
}

void PopUpButton::addItemWithTitle(const std::string& title) {
    // An item of the same title is replaced, as the platform does.
    if (MenuItem* old = menu_->itemWithTitle(title)) menu_->removeItem(old);
    menu_->addItem(title, {});
    if (selected_ < 0 && !pullsDown_) selected_ = 0;
    rebuild();
}
void PopUpButton::addItemsWithTitles(const std::vector<std::string>& titles) {
    for (auto& t : titles) addItemWithTitle(t);
}
void PopUpButton::removeAllItems() {
    menu_->removeAllItems();
    selected_ = -1;
    rebuild();
}
std::size_t PopUpButton::numberOfItems() const { return menu_->numberOfItems(); }
MenuItem* PopUpButton::itemAtIndex(long index) const {
    return index >= 0 && std::size_t(index) < menu_->numberOfItems() ? menu_->itemAt(std::size_t(index)) : nullptr;
}
MenuItem* PopUpButton::lastItem() const { return numberOfItems() ? itemAtIndex(long(numberOfItems()) - 1) : nullptr; }
MenuItem* PopUpButton::selectedItem() const { return itemAtIndex(selected_); }

void PopUpButton::selectItemAtIndex(long index) {
    selected_ = itemAtIndex(index) ? index : -1;
    valueChanged();
}
void PopUpButton::selectItem(MenuItem* item) { selectItemAtIndex(item ? menu_->indexOfItem(item) : -1); }
bool PopUpButton::selectItemWithTag(long tag) {
    long i = menu_->indexOfItemWithTag(tag);
    if (i < 0) return false;
    selectItemAtIndex(i);
    return true;
}
void PopUpButton::selectItemWithTitle(const std::string& title) { selectItem(menu_->itemWithTitle(title)); }
std::string PopUpButton::titleOfSelectedItem() const {
    MenuItem* i = selectedItem();
    return i ? i->title() : std::string();
}
long PopUpButton::indexOfItemWithTag(long tag) const { return menu_->indexOfItemWithTag(tag); }
long PopUpButton::indexOfItemWithRepresentedObject(const fnd::Value& v) const {
    for (std::size_t i = 0; i < menu_->numberOfItems(); ++i) {
        const std::any& r = menu_->itemAt(i)->representedObject();
        if (auto* pv = std::any_cast<fnd::Value>(&r); pv && *pv == v) return long(i);
    }
    return -1;
}
std::string PopUpButton::title() const {
    if (pullsDown_) return numberOfItems() ? itemAtIndex(0)->title() : std::string();
    return titleOfSelectedItem();
}

void PopUpButton::chooseItemAtIndex(long index) {
    MenuItem* item = itemAtIndex(index);
    if (!item || !item->isEnabled() || item->isSeparatorItem()) return;
    if (!pullsDown_) selectItemAtIndex(index);
    if (item->action()) Application::shared().sendAction(item->action(), item->target(), item);
    sendAction();
}

void PopUpButton::mouseDown(const Event& e) {
    if (!isEnabled()) return;
    showMenu(e);
}

void PopUpButton::keyDown(const Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const bool opens = isSpaceKey(e) || ((c == FunctionKey::UpArrow || c == FunctionKey::DownArrow) &&
                                         !e.has(EventModifierFlags::Command) && !e.has(EventModifierFlags::Option));
    if (!opens || !isEnabled()) {
        Control::keyDown(e);
        return;
    }
    if (e.isARepeat) return;
    Event at = e;  // the menu opens over the button, as for a press at its corner
    at.locationInWindow = convertPointToView(draw::Point(bounds().origin.x, bounds().origin.y), nullptr);
    showMenu(at);
}

void PopUpButton::showMenu(const Event& e) {
    menu_->update();
    setHighlighted(true);
    long chosen = -1;
    if (choiceHandler()) chosen = choiceHandler()(*this);
    else chosen = popUpMenuOverButton(e);
    setHighlighted(false);
    if (chosen >= 0) chooseItemAtIndex(chosen);
}

long PopUpButton::popUpMenuOverButton(const Event& e) {
    QWidget* w = shownButtonWidget(*this);
    if (!w || qtbridge::isHeadless()) return qtbridge::popUpMenu(*menu_, window(), e.locationInWindow);
    ButtonMenu m = buildMenu(*menu_, w->width(), imageSize_);
    const QRect button(w->mapToGlobal(QPoint(0, 0)), w->size());
    auto [pos, at] = menuPlace(m, *static_cast<QComboBox*>(w), button, pullsDown_ ? -1 : selected_, pullsDown_);
    QAction* chosen = m.menu->exec(pos, at);
    for (std::size_t i = 0; i < m.actions.size(); ++i)
        if (m.actions[i] == chosen) return long(i);
    return -1;
}

testing::PopUpMenuPlacement testing::openPopUpButtonMenu(PopUpButton& b) {
    PopUpMenuPlacement out;
    QWidget* w = shownButtonWidget(b);
    if (!w) return out;
    b.menu()->update();
    ButtonMenu m = buildMenu(*b.menu(), w->width(), b.imageSize());
    const QRect button(w->mapToGlobal(QPoint(0, 0)), w->size());
    const long selected = b.pullsDown() ? -1 : b.indexOfSelectedItem();
    auto [pos, at] = menuPlace(m, *static_cast<QComboBox*>(w), button, selected, b.pullsDown());
    m.menu->popup(pos, at);
    QCoreApplication::processEvents();
    QWidget* content = static_cast<QWidget*>(qtbridge::contentWidget(b.window()->nativeWindow()));
    auto toWindow = [&](const QRect& global) {
        const QPoint tl = content->mapFromGlobal(global.topLeft());
        return draw::Rect(tl.x(), content->height() - tl.y() - global.height(), global.width(), global.height());
    };
    const QRect menuGlobal = m.menu->geometry();
    out.menu = toWindow(menuGlobal);
    QAction* item = at ? at : (m.actions.empty() ? nullptr : m.actions.front());
    if (item) out.selectedItem = toWindow(m.menu->actionGeometry(item).translated(menuGlobal.topLeft()));
    // Where the titles are drawn: the menu's (on an item without a check
    // mark) and the button's, in window base coordinates.
    const int menuTitle = menuTitleInset(m, selected), buttonTitle = buttonTitleInset(*static_cast<QComboBox*>(w));
    if (menuTitle >= 0) out.itemTitleX = content->mapFromGlobal(menuGlobal.topLeft()).x() + menuTitle;
    if (buttonTitle >= 0) out.buttonTitleX = content->mapFromGlobal(button.topLeft()).x() + buttonTitle;
    m.menu->hide();
    QCoreApplication::processEvents();
    return out;
}

void PopUpButton::rebuild() {
    if (selected_ >= long(numberOfItems())) selected_ = numberOfItems() ? 0 : -1;
    auto* w = static_cast<QComboBox*>(nativeWidget());
    if (!w) return;
    w->blockSignals(true);
    w->clear();
    if (pullsDown_) {
        w->addItem(qs(title()));
    } else {
        for (std::size_t i = 0; i < numberOfItems(); ++i) {
            MenuItem* item = menu_->itemAt(i);
            if (item->isSeparatorItem()) w->insertSeparator(int(i));
            else w->addItem(toQIcon(item->image()), qs(item->title()));
        }
    }
    w->blockSignals(false);
    valueChanged();
    accessibilityPostChildrenChanged();
}

void PopUpButton::valueChanged() {
    // The items' states follow a new selection (unless the owner marks them
    // itself); states set since (mixed marks over a multiple selection)
    // survive a rebuild of the items.
    if (!pullsDown_ && marksSelected_ && (selected_ != statesSelected_ || itemsMarked_ != numberOfItems())) {
        syncing_ = true;
        for (std::size_t i = 0; i < numberOfItems(); ++i)
            menu_->itemAt(i)->setState(long(i) == selected_ ? ControlState::On : ControlState::Off);
        syncing_ = false;
        statesSelected_ = selected_;
        itemsMarked_ = numberOfItems();
    }
    auto* w = static_cast<QComboBox*>(nativeWidget());
    if (!w) return;
    w->blockSignals(true);
    if (pullsDown_) w->setItemText(0, qs(title()));
    else w->setCurrentIndex(int(selected_));
    w->blockSignals(false);
}

}  // namespace kit
