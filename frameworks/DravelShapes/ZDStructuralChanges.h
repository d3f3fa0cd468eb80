#pragma once
// A canvas's structural-change notices held back during an edit that
// reports its change once, at its end (placing a new outline topic).

class Graphic;
class ZDModel;

// User info of the closing notice: the graphic the edit made (an integer,
// the graphic's identity), missing when it made none.
inline constexpr const char* StructuralChangeGraphicKey = "changedGraphic";

// While set, the canvas posts no StructuralChangeNotification of its own.
bool ZDIgnoresStructuralChanges(const ZDModel& model);
void ZDSetIgnoresStructuralChanges(ZDModel& model, bool ignore);
// The edit's one notice: StructuralChangeNotification from the canvas, with
// the graphic under StructuralChangeGraphicKey (none for null). Held back
// too while structural changes are ignored.
void ZDStructuralChange(ZDModel& model, Graphic* graphic);
