// The document window and the shared font panel: showing and hiding it, and
// bringing it in step with the window's selection after each inspector update.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "helpers.subproj/FontHelper.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"

namespace {

// The graphics whose text the font panel reflects: solid graphics that are
// not locked (one predicate for the whole process).
const std::function<bool(const Graphic&)>& fontPanelPredicate() {
    static const std::function<bool(const Graphic&)> predicate = [](const Graphic& g) {
        return g.isSolidGraphic() && !g.isLocked();
    };
    return predicate;
}

// Keeps the first value met for an attribute; a later different value marks
// the attributes multiple. A run without the attribute counts as having its
// default (no underline, black text, no shadow), so plain text beside
// underlined text shows as mixed.
template <class T>
void gather(std::optional<T>& stored, bool& seen, const T& value, bool& multiple) {
    if (!seen) {
        stored = value;
        seen = true;
    } else if (!(*stored == value)) {
        multiple = true;
    }
}

}  // namespace

void DravelWindowController::toggleFontPanel(kit::Object* sender) {
    kit::FontManager& manager = kit::FontManager::shared();
    kit::FontPanel* panel = manager.fontPanel(true);
    if (panel->isVisible()) panel->orderOut(sender);
    else manager.orderFrontFontPanel(sender);
}

void DravelWindowController::updateFontPanel() {
    GraphicView* gv = graphicView();
    if (gv && gv->editorView()) return;  // the text editor keeps the panel itself
    kit::FontManager& manager = kit::FontManager::shared();
    if (!manager.fontPanel(false)) return;

    std::vector<std::shared_ptr<Graphic>> graphics;
    if (ZDSelection* sel = viewModel_ ? viewModel_->currentSelection().get() : nullptr)
        for (const auto& g : sel->selectedGraphics())
            if (g && fontPanelPredicate()(*g)) graphics.push_back(g);

    if (graphics.empty()) {
        ZDFontManager::setSelectedFont(manager, std::nullopt, false, true);
        manager.setSelectedAttributes({}, false);
    }

    std::optional<draw::Font> font;
    bool fontMultiple = false;
    draw::TextAttributes attributes;
    bool attributesMultiple = false;
    bool seenColor = false, seenShadow = false, seenUnderline = false, seenStrike = false;
    std::optional<std::optional<draw::TextShadow>> shadow;
    for (const auto& g : graphics) {
        TextArea* text = g->textArea();
        if (!text) continue;
        const draw::AttributedString contents = text->editableContents();
        for (const auto& run : contents.runs()) {
            const draw::TextAttributes& a = run.attributes;
            const draw::Font runFont = a.fontOrDefault();
            if (!font) font = runFont;
            else if (!fontMultiple && runFont != *font) fontMultiple = true;
            gather(attributes.foregroundColor, seenColor, a.foregroundColorOrDefault(), attributesMultiple);
            gather(shadow, seenShadow, a.shadow, attributesMultiple);
            gather(attributes.underlineStyle, seenUnderline, a.underlineStyle.value_or(draw::UnderlineStyle::None),
                   attributesMultiple);
            gather(attributes.strikethroughStyle, seenStrike,
                   a.strikethroughStyle.value_or(draw::UnderlineStyle::None), attributesMultiple);
        }
    }
    if (shadow) attributes.shadow = *shadow;
    if (!font && !graphics.empty()) font = FontHelper::defaultFontOfGraphic(*graphics.front());
    ZDFontManager::setSelectedFont(manager, font, fontMultiple, true);
    manager.setSelectedAttributes(attributes, attributesMultiple);
}
