#pragma once
// LayoutSettings: the undoable setters of a canvas's layout settings
// (LayoutInfo). Each setter changes one value and records its undo with the
// undo manager given (null records nothing); values outside their range are
// refused.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/ZDModel.h"

class Graphic;

class LayoutSettings {
public:
    explicit LayoutSettings(ZDModel& model) : model_(model) {}

    const LayoutInfo& info() const { return model_.layoutInfo(); }

    // 0 off, any other value on (LayoutInfo::autoLayout answers 2).
    void setAutoLayout(int value, fnd::UndoManager* undoManager);
    void setLayoutEngine(const std::string& engine, fnd::UndoManager* undoManager);
    void setLayoutTarget(int target, fnd::UndoManager* undoManager);
    void setHierarchicalOrientation(int orientation, fnd::UndoManager* undoManager);
    void setLayoutType(int type, fnd::UndoManager* undoManager);
    void setDotRankSep(double inches, fnd::UndoManager* undoManager);
    void setDotNodeSep(double inches, fnd::UndoManager* undoManager);
    void setNeatoLineLength(double inches, fnd::UndoManager* undoManager);
    void setNeatoSeparation(double value, fnd::UndoManager* undoManager);
    void setNeatoOverlap(bool on, fnd::UndoManager* undoManager);
    void setCircoMinDist(double value, fnd::UndoManager* undoManager);
    void setTwoPiRankSep(double value, fnd::UndoManager* undoManager);
    void setTwopiSeparation(double value, fnd::UndoManager* undoManager);
    void setTwopiOverlap(bool on, fnd::UndoManager* undoManager);
    void setLayoutNow(bool on, fnd::UndoManager* undoManager);

    // Ranks of graphics for dot (LayoutInfo::AnyRank, MinRank, MaxRank, or a shared rank).
    int rankForGraphic(Graphic& graphic) const;
    void makeGraphicsAnyRank(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);
    void makeGraphicsMinRank(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);
    void makeGraphicsMaxRank(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);
    // The graphics get a new rank of their own, shared by them only.
    void makeGraphicsSameRank(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager);

    // A line's own length in inches, or none for lineLengthConstant.
    std::optional<double> lineLengthForLine(Graphic& line) const;
    void setLineLength(const std::vector<Graphic*>& lines, std::optional<double> inches, fnd::UndoManager* undoManager);

private:
    void change(LayoutInfo info, fnd::UndoManager* undoManager);
    void setRank(const std::vector<Graphic*>& graphics, int rank, fnd::UndoManager* undoManager);
    ZDModel& model_;
};
