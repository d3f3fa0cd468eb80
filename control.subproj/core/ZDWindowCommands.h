#pragma once
// ZDWindowCommands: the canvas, layer and view commands of a document window
// that the canvas view, its context menu and the panes send to it. The
// document window controller implements them.

#include <memory>
#include <vector>

namespace kit {
class Object;
}
class ZDLayer;
class ZDModel;

class ZDWindowCommands {
public:
    virtual ~ZDWindowCommands() = default;

    // ---- canvases
    virtual void newWorksheet(kit::Object* sender) = 0;
    virtual void duplicateWorksheet(kit::Object* sender) = 0;
    virtual void deleteWorksheet(kit::Object* sender) = 0;
    virtual void nextWorksheet(kit::Object* sender) = 0;
    virtual void previousWorksheet(kit::Object* sender) = 0;
    virtual void nextArtboard() = 0;
    virtual void previousArtboard() = 0;
    // Removes the canvases as one undoable step.
    virtual void removeCanvases(const std::vector<ZDModel*>& canvases) = 0;

    // ---- layers
    virtual void newLayer(kit::Object* sender) = 0;
    // A copy of the layer above it, or at the end of its canvas's layers.
    virtual ZDLayer* duplicateLayerAtEnd(ZDLayer* source, bool atEnd) = 0;
    virtual void removeLayers(std::vector<ZDLayer*> layers) = 0;

    // ---- diagram style and layout
    virtual void pickDiagramStyle(kit::Object* sender) = 0;
    virtual void reapplyStyle(kit::Object* sender) = 0;
    virtual void autoLayout(kit::Object* sender) = 0;
    virtual void autoLayoutSelection(kit::Object* sender) = 0;

    // ---- view
    virtual void toggleRulers(kit::Object* sender) = 0;
    virtual void showPresentation(kit::Object* sender) = 0;
    virtual void setToolbarShown(bool on) = 0;
    virtual bool isToolbarShown() const = 0;
    virtual void toggleStatusBar(kit::Object* sender) = 0;
    virtual bool isShowingStatusBar() const = 0;
    virtual void setIsShowingInspectorSidebar(bool on) = 0;

    // ---- sent by the canvas's text editor (canvas/)
    // The window's spelling check, from the editor's own command.
    virtual void checkSpelling(kit::Object* sender) = 0;

    // ---- used by the canvas sidebar
    // A copy of the canvas, after it (or at the end), shown; null when none was made.
    virtual std::shared_ptr<ZDModel> duplicateWorksheet(ZDModel* source, bool atEnd) = 0;
    // Selects the graphics of the chosen canvases that match the sender's text.
    virtual void startSearchAction(kit::Object* sender) = 0;

protected:
    ZDWindowCommands() = default;
    ZDWindowCommands(const ZDWindowCommands&) = default;
    ZDWindowCommands& operator=(const ZDWindowCommands&) = default;
};
