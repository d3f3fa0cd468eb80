#pragma once
// UnitTextField: a distance field at a drawing scale. It shows and parses
// distances in the scale's display units (or its paper units) and steps them
// by the scale's stepper increment, going by quarter and half steps near
// zero. "--" stands for mixed values and is never stepped.

#include <memory>
#include <string>

#include "DravelScale/ZDScale.h"
#include "inspectors.subproj/controls/ZDAbstractTextField.h"

class UnitTextField : public ZDAbstractTextField {
public:
    explicit UnitTextField(const draw::Rect& frame = {0, 0, 80, 22});

    static constexpr const char* MixedValues = "--";

    const ZDScale* currentScale() const { return scale_.get(); }
    void setCurrentScale(std::shared_ptr<const ZDScale> scale) { scale_ = std::move(scale); }
    void setScale(std::shared_ptr<const ZDScale> scale) { setCurrentScale(std::move(scale)); }
    double precision() const { return precision_; }
    void setPrecision(double p) { precision_ = p; }
    bool usePaperUnits() const { return paper_; }
    // Paper units show whole units: the precision becomes 1.
    void setUsePaperUnits(bool on);
    bool allowsNegatives() const { return allowNegatives_; }
    void allowNegativeNumbers(bool on) { allowNegatives_ = on; }
    bool allowsZero() const { return allowZero_; }
    void allowZero(bool on) { allowZero_ = on; }
    bool allowsPercentages() const { return allowPercentages_; }
    void allowPercentages(bool on) { allowPercentages_ = on; }
    bool incrementByTinyUnits() const { return tiny_; }
    void setIncrementByTinyUnits(bool on) { tiny_ = on; }
    bool usePartialDecrements() const { return partial_; }
    void setUsePartialDecrements(bool on) { partial_ = on; }
    const std::string& lastStringValue() const { return last_; }

    // Shown in the control text colour; the disabled-coloured forms show a
    // value that is derived, not set (the text stays editable).
    void setStringValue(const std::string& s) override;
    void setDisabledColoredStringValue(const std::string& s);
    bool isShowingDisabledColor() const { return disabledColor_; }
    // The value in points: shown in the scale's units (empty without a scale).
    void setDoubleValue(double points);
    void setDisabledColoredDoubleValue(double points);
    double doubleValue() const { return doubleValueForString(stringValue()); }
    double doubleValueForString(const std::string& text) const;
    double valueForString(const std::string& text) const { return doubleValueForString(text); }
    // With a scale: the value rounded to the nearest integer, halves to even.
    long integerValue() const;
    int intValue() const { return int(integerValue()); }
    float floatValue() const;
    void setIntValue(int v);
    void setIntegerValue(long v);
    void setFloatValue(float v);
    // The text of a value in points as stepping shows it.
    std::string stringForValue(double points) const;
    void revertToPreviousStringValue();
    std::string incrementUnitString(const std::string& text, bool bigIncrement) const;
    std::string decrementUnitString(const std::string& text, bool bigIncrement) const;

    void incrementAction(kit::Object* sender) override;
    void decrementAction(kit::Object* sender) override;

    // The stepping rules, by a step s: one step down and one step up from v.
    static double decrementValue(double v, double s, bool partial, bool allowNegatives, bool allowZero);
    static double incrementValue(double v, double s, bool partial);
    // The step in points (ten steps for a big one).
    double stepSize(bool big) const;

protected:
    bool textShouldEndEditing() override;
    bool refusesEntry() const override;
    bool handleCommand(kit::Selector sel) override;
    int defaultUnits() const;
    void sendStepAction();
    void showDisabledColor(bool on);

private:
    std::shared_ptr<const ZDScale> scale_;
    double precision_ = 0.125;
    std::string last_;
    bool paper_ = false, allowNegatives_ = true, allowZero_ = true, allowPercentages_ = false;
    bool tiny_ = true, partial_ = true, disabledColor_ = false, hasLast_ = false;
};

// ZDPageUnitTextField: a UnitTextField that can show and step whole pages.
class ZDPageUnitTextField : public UnitTextField {
public:
    explicit ZDPageUnitTextField(const draw::Rect& frame = {0, 0, 80, 22});
    bool usePages() const { return pages_; }
    void setUsePages(bool on) { pages_ = on; }
    void incrementAction(kit::Object* sender) override;
    void decrementAction(kit::Object* sender) override;

protected:
    bool textShouldEndEditing() override;
    bool refusesEntry() const override;
    bool handleCommand(kit::Selector sel) override;

private:
    void stepPoints(kit::Object* sender, bool up);
    bool pages_ = false;
};
