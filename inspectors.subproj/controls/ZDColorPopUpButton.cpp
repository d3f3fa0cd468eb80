#include "inspectors.subproj/controls/ZDColorPopUpButton.h"

#include <algorithm>
#include <vector>

#include "canvas/GraphTextView.h"
#include "kit/ColorWell.h"

namespace {

std::vector<ZDColorPopUpButton*>& livePopUps() {
    static std::vector<ZDColorPopUpButton*> list;
    return list;
}

// The canvas text editor asks this before it colours text; installed with
// the first pop-up, so a program without these pop-ups keeps the editor's
// own rule (an active well keeps the colour to itself).
void installTextColorRule() {
    static const bool installed = [] {
        GraphTextView::setActiveColorWellTakesTextColor(
            [](const kit::ColorWell& well) {
                const ZDColorPopUpButton* popUp = ZDColorPopUpButton::popUpOfColorWell(&well);
                return popUp && popUp->isTextColorPopUpButton();
            });
        return true;
    }();
    (void)installed;
}

}  // namespace

ZDColorPopUpButton::ZDColorPopUpButton(const draw::Rect& frame) : ZUIColorWellPopUpButton(frame) {
    installTextColorRule();
    livePopUps().push_back(this);
}

ZDColorPopUpButton::~ZDColorPopUpButton() { std::erase(livePopUps(), this); }

ZDColorPopUpButton* ZDColorPopUpButton::popUpOfColorWell(const kit::ColorWell* well) {
    if (!well) return nullptr;
    for (ZDColorPopUpButton* p : livePopUps())
        if (p->panelColorWell() == well) return p;
    return nullptr;
}
