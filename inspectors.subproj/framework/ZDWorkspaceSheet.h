#pragma once
// ZDWorkspaceSheet: saving the inspector layout as a named workspace, and the
// sheet that lists the workspaces to restore, overwrite, reorder or delete.
// Rows 0-2 are the built-in workspaces: nothing is dropped on them, and
// rows 0-3 cannot be dragged; only saved rows are deleted or overwritten.

#include <set>
#include <string>

class ZDInspectorRegistry;

namespace ZDWorkspaceSheet {

// A drop at row (-1: after the last row) of a table of rowCount rows: the
// row it lands on, or -1 when refused.
long validateDrop(long row, long rowCount);
// Whether rows whose first is firstRow may be dragged.
bool canDragRows(long firstRow);
struct ButtonStates {
    bool deleteEnabled = false;
    bool overwriteEnabled = false;
    bool restoreEnabled = false;
    bool operator==(const ButtonStates&) const = default;
};
ButtonStates buttonStatesForSelection(const std::set<long>& rows);

// Asks for a name and saves the current layout under it.
void runSaveAlert(ZDInspectorRegistry& registry);
// Saves the layout under the name (the Save Workspace alert's answer);
// false for an empty or built-in name.
bool saveCurrentLayoutAs(ZDInspectorRegistry& registry, const std::string& name);
// The editing sheet on the key window (a panel when there is none).
void showSheet(ZDInspectorRegistry& registry);

}  // namespace ZDWorkspaceSheet
