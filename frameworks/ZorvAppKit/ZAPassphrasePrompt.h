#pragma once
// ZAPassphrasePrompt: asks the user for a document's password, modally: a
// title naming what is locked, the document's icon, a hint when one is
// given, a password field that shows dots, and OK and Cancel (Return
// confirms, Escape cancels).

#include <memory>
#include <optional>
#include <string>

namespace kit {
class Alert;
class ImageView;
class SecureTextField;
}  // namespace kit

class ZAPassphrasePrompt {
public:
    // Options: show the hint line.
    static constexpr unsigned ShowsHint = 16;
    // The answers of runModal.
    static constexpr long Confirmed = 1;
    static constexpr long Cancelled = 0;

    explicit ZAPassphrasePrompt(unsigned options = 0);
    ~ZAPassphrasePrompt();
    ZAPassphrasePrompt(const ZAPassphrasePrompt&) = delete;
    ZAPassphrasePrompt& operator=(const ZAPassphrasePrompt&) = delete;

    unsigned options() const { return options_; }
    const std::string& title() const;
    void setTitle(std::string title);
    // The file whose icon the prompt shows (the application's when it has none).
    void setIconFile(const std::string& path);
    const std::string& hint() const { return hint_; }
    void setHint(std::string hint);

    // Shows the prompt and waits: Confirmed when the user pressed OK.
    long runModal();
    // The typed password (after runModal).
    const std::string& password() const { return password_; }

    // The prompt's alert and its password field (tests, and an answering hook).
    kit::Alert& alert() const { return *alert_; }
    kit::SecureTextField* passwordField() const { return field_; }
    kit::ImageView* iconView() const { return icon_; }

private:
    unsigned options_;
    std::string hint_, password_;
    std::unique_ptr<kit::Alert> alert_;
    kit::SecureTextField* field_ = nullptr;  // owned by the alert's accessory
    kit::ImageView* icon_ = nullptr;         // likewise
};
