#pragma once
// The canvas as the window showed it just before a change of many graphics
// (a drag, a Delete), kept for that change's undo. When the undo brings the
// canvas back to exactly what it was then (the undo of that very change,
// nothing changed on any canvas since it was made, nothing changed since the
// undo), and the view shows it as it did (the same transform, visible area,
// selection, highlights and settings, every graphic in view back at its
// bounds), the next pass lays the kept pixels down instead of drawing every
// graphic again. Each replay keeps the canvas as shown before it for the
// replay that goes back (the redo after the undo, the undo after the redo).
//
// What is kept comes from the view's kept canvas (nudgepicture::Picture),
// which holds the passes' pixels while there is a selection; nothing is kept
// when those are not the window's as it shows the canvas now.
//
// For GraphicView's drawing pass, its drag and its Delete only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"

class Graphic;
class GraphicView;
class ZDModel;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;
namespace fnd {
class UndoManager;
}
namespace nudgepicture {
class Picture;
struct Target;
struct HighlightState;
}  // namespace nudgepicture

namespace restorepicture {

// What a drawing of the canvas reads from the view and the portfolio
// besides the graphics (the canvas's own lists and settings move the change
// stamp): pixels drawn under equal settings are drawn alike. Kept pictures
// of the canvas compare them before they are laid.
struct Settings {
    const ZDModel* model = nullptr;
    double pixelsPerPoint = 0, backingScale = 0, thinnest = 0, knobSize = 0;
    bool defuzz = false, showsMagnets = false, drawShadows = false, drawBackground = false;
    const Graphic* highlightGraphic = nullptr;
    draw::Color highlightColor, selectionColor;
    std::optional<draw::Color> controlHandlesColor;
    bool dark = false, pageBreaks = false, guides = false, origin = false;
    draw::Rect visible, sheet;
    bool operator==(const Settings&) const = default;
};
Settings settingsOf(GraphicView& view);

struct Shown;  // one kept canvas and what decides its pixels
struct Link;   // what a change's (or a replay's) two steps share

class Kept {
public:
    ~Kept();
    // Off, nothing is kept and every pass draws as before (to compare);
    // each view lets its pictures go at its next pass.
    static void setEnabled(bool on);
    static bool enabled();
    // The passes of every view that laid a kept canvas down so far.
    static std::size_t laidDown();

    // ---- a change
    // Just before a change: keeps the canvas as the window shows it (when
    // it can and there is an undo); what the change gives its undo steps.
    static std::shared_ptr<Link> keepBeforeChange(GraphicView& view, const fnd::UndoManager* undo);
    // The step that runs last when the change is undone: registered before
    // the change's own steps.
    static void registerBefore(GraphicView& view, fnd::UndoManager* undo, const std::shared_ptr<Link>& link);
    // The step that runs first when the change is undone: registered after
    // the change's own steps, when the change is done (with no undo, what
    // was kept goes).
    static void registerAfter(GraphicView& view, fnd::UndoManager* undo, const std::shared_ptr<Link>& link);
    // A change that registered nothing: what was kept for it goes.
    static void forget(GraphicView& view, const std::shared_ptr<Link>& link);

    // The canvas link's change kept before it began (a new reference,
    // owned by the caller), with the device pixels it holds (the view's
    // visible area then) and, when asked, the graphics that met that area
    // (each once); null when it kept none or it is gone.
    static cairo_surface_t* pixelsKeptFor(const std::shared_ptr<Link>& link, const cairo_region_t** region,
                                          std::vector<const Graphic*>* meeting = nullptr);

    // ---- a pass
    // At the start of a pass into t (after canvas.beginPass): lays down the
    // canvas kept for the state the document and the view are in, over all
    // the pass draws, and names its graphics to canvas. False: the pass
    // draws (and a kept canvas that no longer can stand for anything goes).
    static bool layDown(GraphicView& view, const nudgepicture::Target& t, nudgepicture::Picture& canvas,
                        const nudgepicture::HighlightState& highlights,
                        const std::optional<std::vector<draw::Rect>>& stillMarks);

private:
    friend struct Link;
    static Kept* existing(GraphicView& view);
    static Kept& of(GraphicView& view);
    // A replay's first and last steps (alive: the view's lifetime).
    static void registerFirst(GraphicView& view, std::weak_ptr<const bool> alive, fnd::UndoManager* undo,
                              const std::shared_ptr<Link>& link);
    static void registerLast(GraphicView& view, std::weak_ptr<const bool> alive, fnd::UndoManager* undo,
                             const std::shared_ptr<Link>& link);
    std::shared_ptr<Shown> kept_;     // the latest canvas kept, for the undo (or redo) to come
    std::shared_ptr<Shown> pending_;  // the canvas a replay brought back, for the passes after it
};

}  // namespace restorepicture
