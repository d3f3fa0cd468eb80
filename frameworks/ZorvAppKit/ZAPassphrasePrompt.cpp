/*
 * Wraps a modal alert with an icon and a password field as its accessory view. Title, icon and
 * hint are set first and go straight to the alert; runModal then blocks and copies the typed text
 * out only when OK was pressed.
 */
#include "ZorvAppKit/ZAPassphrasePrompt.h"

#include "kit/Alert.h"
#include "kit/ImageView.h"
#include "kit/SecureTextField.h"
#include "kit/View.h"
#include "kit/Workspace.h"

namespace {
constexpr double IconSize = 32;
constexpr double FieldWidth = 260;
constexpr double FieldHeight = 24;
}  // namespace

ZAPassphrasePrompt::ZAPassphrasePrompt(unsigned options) : options_(options), alert_(std::make_unique<kit::Alert>()) {
    alert_->setAlertStyle(kit::AlertStyle::Informational);
    // OK must be added first, because runModal takes the first button's answer as confirmation.
    alert_->addButtonWithTitle("OK");
    alert_->addButtonWithTitle("Cancel");
    // The row is 32 + 8 + 260 = 300 wide, and the field sits (32 - 24) / 2 = 4 up to centre it on
    // the icon.
    auto accessory = std::make_unique<kit::View>(draw::Rect(0, 0, IconSize + 8 + FieldWidth, IconSize));
    icon_ = accessory->addSubview(std::make_unique<kit::ImageView>(draw::Rect(0, 0, IconSize, IconSize)));
    field_ = accessory->addSubview(std::make_unique<kit::SecureTextField>(
        draw::Rect(IconSize + 8, (IconSize - FieldHeight) / 2, FieldWidth, FieldHeight)));
    field_->setPlaceholderString("Password");
    alert_->setAccessoryView(std::move(accessory));
}

// Defined here, where kit::Alert is complete, as the header only declares it and unique_ptr needs
// the full type to delete it.
ZAPassphrasePrompt::~ZAPassphrasePrompt() = default;

const std::string& ZAPassphrasePrompt::title() const { return alert_->messageText(); }
void ZAPassphrasePrompt::setTitle(std::string title) { alert_->setMessageText(std::move(title)); }

void ZAPassphrasePrompt::setIconFile(const std::string& path) {
    auto image = path.empty() ? nullptr : kit::Workspace::iconForFile(path, static_cast<int>(IconSize));
    if (!image) image = kit::Workspace::applicationIcon(static_cast<int>(IconSize));
    icon_->setImage(image);
}

void ZAPassphrasePrompt::setHint(std::string hint) {
    hint_ = std::move(hint);
    // hint_ is kept either way, but shown only with the ShowsHint option; an empty hint clears the
    // line.
    alert_->setInformativeText((options_ & ShowsHint) && !hint_.empty() ? "Hint: " + hint_ : std::string());
}

long ZAPassphrasePrompt::runModal() {
    // Cleared first, so a cancelled run leaves no password from an earlier one in password().
    password_.clear();
    const kit::ModalResponse r = alert_->runModal();
    if (r != kit::AlertFirstButtonReturn) return Cancelled;
    password_ = field_->stringValue();
    return Confirmed;
}
