/*
 * Keeps the field's value as text only: a number set is formatted through the scale, and a number
 * read is parsed back from the text, so it carries the rounding of the display. Stepping follows
 * the same path, from text to points, through the static stepping rules, back to text, and then
 * sends the action. The last text set by code is remembered and replaces a refused entry. The page
 * field counts in whole numbers while pages are on and otherwise hands over to the distance code.
 */
#include "inspectors.subproj/controls/UnitTextField.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "DravelScale/ZDDistanceParse.h"
#include "inspectors.subproj/controls/UnitFormatter.h"
#include "kit/Application.h"

namespace {
// How near a value must be to a step to count as lying on it. Without this slack, rounding in the
// text or the division could make a step land on the value it started from.
constexpr double OnStep = 0.0001;

bool isMixed(const std::string& s) { return s == UnitTextField::MixedValues; }

void beep() { kit::Application::shared().beep(); }
}  // namespace

UnitTextField::UnitTextField(const draw::Rect& frame) : ZDAbstractTextField(frame) {
    // Typing that leaves nothing number-like is refused at once.
    setFormatter(std::make_shared<UnitFormatter>());
}

void UnitTextField::setUsePaperUnits(bool on) {
    paper_ = on;
    // Turning paper units off leaves the precision at 1; a caller that wants another sets it
    // again.
    if (on) precision_ = 1.0;
}

void UnitTextField::setStringValue(const std::string& s) {
    // Typing does not pass through here, so last_ stays at the value from before the edit.
    last_ = s;
    hasLast_ = true;
    showDisabledColor(false);
    ZDAbstractTextField::setStringValue(s);
}

void UnitTextField::setDisabledColoredStringValue(const std::string& s) {
    // The colour comes second because setStringValue resets it to normal.
    setStringValue(s);
    showDisabledColor(true);
}

void UnitTextField::showDisabledColor(bool on) {
    disabledColor_ = on;
    // The normal colour is the palette's own, which follows the appearance.
    setTextColor(on ? std::optional<draw::Color>(draw::Color::disabledControlTextColor()) : std::nullopt);
}

void UnitTextField::setDoubleValue(double points) {
    if (!scale_) {
        setStringValue({});
        return;
    }
    setStringValue(paper_ ? scale_->paperUnitStringForValue(points, precision_, true)
                          : scale_->unitStringForValue(points, true));
}

void UnitTextField::setDisabledColoredDoubleValue(double points) {
    setDoubleValue(points);
    showDisabledColor(true);
}

int UnitTextField::defaultUnits() const {
    if (!scale_) return ZDDistanceParseOptions{}.defaultUnits;
    return paper_ ? scale_->paperUnits() : scale_->displayUnits();
}

// Returns points, or 0 for a text that does not parse. units goes in as the unit of a bare number
// and is read again after the parse. For display units the result is divided by the scale's
// fraction: 2 units of 72 points at a fraction of 0.5 give 144 / 0.5 = 288.
double UnitTextField::doubleValueForString(const std::string& text) const {
    double value = 0;
    int units = defaultUnits();
    if (!ZDDistanceParse(&value, &units, text)) return 0;
    double points = value * ZDScale::scaleFactorForUnits(units);
    if (scale_ && !paper_) points /= scale_->representativeFraction();
    return points;
}

long UnitTextField::integerValue() const {
    if (!scale_) return ZDAbstractTextField::intValue();
    // Halves go to the even neighbour.
    const int mode = std::fegetround();
    // lrint follows the thread's rounding mode, so the mode is set for this one call and then put
    // back. 2.5 gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const long v = std::lrint(doubleValue());
    std::fesetround(mode);
    return v;
}

float UnitTextField::floatValue() const {
    return scale_ ? float(doubleValue()) : float(ZDAbstractTextField::doubleValue());
}

void UnitTextField::setIntValue(int v) {
    if (scale_) setDoubleValue(v);
    else setStringValue(std::to_string(v));
}

void UnitTextField::setIntegerValue(long v) {
    if (scale_) setDoubleValue(double(v));
    else setStringValue(std::to_string(v));
}

void UnitTextField::setFloatValue(float v) {
    if (scale_) setDoubleValue(v);
    else ZDAbstractTextField::setDoubleValue(v);
}

// In display units this passes the scale a smallest value that setDoubleValue does not, so the two
// can word the same distance differently.
std::string UnitTextField::stringForValue(double points) const {
    if (!scale_) return "NO SCALE SET";
    if (paper_) return scale_->paperUnitStringForValue(points, precision_, true);
    const double smallest = ZDScale::paperUnitForDisplayUnit(scale_->displayUnits()) == 1 ? 0.28125 : precision_;
    return scale_->unitStringForValue(points, smallest, true);
}

void UnitTextField::revertToPreviousStringValue() {
    // hasLast_ tells a field that was never set from one set to an empty text, which is restored
    // like any other.
    if (!hasLast_) return;
    if (isEditing()) replaceEditedText(last_);
    else ZDAbstractTextField::setStringValue(last_);
}

double UnitTextField::stepSize(bool big) const {
    if (!scale_) return big ? 10 : 1;
    const double inc = paper_ ? scale_->paperStepperIncrementIncrementingByTinyUnits(tiny_)
                              : scale_->stepperIncrementIncrementingByTinyUnits(tiny_);
    // An increment of 9 at a fraction of 0.5 becomes a step of 18, and a big step of 180.
    const double s = inc / scale_->representativeFraction();
    return big ? 10 * s : s;
}

// Beyond one step from zero, goes down to the next multiple of s; nearer, with partial set, it
// passes through half and quarter steps. With s = 8 and negatives and zero allowed, 20 goes to 16,
// 8, 4, 2, 0, -2, -4, -8, -16. s must not be 0, as v is divided by it.
double UnitTextField::decrementValue(double v, double s, bool partial, bool allowNegatives, bool allowZero) {
    double r;
    if (!partial || std::fabs(v) > s + OnStep) {
        const double q = std::floor(v / s) * s;
        r = std::fabs(q - v) < OnStep ? q - s : q;
    } else if (v > 0.5 * s + OnStep) {
        r = 0.5 * s;
    } else if (v > 0.25 * s + OnStep) {
        r = 0.25 * s;
    } else if (v > OnStep) {
        r = 0;
    } else {
        const double a = std::fabs(v);
        if (a < 0.25 * s - OnStep) r = -0.25 * s;
        else if (a < 0.5 * s - OnStep) r = -0.5 * s;
        else if (a < s - OnStep) r = -s;
        else r = v - s;
    }
    // The order matters: a negative result first becomes 0, and only then is 0 replaced where it
    // is not allowed. With s = 8, partial steps and neither allowed, 2 gives 0 and then 2 again,
    // so the value rests at a quarter step.
    if (!allowNegatives && r < 0) r = 0;
    if (!allowZero && std::fabs(r) < OnStep) r = partial ? 0.25 * s : s;
    return r;
}

double UnitTextField::incrementValue(double v, double s, bool partial) {
    // The mirror of decrementValue: with s = 8, -16 goes to -8, -4, -2, 0, 2, 4, 8, 16. A value
    // within OnStep below s counts as having reached it, so 7.99995 goes on to 16 instead of
    // stopping at 8.
    const bool partialStep =
        partial && ((v >= 0 && v < s && std::fabs(v - s) > OnStep) || (v < 0 && std::fabs(v) <= s + OnStep));
    if (!partialStep) {
        const double q = std::ceil(v / s) * s;
        return std::fabs(q - v) < OnStep ? q + s : q;
    }
    if (v >= 0) {
        if (v < 0.25 * s - OnStep) return 0.25 * s;
        if (v < 0.5 * s - OnStep) return 0.5 * s;
        return s;
    }
    const double a = std::fabs(v);
    if (a <= 0.25 * s + OnStep) return 0;
    if (a <= 0.5 * s + OnStep) return -0.25 * s;
    return -0.5 * s;
}

std::string UnitTextField::incrementUnitString(const std::string& text, bool big) const {
    if (isMixed(text)) return text;
    return stringForValue(incrementValue(valueForString(text), stepSize(big), partial_));
}

std::string UnitTextField::decrementUnitString(const std::string& text, bool big) const {
    if (isMixed(text)) return text;
    return stringForValue(decrementValue(valueForString(text), stepSize(big), partial_, allowNegatives_, allowZero_));
}

void UnitTextField::sendStepAction() { sendAction(); }

void UnitTextField::incrementAction(kit::Object* sender) {
    if (isMixed(stringValue())) return beep();
    // Going through setStringValue makes the stepped text the one that a later refused entry falls
    // back to.
    setStringValue(incrementUnitString(stringValue(), isBigStep(sender)));
    sendStepAction();
}

void UnitTextField::decrementAction(kit::Object* sender) {
    if (isMixed(stringValue())) return beep();
    setStringValue(decrementUnitString(stringValue(), isBigStep(sender)));
    sendStepAction();
}

bool UnitTextField::refusesEntry() const {
    const std::string text = stringValue();
    // Only a closing "%" after a positive number is accepted here: "50%" passes, while "0%" goes
    // on to the distance test below.
    if (allowPercentages_ && !text.empty() && text.back() == '%' && std::atof(text.c_str()) > 0) return false;
    double value = 0;
    int units = scale_ ? scale_->displayUnits() : ZDDistanceParseOptions{}.defaultUnits;
    return !(ZDDistanceParse(&value, &units, text) && (allowNegatives_ || value >= 0) && (allowZero_ || value != 0));
}

bool UnitTextField::textShouldEndEditing() {
    if (!refusesEntry()) return true;
    beep();
    revertToPreviousStringValue();
    // Editing is allowed to end even after a refusal, because the text has already been replaced
    // by the earlier value.
    return true;
}

bool UnitTextField::handleCommand(kit::Selector sel) {
    const std::string& n = sel.name();
    // The plain and the Shift selector are treated alike. With no sender, isBigStep takes the size
    // of the step from the modifiers of the current event.
    if (n == "moveUp:" || n == "moveUpAndModifySelection:") {
        incrementAction(nullptr);
        return true;
    }
    if (n == "moveDown:" || n == "moveDownAndModifySelection:") {
        decrementAction(nullptr);
        return true;
    }
    return false;
}

// ---- pages

ZDPageUnitTextField::ZDPageUnitTextField(const draw::Rect& frame) : UnitTextField(frame) {
    allowNegativeNumbers(false);
    allowZero(false);
    setIncrementByTinyUnits(false);
}

namespace {
// atol reads the leading number and gives 0 when there is none, so "3 pages" counts as 3, and an
// empty text as 0, which refusesEntry turns down.
long pagesOf(const std::string& text) { return std::atol(text.c_str()); }
}  // namespace

bool ZDPageUnitTextField::refusesEntry() const {
    return pages_ ? pagesOf(stringValue()) < 1 : UnitTextField::refusesEntry();
}

bool ZDPageUnitTextField::textShouldEndEditing() {
    if (!pages_) return UnitTextField::textShouldEndEditing();
    if (pagesOf(stringValue()) >= 1) return true;
    // As for distances: the refused count gives way to the value shown before.
    beep();
    revertToPreviousStringValue();
    return true;
}

bool ZDPageUnitTextField::handleCommand(kit::Selector sel) {
    if (!pages_) return UnitTextField::handleCommand(sel);
    const std::string& n = sel.name();
    // Here the selector sets the size of the step, not the event's modifiers as in
    // incrementAction.
    long delta = 0;
    if (n == "moveUp:") delta = 1;
    else if (n == "moveUpAndModifySelection:") delta = 10;
    else if (n == "moveDown:") delta = -1;
    else if (n == "moveDownAndModifySelection:") delta = -10;
    else return UnitTextField::handleCommand(sel);
    const long current = pagesOf(stringValue());
    long sum = current + delta;
    // With neither zero nor negatives allowed, 5 less 10 is -5 and becomes 1. From 1, a step down
    // comes back to 1, which beeps below and sends no action.
    if (sum == 0 || (sum < 0 && !allowsNegatives())) sum = allowsZero() ? 0 : 1;
    if (sum == current) beep();
    else {
        setStringValue(std::to_string(sum));
        sendAction();
    }
    return true;
}

void ZDPageUnitTextField::incrementAction(kit::Object* sender) {
    if (!pages_) return stepPoints(sender, true);
    if (stringValue() == MixedValues) return beep();
    setStringValue(std::to_string(pagesOf(stringValue()) + (isBigStep(sender) ? 10 : 1)));
    sendAction();
}

void ZDPageUnitTextField::decrementAction(kit::Object* sender) {
    if (!pages_) return stepPoints(sender, false);
    if (stringValue() == MixedValues) return beep();
    // The count stops at 1, so a big step down from 8 gives 1.
    setStringValue(std::to_string(std::max(1L, pagesOf(stringValue()) - (isBigStep(sender) ? 10 : 1))));
    sendAction();
}

void ZDPageUnitTextField::stepPoints(kit::Object* sender, bool up) {
    const double old = doubleValue();
    if (up) UnitTextField::incrementAction(sender);
    else UnitTextField::decrementAction(sender);
    // Both values are parsed from the text, so a step that the display rounds away counts as no
    // change.
    if (doubleValue() == old) {
        // The scale's step changed nothing: a point at a time.
        if (up) {
            setDoubleValue(old + 1);
        } else {
            if (!allowsNegatives() && old - 1 < 0) return;
            // Where zero is not allowed the result must be at least the precision: at 0.125, 1.1
            // stays, since 0.1 would be too small. Returning here also skips the action at the
            // end.
            if (!allowsZero() && old - 1 < precision()) return;
            setDoubleValue(old - 1);
        }
    }
    // Sent again after a step the unit field made (as the page field always has).
    sendAction();
}
