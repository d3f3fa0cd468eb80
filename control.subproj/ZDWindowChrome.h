#pragma once
// The document window's own window and view classes.
//
// ZDWindow: the document window. It keeps two focus rules: a view that
// takes focus outside the window controller's remembered key view makes the
// controller forget that view, and while a sheet is attached no text field
// of the window takes focus, nor while the canvas sidebar's outline that the
// current focus concerns refuses it; the outline itself takes focus only
// through the window.
//
// ZDZoomCornerView: the square between the canvas rulers. Clicking it hands
// the press to its client (the canvas view moves the canvas origin); its tool
// tip says so.

#include <memory>
#include <vector>

#include "control.subproj/core/ZDZoomCornerViewClient.h"
#include "foundation/ObserverToken.h"
#include "kit/View.h"
#include "kit/Window.h"

class DravelWindowController;
class ZDCanvasOutlineView;

class ZDWindow : public kit::Window {
public:
    explicit ZDWindow(const draw::Rect& contentRect, unsigned styleMask = kit::WindowStyle::Standard);
    bool makeFirstResponder(kit::Responder* responder) override;
    // Modifier changes also reach the window's strip under the toolbar.
    void sendEvent(const kit::Event& e) override;
    // The strip takes the modifier keys held now: a key released while
    // another window had the keyboard (Alt+Tab, a shortcut that opened a
    // window) came to this one as no event. As the window becomes key and
    // as it resigns key.
    void followModifierKeysHeld();

private:
    ZDCanvasOutlineView* outlineConcernedByFocus(DravelWindowController* controller) const;
    std::vector<fnd::ObserverToken> keyObservers_;
};

class ZDZoomCornerView : public kit::View {
public:
    explicit ZDZoomCornerView(const draw::Rect& frame);
    ZDZoomCornerViewClient* client() const { return client_; }
    void setClient(ZDZoomCornerViewClient* client) { client_ = client; }  // non-owning
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& event) override;
    // The rectangle the corner frames: its bounds with the left edge moved
    // one point outside, so it joins the vertical ruler's edge.
    draw::Rect frameRectangle() const;

private:
    ZDZoomCornerViewClient* client_ = nullptr;
};
