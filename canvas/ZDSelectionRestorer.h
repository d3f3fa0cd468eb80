#pragma once
// ZDSelectionRestorer: a copy of one selection (graphics and knobs) and the
// canvas it belongs to, put back when an undo group is undone or redone.

#include <memory>
#include <vector>

#include "DravelShapes/ZDSelection.h"

class Graphic;
class ZDModel;

class ZDSelectionRestorer {
public:
    explicit ZDSelectionRestorer(const ZDSelection& selection);

    // Clears the selection and its knobs, then selects the kept graphics that
    // are still on a canvas and adds the kept knobs in order.
    void restoreSelection(ZDSelection& selection) const;
    ZDModel* model() const { return model_; }

    // A gesture that knows the selection from before its press replaces the
    // kept graphics with it.
    void setInitialGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    std::vector<std::shared_ptr<Graphic>> initialGraphics() const;
    const std::vector<ZDKnobRef>& initialKnobs() const { return knobs_; }

private:
    std::vector<std::weak_ptr<Graphic>> graphics_;
    std::vector<ZDKnobRef> knobs_;
    ZDModel* model_ = nullptr;
};
