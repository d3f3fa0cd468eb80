#pragma once
// kit::Formatter: turns a control's object value into the text it shows and
// the text typed into an object value (or an error description).
//
// kit::NumberFormatter formats numbers with a minimum and maximum number of
// fraction digits and refuses text that is not a number, or a number outside
// its minimum and maximum, with a description that says why.

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace kit {

class Formatter {
public:
    virtual ~Formatter() = default;
    virtual std::string stringForObjectValue(const fnd::Value& value) const = 0;
    // Parses string into value; on failure answers false and, when
    // errorDescription is given, the reason.
    virtual bool getObjectValue(fnd::Value& value, const std::string& string, std::string* errorDescription) const = 0;
    // The string for editing (the display string by default).
    virtual std::string editingStringForObjectValue(const fnd::Value& value) const { return stringForObjectValue(value); }
    // Whether the text, as typing leaves it, may stand; a field refuses a
    // change to a text this answers false for (with a beep), keeping the
    // text from before the change. A formatter may propose another text
    // instead (newEditingString), or say why (errorDescription).
    virtual bool isPartialStringValid(const std::string& /*partialString*/, std::string* /*newEditingString*/,
                                      std::string* /*errorDescription*/) const {
        return true;
    }
};

class NumberFormatter : public Formatter {
public:
    std::string stringForObjectValue(const fnd::Value& value) const override;
    bool getObjectValue(fnd::Value& value, const std::string& string, std::string* errorDescription) const override;

    std::optional<double> minimum() const { return minimum_; }
    void setMinimum(std::optional<double> m) { minimum_ = m; }
    std::optional<double> maximum() const { return maximum_; }
    void setMaximum(std::optional<double> m) { maximum_ = m; }
    int minimumFractionDigits() const { return minFraction_; }
    void setMinimumFractionDigits(int n);
    int maximumFractionDigits() const { return maxFraction_; }
    void setMaximumFractionDigits(int n);
    // Without floats only whole numbers are accepted (answered as integers).
    bool allowsFloats() const { return allowsFloats_; }
    void setAllowsFloats(bool on) { allowsFloats_ = on; }
    // Appended to the number when shown and accepted (and ignored) when typed: "%", " pt".
    const std::string& suffix() const { return suffix_; }
    void setSuffix(std::string s) { suffix_ = std::move(s); }
    // Shown for a null value (and an empty string reads as null when set).
    const std::string& nilSymbol() const { return nil_; }
    void setNilSymbol(std::string s) { nil_ = std::move(s); }

private:
    std::optional<double> minimum_, maximum_;
    int minFraction_ = 0, maxFraction_ = 3;
    bool allowsFloats_ = true;
    std::string suffix_;
    std::string nil_;
};

// The shortest decimal text that reads back as d ("1", "0.5", "-2.25").
std::string formatShortestDouble(double d);

}  // namespace kit
