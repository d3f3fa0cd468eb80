#pragma once
// ZDTabbedInspector: one tab strip of inspector groups (a floating window's,
// or the inspector sidebar's): its tab identifiers, which are selected and
// pinned, and the objects the tabs show. Built from a window configuration
// dictionary ("class" "ZDTabbedInspector", "identifier", "tabs", "visible",
// "pinned", "auto-selection", "height"); tabs of an unknown class or of the
// wrong types are logged and skipped. The sidebar's tab strip shows the
// stencil browser in place of its tabs' groups on request
// (openStencilBrowser), until a tab is selected again; its tab buttons stay.
// With the stencils "In the inspectors" (StencilBrowserDisplayPreference 2)
// the sidebar's strip has a stencil tab button of its own that opens it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "foundation/Value.h"

class Graphic;
class ZDContainingInspector;
class ZDShownObjectSet;
class ZIInspector;

// The identifier of the group that holds only the stencil tabs.
inline constexpr const char* StencilInspectorGroupIdentifier = "com.zorvworks.ZorvDravel.inspectorGroup.stencils";
// Posted after the sidebar's layout changed (object: the tab strip, user info: its configuration).
inline constexpr const char* InfoConfigurationNotification = "InfoConfigurationNotification";
// Posted after a floating tab strip's layout changed (object: the tab strip).
inline constexpr const char* FloatingInfoConfigurationNotification = "FloatingInfoConfigurationNotification";
// Posted by the ruler bar's group after its layout changed (object: the group, user info: its configuration).
inline constexpr const char* RulerConfigurationNotification = "RulerConfigurationNotification";

class ZDTabbedInspector {
public:
    // The sidebar's tabs: Style, Properties, Canvas, Document.
    ZDTabbedInspector();
    explicit ZDTabbedInspector(std::vector<std::string> tabIdentifiers);
    ~ZDTabbedInspector();
    // A tab strip from a window configuration dictionary; null, with the
    // reason in error, for a dictionary that is not one or has no usable tab.
    static std::unique_ptr<ZDTabbedInspector> makeWithDictionary(const fnd::Value& dictionary, std::string* error);
    static const std::vector<std::string>& defaultTabIdentifiers();

    const std::string& identifier() const { return identifier_; }
    const std::vector<std::string>& tabIdentifiers() const { return tabs_; }
    // The tab's label: its dictionary's "label", else its group's name (for
    // one pane, that pane's), else its identifier.
    std::string displayNameForTab(const std::string& identifier) const;
    // The strip's own name: the name of its one selected tab; else its
    // dictionary's "label", else "Inspector".
    std::string displayName() const;
    // A floating window's title: the name, then (with two tabs or more) the
    // name of the tab under the pointer (hoveredColumn, -1 for none), else
    // those of the tabs shown.
    std::string windowTitle(int hoveredColumn = -1) const;
    const std::vector<std::string>& selectedTabIdentifiers() const { return selected_; }
    const std::vector<std::string>& pinnedTabIdentifiers() const { return pinned_; }
    void setSelectedTabIdentifiers(std::vector<std::string> selected, std::vector<std::string> pinned);
    void selectTabAtIndex(std::size_t index);
    bool isAutoSelection() const { return autoSelection_; }
    int defaultOrderingWithinGroup() const { return ordering_; }
    void setDefaultOrderingWithinGroup(int n) { ordering_ = n; }
    // The height the dictionary asked for (800 when absent).
    int requestedHeight() const { return height_; }
    // The objects the tabs show, in the order given.
    void inspectSet(std::vector<std::shared_ptr<Graphic>> objects);
    // One update: the set goes to the group of every selected or pinned tab;
    // a set of the same objects in the same order as the last goes nowhere
    // (answers false: the caller refreshes the panes with setNeedsUpdate).
    bool inspectSet(const ZDShownObjectSet& set);
    // The same, keeping the set itself (no copy).
    bool inspectSet(std::shared_ptr<const ZDShownObjectSet> set);
    // The set another strip shows last (a window torn off from it starts
    // with it, not empty until the selection next changes).
    bool inspectSetOf(const ZDTabbedInspector& other) { return other.lastSet_ && inspectSet(other.lastSet_); }
    // runUpdate on the panes of the tabs shown (the values of unchanged
    // objects) that changes of these kinds can alter (all by default).
    void setNeedsUpdate(int changeCodes = ~0);
    // The same two with each group's panes read in stages
    // (ZDContainingInspector::inspectObjectsInStages).
    bool inspectSetInStages(std::shared_ptr<const ZDShownObjectSet> set);
    void setNeedsUpdateInStages(int changeCodes = ~0);
    // The selection changed and reaches the groups later: the groups shown
    // (and those shown meanwhile) empty their graphics until inspected
    // (ZDContainingInspector::emptyGraphicsUntilInspected), and the next
    // set goes to them even when it holds the objects of the last.
    void emptyGraphicsUntilInspected();
    bool isEmptiedUntilInspected() const { return emptied_; }
    // Whether the graphics of the last set are these, in this order.
    bool lastSetHasGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    // How many inspections reached the groups.
    std::size_t groupInspectionCount() const { return groupInspections_; }
    // The groups of the tabs, in tab order (made on first use).
    const std::vector<std::shared_ptr<ZDContainingInspector>>& groups();
    ZDContainingInspector* groupWithIdentifier(const std::string& identifier);
    // The groups the last inspection went to (selected and pinned tabs).
    std::vector<ZDContainingInspector*> shownGroups();
    // Takes the pane out of whichever group holds it (null when none does).
    std::shared_ptr<ZIInspector> takeInspector(const std::string& paneIdentifier);
    // Appends a tab whose new group holds the pane (taken from its group
    // beforehand); answers the tab's identifier.
    std::string addTabWithInspector(std::shared_ptr<ZIInspector> pane);
    // Removes a tab whose group has no panes left; the first tab is selected
    // when none is left selected. A floating strip left with no tab asks the
    // registry to close its window (on the next turn); the sidebar's stays, empty.
    bool removeEmptyTab(const std::string& identifier);
    // Stores the groups' layouts and posts the configuration notification
    // (InfoConfigurationNotification for the sidebar, else the floating one).
    void postConfigurationChangeNotification();
    bool isEmbedded() const { return embedded_; }
    // The sidebar's strip follows the stencil display preference (viewPreferenceChanged).
    void setEmbedded(bool on);
    // A pane is being dragged from or over the strip: a floating strip of one
    // tab shows its tab buttons until the drag ends.
    bool isActiveDrag() const { return activeDrag_; }
    void setActiveDrag(bool on);
    bool buttonsShouldShow() const;
    // Whether a strip made earlier still exists.
    static bool isLive(const ZDTabbedInspector* strip);
    // Stencils being inspected: panes change nothing.
    void setReadOnly(bool on) { readOnly_ = on; }
    // Nothing to inspect (no inspection set at all).
    void inspectNothing();
    bool hasInspectionSet() const { return hasSet_; }
    const std::vector<std::shared_ptr<Graphic>>& inspectedObjects() const;
    std::size_t inspectCount() const { return inspectCount_; }
    // The window configuration dictionary of the strip as it is now.
    fnd::Value configuration() const;
    void loadConfiguration(const fnd::Value& configuration, bool updateSelection);
    void layoutSelectedTabs();
    // Called when the tab strip's layout asks for a new layout of its groups.
    std::function<void()> onLayout;
    int layoutCount() const { return layouts_; }
    bool isShowingStencilBrowser() const { return showingStencils_; }
    // The stencil browser takes the place of the tabs' groups (no tab
    // button is on); selecting a tab puts the groups back.
    void openStencilBrowser();
    // How often the stencil browser was asked to show.
    int stencilBrowserOpenCount() const { return stencilBrowserOpens_; }
    // The strip's own stencil tab button shows: the sidebar's strip while the
    // stencils are "In the inspectors" (preference value 2).
    bool showsStencilTabButton() const;
    // The stencil display preference changed (the sidebar's strip only): its
    // button shows for 2, and the browser with it; for any other value the
    // browser goes (released) and the first tab is selected. Then the main
    // floating stencil window shows for 1 and closes for any other value.
    void viewPreferenceChanged();
    // The strip lets the browser go: its maker may release it.
    std::function<void()> onReleaseStencilBrowser;
    void invalidate() { invalid_ = true; }
    bool isInvalid() const { return invalid_; }

    static constexpr int DefaultHeight = 800;

private:
    void rebuildGroups();
    void syncTabDictionaries();

    void inspectShownGroups(bool inStages = false);
    // Takes set as the one inspected (false: it is the one inspected already).
    bool takeSet(std::shared_ptr<const ZDShownObjectSet> set, bool inStages);

    std::vector<std::shared_ptr<ZDContainingInspector>> groups_;
    std::shared_ptr<const ZDShownObjectSet> lastSet_;
    std::size_t groupInspections_ = 0;
    bool groupsMade_ = false;
    bool embedded_ = false;
    bool activeDrag_ = false;
    bool readOnly_ = false;
    bool posting_ = false;
    std::string identifier_;
    std::vector<std::string> tabs_, selected_, pinned_;
    fnd::Array tabDictionaries_;
    std::string label_;
    mutable std::vector<std::shared_ptr<Graphic>> inspected_;
    mutable bool inspectedFromSet_ = false;  // inspected_ is still to be read from lastSet_
    std::size_t inspectCount_ = 0;
    fnd::Value loaded_;
    int height_ = DefaultHeight;
    int ordering_ = 0;
    int layouts_ = 0;
    bool autoSelection_ = false;
    bool showingStencils_ = false;
    bool invalid_ = false;
    bool hasSet_ = false;
    bool emptied_ = false;
    int stencilBrowserOpens_ = 0;
    fnd::ObserverToken stencilPreferenceToken_;
};
