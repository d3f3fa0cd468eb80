#pragma once
// The sidebar's content providers: one per sidebar mode, asked for the
// child counts of rows and to validate and carry out drops on them. The
// base class answers no drop and moves or copies dragged canvases for the
// providers that take them.

#include <memory>
#include <string>
#include <vector>

#include "kit/DragAndDrop.h"
#include "kit/OutlineView.h"

class Graphic;
class Group;
class ZDCanvasOutlineView;
class ZDLayer;
class ZDManualGuide;
class ZDModel;
class ZDPortfolio;

class SidebarLogicProvider {
public:
    explicit SidebarLogicProvider(std::vector<ZDModel*> models) : models_(std::move(models)) {}
    SidebarLogicProvider() = delete;
    virtual ~SidebarLogicProvider() = default;
    const std::vector<ZDModel*>& models() const { return models_; }
    void setModels(std::vector<ZDModel*> models) { models_ = std::move(models); }

    virtual long numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) = 0;
    // Whether and how the drop may happen; may retarget it (setDropItem).
    virtual kit::DragOperation validateDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info,
                                            kit::OutlineItem item, long childIndex, ZDPortfolio* targetPortfolio);
    // Carries the drop out; false when it cannot be done (nothing changed).
    virtual bool acceptDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info, kit::OutlineItem item,
                            long childIndex, ZDPortfolio* targetPortfolio);
    virtual std::string description() const { return "SidebarLogicProvider"; }

    // Whether the source's operation mask allows a move.
    static bool allowsMove(kit::DraggingInfo& info) { return (info.draggingSourceOperationMask() & 16u) != 0; }

protected:
    // Canvases go between canvases: retargets to the top level, then move
    // within their document (when allowed), copy into another.
    kit::DragOperation validateCanvasDrop(const std::vector<ZDModel*>& canvases, ZDCanvasOutlineView& outline,
                                          kit::OutlineItem item, long childIndex, ZDPortfolio* targetPortfolio,
                                          bool move);
    // Moves the canvases to the drop index in their dragged order ("Move
    // Canvas"), or copies them there with the master canvases they show
    // ("Copy Canvas", "Copy Canvases"); selects them.
    bool acceptCanvasDrop(const std::vector<ZDModel*>& canvases, ZDPortfolio* targetPortfolio, long childIndex,
                          bool move, ZDCanvasOutlineView& outline);

private:
    std::vector<ZDModel*> models_;
};

// While the window presents: canvases list their visible artboards; every
// sidebar drag is refused.
class PresentationModeSidebarLogicProvider : public SidebarLogicProvider {
public:
    using SidebarLogicProvider::SidebarLogicProvider;
    long numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) override;
    std::string description() const override { return "PresentationModeSidebarLogicProvider"; }
};

// The Layers view: canvases, their layers, the layers' graphics and the
// members of groups; layers, graphics and canvases dragged within or
// between sidebars.
class LayersSidebarLogicProvider : public SidebarLogicProvider {
public:
    using SidebarLogicProvider::SidebarLogicProvider;
    long numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) override;
    kit::DragOperation validateDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info, kit::OutlineItem item,
                                    long childIndex, ZDPortfolio* targetPortfolio) override;
    bool acceptDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info, kit::OutlineItem item, long childIndex,
                    ZDPortfolio* targetPortfolio) override;
    std::string description() const override { return "LayersSidebarLogicProvider"; }

    bool acceptLayerDrop(const std::vector<ZDLayer*>& layers, ZDModel& target, long childIndex, bool move);
    bool acceptGraphicDrop(ZDCanvasOutlineView& outline, const std::vector<Graphic*>& graphics, kit::OutlineItem item,
                           long childIndex, bool move);
    bool acceptGraphicDropIntoGroup(const std::vector<Graphic*>& graphics, Group& group, long childIndex, bool move);
    // The dragged layers less the shared ones target shows already through another clone.
    static std::vector<ZDLayer*> layersToShare(const std::vector<ZDLayer*>& layers, const ZDModel& target);
    // The dragged shared layers shown on another canvas (or on none).
    static std::vector<ZDLayer*> layerClonesFromOtherCanvases(const std::vector<ZDLayer*>& layers,
                                                              const ZDModel& target);
};

// The Guides view: canvases and their guides (a placeholder row for a canvas
// without any); guides dropped are copied into the target canvas, or into
// every selected canvas when it is among them, skipping similar ones.
class GuidesSidebarLogicProvider : public SidebarLogicProvider {
public:
    using SidebarLogicProvider::SidebarLogicProvider;
    long numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) override;
    kit::DragOperation validateDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info, kit::OutlineItem item,
                                    long childIndex, ZDPortfolio* targetPortfolio) override;
    bool acceptDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info, kit::OutlineItem item, long childIndex,
                    ZDPortfolio* targetPortfolio) override;
    std::string description() const override { return "GuidesSidebarLogicProvider"; }
    // A canvas's vertical guides, then its horizontal ones.
    static std::vector<ZDManualGuide*> allGuidesForModel(const ZDModel& canvas);
    bool copyGuides(ZDCanvasOutlineView& outline, const std::vector<std::shared_ptr<ZDManualGuide>>& guides,
                    ZDModel& target);
};
