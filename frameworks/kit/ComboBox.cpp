/*
 * Adds a list of values to a text field, opened by an arrow action inside the Qt line edit.
 * popUpList() gets an index from the choice handler or from a Qt menu and passes it to
 * selectItemAtIndex(), which sets the field's value and sends the action. Titles come from the
 * field's formatter, so the list and the field show a value alike.
 */
#include "kit/ComboBox.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "kit/ControlSupport.h"
#include "kit/Formatter.h"
#include "kit/Window.h"

namespace kit {

using namespace controls;

namespace {
std::function<long(ComboBox&)>& choiceHandler() {
    static std::function<long(ComboBox&)> h;
    return h;
}
// A small grey chevron, drawn at the common screen ratios.
QIcon listArrow() {
    QIcon icon;
    // One bitmap per ratio keeps the arrow sharp; the drawing below stays in 12 by 12 units
    // because the pixmap carries its ratio.
    for (int ratio : {1, 2, 3}) {
        QPixmap pixmap(12 * ratio, 12 * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 90), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2.5, 4.5), QPointF(6, 8), QPointF(9.5, 4.5)}));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

void ComboBox::setChoiceHandler(std::function<long(ComboBox&)> handler) { choiceHandler() = std::move(handler); }

ComboBox::ComboBox(const draw::Rect& frame) : TextField(frame) {
    if (auto* w = static_cast<QLineEdit*>(nativeWidget())) {
        QAction* open = w->addAction(listArrow(), QLineEdit::TrailingPosition);
        open->setToolTip(qs("Choose from the list"));
        // The line edit is the connection's context object, so Qt drops the connection when the
        // widget goes.
        QObject::connect(open, &QAction::triggered, w, [this] { popUpList(); });
    }
}

ComboBox::~ComboBox() = default;

void ComboBox::addItemWithObjectValue(const fnd::Value& value) { items_.push_back(value); }
void ComboBox::addItemsWithObjectValues(const std::vector<fnd::Value>& values) {
    items_.insert(items_.end(), values.begin(), values.end());
}
void ComboBox::removeAllItems() { items_.clear(); }

std::string ComboBox::itemTitleAtIndex(std::size_t index) const {
    // at() throws std::out_of_range for an index past the end.
    const fnd::Value& v = items_.at(index);
    if (Formatter* f = formatter()) return f->stringForObjectValue(v);
    return v.isString() ? v.stringValue() : v.isNumber() ? formatShortestDouble(v.realValue(0)) : std::string();
}

long ComboBox::indexOfSelectedItem() const {
    const fnd::Value v = objectValue();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const fnd::Value& item = items_[i];
        // Numbers compare by value, so an integer 2 matches a real 2.0; anything else needs full
        // equality. With duplicates the first entry wins.
        if (item.isNumber() && v.isNumber() ? item.realValue(0) == v.realValue(0) : item == v) return long(i);
    }
    return -1;
}

void ComboBox::selectItemAtIndex(long index) {
    if (index < 0 || std::size_t(index) >= items_.size()) return;
    // Editing ends first, so that half-typed text can't compete with the picked value.
    if (isEditing()) abortEditing();
    setObjectValue(items_[std::size_t(index)]);
    sendAction();
}

long ComboBox::popUpList() {
    if (!isEnabled() || items_.empty()) return -1;
    long chosen = -1;
    if (choiceHandler()) {
        chosen = choiceHandler()(*this);
    } else if (auto* w = static_cast<QLineEdit*>(nativeWidget()); w && w->isVisible()) {
        QMenu menu(w);
        const long selected = indexOfSelectedItem();
        std::vector<QAction*> actions;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            QAction* a = menu.addAction(qs(itemTitleAtIndex(i)));
            a->setCheckable(true);
            a->setChecked(long(i) == selected);
            actions.push_back(a);
        }
        menu.setMinimumWidth(w->width());
        const int rowHeight = menu.actionGeometry(actions.front()).height();
        // Limits the menu to visibleItems_ rows plus 8 pixels: 10 rows of 24 give 248.
        menu.setMaximumHeight(rowHeight * int(visibleItems_) + 8);
        // exec() blocks until the menu closes and returns null when it is dismissed; no action
        // matches that, so chosen stays -1.
        QAction* picked = menu.exec(w->mapToGlobal(QPoint(0, w->height())),
                                    selected >= 0 ? actions[std::size_t(selected)] : nullptr);
        for (std::size_t i = 0; i < actions.size(); ++i)
            if (actions[i] == picked) chosen = long(i);
    }
    if (chosen >= 0) selectItemAtIndex(chosen);
    return chosen;
}

}  // namespace kit
