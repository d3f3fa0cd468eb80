#pragma once
// GraphicViewTouchBarStrip: the strip of buttons under a document window's
// toolbar, showing the canvas view's current bar (the window's only bar
// supplier, so the strip follows it with the focus anywhere in the window).
//
// Hidden until View > Show Touch Bar; the choice is a user default, so it
// holds for every window and across launches. The row is an HFillView: the
// bar's flexible spaces stretch and its items are the optional views, last
// item first, so a narrow window hides items from the right. A popover
// item's button replaces the items with its popover bar and a close button
// at the left end; the close button or Escape ends the popover. The strip's
// context menu offers Choose Shape from Stencil.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control.subproj/ZDTouchBarStrip.h"
#include "kit/TouchBar.h"

class DravelWindowController;
class GraphicView;
class GraphicViewTouchBar;
class HFillView;
namespace kit {
class Button;
class Menu;
}

class GraphicViewTouchBarStrip : public ZDTouchBarStrip, public kit::TouchBarPopoverHost {
public:
    // The user default that shows the strip.
    static constexpr const char* ShowTouchBarKey = "ZDShowTouchBar";
    // Each bar's chosen items: "ZDTouchBarItems <customization identifier>".
    static std::string customizationKey(const std::string& customizationIdentifier);
    // Reads the bars' customisations from the user defaults (once, at start-up).
    static void installCustomizationStore();
    // The maker the window controller calls for each document window.
    static void install();

    GraphicViewTouchBarStrip(const draw::Rect& frame, DravelWindowController* controller);
    // For tests: a strip over one canvas view, with no window controller.
    GraphicViewTouchBarStrip(const draw::Rect& frame, GraphicView* view);
    ~GraphicViewTouchBarStrip() override;

    void windowSelectionDidChange() override;
    void presentationModeDidChange() override;
    void modifierFlagsChanged(const kit::Event& e) override;

    // Shows or hides the strip in every window and remembers it.
    static bool isTouchBarShown();
    static void setTouchBarShown(bool on);
    // Follows the user default (every strip is told when it changes).
    void followShownSetting();
    void toggleStripShown() override { setTouchBarShown(!isTouchBarShown()); }
    void customizeStrip() override;

    // The canvas view's bar, made on first need.
    GraphicViewTouchBar* touchBar();
    // Rebuilds the row from the current bar, or the open popover's bar.
    void reload();
    HFillView* row() const { return row_; }
    // The identifiers the row shows now, in order (flexible spaces included).
    const std::vector<std::string>& shownIdentifiers() const { return shownIds_; }
    kit::Button* closeButton() const { return close_; }

    void showPopoverBar(kit::TouchBarPopoverItem& item) override;
    void dismissPopoverBar(kit::TouchBarPopoverItem& item) override;
    kit::TouchBarPopoverItem* shownPopover() const { return popover_; }
    // Opens the stencil item's popover (the context menu's entry).
    void chooseShapeFromStencil(kit::Object* sender);
    void closePopover(kit::Object* sender);
    std::shared_ptr<kit::Menu> stripMenu();

    void setFrame(const draw::Rect& frame) override;
    void keyDown(const kit::Event& e) override;
    void rightMouseDown(const kit::Event& e) override;
    bool acceptsFirstResponder() const override { return popover_ != nullptr; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    const kit::ActionTable& actionTable() const override;

private:
    GraphicView* canvasView() const;
    void hostItem(const std::shared_ptr<kit::TouchBarItem>& item, double& x, std::vector<kit::View*>& optional);
    void returnHostedViews();
    void forgetPopoverHosting();
    void layoutRow();

    DravelWindowController* controller_ = nullptr;
    GraphicView* view_ = nullptr;  // the canvas view the bar was made for
    std::unique_ptr<GraphicViewTouchBar> touchBar_;
    HFillView* row_ = nullptr;
    kit::Button* close_ = nullptr;
    kit::TouchBarPopoverItem* popover_ = nullptr;
    std::vector<std::pair<std::shared_ptr<kit::TouchBarItem>, kit::View*>> hosted_;
    std::vector<std::string> shownIds_;
    void* undoObserved_ = nullptr;
};
