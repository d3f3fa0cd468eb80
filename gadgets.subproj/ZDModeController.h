#pragma once
// ZDModeController: the tool state of one document window: its tools, the
// current one, and the read-only flag that limits them. One per window,
// owned by the window controller.

#include <memory>
#include <string>
#include <vector>

namespace kit {
struct Event;
}
class DravelWindowController;
class DravelViewModel;
class GraphicView;
class ZDTool;

class ZDModeController {
public:
    // Keeps controller as its window controller (non-owning).
    explicit ZDModeController(DravelWindowController* controller);
    ~ZDModeController();

    DravelWindowController* controller() const { return controller_; }
    void setController(DravelWindowController* controller) { controller_ = controller; }
    // Non-owning.
    void setViewModel(DravelViewModel* viewModel) { viewModel_ = viewModel; }
    DravelViewModel* viewModel() const { return viewModel_; }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);

    ZDTool* currentTool() const { return current_; }
    const std::vector<std::unique_ptr<ZDTool>>& tools() const { return tools_; }
    // The tools usable now: all of them, or only the browse tool when read-only.
    std::vector<ZDTool*> activeTools() const;
    // The tool with the label, or null.
    ZDTool* toolWithLabel(const std::string& label) const;
    // Adds a tool to the palette (owned) and answers it.
    ZDTool* addTool(std::unique_ptr<ZDTool> tool);
    // Makes one of the active tools current; any other tool changes nothing.
    void setCurrentTool(ZDTool* tool);
    // Makes the selection tool (else the browse tool) current.
    void switchToSelectionMode();
    // Makes the browse tool (else the selection tool) current unless it is already.
    void switchToActionMode();
    bool isInvalid() const { return invalid_; }
    void invalidate();
    // A press on the window's canvas view: the current tool runs its
    // gesture. False when the view runs its own selection gesture instead.
    bool mouseDown(const kit::Event& event, GraphicView& view);
    // The current tool follows the pointer over the window's canvas view.
    void mouseMoved(const kit::Event& event);
    // The tool before the present one (null when none or gone).
    ZDTool* lastTool() const { return last_; }
    // Tool hot keys (no repeats, no Control, Option or Command): v selection,
    // s shape, c line, t text. A tapped key makes its tool current; a key
    // held while the canvas is pressed makes it current only until released.
    // Answers whether the key was a hot key.
    bool handleKeyDown(const kit::Event& event);
    bool handleKeyUp(const kit::Event& event);
    // The fourth button: for the hand tool (none yet).
    void otherMouseDown(const kit::Event& event);
    void flagsChanged(const kit::Event& event);
    // Sticky tools stay current after their gesture; others give way to the selection tool.
    bool isSticky() const { return sticky_; }
    void setSticky(bool on) { sticky_ = on; }
    // The tool of a hot key (lower-case character), or null.
    ZDTool* toolForHotKey(char32_t key) const;
    // The current tool's cursor over the canvas view becomes the scroll
    // view's document cursor and the current cursor.
    void setCurrentCursor();

private:
    void activeToolsChanged();
    // The current tool changed from previous: the tools are told, the cursor
    // follows and the change is announced.
    void selectedToolDidChange(ZDTool* previous);
    GraphicView* graphicView() const;

    DravelWindowController* controller_;
    DravelViewModel* viewModel_ = nullptr;
    std::vector<std::unique_ptr<ZDTool>> tools_;
    ZDTool* current_ = nullptr;
    ZDTool* last_ = nullptr;
    bool sticky_ = false;
    char32_t heldKey_ = 0;
    ZDTool* heldPrevious_ = nullptr;
    bool pressedWhileHeld_ = false;
    bool readOnly_ = false;
    bool invalid_ = false;
};

// Posted with the mode controller as object when the current tool changes.
inline constexpr const char* ZDModeControllerCurrentToolDidChangeNotification = "ZDModeControllerCurrentToolDidChange";
// Posted when tool preferences change (any sender).
inline constexpr const char* ToolPreferencesDidChangeNotification = "ToolPreferencesDidChangeNotification";
