#pragma once
// Structural edits that move or copy canvases, layers and graphics between
// places, also between documents: a canvas copied into another document
// brings copies of the master canvases its shared layers show; graphics are
// copied for a canvas with their references among each other kept, and put
// in at a place of a layer or a group.

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

class Graphic;
class Group;
class ZDLayer;
class ZDModel;
class ZDPortfolio;

namespace fnd {
class UndoManager;
}

// Copies canvases into one portfolio. Keeps which master canvas of another
// document was copied to which master here, so canvases copied later show
// those copies (each master is copied once per copier).
class ZDCanvasCopier {
public:
    explicit ZDCanvasCopier(ZDPortfolio& target) : target_(target) {}
    // A copy of source at index of the target's canvases (isMaster: of its
    // master canvases), one undoable change; null when nothing was copied.
    // A canvas of another document gets fresh identifiers here, and its
    // shared layers show copies of their masters (appended to the masters).
    std::shared_ptr<ZDModel> duplicateModel(ZDModel& source, std::size_t index, bool isMaster,
                                            fnd::UndoManager* undoManager);
    // The master here made from a source master of another document (null when none yet).
    std::shared_ptr<ZDModel> copyOfMaster(const ZDModel* sourceMaster) const;

private:
    std::shared_ptr<ZDModel> masterFor(const std::shared_ptr<ZDModel>& sourceMaster, fnd::UndoManager* undoManager);
    ZDPortfolio& target_;
    std::map<const ZDModel*, std::shared_ptr<ZDModel>> masters_;
};

// Copies of the graphics for canvas (owned by nothing yet, without
// identifiers, references among the copies pointing at the copies), in the
// same order. Graphics that cannot be copied are left out.
std::vector<std::shared_ptr<Graphic>> ZDDuplicatedGraphics(ZDModel& canvas, const std::vector<Graphic*>& graphics);

// Inserts graphics owned by nothing on an own layer of canvas, the first at
// canvasIndex of the canvas's list of graphics (clamped into the layer's
// range), the others behind it in order. Undoable.
void ZDInsertGraphics(ZDModel& canvas, const std::vector<std::shared_ptr<Graphic>>& graphics, std::size_t canvasIndex,
                      ZDLayer& layer, fnd::UndoManager* undoManager);

// Adds graphic to group at index of its members (clamped); a graphic owned
// elsewhere leaves its owner first (its connections stay). False when the
// graphic is the group or holds it. Undoable.
bool ZDAddGraphicToGroup(Group& group, const std::shared_ptr<Graphic>& graphic, std::size_t index,
                         fnd::UndoManager* undoManager);

// A group whose members were moved out: without members it leaves its
// owner, with one its member takes its place. Undoable.
void ZDTidyGroupAfterMembersLeft(Group& group, fnd::UndoManager* undoManager);
