/*
 * Builds the list of unit menu items from three fixed groups of codes, taking the titles from the
 * unit table.
 */
#include "DravelScale/ZDScaleUnitsMenuOptions.h"

#include "DravelScale/ZDScaleUnits.h"

namespace {

using namespace ZDScaleUnits;

// Menu groups: imperial, metric, then the typographic and screen units.
const int kGroups[][5] = {
    {Inches, Feet, Yards, Miles, 0},
    {Millimeters, Centimeters, Meters, Kilometers, 0},
    {Points, Picas, Pixels, 0, 0},
};

}  // namespace

std::vector<ZDScaleUnitsMenuItem> ZDScaleUnitsMenuOptions::menuItems(int currentSelection) {
    std::vector<ZDScaleUnitsMenuItem> items;
    bool first = true;
    for (const auto& group : kGroups) {
        // A separator precedes each group but the first, so none opens or closes the list.
        if (!first) items.push_back({"", -1, false});
        first = false;
        for (int code : group) {
            // Zero pads the shorter groups and is no unit code, so it ends the group.
            if (!code) break;
            items.push_back({menuStringForUnit(code), code, code == currentSelection});
        }
    }
    return items;
}

std::string ZDScaleUnitsMenuOptions::menuStringForUnit(int units) {
    const UnitInfo* u = unitInfo(units);
    return u ? u->name : "";
}
