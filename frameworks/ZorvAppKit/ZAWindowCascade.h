#pragma once
// ZAWindowCascade: where the next document window goes. Starting from a
// frame, the frame moves down and right by a cascade step until its top-left
// corner is clear of the top-left corners of the windows to avoid (so every
// title bar stays in sight), staying on the screen's visible frame: a frame
// that would leave the screen starts again at the screen's top left, one
// column further right.
//
// The frames to avoid are the windows passed in, the frames of the data
// sources, and the font and colour panels once avoidFontPanel /
// avoidColorPanel were called (their frames come from the panel providers
// that the panels register).

#include <functional>
#include <optional>
#include <vector>

#include "draw/Geometry.h"

namespace kit {
class Window;
}

class ZAWindowCascade;

class ZAWindowCascadeDataSource {
public:
    virtual ~ZAWindowCascadeDataSource() = default;
    virtual std::vector<draw::Rect> windowFramesToAvoidForWindowCascade(ZAWindowCascade&) = 0;
};

class ZAWindowCascade {
public:
    static ZAWindowCascade& sharedInstance();

    void addDataSource(ZAWindowCascadeDataSource* source);  // non-owning
    void removeDataSource(ZAWindowCascadeDataSource* source);
    void avoidFontPanel();
    void avoidColorPanel();
    // The panels' frames when shown (registered by the panels).
    static void setFontPanelFrameProvider(std::function<std::optional<draw::Rect>()> provider);
    static void setColorPanelFrameProvider(std::function<std::optional<draw::Rect>()> provider);

    // The screen area windows are kept in (the main screen's visible frame unless set).
    draw::Rect screenFrame() const;
    void setScreenFrame(std::optional<draw::Rect> r) { screen_ = r; }
    double cascadeStep() const { return step_; }
    void setCascadeStep(double s) { step_ = s; }

    draw::Rect nextWindowFrameFromStartingFrame(const draw::Rect& startingFrame,
                                                const std::vector<kit::Window*>& avoidingWindows);
    // The same with explicit frames to avoid (besides the data sources and panels).
    draw::Rect nextWindowFrameFromStartingFrame(const draw::Rect& startingFrame, std::vector<draw::Rect> avoiding);

private:
    std::vector<ZAWindowCascadeDataSource*> sources_;
    bool avoidFont_ = false, avoidColor_ = false;
    std::optional<draw::Rect> screen_;
    double step_ = 21;
};
