#pragma once
// ZDScale: the drawing scale and measurement units of a canvas.
//
// A scale relates a distance on paper (the canvas, measured in points) to the
// real-world distance it stands for: paperNumber paperUnits on paper are
// displayNumber displayUnits in the world ("1 in = 1 ft"). The
// representative fraction is the world distance divided by the paper
// distance (12 for "1 in = 1 ft"), so a value in display units becomes canvas
// points as value x scaleFactorForUnits(displayUnits) / representativeFraction.
//
// A scale that is switched off measures in its display units at 1:1 and its
// scale string is "No Scale". A fresh scale is switched off, in inches.
//
// Changes take an undo manager (nullptr: not undoable) and post
// UnitChangeNotification on the default notification centre with the scale as
// object. Undo actions hold the scale weakly when it is owned by a shared_ptr;
// otherwise the scale must outlive the undo manager's actions.

#include <memory>
#include <string>
#include <string_view>

#include "DravelScale/ZDScaleUnits.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

namespace fnd {
class UndoManager;
}

// Posted when the units or the scale of a ZDScale changed (object: the scale).
inline constexpr const char* UnitChangeNotification = "UnitChangeNotification";

// Errors of scale strings and distance parsing.
inline constexpr const char* ZDScaleErrorDomain = "com.zorvworks.DravelScale";
enum ZDScaleErrorCode : int {
    ZDScaleEmptyStringError = 1,
    ZDScaleSyntaxError = 2,
    ZDScaleUnknownUnitError = 3,
    ZDScaleZeroNumberError = 4,
    ZDScaleNegativeNumberError = 5,
    ZDScaleNumberTooLargeError = 6,
    ZDScaleDivisionByZeroError = 7,
    ZDScaleUnbalancedParenthesesError = 8,
    ZDScaleTooComplexError = 9,
    ZDScaleUnitMismatchError = 10,
    ZDScalePercentageNotAllowedError = 11,
};

// The geometry of a screen, as the desktop layer reports it.
struct ZDScreenGeometry {
    double widthInPoints = 0;       // the screen's width in screen points
    double widthInMillimeters = 0;  // its physical width; 0 when unknown
};

class ZDScale : public std::enable_shared_from_this<ZDScale> {
public:
    // Switched off at 1:1, in inches.
    ZDScale();
    ZDScale(const ZDScale&) = default;
    ZDScale& operator=(const ZDScale&) = default;

    // --- units --------------------------------------------------------------
    // Points per one unit of code (1 for an unknown code).
    static double scaleFactorForUnits(int units);
    // The next larger unit of the same family ("Feet" for inches), 0 when none.
    static int largerUnitsForUnits(int units);
    // The paper unit that goes with a display unit (inches for feet).
    static int paperUnitForDisplayUnit(int units);
    // "in"; localized picks the user-visible form (the same in English).
    static std::string abbreviationForUnits(int units, bool localized = true);
    // The unit's name as the menu and the ruler-units preference write it ("Inches").
    static std::string nameForUnits(int units);
    // The unit a name or abbreviation stands for; 0 when none.
    static int unitsForName(std::string_view name);

    // Device pixels per canvas point at which a screen shows true size,
    // relative to 72 dpi (1.0 for a 72 dpi screen); 0 when the screen's
    // physical size is unknown or implausible.
    static double screenDPI(const ZDScreenGeometry& screen);

    // --- state ----------------------------------------------------------------
    bool scaleEnabled() const { return enabled_; }
    double displayNumber() const { return displayNumber_; }
    int displayUnits() const { return displayUnits_; }
    double paperNumber() const { return paperNumber_; }
    int paperUnits() const { return paperUnits_; }
    // World distance over paper distance; 1 when the scale is off.
    double representativeFraction() const;
    // The ruler's measurement unit: the name of the display units.
    std::string rulerUnits() const { return nameForUnits(displayUnits_); }

    void setScaleEnabled(bool enabled, fnd::UndoManager* undoManager);
    // Sets the display units. A scale that is on keeps its representative
    // fraction (the display number is converted); one that is off measures
    // 1:1 in the new units.
    void setRepresentativeFractionUnits(int units, fnd::UndoManager* undoManager);
    // Sets all four numbers and units and switches the scale on. Refused (false)
    // for numbers that are not finite and above 0 or for unknown units.
    bool setDisplay(double displayNumber, int displayUnits, double paperNumber, int paperUnits,
                    fnd::UndoManager* undoManager);

    // --- scale strings ----------------------------------------------------------
    // "No Scale" when off, else enabledScaleString().
    std::string scaleString() const;
    // "paper = display" as if the scale were on: "1 in = 1 ft", "1 pt = 1 pt".
    std::string enabledScaleString() const;
    // Takes "1 in = 1 ft", "1in=1ft", "1:12" (in the display units) or "No
    // Scale" (switches it off); a valid string switches it on. A string that
    // does not parse changes nothing and answers its error.
    fnd::Status setScaleString(std::string_view string, fnd::UndoManager* undoManager);
    // Whether string is a scale string; the error says what is wrong.
    static fnd::Status validateScaleString(std::string_view string);

    // --- unit strings -----------------------------------------------------------
    // The value (canvas points) in display units with its abbreviation, with as
    // many decimals as needed to show a change of smallestPossible points
    // (trailing zeros dropped): "1.5 in", "2 cm". forEditing leaves out digit
    // grouping so the text parses back.
    std::string unitStringForValue(double points, bool forEditing) const;
    std::string unitStringForValue(double points, double smallestPossible, bool forEditing) const;
    // The same in paper units (no representative fraction).
    std::string paperUnitStringForValue(double points, double smallestPossible, bool forEditing) const;
    // A number in the given units, formatted as above for a precision given in units.
    static std::string stringForNumber(double value, double smallestInUnits, int units, bool forEditing);

    // --- steps ------------------------------------------------------------------
    // The stepper increment of the display units, in world points (unit size x
    // step in units); divided by the representative fraction it gives canvas points.
    double stepperIncrementIncrementingByTinyUnits(bool tiny) const;
    double stepperIncrement() const { return stepperIncrementIncrementingByTinyUnits(true); }
    // The paper units' increment, in the same measure (so it too divides by the
    // representative fraction).
    double paperStepperIncrementIncrementingByTinyUnits(bool tiny) const;
    // The snapping step in canvas points: the smallest whole step of the display
    // units (halves, quarters ... for inch and point units; 1-2-5 decimals for
    // metric ones, and multiples when zoomed out) that spans at least one device
    // pixel at devicePixelsPerPoint.
    double smallestInterestingDistance(double devicePixelsPerPoint) const;

    // --- storage ----------------------------------------------------------------
    fnd::Value propertyListRepresentation() const;
    // A scale from its property list; values that are missing or invalid keep
    // the defaults of a fresh scale.
    static std::shared_ptr<ZDScale> fromPropertyList(const fnd::Value& plist);
    void setFromPropertyList(const fnd::Value& plist, fnd::UndoManager* undoManager);

    bool operator==(const ZDScale& o) const;

private:
    struct State {
        bool enabled;
        double displayNumber;
        int displayUnits;
        double paperNumber;
        int paperUnits;
        bool operator==(const State&) const = default;
    };
    State state() const { return {enabled_, displayNumber_, displayUnits_, paperNumber_, paperUnits_}; }
    void applyState(const State& s, fnd::UndoManager* undoManager);

    bool enabled_ = false;
    double displayNumber_ = 1;
    int displayUnits_ = ZDScaleUnits::Inches;
    double paperNumber_ = 1;
    int paperUnits_ = ZDScaleUnits::Inches;
};
