#pragma once
// A window's tool modes for tests of the folders below the window: it
// records what it is asked and answers what the test set.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control.subproj/core/ZDShownObjectSet.h"
#include "control.subproj/core/ZDToolModes.h"
#include "kit/Event.h"

class FakeToolModes : public ZDToolModes {
public:
    // ---- answers
    bool handlesMouseDown = false;
    bool handlesKeys = false;
    ZDTool* current = nullptr;
    ZDTool* last = nullptr;
    std::shared_ptr<Graphic> textPrototype;
    std::optional<draw::Font> defaultFont;
    draw::Color defaultTextColor = draw::Color::blackColor();
    // What an inspecting current tool offers the inspectors.
    std::vector<std::shared_ptr<Graphic>> offered;

    // ---- what was asked, in order ("mouseDown", "keyDown", ...)
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<Graphic>> created;
    std::vector<bool> readOnlyChanges;

    bool mouseDown(const kit::Event&, GraphicView&) override {
        calls.push_back("mouseDown");
        return handlesMouseDown;
    }
    void otherMouseDown(const kit::Event&) override { calls.push_back("otherMouseDown"); }
    bool handleKeyDown(const kit::Event&) override {
        calls.push_back("keyDown");
        return handlesKeys;
    }
    bool handleKeyUp(const kit::Event&) override {
        calls.push_back("keyUp");
        return handlesKeys;
    }
    void flagsChanged(const kit::Event&) override { calls.push_back("flagsChanged"); }
    void mouseExited(const kit::Event&, GraphicView&) override { calls.push_back("mouseExited"); }
    void setCurrentCursor() override { calls.push_back("setCurrentCursor"); }
    ZDTool* currentTool() const override { return current; }
    ZDTool* lastTool() const override { return last; }
    std::shared_ptr<Graphic> textToolPrototype() const override { return textPrototype; }
    std::optional<draw::Font> defaultFontFromTextToolPrototype() const override { return defaultFont; }
    draw::Color defaultTextColorFromTextToolPrototype() const override { return defaultTextColor; }
    void graphicViewDidCreateGraphic(const std::shared_ptr<Graphic>& graphic) override { created.push_back(graphic); }
    void setReadOnly(bool on) override { readOnlyChanges.push_back(on); }
    void switchToActionMode() override { calls.push_back("actionMode"); }
    void switchToSelectionMode() override { calls.push_back("selectionMode"); }
    void addInspectedObjects(ZDShownObjectSet& objects) const override { objects.addGraphics(offered); }
    void invalidate() override { calls.push_back("invalidate"); }

    // ---- what the canvas view asks of the tools
    // The kinds of the current and the previous tool (none: no such tool).
    std::optional<ToolKind> currentKind;
    std::optional<ToolKind> lastKind;
    std::optional<draw::TextAttributes> typingAttributes;
    bool currentToolIs(ToolKind kind) const override { return currentKind == kind; }
    bool lastToolIs(ToolKind kind) const override { return lastKind == kind; }
    std::optional<draw::TextAttributes> currentToolTypingAttributes() const override { return typingAttributes; }
};
