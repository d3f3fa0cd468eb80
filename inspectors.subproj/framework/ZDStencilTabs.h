#pragma once
// ZDStencilTabs: stencil files as tabs of the inspector area, as the tab
// strips see them. A strip's buttons take stencil files dragged from the
// stencil browser; the stencil browser's folder knows the files and their
// pane, and the application hands this to the inspector registry, whose
// strips ask it when their view is made.

class ZDTabbedInspectorView;
class ZIMatrix;

class ZDStencilTabs {
public:
    virtual ~ZDStencilTabs() = default;
    // Lets the strip's buttons take stencil drags: a stencil file dropped on
    // a tab joins it, beside the tabs makes a tab of its own.
    virtual void installDropTarget(ZIMatrix& buttons, ZDTabbedInspectorView& stripView) = 0;

protected:
    ZDStencilTabs() = default;
    ZDStencilTabs(const ZDStencilTabs&) = default;
    ZDStencilTabs& operator=(const ZDStencilTabs&) = default;
};
