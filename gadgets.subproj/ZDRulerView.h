#pragma once
// ZDRulerView: a ruler of the canvas scroll view. It measures its canvas view
// (GraphicView) in the canvas's units, draws in the header colours, and its
// context menu hides the rulers, shows or hides guides and picks the units.

#include <memory>

#include "kit/Menu.h"
#include "kit/RulerView.h"

class GraphicView;

class ZDRulerView : public kit::RulerView {
public:
    ZDRulerView(kit::ScrollView* scrollView, kit::RulerOrientation orientation);
    ~ZDRulerView() override;

    // Makes canvas views build their rulers as ZDRulerViews.
    static void install();

    static draw::Color rulerViewBackgroundColor();
    static draw::Color rulerViewHashMarkColor();
    draw::Color backgroundColor() const override { return rulerViewBackgroundColor(); }

    // The canvas view measured: the client view when it is one.
    GraphicView* graphicView() const;
    void setGraphicView(GraphicView* view);

    // The ruler's menu, refilled by the canvas view each time it opens.
    kit::Menu* rulerMenu() const { return menu_.get(); }
    kit::Menu* menuForEvent(const kit::Event& e) override;

    // A press pulls a new guide out of the ruler onto the canvas: a
    // horizontal guide from the horizontal ruler, a vertical one from the other.
    void mouseDown(const kit::Event& e) override;

    void drawHashMarksAndLabelsInRect(const draw::Rect& rect, draw::Context& context) override;

private:
    std::shared_ptr<kit::Menu> menu_;
};
