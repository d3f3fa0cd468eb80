#pragma once
// ZDZoomCornerViewClient: what the corner view between the rulers hands its
// presses to (the canvas view shown in the scroll view).

namespace kit {
struct Event;
class View;
}

class ZDZoomCornerViewClient {
public:
    virtual ~ZDZoomCornerViewClient() = default;
    // A press in the corner view.
    virtual void cornerViewHandleMouseDown(kit::View& cornerView, const kit::Event& event) = 0;
};
