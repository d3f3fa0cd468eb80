// Make same width, height or size; flips; fitting to the grid; the grid's
// snapping toggles.
#include <cmath>
#include <optional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ZDGridFitting.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/AlignHelper.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Menu.h"

namespace canvascommands {

namespace {

bool differs(double a, double b) { return !(a == b); }  // NaN always differs

}  // namespace

// The reference is the first locked selected graphic, else the first movable
// one that is no line; every movable graphic takes its size, keeping the
// edge or middle the canvas's row and column alignment say.
bool makeSameWidthHeight(GraphicView& view, bool width, bool height) {
    // A line can set the size only when it is locked, because the search among movable graphics
    // passes lines over. With no locked graphic and nothing but lines movable, there is no
    // reference and the result is false.
    Graphics selected = selectedGraphics(view);
    Graphics movable = AlignHelper::moveableGraphics(selected);
    Graphics locked = AlignHelper::lockedGraphics(selected);
    std::shared_ptr<Graphic> reference = locked.empty() ? nullptr : locked.front();
    if (!reference)
        for (const auto& g : movable)
            if (!g->isLineGraphic()) {
                reference = g;
                break;
            }
    if (!reference) return false;
    // Bounds may have negative sizes, hence the absolute values. Both are read before the loop, so
    // they stay fixed even when the reference is itself movable and is visited there; its own size
    // then already matches.
    const double W = std::fabs(reference->geometricBounds().size.width);
    const double H = std::fabs(reference->geometricBounds().size.height);
    fnd::UndoManager* um = view.undoManager();
    bool changed = false;
    for (const auto& g : movable) {
        draw::Rect r = g->geometricBounds().standardized();
        ZDModel* m = g->model();
        // Row alignment 2 keeps the bottom edge, 1 the middle, and any other value or a missing
        // model the top. A graphic at y 100 with height 40 that is to become 60 high moves to 80
        // (bottom stays at 140), to 90 (middle stays at 120), or stays at 100.
        if (height && differs(r.size.height, H)) {
            int a = m ? m->rowAlignment() : 0;
            if (a == 2) r.origin.y -= H - r.size.height;
            else if (a == 1) r.origin.y -= (H - r.size.height) / 2;
            r.size.height = H;
            g->setBounds(r, um);
            changed = true;
        }
        // The rectangle already carries the new height, so this second setBounds does not undo the
        // first. Columns work like rows: at x 200, going from width 50 to 80, alignment 2 gives x
        // 170 and keeps the right edge at 250, while 1 gives 185 and keeps the middle at 225.
        if (width && differs(r.size.width, W)) {
            int a = m ? m->columnAlignment() : 0;
            if (a == 2) r.origin.x -= W - r.size.width;
            else if (a == 1) r.origin.x -= (W - r.size.width) / 2;
            r.size.width = W;
            g->setBounds(r, um);
            changed = true;
        }
    }
    return changed;
}

namespace {

// The size in points of the image a graphic shows, none without one.
std::optional<draw::Size> imageSize(const Graphic& g) {
    auto fill = g.imageFill();
    auto reference = fill ? fill->imageReference() : nullptr;
    if (!reference) return std::nullopt;
    const draw::Size size = reference->originalSize();
    // Written as "not greater than zero" so that a NaN is refused along with zero and negative
    // sizes.
    if (!(size.width > 0) || !(size.height > 0)) return std::nullopt;
    return size;
}

// Each unlocked graphic with an image takes the image's size, its top-left
// corner staying. lockedStayed: a locked graphic kept a size other than its image's.
bool sizeToImages(GraphicView& view, const Graphics& graphics, bool* lockedStayed = nullptr) {
    bool changed = false;
    for (const auto& g : graphics) {
        auto size = imageSize(*g);
        if (!size) continue;
        // Standardizing gives a non-negative size with the origin at the top-left corner, which is
        // what stays in place when the size is replaced.
        draw::Rect r = g->geometricBounds().standardized();
        // This test comes before the lock test, so a locked graphic that already has its image's
        // size is not reported as held back.
        if (r.size == *size) continue;
        if (g->isLocked()) {
            // The flag is only ever set to true here, so the caller has to start it at false.
            if (lockedStayed) *lockedStayed = true;
            continue;
        }
        r.size = *size;
        g->setBounds(r, view.undoManager());
        changed = true;
    }
    return changed;
}

}  // namespace

// The lock is not asked here: a locked graphic with a usable image size gives true.
bool hasImageSize(const Graphic& graphic) { return imageSize(graphic).has_value(); }
bool hasNaturalSize(const Graphic& graphic) { return hasImageSize(graphic); }

void registerSizeCommands() {
    // The item stays on for a locked image, which keeps its size: when
    // nothing else was sized, the beep says so.
    GraphicView::registerCommand("sizeToFitImage:", [](GraphicView& v, kit::Object*) {
        Graphics graphics = selectedGraphics(v);
        bool lockedStayed = false;
        // The step has to run first, as it fills lockedStayed. The beep needs both: nothing sized
        // and a locked image left at another size. A selection without images therefore stays
        // silent, and so does one in which at least one image was sized.
        if (!asOneStep(v, "Size to Fit Image", [&] { return sizeToImages(v, graphics, &lockedStayed); }) && lockedStayed)
            beep();
    });
    GraphicView::registerCommand("makeNaturalSize:", [](GraphicView& v, kit::Object*) {
        Graphics graphics = selectedGraphics(v);
        bool lockedStayed = false;
        if (!asOneStep(v, "Make Natural Size", [&] { return sizeToImages(v, graphics, &lockedStayed); }) && lockedStayed)
            beep();
    });
    // One row per command; width and height say which dimensions are taken from the reference.
    struct Same {
        const char* action;
        const char* name;
        bool width, height;
    };
    for (Same s : {Same{"makeSameWidth:", "Make Same Width", true, false},
                   Same{"makeSameHeight:", "Make Same Height", false, true},
                   Same{"makeSameSize:", "Make Same Size", true, true}})
        GraphicView::registerCommand(s.action, [s](GraphicView& v, kit::Object*) {
            // The result is dropped, so a selection that offers no reference or already matches
            // gives no beep.
            asOneStep(v, s.name, [&] { return makeSameWidthHeight(v, s.width, s.height); });
        });

    for (bool horizontal : {true, false})
        GraphicView::registerCommand(horizontal ? "flipSelectionHorizontally:" : "flipSelectionVertically:",
                                     [horizontal](GraphicView& v, kit::Object*) {
                                         Graphics graphics = selectedGraphics(v);
                                         // The step below reports a change unconditionally, so an
                                         // empty selection has to leave before it is opened.
                                         if (graphics.empty()) return;
                                         asOneStep(v, "Flip", [&] {
                                             for (const auto& g : graphics) {
                                                 if (horizontal) g->flipHorizontallyWithUndoManager(v.undoManager());
                                                 else g->flipVerticallyWithUndoManager(v.undoManager());
                                             }
                                             return true;
                                         });
                                     });

    // Builds a handler for one grid command. The inner lambda copies its captures because it
    // outlives this call; the position and size flags choose what adjustGraphicsToGrid may change.
    auto grid = [](const char* action, const char* name, bool position, bool size) {
        GraphicView::registerCommand(action, [=](GraphicView& v, kit::Object*) {
            ZDModel* m = v.graphModel();
            if (!m) return;
            Graphics graphics = selectedGraphics(v);
            asOneStep(v, name, [&] { return adjustGraphicsToGrid(*m, graphics, position, size, v.undoManager()); });
        });
    };
    grid("gridSelectedGraphicsAction:", "Align Objects to Grid", true, false);
    grid("sizeToGridSelectedGraphicsAction:", "Size Objects to Grid", false, true);
    // Does the same work as gridSelectedGraphicsAction: but hands asOneStep a null name.
    grid("alignEdgeToGrid:", nullptr, true, false);
    // Returns a handler instead of registering one, so the two centring commands share their code
    // and differ in the name alone.
    auto centers = [](const char* name) {
        return [name](GraphicView& v, kit::Object*) {
            ZDModel* m = v.graphModel();
            if (!m) return;
            Graphics graphics = selectedGraphics(v);
            asOneStep(v, name, [&] { return centerGraphicsOnGrid(*m, graphics, v.undoManager()); });
        };
    };
    GraphicView::registerCommand("gridCenters:", centers("Grid Centers"));
    GraphicView::registerCommand("alignCenterToGrid:", centers(nullptr));

    // Takes a copy of the grid settings, changes one flag and sets the whole back, which keeps the
    // other settings. Asking for the state already in force returns early and hands nothing to the
    // undo manager.
    auto setSnaps = [](GraphicView& v, bool on) {
        ZDModel* m = v.graphModel();
        if (!m) return;
        GridInfo info = m->gridInfo();
        if (info.snapsToGrid == on) return;
        info.snapsToGrid = on;
        m->setGridInfo(info, v.undoManager());
    };
    GraphicView::registerCommand("toggleSnapsToGrid:", [setSnaps](GraphicView& v, kit::Object*) {
        if (ZDModel* m = v.graphModel()) setSnaps(v, !m->gridInfo().snapsToGrid);
    });
    GraphicView::registerCommand("snapsToGridMenuAction:", [setSnaps](GraphicView& v, kit::Object* sender) {
        // The item's check mark says what it turns: an item without one
        // (off) turns snapping on, one checked or mixed turns it off.
        auto* item = dynamic_cast<kit::MenuItem*>(sender);
        bool checked = item && item->state() != kit::ControlState::Off;
        // A sender that is no menu item, null included, has no check mark to go by. The model's
        // own setting takes its place, so the command then acts as a plain toggle.
        if (!item) {
            if (ZDModel* m = v.graphModel()) checked = m->gridInfo().snapsToGrid;
        }
        setSnaps(v, !checked);
    });
}

}  // namespace canvascommands
