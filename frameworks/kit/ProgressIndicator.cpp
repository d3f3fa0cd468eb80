/*
 * Keeps progress state in plain fields and pushes it one way into a QProgressBar. The setters
 * store their field and end in refresh(), which rebuilds the bar's range, value and size limit
 * from the fields. Values are clamped when set, so set the range before the value: 150 set while
 * the maximum is 100 stays 100 after the maximum grows to 200.
 */
#include "kit/ProgressIndicator.h"

#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

#include "kit/AccessibilityBridge.h"
#include "kit/ControlSupport.h"
#include "kit/QtBridge.h"

namespace kit {

struct ProgressIndicator::Native {
    // Becomes null by itself if Qt deletes the bar first, so the destructor cannot free it twice.
    QPointer<QProgressBar> bar;
};

namespace {
constexpr int kSteps = 10000;
}

ProgressIndicator::ProgressIndicator(const draw::Rect& frame) : View(frame), native_(std::make_unique<Native>()) {
    controls::ensureQt();
    native_->bar = new QProgressBar();
    qtbridge::noteWidgetHeldWeakly(native_->bar.data());
    native_->bar->setTextVisible(false);
    controls::letMouseThrough(native_->bar);
    accessibility::noteNativeWidget(this, native_->bar);
    refresh();
}

ProgressIndicator::~ProgressIndicator() {
    if (native_->bar && qtbridge::desktopGone("a progress bar")) return;
    accessibility::noteNativeWidget(this, nullptr);
    if (native_->bar) delete native_->bar.data();
}

void* ProgressIndicator::nativeWidget() const { return native_->bar.data(); }

void ProgressIndicator::setIndeterminate(bool on) {
    indeterminate_ = on;
    refresh();
}
void ProgressIndicator::setMinValue(double v) {
    min_ = v;
    // Raising the minimum past the maximum drags the maximum along, since std::clamp needs min_ <=
    // max_.
    max_ = std::max(max_, min_);
    setDoubleValue(value_);
}
void ProgressIndicator::setMaxValue(double v) {
    max_ = v;
    min_ = std::min(min_, max_);
    setDoubleValue(value_);
}
void ProgressIndicator::setDoubleValue(double v) {
    // NaN and both infinities fall back to the minimum.
    value_ = std::isfinite(v) ? std::clamp(v, min_, max_) : min_;
    refresh();
}
void ProgressIndicator::startAnimation(Object*) {
    animating_ = true;
    refresh();
}
void ProgressIndicator::stopAnimation(Object*) {
    animating_ = false;
    refresh();
}

void ProgressIndicator::refresh() {
    QProgressBar* b = native_->bar;
    if (!b) return;
    if (indeterminate_) {
        // A busy bar while animating; an empty one when stopped.
        if (animating_) b->setRange(0, 0);
        else {
            b->setRange(0, kSteps);
            b->setValue(0);
        }
    } else {
        b->setRange(0, kSteps);
        // An empty range counts as 0 rather than dividing by zero; 25 in 0 to 50 gives 0.5, so
        // step 5000.
        double f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
        b->setValue(int(std::lround(f * kSteps)));
    }
    // Only a stopped indeterminate bar can vanish; it is collapsed through its maximum size, not
    // hidden.
    bool shown = animating_ || displayedWhenStopped_ || !indeterminate_;
    b->setProperty("kitHidden", !shown);
    if (!shown) b->setMaximumSize(0, 0);
    else b->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace kit
