#pragma once
// SolidGraphic: a graphic with an area: fill, shadow, image fill and text.
// Its outline is the box of its bounds (ShapedGraphic gives it a shape).

#include <memory>
#include <optional>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ZDMagneticGraphic.h"

class ImageReference;

class SolidGraphic : public ZDMagneticGraphic {
public:
    SolidGraphic();
    ~SolidGraphic() override;

    const char* className() const override { return "SolidGraphic"; }
    bool isSolidGraphic() const override { return true; }

    std::shared_ptr<const FillStyleElement> fillStyle() const override { return fill_; }
    std::shared_ptr<const ShadowStyleElement> shadowStyle() const override { return shadow_; }
    std::shared_ptr<const ImageFill> imageFill() const override { return imageFill_; }
    std::shared_ptr<const FontStyleElement> fontStyle() const { return font_; }
    std::shared_ptr<const TextPositionStyle> textPositionStyle() const { return textPosition_; }
    void setFillStyle(std::shared_ptr<const FillStyleElement> fill, fnd::UndoManager* undoManager) override;
    void setShadowStyle(std::shared_ptr<const ShadowStyleElement> shadow, fnd::UndoManager* undoManager) override;
    void setFontStyle(std::shared_ptr<const FontStyleElement> font, fnd::UndoManager* undoManager);
    void setTextPositionStyle(std::shared_ptr<const TextPositionStyle> style, fnd::UndoManager* undoManager);
    void setImageFill(std::shared_ptr<const ImageFill> fill, fnd::UndoManager* undoManager);
    // An image fill of the reference (stretch) or none.
    void setImageReference(std::shared_ptr<ImageReference> reference, fnd::UndoManager* undoManager);
    void setImageSizing(int sizing, fnd::UndoManager* undoManager);
    void setImageOpacity(double opacity, fnd::UndoManager* undoManager);
    void setImageOffset(draw::Point offset, fnd::UndoManager* undoManager);
    void setComputedScale(double scale, fnd::UndoManager* undoManager);
    void setComputedScale(double sx, double sy, fnd::UndoManager* undoManager);
    void setFractionalImageOffset(draw::Point offset, fnd::UndoManager* undoManager);

    // Text placement setters (each replaces the text position style).
    void setTextPlacement(int placement, fnd::UndoManager* undoManager);
    void setAutoWrap(bool on, fnd::UndoManager* undoManager);
    // The side (left and right) padding.
    void setPaddingAroundTextInPixels(double padding, fnd::UndoManager* undoManager);
    double paddingAroundTextInModelPoints() const { return textPosition_->paddings().left; }
    // The top and bottom padding.
    void setVerticalPadding(double padding, fnd::UndoManager* undoManager);
    double verticalPadding() const { return textPosition_->paddings().top; }
    void setTextPaddings(const TextPaddings& paddings, fnd::UndoManager* undoManager);
    // The text's size multiplier (as drawn).
    void setTextScaleFactor(double scale, fnd::UndoManager* undoManager);
    void setTextFlow(int flow, fnd::UndoManager* undoManager);
    int textFlow() const { return textPosition_->textFlow(); }
    void setTextRotation(double degrees, fnd::UndoManager* undoManager);
    double textRotation() const { return textPosition_->textRotation(); }
    // Whether the text turns with the graphic (else its rotation is from the page).
    bool textUseRelativeRotation() const { return textPosition_->relativeRotation(); }
    void setTextUseRelativeRotation(bool on, fnd::UndoManager* undoManager);
    // The rotation the text is drawn at within the graphic's own turned space.
    double effectiveTextRotation() const;
    // The text rectangle's place and size relative to the graphic (see
    // TextPositionStyle): used only when textUseDefaultScale is off.
    bool textUseDefaultScale() const { return textPosition_->useDefaultScale(); }
    void setTextUseDefaultTextScaleAndOffset(bool on, fnd::UndoManager* undoManager);
    draw::Point textOffsetProportionalToGraphicCenter() const { return textPosition_->offsetFromCenter(); }
    void setTextOffsetProportionalToGraphicCenter(draw::Point offset, fnd::UndoManager* undoManager);
    draw::Size textScaleFactor() const { return textPosition_->scaleFactor(); }
    void setTextScaleFactor(draw::Size scale, fnd::UndoManager* undoManager);
    // 0 left, 1 centred, 2 right, 3 justified: the text's (its first
    // paragraph's), or for no text the alignment new text gets.
    int horizontalAlignment() const;
    void setHorizontalAlignment(int alignment, fnd::UndoManager* undoManager);
    static int horizontalAlignmentFromTextAlignment(draw::TextAlignment alignment);
    static draw::TextAlignment textAlignmentFromHorizontalAlignment(int alignment);
    // The text rectangle after the offset, scale and flow are applied (the
    // text area lays out in it, less padding); unrotated canvas space.
    draw::Rect placedTextRect() const;
    // Whether the graphic can grow to fit its text (text flow 2): not while
    // its text follows a line.
    bool fitToTextIsPossible() const;
    // Whether the graphic grows to fit its text (text flow 2).
    bool sizesToFitText() const;
    // Resizes the bounds to the text (keeping the top-left; undoable).
    void sizeToFitText(fnd::UndoManager* undoManager);

    // Fills a path (in the space it is drawn in) as a fill element fills its
    // graphic's box: gradients and textures laid out over `box`, the filter
    // applied to what lies beneath, the blend mode.
    static void drawFill(draw::Context& context, const draw::BezierPath& path, const FillStyleElement& fill,
                         const draw::Rect& box);

    // Text on the outline (text flow 3): where along the outline (0 to 1 by
    // length, from its start) the middle of the text sits; none centres it
    // at the top of the outline.
    std::optional<double> textOnCurvePosition() const { return textOnCurvePosition_; }
    // How the bounds are meant to follow the text: 0 not, 1 in width and
    // height, 2 in height at a fixed width (stored; 0 when a file has none).
    int autosizing() const { return autosizing_; }
    // Values other than 0, 1 and 2 are refused.
    void setAutosizing(int autosizing, fnd::UndoManager* undoManager);
    void setTextOnCurvePosition(std::optional<double> position, fnd::UndoManager* undoManager);
    // The point of the outline (unrotated canvas space) where the text's middle sits.
    draw::Point textOnCurveLocation() const;
    // Puts the text's middle at the outline's point nearest to `location`
    // (unrotated canvas space).
    void setTextOnCurveLocation(draw::Point location, fnd::UndoManager* undoManager);
    // The outline's point (canvas space) nearest to a canvas point: where a
    // drag of the text along the outline puts it.
    draw::Point constrainedLocationForPossibleTextOnCurveLocation(draw::Point point) const;
    // Whether the text follows the outline and a canvas point lies on it.
    bool isTextOnCurveHitAtPoint(draw::Point point) const;

    TextArea* textArea() const override { return text_.get(); }
    // Convenience: the text area's contents / plain text.
    void setTextContents(std::string_view utf8, fnd::UndoManager* undoManager);
    // The rectangle (unrotated canvas space) the text is laid out in, before padding.
    virtual draw::Rect textRect() const;

    std::string displayText() const override;
    draw::Rect drawingBounds() const override;
    draw::Rect drawingBoundsWithoutShadow() const override;
    // The text (HighlightText), else a drawn stroke (HighlightStroke), else the whole.
    int highlightStyleForPoint(draw::Point p) const override;
    void addStylesToDictionary(StyleDictionary& dictionary) const override;
    bool canApplyStyle(std::string_view elementName) const override;
    void applyStyle(const StyleDictionary& dictionary, fnd::UndoManager* undoManager) override;
    bool isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask = SimilarAllStyles) const override;
    void addFillStyles(std::vector<std::shared_ptr<const FillStyleElement>>& out) const override;
    void addEditableText(std::vector<TextArea*>& out) const override;
    // The stroke, fill, shadow, font and text position (the image fill,
    // which refers to an image reference of its document, is not among them).
    HeldStyles heldStyles() const override;
    int adoptEqualStyles(const HeldStyles& styles) override;
    void scaleText(double factor, fnd::UndoManager* undoManager) override;

    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    // Whether p (canvas point) lies within padding of what a sharp mitred
    // corner of the stroke paints beyond the stroke's sides.
    bool isMitreHitByPoint(draw::Point p, double padding) const;
    TextArea* textAreaAtPoint(draw::Point p) const override;
    void drawShadowAtLevel(draw::Context& context, const ZDDrawingViewProperties& properties, int level) const override;
    // A shadow of the inside level, over the fill (outline: the fill's path).
    void drawInsideShadow(draw::Context& context, const draw::BezierPath& outline) const;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

    void resetPath() override;
    void resetPathAfterTranslation() override;
    // The numbers of the path elements of the outlines drawGraphic draws on
    // a target of grid under properties (the fill's and the stroke's
    // together, in increasing order) whose points the snap to pixels moves
    // but which are drawn where the plain outline has them (pathOfTypeOnPixels).
    // The outlines are made as that draw makes them, and kept for it.
    std::vector<std::size_t> outlinePointsKeptPlain(const draw::PixelGrid& grid, const ZDDrawingViewProperties& properties) const;
    // Whether every change of the graphic since its drawingChangeCount was
    // changeCount only moved it: what was made of it then (its outlines, its
    // text's room and layout) differs from it now only by where it lies.
    bool onlyTranslatedSince(unsigned long changeCount) const {
        return translationRun_ && drawingChangeCount() == translatedTo_ && changeCount >= translatedFrom_ &&
               changeCount <= translatedTo_;
    }

protected:
    void setBoundsRaw(const draw::Rect& bounds) override;
    // pathOfType as drawGraphic draws it, kept until the geometry, the
    // stroke, the arguments or (for outlines snapped to pixels) the device
    // transform change. unrotated: the outline in the unrotated space.
    const draw::BezierPath& cachedPathOfType(int type, double lineWidth, const draw::PixelGrid& grid,
                                             double backingScale, double cornerRadius, bool defuzz,
                                             bool unrotated = false) const;
    void forgetOutlines() const;
    // Moves some of the outline's points where they lie, the rest left where
    // they were (a point drag's step): the fill's next outline on the grid
    // of the one before is snapped again only round the moved points, from a
    // memo of the one before (made by that outline where it is long), kept
    // for this change alone: any other change of the graphic drops it.
    template <class Move>
    void movePointsInPlace(Move&& move) {
        std::unique_ptr<SnappedOutlineMemo> memo = std::move(snapMemo_);
        if (!memo) memo = std::make_unique<SnappedOutlineMemo>();
        const unsigned long before = drawingChangeCount();
        move();
        if (drawingChangeCount() == before) return;
        memo->forChange = drawingChangeCount();
        snapMemo_ = std::move(memo);
    }
    // Whether a memo of a snapped outline is held (for tests).
    bool keepsSnappedOutlineMemo() const { return snapMemo_ != nullptr; }
    // Direct copies (GraphicCopies.cpp): the magnetic parts, styles and text.
    bool solidPartsCopyDirectly() const;
    void copySolidPartsInto(SolidGraphic& copy, GraphicCopier& copier, PropertyListImportContext* context) const;
    void drawGraphic(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    draw::Rect drawingBoundsExtras(const draw::Rect& base, bool withShadow = true) const;
    // Whether the drawing bounds are the box's place plus parts of their own
    // (kept through a move: Graphic::keep).
    bool drawingBoundsFollowMoves(bool withShadow) const;

    std::shared_ptr<const FillStyleElement> fill_;
    std::shared_ptr<const ShadowStyleElement> shadow_;
    std::shared_ptr<const ImageFill> imageFill_;
    std::shared_ptr<const FontStyleElement> font_;
    std::shared_ptr<const TextPositionStyle> textPosition_;
    std::unique_ptr<TextArea> text_;

private:
    // Distance along the outline (points) where the text's middle sits.
    double textOnCurveCenterDistance(const draw::BezierPath& outline) const;
    std::optional<double> textOnCurvePosition_;
    int autosizing_ = 0;
    struct Outline;
    // Moves a kept outline to where the graphic lies now when the moved one
    // is, coordinate for coordinate, the one made there; else false.
    bool moveOutline(Outline& outline) const;
    // The fill and the stroke outline (main thread only, like the graphic).
    mutable std::unique_ptr<Outline> outlines_[2];
    // What the fill's outline was snapped from and to (pathOfTypeOnPixels),
    // held only from a point move in place (movePointsInPlace) until any
    // other change: it answers only for the same points on the same grid.
    mutable std::unique_ptr<SnappedOutlineMemo> snapMemo_;
    // The drawing change counts from the start of the latest run of moves
    // to its end (translationRun_: there was one). A move keeps the graphic's
    // own word of it, so what follows moves (the outlines, the text area)
    // is not visited at each one.
    bool translationRun_ = false;
    unsigned long translatedFrom_ = 0, translatedTo_ = 0;
};
