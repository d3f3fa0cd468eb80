// The document window and the shared font panel: showing and hiding it, and
// bringing it in step with the window's selection after each inspector update.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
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

namespace {

// Shows in the panel the font and effects of runs (mixed where they
// differ), or fallback for the font when there are none.
void showRunsInFontPanel(kit::FontManager& manager, const std::vector<draw::TextAttributes>& runs,
                         std::optional<draw::Font> font) {
    bool fontMultiple = false;
    draw::TextAttributes attributes;
    bool attributesMultiple = false;
    bool seenColor = false, seenShadow = false, seenUnderline = false, seenStrike = false, seenFont = false;
    std::optional<std::optional<draw::TextShadow>> shadow;
    for (const draw::TextAttributes& a : runs) {
        const draw::Font runFont = a.fontOrDefault();
        if (!seenFont) font = runFont, seenFont = true;
        else if (!fontMultiple && runFont != *font) fontMultiple = true;
        gather(attributes.foregroundColor, seenColor, a.foregroundColorOrDefault(), attributesMultiple);
        gather(shadow, seenShadow, a.shadow, attributesMultiple);
        gather(attributes.underlineStyle, seenUnderline, a.underlineStyle.value_or(draw::UnderlineStyle::None),
               attributesMultiple);
        gather(attributes.strikethroughStyle, seenStrike, a.strikethroughStyle.value_or(draw::UnderlineStyle::None),
               attributesMultiple);
    }
    if (shadow) attributes.shadow = *shadow;
    // From here: no notice of a changed font, which would come back here.
    ZDFontManager::setSelectedFont(manager, font, fontMultiple, true);
    manager.setSelectedAttributes(attributes, attributesMultiple);
}

}  // namespace

void DravelWindowController::updateFontPanel() {
    kit::FontManager& manager = kit::FontManager::shared();
    if (!manager.fontPanel(false)) return;
    GraphicView* gv = graphicView();
    if (GraphTextView* editor = gv ? gv->editorView() : nullptr) {
        // The text being edited: the selected runs, or at a caret the
        // attributes new text takes.
        std::vector<draw::TextAttributes> runs;
        const draw::Range selected = editor->kit::TextView::selectedRange();
        if (selected.empty())
            runs.push_back(editor->typingAttributes());
        else
            editor->attributedString().enumerateRuns(
                selected, [&](const draw::TextAttributes& a, draw::Range) { runs.push_back(a); });
        showRunsInFontPanel(manager, runs, std::nullopt);
        return;
    }

    std::vector<std::shared_ptr<Graphic>> graphics;
    if (ZDSelection* sel = viewModel_ ? viewModel_->currentSelection().get() : nullptr)
        for (const auto& g : sel->selectedGraphics())
            if (g && fontPanelPredicate()(*g)) graphics.push_back(g);

    if (graphics.empty()) {
        ZDFontManager::setSelectedFont(manager, std::nullopt, false, true);
        manager.setSelectedAttributes({}, false);
    }

    std::vector<draw::TextAttributes> runs;
    for (const auto& g : graphics) {
        TextArea* text = g->textArea();
        if (!text) continue;
        for (const auto& run : text->editableContents().runs()) runs.push_back(run.attributes);
    }
    std::optional<draw::Font> font;
    if (runs.empty() && !graphics.empty()) font = FontHelper::defaultFontOfGraphic(*graphics.front());
    showRunsInFontPanel(manager, runs, font);
}
