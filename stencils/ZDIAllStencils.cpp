#include "stencils/ZDIAllStencils.h"

#include "stencils/ZDStencilListView.h"

ZDIAllStencils::ZDIAllStencils() : stencils_(ZDStencilLibrary::installedStencils()) {}

ZDIAllStencils::~ZDIAllStencils() = default;

std::unique_ptr<kit::View> ZDIAllStencils::loadView() {
    auto list = std::make_unique<ZDStencilListView>(draw::Rect{0, 0, PreferredWidth, PreferredHeight});
    list->setStencils(stencils_);
    return list;
}

ZDStencilListView* ZDIAllStencils::listView() { return dynamic_cast<ZDStencilListView*>(view()); }

void ZDIAllStencils::reloadStencils() {
    stencils_ = ZDStencilLibrary::installedStencils();
    if (isViewLoaded())
        if (auto* list = listView()) list->setStencils(stencils_);
}

void ZDIAllStencils::popoverDidClose(kit::Popover& popover) {
    if (popover_ == &popover) popover_ = nullptr;
}
