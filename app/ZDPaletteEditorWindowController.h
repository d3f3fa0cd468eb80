#pragma once
// ZDPaletteEditorWindowController: the document window of a stencil. It shows
// itself only while the stencil is open for editing, so a stencil opened for
// its graphics alone stays without a window, and it offers no commands that
// add canvases.

#include "control.subproj/DravelWindowController.h"

class ZDPaletteEditorWindowController : public DravelWindowController {
public:
    // The identifier under which the document storyboard makes it.
    static constexpr const char* StoryboardIdentifier = "Palette Editor Window Controller";
    static void registerStoryboardController();

    void showWindow(kit::Object* sender) override;
    void synchronizeWindowTitleWithDocumentName() override;
    bool validateMenuItem(kit::MenuItem& item) override;
};
