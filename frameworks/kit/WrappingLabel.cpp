/*
 * Shows the control's value in a word-wrapping QLabel: valueChanged copies the text into the
 * label, and heightForWidth measures that same label.
 */
#include "kit/WrappingLabel.h"

#include <QLabel>

#include <cmath>

#include "kit/ControlSupport.h"

namespace kit {

using namespace controls;

WrappingLabel::WrappingLabel(const draw::Rect& frame, std::string text) : Control(frame) {
    ensureQt();
    auto* w = new QLabel();
    w->setWordWrap(true);
    w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    w->setTextFormat(Qt::PlainText);
    letMouseThrough(w);
    setNativeWidget(w);
    value_ = fnd::Value(std::move(text));
    valueChanged();
}

double WrappingLabel::heightForWidth(double width) const {
    auto* w = static_cast<QLabel*>(nativeWidget());
    if (!w || width <= 0) return 0;
    w->ensurePolished();
    // Rounds down, so 99.7 is measured at 99 pixels and the wrapping never counts on room the
    // caller lacks.
    return double(w->heightForWidth(int(std::floor(width))));
}

void WrappingLabel::valueChanged() {
    if (auto* w = static_cast<QLabel*>(nativeWidget())) w->setText(qs(stringValue()));
}

}  // namespace kit
