#pragma once
// kit::WrappingLabel: a read-only text that breaks between words to stay within
// its width, over a QLabel. Its value is the text (stringValue).

#include <string>

#include "kit/Control.h"

namespace kit {

class WrappingLabel : public Control {
public:
    explicit WrappingLabel(const draw::Rect& frame = {}, std::string text = {});
    // The height the text takes broken at the given width.
    double heightForWidth(double width) const;
    // Labels never take the keyboard focus.
    bool acceptsFirstResponder() const override { return false; }
    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;

protected:
    void valueChanged() override;
};

}  // namespace kit
