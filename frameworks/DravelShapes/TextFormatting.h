#pragma once
// Character formatting of the text of graphics, as the type inspectors change
// it: a graphic's fonts converted to another family, face or size, its text
// colour, and the kerning, character spacing and line spacing of a text
// area. A graphic's conversions reach every run of its text and its font
// style (the font new text gets); a group converts its members. Each change
// is undoable with the given undo manager and posts the model's notices.
// While a text area is being edited, its text storage takes the change (the
// editing session records it as one step when it ends) and the font style
// is changed with undo as usual.
//
// A font whose family is not installed keeps its stored names: it draws in
// fontconfig's closest match and is written back unchanged.

#include <string>

#include "draw/Color.h"

class Graphic;
class TextArea;
namespace fnd {
class UndoManager;
}

namespace TextFormatting {

void convertContainedFontsToFontFamily(Graphic& graphic, const std::string& family, fnd::UndoManager* undoManager);
// The face is a PostScript name; a run of a family without that face keeps
// its font.
void convertContainedFontsToFontFace(Graphic& graphic, const std::string& postScriptName,
                                     fnd::UndoManager* undoManager);
// Sizes that are not positive and finite change nothing.
void convertContainedFontsToFontSize(Graphic& graphic, double pointSize, fnd::UndoManager* undoManager);
void changeTextColor(Graphic& graphic, const draw::Color& color, fnd::UndoManager* undoManager);

// Kerning over the whole text: standard (no kern attribute), off (kern 0),
// or a character spacing in points (the kern value; 0 turns kerning off).
void useStandardKerning(TextArea& text, fnd::UndoManager* undoManager);
void turnOffKerning(TextArea& text, fnd::UndoManager* undoManager);
void setTracking(TextArea& text, double points, fnd::UndoManager* undoManager);
// The extra space after each line of every paragraph (negative: 0).
void setInterLineSpacing(TextArea& text, double points, fnd::UndoManager* undoManager);

}  // namespace TextFormatting
