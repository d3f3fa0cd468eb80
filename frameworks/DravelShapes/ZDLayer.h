#pragma once
// ZDLayer: one layer of a canvas. A canvas keeps one list of all its
// graphics, front first (index 0 is the frontmost graphic), in which each of
// its own layers owns a contiguous range; layers are ordered front to back as
// well (combined index 0 is the frontmost layer). A layer holds its range's
// graphics itself; the canvas's list is their concatenation.
//
// ZDLayerClone is a shared layer as it appears in one canvas: it shows the
// graphics of a master canvas of the portfolio; the clone keeps its own
// visible, printable and locked flags, its name is the master's sheet title.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/Graphic.h"
#include "foundation/Value.h"

class ZDModel;
class PropertyListExportContext;
class PropertyListImportContext;

namespace fnd {
class UndoManager;
}

class ZDLayer : public GraphicOwner, public std::enable_shared_from_this<ZDLayer> {
protected:
    // Layers are made only by create() (and ZDLayerClone::create()): every
    // layer is owned by a shared_ptr, so its undo actions can keep it alive.
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

public:
    ZDLayer(ConstructionKey, std::string name);
    static std::shared_ptr<ZDLayer> create(std::string name = "Layer");
    ~ZDLayer() override;
    ZDLayer(const ZDLayer&) = delete;
    ZDLayer& operator=(const ZDLayer&) = delete;

    // The canvas showing the layer (non-owning; null while detached).
    ZDModel* model() const { return model_; }
    void setModel(ZDModel* model) { model_ = model; }

    virtual bool isLayerClone() const { return false; }
    // The canvas whose graphics the layer shows: its own canvas, or the
    // master canvas of a shared layer.
    virtual ZDModel* graphicsModel() const { return model_; }

    // ---- properties (undoable setters post LayerDidChangeInModelNotification) ----
    virtual const std::string& name() const { return name_; }
    virtual void setName(const std::string& name, fnd::UndoManager* undoManager);
    bool isVisible() const { return visible_; }
    void setIsVisible(bool on, fnd::UndoManager* undoManager);
    bool isPrintable() const { return printable_; }
    void setIsPrintable(bool on, fnd::UndoManager* undoManager);
    bool isLocked() const { return locked_; }
    void setIsLocked(bool on, fnd::UndoManager* undoManager);
    bool isArtboardLayer() const { return artboard_; }
    void setIsArtboardLayer(bool on, fnd::UndoManager* undoManager);

    // ---- graphics (front first) ----------------------------------------------------
    virtual const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    std::size_t graphicCount() const { return graphics().size(); }
    // The layer's place in its canvas's list of graphics (own layers only;
    // a shared layer's graphics are not in the canvas's list: index 0, count 0 there).
    std::size_t graphicIndex() const;
    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;
    };
    Range graphicRange() const;
    // The canvas's list of graphics as seen from the layer.
    const std::vector<std::shared_ptr<Graphic>>& modelGraphics() const;
    long indexOfGraphic(const Graphic* graphic) const;

    // Inserts at index (0: frontmost; clamped to the count). Undo removes it again.
    void insertGraphic(const std::shared_ptr<Graphic>& graphic, std::size_t index, fnd::UndoManager* undoManager);
    // At the front.
    void addGraphic(const std::shared_ptr<Graphic>& graphic, fnd::UndoManager* undoManager);
    void addGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, fnd::UndoManager* undoManager);
    // Undo puts it back at its index. removeGraphic (and removeGraphics,
    // for graphics leaving together) detach the lines attached from outside;
    // takeOutGraphic leaves connections alone (moves).
    bool takeOutGraphic(Graphic& graphic, fnd::UndoManager* undoManager) override;
    // Takes several graphics of the layer out in one pass, with one undo
    // action that puts them all back at their places (the cost follows the
    // layer's size once, not once per graphic). Others are ignored.
    void takeOutGraphics(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);
    void removeGraphics(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);
    // Moves a graphic of this layer to another index (undoable).
    void moveGraphic(Graphic& graphic, std::size_t toIndex, fnd::UndoManager* undoManager);

    // Front to back; the block may set stop.
    void enumerateGraphicsUsingBlock(const std::function<void(Graphic& graphic, bool& stop)>& block) const;
    // A copy of the list that stays valid while the layer changes.
    std::vector<std::shared_ptr<Graphic>> tempArrayOfLayerGraphics() const { return graphics(); }
    // Every graphic with the members of groups in place of the groups.
    std::vector<Graphic*> flattenedGraphics() const;

    // ---- archiving ------------------------------------------------------------------
    // The layer's own entries (name and flags; shared layers: the master's identifier).
    virtual fnd::Value propertyListRepresentation() const;
    // Reads name and flags (no graphics: the canvas places them).
    virtual void loadPropertyListRepresentation(const fnd::Value& plist);

    // ---- GraphicOwner ------------------------------------------------------------------
    ZDLayer* ownerLayer() const override { return const_cast<ZDLayer*>(this); }
    ZDModel* ownerModel() const override { return model_; }
    fnd::UndoManager* ownerUndoManager() const override;
    void graphicWillChange(Graphic& graphic) override;
    void graphicDidChange(Graphic& graphic, int changeCode, const draw::Rect& oldDrawingBounds) override;
    long nextUniqueID() override;

    // Keys of the layer property list.
    static constexpr const char* NameKey = "Name";
    static constexpr const char* VisibleKey = "View";
    static constexpr const char* PrintableKey = "Print";
    static constexpr const char* LockedKey = "Lock";
    static constexpr const char* ArtboardKey = "Artboard";
    static constexpr const char* MasterSheetKey = "MasterSheet";

protected:
    void postLayerChange();
    // Raw list changes (no undo, no notices): used by the canvas while it builds.
    friend class ZDModel;
    void takeGraphic(const std::shared_ptr<Graphic>& graphic, std::size_t index);
    std::shared_ptr<Graphic> dropGraphicAt(std::size_t index);
    // Puts graphics back at their former indexes (ascending), in one pass.
    void insertGraphicsAtIndexes(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                 const std::vector<std::size_t>& indexes, fnd::UndoManager* undoManager);

    ZDModel* model_ = nullptr;
    std::string name_;
    bool visible_ = true;
    bool printable_ = true;
    bool locked_ = false;
    bool artboard_ = false;
    std::vector<std::shared_ptr<Graphic>> graphics_;
};

class ZDLayerClone : public ZDLayer {
public:
    ZDLayerClone(ConstructionKey, std::shared_ptr<ZDModel> masterModel);
    static std::shared_ptr<ZDLayerClone> create(std::shared_ptr<ZDModel> masterModel);
    ~ZDLayerClone() override;

    bool isLayerClone() const override { return true; }
    const std::shared_ptr<ZDModel>& masterModel() const { return master_; }
    ZDModel* graphicsModel() const override { return master_.get(); }
    // The graphics of the master canvas (all its layers, front first).
    const std::vector<std::shared_ptr<Graphic>>& graphics() const override;
    // The master's sheet title; setting it retitles the master.
    const std::string& name() const override;
    void setName(const std::string& name, fnd::UndoManager* undoManager) override;

    fnd::Value propertyListRepresentation() const override;

private:
    std::shared_ptr<ZDModel> master_;
};
