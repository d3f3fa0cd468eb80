/*
 * Builds a menu of font families from the selected name, the delegate's document fonts and the
 * installed families, and turns a choice into handler calls and the action. rebuildMenu() makes a
 * new menu and refills documentFonts_; chooseItemAtIndex() finds a chosen face by its place among
 * the tagged items, so the items and the vector must keep the same order. selected_ is stored
 * before the handlers run, so a handler that passes the same names back to
 * setSelectedFontFamilyNames() causes no rebuild.
 */
#include "ZorvUI/ZUIFontPopUpButton.h"

#include <algorithm>
#include <set>

#include "draw/Font.h"
#include "kit/Menu.h"

namespace {
// Items that only title a section or hold a family not installed carry this tag.
constexpr long SectionTitleTag = -1;
}  // namespace

ZUIFontPopUpButton::ZUIFontPopUpButton(const draw::Rect& frame) : kit::PopUpButton(frame, false) { rebuildMenu(); }

std::string ZUIFontDescriptor::title() const {
    if (regular || faceName.empty()) return family;
    return family + " " + faceName;
}

const std::vector<std::string>& ZUIFontPopUpButton::installedFamilies() {
    // Filled at the first call, so fonts installed while the program runs are not listed until it
    // starts again.
    static const std::vector<std::string> families = draw::Font::availableFamilies();
    return families;
}

void ZUIFontPopUpButton::rebuildMenu() {
    auto menu = std::make_shared<kit::Menu>();
    menu->setAutoenablesItems(false);
    const auto& installed = installedFamilies();
    // The binary search is right only while the installed families are sorted.
    auto isInstalled = [&](const std::string& f) { return std::binary_search(installed.begin(), installed.end(), f); };
    std::vector<std::string> used;
    documentFonts_.clear();
    if (delegate_) {
        // Faces take precedence: the delegate is asked for plain families only when it reports no
        // faces. Sorting first brings equal entries together, which std::unique needs.
        documentFonts_ = delegate_->documentFontDescriptors();
        std::sort(documentFonts_.begin(), documentFonts_.end());
        documentFonts_.erase(std::unique(documentFonts_.begin(), documentFonts_.end()), documentFonts_.end());
        if (documentFonts_.empty()) used = delegate_->documentFontFamilies();
        else
            for (const auto& d : documentFonts_) used.push_back(d.family);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    // A selected family that is neither installed nor listed as the
    // document's comes first, under its own name.
    if (selected_.size() == 1 && !isInstalled(selected_.front()) &&
        !std::binary_search(used.begin(), used.end(), selected_.front())) {
        kit::MenuItem* item = menu->addItem(selected_.front(), {});
        item->setRepresentedObject(fnd::Value(selected_.front()));
        menu->addSeparator();
    }
    {
        if (!used.empty()) {
            // delegate_ can't be null here, because used is filled only when there is a delegate.
            kit::MenuItem* title = menu->addItem(delegate_->documentFontsTitle(), {});
            title->setEnabled(false);
            title->setTag(SectionTitleTag);
            if (!documentFonts_.empty()) {
                // Each face the document uses; the item's tag finds its font.
                for (std::size_t i = 0; i < documentFonts_.size(); ++i) {
                    kit::MenuItem* item = menu->addItem(documentFonts_[i].title(), {});
                    item->setRepresentedObject(fnd::Value(documentFonts_[i].postScriptName));
                    item->setTag(DocumentFontTag);
                }
            } else {
                for (const std::string& family : used) {
                    kit::MenuItem* item = menu->addItem(family, {});
                    item->setRepresentedObject(fnd::Value(family));
                }
            }
            menu->addSeparator();
        }
    }
    for (const std::string& family : installed) {
        kit::MenuItem* item = menu->addItem(family, {});
        item->setRepresentedObject(fnd::Value(family));
    }
    setMenu(menu);
    // Clears the new menu's selection first, so that with no family or several selected no item
    // shows.
    selectItemAtIndex(-1);
    if (selected_.size() == 1)
        if (kit::MenuItem* item = this->menu()->itemWithTitle(selected_.front())) selectItem(item);
}

// The comparison is by order too: the same names in another order count as a change.
void ZUIFontPopUpButton::setSelectedFontFamilyNames(std::vector<std::string> names) {
    // The menu is made again only when the selection changes (and before it opens).
    if (names == selected_ && numberOfItems() > 0) return;
    selected_ = std::move(names);
    rebuildMenu();
}

void ZUIFontPopUpButton::chooseItemAtIndex(long index) {
    kit::MenuItem* item = itemAtIndex(index);
    if (!item || !item->isEnabled() || item->isSeparatorItem() || item->tag() == SectionTitleTag) return;
    if (item->tag() == DocumentFontTag) {
        // Which of the document's fonts: the items come in their order.
        std::size_t n = 0;
        // Counts the tagged items before the chosen one. With the section title at index 0 and
        // faces from index 1, choosing index 3 counts two and takes documentFonts_[2].
        for (long i = 0; i < index; ++i)
            if (kit::MenuItem* before = itemAtIndex(i); before && before->tag() == DocumentFontTag) ++n;
        if (n >= documentFonts_.size()) return;
        // A copy, because a handler may rebuild the menu, which clears documentFonts_.
        const ZUIFontDescriptor font = documentFonts_[n];
        selected_ = {font.family};
        selectItemAtIndex(index);
        if (fontHandler_) fontHandler_(font);
        else if (handler_) handler_(selected_);
        if (action()) sendAction();
        return;
    }
    const std::string family = item->title();
    selected_ = {family};
    selectItemAtIndex(index);
    if (handler_) handler_(selected_);
    if (action()) sendAction();
}

void ZUIFontPopUpButton::mouseDown(const kit::Event& e) {
    if (!isEnabled()) return;
    // Asks the delegate again just before opening, so the document's section is current.
    rebuildMenu();
    kit::PopUpButton::mouseDown(e);
}
