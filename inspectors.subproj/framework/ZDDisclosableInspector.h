#pragma once
// ZDDisclosableInspector: the base of every inspector pane. A pane lives in
// one group (ZDContainingInspector), which sorts the inspected objects into
// selection lists; the pane's inspector type and graphic filter choose the
// list it shows (inspectedGraphics) and the graphics it may change
// (editableGraphics: never locked ones, none while the group is read-only).
// Every change a pane makes goes through applyBlock, one named undoable step.
// The pane's view is a ZDDisclosableView: a 32-point header (disclosure
// triangle, title) over the body that the pane's nib factory builds; in the
// ruler bar, the ruler body alone.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ZorvInspector/ZIInspector.h"
#include "draw/Color.h"
#include "draw/Geometry.h"

class ZDDocumentWindow;
class ZDWindowCommands;
class Graphic;
class ZDTool;
class ZDContainingInspector;
class ZDDisclosableView;
class ZDShownObjectSet;
class ZUIColorWellPopUpButton;
namespace kit {
class Control;
class Button;
class TextField;
class View;
}

// The user default that hides panes with nothing to edit.
inline constexpr const char* AutoHideInspectorsKey = "AutoHideInspectors";
inline constexpr const char* AutoHideInspectorsPreferencesDidChangeNotification =
    "AutoHideInspectorsPreferencesDidChangeNotification";

class ZDDisclosableInspector : public ZIInspector {
public:
    enum InspectorType : unsigned { GraphicPane = 0, CanvasPane = 1, DocumentPane = 2 };
    // The lists graphic panes choose (graphicInspectorFilter).
    enum GraphicFilter : unsigned {
        SelectedGraphics = 0,
        SelectedGraphicsWithoutGroupContents = 1,
        ShapedGraphics = 2,
        SelectedGraphicsWithoutArtboards = 3,
        ShapedGraphicsWithoutArtboards = 4,
        LineGraphics = 5,
        SolidTextGraphics = 6,
    };

    explicit ZDDisclosableInspector(const fnd::Value& dictionary);
    ~ZDDisclosableInspector() override;

    // ---- what subclasses give
    virtual std::string nibName() const = 0;
    // The ruler bar's nib; empty for panes that do not go into the ruler bar.
    virtual std::string horizontalNibName() const { return {}; }
    virtual void update() = 0;
    virtual bool skipIfNotEnabled() const { return false; }
    // Whether changes of these kinds (the graphics' change codes, such as
    // GraphicChangeGeometry) can alter what the pane shows of the same
    // graphics; a pane they cannot alter is not read again for them.
    virtual bool showsChanges(int changeCodes) const { return changeCodes != 0; }
    // The class name written into the configuration.
    virtual std::string className() const { return dictionary()["class"].stringValue(); }

    // ---- kind
    unsigned inspectorType() const { return type_; }
    void setInspectorType(unsigned t) { type_ = t; }
    unsigned graphicInspectorFilter() const { return filter_; }
    void setGraphicInspectorFilter(unsigned f) { filter_ = f; }
    bool isHorizontal() const { return horizontal_; }
    void setHorizontal(bool on) { horizontal_ = on; }
    // In the ruler bar with a ruler nib: the view is that body alone, the
    // bar's height, always open (no header to open or close it).
    bool isRulerPane() const;

    // ---- the group and what it shows
    ZDContainingInspector* containingInspector() const { return invalidated_ ? nullptr : group_; }
    void setContainingInspector(ZDContainingInspector* group) { group_ = group; }
    // The document window the pane serves, handed in with what its group
    // shows (in a floating inspector, the main window), or null; and that
    // window's commands.
    ZDDocumentWindow* documentWindow() const;
    ZDWindowCommands* windowCommands() const;
    // documentWindow() when the pane sits in that window itself (its
    // inspector sidebar), else null (a floating inspector).
    ZDDocumentWindow* ownDocumentWindow() const;
    // The current tool of that window (null without one).
    ZDTool* currentTool() const;
    const std::vector<std::shared_ptr<Graphic>>& inspectedGraphics() const;
    std::vector<std::shared_ptr<Graphic>> editableGraphics() const;
    bool isInspectingOnlyLockedGraphics() const;
    // The group hands over every inspection: the view is loaded and updated.
    void inspectObjects(const ZDShownObjectSet& set);
    // update, then the locked-graphics check; nothing once invalidated.
    void runUpdate();
    int updateCount() const { return updates_; }
    // Hidden by the group: AutoHideInspectors on and nothing to edit.
    bool skipInspector() const;
    // Ruler bar panes past the bar's visible right edge hide.
    void updateVisibility();

    void invalidate();
    bool hasInvalidated() const { return invalidated_; }

    // ---- the write-back road
    using ApplyBlock = std::function<void(Graphic& graphic, std::size_t index, bool& stop)>;
    // Runs the block on every graphic of the array in order as one step,
    // named undoString (from the UndoStrings table) unless the first graphic
    // has no undo manager (a tool's prototype). An empty array changes
    // nothing, though the focus is handled. Answers whether the block ran.
    bool applyBlock(const ApplyBlock& block, const std::vector<std::shared_ptr<Graphic>>& graphics,
                    const std::string& undoString, kit::Control* control);
    bool applyBlock(const ApplyBlock& block, const std::string& undoString, kit::Control* control) {
        return applyBlock(block, editableGraphics(), undoString, control);
    }
    void beginGraphicalChange();
    void endGraphicalChange(const std::string& undoName);
    // The localised undo name of an English key of the UndoStrings table.
    static std::string undoString(const std::string& key);

    // ---- controls
    // Shows the colour in a colour pop-up without sending its action: none,
    // or a colour like the one shown, leaves the pop-up as it is.
    static void setColorForColorPopUp(const std::optional<draw::Color>& color, ZUIColorWellPopUpButton* popUp);
    // The accent colours the panes hand to their colour pop-ups: twelve
    // opaque colours, each with the name of the nearest named colour.
    static std::vector<std::pair<draw::Color, std::string>> accentColorsAndNames();
    // Every control inside the view, depth first (a control's own subviews are not searched).
    static std::vector<kit::Control*> subControlsForView(kit::View* view);
    void disableControlsIfOnlyInspectingLockedGraphics();
    // Before a control's change: a text field takes the focus back into the
    // pane's window; other controls end editing in the inspector.
    void updateKeyWindowAndFirstResponder(kit::Control* control);

    // ---- collapsing and expanding
    static draw::Size minSize() { return {296, 32}; }
    static constexpr double HeaderHeight = 32;
    bool isExpanded() const;
    bool expanded() const { return expanded_; }
    void expand();
    void collapse();
    void setExpanded(bool on);
    // A header click with the event's modifiers: Alt leaves only this pane
    // open; Shift closes (or opens) every pane of the group; otherwise the
    // pane flips.
    // Header clicks animate (0.15 s); expand and collapse change at once.
    void toggleExpand(unsigned modifierFlags);
    void animateResizeTo(double height);
    void expandOnlyInspector(ZDDisclosableInspector* pane);
    void expandAll();
    void collapseAll();
    bool configuredExpanded() const { return configuredExpanded_; }

    // ---- configuration
    fnd::Value configuration() const;
    void loadConfiguration(const fnd::Value& configuration);
    // What a pane keeps of its own in its configuration, and takes back from one.
    virtual void addToConfiguration(fnd::Value& /*configuration*/) const {}
    virtual void configurationLoaded(const fnd::Value& /*configuration*/) {}

    ZDDisclosableView* disclosableView() const;
    kit::View* contentView() const { return content_; }

    // ---- nibs: factories of a pane's body, by nib name
    using NibFactory = std::function<std::unique_ptr<kit::View>(ZDDisclosableInspector& owner)>;
    static void registerNib(const std::string& name, NibFactory factory);
    static void unregisterNib(const std::string& name);

protected:
    std::unique_ptr<kit::View> loadView() override;
    // The first update, so that a pane shown before any inspection shows
    // what an empty selection shows rather than its nib as drawn.
    void viewDidLoad() override;

private:
    void resizeTo(draw::Size size);
    void restackGroup(ZDDisclosableInspector* only, bool all);

    ZDContainingInspector* group_ = nullptr;
    kit::View* content_ = nullptr;
    unsigned type_ = GraphicPane;
    unsigned filter_ = SelectedGraphics;
    int updates_ = 0;
    bool configuredExpanded_ = true;
    bool invalidated_ = false;
    bool expanded_ = true;
    bool horizontal_ = false;
};
