#pragma once
// Connection: one end of a line (or a label, or a connected shape) attached
// to a target graphic. The dependent owns the connection; the target lists
// it (weakly) among its connections so that it can tell the dependent when
// it moves. Target information is the magnet's index + 1, or 0 for the
// outline nearest the other end (negative values are taken as 0).
//
// A label connection (a shape riding on a line) also has a position along
// the line (0 tail .. 1 head), an offset across it (points, to the left of
// the direction of travel is negative) and a rotation type, how the label
// turns with the line:
//   0 horizontal, 1 vertical (reading upwards), 2 parallel to the line,
//   3 perpendicular to it, 4 turned by hand (the label keeps its own
//   rotation), 5 parallel but never upside down, 6 perpendicular but never
//   upside down, 7 parallel reversed, 8 perpendicular reversed, 9 upright
//   beside the line (the offset counts from the label's edge, not its
//   centre), 10 the label's text runs along the line itself.

#include <functional>
#include <memory>

#include "foundation/Value.h"

class Graphic;
namespace fnd {
class UndoManager;
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    enum : int { NoMagnet = 0 };
    enum : int { RotationHorizontal = 0, RotationVertical = 1, RotationParallel = 2, RotationPerpendicular = 3,
                 RotationByHand = 4, RotationParallelReadable = 5, RotationPerpendicularReadable = 6,
                 RotationParallelReversed = 7, RotationPerpendicularReversed = 8, RotationBeside = 9,
                 RotationFollowsLine = 10 };
    static bool isValidRotationType(int t) { return t >= 0 && t <= RotationFollowsLine; }

    Connection(std::shared_ptr<Graphic> target, int targetInfo)
        : target_(std::move(target)), targetInfo_(targetInfo > 0 ? targetInfo : 0) {}

    // Null when the target is gone.
    std::shared_ptr<Graphic> target() const { return target_.lock(); }
    Graphic* targetGraphic() const { return target_.lock().get(); }
    int targetInfo() const { return targetInfo_; }
    void setTargetInfo(int info) { targetInfo_ = info > 0 ? info : 0; }
    // The magnet's index, or -1 for none.
    int magnetIndex() const { return targetInfo_ - 1; }
    // The graphic that owns the connection (non-owning; set when attached).
    Graphic* dependent() const { return dependent_; }
    void setDependent(Graphic* g) { dependent_ = g; }

    // Label connections.
    double position() const { return position_; }
    void setPosition(double p) { position_ = p; }
    double offset() const { return offset_; }
    void setOffset(double o) { offset_ = o; }
    int rotationType() const { return rotationType_; }
    void setRotationType(int t) { rotationType_ = t; }

    // The same, undoable (the caller places the label again:
    // Graphic::computeLabelLocation or placeOnLabelConnection).
    void setPosition(double p, fnd::UndoManager* undoManager);
    void setOffset(double o, fnd::UndoManager* undoManager);
    void setRotationType(int t, fnd::UndoManager* undoManager);

    // Same target, target information and label placement.
    bool isSimilarToConnection(const Connection& other) const;
    std::shared_ptr<Connection> copy() const;

private:
    std::weak_ptr<Graphic> target_;
    int targetInfo_ = NoMagnet;
    Graphic* dependent_ = nullptr;
    double position_ = 0.5;
    double offset_ = 0;
    int rotationType_ = 0;
};

class PropertyListImportContext;
// Connections in property lists: {"ID": target's unique identifier,
// "TargetInfo": target information (absent for 0; older lists hold "Info",
// the magnet's index), label placement when `label` ("Orientation": the
// rotation type; older lists hold "RotationType", 0 upright, 1 along the
// line, 2 along it but never upside down)}.
fnd::Value connectionPropertyList(const Connection& connection, bool label);
// Reads a connection and attaches it once every graphic of the read exists
// (a fix-up of the context); nothing for a target that was not read.
void readConnectionLater(const fnd::Value& plist, PropertyListImportContext* context, Graphic& dependent,
                         std::function<void(Graphic&, std::shared_ptr<Connection>)> attach);
