#include "DravelShapes/SolidGraphic.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/GraphicExactMoves.h"
#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/StrokeDrawing.h"
#include "DravelShapes/TextOnPath.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextFitting.h"
#include "DravelShapes/ZDPropertyValueSupport.h"
#include "draw/BackdropFilter.h"
#include "draw/Context.h"
#include "draw/Gradient.h"
#include "foundation/UndoManager.h"

SolidGraphic::SolidGraphic()
    : fill_(FillStyleElement::defaultFill()),
      font_(FontStyleElement::defaultFontStyle()),
      textPosition_(TextPositionStyle::defaultTextPosition()),
      text_(std::make_unique<TextArea>(this)) {}

// Kept out of line because deleting through the unique_ptr members needs complete types, and
// TextArea's is included here.
SolidGraphic::~SolidGraphic() = default;

template <class T>
static bool sameStyle(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return stylesEqual(a, b);
}

void SolidGraphic::setFillStyle(std::shared_ptr<const FillStyleElement> fill, fnd::UndoManager* undoManager) {
    if (sameStyle(fill, fill_)) return;
    if (undoManager) {
        auto old = fill_;
        registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setFillStyle(old, undoManager); });
    }
    willChange();
    fill_ = std::move(fill);
    didChange(GraphicChangeStyle);
}

void SolidGraphic::setShadowStyle(std::shared_ptr<const ShadowStyleElement> shadow, fnd::UndoManager* undoManager) {
    if (sameStyle(shadow, shadow_)) return;
    auto old = shadow_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setShadowStyle(old, undoManager); });
    willChange();
    shadow_ = std::move(shadow);
    didChange(GraphicChangeStyle);
}

void SolidGraphic::setFontStyle(std::shared_ptr<const FontStyleElement> font, fnd::UndoManager* undoManager) {
    if (sameStyle(font, font_)) return;
    auto old = font_;
    // The cast to SolidGraphic relies on the inverse being run on the graphic that registered it.
    // setFillStyle needs no cast, as Graphic has that setter itself.
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<SolidGraphic&>(g).setFontStyle(old, undoManager); });
    willChange();
    font_ = std::move(font);
    didChange(GraphicChangeText);
}

void SolidGraphic::setTextPositionStyle(std::shared_ptr<const TextPositionStyle> style, fnd::UndoManager* undoManager) {
    if (!style) style = TextPositionStyle::defaultTextPosition();
    if (sameStyle(style, textPosition_)) return;
    if (undoManager) {
        auto old = textPosition_;
        registerUndo(undoManager, [old, undoManager](Graphic& g) {
            static_cast<SolidGraphic&>(g).setTextPositionStyle(old, undoManager);
        });
    }
    willChange();
    textPosition_ = std::move(style);
    if (text_) text_->invalidateLayout();
    didChange(GraphicChangeText);
    if (sizesToFitText()) sizeToFitText(undoManager);
}

void SolidGraphic::setImageFill(std::shared_ptr<const ImageFill> fill, fnd::UndoManager* undoManager) {
    // Turning an empty fill into null first makes setting one on a graphic without an image
    // compare equal below, so nothing is registered.
    if (fill && fill->isEmpty()) fill = nullptr;
    if (fill == imageFill_ || (fill && imageFill_ && fill->isEqualToImageFill(*imageFill_))) return;
    auto old = imageFill_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<SolidGraphic&>(g).setImageFill(old, undoManager); });
    willChange();
    imageFill_ = std::move(fill);
    didChange(GraphicChangeStyle);
}

void SolidGraphic::setImageReference(std::shared_ptr<ImageReference> reference, fnd::UndoManager* undoManager) {
    if (!reference) { setImageFill(nullptr, undoManager); return; }
    // An existing fill is asked for a copy with the new image, so sizing, opacity and offset need
    // not be set again; without one a fresh fill is made.
    if (imageFill_) setImageFill(imageFill_->fillWithImageReference(std::move(reference)), undoManager);
    else setImageFill(std::make_shared<const ImageFill>(std::move(reference)), undoManager);
}

void SolidGraphic::setImageSizing(int sizing, fnd::UndoManager* undoManager) {
    // The fill is const, so a changed copy goes through setImageFill, which brings the comparison
    // and the undo step. Without an image this does nothing, and the same holds for the setters
    // below.
    if (imageFill_) setImageFill(imageFill_->fillWithImageSizing(sizing), undoManager);
}
void SolidGraphic::setImageOpacity(double opacity, fnd::UndoManager* undoManager) {
    if (imageFill_) setImageFill(imageFill_->fillWithImageOpacity(opacity), undoManager);
}
void SolidGraphic::setImageOffset(draw::Point offset, fnd::UndoManager* undoManager) {
    if (imageFill_) setImageFill(imageFill_->fillWithImageOffset(offset), undoManager);
}
void SolidGraphic::setComputedScale(double scale, fnd::UndoManager* undoManager) {
    if (imageFill_) setImageFill(imageFill_->fillWithComputedScale(scale), undoManager);
}
void SolidGraphic::setComputedScale(double sx, double sy, fnd::UndoManager* undoManager) {
    if (imageFill_) setImageFill(imageFill_->fillWithComputedScale(sx, sy), undoManager);
}
void SolidGraphic::setFractionalImageOffset(draw::Point offset, fnd::UndoManager* undoManager) {
    if (imageFill_) setImageFill(imageFill_->fillWithFractionalOffset(offset), undoManager);
}

// These setters derive a new style from the present one and leave comparison, undo, relayout and
// resizing to setTextPositionStyle.
void SolidGraphic::setTextPlacement(int p, fnd::UndoManager* um) { setTextPositionStyle(textPosition_->styleWithTextPlacement(p), um); }
void SolidGraphic::setAutoWrap(bool on, fnd::UndoManager* um) { setTextPositionStyle(textPosition_->styleWithAutoWrap(on), um); }
void SolidGraphic::setPaddingAroundTextInPixels(double p, fnd::UndoManager* um) {
    TextPaddings pads = textPosition_->paddings();
    // Left and right change together and the other two stay: paddings of 4, 4 at the sides and 2,
    // 2 above and below become 10, 10 and 2, 2 for a p of 10.
    pads.left = pads.right = p;
    setTextPaddings(pads, um);
}
void SolidGraphic::setVerticalPadding(double p, fnd::UndoManager* um) {
    TextPaddings pads = textPosition_->paddings();
    pads.top = pads.bottom = p;
    setTextPaddings(pads, um);
}
void SolidGraphic::setTextPaddings(const TextPaddings& p, fnd::UndoManager* um) {
    setTextPositionStyle(textPosition_->styleWithPaddings(p), um);
}
void SolidGraphic::setTextUseRelativeRotation(bool on, fnd::UndoManager* um) {
    setTextPositionStyle(textPosition_->styleWithRelativeRotation(on), um);
}
void SolidGraphic::setTextUseDefaultTextScaleAndOffset(bool on, fnd::UndoManager* um) {
    setTextPositionStyle(textPosition_->styleWithUseDefaultScale(on), um);
}
void SolidGraphic::setTextOffsetProportionalToGraphicCenter(draw::Point o, fnd::UndoManager* um) {
    setTextPositionStyle(textPosition_->styleWithOffsetFromCenter(o), um);
}
void SolidGraphic::setTextScaleFactor(draw::Size s, fnd::UndoManager* um) {
    setTextPositionStyle(textPosition_->styleWithScaleFactor(s), um);
}

// The turn to apply to text once the graphic's own turn is in force. Text at 0 set from the page,
// in a graphic turned by 30, answers -30, and the two cancel out on the canvas; with relative
// rotation it answers 0.
double SolidGraphic::effectiveTextRotation() const {
    double r = textPosition_->textRotation();
    // Drawn within the graphic's turned space: undo its turn for text set from the page.
    if (!textPosition_->relativeRotation()) r -= rotation();
    return r;
}

int SolidGraphic::horizontalAlignmentFromTextAlignment(draw::TextAlignment a) {
    switch (a) {
    case draw::TextAlignment::Left:
    // Natural has no code of its own and reads as left, so a round trip through the codes turns
    // Natural into Left.
    case draw::TextAlignment::Natural: return TextPositionStyle::AlignLeft;
    case draw::TextAlignment::Right: return TextPositionStyle::AlignRight;
    case draw::TextAlignment::Justified: return TextPositionStyle::AlignJustified;
    default: return TextPositionStyle::AlignCenter;
    }
}

draw::TextAlignment SolidGraphic::textAlignmentFromHorizontalAlignment(int a) {
    switch (a) {
    case TextPositionStyle::AlignLeft: return draw::TextAlignment::Left;
    case TextPositionStyle::AlignRight: return draw::TextAlignment::Right;
    case TextPositionStyle::AlignJustified: return draw::TextAlignment::Justified;
    default: return draw::TextAlignment::Center;
    }
}

int SolidGraphic::horizontalAlignment() const {
    // The text's own paragraph style wins over the graphic's style, which answers for empty text
    // or text without a paragraph style.
    if (text_ && !text_->isEmpty()) {
        auto a = text_->typingAttributes();
        if (a.paragraphStyle) return horizontalAlignmentFromTextAlignment(a.paragraphStyle->alignment);
    }
    return textPosition_->horizontalAlignment();
}

void SolidGraphic::setHorizontalAlignment(int alignment, fnd::UndoManager* um) {
    // Relies on AlignLeft and AlignJustified being the lowest and highest codes; a value outside
    // them changes nothing.
    if (alignment < TextPositionStyle::AlignLeft || alignment > TextPositionStyle::AlignJustified) return;
    setTextPositionStyle(textPosition_->styleWithHorizontalAlignment(alignment), um);
    // Present text carries its alignment in its paragraphs, and horizontalAlignment reads those
    // first, so changing the style alone would leave the old alignment in force.
    if (text_ && !text_->isEmpty()) text_->setHorizontalAlignment(textAlignmentFromHorizontalAlignment(alignment), um);
}

// The largest rectangle of the box's proportions, centred on it, whose
// corners and side middles lie inside the outline (found by halving).
static draw::Rect inscribedRect(const draw::BezierPath& outline, const draw::Rect& box) {
    // Flattened once, since the probes below are tested against it for up to 21 sizes.
    draw::BezierPath flat = outline.flattened();
    auto inside = [&](double f) {
        double hw = box.width() * f / 2, hh = box.height() * f / 2;
        double cx = box.midX(), cy = box.midY();
        const draw::Point probes[8] = {{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx - hw, cy + hh}, {cx + hw, cy + hh},
                                       {cx, cy - hh},      {cx, cy + hh},      {cx - hw, cy},      {cx + hw, cy}};
        for (auto p : probes)
            if (!flat.containsPoint(p)) return false;
        return true;
    };
    // With the centre outside the outline no rectangle centred there can fit, so the whole box is
    // the answer rather than nothing.
    if (flat.isEmpty() || !flat.containsPoint({box.midX(), box.midY()})) return box;
    double lo = 0, hi = 1;
    // Tested just short of full size, as probes at exactly 1 would fall on the edge of a
    // rectangular outline, where containment is uncertain.
    if (inside(0.999)) return box;
    // lo holds the largest fraction that passed, or 0, and hi one that failed; 20 halvings bring
    // them within a millionth of each other. In a circle 100 across the corners pass up to about
    // 0.707, so the box is inset by about 14.6 on each side.
    for (int i = 0; i < 20; ++i) {
        double mid = (lo + hi) / 2;
        (inside(mid) ? lo : hi) = mid;
    }
    return draw::insetRect(box, box.width() * (1 - lo) / 2, box.height() * (1 - lo) / 2);
}

draw::Rect SolidGraphic::placedTextRect() const {
    draw::Rect r = textRect();
    // Three sources in order of precedence: wrapping text gets the rectangle inscribed in the
    // outline, default scaling gets textRect, and otherwise scale and offset are applied. The last
    // is measured against the bounds, not against textRect.
    if (textPosition_->textFlow() == TextPositionStyle::FlowWrapToShape) return inscribedRect(untransformedPath(), bounds_);
    if (textPosition_->useDefaultScale()) return r;
    draw::Size f = textPosition_->scaleFactor();
    draw::Point o = textPosition_->offsetFromCenter();
    double w = bounds_.width() * f.width, h = bounds_.height() * f.height;
    // Offsets count in half sides from the centre: 1 lies on the right or lower edge. In bounds at
    // x 0, 200 wide, an offset of 0.5 puts the centre at 150.
    double cx = bounds_.midX() + o.x * bounds_.width() / 2, cy = bounds_.midY() + o.y * bounds_.height() / 2;
    return {cx - w / 2, cy - h / 2, w, h};
}

bool SolidGraphic::fitToTextIsPossible() const { return !followsPath(); }
void SolidGraphic::setTextScaleFactor(double s, fnd::UndoManager* um) { setTextPositionStyle(textPosition_->styleWithTextScale(s), um); }
void SolidGraphic::setTextFlow(int f, fnd::UndoManager* um) { setTextPositionStyle(textPosition_->styleWithTextFlow(f), um); }
void SolidGraphic::setTextRotation(double d, fnd::UndoManager* um) { setTextPositionStyle(textPosition_->styleWithTextRotation(d), um); }

bool SolidGraphic::sizesToFitText() const {
    return textPosition_ && textPosition_->textFlow() == TextPositionStyle::FlowResizeToFit && fitToTextIsPossible();
}

draw::Size boundsSizeHoldingText(const SolidGraphic& g, draw::Size s) {
    const TextPositionStyle& position = *g.textPositionStyle();
    const TextPaddings& pad = position.paddings();
    const double scale = position.textScale();
    const draw::Rect b = g.geometricBounds();
    const draw::Rect tr = g.placedTextRect();
    // The text rectangle may be a part of the bounds (shapes): grow the bounds in proportion.
    const double fx = b.width() > 0 && tr.width() > 0 ? b.width() / tr.width() : 1;
    const double fy = b.height() > 0 && tr.height() > 0 ? b.height() / tr.height() : 1;
    const draw::Size least = g.minimumSize();
    return {std::fmax((s.width * scale + pad.left + pad.right) * fx, least.width),
            std::fmax((s.height * scale + pad.top + pad.bottom) * fy, least.height)};
}

void SolidGraphic::sizeToFitText(fnd::UndoManager* undoManager) {
    if (!text_) return;
    draw::Size size = boundsSizeHoldingText(*this, text_->sizeToFit());
    if (textPosition_->autoWrap()) size.width = std::fmax(size.width, bounds_.width());
    setBounds({bounds_.x(), bounds_.y(), size.width, size.height}, undoManager);
}

void sizeToFitTextUnwrapped(SolidGraphic& g, fnd::UndoManager* undoManager) {
    TextArea* text = g.textArea();
    // An empty text keeps its box, so that it stays there to be clicked.
    if (!text || !g.textPositionStyle() || text->contents().empty()) return;
    const draw::Size natural = TextArea::sizeRequiredToFit(text->layout(), draw::TextLayout::UnboundedWidth);
    // A point to spare: laid out again at exactly its own width, a line may
    // still break by rounding.
    const double width = std::ceil(boundsSizeHoldingText(g, natural).width) + 1;
    const draw::Rect b = g.bounds();
    if (std::isfinite(width) && width > 0 && width != b.width()) g.setBounds({b.x(), b.y(), width, b.height()}, undoManager);
    g.sizeToFitText(undoManager);
}

void SolidGraphic::setTextContents(std::string_view utf8, fnd::UndoManager* undoManager) {
    text_->setTextContents(utf8, undoManager);
}

// The plain case uses the whole bounds; ShapedGraphic overrides it with the part its shape sets
// aside for text.
draw::Rect SolidGraphic::textRect() const { return bounds_; }

std::string SolidGraphic::displayText() const { return Graphic::displayText(); }

void SolidGraphic::setBoundsRaw(const draw::Rect& bounds) {
    // The layout is in the graphic's own coordinates: only a new size changes it.
    bool resized = !(bounds.standardized().size == bounds_.size);
    // resized has to be worked out before this call, which replaces bounds_: afterwards the new
    // size would be compared with itself.
    Graphic::setBoundsRaw(bounds);
    if (text_ && resized) text_->invalidateLayout();
}

// ---- outlines ----------------------------------------------------------------------

struct SolidGraphic::Outline {
    // What the outline was made for.
    double lineWidth = 0;
    double backingScale = 0;
    double cornerRadius = 0;
    bool defuzz = false;
    std::shared_ptr<const StrokeStyleElement> stroke;
    draw::Rect bounds;
    double rotation = 0;
    bool flippedH = false;
    bool flippedV = false;
    unsigned long changeCount = 0;
    // Set when the outline was snapped to device pixels (then it holds for
    // that device transform only).
    bool snapped = false;
    draw::PixelGrid grid;
    draw::BezierPath path;
    // The path's elements the snap moves but left where the plain outline has them.
    std::vector<std::size_t> keptPlain;
    std::optional<draw::BezierPath> unrotated;
    // Whether the unrotated outline encloses an area (the text's clip), once asked.
    std::optional<bool> unrotatedEncloses;
    // The enclosed area as measured for it, and whether that answer holds
    // for the outline moved exactly (straight segments only, far from the
    // threshold by more than the sum's rounding).
    double unrotatedArea = 0;
    bool enclosesAnswerMoves = false;
};

void SolidGraphic::forgetOutlines() const {
    outlines_[0].reset();
    outlines_[1].reset();
}

void SolidGraphic::resetPath() {
    forgetOutlines();
    snapMemo_.reset();
    ZDMagneticGraphic::resetPath();
}

void SolidGraphic::resetPathAfterTranslation() {
    // Outlines made since the last change other than a move are kept through
    // it: the next draw moves them where that is exact, else makes them
    // again. A move right after the run's last one goes on with the run; any
    // other change between them has counted without a move and starts a new one.
    const unsigned long before = drawingChangeCount();
    if (!translationRun_ || translatedTo_ != before) translatedFrom_ = before;
    translatedTo_ = before + 1;
    translationRun_ = true;
    snapMemo_.reset();
    ZDMagneticGraphic::resetPathAfterTranslation();
}

static bool hasCurves(const draw::BezierPath& p) {
    for (const auto& e : p.elements())
        if (e.type == draw::PathElementType::CurveTo) return true;
    return false;
}

using exactmoves::movesExactly;
using exactmoves::sumIsExact;

bool SolidGraphic::moveOutline(Outline& o) const {
    // Only outlines whose every coordinate is the place plus a part of the
    // size: unturned, unflipped, not snapped to pixels, without rounded corners.
    if (o.snapped || o.cornerRadius != 0 || o.rotation != 0 || o.flippedH || o.flippedV) return false;
    if (!(o.bounds.size == bounds_.size)) return false;
    const double dx = bounds_.x() - o.bounds.x(), dy = bounds_.y() - o.bounds.y();
    if (!sumIsExact(o.bounds.x(), dx) || !sumIsExact(o.bounds.y(), dy)) return false;
    double extent = 0;
    bool curves = false;
    for (const draw::PathElement& e : o.path.elements()) {
        const int count = e.type == draw::PathElementType::CurveTo ? 3 : 1;
        curves |= count == 3;
        for (int k = 0; k < count; ++k) {
            if (!movesExactly(e.points[k].x, dx) || !movesExactly(e.points[k].y, dy)) return false;
            extent = std::max({extent, std::fabs(e.points[k].x), std::fabs(e.points[k].y),
                               std::fabs(e.points[k].x + dx), std::fabs(e.points[k].y + dy)});
        }
    }
    const draw::AffineTransform move = draw::AffineTransform::translation(dx, dy);
    o.path.transform(move);
    o.bounds = bounds_;
    // Unturned and unflipped, the unrotated outline has the outline's own
    // coordinates (checked above).
    if (o.unrotated) o.unrotated->transform(move);
    // The moved outline of straight segments encloses the same area; its
    // measure differs only by the rounding of the sum of cross products.
    const double rounding = 16.0 * static_cast<double>(o.path.elementCount() + 1) *
                            std::numeric_limits<double>::epsilon() * extent * extent;
    if (!o.enclosesAnswerMoves || curves || std::fabs(o.unrotatedArea - 1e-6) <= 2 * rounding)
        o.unrotatedEncloses.reset();
    return true;
}

const draw::BezierPath& SolidGraphic::cachedPathOfType(int type, double lineWidth, const draw::PixelGrid& grid,
                                                       double backingScale, double cornerRadius, bool defuzz,
                                                       bool unrotated) const {
    std::unique_ptr<Outline>& slot = outlines_[type == 2 ? 1 : 0];
    auto stroke = strokeStyle();
    Outline* o = slot.get();
    const bool made = o && o->lineWidth == lineWidth && o->backingScale == backingScale &&
                      o->cornerRadius == cornerRadius && o->defuzz == defuzz && o->stroke == stroke &&
                      o->rotation == rotation() && o->flippedH == flippedHorizontally() &&
                      o->flippedV == flippedVertically() &&
                      (o->changeCount == drawingChangeCount() || onlyTranslatedSince(o->changeCount)) &&
                      (!o->snapped || o->grid == grid);
    const bool current = made && (o->bounds == bounds_ || moveOutline(*o));
    if (current) o->changeCount = drawingChangeCount();
    if (!current) {
        if (!o) slot = std::make_unique<Outline>();
        o = slot.get();
        o->lineWidth = lineWidth;
        o->backingScale = backingScale;
        o->cornerRadius = cornerRadius;
        o->defuzz = defuzz;
        o->stroke = stroke;
        o->bounds = bounds_;
        o->rotation = rotation();
        o->flippedH = flippedHorizontally();
        o->flippedV = flippedVertically();
        o->changeCount = drawingChangeCount();
        // The stroke's outline snapped to the pixels for the width the fill's
        // was snapped for is the fill's, with the stroke's attributes (as
        // pathOfTypeOnPixels gives it): on a long outline of straight pieces
        // a point drag's step makes it once, not twice.
        const Outline* fill = type == 2 ? outlines_[0].get() : nullptr;
        if (fill && fill->snapped && fill->lineWidth == lineWidth && fill->backingScale == backingScale &&
            fill->cornerRadius == cornerRadius && fill->defuzz == defuzz && fill->stroke == stroke &&
            fill->bounds == bounds_ && fill->rotation == rotation() && fill->flippedH == flippedHorizontally() &&
            fill->flippedV == flippedVertically() && fill->changeCount == drawingChangeCount() && fill->grid == grid) {
            o->path = fill->path;
            if (stroke) stroke->applyToPath(o->path);
            o->path.setLineWidth(lineWidth);
            o->keptPlain = fill->keptPlain;
        } else {
            // The fill's outline from what the last one made of it, where
            // it is long (the stroke's follows it), right after a point move
            // in place (movePointsInPlace). The memo answers for that change
            // on one grid only: any other change, or another grid, drops it,
            // and so does an outline that keeps nothing in it.
            SnappedOutlineMemo* memo = type == 2 ? nullptr : snapMemo_.get();
            if (memo && (memo->forChange != drawingChangeCount() || (memo->valid && !(memo->grid == grid)))) {
                snapMemo_.reset();
                memo = nullptr;
            }
            o->path = pathOfTypeOnPixels(type, lineWidth, &grid, cornerRadius, defuzz, &o->keptPlain, memo);
            if (memo && !memo->valid) snapMemo_.reset();
        }
        // Only outlines of straight segments are snapped to the pixels.
        o->snapped = defuzz && !hasCurves(o->path);
        if (o->snapped) o->grid = grid;
        o->unrotated.reset();
        o->unrotatedEncloses.reset();
        o->enclosesAnswerMoves = false;
    }
    if (!unrotated) return o->path;
    if (!o->unrotated) o->unrotated = o->path.transformed(inverseTransform());
    return *o->unrotated;
}

std::vector<std::size_t> SolidGraphic::outlinePointsKeptPlain(const draw::PixelGrid& grid,
                                                              const ZDDrawingViewProperties& properties) const {
    // The outlines as drawGraphic makes them (the fill's unrotated form is
    // made when it is drawn).
    auto s = strokeStyle();
    const double radius = s ? s->cornerRadius() : 0;
    cachedPathOfType(1, s ? s->lineWidth() : 0, grid, properties.backingScale, radius, properties.defuzz);
    std::vector<std::size_t> kept = outlines_[0]->keptPlain;
    if (s && s->draws() && s->drawnLineWidth() > 0) {
        cachedPathOfType(2, properties.strokeWidth(s->drawnLineWidth()), grid, properties.backingScale, radius,
                         properties.defuzz);
        const std::vector<std::size_t>& stroke = outlines_[1]->keptPlain;
        if (!stroke.empty() && stroke != kept) {
            std::vector<std::size_t> both;
            std::set_union(kept.begin(), kept.end(), stroke.begin(), stroke.end(), std::back_inserter(both));
            kept.swap(both);
        }
    }
    return kept;
}

// ---- styles -----------------------------------------------------------------------

void SolidGraphic::addStylesToDictionary(StyleDictionary& d) const {
    Graphic::addStylesToDictionary(d);
    addStyle(fill_, d);
    addStyle(shadow_, d);
    addStyle(font_, d);
    addStyle(textPosition_, d);
}

bool SolidGraphic::canApplyStyle(std::string_view name) const {
    return name == FillElementName || name == StrokeElementName || name == ShadowElementName || name == FontElementName ||
           name == TextPositionElementName;
}

void SolidGraphic::applyStyle(const StyleDictionary& d, fnd::UndoManager* undoManager) {
    // Encloses the setters' own change brackets in one, from here to the didChange at the end.
    willChange();
    Graphic::applyStyle(d, undoManager);
    if (auto it = d.find(FillElementName); it != d.end())
        if (auto f = std::dynamic_pointer_cast<const FillStyleElement>(it->second)) setFillStyle(f, undoManager);
    if (auto it = d.find(ShadowElementName); it != d.end())
        if (auto s = std::dynamic_pointer_cast<const ShadowStyleElement>(it->second)) setShadowStyle(s, undoManager);
    if (auto it = d.find(FontElementName); it != d.end())
        if (auto f = std::dynamic_pointer_cast<const FontStyleElement>(it->second)) {
            setFontStyle(f, undoManager);
            if (text_ && !text_->isEmpty()) {
                // Text that is already there has its own font and colour, so setting the font
                // style alone would not alter it; both are pushed into the text as well.
                text_->setFont(f->font(), undoManager);
                text_->setTextColor(f->textColor(), undoManager);
            }
        }
    // Comes after the font, so that a resize to the text set off by this style measures the text
    // in its new font.
    if (auto it = d.find(TextPositionElementName); it != d.end())
        if (auto t = std::dynamic_pointer_cast<const TextPositionStyle>(it->second)) setTextPositionStyle(t, undoManager);
    didChange(GraphicChangeStyle);
}

bool SolidGraphic::isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask) const {
    if (!Graphic::isSimilarToGraphic(other, filterStyles, styleMask)) return false;
    auto* o = dynamic_cast<const SolidGraphic*>(&other);
    if (!o) return false;
    if ((styleMask & ZDStyleKind::Font) && !sameStyle(font_, o->font_)) return false;
    if ((styleMask & ZDStyleKind::TextPlacement) && !sameStyle(textPosition_, o->textPosition_)) return false;
    if (styleMask & ZDStyleKind::Image) {
        bool imgA = imageFill_ != nullptr, imgB = o->imageFill_ != nullptr;
        if (imgA != imgB) return false;
        if (!filterStyles && imgA && !imageFill_->isEqualToImageFill(*o->imageFill_)) return false;
    }
    return filterStyles || text_->contents() == o->text_->contents();
}

void SolidGraphic::addFillStyles(std::vector<std::shared_ptr<const FillStyleElement>>& out) const {
    if (fill_) out.push_back(fill_);
}

void SolidGraphic::addEditableText(std::vector<TextArea*>& out) const {
    if (text_) out.push_back(text_.get());
}

Graphic::HeldStyles SolidGraphic::heldStyles() const { return {stroke_, fill_, shadow_, font_, textPosition_}; }

int SolidGraphic::adoptEqualStyles(const HeldStyles& styles) {
    auto sameValues = [](const auto& a, const auto& b) { return a.holdsTheValuesOf(b); };
    return Graphic::adoptEqualStyles(styles) + adoptEqual(fill_, styles.fill, sameValues) +
           adoptEqual(shadow_, styles.shadow, sameValues) + adoptEqual(font_, styles.font, sameValues) +
           adoptEqual(textPosition_, styles.textPosition, sameValues);
}

void SolidGraphic::scaleText(double factor, fnd::UndoManager* undoManager) {
    // Also stops the factors that would give a font size of zero, below zero or not a number; a
    // factor of 1 makes no undo step.
    if (!std::isfinite(factor) || factor <= 0 || factor == 1) return;
    willChange();
    // The graphic's font style and the text's own fonts are scaled separately, by the same factor:
    // 12 points at 1.5 become 18 in both.
    if (font_) setFontStyle(font_->styleWithFont(font_->font().withSize(font_->font().pointSize() * factor)), undoManager);
    if (text_) text_->scaleText(factor, undoManager);
    didChange(GraphicChangeText);
}

// ---- bounds ------------------------------------------------------------------------

draw::Rect SolidGraphic::drawingBoundsExtras(const draw::Rect& base, bool withShadow) const {
    draw::Rect r = base;
    if (text_ && !text_->isEmpty() && textPosition_->textFlow() == TextPositionStyle::FlowOverflow) {
        draw::Rect t = text_->usedTextRect();
        // The used rectangle is in the text's coordinates, so it is taken to the canvas before the
        // union; a turned text adds the box around its turned corners.
        if (!t.isEmpty()) r = draw::unionRect(r, textTransformOfGraphic(*this).transformRect(t));
    }
    if (text_ && !text_->isEmpty()) {
        // Text along a line or the outline reaches a text height beyond it.
        if (auto along = followsPath()) {
            double h = text_->sizeToFit().height * textPosition_->textScale();
            // Room of one text height on each side, since the text may sit on either side of the
            // line. The line is in canvas coordinates already and needs no transform.
            r = draw::unionRect(r, draw::insetRect(along->bounds(), -h, -h));
        } else if (textPosition_->textFlow() == TextPositionStyle::FlowOnCurve) {
            double h = text_->sizeToFit().height * textPosition_->textScale();
            // The bounds are widened before the transform, so the margin turns with the graphic.
            r = draw::unionRect(r, transform().transformRect(draw::insetRect(bounds_, -h, -h)));
        }
    }
    // Comes last because the shadow is cast by text as well: it has to be measured from the
    // rectangle that includes it.
    if (withShadow && shadow_ && shadow_->draws()) r = draw::unionRect(r, shadow_->shadowBoundsForRect(r));
    return r;
}

bool SolidGraphic::drawingBoundsFollowMoves(bool withShadow) const {
    // Unturned, the frame is the box and the stroke's margin is added to its
    // place once; text and shadows add rectangles made from it in steps.
    if (rotation_ != 0 || (withShadow && shadow_ && shadow_->draws())) return false;
    if (!text_ || text_->isEmpty()) return true;
    return textPosition_->textFlow() != TextPositionStyle::FlowOverflow &&
           textPosition_->textFlow() != TextPositionStyle::FlowOnCurve && !followsPath();
}

draw::Rect SolidGraphic::drawingBounds() const {
    draw::Rect kept;
    if (findKept(KeptDrawingBounds, kept)) return kept;
    draw::Rect r = trueFrame();
    double o = strokeOutset() + 1;
    r = drawingBoundsExtras(withMiterTips(draw::insetRect(r, -o, -o)));
    // Text with tags is laid out again for each canvas it is shown on.
    if (!text_ || !text_->holdsTags()) keep(KeptDrawingBounds, r, drawingBoundsFollowMoves(true));
    return r;
}

draw::Rect SolidGraphic::drawingBoundsWithoutShadow() const {
    draw::Rect kept;
    if (findKept(KeptDrawingBoundsWithoutShadow, kept)) return kept;
    const double o = strokeOutset() + 1;
    const draw::Rect r = drawingBoundsExtras(withMiterTips(draw::insetRect(trueFrame(), -o, -o)), false);
    if (!text_ || !text_->holdsTags()) keep(KeptDrawingBoundsWithoutShadow, r, drawingBoundsFollowMoves(false));
    return r;
}

// ---- hit testing ----------------------------------------------------------------------

int SolidGraphic::highlightStyleForPoint(draw::Point p) const {
    // In the text's area the text is the target only on its glyphs (text on
    // a curve: wherever its own hit test along the curve takes it).
    if (TextArea* text = textAreaAtPoint(p)) {
        const bool onCurve = textPosition_->textFlow() == TextPositionStyle::FlowOnCurve && !followsPath();
        return onCurve || text->textReallyHitAtPoint(p) ? HighlightText : HighlightWhole;
    }
    auto s = strokeStyle();
    if (s && s->draws() && s->drawnLineWidth() > 0) {
        draw::BezierPath path = untransformedPath();
        path.setLineWidth(s->drawnLineWidth());
        const draw::Point local = inverseTransform().transformPoint(p);
        if (path.isStrokeHitByPoint(local, 0) || isMitreHitByPoint(p, 0)) return HighlightStroke;
    }
    return HighlightWhole;
}

bool SolidGraphic::isMitreHitByPoint(draw::Point p, double padding) const {
    const StrokeStyleElement* s = stroke_.get();
    if (!s || !s->draws()) return false;
    const int kind = s->strokeKind();
    if (kind == StrokeStyleElement::KindFreeHand) return false;  // drawn with round joins
    // Inside and outside strokes are drawn twice as wide on the outline and
    // clipped to their side of it (outside: within a box that holds every
    // mitre).
    const bool oneSide = kind == StrokeStyleElement::KindInside || kind == StrokeStyleElement::KindOutside;
    const double w = s->drawnLineWidth();
    const draw::Point local = inverseTransform().transformPoint(p);
    if (!isMiterCornerHitByPoint(local, oneSide ? w : w / 2, padding)) return false;
    return !oneSide || untransformedPath().containsPoint(local) == (kind == StrokeStyleElement::KindInside);
}

bool SolidGraphic::isHitByPoint(draw::Point p, double padding, bool clickThrough) const {
    double reach = padding + strokeOutset();
    if (!draw::pointInRect(p, draw::insetRect(frame(), -reach - 1, -reach - 1))) {
        // Overflowing text may lie outside the frame, the tip of a sharp
        // mitred corner beyond the stroke's margin.
        if (!(text_ && textPosition_->textFlow() == TextPositionStyle::FlowOverflow && textAreaAtPoint(p)))
            return draw::pointInRect(p, draw::insetRect(drawingBoundsWithoutShadow(), -padding, -padding)) &&
                   isMitreHitByPoint(p, padding);
    }
    draw::Point local = inverseTransform().transformPoint(p);
    draw::BezierPath path = untransformedPath();
    bool fills = (fill_ && fill_->draws() && fill_->color().alpha() > 0) || (imageFill_ && !imageFill_->isEmpty());
    // A shape without a visible fill is hit through its interior only when
    // clicking through is off (the click selects it rather than what lies below).
    if ((fills || !clickThrough) && path.containsPoint(local)) {
        if (fills && imageFill_ && !(fill_ && fill_->draws() && fill_->color().alpha() > 0) && clickThrough)
            return imageFill_->isOpaqueAtPoint(bounds_, local);
        return true;
    }
    auto s = strokeStyle();
    path.setLineWidth(s && s->draws() ? s->drawnLineWidth() : 0);
    if (path.isStrokeHitByPoint(local, padding) || isMitreHitByPoint(p, padding)) return true;
    return textAreaAtPoint(p) != nullptr;
}

TextArea* SolidGraphic::textAreaAtPoint(draw::Point p) const {
    if (!text_ || text_->isEmpty()) return nullptr;
    // Text along the outline has no box to test, so it is left to its own hit test.
    if (textPosition_->textFlow() == TextPositionStyle::FlowOnCurve && !followsPath())
        return isTextOnCurveHitAtPoint(p) ? text_.get() : nullptr;
    auto toText = textTransformOfGraphic(*this).inverted();
    // A transform without an inverse has squeezed the text to nothing, so no point can hit it.
    if (!toText) return nullptr;
    return text_->textHitAtPoint(toText->transformPoint(p)) ? text_.get() : nullptr;
}

// ---- drawing ----------------------------------------------------------------------------

namespace {

constexpr double Pi = 3.14159265358979323846;

// A value that is not finite becomes the lower limit, so a broken setting still gives a drawable
// texture.
double clampTo(double v, double lo, double hi) { return std::isfinite(v) ? std::min(hi, std::max(lo, v)) : lo; }

// The unit vector of a screen angle (0 to the right, 90 up) in y-down coordinates.
draw::Point screenDirection(double degrees) {
    // The sine is negated because y grows downwards: 90 gives (0, -1), which is up.
    double a = (std::isfinite(degrees) ? degrees : 0) * Pi / 180;
    return {std::cos(a), -std::sin(a)};
}

// Parallel strokes at `degrees` covering the box, `spacing` apart, each wavy
// by `amplitude` over `wavelength` (0: straight).
draw::BezierPath parallelStrokes(const draw::Rect& box, double degrees, double spacing, double amplitude, double wavelength) {
    draw::BezierPath path;
    // n is d turned by a quarter: strokes run along d and are set apart along n.
    draw::Point d = screenDirection(degrees), n{-d.y, d.x};
    draw::Point c{box.midX(), box.midY()};
    // Half the diagonal covers the box at any angle: a straight texture over a box of 300 by 400
    // reaches 250 + 1 from the centre.
    double reach = std::hypot(box.width(), box.height()) / 2 + amplitude + 1;
    // Very fine textures over huge boxes would cost far more than they show.
    spacing = std::max(spacing, 2 * reach / 2000);
    // Spacing was just held to about 2000 strokes at most. A wavy stroke takes 12 points per wave
    // but at most about 4000 steps, while a straight one crosses in a single step. Amplitude 0
    // also keeps the wavelength, then 0, from being divided by further down.
    double step = amplitude > 0 ? std::max(wavelength / 12, 2 * reach / 4000) : 2 * reach;
    for (double o = -reach; o <= reach; o += spacing) {
        bool first = true;
        for (double t = -reach;; t += step) {
            // The last step is cut to end exactly at reach, where the loop stops.
            double along = std::min(t, reach);
            double wave = amplitude > 0 ? amplitude * std::sin(2 * Pi * along / wavelength) : 0;
            draw::Point p{c.x + n.x * (o + wave) + d.x * along, c.y + n.y * (o + wave) + d.y * along};
            if (first) path.moveTo(p);
            else path.lineTo(p);
            first = false;
            if (along >= reach) break;
        }
    }
    return path;
}

// The path is taken by value, so width, cap and join are set on a copy.
void strokeTexture(draw::Context& cx, draw::BezierPath strokes, double width, const draw::Color& color, draw::LineCapStyle cap) {
    strokes.setLineWidth(width);
    strokes.setLineCapStyle(cap);
    strokes.setLineJoinStyle(draw::LineJoinStyle::Round);
    cx.stroke(strokes, color);
}

// Stipple, squiggle, plastic and marker fills, clipped to the path.
void fillTexture(draw::Context& cx, const draw::BezierPath& path, const FillStyleElement& fill, const draw::Rect& box) {
    cx.saveGState();
    // Dots and strokes run past the box, and this clip is what trims them to the shape; it ends
    // with the restore below.
    cx.clip(path);
    switch (fill.fillType()) {
    case FillStyleElement::Stipple: {
        cx.fill(path, fill.gradientColor());
        // Denser stipples sit closer; wider ones have bigger dots.
        double pitch = 12 - 9 * clampTo(fill.stippleDensity(), 0, 1);
        // Holds the number of dots to about 250000: a box of 5000 by 5000 raises the pitch to at
        // least 10, even at density 1, which would otherwise give 3.
        pitch = std::max(pitch, std::sqrt(box.width() * box.height() / 250000));
        // At most 0.45 of the pitch, so neighbouring dots stay apart. A pitch of 12 at width 0.5
        // gives 6 * 0.525 = 3.15.
        double radius = pitch / 2 * (0.15 + 0.75 * clampTo(fill.stippleWidth(), 0, 1));
        draw::BezierPath dots;
        // Runs one radius past the lower edge, so that dots reaching in from outside are drawn
        // too.
        for (double y = box.minY() + pitch / 2; y < box.maxY() + radius; y += pitch) {
            // Every other row is shifted by half a step.
            double shift = std::fmod(std::round((y - box.minY()) / pitch), 2.0) * pitch / 2;
            for (double x = box.minX() + pitch / 2 - shift; x < box.maxX() + radius; x += pitch)
                dots.appendOval({x - radius, y - radius, 2 * radius, 2 * radius});
        }
        cx.fill(dots, fill.color());
        break;
    }
    case FillStyleElement::Squiggle: {
        cx.fill(path, fill.gradientColor());
        double width = clampTo(fill.squiggleWidth(), 0.1, 1000);
        // A width of 2 with a spacing setting of 0.5 gives a gap of 6, so strokes lie 8 apart,
        // swing by 2.4 and repeat over 20. Deriving all from spacing keeps the pattern's
        // proportions.
        double gap = width * (1 + 4 * clampTo(fill.squiggleSpacing(), 0, 10));
        double spacing = width + gap;
        strokeTexture(cx, parallelStrokes(box, fill.gradientAngle(), spacing, spacing * 0.3, spacing * 2.5), width,
                      fill.color(), draw::LineCapStyle::Round);
        break;
    }
    case FillStyleElement::Marker: {
        cx.fill(path, fill.gradientColor());
        // An overlap of 1 leaves gaps as wide as the strokes; more overlaps them.
        double width = clampTo(fill.markerWidth(), 0.1, 1000);
        // Width 10 at overlap 1 puts the strokes 20 apart, at overlap 2 they lie 10 apart and just
        // touch, and above 2 they cover each other.
        double spacing = 2 * width / clampTo(fill.markerOverlap(), 0.1, 10);
        strokeTexture(cx, parallelStrokes(box, fill.gradientAngle(), spacing, 0, 0), width, fill.color(),
                      draw::LineCapStyle::Butt);
        // A second set at right angles with the same spacing; its strokes are at most as wide as
        // the first set's.
        if (fill.crossHatchSize() > 0) {
            double cross = width * clampTo(fill.crossHatchSize(), 0.01, 1);
            strokeTexture(cx, parallelStrokes(box, fill.gradientAngle() + 90, spacing, 0, 0), cross, fill.color(),
                          draw::LineCapStyle::Butt);
        }
        break;
    }
    case FillStyleElement::Plastic: {
        cx.fill(path, fill.color());
        // The highlight sits towards its angle and spreads wider as the curve grows.
        draw::Point d = screenDirection(fill.plasticHighlightAngle());
        draw::Point h{box.midX() + d.x * box.width() * 0.3, box.midY() + d.y * box.height() * 0.3};
        // Measured against the diagonal: a box of 300 by 400 at curve 0.5 gives 500 * 0.55 = 275.
        double radius = std::hypot(box.width(), box.height()) * (0.25 + 0.6 * clampTo(fill.plasticCurve(), 0, 1));
        // Fades to the same colour at alpha 0, so the fill beneath shows through without passing
        // through another tint.
        draw::Gradient light({{0, fill.gradientColor()}, {1, fill.gradientColor().withAlpha(0)}});
        cx.drawRadialGradient(light, h, 0, h, std::max(radius, 1.0), false);
        break;
    }
    default:
        break;
    }
    cx.restoreGState();
}

}  // namespace

// Blend codes of fills to the context's compositing operations.
static draw::CompositingOperation compositingForBlendMode(int mode) {
    using Op = draw::CompositingOperation;
    // Indexed by the blend code, so the order has to follow FillStyleElement's codes. A code added
    // there without an entry here would get the zero value of the enum.
    static const Op table[FillStyleElement::NumberOfBlendModes] = {
        Op::SourceOver, Op::Multiply,  Op::Screen,     Op::Overlay,    Op::Darken,     Op::Lighten,
        Op::ColorDodge, Op::ColorBurn, Op::SoftLight,  Op::HardLight,  Op::Difference, Op::Exclusion,
        Op::Hue,        Op::Saturation, Op::Color,     Op::Luminosity};
    return mode >= 0 && mode < FillStyleElement::NumberOfBlendModes ? table[mode] : Op::SourceOver;
}

// Blurs, pixelates or magnifies what is already drawn beneath the fill.
static void filterBeneath(draw::Context& cx, const draw::BezierPath& path, const FillStyleElement& fill, const draw::Rect& box) {
    switch (fill.filterMode()) {
    case FillStyleElement::FilterBlur:
        draw::filterBackdrop(cx, path, draw::BackdropFilter::Blur, fill.blurRadius(), {});
        break;
    case FillStyleElement::FilterPixelate:
        draw::filterBackdrop(cx, path, draw::BackdropFilter::Pixelate, fill.pixelateWidth(), {});
        break;
    case FillStyleElement::FilterMagnify:
        draw::filterBackdrop(cx, path, draw::BackdropFilter::Magnify, fill.magnificationLevel(), {box.midX(), box.midY()});
        break;
    default:
        break;
    }
}

static void fillPath(draw::Context& cx, const draw::BezierPath& path, const FillStyleElement& fill, const draw::Rect& box) {
    switch (fill.fillType()) {
    case FillStyleElement::LinearGradient: {
        // The angle turns clockwise on the screen from pointing right, as the
        // angle dial shows it: at 90 the fill colour is at the top and the
        // gradient colour at the bottom, as Visio's vertical blend has them.
        auto [a, b] = draw::Gradient::linearEndpoints(box, fill.gradientAngle());
        cx.fillWithLinearGradient(path, fill.gradient(), a, b);
        break;
    }
    case FillStyleElement::RadialGradient: {
        auto c = draw::Gradient::radialCircles(box, fill.gradientCenter());
        cx.fillWithRadialGradient(path, fill.gradient(), c.startCenter, c.startRadius, c.endCenter, c.endRadius);
        break;
    }
    case FillStyleElement::Stipple:
    case FillStyleElement::Squiggle:
    case FillStyleElement::Marker:
    case FillStyleElement::Plastic:
        fillTexture(cx, path, fill, box);
        break;
    default:
        cx.fill(path, fill.color());
        break;
    }
}

void SolidGraphic::drawFill(draw::Context& cx, const draw::BezierPath& path, const FillStyleElement& fill, const draw::Rect& box) {
    cx.saveGState();
    // Works on what lies beneath, so it has to run before the fill covers it and before the blend
    // mode is changed.
    if (fill.filterMode() != FillStyleElement::FilterNone) filterBeneath(cx, path, fill, box);
    cx.setCompositingOperation(compositingForBlendMode(fill.blendMode()));
    fillPath(cx, path, fill, box);
    cx.restoreGState();
}

// Whether the outline has an inside at all: one made of lines only (two
// parallel strokes, say) has none, and clipping the text to it would hide
// the text everywhere while every other writer shows it.
static double enclosedArea(const draw::BezierPath& path) {
    const draw::BezierPath flat = path.flattened();
    double area = 0, sum = 0;
    draw::Point start, last;
    auto closeSubpath = [&] {
        sum += last.x * start.y - start.x * last.y;
        area += std::abs(sum) / 2;
        sum = 0;
    };
    bool open = false;
    for (std::size_t i = 0; i < flat.elementCount(); ++i) {
        const draw::PathElement& e = flat.elementAt(i);
        if (e.type == draw::PathElementType::MoveTo) {
            if (open) closeSubpath();
            start = last = e.points[0];
            open = true;
        } else if (e.type == draw::PathElementType::ClosePath) {
            if (open) closeSubpath();
            last = start;
            open = false;
        } else {
            const draw::Point p = e.endPoint();
            sum += last.x * p.y - p.x * last.y;
            last = p;
        }
    }
    if (open) closeSubpath();
    return area;
}

static bool enclosesArea(const draw::BezierPath& path) { return enclosedArea(path) > 1e-6; }

void SolidGraphic::drawGraphic(draw::Context& cx, const ZDDrawingViewProperties& properties) const {
    auto s = strokeStyle();
    double radius = s ? s->cornerRadius() : 0;
    // The fill outline (aligned to the context's pixels as it is now) in the
    // unrotated space, drawn under the graphic's transform.
    const draw::PixelGrid grid = cx.pixelGrid();
    const draw::BezierPath& fillP =
        cachedPathOfType(1, s ? s->lineWidth() : 0, grid, properties.backingScale, radius, properties.defuzz, true);
    if (fill_ && fill_->draws()) {
        // Gradients are laid out over the unrotated box, then turned with the graphic.
        cx.saveGState();
        cx.concat(transform());
        drawFill(cx, fillP, *fill_, bounds_);
        cx.restoreGState();
    }
    if (imageFill_ && !imageFill_->isEmpty()) {
        cx.saveGState();
        cx.concat(transform());
        imageFill_->draw(cx, bounds_, fillP);
        cx.restoreGState();
    }
    if (shadow_ && shadow_->draws() && shadow_->shadowType() == ShadowStyleElement::InsideLevel && isShapedGraphic())
        drawInsideShadow(cx, fillP);
    if (text_ && !text_->isEmpty()) {
        if (auto along = followsPath()) {
            // A label whose text runs along its line, centred where the label sits.
            text_->refreshTags();
            draw::TextLayout line(text_->displayedContents());
            auto near = along->nearestPosition(center());
            double at = near ? near->position * along->flattened().length() : 0;
            drawTextAlongPath(cx, line, *along, at, textPosition_->textScale());
        } else if (textPosition_->textFlow() == TextPositionStyle::FlowOnCurve) {
            // Along the outline, centred where it was put (else at its top),
            // read as on the unflipped shape: a flip mirrors no text.
            cx.saveGState();
            cx.concat(transform());
            if (flippedHorizontally() || flippedVertically()) cx.concat(flipTransformOfGraphic(*this));
            draw::BezierPath outline = untransformedPath();
            text_->refreshTags();
            draw::TextLayout line(text_->displayedContents());
            double at = textOnCurveCenterDistance(outline);
            drawTextAlongPath(cx, line, outline, at, textPosition_->textScale());
            cx.restoreGState();
        } else {
            cx.saveGState();
            cx.concat(transform());
            int flow = textPosition_->textFlow();
            // Whether the kept fill outline encloses an area is kept with it.
            auto encloses = [&] {
                Outline* o = outlines_[0].get();
                if (!o || !o->unrotated || &*o->unrotated != &fillP) return enclosesArea(fillP);
                if (!o->unrotatedEncloses) {
                    o->unrotatedArea = enclosedArea(fillP);
                    o->unrotatedEncloses = o->unrotatedArea > 1e-6;
                    o->enclosesAnswerMoves = true;
                }
                return *o->unrotatedEncloses;
            };
            if ((flow == TextPositionStyle::FlowClip || flow == TextPositionStyle::FlowWrapToShape) && encloses())
                cx.clip(fillP);
            // Clipped to the outline as drawn, laid out as if unflipped.
            if (flippedHorizontally() || flippedVertically()) cx.concat(flipTransformOfGraphic(*this));
            text_->draw(cx, properties);
            cx.restoreGState();
        }
    }
    if (s && s->draws() && s->drawnLineWidth() > 0) {
        drawStyledStroke(cx, cachedPathOfType(2, properties.strokeWidth(s->drawnLineWidth()), grid, properties.backingScale,
                                              radius, properties.defuzz),
                         *s, true);
    }
}

// The shadow inside the outline: a ring around the shape, outside the clip,
// casts its shadow in through the outline's edge.
void SolidGraphic::drawInsideShadow(draw::Context& cx, const draw::BezierPath& outline) const {
    // Read before the graphic's transform is applied, so the shadow keeps its direction on the
    // page when the graphic turns.
    const draw::AffineTransform ctm = cx.getTransform();
    const draw::Size off = ctm.transformSize({shadow_->shadowVector().x, shadow_->shadowVector().y});
    // The mean scale of the transform, which the blur needs as one number: a zoom of 2 has
    // determinant 4 and gives 2.
    const double zoom = std::sqrt(std::fabs(ctm.determinant()));
    draw::Shadow sh;
    sh.offset = off;
    sh.blurRadius = shadow_->fuzziness() * zoom;
    sh.color = shadow_->color();
    // Puts the ring's outer edge beyond the reach of offset and blur, so it leaves no trace
    // inside. A vector of (3, 4) with fuzziness 5 gives 3 + 4 + 15 + 4 = 26.
    const double reach = std::fabs(shadow_->shadowVector().x) + std::fabs(shadow_->shadowVector().y) +
                         3 * shadow_->fuzziness() + 4;
    draw::BezierPath ring = draw::BezierPath::rect(draw::insetRect(outline.bounds(), -reach, -reach));
    ring.append(outline);
    cx.saveGState();
    cx.concat(transform());
    cx.clip(outline);
    cx.setShadow(sh);
    cx.setFillColor(draw::Color::blackColor());
    // The even-odd rule makes the appended outline a hole in the ring. Without it an outline wound
    // like the rectangle would be filled, and the black would cover the shape.
    cx.fill(ring, draw::WindingRule::EvenOdd);
    cx.restoreGState();
}

void SolidGraphic::drawShadowAtLevel(draw::Context& cx, const ZDDrawingViewProperties& properties, int level) const {
    // The caller goes through the levels, and the shadow answers to its own alone; type 0 is not
    // drawn even at level 0.
    if (!shadow_ || !shadow_->draws() || shadow_->shadowType() == 0 || shadow_->shadowType() != level) return;
    // The shadow is the graphic's silhouette, offset and blurred, drawn once
    // beneath it; the offset is given in canvas points (y down) and turned into
    // the context's default space, which may be y up.
    draw::AffineTransform ctm = cx.getTransform();
    draw::Size off = ctm.transformSize({shadow_->shadowVector().x, shadow_->shadowVector().y});
    double zoom = std::sqrt(std::fabs(ctm.determinant()));
    draw::Shadow sh;
    sh.offset = off;
    sh.blurRadius = shadow_->fuzziness() * zoom;
    sh.color = shadow_->color();
    cx.saveGState();
    cx.setShadow(sh);
    // The layer is composited as one picture, so the whole silhouette casts one shadow. Drawn
    // directly, fill, text and stroke would each cast their own onto the parts below.
    cx.beginTransparencyLayer();
    // Selection and highlight are switched off in a copy, or they would become part of the
    // silhouette.
    ZDDrawingViewProperties plain = properties;
    plain.drawSelection = false;
    plain.highlightGraphic = nullptr;
    drawGraphic(cx, plain);
    cx.endTransparencyLayer();
    cx.restoreGState();
    (void)properties;
}

// ---- archiving ------------------------------------------------------------------------------

fnd::Value SolidGraphic::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = ZDMagneticGraphic::propertyListRepresentation(context);
    StyleDictionary d;
    addStyle(strokeStyle(), d);
    addStyle(fill_, d);
    addStyle(shadow_, d);
    addStyle(font_, d);
    addStyle(textPosition_, d);
    v.set("Style", styleDictionaryPropertyList(d));
    if (imageFill_) v.set("ImageFill", imageFill_->propertyListRepresentation(context));
    if (text_ && !text_->isEmpty()) {
        const fnd::Value* written = context ? context->writtenTextOf(this) : nullptr;
        v.set("Text", written ? *written : text_->propertyListRepresentation());
    }
    if (textOnCurvePosition_) v.set("TextOnCurvePosition", fnd::Value(*textOnCurvePosition_));
    if (autosizing_ != 0) v.set("Autosizing", fnd::Value(static_cast<long long>(autosizing_)));
    return v;
}

void SolidGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                  bool preserveUniqueID) {
    ZDMagneticGraphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    const fnd::Value& style = plist["Style"];
    const fnd::Value* fill = style.find(FillElementName);
    fill_ = fill ? FillStyleElement::fromPropertyList(*fill)
                 : (style.isDictionary() ? nullptr : FillStyleElement::defaultFill());
    const fnd::Value* shadow = style.find(ShadowElementName);
    shadow_ = shadow ? ShadowStyleElement::fromPropertyList(*shadow) : nullptr;
    const fnd::Value* font = style.find(FontElementName);
    font_ = font ? FontStyleElement::fromPropertyList(*font) : FontStyleElement::defaultFontStyle();
    const fnd::Value* textPosition = style.find(TextPositionElementName);
    textPosition_ = textPosition ? TextPositionStyle::fromPropertyList(*textPosition)
                                 : TextPositionStyle::defaultTextPosition();
    if (!textPosition_) textPosition_ = TextPositionStyle::defaultTextPosition();
    const fnd::Value* imageFill = plist.find("ImageFill");
    imageFill_ = imageFill ? ImageFill::fromPropertyList(*imageFill, context) : nullptr;
    if (const fnd::Value* text = plist.find("Text")) text_->loadPropertyListRepresentation(*text);
    text_->invalidateLayout();
    // Files without it centre text on the outline at its top.
    textOnCurvePosition_.reset();
    double onCurve = 0;
    if (const fnd::Value* found = plist.find("TextOnCurvePosition"); found && zdprops::realFrom(*found, onCurve) &&
        onCurve >= 0 && onCurve <= 1)
        textOnCurvePosition_ = onCurve;
    // Absent or out of range: not sized by its text.
    autosizing_ = 0;
    double autosizing = 0;
    if (const fnd::Value* found = plist.find("Autosizing"); found && zdprops::realFrom(*found, autosizing) &&
        (autosizing == 1 || autosizing == 2))
        autosizing_ = static_cast<int>(autosizing);
}

void SolidGraphic::setAutosizing(int autosizing, fnd::UndoManager* undoManager) {
    // Values outside 0 to 2 are ignored like an unchanged one, without an undo step.
    if (autosizing < 0 || autosizing > 2 || autosizing == autosizing_) return;
    const int old = autosizing_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<SolidGraphic&>(g).setAutosizing(old, undoManager); });
    willChange();
    autosizing_ = autosizing;
    didChange(GraphicChangeText);
}
