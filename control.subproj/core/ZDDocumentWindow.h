#pragma once
// ZDDocumentWindow: what the canvas view, the tools and the panes ask of
// their document window: its view model and current canvas, the document's
// portfolio and undo manager, the window and its canvas view, the tool
// modes and the canvas sidebar, and the few window services they call back
// (the cursor, the inspector sidebar, the key view, links, fonts, scripts,
// what the inspectors show).
// The document window controller implements it and hands it to the objects
// it makes.

#include <memory>

namespace fnd {
class UndoManager;
}
namespace kit {
struct Event;
class View;
class Window;
}
class DravelViewModel;
class FontHelper;
class Graphic;
class GraphicView;
class LayoutManager;
class ZDCanvasSidebar;
class ZDInspectorViewController;
class ZDModel;
class ZDPortfolio;
class ZDScriptingEnvironment;
class ZDShownObjectSet;
class ZDTabbedInspector;
class ZDToolModes;
class ZFPreference;

class ZDDocumentWindow {
public:
    virtual ~ZDDocumentWindow() = default;

    // ---- state
    virtual DravelViewModel* viewModel() const = 0;
    // The canvas shown, or null.
    virtual ZDModel* currentModel() const = 0;
    virtual ZDPortfolio* portfolio() const = 0;
    virtual fnd::UndoManager* undoManager() const = 0;
    virtual kit::Window* window() = 0;
    // The canvas view, or null while the window shows none.
    virtual GraphicView* graphicView() const = 0;
    // The window's tool state (null only while the window is torn down).
    virtual ZDToolModes* modeController() const = 0;
    // The canvas sidebar, or null before it is made.
    virtual ZDCanvasSidebar* canvasController() const = 0;
    virtual bool presentationMode() const = 0;

    // ---- services
    virtual void closePopover() = 0;
    // The current tool's cursor again (after a knob flips during a resize).
    virtual void setCurrentCursor() = 0;
    virtual void mouseMoved(const kit::Event& event) = 0;
    // Schedules one update of the inspector sidebar.
    virtual void updateInspectorSidebar() = 0;
    virtual ZDInspectorViewController* inspectorViewController() const = 0;
    // The view that last had the keyboard focus in the window.
    virtual void setLastKeyView(kit::View* view) = 0;
    virtual void resetLastKeyView() = 0;
    // Follows the graphic's link (a canvas, a URL, a file).
    virtual void performLinkOfGraphic(Graphic* graphic) = 0;
    // Whether the general pasteboard holds a graphic style (the canvas
    // view's Paste Style).
    virtual bool pasteStyleEnabled() const = 0;
    virtual FontHelper& fontHelper() const = 0;
    virtual std::shared_ptr<ZDScriptingEnvironment> scriptingEnvironment() const = 0;

    // ---- what the canvas view asks of its window (canvas/)
    // The view that last had the keyboard focus, or null.
    virtual kit::View* lastKeyView() const = 0;
    // The window's "ShouldDefuzzOnRetinaPreference" (default off); null before the window is set up.
    virtual ZFPreference* defuzzPreference() const = 0;

    // ---- used by the canvas sidebar and its Selection view
    // Shows the canvas unless it is shown already (or null).
    virtual void displayModel(ZDModel* model) = 0;
    // With nothing selected on the shown canvas, shows the first selected
    // canvas that has a selection.
    virtual void switchModelsIfNeeded() = 0;

    // ---- used by the canvas inspector's Layout pane
    // The automatic layout this window started last, while it lives.
    virtual std::shared_ptr<LayoutManager> currentLayoutManager() const = 0;

    // ---- used by the inspector registry
    // What the window's inspectors show now (its selection, canvas and
    // document, the window itself), added to objects.
    virtual void addInspectedObjects(ZDShownObjectSet& objects) = 0;
    // The tabbed inspector of the window's inspector sidebar once it is
    // loaded; null before.
    virtual ZDTabbedInspector* loadedTabbedInspector() const = 0;

protected:
    ZDDocumentWindow() = default;
    ZDDocumentWindow(const ZDDocumentWindow&) = default;
    ZDDocumentWindow& operator=(const ZDDocumentWindow&) = default;
};
