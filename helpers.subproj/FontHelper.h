#pragma once
// FontHelper: applies the text-attribute commands (font, underline, bold,
// italic, outline, strike-through, size, kerning, capitals) to the text of a
// list of graphics, as one undoable change named from the "UndoStrings"
// table, and answers whether their text has an attribute. The font travels
// between programs on the font pasteboard as RTF of a one-character text.

#include <memory>
#include <vector>

class Graphic;
namespace fnd {
class UndoManager;
}

class FontHelper {
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;

    // The font at the start of the first non-empty text, as RTF on the font
    // pasteboard; nothing when no text has a font.
    void copyFontFromGraphics(const Graphics& graphics);
    // The pasteboard's font on every text; nothing without font data.
    void pasteFontToGraphics(const Graphics& graphics, fnd::UndoManager* undoManager);

    // on: whether the sending item shows the attribute as set (it is then removed).
    void underline(bool on, const Graphics& graphics, fnd::UndoManager* undoManager);
    void strikeThrough(bool on, const Graphics& graphics, fnd::UndoManager* undoManager);
    void bold(const Graphics& graphics, fnd::UndoManager* undoManager);
    void italicize(const Graphics& graphics, fnd::UndoManager* undoManager);
    void outline(const Graphics& graphics, fnd::UndoManager* undoManager);
    void increaseFontSize(const Graphics& graphics, fnd::UndoManager* undoManager);
    void decreaseFontSize(const Graphics& graphics, fnd::UndoManager* undoManager);
    void loosenKerning(const Graphics& graphics, fnd::UndoManager* undoManager);
    void tightenKerning(const Graphics& graphics, fnd::UndoManager* undoManager);
    void turnOffKerning(const Graphics& graphics, fnd::UndoManager* undoManager);
    void useStandardKerning(const Graphics& graphics, fnd::UndoManager* undoManager);
    // 0 lower case, 1 upper case, 2 small capitals, 3 capitalized, 4 start case.
    void setCapsType(int type, const Graphics& graphics, fnd::UndoManager* undoManager);

    bool isTextUnderlinedForGraphics(const Graphics& graphics) const;
    bool isTextStrikeThroughForGraphics(const Graphics& graphics) const;
    bool isTextOutlinedForGraphics(const Graphics& graphics) const;
    bool isTextBoldedForGraphics(const Graphics& graphics) const;
    bool isTextItalicsForGraphics(const Graphics& graphics) const;
};
