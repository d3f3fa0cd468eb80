#pragma once
// kit::SecureTextField: a text field for a password, showing a dot for each
// typed character; its stringValue is the typed text.

#include "kit/TextField.h"

namespace kit {

class SecureTextField : public TextField {
public:
    explicit SecureTextField(const draw::Rect& frame = {});
    // True while the field hides its text (always, for this field).
    bool hidesText() const;
};

}  // namespace kit
