/*
 * Builds the hot-key text that tool tips append, announces changes of the inspect flag and
 * supplies the drag answers a tool gives, along with the palette divider's texts and pictures.
 * Tool tips are composed on each call, so a newly set hot key shows the next time one is asked
 * for.
 */
#include "gadgets.subproj/ZDTool.h"

#include "ZorvBase/ZBAssertions.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"

std::string ZDTool::hotKeyString() const {
    if (hotKey_ == 0) return {};
    if (hotKey_ == ' ') return fnd::localizedString("Space", {}, nullptr, "Space");
    return kit::utf8FromCodePoint(hotKey_);
}

std::string ZDTool::parentheticalHotKeyString() const {
    if (hotKey_ == 0) return {};
    // A hot key of 'b' gives " (b)" and the space bar gives " (Space)"; the leading blank lets
    // callers append the result directly.
    return " (" + hotKeyString() + ")";
}

void ZDTool::setInspectTool(bool on) {
    if (on == inspect_) return;
    // Stored before the post, so an observer that calls isInspecting() sees the new value.
    inspect_ = on;
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

kit::Pasteboard* ZDTool::draggingPasteboard() const { return &kit::Pasteboard::withName(DravelToolPasteboardName); }

// A tool's drag information is read, never arranged.
void ZDTool::setDraggingFormation(long) { NOTREACHED(); }
void ZDTool::setAnimatesToDestination(bool) { NOTREACHED(); }
void ZDTool::setNumberOfValidItemsForDrop(long) { NOTREACHED(); }

std::string ZDDividerTool::toolTip() const {
    return fnd::localizedString("Expand Tool Set", {}, nullptr, "Expand Tool Set") + parentheticalHotKeyString() +
           ": " + fnd::localizedString("Click to show the remaining tools", {}, nullptr,
                                       "Click to show the remaining tools");
}

std::string ZDDividerTool::imageName() const {
    // Read afresh on each call, so the arrow follows the preference without any state here.
    return fnd::UserDefaults::standardUserDefaults().boolForKey(ExpandedToolsPreferenceKey) ? "DividerArrowLeft"
                                                                                            : "DividerArrowRight";
}
