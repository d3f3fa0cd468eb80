#pragma once
// InspectorPanel: the base of the inspector groups: it keeps the inspected
// graphics and the other inspected objects (canvases and documents) and
// offers the canvas, document and focus operations every group uses.

#include <memory>
#include <string>
#include <vector>

#include "ZorvInspector/ZIInspector.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "draw/Color.h"

class Graphic;
class GraphDocument;
class ZDModel;
namespace kit {
class ColorWell;
class Control;
class Document;
}

class InspectorPanel : public ZIInspector {
public:
    explicit InspectorPanel(const fnd::Value& dictionary);
    ~InspectorPanel() override;

    // Each group names its view factory and its label.
    virtual std::string nibName() const = 0;
    virtual std::string label() const = 0;

    kit::View* inspectorView() { return view(); }
    // Whether the object is a graphic (the class the groups inspect).
    virtual bool mayInspectObject(const Graphic* object) const;

    // ---- what is inspected
    void setInspectedObjects(std::vector<std::shared_ptr<Graphic>> graphics,
                             std::vector<std::shared_ptr<ZDModel>> canvases,
                             std::vector<kit::Document*> documents = {});
    virtual const std::vector<std::shared_ptr<Graphic>>& selectedGraphics() const { return inspectingGraphics_; }
    // The first inspected canvas, or null.
    virtual ZDModel* graphModel() const;
    // The open document holding graphModel's canvases, or null.
    virtual GraphDocument* graphDocument() const;
    // The open document holding graphModel's canvases, of whatever class, or null.
    kit::Document* inspectedDocument() const;
    // The inspected canvases whose documents may be changed, in order.
    virtual std::vector<ZDModel*> selectedModels() const;
    const std::vector<kit::Document*>& inspectedDocuments() const { return documents_; }
    // The document window the inspected objects were shown from (handed in
    // with them), or null: the panes reach their window through it.
    void setShownWindow(ZDShownWindow window) { shownWindow_ = std::move(window); }
    const ZDShownWindow& shownWindow() const { return shownWindow_; }
    ZDDocumentWindow* documentWindow() const { return shownWindow_.documentWindow(); }
    ZDWindowCommands* windowCommands() const { return shownWindow_.windowCommands(); }

    // ---- focus
    // Ends text editing in the inspector's window: the document window puts
    // its focus back; other windows take the focus themselves.
    void endInspecting();
    // Before a pane acts on control: a utility window in front gives way to
    // the control's window (colour wells excepted), and a text view being
    // edited elsewhere in the inspector's window ends its editing.
    void updateKeyWindowAndFirstResponder(kit::Control* control);
    // Shows the colour in the well without the change acting on anything.
    static void setColorForWell(const draw::Color& color, kit::ColorWell& well);

private:
    std::vector<std::shared_ptr<Graphic>> inspectingGraphics_;
    std::vector<std::shared_ptr<ZDModel>> canvases_;
    std::vector<kit::Document*> documents_;
    ZDShownWindow shownWindow_;
};
