#pragma once
// ZDContainingInspector: a group of panes (one tab of a tab strip, or the
// ruler bar's horizontal group), made from its configuration dictionary
// ("class" "ZDContainingInspector", "identifier", "label", "visible",
// "order", "subInspectors"). Panes are built through the registered pane
// classes; an entry of an unknown class or of the wrong types is skipped with
// one log line. Each inspection is sorted into the selection lists the panes
// read; the panes' views are stacked in the group's view (top to bottom, or
// side by side in the ruler bar), hidden and skipped ones left out. A pane
// dragged out of its group is handed over with doSomethingReallyUgly: the
// next group made from a dictionary takes it as its last pane.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspectors.subproj/framework/InspectorPanel.h"

class ZDDisclosableInspector;
class ZDContainingInspectorView;
class ZDShownObjectSet;
class ZDTabbedInspector;
class ZDViewResizeAnimation;

// Posted by a vertical group after its layout changed (object: the group).
inline constexpr const char* ContainingInspectorConfigurationDidChangeNotification =
    "ContainingInspectorConfigurationDidChangeNotification";

class ZDContainingInspector : public InspectorPanel {
public:
    // Null (logging why) for a dictionary of another class or without an identifier.
    static std::unique_ptr<ZDContainingInspector> fromDictionary(const fnd::Value& dictionary, bool horizontal = false);
    explicit ZDContainingInspector(const fnd::Value& dictionary, bool horizontal = false);
    ~ZDContainingInspector() override;

    // The pane the next group made from a dictionary takes (replacing one kept before).
    static void doSomethingReallyUgly(std::shared_ptr<ZIInspector> pane);
    static bool hasPendingPane();

    const std::vector<std::shared_ptr<ZIInspector>>& inspectors() const { return inspectors_; }
    std::shared_ptr<ZIInspector> inspectorWithIdentifier(const std::string& identifier) const;
    void addInspector(std::shared_ptr<ZIInspector> pane);
    // Removes and answers the pane with that identifier (null when there is none).
    std::shared_ptr<ZIInspector> removeInspectorWithIdentifier(const std::string& identifier);
    // Puts the pane at index (clamped); its view moves with it.
    void moveInspector(const std::string& identifier, std::size_t index);
    // The group's dictionary as it is now: its panes in the order they show.
    fnd::Value configuration() const;
    // Rebuilds the panes from a configuration: own panes kept, panes of other
    // tabs of the same strip moved over (through findElsewhere), new ones built;
    // panes the configuration leaves out are dropped.
    void loadConfiguration(const fnd::Value& configuration,
                           const std::function<std::shared_ptr<ZIInspector>(const std::string&)>& findElsewhere = {});

    std::string nibName() const override { return "Containing"; }
    std::string label() const override { return displayName(); }
    std::string displayName() const override;
    // The tab image's name, from the kind of the first pane.
    std::string tabImageName() const;
    // The group of the pane identifier's kind and its tab image (empty when none).
    static std::string groupIdentifierForInspectorIdentifier(const std::string& paneIdentifier);
    static std::string tabImageForGroupIdentifier(const std::string& groupIdentifier);

    // ---- inspecting
    void inspectObjects(const ZDShownObjectSet& set);
    // Inspects the selected canvases again with their background graphics
    // (just made for them) among the graphics, beside the selected graphics.
    void inspectSelectedCanvasesWithTheirBackgrounds();
    // runUpdate on every pane.
    // changeCodes: the kinds of change the panes are read again for (all by default).
    void setNeedsUpdate(int changeCodes = ~0);
    // The same two in stages, for an inspection whose panes take long to
    // read: the lists are sorted at once, then one pane is read a turn,
    // each waiting while input events are queued, so that a key pressed
    // meanwhile is handled first (the change it makes inspects again).
    // Each pane ends showing what the call at once would show; an
    // inspection or update at once before the last stage reads the
    // waiting panes with it.
    void inspectObjectsInStages(std::shared_ptr<const ZDShownObjectSet> set);
    void setNeedsUpdateInStages(int changeCodes = ~0);
    bool hasStagedPanes() const { return staged_ != nullptr; }
    // Reads the waiting panes now.
    void finishStagedPanes();
    // A stage waits at most this many turns for the queued events, and the
    // stages of one inspection wait for them at most MaxStagesWaitSeconds
    // in all (from the inspection); later stages then go on one a turn.
    static constexpr int MaxStageWaits = 200;
    static constexpr double MaxStagesWaitSeconds = 0.3;
    // From this many objects the lists (and sets) of the inspection before
    // are let go on the next turn, after the display pass that follows the change.
    static constexpr std::size_t ReleasedLaterCount = 1000;
    // The selection changed and is inspected later (in stages): the graphic
    // lists are emptied now and every pane already shown reads them again,
    // so that until it is read for the new selection no pane shows the
    // graphics inspected before (its fields empty and its controls off, as
    // with nothing selected). The canvases, their backgrounds and the
    // document stay; waiting stages are dropped.
    void emptyGraphicsUntilInspected();
    bool isEmptiedUntilInspected() const { return emptied_; }
    const std::vector<std::shared_ptr<Graphic>>& selectedGraphics() const override { return selected_; }
    const std::vector<std::shared_ptr<Graphic>>& selectedGraphicsWithoutGroupContents() const { return withoutContents_; }
    const std::vector<std::shared_ptr<Graphic>>& shapedGraphics() const { return shaped_; }
    const std::vector<std::shared_ptr<Graphic>>& lineGraphics() const { return lines_; }
    // The shaped graphics and the plain solid graphics (text graphics) that carry text.
    const std::vector<std::shared_ptr<Graphic>>& solidTextGraphics() const { return solid_; }
    const std::vector<std::shared_ptr<Graphic>>& canvasBackgroundGraphics() const { return backgrounds_; }
    // Without the graphics on artboard layers (made on first use after each inspection).
    const std::vector<std::shared_ptr<Graphic>>& selectedGraphicsWithoutArtboards() const;
    const std::vector<std::shared_ptr<Graphic>>& shapedGraphicsWithoutArtboards() const;
    std::size_t otherInspectedObjectCount() const { return others_; }
    ZDModel* graphModel() const override { return model_; }
    GraphDocument* graphDocument() const override;
    std::vector<ZDModel*> selectedModels() const override;
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    // ---- layout
    bool isHorizontal() const { return horizontal_; }
    ZDContainingInspectorView* containingView();
    void layoutInspectorViews();
    // The ruler bar's width changed: each pane shows exactly when it fits
    // the bar's visible width (updateVisibility), until invalidated.
    void updateInspectors();
    // Tells the tab strip (or the ruler bar's owner) that the layout changed.
    void configurationChanged();
    ZDTabbedInspector* tabbedInspector() const { return tabbed_; }
    void setTabbedInspector(ZDTabbedInspector* t) { tabbed_ = t; }
    void invalidate();
    bool hasInvalidated() const { return invalidated_; }

    // ---- opening and closing panes
    // Animates the panes' views to the heights (pane identifier, height) in
    // 0.15 s, the stack following each step; a running animation jumps to
    // its end first. 0.05 s after the end the group lays out and reports
    // its configuration.
    void animatePaneHeights(const std::vector<std::pair<std::string, double>>& heights);
    bool isAnimating() const;
    // Jumps a running animation to its end.
    void finishAnimation();
    // Slides a pane's view from a top edge to where the stacking has just put
    // it (0.25 s), replacing a running slide.
    void slidePane(const std::string& identifier, double fromY);
    bool isSliding() const;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void autohidePreferenceChanged();
    void adopt(const std::shared_ptr<ZIInspector>& pane);
    void addSelectedGraphicsFromGroup(const Graphic& group);
    void putPaneViews();
    void sortInspection(const ZDShownObjectSet& set);
    struct Staged;
    void scheduleStage();
    void runStage(Staged& staged);

    std::vector<std::shared_ptr<ZIInspector>> inspectors_;
    std::vector<std::shared_ptr<Graphic>> selected_, withoutContents_, shaped_, solid_, lines_, backgrounds_;
    mutable std::vector<std::shared_ptr<Graphic>> selectedNoArtboards_, shapedNoArtboards_;
    mutable bool selectedNoArtboardsMade_ = false, shapedNoArtboardsMade_ = false;
    std::size_t others_ = 0;
    ZDModel* model_ = nullptr;
    std::vector<ZDModel*> canvases_;
    std::weak_ptr<kit::Document> document_;  // the document shown, while it lives
    ZDTabbedInspector* tabbed_ = nullptr;
    bool horizontal_ = false;
    bool readOnly_ = false;
    bool invalidated_ = false;
    std::unique_ptr<ZDViewResizeAnimation> animation_, slide_;
    std::shared_ptr<Staged> staged_;  // the panes still to read, in order
    bool emptied_ = false;            // the graphics emptied until the next inspection
};
