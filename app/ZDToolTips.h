#pragma once
// ZDToolTips: the notes pop-up over graphics. While the application is
// active a timer polls the pointer every 0.5 s; when the pointer has stood
// still over a graphic of the front canvas for one poll, the graphic's notes
// (followed by a table of its user data) are shown near the pointer, and
// they follow the pointer from graphic to graphic.
//
// What is under the pointer comes from a Source, which the document window
// answers (the canvas view's hit test); without one nothing is shown.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "draw/AttributedString.h"
#include "draw/Geometry.h"

class Graphic;
namespace fnd {
class Timer;
}

class ZDToolTips {
public:
    enum State : long { Idle = 0, Disabled = 1, Waiting = 2, Showing = 5, Missed = 6 };

    // The front canvas view as the pop-up needs it.
    struct Source {
        virtual ~Source() = default;
        // The pointer in the view's coordinates, when it is inside the view's
        // visible area, no sheet is attached and no other window covers it.
        virtual std::optional<draw::Point> pointerInView() = 0;
        virtual draw::Point pointerOnScreen() = 0;
        // The graphic under a view point (master canvas, locked layers and
        // locked graphics included), or null.
        virtual std::shared_ptr<Graphic> graphicUnderPoint(draw::Point viewPoint) = 0;
        // The outermost group of the graphic being edited, or null.
        virtual const Graphic* editedGraphicAncestor() = 0;
        virtual void showTip(const draw::AttributedString& text, draw::Point screenPoint) = 0;
        virtual void hideTip() = 0;
    };

    ZDToolTips();
    ~ZDToolTips();

    // The front canvas's source (null when there is no document window).
    void setSourceProvider(std::function<Source*()> provider) { provider_ = std::move(provider); }

    void enableToolTips();
    void disableToolTips();
    bool isPolling() const { return timer_ != nullptr; }
    State state() const { return state_; }

    // One poll of the timer.
    void checkToolTips();

    // The pop-up's text for a graphic: its notes, then a blank line and a
    // two-column table of its user data (keys right-aligned), without
    // trailing line breaks, in the label colour; empty when there is
    // nothing to show. noteText is its plain text.
    static draw::AttributedString noteAttributedText(const Graphic& graphic);
    static std::string noteText(const Graphic& graphic) { return noteAttributedText(graphic).string(); }

private:
    bool check(Source& source);
    bool showNotes(Source& source, const std::shared_ptr<Graphic>& graphic, draw::Point screenPoint);

    std::function<Source*()> provider_;
    std::shared_ptr<fnd::Timer> timer_;
    State state_ = Idle;
    draw::Point lastLocation_;
    std::shared_ptr<Graphic> lastGraphic_;
};
