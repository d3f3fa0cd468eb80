/*
 * Switches the text field's QLineEdit to password echo and answers hidesText from the widget's
 * current mode, false without a widget.
 */
#include "kit/SecureTextField.h"

#include <QLineEdit>

namespace kit {

SecureTextField::SecureTextField(const draw::Rect& frame) : TextField(frame) {
    if (auto* w = static_cast<QLineEdit*>(nativeWidget())) w->setEchoMode(QLineEdit::Password);
}

bool SecureTextField::hidesText() const {
    auto* w = static_cast<QLineEdit*>(nativeWidget());
    return w && w->echoMode() == QLineEdit::Password;
}

}  // namespace kit
