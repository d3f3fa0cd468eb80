// The document's windows: the front document window, the window sheets go
// on, and the controller printing and export act on.

#include <algorithm>

#include "app/ZDAbstractDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

DravelWindowController* ZDAbstractDocument::frontDravelWindowController() const {
    // The window the user works in, when it shows this document, is in front
    // of the document's others even where the desktop activates without raising.
    if (kit::Application::exists())
        if (kit::Window* main = kit::Application::shared().mainWindow())
            if (auto* controller = dynamic_cast<DravelWindowController*>(main->windowController());
                controller && controller->document() == this && controller->isWindowLoaded() && main->isVisible())
                return controller;
    DravelWindowController* first = nullptr;
    DravelWindowController* front = nullptr;
    long best = -1;
    const std::vector<kit::Window*> order =
        kit::Application::exists() ? kit::Application::shared().orderedWindows() : std::vector<kit::Window*>{};
    for (const auto& wc : windowControllers()) {
        auto* controller = dynamic_cast<DravelWindowController*>(wc.get());
        if (!controller) continue;
        if (!first) first = controller;
        if (!controller->isWindowLoaded()) continue;
        auto it = std::find(order.begin(), order.end(), controller->window());
        if (it == order.end()) continue;
        const long position = it - order.begin();
        if (best < 0 || position < best) {
            best = position;
            front = controller;
        }
    }
    // Windows not on screen have no order: the first one stands in.
    return front ? front : first;
}

kit::Window* ZDAbstractDocument::windowForSheet() const {
    // The window the user works in, when it is one of ours: a sheet there
    // neither raises another window of the document nor covers it.
    if (kit::Application::exists())
        if (kit::Window* main = kit::Application::shared().mainWindow())
            if (auto* controller = dynamic_cast<DravelWindowController*>(main->windowController());
                controller && controller->document() == this && controller->isWindowLoaded())
                return main;
    if (DravelWindowController* front = frontDravelWindowController())
        if (front->isWindowLoaded()) return front->window();
    return kit::Document::windowForSheet();
}

DravelWindowController* ZDAbstractDocument::currentlyActiveController() const {
    // The main window counts only when its controller belongs to this document; while another
    // document's window is main, the front controller is used.
    if (kit::Application::exists())
        if (kit::Window* main = kit::Application::shared().mainWindow())
            if (auto* controller = dynamic_cast<DravelWindowController*>(main->windowController()))
                if (controller->document() == this) return controller;
    return frontDravelWindowController();
}
