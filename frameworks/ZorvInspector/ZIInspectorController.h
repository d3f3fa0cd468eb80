#pragma once
// ZIInspectorController: one floating inspector window, a kit utility panel
// at the floating level, made on first use. Subclasses give the window's
// content, its inspector's identifier and configuration.

#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Value.h"

namespace kit {
class View;
class Window;
}
class ZIInspectorGroup;

class ZIInspectorController {
public:
    ZIInspectorController();
    virtual ~ZIInspectorController();
    ZIInspectorController(const ZIInspectorController&) = delete;
    ZIInspectorController& operator=(const ZIInspectorController&) = delete;

    virtual std::string inspectorIdentifier() const = 0;
    // The window's layout as a configuration dictionary.
    virtual fnd::Value configuration() const = 0;

    // The name the window is listed under in the Inspectors menu.
    const std::string& menuName() const { return menuName_; }
    void setMenuName(std::string name);
    // The window's title (the menu name unless a subclass composes one);
    // updateWindowTitle puts it in the title bar again.
    virtual std::string windowTitle() const { return menuName_; }
    void updateWindowTitle();

    kit::Window* window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    bool isVisible() const;
    // Makes the window (when not made) and its content.
    void loadInterface() { window(); }
    void orderFront();
    void orderOut();
    // Shows the window with its top-left corner at the point (screen coordinates).
    void setExpanded(bool expanded, draw::Point topLeft);
    bool isExpanded() const { return expanded_; }

    ZIInspectorGroup* group() const { return group_; }
    void setGroup(ZIInspectorGroup* g) { group_ = g; }

    static constexpr double DefaultWidth = 296;
    static constexpr double DefaultHeight = 360;
    // Where a new window's content starts, in screen coordinates (bottom-left origin).
    static constexpr draw::Rect InitialContentRect{{500, 300}, {DefaultWidth, DefaultHeight}};

protected:
    virtual std::unique_ptr<kit::View> makeContentView(const draw::Rect& bounds) = 0;
    // Called after the window's frame changed size (the content lays out again).
    virtual void windowDidResize() {}

private:
    std::string menuName_;
    std::unique_ptr<kit::Window> window_;
    ZIInspectorGroup* group_ = nullptr;  // non-owning
    bool expanded_ = true;
};

// Controllers that belong together (a window and the windows docked to it).
class ZIInspectorRegistry;
class ZIInspectorGroup {
public:
    ZIInspectorRegistry* inspectorRegistry() const { return registry_; }
    void setInspectorRegistry(ZIInspectorRegistry* r) { registry_ = r; }
    const std::vector<ZIInspectorController*>& controllers() const { return controllers_; }
    void addController(ZIInspectorController* c);
    void removeController(ZIInspectorController* c);
    bool hasPositionedWindows() const { return positioned_; }
    void setHasPositionedWindows() { positioned_ = true; }

private:
    ZIInspectorRegistry* registry_ = nullptr;
    std::vector<ZIInspectorController*> controllers_;
    bool positioned_ = false;
};
