#pragma once
// TextArea: the text of a solid graphic. It is a component object of its
// graphic (not a graphic on a canvas): it holds the attributed contents and
// lays them out with draw::TextLayout inside the graphic's text rectangle,
// honouring the graphic's text position style (placement, padding, scale,
// wrapping). Coordinates are canvas points, y down, before the graphic's
// rotation (its unrotated geometric bounds).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Geometry.h"
#include "draw/TextLayout.h"
#include "foundation/Value.h"

class SolidGraphic;
class TextArea;
struct ZDDrawingViewProperties;

// The text an editor changes while a text area is being edited. Every change
// shows at once in the graphic (its layout, its size when it fits its text)
// and records nothing for undo: the session is committed as one step when
// it ends. Changes between beginEditing and endEditing are announced once.
// Indexes are UTF-16 units, as in draw::AttributedString.
class TextStorage {
public:
    const draw::AttributedString& attributedString() const;
    std::string string() const { return attributedString().string(); }
    std::size_t length() const { return attributedString().length(); }

    // Ranges are clamped to the text.
    void replaceCharacters(draw::Range range, const draw::AttributedString& replacement);
    // Plain text in the attributes of the first replaced character (or of
    // the one before, or the area's typing attributes in an empty text).
    void replaceCharacters(draw::Range range, std::string_view utf8);
    void setAttributes(const draw::TextAttributes& attributes, draw::Range range);
    // Any other change of the text, made in place.
    void edit(const std::function<void(draw::AttributedString&)>& change);

    void beginEditing();
    void endEditing();

private:
    friend class TextArea;
    explicit TextStorage(TextArea* area) : area_(area) {}
    void changed();
    TextArea* area_;
    int batch_ = 0;
    bool pending_ = false;
};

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

    // Marked when its graphic was just created: the editing that follows is
    // the text's first.
    void setItsMyFirstTimeEditing(bool on) { firstTimeEditing_ = on; }
    bool itsMyFirstTimeEditing() const { return firstTimeEditing_; }

    const draw::AttributedString& contents() const { return contents_; }
    // The contents for editing (a copy the editor may change and give back
    // with setContents).
    draw::AttributedString editableContents() const { return contents_; }
    bool isEmpty() const;
    // Whether the contents hold text tags (found once for each contents).
    bool holdsTags() const;
    // How many text areas alive in the program hold a tag opener ("<%") in
    // their contents; none means no text anywhere can show a tag. Kept as
    // the contents are set, on whichever thread builds the area.
    static std::size_t areasHoldingTagOpener();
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
    // Whether words broken at a line end are hyphenated: every paragraph's
    // style hyphenates (false for no text). Setting it sets every paragraph's
    // style (undoable; an empty text keeps nothing).
    bool allowsHyphenation() const;
    void setAllowsHyphenation(bool on, fnd::UndoManager* undoManager);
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
    // The rectangle the laid-out text occupies (laying it out if need be).
    draw::Rect usedTextRect() const;
    // Where the text leaves its ink in a small picture of the canvas whose
    // device pixels are deviceScale a canvas point, when all its lines are
    // under a device pixel high there: one bar over its lines (canvas
    // points; empty when it leaves none) and the bar's colour, the text's
    // colour at the share of the bar its glyphs cover. Reckoned from its
    // characters and the container's width alone, whether or not the text
    // holds a layout (so that the picture follows the text, not which texts
    // have been laid out), and never laid out. False for a text that draws
    // more than glyphs of one colour, that is turned, or whose lines are a
    // device pixel high or more.
    bool estimatedInk(double deviceScale, draw::Rect& bar, draw::Color& colour) const;
    // Whether the text holds a layout, which usedTextRect then reads
    // without laying the text out.
    bool hasLayout() const { return layout_ != nullptr; }
    // Asks memory ahead for what shareLayoutOf reads of this area as the
    // other, one step at a time once the step before has come in (0: the
    // area, 1: its characters and its layout, 2 to 4: the layout's text, see
    // draw::TextLayout::prefetchText), for walks over thousands of areas.
    void prefetchForSharing(int step) const;
    // The size the text needs at the container's width (or unbounded when
    // not wrapping), before text scale; padding not included.
    draw::Size sizeToFit() const;
    const draw::TextLayout& layout() const;
    // Takes over other's layout when it was made for the text this area
    // shows, at the width this area lays out at now (an area of another
    // copy of the same graphic): the text is not laid out again. Both areas
    // belong to this thread. False when other has no such layout.
    bool takeLayoutFrom(TextArea& other);
    // Shares other's layout on the same terms (an area of a copy of other's
    // graphic, made on this thread): both keep it, and a later change of
    // either text lays that one out again without touching the other.
    bool shareLayoutOf(TextArea& other);
    // What layout() would lay out now, for laying it out on another thread:
    // given when the area has no layout, a text without tags and no editing
    // session (a copy of the area's text); no text otherwise.
    struct LayoutRequest {
        std::shared_ptr<const draw::AttributedString> text;
        double width = 0;  // the container's, in layout units
        double room = -1;  // when a word may not fit: how wide the text may grow
    };
    LayoutRequest layoutRequest() const;
    // Whether layoutRequest() would ask for request now (no layout of the
    // area's own yet, the same text, width and room), without copying the
    // text.
    bool wouldAskFor(const LayoutRequest& request) const;
    struct LaidOut {
        std::shared_ptr<draw::TextLayout> layout;
        double widestWord = -1;  // measured when a word may not fit
    };
    // Lays a request's text out as layout() would, on any thread.
    static LaidOut layOut(const LayoutRequest& request);
    // Takes what layOut made of request as the layout layout() would make,
    // when the area still has none and would still ask the same. The
    // layout's font map belongs to this thread now
    // (draw::FontMap::handOverToThisThread).
    bool takeLayoutMadeFor(const LayoutRequest& request, LaidOut laidOut);
    // What the area's layout draws, for an area of a copy of its graphic
    // on another thread (a render snapshot's): given when the area holds a
    // layout that is current (laid out for the text it shows, at the width
    // and with the room it lays out at now), of a text without tags, with
    // no editing session, that draw::TextLayout::laidOutText gives.
    struct SharedText {
        std::shared_ptr<const draw::LaidOutText> laidOut;
        double base = 0;           // the width before widening for a word
        bool brokeWord = false;    // widened for a word (then the room counts)
        double longestWord = -1;
    };
    std::shared_ptr<const SharedText> sharedText() const;
    // Whether sharedText gives anything (on unless turned off): off, every
    // snapshot lays its texts out itself; for comparisons.
    static void setSharesTexts(bool on);
    // Offers the area what the area of the graphic it was built from draws
    // (sharedText): when it has no layout yet and the one it would make is
    // of the same text (characters and attributes), at the same width and
    // with the same room, its layout draws with it and answers its lines
    // and size from it, laying nothing out for those; any other question
    // lays the text out as ever.
    void offerSharedText(std::shared_ptr<const SharedText> shared);
    // Forgets the layout (after the graphic's bounds or style changed).
    void invalidateLayout();
    // Whether every change of the graphic since its drawingChangeCount was
    // changeCount only moved it: what was made of the graphic then differs
    // from it now only by where it lies (the layout and the room found for
    // it stay through moves: they are in the graphic's own coordinates).
    bool graphicOnlyTranslatedSince(unsigned long changeCount) const;

    // The size the text of a layout needs when it wraps at maxWidth (zero,
    // negative or not finite: one line per paragraph); padding not included.
    static draw::Size sizeRequiredToFit(const draw::TextLayout& layout, double maxWidth);
    // Forgets the widths of words this thread remembers from the texts it
    // laid out (a text whose words were all met before is laid out once,
    // without measuring its words on one line first).
    static void forgetMeasuredWords();
    // A layout of the contents, unbounded, with their text tags resolved or
    // as written; for sizeRequiredToFit.
    draw::TextLayout layoutIntendedForTokensResolved(bool tokensResolved) const;

    // ---- editing -------------------------------------------------------------------
    // One session at a time: beginEditing opens it on the current contents;
    // the editor changes textStorage(); endEditing makes the changed text
    // the contents as one undo step ("Typing"), with the graphic's resize
    // when it fits its text; cancelEditing puts back the text the session
    // began with. While editing, contents() is the text being edited and
    // tags are drawn as written.
    bool isEditing() const { return session_ != nullptr; }
    void beginEditing();
    // Null when not editing.
    TextStorage* textStorage() { return session_ ? &session_->storage : nullptr; }
    // Records the changes made so far as one undo step and goes on editing.
    void commitEditing(fnd::UndoManager* undoManager);
    // Whether the session changed the text since it began or was last committed.
    bool hasUncommittedEdits() const;
    void endEditing(fnd::UndoManager* undoManager);
    void cancelEditing();

    // Caret and selection, for an editor over the graphic. Layout
    // coordinates (as draw::TextLayout's) map to canvas coordinates through
    // the text's place in the graphic, its scale and rotation, and the
    // graphic's transform.
    draw::AffineTransform textTransform() const;
    // The caret before the character at index as a closed outline in canvas
    // coordinates (zero width: a line the height of the caret's line).
    draw::BezierPath caretPath(std::size_t index) const;
    // The selected characters' rectangles, mapped, one closed subpath each.
    draw::BezierPath selectionPath(draw::Range range) const;
    // The canvas rectangle the caret or selection covers (for redisplay).
    draw::Rect caretBounds(std::size_t index) const;
    // The caret position for a canvas point (a click on the text).
    std::size_t characterIndexForPoint(draw::Point canvasPoint) const;

    // ---- text tags -------------------------------------------------------------------
    // The program's answer for a tag: true with the value to show, false to
    // leave the tag as written. Set once by the application when it starts;
    // texts are drawn with it from any thread.
    using TagResolver = std::function<bool(const TextArea& area, const std::string& name, std::string& value)>;
    static void setTagResolver(TagResolver resolver);
    static bool hasTagResolver();
    // The contents with their tags replaced by the resolver's values (for
    // drawing and export); the contents themselves when they hold no tag.
    draw::AttributedString contentsWithTagsResolved() const;
    // What is drawn: the contents with tags resolved, except while editing.
    const draw::AttributedString& displayedContents() const;
    // Asks the resolver again; true when a tag's value changed (the layout
    // is then made again). Drawing does this each time.
    bool refreshTags() const;

    // Whether p (canvas point, in the graphic's unrotated space) falls on
    // the laid-out text.
    bool textHitAtPoint(draw::Point p) const;
    // Whether a canvas point lies on the glyphs themselves: within a line's
    // ascent and descent and inside the box of a character that is not
    // blank. Gaps between lines or words, the room beside a short line and
    // the margin textHitAtPoint allows are not.
    bool textReallyHitAtPoint(draw::Point canvasPoint) const;
    void draw(draw::Context& context, const ZDDrawingViewProperties& properties) const;

    // {"Text": RTF-free attributed-text property list}; see FORMAT.md.
    fnd::Value propertyListRepresentation() const;
    void loadPropertyListRepresentation(const fnd::Value& plist);

    // Attributed strings in property lists (runs with their attributes).
    static fnd::Value attributedStringPropertyList(const draw::AttributedString& text);
    static draw::AttributedString attributedStringFromPropertyList(const fnd::Value& plist);

    // While one of these lives on a thread, the fonts that property lists of
    // texts and font styles name are looked up once each (by name, size,
    // weight and slant) on that thread: a copy of many graphics writes and
    // reads the same few fonts over and over. The installed fonts do not
    // change under it. Without one, every look-up is made afresh.
    class FontLookupsKept {
    public:
        FontLookupsKept();
        ~FontLookupsKept();
        FontLookupsKept(const FontLookupsKept&) = delete;
        FontLookupsKept& operator=(const FontLookupsKept&) = delete;
        // draw::Font's look-ups of the same names, kept while one lives.
        static std::optional<draw::Font> withName(std::string_view name, double pointSize);
        static draw::Font withNameOrFallback(std::string_view name, double pointSize);
        static draw::Font withFamily(std::string_view family, double pointSize, int weight, bool italic);

    private:
        struct Kept;
        // The look-up kept by kind and arguments, made by look when not kept yet.
        template <class Look>
        static std::optional<draw::Font> lookUp(char kind, std::string_view name, double size, int weight, bool italic,
                                                Look&& look);
        FontLookupsKept* outer_;
        std::unique_ptr<Kept> kept_;
    };

private:
    friend class TextStorage;
    struct Session {
        explicit Session(TextArea* area) : storage(area) {}
        TextStorage storage;
        draw::AttributedString original;     // the contents when the session began or last committed
        std::optional<draw::Rect> originalBounds;  // the graphic's, when it fits its text
    };
    void setContentsNoUndo(const draw::AttributedString& text);
    // A direct copy's contents, read back from original's: set as any
    // contents are (no undo), with what original knows of its tags kept
    // when the characters are its own.
    void setCopiedContentsNoUndo(draw::AttributedString&& text, const TextArea& original);
    friend class SolidGraphic;  // a direct copy sets its copy's contents as a read does
    // After the storage changed: the graphic shows it (no undo).
    void storageDidChange();
    void postTextDidChange();
    void forgetLayout() const;
    // Makes layout the area's own, as laid out at base in container c (it
    // is widened when a word breaks), and tells the canvas's index.
    void settleLayout(const draw::Rect& c, double base, std::shared_ptr<draw::TextLayout> layout) const;
    // The natural width of the widest word of the layout's text, in layout units.
    // unbroken: the layout holds each word on one line (its widths are
    // remembered for later texts).
    double longestWordWidth(const draw::TextLayout& layout, bool unbroken) const;
    // The container's width in layout units (UnboundedWidth when not wrapping).
    double baseWrapWidth(const draw::Rect& container) const;
    bool breaksInsideWord(const draw::TextLayout& layout) const;
    // How wide text centred on the container may be, canvas points.
    double roomAcross(const draw::Rect& container) const;
    // Whether the room found is for this container (compared in the
    // graphic's own coordinates) and the graphic's present state.
    bool roomIsFor(const draw::Rect& container) const;
    // Whether other's layout is the one this area would make of text at base.
    bool fitsLayoutOf(const TextArea& other, const draw::AttributedString& text, double base) const;
    SolidGraphic* graphic_;
    draw::AttributedString contents_;
    std::unique_ptr<Session> session_;
    // Tags: whether the contents hold one, and the text with their values.
    mutable int hasTags_ = -1;  // -1 unknown
    bool holdsOpener_ = false;  // counted in areasHoldingTagOpener
    void countOpener();
    mutable std::unique_ptr<draw::AttributedString> resolved_;
    // Shared by the areas of copies of one graphic (shareLayoutOf); then it
    // reads layoutText_, a copy of the text they all show.
    mutable std::shared_ptr<draw::TextLayout> layout_;
    mutable std::shared_ptr<const draw::AttributedString> layoutText_;
    // What the layout draws at one device scale when texts under a pixel
    // are drawn as their ink: made once for the layout, shared with the
    // areas that share it.
    struct Ink;
    mutable std::shared_ptr<const Ink> ink_;
    // Draws the layout as its ink where it is under a device pixel; false
    // (nothing drawn) for any other text.
    bool drawInk(draw::Context& context) const;
    // Offered, not yet taken up (offerSharedText).
    mutable std::shared_ptr<const SharedText> offered_;
    // Takes up what was offered when it fits the container now.
    bool takeOffered(const draw::Rect& c, double base) const;
    mutable double layoutWidth_ = -1;  // the base width the layout was made for
    mutable bool layoutBrokeWord_ = false;
    bool firstTimeEditing_ = false;
    mutable double longestWord_ = -1;
    // roomAcross for the graphic state and container it was found for (the
    // container relative to the graphic's bounds origin).
    mutable double room_ = -1;
    mutable unsigned long roomChangeCount_ = 0;
    mutable draw::Rect roomContainer_;
};
