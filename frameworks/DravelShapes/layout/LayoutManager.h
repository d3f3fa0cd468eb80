#pragma once
// LayoutManager: the automatic layout of one canvas.
//
// A layout copies the graphics to lay out into a LayoutGraph on the main
// thread, runs Graphviz on it on the layout worker (one serial queue, one
// graph context), and applies the places it found on the main thread, all at
// once, as one undo step named by the caller. A layout still running when a
// newer one for the same canvas starts, or when it is cancelled (the window
// closes), applies nothing. A graph the engine cannot handle (nothing to lay
// out, more graphics than the limit set in the user default
// "LMGraphVizMaximumGraphics", an engine error) moves nothing and says why
// in the status notice; the engine's messages never reach standard error.
//
// ZDModelLayoutStatusChangeNotification (object: the canvas) is posted when
// a layout starts and when it ends.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DravelShapes/layout/LayoutGraph.h"

class Graphic;
class TextArea;
class ZDModel;
class ZDOutlineNode;
class ZDPortfolio;
namespace kit {
class Menu;
class Responder;
class Selector;
}  // namespace kit
namespace fnd {
class Operation;
}

inline constexpr const char* ZDModelLayoutStatusChangeNotification = "ZDModelLayoutStatusChangeNotification";
// Graphics a layout takes at most unless the user default says otherwise.
inline constexpr std::size_t LayoutManagerDefaultMaximumGraphics = 10000;
// User default (integer): how a layout shows its moves: 0 the graphics jump
// to their new places, 1 they slide there. Absent: 1.
inline constexpr const char* LayoutAnimationTypePreferenceKey = "LMGraphvizAnimationType";
// Posted (no object) when the animation type is set through LayoutManager.
inline constexpr const char* LayoutAnimationTypeDidChangeNotification = "LayoutAnimationTypeDidChangeNotification";

class LayoutManager : public std::enable_shared_from_this<LayoutManager> {
public:
    // The canvas's layout manager, made on first request (one per canvas).
    static std::shared_ptr<LayoutManager> layoutManagerForModel(ZDModel& model);
    // The canvas's layout that has not applied yet, or null.
    static std::shared_ptr<fnd::Operation> layoutOperationInQueue(ZDModel& model);
    // Lays the canvas out: all its graphics, or the connected ones when the
    // layout target is 1.
    static void layoutModel(ZDModel& model);

    // Lays out the magnetic graphics among graphics and the lines joining
    // them. With canvasBounds the result stays inside the canvas's positive
    // quadrant. actionName names the undo step.
    void layoutGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, bool canvasBounds,
                        const std::string& actionName = "Automatic Layout");
    void layout();
    // As layoutGraphics, but computed and applied before it returns, inside
    // the caller's undo group: a script's layout is part of its run's one
    // step, and the script reads the laid out positions.
    void layoutGraphicsNow(const std::vector<std::shared_ptr<Graphic>>& graphics, bool canvasBounds,
                           const std::string& actionName = "Automatic Layout");
    // Lays out all the canvas's graphics while its contents are still being
    // read or imported, before any window shows them (on any thread): as
    // layoutGraphicsNow, but the laid out canvas is where the document
    // starts, so the layout records no undo step, posts no status notice and
    // slides nothing.
    void layoutBeforeShowing();
    // Stops the layout not yet applied; it applies nothing.
    void cancel();

    bool isLayingOut() const;
    // Seconds the running layout has taken so far, or the last one took.
    double duration() const;
    double durationOfLayout() const { return duration(); }
    // What the layout pane shows: running, finished, or why nothing moved.
    const std::string& status() const { return status_; }
    // The last layout's error ("" when it succeeded).
    const std::string& lastError() const { return error_; }
    // Layouts started and layouts that applied positions (for the program's
    // own checks and tests).
    unsigned long layoutsApplied() const { return applied_; }

    ZDModel* model() const { return model_.lock().get(); }

    // The top-level topics of the graphics with their subtrees: every
    // graphic that is not a line is a topic; a line makes its head a child
    // of its tail; a topic reached from several is the child of the one
    // nearest a root; topics no line leads to (and one of each cycle) are
    // roots. Siblings are ordered by place across the layout's orientation
    // (left to right for vertical layouts, top to bottom otherwise).
    // structureOnly is accepted for callers; the topics carry their graphics
    // either way.
    static std::vector<std::shared_ptr<ZDOutlineNode>> outlineForGraphics(
        const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model, bool wantsStructureOnly);
    // The key siblings are ordered by (the earlier listed first where two are equal).
    static std::pair<double, double> outlineOrderKey(const Graphic& graphic, const ZDModel& model);

    // ---- outline styles (LayoutOutlineStyles.cpp)
    // The name of an outline style's template: its folders below
    // "Templates" and its name, each without its extension, joined by "/";
    // below "Resources" instead, the same looked up in the application's
    // string table; "" outside both; none for no URL.
    static std::optional<std::string> categoryAndNameForURL(const std::optional<std::string>& url);
    // A root over the structural outline of the portfolio's first canvas; null without one.
    static std::shared_ptr<ZDOutlineNode> styleRootForPortfolio(const ZDPortfolio* portfolio);
    // The first of the graphic's text areas that has text, else its first; null without one.
    static TextArea* firstTextAreaWithContents(const Graphic& graphic);
    // Empties the menu and fills it with the outline styles (templates whose
    // first canvas lays itself out), a submenu per template group, through
    // the application (ZDApplicationServices). False, the menu untouched,
    // when no application put the builder there.
    static bool buildStyleMenu(kit::Menu& menu, kit::Responder* target, const kit::Selector& action);

    // The snapshot a layout of graphics would run on (main thread).
    static LayoutGraph snapshotForGraphics(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics);

    // Layouts queued whose results the main run loop has not yet taken
    // (applied or dropped), over all canvases.
    static std::size_t layoutsInFlight();

    // The graphics a layout moved, each with its frame before the move; the
    // canvas has its new places already (the end frames are the graphics' own).
    using MovedFrames = std::vector<std::pair<std::shared_ptr<Graphic>, draw::Rect>>;
    using MoveAnimationHook = std::function<void(ZDModel& model, const MovedFrames& oldFrames)>;
    // Called after each applied layout that moved graphics, while the
    // animation type is 1 (the canvas view installs it to slide them). None
    // removes it.
    static void setMoveAnimationHook(MoveAnimationHook hook);
    // The animation-type preference (LayoutAnimationTypePreferenceKey).
    static int animationType();
    static void setAnimationType(int type);

    struct Job;
    explicit LayoutManager(std::weak_ptr<ZDModel> model) : model_(std::move(model)) {}

private:
    // The job for the graphics, made the current one; null (with the error
    // shown) when there is nothing to lay out or too much.
    std::shared_ptr<Job> startJob(const std::vector<std::shared_ptr<Graphic>>& graphics, bool canvasBounds,
                                  const std::string& actionName);
    void finish(const std::shared_ptr<Job>& job, bool cancelled);
    // Whether the moves went into an undo group still open (one whose
    // closing the canvas view sees).
    bool apply(ZDModel& model, Job& job);
    void setStatus(std::string status);

    std::weak_ptr<ZDModel> model_;
    std::shared_ptr<Job> current_;
    bool beforeShowing_ = false;
    std::string status_;
    std::string error_;
    double lastDuration_ = 0;
    unsigned long applied_ = 0;
};
