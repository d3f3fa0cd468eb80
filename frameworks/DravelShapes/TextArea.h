#pragma once
// TextArea: the text of a solid graphic. It is a component object of its
// graphic (not a graphic on a canvas): it holds the attributed contents and
// lays them out with draw::TextLayout inside the graphic's text rectangle,
// honouring the graphic's text position style (placement, padding, scale,
// wrapping). Coordinates are canvas points, y down, before the graphic's
// rotation (its unrotated geometric bounds).

#include <memory>
#include <optional>
#include <string>

#include "draw/AttributedString.h"
#include "draw/Geometry.h"
#include "draw/TextLayout.h"
#include "foundation/Value.h"

class SolidGraphic;
struct ZDDrawingViewProperties;

namespace draw {
class Context;
}
namespace fnd {
class UndoManager;
}

class TextArea {
public:
    explicit TextArea(SolidGraphic* graphic);
    ~TextArea();
    TextArea(const TextArea&) = delete;
    TextArea& operator=(const TextArea&) = delete;

    // The graphic whose text this is (non-owning; the graphic owns the area).
    SolidGraphic* graphic() const { return graphic_; }

    const draw::AttributedString& contents() const { return contents_; }
    // The contents for editing (a copy the editor may change and give back
    // with setContents).
    draw::AttributedString editableContents() const { return contents_; }
    bool isEmpty() const;
    std::string string() const { return contents_.string(); }
    // Undoable; posts the graphic's change notices and TextAreaTextDidChangeNotification.
    void setContents(const draw::AttributedString& text, fnd::UndoManager* undoManager);
    // Plain text in the area's current typing attributes (font and colour of
    // the first character, or the graphic's font style).
    void setTextContents(std::string_view utf8, fnd::UndoManager* undoManager);
    // Sets the font over all the text (the font style's font for new text).
    void setFont(const draw::Font& font, fnd::UndoManager* undoManager);
    void setTextColor(const draw::Color& color, fnd::UndoManager* undoManager);
    void setHorizontalAlignment(draw::TextAlignment alignment, fnd::UndoManager* undoManager);
    // The attributes new text gets.
    draw::TextAttributes typingAttributes() const;
    // The extra space after each line of the first paragraph; none for no text.
    std::optional<double> interLineSpacing() const;
    // Whether the graphic can grow to fit this text (not while it follows a line).
    bool fitToTextIsPossible() const;
    // Multiplies every font size by factor (undoable).
    void scaleText(double factor, fnd::UndoManager* undoManager);

    // The rectangle the text is laid out in (the shape's text rectangle less
    // padding), canvas points.
    draw::Rect textContainerRect() const;
    // The width wrapped text is laid out at, in layout units (before text
    // scale): the container's width, widened to the longest word when that
    // word still fits across the graphic less padding (across its shape at
    // the text's middle when the text is clipped to the shape, else across
    // its bounds), so that a word is only broken when it cannot fit the
    // graphic at all. The text stays centred on the container.
    // UnboundedWidth when not wrapping.
    double wrapWidth() const;
    // The rectangle the laid-out text occupies.
    draw::Rect usedTextRect() const;
    // The size the text needs at the container's width (or unbounded when
    // not wrapping), before text scale; padding not included.
    draw::Size sizeToFit() const;
    const draw::TextLayout& layout() const;
    // Forgets the layout (after the graphic's bounds or style changed).
    void invalidateLayout();

    // Whether p (canvas point, in the graphic's unrotated space) falls on
    // the laid-out text.
    bool textHitAtPoint(draw::Point p) const;
    void draw(draw::Context& context, const ZDDrawingViewProperties& properties) const;

    // {"Text": RTF-free attributed-text property list}; see FORMAT.md.
    fnd::Value propertyListRepresentation() const;
    void loadPropertyListRepresentation(const fnd::Value& plist);

    // Attributed strings in property lists (runs with their attributes).
    static fnd::Value attributedStringPropertyList(const draw::AttributedString& text);
    static draw::AttributedString attributedStringFromPropertyList(const fnd::Value& plist);

private:
    void setContentsNoUndo(const draw::AttributedString& text);
    // The natural width of the widest word, in layout units.
    double longestWordWidth() const;
    // The container's width in layout units (UnboundedWidth when not wrapping).
    double baseWrapWidth(const draw::Rect& container) const;
    bool breaksInsideWord(const draw::TextLayout& layout) const;
    // How wide text centred on the container may be, canvas points.
    double roomAcross(const draw::Rect& container) const;
    SolidGraphic* graphic_;
    draw::AttributedString contents_;
    mutable std::unique_ptr<draw::TextLayout> layout_;
    mutable double layoutWidth_ = -1;  // the base width the layout was made for
    mutable bool layoutBrokeWord_ = false;
    mutable double longestWord_ = -1;
    // roomAcross for the graphic state and container it was found for.
    mutable double room_ = -1;
    mutable unsigned long roomChangeCount_ = 0;
    mutable draw::Rect roomContainer_;
};
