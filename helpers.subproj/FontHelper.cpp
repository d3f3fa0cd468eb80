/*
 * Changes the text attributes of graphics, as a rule by copying a text, altering the copy run by
 * run and storing it back when it differs, so unchanged texts stay out of the undo step. Plain
 * commands reach their texts through editableTexts; the font and colour changes walk the shapes
 * with eachTextShape, because they also replace a shape's font style. Bold, italic and outline
 * first ask a query about the texts' first characters and apply one answer everywhere. Case
 * changes are worked out by recased with ICU, for graphics and the text editor alike. The class
 * holds no state between calls.
 */
#include "helpers.subproj/FontHelper.h"

#include <functional>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "ZorvBase/ZBAssertions.h"
#include "draw/AttributedString.h"
#include "draw/RTF.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "canvas/GraphTextView.h"
#include "kit/Application.h"
#include "kit/FontManager.h"
#include "kit/Pasteboard.h"

namespace {

// The pointers are borrowed from the graphics, so the list must not outlive them. Null entries are
// skipped.
std::vector<TextArea*> editableTexts(const FontHelper::Graphics& graphics) {
    std::vector<TextArea*> texts;
    for (const auto& g : graphics)
        if (g) g->addEditableText(texts);
    return texts;
}

void nameAction(fnd::UndoManager* um, const char* name) {
    if (um) um->setActionName(fnd::localizedString(name, "UndoStrings"));
}

// Rewrites the attributes of every run of one text; false when nothing changed.
bool changeRuns(TextArea* text, fnd::UndoManager* um, const std::function<void(draw::TextAttributes&)>& change) {
    draw::AttributedString contents = text->editableContents();
    if (contents.empty()) return false;
    draw::AttributedString changed = contents;
    // The loop reads the runs of the untouched copy while changed is written, and setting
    // attributes moves no characters, so the ranges stay right.
    for (const auto& run : contents.runs()) {
        draw::TextAttributes a = run.attributes;
        change(a);
        changed.setAttributes(a, run.range);
    }
    if (changed == contents) return false;
    text->setContents(changed, um);
    return true;
}

// Rewrites the attributes of every run of every text.
void eachRun(const FontHelper::Graphics& graphics, fnd::UndoManager* um, const char* actionName,
             const std::function<void(draw::TextAttributes&)>& change) {
    for (TextArea* text : editableTexts(graphics)) changeRuns(text, um, change);
    nameAction(um, actionName);
}

// The attributes examined for a query: those of the first character.
bool anyText(const FontHelper::Graphics& graphics, const std::function<bool(const draw::TextAttributes&)>& test) {
    // Texts are asked in order and one match is enough; a text that has the attribute further in
    // than its first character does not count.
    for (TextArea* text : editableTexts(graphics)) {
        if (text->contents().empty()) continue;
        if (test(text->contents().attributesAtIndex(0))) return true;
    }
    return false;
}

icu::UnicodeString unicode(std::u16string_view s) {
    return icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

std::u16string utf16(const icu::UnicodeString& u) {
    // getBuffer need not end in a null character, so the length is passed along.
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

// Where the words of a text begin (a word being letters or digits as the
// locale's word breaks find them, so "don't" and "café" are one word each);
// one flag per UTF-16 unit.
std::vector<bool> wordStarts(const std::u16string& s) {
    std::vector<bool> starts(s.size() + 1, false);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status));
    // Without a break iterator no word start is flagged: recase then lowers everything for type 3
    // and changes nothing for type 4.
    if (U_FAILURE(status) || !words) return starts;
    // The iterator keeps a reference to the string it is given, so it needs this named copy rather
    // than a temporary.
    const icu::UnicodeString text = unicode(s);
    words->setText(text);
    // getRuleStatus describes the stretch that ends at the current boundary, so the flag belongs
    // to from. In "ab cd" the boundaries are 0, 2, 3 and 5; the stretches 0 to 2 and 3 to 5 are
    // words and flag 0 and 3, the space flags nothing.
    int32_t from = words->first();
    for (int32_t to = words->next(); to != icu::BreakIterator::DONE; from = to, to = words->next())
        if (words->getRuleStatus() != UBRK_WORD_NONE) starts[static_cast<std::size_t>(from)] = true;
    return starts;
}

// The characters [from, from + length) of s in another case: 0 lower case,
// 1 capitals, 3 every word capitalized and the rest lowered, 4 every word's
// first letter capitalized and the rest kept. The word starts are those of
// the whole text, so a piece that begins inside a word does not start one.
std::u16string recase(const std::u16string& s, std::size_t from, std::size_t length, int type,
                      const std::vector<bool>& starts) {
    const icu::Locale& locale = icu::Locale::getDefault();
    icu::UnicodeString piece = unicode(std::u16string_view(s).substr(from, length));
    if (type == 0) return utf16(piece.toLower(locale));
    if (type == 1) return utf16(piece.toUpper(locale));
    // Type 2 and unknown numbers come back unchanged; small capitals need attributes as well and
    // are made in recased.
    if (type != 3 && type != 4) return utf16(piece);
    icu::UnicodeString out;
    std::size_t i = 0;
    // Cuts the piece at the word starts, so a segment carries the spaces after its word. "heLLO
    // wORLD" splits into "heLLO " and "wORLD" and becomes "Hello World" for type 3, "HeLLO WORLD"
    // for type 4.
    while (i < length) {
        std::size_t j = i + 1;
        while (j < length && !starts[from + j]) ++j;
        icu::UnicodeString segment = unicode(std::u16string_view(s).substr(from + i, j - i));
        if (starts[from + i]) {
            // Steps over one whole code point, so a letter stored as a surrogate pair is not cut
            // in half.
            const int32_t first = segment.moveIndex32(0, 1);
            icu::UnicodeString head(segment, 0, first);
            icu::UnicodeString rest(segment, first);
            // Title case differs from capitals for some letters: "ß" becomes "Ss" here, not "SS".
            head.toTitle(nullptr, locale, U_TITLECASE_NO_LOWERCASE | U_TITLECASE_NO_BREAK_ADJUSTMENT);
            if (type == 3) rest.toLower(locale);
            out += head;
            out += rest;
        } else {
            // Later segments begin at a flagged start, so just the first can come here, as when a
            // run begins inside a word: with "wo" and "RLD" in different fonts, type 3 gives "Wo"
            // and "rld".
            if (type == 3) segment.toLower(locale);
            out += segment;
        }
        i = j;
    }
    return utf16(out);
}

std::u16string recase(const std::u16string& s, int type) { return recase(s, 0, s.size(), type, wordStarts(s)); }

// Calls fn for every solid graphic with text among the graphics and the
// members of their groups (at any depth).
void eachTextShape(const FontHelper::Graphics& graphics, const std::function<void(SolidGraphic&)>& fn) {
    for (const auto& g : graphics) {
        if (!g) continue;
        if (auto* group = dynamic_cast<Group*>(g.get())) {
            eachTextShape(group->graphics(), fn);
            continue;
        }
        auto* solid = dynamic_cast<SolidGraphic*>(g.get());
        // fn can use textArea() unchecked, because a shape without one is left out here.
        if (solid && solid->textArea()) fn(*solid);
    }
}

}  // namespace

std::optional<draw::Font> FontHelper::defaultFontOfGraphic(const Graphic& graphic) {
    auto* solid = dynamic_cast<const SolidGraphic*>(&graphic);
    if (solid && solid->fontStyle()) return solid->fontStyle()->font();
    const fnd::Value info = defaultFontInfo();
    const fnd::Value& name = info[DravelFontNameKey];
    const fnd::Value& size = info[DravelFontSizeKey];
    if (!name.isString() || name.stringValue().empty() || !size.isNumber()) return std::nullopt;
    const double points = size.realValue(12);
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(points > 0)) return std::nullopt;
    return draw::Font::withName(name.stringValue(), points);
}

void FontHelper::changeFont(const kit::FontManager& manager, const Graphics& graphics, fnd::UndoManager* um) {
    eachTextShape(graphics, [&](SolidGraphic& solid) {
        // Worked out before the style changes, since the style's own font is the first choice.
        // With neither a default nor a selected font the shape is left as it is.
        std::optional<draw::Font> base = defaultFontOfGraphic(solid);
        if (!base) base = manager.selectedFont();
        if (!base) return;
        const draw::Font converted = manager.convertFont(*base);
        auto style = solid.fontStyle() ? solid.fontStyle() : FontStyleElement::defaultFontStyle();
        if (style->font() != converted) solid.setFontStyle(style->styleWithFont(converted), um);
        // Runs without a font of their own draw in the default font: they get the converted one.
        changeRuns(solid.textArea(), um, [&](draw::TextAttributes& a) {
            a.font = a.font ? manager.convertFont(*a.font) : converted;
        });
    });
    nameAction(um, "Set Font");
}

void FontHelper::changeAttributes(const kit::FontAttributeConverter& converter, const Graphics& graphics,
                                  fnd::UndoManager* um) {
    // The converter replaces the whole attribute set of a run; the shape's font style is not
    // touched here, unlike in changeFont and changeColor.
    for (TextArea* text : editableTexts(graphics))
        changeRuns(text, um, [&](draw::TextAttributes& a) { a = converter.convertAttributes(a); });
    nameAction(um, "Set Font");
}

void FontHelper::changeColor(const draw::Color& color, const Graphics& graphics, fnd::UndoManager* um) {
    eachTextShape(graphics, [&](SolidGraphic& solid) {
        auto style = solid.fontStyle() ? solid.fontStyle() : FontStyleElement::defaultFontStyle();
        // The style is updated even when the text is empty, where changeRuns returns without doing
        // anything.
        if (!(style->textColor() == color)) solid.setFontStyle(style->styleWithTextColor(color), um);
        changeRuns(solid.textArea(), um, [&](draw::TextAttributes& a) { a.foregroundColor = color; });
    });
    nameAction(um, "Set Text Color");
}

namespace {

void putFontOnPasteboard(const draw::Font& font) {
    draw::TextAttributes a;
    a.font = font;
    auto& board = kit::Pasteboard::withName(kit::PasteboardNameFont);
    board.clearContents();
    board.declareTypes({kit::PasteboardTypeRTF}, nullptr);
    board.setData(draw::writeRTF(draw::AttributedString("T", a)), kit::PasteboardTypeRTF);
}

std::optional<draw::Font> fontOnPasteboard() {
    auto& board = kit::Pasteboard::withName(kit::PasteboardNameFont);
    auto data = board.dataForType(kit::PasteboardTypeRTF);
    if (!data) return std::nullopt;
    auto text = draw::readRTF(*data);
    // Absent data is an ordinary reason to have no font; data that cannot be read, is empty or
    // starts without a font also reaches the assertion.
    if (!text.ok() || text->empty() || !text->attributesAtIndex(0).font) {
        NOTREACHED();
        return std::nullopt;
    }
    return *text->attributesAtIndex(0).font;
}

}  // namespace

void FontHelper::copyFontFromGraphics(const Graphics& graphics) {
    for (TextArea* text : editableTexts(graphics)) {
        const draw::AttributedString& contents = text->contents();
        if (contents.empty()) continue;
        const auto& font = contents.attributesAtIndex(0).font;
        // A text that starts without a font is passed over for the next one; if none has a font,
        // the pasteboard keeps what it held.
        if (!font) continue;
        putFontOnPasteboard(*font);
        return;
    }
}

void FontHelper::pasteFontToGraphics(const Graphics& graphics, fnd::UndoManager* um) {
    const std::optional<draw::Font> font = fontOnPasteboard();
    if (!font) return;
    for (TextArea* t : editableTexts(graphics)) t->setFont(*font, um);
    nameAction(um, "Paste Font");
}

void FontHelper::copyFontFromEditor(const GraphTextView& editor) {
    const draw::Range sel = editor.kit::TextView::selectedRange();
    const draw::AttributedString& text = editor.attributedString();
    // The typing attributes stand in at an insertion point and when the selection starts at or
    // past the end, where there is no character to take attributes from.
    const draw::TextAttributes a = sel.empty() || sel.location >= text.length() ? editor.typingAttributes()
                                                                                : text.attributesAtIndex(sel.location);
    putFontOnPasteboard(a.fontOrDefault());
}

void FontHelper::pasteFontToEditor(GraphTextView& editor) {
    const std::optional<draw::Font> font = fontOnPasteboard();
    if (!font) return;
    editor.changeSelectionOrTypingAttributes("Paste Font", [&font](draw::TextAttributes& a) { a.font = *font; });
}

void FontHelper::underline(bool on, const Graphics& graphics, fnd::UndoManager* um) {
    eachRun(graphics, um, "Set Underline", [on](draw::TextAttributes& a) {
        // on is the state before the command. Removing clears the attribute instead of storing
        // UnderlineStyle::None; the query treats both as not underlined.
        if (on) a.underlineStyle.reset();
        else a.underlineStyle = draw::UnderlineStyle::Single;
    });
}

void FontHelper::strikeThrough(bool on, const Graphics& graphics, fnd::UndoManager* um) {
    eachRun(graphics, um, "Set StrikeThrough", [on](draw::TextAttributes& a) {
        if (on) a.strikethroughStyle.reset();
        else a.strikethroughStyle = draw::UnderlineStyle::Single;
    });
}

void FontHelper::bold(const Graphics& graphics, fnd::UndoManager* um) {
    // Asked once, before the first change, so that mixed texts end up alike: if one text starts
    // bold and another plain, set is false and both become plain. A run without a font counts as
    // not bold and receives an explicit font either way.
    const bool set = !isTextBoldedForGraphics(graphics);
    eachRun(graphics, um, "Set Bold", [set](draw::TextAttributes& a) { a.font = a.fontOrDefault().withBold(set); });
}

void FontHelper::italicize(const Graphics& graphics, fnd::UndoManager* um) {
    const bool set = !isTextItalicsForGraphics(graphics);
    eachRun(graphics, um, "Set Italicize", [set](draw::TextAttributes& a) { a.font = a.fontOrDefault().withItalic(set); });
}

void FontHelper::outline(const Graphics& graphics, fnd::UndoManager* um) {
    const bool set = !isTextOutlinedForGraphics(graphics);
    eachRun(graphics, um, "Set Outline", [set](draw::TextAttributes& a) {
        if (set) a.strokeWidth = 3.0;
        else a.strokeWidth.reset();
    });
}

void FontHelper::increaseFontSize(const Graphics& graphics, fnd::UndoManager* um) {
    eachRun(graphics, um, "Increase Font Size", [](draw::TextAttributes& a) {
        const draw::Font f = a.fontOrDefault();
        a.font = f.withSize(f.pointSize() + 1);
    });
}

void FontHelper::decreaseFontSize(const Graphics& graphics, fnd::UndoManager* um) {
    eachRun(graphics, um, "Decrease Font Size", [](draw::TextAttributes& a) {
        const draw::Font f = a.fontOrDefault();
        // The test keeps sizes above zero: 1.5 becomes 0.5 and then stays, as does 1.
        if (f.pointSize() > 1) a.font = f.withSize(f.pointSize() - 1);
    });
}

void FontHelper::loosenKerning(const Graphics& graphics, fnd::UndoManager* um) {
    // A run without kerning starts from 0, so the first step stores 1.
    eachRun(graphics, um, "Loosen Kerning", [](draw::TextAttributes& a) { a.kerning = a.kerning.value_or(0) + 1; });
}

void FontHelper::tightenKerning(const Graphics& graphics, fnd::UndoManager* um) {
    eachRun(graphics, um, "Tighten Kerning", [](draw::TextAttributes& a) { a.kerning = a.kerning.value_or(0) - 1; });
}

void FontHelper::turnOffKerning(const Graphics& graphics, fnd::UndoManager* um) {
    // A stored zero, in contrast to useStandardKerning, which removes the attribute.
    eachRun(graphics, um, "Turn Off Kerning", [](draw::TextAttributes& a) { a.kerning = 0.0; });
}

void FontHelper::useStandardKerning(const Graphics& graphics, fnd::UndoManager* um) {
    eachRun(graphics, um, "Use Standard Kerning", [](draw::TextAttributes& a) { a.kerning.reset(); });
}

draw::AttributedString FontHelper::recased(const draw::AttributedString& text, draw::Range range, int type) {
    const std::u16string& whole = text.utf16();
    // The location is limited first, so the subtraction below cannot wrap: on ten characters {8,
    // 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
    range.location = std::min(range.location, whole.size());
    range.length = std::min(range.length, whole.size() - range.location);
    draw::AttributedString changed = text.substring(range);
    // A copy of the runs, taken before the edits; their ranges count from the start of changed, so
    // range.location is added to index whole.
    const std::vector<draw::AttributedString::Run> runs = changed.runs();
    // From the last run to the first, so that a character whose other case
    // is longer ("ß" in capitals is "SS") moves none still to come.
    if (type == 2) {
        // Small capitals: capitals at four fifths of the size for the lower-case letters.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const std::size_t first = range.location + run->range.location;
            std::size_t end = first + run->range.length;
            while (end > first) {
                std::size_t begin = end - 1;
                // Joins the halves of a surrogate pair but does not reach back past the start of
                // the run.
                if (begin > first && U16_IS_TRAIL(whole[begin]) && U16_IS_LEAD(whole[begin - 1])) --begin;
                UChar32 c = 0;
                U16_GET(whole.data(), 0, begin, whole.size(), c);
                if (u_isULowercase(c)) {
                    draw::TextAttributes a = run->attributes;
                    const draw::Font f = a.fontOrDefault();
                    a.font = f.withSize(f.pointSize() * 0.8);
                    icu::UnicodeString upper(c);
                    upper.toUpper(icu::Locale::getDefault());
                    // Positions in whole become positions in changed by taking range.location off.
                    // "Abß" at 10 points: "ß" turns into "SS" at 8, then "b" into "B" at 8, while
                    // "A" keeps 10.
                    changed.replaceCharacters({begin - range.location, end - begin},
                                              draw::AttributedString(utf16(upper), a));
                }
                end = begin;
            }
        }
    } else {
        const std::vector<bool> starts = wordStarts(whole);
        for (auto run = runs.rbegin(); run != runs.rend(); ++run)
            changed.replaceCharacters(
                run->range, draw::AttributedString(recase(whole, range.location + run->range.location,
                                                          run->range.length, type, starts),
                                                   run->attributes));
    }
    // This is the recased range alone; the callers put it back into the text.
    return changed;
}

namespace {
// The undo steps of the Capitalization items, by caps type; none outside
// the table.
const char* capsActionName(int type) {
    static const char* const names[] = {"Make Lower Case", "Make Upper Case", "Set Small Caps", "Capitalize",
                                        "Set Start Case"};
    return type >= 0 && type <= 4 ? names[type] : nullptr;
}
}  // namespace

void FontHelper::setCapsType(int type, const Graphics& graphics, fnd::UndoManager* um) {
    // A type outside the table still goes to every text, which keeps it as
    // it is; only the undo step is left unnamed.
    const char* const name = capsActionName(type);
    if (!name) NOTREACHED();
    for (TextArea* text : editableTexts(graphics)) {
        const draw::AttributedString contents = text->editableContents();
        if (contents.empty()) continue;
        const draw::AttributedString changed = recased(contents, {0, contents.length()}, type);
        if (changed != contents) text->setContents(changed, um);
    }
    if (name) nameAction(um, name);
}

void FontHelper::setCapsType(int type, GraphTextView& editor) {
    const draw::Range sel = editor.kit::TextView::selectedRange();
    if (sel.empty()) return kit::Application::shared().beep();
    const draw::AttributedString changed = recased(editor.attributedString(), sel, type);
    // An unchanged selection makes no undo step. This also covers a type outside the table, whose
    // null name therefore goes no further.
    if (changed == editor.attributedString().substring(sel)) return;
    if (!editor.replaceCharactersInRange(sel, changed, capsActionName(type))) return;
    // The new length can differ from the old: "straße" has six characters, "STRASSE" seven.
    editor.kit::TextView::setSelectedRange({sel.location, changed.length()});
}

int FontHelper::capsTypeForGraphics(const Graphics& graphics) const {
    for (TextArea* text : editableTexts(graphics)) {
        if (text->isEmpty()) continue;
        const std::u16string s = text->editableContents().utf16();
        if (s.empty()) continue;
        // The order decides for texts that fit both: "A" or "123" answers 4. "HELLO" fails here
        // because type 3 makes it "Hello", then answers 1.
        if (s == recase(s, 3)) return 4;
        if (s == recase(s, 1)) return 1;
    }
    return 0;
}

bool FontHelper::isTextUnderlinedForGraphics(const Graphics& graphics) const {
    return anyText(graphics, [](const draw::TextAttributes& a) {
        return a.underlineStyle && *a.underlineStyle != draw::UnderlineStyle::None;
    });
}
bool FontHelper::isTextStrikeThroughForGraphics(const Graphics& graphics) const {
    return anyText(graphics, [](const draw::TextAttributes& a) {
        return a.strikethroughStyle && *a.strikethroughStyle != draw::UnderlineStyle::None;
    });
}
bool FontHelper::isTextOutlinedForGraphics(const Graphics& graphics) const {
    return anyText(graphics, [](const draw::TextAttributes& a) { return a.strokeWidth && *a.strokeWidth != 0; });
}
bool FontHelper::isTextBoldedForGraphics(const Graphics& graphics) const {
    return anyText(graphics, [](const draw::TextAttributes& a) { return a.font && a.font->isBold(); });
}
bool FontHelper::isTextItalicsForGraphics(const Graphics& graphics) const {
    return anyText(graphics, [](const draw::TextAttributes& a) { return a.font && a.font->isItalic(); });
}
