#pragma once
// ZDContainingInspector: a group of panes (one tab of a tab strip), made
// from its configuration dictionary ("class" "ZDContainingInspector",
// "identifier", "label", "visible", "order", "subInspectors"). It keeps its
// panes in display order; panes of classes not built are left out. A pane
// dragged out of its group is handed over with doSomethingReallyUgly: the
// next group made from a dictionary takes it as its last pane.

#include <memory>
#include <string>
#include <vector>

#include "inspectors.subproj/framework/InspectorPanel.h"

class ZDContainingInspector : public InspectorPanel {
public:
    // Null (logging why) for a dictionary of another class or without an identifier.
    static std::unique_ptr<ZDContainingInspector> fromDictionary(const fnd::Value& dictionary);
    explicit ZDContainingInspector(const fnd::Value& dictionary);

    // The pane the next group made from a dictionary takes (replacing one kept before).
    static void doSomethingReallyUgly(std::shared_ptr<ZIInspector> pane);
    static bool hasPendingPane();

    const std::vector<std::shared_ptr<ZIInspector>>& inspectors() const { return inspectors_; }
    void addInspector(std::shared_ptr<ZIInspector> pane);
    // Removes and answers the pane with that identifier (null when there is none).
    std::shared_ptr<ZIInspector> removeInspectorWithIdentifier(const std::string& identifier);
    // The dictionary of the group as it is now (its panes in order).
    fnd::Value configuration() const;

    std::string nibName() const override { return "ZDContainingInspector"; }
    std::string label() const override { return displayName(); }

private:
    std::vector<std::shared_ptr<ZIInspector>> inspectors_;
};
