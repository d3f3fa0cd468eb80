#pragma once
// Document windows and panels. Only document windows carry the menu bar and
// become the main window; Escape that nothing else takes closes a panel.
// A window whose controller has no document is a panel (preferences, the
// shortcut editor, the resource browser); a window without a controller is
// a document window when it is titled and neither a utility, floating nor
// document-modal window, unless it is marked as a panel here.

namespace kit {

class Window;

bool isDocumentWindow(const Window& window);
// For windows without a controller that are panels (the console, pages).
void setWindowIsPanel(Window& window, bool panel = true);

}  // namespace kit
