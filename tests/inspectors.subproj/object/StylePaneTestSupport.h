#pragma once
// A fixture for the fill, stroke and shadow panes: a canvas of small shapes
// and lines on one document undo manager, a group made of the pane under
// test, and a helper that runs one action as one undo step (as one event does).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "tests/inspectors.subproj/PaneTestSupport.h"

namespace stylepanetest {

using Graphics = std::vector<std::shared_ptr<Graphic>>;

class StylePaneTest : public panetest::PaneFixture {
protected:
    void SetUp() override {
        PaneFixture::SetUp();
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
        registerStyleInspectorPanes();
        // Fields in plain points.
        EXPECT_TRUE(canvas->displayScale()->setScaleString("1pt=1pt", nullptr).ok());
    }
    void TearDown() override {
        group_.reset();
        fnd::Bundle::setMainBundlePath("");
        fnd::RunLoop::main().removeAllPending();
        PaneFixture::TearDown();
    }
    // A group holding one pane of the class, inspecting the graphics.
    template <class Pane>
    Pane* open(const std::string& className, const Graphics& graphics, bool horizontal = false) {
        fnd::Value pane = fnd::dict({{"class", className}, {"identifier", "com.zorvworks.ZorvDravel.Test" + className}});
        group_ = ZDContainingInspector::fromDictionary(
            panetest::groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.object", {pane}), horizontal);
        group_->inspectObjects(setOf(graphics));
        auto* p = dynamic_cast<Pane*>(group_->inspectors().at(0).get());
        EXPECT_NE(p, nullptr);
        return p;
    }
    void reinspect(const Graphics& graphics) { group_->inspectObjects(setOf(graphics)); }
    // One action as one undo step, as one event makes it.
    void step(const std::function<void()>& action) {
        undo.beginUndoGrouping();
        action();
        undo.endUndoGrouping();
    }
    static void setFill(const std::shared_ptr<ShapedGraphic>& s,
                        const std::function<std::shared_ptr<const FillStyleElement>(const FillStyleElement&)>& f) {
        s->setFillStyle(f(*(s->fillStyle() ? s->fillStyle() : FillStyleElement::defaultFill())), nullptr);
    }
    static void setStroke(const std::shared_ptr<Graphic>& g,
                          const std::function<std::shared_ptr<const StrokeStyleElement>(const StrokeStyleElement&)>& f) {
        g->setStrokeStyle(f(*(g->strokeStyle() ? g->strokeStyle() : StrokeStyleElement::defaultStroke())), nullptr);
    }
    static void setShadow(const std::shared_ptr<ShapedGraphic>& s,
                          const std::function<std::shared_ptr<const ShadowStyleElement>(const ShadowStyleElement&)>& f) {
        s->setShadowStyle(f(*(s->shadowStyle() ? s->shadowStyle() : ShadowStyleElement::defaultShadow())), nullptr);
    }
    static const FillStyleElement& fillOf(const std::shared_ptr<ShapedGraphic>& s) { return *s->fillStyle(); }
    static const StrokeStyleElement& strokeOf(const std::shared_ptr<Graphic>& g) { return *g->strokeStyle(); }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    std::unique_ptr<ZDContainingInspector> group_;
};

// Everything a view tree shows, one line a view, in the order of the tree:
// each control's value, state, colour and visibility.
inline void describeViews(kit::View* v, std::ostringstream& out, int depth = 0) {
    out << std::string(std::size_t(depth), ' ') << typeid(*v).name() << (v->isHidden() ? " hidden" : "");
    if (auto* c = dynamic_cast<kit::Control*>(v)) {
        out << (c->isEnabled() ? " on" : " off") << " [" << c->stringValue() << "]";
        if (auto* well = dynamic_cast<ZUIColorWellPopUpButton*>(c); well && well->hasSelectedColor()) {
            const draw::Color& k = well->selectedColor();
            out << " colour " << k.red() << ',' << k.green() << ',' << k.blue() << ',' << k.alpha();
        }
        if (auto* pop = dynamic_cast<kit::PopUpButton*>(c)) {
            out << " selected " << pop->indexOfSelectedItem();
            for (std::size_t i = 0; i < pop->numberOfItems(); ++i)
                if (kit::MenuItem* item = pop->itemAtIndex(long(i)))
                    out << ' ' << int(item->state()) << (item->isHidden() ? "h" : "");
        }
        if (auto* seg = dynamic_cast<kit::SegmentedControl*>(c))
            for (int i = 0; i < seg->segmentCount(); ++i) out << (seg->isSelectedForSegment(i) ? " +" : " -");
    }
    out << '\n';
    for (const auto& sub : v->subviews()) describeViews(sub.get(), out, depth + 1);
}

}  // namespace stylepanetest
