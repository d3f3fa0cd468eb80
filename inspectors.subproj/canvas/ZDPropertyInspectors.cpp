/*
 * Ties names to factories so that panes can be created from strings. Class names lead to functions
 * that build an inspector from an fnd::Value, and nib names lead to functions that build the view
 * for an inspector already made. Registration has to run before any of these names is looked up.
 */
#include "inspectors.subproj/ZDInspectorPanes.h"

#include "inspectors.subproj/canvas/ZDIAction.h"
#include "inspectors.subproj/canvas/ZDIConnections.h"
#include "inspectors.subproj/canvas/ZDINotes.h"

// The Properties tab's panes: action, notes and data (also the canvas's
// data pane), connections.
void registerPropertyInspectorPanes() {
    ZIInspector::registerInspectorClass("ZDIAction", [](const fnd::Value& d) { return std::make_shared<ZDIAction>(d); });
    // The cast is to a reference, so an owner of another type throws std::bad_cast; this nib name
    // belongs with ZDIAction only.
    ZDDisclosableInspector::registerNib("Action-6", [](ZDDisclosableInspector& owner) {
        return ZDIAction::makeView(dynamic_cast<ZDIAction&>(owner));
    });
    ZIInspector::registerInspectorClass("ZDINotes", [](const fnd::Value& d) { return std::make_shared<ZDINotes>(d); });
    ZIInspector::registerInspectorClass("ZDICanvasNotes",
                                        [](const fnd::Value& d) { return std::make_shared<ZDICanvasNotes>(d); });
    // The canvas tab's shipped list names the canvas's pane by its data.
    ZIInspector::registerInspectorClass("ZDICanvasData",
                                        [](const fnd::Value& d) { return std::make_shared<ZDICanvasNotes>(d); });
    ZDDisclosableInspector::registerNib("Notes-6", [](ZDDisclosableInspector& owner) {
        return ZDINotes::makeView(dynamic_cast<ZDINotes&>(owner));
    });
    // One factory serves both names below, so either creates a ZDIConnections.
    auto connections = [](const fnd::Value& d) { return std::make_shared<ZDIConnections>(d); };
    ZIInspector::registerInspectorClass("ZDIConnections", connections);
    ZIInspector::registerInspectorClass("ZDIMagnets", connections);
    ZDDisclosableInspector::registerNib("Connections-6", [](ZDDisclosableInspector& owner) {
        return ZDIConnections::makeView(dynamic_cast<ZDIConnections&>(owner));
    });
}
