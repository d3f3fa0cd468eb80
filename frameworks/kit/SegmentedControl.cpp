#include "kit/SegmentedControl.h"

#include "draw/Image.h"

#include <QLayout>
#include <QPalette>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kit/ControlSupport.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/QtBridge.h"
#include "kit/Window.h"

namespace kit {

using namespace controls;

namespace {

// Linear mix per channel: t 0 gives a, t 1 gives b, and 0.2 with 0.6 at 0.85 gives 0.54. Alpha is
// not carried over; the result is opaque.
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// One segment. The style marks a checked tool button only by a slightly
// darker ground, which on a dark palette barely differs from the others; a
// selected segment takes the accent colour instead, in either appearance.
class SegmentButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        if (isChecked()) {
            // Read before the loop: the active group's text colour is changed in it.
            const QColor text = opt.palette.color(QPalette::Active, QPalette::ButtonText);
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const bool disabled = g == QPalette::Disabled;
                const QColor ground = opt.palette.color(g, QPalette::Button);
                const QColor marked = blend(ground, opt.palette.color(g, QPalette::Highlight), disabled ? 0.35 : 0.85);
                opt.palette.setColor(g, QPalette::Button, marked);
                if (!disabled) opt.palette.setColor(g, QPalette::ButtonText, opt.palette.color(g, QPalette::HighlightedText));
                // The disabled text colour is close to the marked ground: the
                // label of a selected segment shown disabled is the normal
                // text colour, muted towards that ground, so it still reads.
                else
                    opt.palette.setColor(g, QPalette::ButtonText, blend(text, marked, 0.3));
            }
        }
        p.drawComplexControl(QStyle::CC_ToolButton, opt);
    }
};

// Where a segment's button goes in the control's widget of the given size:
// the segment's rectangle (the one clicks and the desktop's frames use),
// with the view's bounds stretched over the widget, as the desktop maps
// them, and its edges on whole pixels.
QRect buttonRect(const SegmentedControl& c, int s, QSize size) {
    const draw::Rect b = c.bounds();
    const draw::Rect r = c.rectForSegment(s);
    const double sx = b.size.width > 0 ? size.width() / b.size.width : 1;
    const int left = int(std::lround((r.minX() - b.minX()) * sx));
    const int right = int(std::lround((r.maxX() - b.minX()) * sx));
    return QRect(left, 0, std::max(0, right - left), size.height());
}

// Lays the segments' buttons out where the control has its segments, so a
// button is drawn where its segment takes the clicks; a box layout would
// spread buttons of fixed widths over a wider widget.
class SegmentLayout : public QLayout {
public:
    SegmentLayout(QWidget* parent, const SegmentedControl* control) : QLayout(parent), control_(control) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~SegmentLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void forgetControl() { control_ = nullptr; }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[std::size_t(i)] : nullptr; }
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= count()) return nullptr;
        QLayoutItem* item = items_[std::size_t(i)];
        items_.erase(items_.begin() + i);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

    // As wide as the view's frame; without one, its segments side by side.
    QSize sizeHint() const override { return measure(false); }
    QSize minimumSize() const override { return measure(true); }

    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        place(r);
    }
    // Places the buttons again (the segments or the view's bounds changed).
    void place() {
        if (QWidget* w = parentWidget()) place(w->rect());
    }

private:
    void place(const QRect& r) {
        if (!control_) return;
        for (int i = 0; i < count(); ++i) {
            QWidget* b = items_[std::size_t(i)]->widget();
            if (!b || i >= control_->segmentCount()) continue;
            const QRect g = buttonRect(*control_, i, r.size()).translated(r.topLeft());
            if (b->geometry() != g) b->setGeometry(g);
        }
    }
    QSize measure(bool minimum) const {
        int width = 0, height = 0;
        for (int i = 0; i < count(); ++i) {
            QWidget* b = items_[std::size_t(i)]->widget();
            if (!b) continue;
            const QSize hint = minimum ? b->minimumSizeHint() : b->sizeHint();
            const double fixed = control_ ? control_->widthForSegment(i) : 0;
            width += fixed > 0 ? int(std::ceil(fixed)) : std::max(0, hint.width());
            height = std::max(height, hint.height());
        }
        if (control_ && !minimum) {
            const draw::Rect b = control_->bounds();
            if (b.size.width > 0) width = int(std::lround(b.size.width));
            if (b.size.height > 0) height = int(std::lround(b.size.height));
        }
        return {width, height};
    }
    std::vector<QLayoutItem*> items_;
    const SegmentedControl* control_;
};

SegmentLayout* segmentLayout(void* widget) {
    return widget ? dynamic_cast<SegmentLayout*>(static_cast<QWidget*>(widget)->layout()) : nullptr;
}

}  // namespace

SegmentedControl::SegmentedControl(const draw::Rect& frame, int segmentCount) : Control(frame) {
    ensureQt();
    auto* w = new QWidget();
    new SegmentLayout(w, this);
    letMouseThrough(w);
    setNativeWidget(w);
    setSegmentCount(segmentCount);
}

SegmentedControl::~SegmentedControl() {
    if (SegmentLayout* layout = segmentLayout(nativeWidget())) layout->forgetControl();
}

void SegmentedControl::setFrame(const draw::Rect& frame) {
    Control::setFrame(frame);
    placeSegmentButtons();
}

void SegmentedControl::setBounds(const draw::Rect& bounds) {
    Control::setBounds(bounds);
    placeSegmentButtons();
}

void SegmentedControl::placeSegmentButtons() {
    if (SegmentLayout* layout = segmentLayout(nativeWidget())) {
        layout->invalidate();
        layout->place();
    }
}

void SegmentedControl::setSegmentCount(int n) {
    const std::size_t count = std::size_t(std::max(0, n));
    // The same count keeps the desktop's buttons where they are laid out: a
    // control that sets its segments anew in a press (the tool palette) may
    // place a menu at one of them in the same press.
    const bool same = count == segments_.size() && nativeWidget() &&
                      static_cast<QWidget*>(nativeWidget())->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size() ==
                          qsizetype(count);
    segments_.resize(count);
    if (selected_ >= segmentCount()) selected_ = -1;
    if (same) valueChanged();
    else rebuild();
}

void SegmentedControl::setLabel(const std::string& label, int s) {
    if (!valid(s)) return;
    segments_[s].label = label;
    valueChanged();
}
std::string SegmentedControl::labelForSegment(int s) const { return valid(s) ? segments_[s].label : std::string(); }
void SegmentedControl::setImage(std::shared_ptr<const draw::Image> image, int s) {
    if (!valid(s)) return;
    segments_[s].image = std::move(image);
    valueChanged();
}
std::shared_ptr<const draw::Image> SegmentedControl::imageForSegment(int s) const {
    return valid(s) ? segments_[s].image : nullptr;
}
// The tag does not appear on the button, so valueChanged is not needed; the same goes for setMenu.
void SegmentedControl::setTag(long tag, int s) {
    if (valid(s)) segments_[s].tag = tag;
}
long SegmentedControl::tagForSegment(int s) const { return valid(s) ? segments_[s].tag : 0; }
void SegmentedControl::setToolTip(const std::string& tip, int s) {
    if (valid(s)) segments_[s].toolTip = tip;
    valueChanged();
}
std::string SegmentedControl::toolTipForSegment(int s) const { return valid(s) ? segments_[s].toolTip : std::string(); }
void SegmentedControl::setEnabled(bool on, int s) {
    if (valid(s)) segments_[s].enabled = on;
    valueChanged();
}
bool SegmentedControl::isEnabledForSegment(int s) const { return valid(s) && segments_[s].enabled; }
void SegmentedControl::setWidth(double width, int s) {
    if (valid(s)) segments_[s].width = std::max(0.0, width);
    valueChanged();
}
double SegmentedControl::widthForSegment(int s) const { return valid(s) ? segments_[s].width : 0; }

// A selection set as it stands leaves the widget alone (its buttons' images
// set again would repaint them).
void SegmentedControl::setSelected(bool on, int s) {
    if (!valid(s)) return;
    const int before = selected_;
    std::vector<bool> was;
    was.reserve(segments_.size());
    for (auto& seg : segments_) was.push_back(seg.selected);
    if (on && mode_ != SegmentSwitchTracking::SelectAny)
        for (auto& seg : segments_) seg.selected = false;
    segments_[s].selected = on;
    if (on) selected_ = s;
    else if (selected_ == s) {
        selected_ = -1;
        for (int i = 0; i < segmentCount(); ++i)
            if (segments_[i].selected) selected_ = i;
    }
    bool same = selected_ == before;
    for (std::size_t i = 0; same && i < segments_.size(); ++i) same = segments_[i].selected == was[i];
    if (!same) valueChanged();
}
bool SegmentedControl::isSelectedForSegment(int s) const { return valid(s) && segments_[s].selected; }
void SegmentedControl::setSelectedSegment(int s) {
    if (!valid(s)) {
        bool any = selected_ != -1;
        for (auto& seg : segments_) any = std::exchange(seg.selected, false) || any;
        selected_ = -1;
        if (any) valueChanged();
        return;
    }
    setSelected(true, s);
}
bool SegmentedControl::selectSegmentWithTag(long tag) {
    for (int i = 0; i < segmentCount(); ++i)
        if (segments_[i].tag == tag) {
            setSelectedSegment(i);
            return true;
        }
    return false;
}

// Segments with width 0 share what the fixed ones leave: in 300 points with widths 60, 0 and 0,
// each flexible one gets 120 and segment 2 starts at 180. If the fixed widths use up everything,
// the share is 0. Hit testing uses this rather than the buttons' geometry, so it relies on the
// zero margins and spacing set in the constructor.
draw::Rect SegmentedControl::rectForSegment(int s) const {
    if (!valid(s)) return {};
    const draw::Rect& b = bounds();
    double fixed = 0;
    int flexible = 0;
    for (auto& seg : segments_) {
        if (seg.width > 0) fixed += seg.width;
        else ++flexible;
    }
    double share = flexible ? std::max(0.0, b.size.width - fixed) / flexible : 0;
    double x = b.origin.x;
    for (int i = 0; i < s; ++i) x += segments_[i].width > 0 ? segments_[i].width : share;
    double w = segments_[s].width > 0 ? segments_[s].width : share;
    return draw::Rect(x, b.origin.y, w, b.size.height);
}

int SegmentedControl::segmentAtPoint(draw::Point p) const {
    for (int i = 0; i < segmentCount(); ++i)
        if (draw::mouseInRect(p, rectForSegment(i), isFlipped())) return i;
    return -1;
}

void SegmentedControl::clickSegment(int s) {
    if (!isEnabled() || !isEnabledForSegment(s)) return;
    switch (mode_) {
    case SegmentSwitchTracking::SelectOne: setSelected(true, s); break;
    case SegmentSwitchTracking::SelectAny:
        setSelected(!segments_[s].selected, s);
        // Names the clicked segment even when the click switched it off, overriding what
        // setSelected chose, so that the action can tell which one was clicked.
        selected_ = s;
        break;
    case SegmentSwitchTracking::Momentary:
        // No segment stays selected in this mode; selected_ alone records the click for the
        // action.
        selected_ = s;
        for (auto& seg : segments_) seg.selected = false;
        valueChanged();
        break;
    }
    // Sent last, so the receiver reads the new selection.
    sendAction();
}

void SegmentedControl::setMenu(std::shared_ptr<Menu> menu, int s) {
    if (valid(s)) segments_[s].menu = std::move(menu);
}
Menu* SegmentedControl::menuForSegment(int s) const { return valid(s) ? segments_[s].menu.get() : nullptr; }

bool SegmentedControl::showMenuForSegment(int s) {
    Menu* menu = menuForSegment(s);
    if (!menu) return false;
    // Below the segment's bottom-left corner, in the window's coordinates
    // (without a window, the tool bar's case, the menu opens at the pointer).
    draw::Rect r = rectForSegment(s);
    draw::Point corner(r.minX(), isFlipped() ? r.maxY() : r.minY());
    Event at = Event::mouse(EventType::LeftMouseDown, window() ? convertPointToView(corner, nullptr) : corner, window());
    ++menusShown_;
    std::shared_ptr<Menu> keep = segments_[s].menu;  // an action may replace the menu while it runs
    Menu::popUpContextMenu(*keep, at, this);
    return true;
}

bool SegmentedControl::showMenuForSegment(int s, draw::Point location) {
    Menu* menu = menuForSegment(s);
    if (!menu) return false;
    ++menusShown_;
    lastMenuLocation_ = location;
    // The point in the segment's own button, which the desktop places.
    const draw::Rect r = rectForSegment(s);
    const double dx = location.x - r.minX(), dy = isFlipped() ? location.y - r.minY() : r.maxY() - location.y;
    if (auto* w = static_cast<QWidget*>(nativeWidget())) {
        const auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        const QPoint origin = s < int(buttons.size()) ? buttons[s]->geometry().topLeft() : QPoint(int(r.minX()), 0);
        qtbridge::placeNextPopUpMenu(w, origin.x() + dx, origin.y() + dy, 0);
    }
    std::shared_ptr<Menu> keep = segments_[s].menu;  // an action may replace the menu while it runs
    const draw::Point inWindow = window() ? convertPointToView(location, nullptr) : location;
    Menu::popUpContextMenu(*keep, Event::mouse(EventType::LeftMouseDown, inWindow, window()), this);
    qtbridge::placeNextPopUpMenu(nullptr, 0, 0, -1);
    return true;
}

void SegmentedControl::mouseDown(const Event& down) {
    if (!isEnabled()) return;
    int pressed = segmentAtPoint(locationOf(down));
    // Also covers a press outside the segments, where pressed is -1.
    if (!isEnabledForSegment(pressed)) return;
    setHighlighted(true);
    // With a menu and no action there is nothing to click for, so the menu opens on the press
    // itself. With both, a short click sends the action and holding for menuDelay_ opens the menu.
    if (menuForSegment(pressed) && !action()) {
        showMenuForSegment(pressed);
        setHighlighted(false);
        return;
    }
    const bool holdForMenu = menuForSegment(pressed) != nullptr;
    bool menuShown = false;
    draw::Point last = locationOf(down);
    bool inside = trackPress(
        down,
        [&](const Event& e, bool) {
            last = locationOf(e);
            const bool over = segmentAtPoint(last) == pressed;
            setHighlighted(over);
            if (e.type == EventType::Periodic && over) {
                menuShown = showMenuForSegment(pressed);
                return false;
            }
            return true;
        },
        holdForMenu, menuDelay_, menuDelay_);
    setHighlighted(false);
    // Release must be over the pressed segment: sliding to a neighbour is no click even though the
    // pointer is still inside the control. A press that opened the menu does not click as well.
    if (!menuShown && inside && segmentAtPoint(last) == pressed) clickSegment(pressed);
}

// Keeps the focused segment while it is enabled. Otherwise the selected one is taken, or the first
// enabled one if none is selected or the selected one is disabled.
bool SegmentedControl::becomeFirstResponder() {
    if (!isEnabledForSegment(focused_)) {
        focused_ = -1;
        for (int i = 0; i < segmentCount() && focused_ < 0; ++i)
            if (isEnabledForSegment(i) && (selected_ < 0 || i == selected_)) focused_ = i;
        for (int i = 0; i < segmentCount() && focused_ < 0; ++i)
            if (isEnabledForSegment(i)) focused_ = i;
    }
    return true;
}

void SegmentedControl::keyDown(const Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const bool plain = !e.has(EventModifierFlags::Command) && !e.has(EventModifierFlags::Option) &&
                       !e.has(EventModifierFlags::Control);
    if (plain && isEnabled() && (c == FunctionKey::LeftArrow || c == FunctionKey::RightArrow)) {
        const int step = c == FunctionKey::RightArrow ? 1 : -1;
        // Moves the focus only, not the selection, skipping disabled segments and stopping at the
        // ends. From -1 the right arrow reaches the first enabled segment.
        for (int i = focused_ + step; i >= 0 && i < segmentCount(); i += step)
            if (isEnabledForSegment(i)) {
                focused_ = i;
                noteFocusRingMaskChanged();
                break;
            }
        return;
    }
    if (isSpaceKey(e) && isEnabled() && isEnabledForSegment(focused_)) {
        // Repeats are swallowed, or holding the space bar would toggle a SelectAny segment over
        // and over.
        if (!e.isARepeat) clickSegment(focused_);
        return;
    }
    Control::keyDown(e);
}

draw::Rect SegmentedControl::focusRingMaskBounds() const {
    return valid(focused_) ? rectForSegment(focused_) : bounds();
}

void SegmentedControl::rebuild() {
    auto* w = static_cast<QWidget*>(nativeWidget());
    if (!w) return;
    auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    // Deleted at once rather than later: valueChanged looks the buttons up by child order, and old
    // ones still present would shift the pairing with segments_.
    for (auto* b : buttons) delete b;
    for (int i = 0; i < segmentCount(); ++i) {
        auto* b = new SegmentButton(w);
        // Qt ignores setChecked on a button that is not checkable, and the selection would not
        // show.
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        letMouseThrough(b);
        w->layout()->addWidget(b);
    }
    valueChanged();
    accessibilityPostChildrenChanged();
}

void SegmentedControl::setImagesAtNaturalSize(bool on) {
    naturalImages_ = on;
    valueChanged();
}

void SegmentedControl::valueChanged() {
    auto* w = static_cast<QWidget*>(nativeWidget());
    if (!w) return;
    auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < segmentCount() && i < int(buttons.size()); ++i) {
        const Segment& seg = segments_[i];
        QToolButton* b = buttons[i];
        b->setText(qs(seg.label));
        b->setIcon(toQIcon(seg.image));
        if (naturalImages_ && seg.image) {
            const draw::Size size = seg.image->size();
            b->setIconSize(QSize(int(std::lround(size.width)), int(std::lround(size.height))));
        }
        b->setToolButtonStyle(seg.image && !seg.label.empty() ? Qt::ToolButtonTextBesideIcon
                              : seg.image                     ? Qt::ToolButtonIconOnly
                                                              : Qt::ToolButtonTextOnly);
        b->setToolTip(qs(seg.toolTip));
        b->setEnabled(seg.enabled);
        b->setChecked(seg.selected);
    }
    // The buttons follow the segments' widths. Segments of fixed widths keep
    // the whole control at least that wide (a tool bar would squeeze it
    // otherwise); the layout's minimum says so to a bar, and a window places
    // the widget at the view's frame whatever its width.
    placeSegmentButtons();
}

}  // namespace kit
