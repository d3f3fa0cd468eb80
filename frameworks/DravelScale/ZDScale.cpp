/*
 * Keeps the ratio between lengths on paper and lengths in the world, and turns it into text, steps
 * and stored values. Scale strings are split at their separator, and each side goes to the
 * distance parser. Setters check their input first, then build a complete State and hand it to
 * applyState, which assigns the fields, registers undo and notifies. The formatting and snapping
 * methods only read the fields; those working in display units divide by representativeFraction,
 * which answers 1 when the scale is off or has no usable size.
 */
#include "DravelScale/ZDScale.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "DravelScale/ZDDistanceParse.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

namespace {

using namespace ZDScaleUnits;

// Also sets the fallback precision in stringForNumber: 10^-6 when the caller gives no usable
// smallest size.
constexpr int kMaxDecimals = 6;
constexpr double kDefaultSmallestPoints = 0.125;
// Both written by scaleString and recognised by parseScaleString, so a switched-off scale survives
// a round trip through its string.
constexpr const char* kNoScale = "No Scale";

fnd::Error scaleError(int code, std::string description) {
    return fnd::Error(ZDScaleErrorDomain, code, std::move(description));
}

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Fixed decimals, trailing zeros and a lone point dropped, no negative zero.
std::string formatDecimals(double v, int decimals, bool group) {
    // With 3 decimals 2.500 becomes "2.5" and 2.000 becomes "2". The search for a point protects
    // whole numbers: without it "100" would lose its zeros.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s(buf);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative value such as -0.0001 at 2 decimals prints as "-0.00", which the trimming
    // has cut to "-0" by now.
    if (s == "-0") s = "0";
    if (group) {
        std::size_t start = (s[0] == '-') ? 1 : 0;
        std::size_t end = s.find('.');
        if (end == std::string::npos) end = s.size();
        std::string grouped = s.substr(0, start);
        // Only the integer part is grouped, and the sign is copied beforehand so it never counts
        // as a digit. In "1234567" a comma follows the 1 (6 digits left) and the 4 (3 left),
        // giving "1,234,567".
        for (std::size_t i = start; i < end; ++i) {
            grouped += s[i];
            std::size_t left = end - i - 1;
            if (left > 0 && left % 3 == 0) grouped += ',';
        }
        s = grouped + s.substr(end);
    }
    return s;
}

// One side of a scale string: a positive number with or without a unit.
struct Side {
    double number = 0;
    int units = 0;  // 0: no unit named
};

// Evaluates one side through the distance parser, so arithmetic such as "1/4 in" works here too.
// With 0 as default unit, a result whose unit is 0 tells the caller that none was named. No
// percentage base is set, so percentages are refused.
fnd::Result<Side> parseSide(std::string_view text, const char* which) {
    std::string t = trimmed(text);
    if (t.empty()) return scaleError(ZDScaleSyntaxError, std::string("The ") + which + " side of the scale is empty.");
    ZDDistanceParseOptions options;
    options.defaultUnits = 0;
    auto d = ZDDistanceParseExpression(t, options);
    if (!d) return d.error();
    if (d->value < 0) return scaleError(ZDScaleNegativeNumberError, "The numbers of a scale cannot be negative.");
    // Written as a negated comparison so that NaN is refused along with zero.
    if (!(d->value > 0)) return scaleError(ZDScaleZeroNumberError, "The numbers of a scale must be greater than zero.");
    return Side{d->value, d->units};
}

// A parsed scale string: off, or both sides.
struct ParsedScale {
    // Stays false for "No Scale", in which case the sides keep their zeros and must not be used.
    bool enabled = false;
    Side paper, display;
    bool ratio = false;  // "1:12" names no units
};

// Splits the text at its separator and parses the paper side first, so when both sides are wrong
// the paper side's error is the one reported. It touches no scale, which lets validateScaleString
// and setScaleString share it.
fnd::Result<ParsedScale> parseScaleString(std::string_view string) {
    std::string s = trimmed(string);
    if (s.empty()) return scaleError(ZDScaleEmptyStringError, "Type a scale, as in \u201c1 in = 1 ft\u201d or \u201c1:12\u201d.");
    ParsedScale out;
    if (equalsIgnoringCase(s, kNoScale)) return out;
    char sep = 0;
    // An equals sign wins over a colon wherever it stands. A colon to its left then stays in the
    // paper text and is left to the distance parser, while one to its right is refused by the
    // check for a second separator.
    std::size_t at = s.find('=');
    if (at != std::string::npos) {
        sep = '=';
    } else {
        at = s.find(':');
        if (at != std::string::npos) sep = ':';
    }
    if (!sep)
        return scaleError(ZDScaleSyntaxError,
                          "A scale needs two sides, as in \u201c1 in = 1 ft\u201d or \u201c1:12\u201d.");
    if (s.find_first_of("=:", at + 1) != std::string::npos)
        return scaleError(ZDScaleSyntaxError, "A scale has only two sides.");
    auto paper = parseSide(std::string_view(s).substr(0, at), "paper");
    if (!paper) return paper.error();
    auto display = parseSide(std::string_view(s).substr(at + 1), "drawing");
    if (!display) return display.error();
    if (sep == ':' && (paper->units || display->units))
        return scaleError(ZDScaleSyntaxError, "A ratio such as \u201c1:12\u201d takes plain numbers; write \u201c1 in = 1 ft\u201d for units.");
    out.enabled = true;
    out.paper = *paper;
    out.display = *display;
    out.ratio = sep == ':';
    // One unit named applies to both sides.
    if (!out.paper.units) out.paper.units = out.display.units;
    // The paper side has already borrowed from the display side, so "3 in = 1" ends with inches on
    // both. When neither names a unit, both stay 0 and setScaleString chooses one.
    if (!out.display.units) out.display.units = out.paper.units;
    return out;
}

}  // namespace

ZDScale::ZDScale() = default;

double ZDScale::scaleFactorForUnits(int units) { return pointsPerUnit(units); }

int ZDScale::largerUnitsForUnits(int units) {
    const UnitInfo* u = unitInfo(units);
    return u ? u->largerUnit : 0;
}

// An unknown code answers points, not 0, so the result is a usable unit in any case.
int ZDScale::paperUnitForDisplayUnit(int units) {
    const UnitInfo* u = unitInfo(units);
    return u ? u->paperUnit : Points;
}

std::string ZDScale::abbreviationForUnits(int units, bool /*localized*/) {
    const UnitInfo* u = unitInfo(units);
    return u ? u->abbreviation : "";
}

std::string ZDScale::nameForUnits(int units) {
    const UnitInfo* u = unitInfo(units);
    return u ? u->name : "";
}

int ZDScale::unitsForName(std::string_view name) {
    auto u = unitForWord(trimmed(name));
    return u ? *u : 0;
}

// For 2160 points across 508 mm (20 inches) this finds 108 points per inch and answers 1.5.
// Callers must treat 0 as "unknown" before dividing by it.
double ZDScale::screenDPI(const ZDScreenGeometry& screen) {
    if (!(screen.widthInPoints > 0) || !(screen.widthInMillimeters > 0)) return 0;
    double pointsPerInch = screen.widthInPoints / (screen.widthInMillimeters / 25.4);
    // Screens that report a physical size far off any real one are ignored.
    if (!std::isfinite(pointsPerInch) || pointsPerInch < 20 || pointsPerInch > 2000) return 0;
    return pointsPerInch / 72.0;
}

// With 1/4 in = 1 ft, 18 paper points stand for 864 world points, giving 48. Falling back to 1
// keeps the result above zero, as the formatting and snapping methods divide by it.
double ZDScale::representativeFraction() const {
    if (!enabled_) return 1.0;
    double paper = paperNumber_ * pointsPerUnit(paperUnits_);
    double world = displayNumber_ * pointsPerUnit(displayUnits_);
    if (!(paper > 0) || !(world > 0)) return 1.0;
    return world / paper;
}

// Takes the whole state at once, so a change of several fields makes one undo action and one
// notification. Setting an equal state does neither. The undo action calls back in here with the
// old state and the same manager, and so registers the opposite change in its turn.
void ZDScale::applyState(const State& s, fnd::UndoManager* undoManager) {
    State old = state();
    if (old == s) return;
    enabled_ = s.enabled;
    displayNumber_ = s.displayNumber;
    displayUnits_ = s.displayUnits;
    paperNumber_ = s.paperNumber;
    paperUnits_ = s.paperUnits;
    if (undoManager) {
        // The weak pointer is expired when no shared_ptr owns the scale, for example one on the
        // stack or held as a plain member. Only then does the action capture the bare pointer.
        std::weak_ptr<ZDScale> weak = weak_from_this();
        if (!weak.expired()) {
            undoManager->registerUndo(this, [weak, old, undoManager] {
                if (auto self = weak.lock()) self->applyState(old, undoManager);
            });
        } else {
            undoManager->registerUndo(this, [this, old, undoManager] { applyState(old, undoManager); });
        }
    }
    // Posted after the fields are assigned, so observers that read the scale see the new state.
    fnd::NotificationCenter::defaultCenter().post(UnitChangeNotification, this);
}

// The numbers and units are kept while the scale is off, so switching it on again brings back the
// former ratio.
void ZDScale::setScaleEnabled(bool enabled, fnd::UndoManager* undoManager) {
    State s = state();
    s.enabled = enabled;
    applyState(s, undoManager);
}

// With 1 in = 1 ft switched on, choosing inches gives 1 in = 12 in, and the fraction remains 12.
// When off, both sides are reset to 1 of the new unit, discarding any ratio kept from before. An
// unknown unit changes nothing.
void ZDScale::setRepresentativeFractionUnits(int units, fnd::UndoManager* undoManager) {
    if (!isValidUnit(units)) return;
    State s = state();
    if (enabled_) {
        s.displayNumber = displayNumber_ * pointsPerUnit(displayUnits_) / pointsPerUnit(units);
        s.displayUnits = units;
    } else {
        s.displayUnits = s.paperUnits = units;
        s.displayNumber = s.paperNumber = 1;
    }
    applyState(s, undoManager);
}

bool ZDScale::setDisplay(double displayNumber, int displayUnits, double paperNumber, int paperUnits,
                         fnd::UndoManager* undoManager) {
    if (!(displayNumber > 0) || !std::isfinite(displayNumber) || !(paperNumber > 0) || !std::isfinite(paperNumber))
        return false;
    if (!isValidUnit(displayUnits) || !isValidUnit(paperUnits)) return false;
    applyState({true, displayNumber, displayUnits, paperNumber, paperUnits}, undoManager);
    return true;
}

std::string ZDScale::scaleString() const { return enabled_ ? enabledScaleString() : kNoScale; }

// Digits are left ungrouped so that the string can be given back to setScaleString. Numbers are
// rounded to kMaxDecimals places, so a long fraction does not come back exactly.
std::string ZDScale::enabledScaleString() const {
    return formatDecimals(paperNumber_, kMaxDecimals, false) + " " + abbreviationForUnits(paperUnits_) + " = " +
           formatDecimals(displayNumber_, kMaxDecimals, false) + " " + abbreviationForUnits(displayUnits_);
}

fnd::Status ZDScale::validateScaleString(std::string_view string) {
    auto p = parseScaleString(string);
    if (!p) return p.error();
    return {};
}

fnd::Status ZDScale::setScaleString(std::string_view string, fnd::UndoManager* undoManager) {
    auto p = parseScaleString(string);
    if (!p) return p.error();
    State s = state();
    if (!p->enabled) {
        s.enabled = false;
    } else {
        // After parsing, the units are either both set or both 0. For both 0 the current display
        // unit serves both sides: "1:12" on a scale in feet becomes 1 ft = 12 ft.
        int units = p->paper.units ? p->paper.units : displayUnits_;
        s.enabled = true;
        s.paperNumber = p->paper.number;
        s.paperUnits = p->paper.units ? p->paper.units : units;
        s.displayNumber = p->display.number;
        s.displayUnits = p->display.units ? p->display.units : units;
    }
    applyState(s, undoManager);
    return {};
}

// Picks the number of decimals from the smallest step, then tries to show the value exactly on
// that step.
std::string ZDScale::stringForNumber(double value, double smallestInUnits, int units, bool forEditing) {
    if (!std::isfinite(value)) return "--";
    double s = (smallestInUnits > 0 && std::isfinite(smallestInUnits)) ? smallestInUnits : std::pow(10.0, -kMaxDecimals);
    // Enough decimals that one step of the smallest size shows.
    int decimals = static_cast<int>(std::ceil(-std::log10(s) - 1e-9));
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    // A value on a step of the smallest size is shown exactly when that takes
    // at most two more decimals (0.25 pt at a precision of 0.125 pt).
    double onStep = std::round(value / s) * s;
    int shown = decimals;
    // For 0.3 at a step of 0.125, onStep is 0.25; one decimal cannot hold it but two can, so
    // "0.25" is shown. If no tried count fits, as for one step of 1/72, the value itself is
    // rounded to the original decimals instead. The tolerance grows with the value, since large
    // doubles carry larger errors.
    for (int d = decimals; d <= std::min(decimals + 2, kMaxDecimals); ++d) {
        double p = std::pow(10.0, d);
        if (std::fabs(std::round(onStep * p) / p - onStep) <= 1e-9 * std::max(1.0, std::fabs(onStep))) {
            shown = d;
            value = onStep;
            break;
        }
    }
    std::string number = formatDecimals(value, shown, !forEditing);
    std::string abbreviation = abbreviationForUnits(units);
    return abbreviation.empty() ? number : number + " " + abbreviation;
}

std::string ZDScale::unitStringForValue(double points, bool forEditing) const {
    return unitStringForValue(points, kDefaultSmallestPoints, forEditing);
}

// Value and precision are both converted to display units. At 1 in = 1 ft a foot covers 72 canvas
// points, so 108 points read as 1.5 ft.
std::string ZDScale::unitStringForValue(double points, double smallestPossible, bool forEditing) const {
    double perUnit = pointsPerUnit(displayUnits_) / representativeFraction();
    return stringForNumber(points / perUnit, smallestPossible / perUnit, displayUnits_, forEditing);
}

std::string ZDScale::paperUnitStringForValue(double points, double smallestPossible, bool forEditing) const {
    double perUnit = pointsPerUnit(paperUnits_);
    return stringForNumber(points / perUnit, smallestPossible / perUnit, paperUnits_, forEditing);
}

double ZDScale::stepperIncrementIncrementingByTinyUnits(bool tiny) const {
    const UnitInfo* u = unitInfo(displayUnits_);
    if (!u) return 1.0;
    return (tiny ? u->tinyStep : u->step) * u->points;
}

// Multiplied by the fraction in advance, so that the caller's division by it leaves the plain
// paper increment.
double ZDScale::paperStepperIncrementIncrementingByTinyUnits(bool tiny) const {
    const UnitInfo* u = unitInfo(paperUnits_);
    if (!u) return representativeFraction();
    return (tiny ? u->tinyStep : u->step) * u->points * representativeFraction();
}

// Starts at one display unit, climbs until the step covers a device pixel, then descends while the
// next finer step still covers one. For inches at 1:1 and one pixel per point it halves 72 down to
// 1.125 points (1/64 in), as 0.5625 would be under a pixel.
double ZDScale::smallestInterestingDistance(double devicePixelsPerPoint) const {
    double ppp = (devicePixelsPerPoint > 0 && std::isfinite(devicePixelsPerPoint)) ? devicePixelsPerPoint : 1.0;
    double pixel = 1.0 / ppp;  // canvas points per device pixel
    const UnitInfo* u = unitInfo(displayUnits_);
    double unit = (u ? u->points : 1.0) / representativeFraction();  // canvas points per display unit
    bool binary = u ? u->binaryFractions : true;
    if (!(unit > 0) || !std::isfinite(unit)) return 1.0;
    // Decimal steps run 1, 0.5, 0.2, 0.1 ... downward and 1, 2, 5, 10 ... upward.
    auto smaller = [binary](double step) {
        if (binary) return step / 2;
        // m is the leading digit of the step: 5 goes to 2 through the factor 0.4, while 2 and 1
        // are halved to 1 and 0.5. The 1e-9 keeps a power of ten whose logarithm lands slightly
        // low from being read as 10.
        double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        return (m > 4.9) ? step * 0.4 : (m > 1.9 ? step * 0.5 : step * 0.5);
    };
    auto larger = [binary](double step) {
        if (binary) return step * 2;
        // Mirrors the way down: 1 doubles to 2, 2 grows by 2.5 to 5, and 5 doubles to 10.
        double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        return (m > 1.9 && m < 2.1) ? step * 2.5 : step * 2;
    };
    double step = 1.0;
    for (int i = 0; i < 200 && step * unit < pixel; ++i) step = larger(step);
    for (int i = 0; i < 200; ++i) {
        double s = smaller(step);
        // The small allowance accepts a step that equals one pixel apart from rounding error.
        if (s * unit < pixel - 1e-12) break;
        step = s;
    }
    return step * unit;
}

// The keys must match those setFromPropertyList reads; units are stored as their numeric codes, so
// these codes have to keep their meaning.
fnd::Value ZDScale::propertyListRepresentation() const {
    return fnd::dict({{"Enabled", enabled_},
                      {"DisplayNumber", displayNumber_},
                      {"DisplayUnits", displayUnits_},
                      {"PaperNumber", paperNumber_},
                      {"PaperUnits", paperUnits_}});
}

// Starts from a fresh scale, not the current one, so a missing key resets its field. Each unit is
// checked by itself, but the two numbers are accepted only together: one bad number leaves both at
// 1, so that no ratio is made from a stored and a default half.
void ZDScale::setFromPropertyList(const fnd::Value& plist, fnd::UndoManager* undoManager) {
    ZDScale defaults;
    State s = defaults.state();
    s.enabled = plist["Enabled"].boolValue(false);
    double dn = plist["DisplayNumber"].realValue(1), pn = plist["PaperNumber"].realValue(1);
    int du = plist["DisplayUnits"].intValue(Inches), pu = plist["PaperUnits"].intValue(Inches);
    if (isValidUnit(du)) s.displayUnits = du;
    if (isValidUnit(pu)) s.paperUnits = pu;
    if (dn > 0 && std::isfinite(dn) && pn > 0 && std::isfinite(pn)) {
        s.displayNumber = dn;
        s.paperNumber = pn;
    }
    applyState(s, undoManager);
}

std::shared_ptr<ZDScale> ZDScale::fromPropertyList(const fnd::Value& plist) {
    auto scale = std::make_shared<ZDScale>();
    scale->setFromPropertyList(plist, nullptr);
    return scale;
}

// Compares the stored fields exactly, even when both scales are off. 1 in = 1 ft and 2 in = 2 ft
// therefore differ, though their fractions agree.
bool ZDScale::operator==(const ZDScale& o) const { return state() == o.state(); }
