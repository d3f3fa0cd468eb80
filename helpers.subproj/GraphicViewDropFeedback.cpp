// What the canvas view shows while something is dragged over it: where
// native graphics would land (under the drag's picture, Shift, grid and
// smart guides), drawn by the overlay in place of the drag's picture; or the graphic a colour, file or URL
// would go to, highlighted. Feedback graphics are never on a canvas and
// record no undo.

#include "helpers.subproj/GraphicViewPasteboard.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/OverlayView.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"

namespace GraphicViewPasteboard {

namespace {

// Smart guides catch within this many screen pixels.
constexpr double kGuideTripPixels = 4.0;

// The kinds of content the feedback tells apart.
const std::vector<std::string>& feedbackTypes() {
    static const std::vector<std::string> kinds{GraphicsPasteboardType, kit::PasteboardTypeColor,
                                                kit::PasteboardTypeFileURL};
    return kinds;
}

// The graphic under p a colour, file or URL would go to: the member hit in
// a group; none when the outermost group is locked or the graphic is.
std::shared_ptr<Graphic> dropTargetAt(GraphicView& view, draw::Point p) {
    auto g = view.graphicUnderPoint(p, GraphicView::HitMasterCanvasLayers);
    if (!g) return nullptr;
    if (g->isGroup())
        if (Graphic* hit = static_cast<Group&>(*g).firstLevelHitGraphic(p); hit && hit != g.get()) {
            // Keep the member alive through its group's list.
            for (const auto& member : static_cast<Group&>(*g).graphics())
                if (member.get() == hit) {
                    g = member;
                    break;
                }
        }
    if (g->isLocked()) return nullptr;
    if (Graphic* top = g->greatestAncestor(); top && top->isLocked()) return nullptr;
    return g;
}

// The picture the graphics are seen in, in view coordinates: at the place
// of the drag's own picture (imageFrame, window coordinates), as large as
// that picture, or as the graphics (D) where the view shows its own
// picture of them instead; without a known picture, D centred on the pointer.
draw::Rect seenPicture(GraphicView& view, const draw::Rect& D, draw::Point location,
                       const std::optional<draw::Rect>& imageFrame, bool ownPicture) {
    if (!imageFrame) return {{location.x - D.width() / 2, location.y - D.height() / 2}, D.size};
    const draw::Size size = ownPicture ? view.convertRectToView({{0, 0}, D.size}, nullptr).size : imageFrame->size;
    return view.convertRectFromView({imageFrame->origin, size}, nullptr);
}

// The offset of adjustedOffsetForGraphics, with the graphics' integral
// drawing bounds D and model bounds Gb given, and the picture they are seen in.
draw::Point offsetWithBounds(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& G, const draw::Rect& D,
                             const draw::Rect& Gb, const draw::Rect& picture, unsigned modifiers, ZDGuideCache* cache) {
    ZDModel* model = view.graphModel();
    const draw::Size S = picture.size;
    const draw::Point O = picture.origin;
    // A picture smaller than the graphics (a stencil's icon) puts their
    // origin where the picture shows it.
    const double r = D.width() > 0 ? S.width / D.width() : 1;
    draw::Point offset{std::floor((O.x - D.x()) - (1 - r) * (Gb.x() - D.x())),
                       std::floor((O.y - D.y()) - (1 - r) * (Gb.y() - D.y()))};
    draw::Point P{Gb.x() + offset.x, Gb.y() + offset.y};
    const bool edges = G.size() != 1 || G.front()->gridEdges();
    ZDSelection* sel = view.selection();
    if ((modifiers & kit::EventModifierFlags::Shift) && model && sel && !sel->isEmpty()) {
        const draw::Point Q = model->boundsForGraphics(sel->orderedSelectedGraphics()).origin;
        const draw::Point d{P.x - Q.x, P.y - Q.y};
        if (std::fabs(d.x) > std::fabs(d.y)) {
            P.y = Q.y;
            offset.y -= d.y;
        } else {
            P.x = Q.x;
            offset.x -= d.x;
        }
    }
    if (model) {
        const draw::Point at = edges ? P : draw::Point{P.x + Gb.width() / 2, P.y + Gb.height() / 2};
        const draw::Point snapped = model->gridPoint(at);
        offset.x += snapped.x - at.x;
        offset.y += snapped.y - at.y;
    }
    if (G.size() == 1 && cache)
        offset = view.directEditing().useGuidesToAdjustDelta(offset, draw::offsetRect(Gb, offset.x, offset.y), *cache,
                                                             kGuideTripPixels);
    return offset;
}

}  // namespace

draw::Point adjustedOffsetForGraphics(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& G,
                                      draw::Point location, unsigned modifiers, ZDGuideCache* cache,
                                      const std::optional<draw::Rect>& imageFrame) {
    if (G.empty()) return {0, 0};
    ZDModel* model = view.graphModel();
    const draw::Rect D = ZDModel::integralDrawingBoundsForGraphics(G);
    return offsetWithBounds(view, G, D, model ? model->boundsForGraphics(G) : draw::Rect{},
                            seenPicture(view, D, location, imageFrame, false), modifiers, cache);
}

std::shared_ptr<ZDGuideCache> dropGuideCache(GraphicView& view) {
    ZDModel* model = view.graphModel();
    if (!model) return nullptr;
    std::vector<std::shared_ptr<Graphic>> applicable;
    for (auto& g : ZDGuideCache::graphicsNearRect(*model, view.visibleRect()))
        if (!g->isLineGraphic()) applicable.push_back(g);
    ZDPortfolio* portfolio = model->portfolio();
    std::shared_ptr<ZDGuideCache> cache =
        ZDGuideCache::withApplicableGraphics(applicable, model, portfolio ? portfolio->smartGuidesEnabled() : true);
    if (model->gridInfo().snapsToGrid) cache->setGrid(model->gridInfo().gridSpacing);
    return cache;
}

void beginDropFeedback(GraphicView& view, kit::Pasteboard& pasteboard) {
    endDropFeedback(view);
    ZDModel* model = view.graphModel();
    if (!model) return;
    GraphicViewDragging::DropFeedback& fb = view.dragging().dropFeedback();
    fb.pasteboardType = pasteboard.availableTypeFromArray(feedbackTypes());
    if (auto graphics = PasteboardHelper::pasteboardHelper()->pasteboardGraphics(pasteboard, *model)) {
        fb.temporaryGraphics = std::move(*graphics);
        if (fb.temporaryGraphics.size() == 1) fb.guideCache = dropGuideCache(view);
        if (!fb.temporaryGraphics.empty()) {
            // The dragged graphics stay as they are through the drag.
            fb.integralBounds = ZDModel::integralDrawingBoundsForGraphics(fb.temporaryGraphics);
            fb.graphicsBounds = model->boundsForGraphics(fb.temporaryGraphics);
            fb.drawingBounds = ZDModel::drawingBoundsForGraphics(fb.temporaryGraphics, false, false, false);
        }
    }
}

void updateDropFeedback(GraphicView& view, kit::Pasteboard& pasteboard, draw::Point location, unsigned modifiers,
                        const std::optional<draw::Rect>& imageFrame) {
    GraphicViewDragging::DropFeedback& fb = view.dragging().dropFeedback();
    // A drag's content stays the same from entry to exit.
    if (!fb.pasteboardType) fb.pasteboardType = pasteboard.availableTypeFromArray(feedbackTypes());
    const std::string& t = *fb.pasteboardType;
    if (t == GraphicsPasteboardType) {
        view.dragging().setDropTargetGraphic(nullptr);
        if (fb.temporaryGraphics.empty()) return;
        OverlayView* overlay = view.overlayView();
        if (!fb.shown) {
            // The picture is made once per entry.
            if (auto& renderer = GraphicViewDragging::dragImageRenderer()) fb.image = renderer(view, fb.temporaryGraphics);
            fb.shown = true;
        }
        const draw::Rect picture = seenPicture(view, fb.integralBounds, location, imageFrame, fb.image != nullptr);
        const draw::Point offset = offsetWithBounds(view, fb.temporaryGraphics, fb.integralBounds, fb.graphicsBounds,
                                                    picture, modifiers, fb.guideCache.get());
        fb.rect = draw::offsetRect(fb.drawingBounds, offset.x, offset.y);
        if (overlay) overlay->setDropFeedback(fb.rect, fb.image);
        return;
    }
    auto g = dropTargetAt(view, location);
    if (!g) {
        view.dragging().setDropTargetGraphic(nullptr);
        return;
    }
    const int mode = t == kit::PasteboardTypeColor ? g->highlightStyleForPoint(location) : Graphic::HighlightWhole;
    view.dragging().setDropTargetGraphic(g, static_cast<std::uint64_t>(mode), location);
}

void adjustPositionsForGraphics(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                draw::Point location, unsigned modifiers, const std::optional<draw::Rect>& imageFrame) {
    ZDModel* model = view.graphModel();
    if (graphics.empty() || !model) return;
    GraphicViewDragging::DropFeedback& fb = view.dragging().dropFeedback();
    draw::Point offset;
    if (fb.shown) {
        // Exactly where the drop rectangle was shown.
        const draw::Rect now = ZDModel::drawingBoundsForGraphics(graphics, true, false, false);
        offset = {fb.rect.x() - now.x(), fb.rect.y() - now.y()};
    } else {
        offset = adjustedOffsetForGraphics(view, graphics, location, modifiers, fb.guideCache.get(), imageFrame);
    }
    fnd::UndoManager* um = view.undoManager();
    model->performMultiGraphicManipulationOnBaseGraphics(
        graphics, [offset, um](Graphic& g) { g.moveBy(offset.x, offset.y, um); }, um);
    std::vector<Graphic*> labels;
    for (const auto& g : graphics) g->addLabelGraphics(labels);
    for (Graphic* label : labels) label->computeLabelLocation();
}

void endDropFeedback(GraphicView& view) {
    view.dragging().setDropTargetGraphic(nullptr);
    GraphicViewDragging::DropFeedback& fb = view.dragging().dropFeedback();
    const bool shown = fb.shown;
    fb = GraphicViewDragging::DropFeedback{};
    if (OverlayView* overlay = view.overlayView(); overlay && shown) overlay->setDropFeedback(std::nullopt, nullptr);
    view.directEditing().removeActiveGuides();
}

}  // namespace GraphicViewPasteboard
