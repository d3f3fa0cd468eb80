#pragma once
// FontHelper: applies the text-attribute commands (font, underline, bold,
// italic, outline, strike-through, size, kerning, capitals) to the text of a
// list of graphics, as one undoable change named from the "UndoStrings"
// table, and answers whether their text has an attribute. The font travels
// between programs on the font pasteboard as RTF of a one-character text.

#include <memory>
#include <optional>
#include <vector>

class Graphic;
class GraphTextView;
namespace draw {
class AttributedString;
class Color;
class Font;
struct Range;
}
namespace fnd {
class UndoManager;
}
namespace kit {
class FontAttributeConverter;
class FontManager;
}

class FontHelper {
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;

    // The font at the start of the first non-empty text, as RTF on the font
    // pasteboard; nothing when no text has a font.
    void copyFontFromGraphics(const Graphics& graphics);
    // The pasteboard's font on every text; nothing without font data.
    void pasteFontToGraphics(const Graphics& graphics, fnd::UndoManager* undoManager);
    // The same for a text being edited: the font at the start of its
    // selection (at an insertion point, of the typing attributes), and the
    // pasted font on its selection (or typing attributes), one step of the
    // editor's undo.
    void copyFontFromEditor(const GraphTextView& editor);
    void pasteFontToEditor(GraphTextView& editor);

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
    // The font panel's font change: groups through their members; each
    // other graphic's font style gets the font the manager converts from the
    // graphic's default font (the manager's selected font when that names no
    // font), and each run of its text the font converted from the run's own,
    // so a change of size keeps the faces and families inside the text.
    void changeFont(const kit::FontManager& manager, const Graphics& graphics, fnd::UndoManager* undoManager);
    // The font panel's effects (underline, strike-through, colours, shadow)
    // converted on every run of every text.
    void changeAttributes(const kit::FontAttributeConverter& converter, const Graphics& graphics,
                          fnd::UndoManager* undoManager);
    // The text colour of every text and of the graphics' font styles.
    void changeColor(const draw::Color& color, const Graphics& graphics, fnd::UndoManager* undoManager);
    // The font named by a graphic's default font information (its font
    // style's, else the application's), none when it names no font.
    static std::optional<draw::Font> defaultFontOfGraphic(const Graphic& graphic);

    // 0 lower case, 1 upper case, 2 small capitals, 3 capitalized, 4 start case.
    void setCapsType(int type, const Graphics& graphics, fnd::UndoManager* undoManager);
    // The same for the selection of a text being edited, one step of the
    // editor's undo; beeps at an insertion point. The selection stays on
    // the changed characters.
    void setCapsType(int type, GraphTextView& editor);
    // The characters of range in that case, with their attributes (small
    // capitals: capitals at four fifths of the size for lower-case
    // letters); words start where they start in the whole text.
    static draw::AttributedString recased(const draw::AttributedString& text, draw::Range range, int type);
    // The first text (of the graphics' non-empty editable texts, in order)
    // that reads as capitalized words answers 4, or in capitals 1; 0 when
    // none does (lower case and mixed text alike).
    int capsTypeForGraphics(const Graphics& graphics) const;

    bool isTextUnderlinedForGraphics(const Graphics& graphics) const;
    bool isTextStrikeThroughForGraphics(const Graphics& graphics) const;
    bool isTextOutlinedForGraphics(const Graphics& graphics) const;
    bool isTextBoldedForGraphics(const Graphics& graphics) const;
    bool isTextItalicsForGraphics(const Graphics& graphics) const;
};
