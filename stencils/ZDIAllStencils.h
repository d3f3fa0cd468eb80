#pragma once
// ZDIAllStencils: the browser of every installed stencil (ZDStencilLibrary).
// Its view is the stencil list. It is the content and the delegate of the
// stencils popover, which it is told (setEnclosingPopover), and the content
// of the floating stencil browser window and of the sidebars' stencil views.

#include <memory>
#include <vector>

#include "kit/Popover.h"
#include "kit/ViewController.h"
#include "stencils/ZDStencilLibrary.h"

class ZDStencilListView;

class ZDIAllStencils : public kit::ViewController, public kit::PopoverDelegate {
public:
    ZDIAllStencils();
    ~ZDIAllStencils() override;

    // The popover showing the browser (non-owning), or none.
    kit::Popover* enclosingPopover() const { return popover_; }
    void setEnclosingPopover(kit::Popover* popover) { popover_ = popover; }

    // Reads the installed stencils again.
    void reloadStencils();
    const std::vector<ZDStencilItem>& stencils() const { return stencils_; }
    ZDStencilListView* listView();

    // The size of the browser's view.
    static constexpr double PreferredWidth = 260;
    static constexpr double PreferredHeight = 420;

    // Popover delegate: forgets the popover once it closed.
    void popoverDidClose(kit::Popover& popover) override;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    kit::Popover* popover_ = nullptr;
    std::vector<ZDStencilItem> stencils_;
};
