#pragma once
// What outline mode needs of a canvas before it adds topics.

class ZDModel;
namespace fnd {
class UndoManager;
}

// Makes sure new topics have a layer to go onto: an active layer that is a
// shared layer's appearance, locked or hidden gives way to the first own
// layer that is neither; with none such, a new layer is added at the front
// (recorded with the undo manager) and made active.
void ensureActiveLayerIsAvailableForOutlining(ZDModel& model, fnd::UndoManager* undoManager);
// A shared layer's appearance as the active layer gives way to the canvas's
// first own layer (recorded): topics moved onto the canvas go to its own layers.
void leaveSharedActiveLayer(ZDModel& model, fnd::UndoManager* undoManager);
