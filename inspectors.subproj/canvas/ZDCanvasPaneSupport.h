#pragma once
// What the canvas and document panes share: a responder that takes the
// actions of a pane's controls (the panes themselves are no responders), the
// small builders of their bodies, and the reading of the group's canvases
// and document.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "kit/Button.h"
#include "kit/Responder.h"
#include "kit/TextField.h"
#include "kit/View.h"

class GraphDocument;
class Graphic;
class ZDDisclosableInspector;
class ZDModel;
namespace fnd {
class UndoManager;
}

// The backgrounds a canvas pane shows for canvases that have none yet. A new
// canvas has no background graphic: it is made by the first change a canvas
// pane writes to it. Until then the pane shows a stand-in for each writable
// selected canvas without one (made again at each refresh, so it shows the
// canvas of now); adopt() sets the stand-ins as the canvases' backgrounds
// (undoable, in the step of the change that follows) and has the group
// inspect them.
class ZDCanvasBackgroundStandIns {
public:
    // The writable selected canvases without a background graphic (none
    // among the inspected graphics either).
    static std::vector<ZDModel*> canvasesWithoutBackground(const ZDDisclosableInspector& pane);
    void refresh(const ZDDisclosableInspector& pane);
    void clear() { standIns_.clear(); }
    bool empty() const { return standIns_.empty(); }
    std::vector<std::shared_ptr<Graphic>> graphics() const;
    // The canvas a stand-in stands for; null for any other graphic.
    ZDModel* canvasOf(const Graphic& graphic) const;
    // Sets the stand-ins as backgrounds; false when there was none to set.
    bool adopt(ZDDisclosableInspector& pane);
    // While adopt() has the group inspect the new backgrounds.
    bool isAdopting() const { return adopting_; }

private:
    std::vector<std::pair<ZDModel*, std::shared_ptr<Graphic>>> standIns_;
    bool adopting_ = false;
};

// The target of a pane's controls: each action name runs its function.
class ZDPaneActions : public kit::Responder {
public:
    ZDPaneActions();
    const kit::ActionTable& actionTable() const override { return table_; }
    kit::Selector add(const std::string& name, std::function<void(kit::Object*)> fn);
    // Makes this the control's target with a new action running fn.
    template <class C>
    C* wire(C* control, const std::string& name, std::function<void(kit::Object*)> fn) {
        control->setTarget(this);
        control->setAction(add(name, std::move(fn)));
        return control;
    }

private:
    kit::ActionTable table_;
};

namespace zdpane {

// The pane's title: its configured label, else the localized English title.
std::string title(const ZDDisclosableInspector& pane, const char* english);

kit::TextField* label(kit::View& body, const draw::Rect& frame, const std::string& text);
kit::Button* checkbox(kit::View& body, const draw::Rect& frame, const std::string& title);
kit::Button* button(kit::View& body, const draw::Rect& frame, const std::string& title);
// A body of the pane width (flipped, so frames run top down).
std::unique_ptr<kit::View> body(double height);

// The group's selected canvases (none without a group).
std::vector<ZDModel*> selectedModels(const ZDDisclosableInspector& pane);
// Those of them whose document may be changed.
std::vector<ZDModel*> writableModels(const ZDDisclosableInspector& pane);
// The group's current canvas; null when there is none or its document is
// read-only.
ZDModel* writableCurrentModel(const ZDDisclosableInspector& pane);
bool isReadOnly(const ZDModel* model);
// The group's document; null without one.
GraphDocument* document(const ZDDisclosableInspector& pane);
bool isReadOnly(const GraphDocument* document);
// Names the step just made: on the document's undo manager, else on fallback's.
void nameUndo(const ZDDisclosableInspector& pane, const std::string& englishKey, fnd::UndoManager* fallback);
// 1 on, 0 off, -1 mixed: the check box's state (mixed allowed only then).
void showState(kit::Button* box, int state);
void beep();
// Refreshes the pane when a drawing scale or its units change (they are no
// change of the canvas): the distances it shows follow the units.
[[nodiscard]] fnd::ObserverToken refreshOnUnitChanges(ZDDisclosableInspector& pane);

}  // namespace zdpane
