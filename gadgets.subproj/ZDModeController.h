#pragma once
// ZDModeController: the tool state of one document window: the current tool,
// whether it is sticky, the tool to return to after a temporary (held hot
// key) switch, and the read-only flag that limits the tools. One per window,
// owned by the window controller. The tools themselves are the tool
// manager's, shared by every window.
//
// "Sticky Behavior" (user default): 0 every chosen tool is sticky, 1 a tool
// chosen a second time while current becomes sticky (any other value acts
// as 1), 2 never sticky. A tool that is not sticky gives way after one press
// on the canvas.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "draw/Font.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "foundation/NotificationCenter.h"

namespace kit {
struct Event;
class Menu;
class MenuItem;
}
class DravelViewModel;
class Graphic;
class GraphicView;
class StickyButton;
class StickyMatrix;
class ZDTool;

class ZDModeController : public ZDToolModes {
public:
    // Keeps window as its document window (non-owning; handed in by the
    // window that owns this controller) and builds the palette.
    explicit ZDModeController(ZDDocumentWindow* window);
    ~ZDModeController();

    ZDDocumentWindow* controller() const { return controller_; }
    void setController(ZDDocumentWindow* window) { controller_ = window; }
    // Non-owning.
    void setViewModel(DravelViewModel* viewModel) { viewModel_ = viewModel; }
    DravelViewModel* viewModel() const { return viewModel_; }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) override;

    // ---- tools
    // The palette's tools: the shared list (then any added to this window),
    // or only its read-only tools, browse first, when read-only.
    std::vector<ZDTool*> tools() const;
    std::vector<ZDTool*> activeTools() const { return tools(); }
    // The first tool of the shared list (then of this window's) with the
    // label; null on a read-only document for a tool that is not read-only.
    ZDTool* toolWithLabel(const std::string& label) const;
    // The creation tool of a graphic (line, text, pen or shape).
    ZDTool* toolForGraphic(const Graphic& graphic) const;
    // The prototype of the shared list's first text tool; none without one.
    std::shared_ptr<Graphic> textToolPrototype() const override;
    // The font of the first character of that prototype's text; none when
    // it has no text.
    std::optional<draw::Font> defaultFontFromTextToolPrototype() const override;
    // The colour of that character; black when there is none.
    draw::Color defaultTextColorFromTextToolPrototype() const override;
    // The graphic's style becomes the last favourite of its creation tool.
    void addGraphicToFavorites(const Graphic& graphic);
    // The creation tool's title for adding the graphic's style to its
    // favourites ("Add to Favorite Shape Styles", ...); empty when the
    // graphic has no such tool or its style is a favourite already.
    std::string favoritesEntryTitleForGraphic(const std::shared_ptr<Graphic>& graphic) const;
    // Adds a tool to this window's palette only (owned), after the shared ones.
    ZDTool* addTool(std::unique_ptr<ZDTool> tool);
    // The tool of a typed character: a hot key, else a digit's position.
    ZDTool* toolForChar(char32_t c) const;
    ZDTool* toolForHotKey(char32_t key) const { return toolForChar(key); }

    // ---- switching
    ZDTool* currentTool() const override { return current_; }
    bool isSticky() const { return sticky_; }
    void setIsSticky(bool on) { sticky_ = on; }
    void setSticky(bool on) { sticky_ = on; }
    // The primitive switch: no tool-change handling.
    void setCurrentTool(ZDTool* tool, bool makeSticky);
    // A sticky switch with the tool-change handling (the menus' choice).
    void setCurrentTool(ZDTool* tool);
    // A user switch under the read-only, presentation and "Sticky Behavior" rules.
    void switchToTool(ZDTool* tool, bool overrideSticky);
    // The tool-change handling after every user switch.
    void selectedToolDidChange();
    void switchToSelectionMode() override;
    void switchToActionMode() override;
    void switchToTemporaryTool(ZDTool* tool);
    void switchFromTemporaryTool(ZDTool* tool);
    // The palette's action (sender: the clicked button).
    void selectToolAction(StickyButton* sender);
    // The mode menu's action: the tool at the item's tag.
    void selectToolByMenuItem(kit::MenuItem* item);
    // The tool before the present one (null when none or gone).
    ZDTool* lastTool() const override { return last_; }
    // The tool to return to after a temporary switch (null when none is pending).
    ZDTool* lastRealTool() const { return lastReal_; }
    bool didInteractWithCurrentTool() const { return interacted_; }

    bool isInvalid() const { return invalid_; }
    void invalidate() override;

    // ---- events
    // A press on the window's canvas view: the current tool runs its
    // gesture. False when the view runs its own selection gesture instead.
    bool mouseDown(const kit::Event& event, GraphicView& view) override;
    // Falls back to the remembered or the selection tool after a press.
    void graphicViewPerformedMouseDown();
    // The current tool follows the pointer over the window's canvas view.
    void mouseMoved(const kit::Event& event);
    // The same over the given canvas view.
    void mouseMoved(const kit::Event& event, GraphicView& view);
    // The pointer left the canvas view: the current tool drops its hover feedback.
    void mouseExited(const kit::Event& event, GraphicView& view) override;
    // Answers whether the key was a hot key.
    bool handleKeyDown(const kit::Event& event) override;
    bool handleKeyUp(const kit::Event& event) override;
    // Button 3 (the middle button): the hand tool drags the canvas.
    void otherMouseDown(const kit::Event& event) override;
    void flagsChanged(const kit::Event& event) override;
    // A graphic the current tool created: selected now, or when the
    // selection tool returns (a sticky, inspecting tool).
    void graphicViewDidCreateGraphic(const std::shared_ptr<Graphic>& graphic) override;
    // The graphics an inspecting current tool offers the inspectors.
    void addInspectedObjects(ZDShownObjectSet& objects) const override;
    const std::vector<std::weak_ptr<Graphic>>& graphicsToBeSelected() const { return toBeSelected_; }
    // The current tool's cursor over the canvas view becomes the scroll
    // view's document cursor and the current cursor.
    void setCurrentCursor() override;

    // ---- what the canvas view asks of the tools
    bool currentToolIs(ToolKind kind) const override;
    bool lastToolIs(ToolKind kind) const override;
    std::optional<draw::TextAttributes> currentToolTypingAttributes() const override;

    // ---- palette and mode menu
    StickyMatrix& matrixView() { return *matrix_; }
    // The palette, for the views that show it.
    const std::shared_ptr<StickyMatrix>& sharedMatrix() const { return matrix_; }
    // Rebuilds the palette's buttons from tools().
    void createStickyMatrix();
    // The mode menu, rebuilt from tools() on every request.
    std::shared_ptr<kit::Menu> modeMenu();
    // Every tool restores its defaults.
    void toolDefaultsWereReset();
    // "Sticky Behavior" as the palette uses it (0, 1 or 2).
    static int stickyPreference();

private:
    GraphicView* graphicView() const;
    bool presenting() const;
    bool documentIsReadOnly() const;
    void activeToolsChanged();
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    void graphicSelectionChanged(const fnd::Notification& n);

    ZDDocumentWindow* controller_;
    DravelViewModel* viewModel_ = nullptr;
    std::vector<std::unique_ptr<ZDTool>> ownTools_;
    std::shared_ptr<StickyMatrix> matrix_;
    ZDTool* current_ = nullptr;
    bool sticky_ = false;
    ZDTool* last_ = nullptr;
    ZDTool* lastReal_ = nullptr;
    ZDTool* temporaryTool_ = nullptr;  // the tool of the pending temporary switch
    bool lastRealWasSticky_ = false;
    bool interacted_ = false;
    // A tool chosen while a press is under way (a line waits for its next
    // click) ends that press's interaction, and the choice stands after it.
    void toolChosenDuringPress();
    int pressDepth_ = 0;
    bool chosenDuringPress_ = false;
    bool readOnly_ = false;
    bool invalid_ = false;
    int stickyShown_ = 1;
    std::vector<std::weak_ptr<Graphic>> toBeSelected_;
};

// Posted with the mode controller as object when the current tool changes.
inline constexpr const char* ZDModeControllerCurrentToolDidChangeNotification = "ZDModeControllerCurrentToolDidChange";
// Posted when tool preferences change (any sender).
inline constexpr const char* ToolPreferencesDidChangeNotification = "ToolPreferencesChanged";
// Posted when a tool's picture changed (the palette redraws).
inline constexpr const char* ZDToolIconDidChangeNotification = "ZDToolIconDidChange";
