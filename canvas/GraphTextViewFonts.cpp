// The canvas text editor's answer to the font panel and the Format menu's
// font items: they change the selected text, or the typing attributes at an
// insertion point, as any text editor does.

#include "canvas/GraphTextView.h"

#include "foundation/Strings.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"
#include "kit/Menu.h"

namespace {

// An unset style and a stored None count alike as not underlined, so the toggle below turns either
// into a single underline. The strikethrough test follows the same rule.
bool isUnderlined(const draw::TextAttributes& a) {
    return a.underlineStyle && *a.underlineStyle != draw::UnderlineStyle::None;
}
bool isStruckThrough(const draw::TextAttributes& a) {
    return a.strikethroughStyle && *a.strikethroughStyle != draw::UnderlineStyle::None;
}
// A width of any sign counts as an outline; only an unset or zero width does not.
bool isOutlined(const draw::TextAttributes& a) { return a.strokeWidth && *a.strokeWidth != 0; }

// The attributes a query examines: the selection's first character, or the
// typing attributes at an insertion point.
draw::TextAttributes examined(const GraphTextView& view) {
    const draw::Range sel = view.kit::TextView::selectedRange();
    const draw::AttributedString& text = view.attributedString();
    // The location test keeps attributesAtIndex from being asked for a character at or past the
    // end of the text.
    if (sel.empty() || sel.location >= text.length()) return view.typingAttributes();
    return text.attributesAtIndex(sel.location);
}

// Whether any font of the selection (at an insertion point, the typing
// attributes' font) has the trait.
bool anyFont(const GraphTextView& view, bool (draw::Font::*trait)() const) {
    // The qualified call asks kit::TextView itself, so an override of selectedRange in a derived
    // class has no say here.
    const draw::Range sel = view.kit::TextView::selectedRange();
    if (sel.empty()) return (view.typingAttributes().fontOrDefault().*trait)();
    bool found = false;
    view.attributedString().enumerateRuns(sel, [&](const draw::TextAttributes& a, draw::Range) {
        // The enumeration is not stopped at the first match; the flag only spares the later runs
        // the trait call.
        if (!found && (a.fontOrDefault().*trait)()) found = true;
    });
    return found;
}

}  // namespace

// The font, style and text colour commands below all go through here, so the beep for text that
// can't be edited and the split between typing attributes and selection are decided once.
void GraphTextView::changeSelectionOrTypingAttributes(const char* actionName,
                                                      const std::function<void(draw::TextAttributes&)>& change) {
    if (!isEditable()) return kit::Application::shared().beep();
    const draw::Range sel = kit::TextView::selectedRange();
    if (sel.empty()) {
        // The change works on a copy, which takes effect only when handed back. Nothing in the
        // text changes, so the action name goes unused on this path.
        draw::TextAttributes typing = typingAttributes();
        change(typing);
        setTypingAttributes(typing);
        return;
    }
    changeAttributesInRanges(
        {sel}, [&change](draw::TextAttributes& a, std::size_t) { change(a); },
        fnd::localizedString(actionName, "UndoStrings").c_str());
}

// The answers come from the same queries the actions use, so an item's state agrees with what
// choosing it does. With only the second of two selected characters bold, bold: reports on; with
// only the second underlined, underline: reports off. Other selectors get no answer.
std::optional<bool> GraphTextView::fontItemState(kit::Selector action) const {
    if (action == kit::Selector("underline:")) return isUnderlined(examined(*this));
    if (action == kit::Selector("strikeThrough:")) return isStruckThrough(examined(*this));
    if (action == kit::Selector("outline:")) return isOutlined(examined(*this));
    if (action == kit::Selector("bold:")) return anyFont(*this, &draw::Font::isBold);
    if (action == kit::Selector("italicize:")) return anyFont(*this, &draw::Font::isItalic);
    return std::nullopt;
}

void GraphTextView::underline(kit::Object*) {
    // Read once before the change, so a mixed selection goes one way as a whole; testing inside
    // the callback would flip each part separately.
    const bool on = isUnderlined(examined(*this));
    changeSelectionOrTypingAttributes("Set Underline", [on](draw::TextAttributes& a) {
        // Turning it off removes the attribute instead of storing None.
        if (on) a.underlineStyle.reset();
        else a.underlineStyle = draw::UnderlineStyle::Single;
    });
}

void GraphTextView::strikeThrough(kit::Object*) {
    const bool on = isStruckThrough(examined(*this));
    changeSelectionOrTypingAttributes("Set StrikeThrough", [on](draw::TextAttributes& a) {
        if (on) a.strikethroughStyle.reset();
        else a.strikethroughStyle = draw::UnderlineStyle::Single;
    });
}

void GraphTextView::outline(kit::Object*) {
    const bool on = isOutlined(examined(*this));
    changeSelectionOrTypingAttributes("Set Outline", [on](draw::TextAttributes& a) {
        // The earlier width is not remembered: text outlined at 1.5 loses its outline, and the
        // next toggle gives it 3.0.
        if (on) a.strokeWidth.reset();
        else a.strokeWidth = 3.0;
    });
}

void GraphTextView::bold(kit::Object*) {
    // One bold font in the selection is enough to make this a removal: a mixed selection first
    // loses bold everywhere, and a second call sets it everywhere.
    const bool set = !anyFont(*this, &draw::Font::isBold);
    changeSelectionOrTypingAttributes("Set Bold",
                            [set](draw::TextAttributes& a) { a.font = a.fontOrDefault().withBold(set); });
}

void GraphTextView::italicize(kit::Object*) {
    const bool set = !anyFont(*this, &draw::Font::isItalic);
    changeSelectionOrTypingAttributes("Set Italicize",
                            [set](draw::TextAttributes& a) { a.font = a.fontOrDefault().withItalic(set); });
}

void GraphTextView::increaseFontSize(kit::Object*) {
    changeSelectionOrTypingAttributes("Increase Font Size", [](draw::TextAttributes& a) {
        const draw::Font f = a.fontOrDefault();
        // The step is taken from each font's own size, so 12 and 18 in one selection become 13 and
        // 19 and stay different.
        a.font = f.withSize(f.pointSize() + 1);
    });
}

void GraphTextView::decreaseFontSize(kit::Object*) {
    changeSelectionOrTypingAttributes("Decrease Font Size", [](draw::TextAttributes& a) {
        const draw::Font f = a.fontOrDefault();
        // Size 2 goes down to 1, and a font at 1 or less is left as it is.
        if (f.pointSize() > 1) a.font = f.withSize(f.pointSize() - 1);
    });
}

void GraphTextView::changeFont(kit::Object* sender) {
    auto* manager = dynamic_cast<kit::FontManager*>(sender);
    // A null sender or one of another type also ends here, with no beep and no change.
    if (!manager) return;
    changeSelectionOrTypingAttributes("Set Font",
                            [manager](draw::TextAttributes& a) { a.font = manager->convertFont(a.fontOrDefault()); });
}

void GraphTextView::changeAttributes(kit::Object* sender) {
    auto* converter = dynamic_cast<kit::FontAttributeConverter*>(sender);
    if (!converter) return;
    // The converter's result replaces the whole attribute set, so it can alter more than the font.
    changeSelectionOrTypingAttributes("Set Font",
                            [converter](draw::TextAttributes& a) { a = converter->convertAttributes(a); });
}

void GraphTextView::changeFontColor(kit::Object* sender) {
    auto* well = dynamic_cast<kit::ColorWell*>(sender);
    if (!well) return;
    // Unlike changeColor, this takes the colour straight from the sending well, without consulting
    // the shared panel or the active well rule.
    const draw::Color color = well->color();
    changeSelectionOrTypingAttributes("Set Text Color", [&color](draw::TextAttributes& a) { a.foregroundColor = color; });
}
