#pragma once
// A canvas of text shapes on one document undo manager, and the type and
// image panes made from their shipped class names in a group of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "kit/Application.h"
#include "kit/FontManager.h"
#include "kit/TestHooks.h"

namespace typetest {

using Graphics = std::vector<std::shared_ptr<Graphic>>;

class TypePaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        registerTypeInspectorPanes();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("AutoHideInspectors");
        ZDFontManager::reset();
        portfolio = std::make_shared<ZDPortfolio>();
        portfolio->setUndoManager(&undo);
        canvas = portfolio->addModelWithUndoManager(nullptr);
        layer = canvas->layers().front();
    }
    void TearDown() override {
        group_.reset();
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setOpenPanelResponder(nullptr);
        kit::FontManager::shared().resetForTesting();
        ZDFontManager::reset();
        fnd::RunLoop::main().removeAllPending();
    }
    // A shape with text in the font (no text: an empty text area).
    std::shared_ptr<ShapedGraphic> textShape(const std::string& text, const draw::Font& font, bool locked = false) {
        auto g = std::make_shared<ShapedGraphic>();
        g->setBounds({0, 0, 100, 60}, nullptr);
        layer->addGraphic(g, nullptr);
        if (!text.empty()) {
            draw::TextAttributes a;
            a.font = font;
            g->textArea()->setContents(draw::AttributedString(text, a), nullptr);
        }
        if (locked) g->setIsLocked(true, nullptr);
        return g;
    }
    static draw::Font helvetica(double size) { return draw::Font::withFamily("Helvetica", size); }

    // A group holding one pane of the class, shown the graphics.
    template <class Pane>
    Pane* pane(const std::string& className, const std::string& identifier, const Graphics& graphics) {
        fnd::Dictionary d{{"class", fnd::Value(className)},
                          {"identifier", fnd::Value("com.zorvworks.ZorvDravel." + identifier)}};
        auto groupDict = fnd::dict({{"class", "ZDContainingInspector"},
                                    {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.type"},
                                    {"subInspectors", fnd::Value(fnd::Array{fnd::Value(std::move(d))})}});
        group_ = ZDContainingInspector::fromDictionary(groupDict, false);
        show(graphics);
        return dynamic_cast<Pane*>(group_->inspectors().at(0).get());
    }
    void show(const Graphics& graphics) {
        ZDShownObjectSet s;
        s.addCanvas(canvas.get());
        s.addGraphics(graphics);
        group_->inspectObjects(s);
    }
    // Runs an action as the handling of one event does: the event's
    // automatic undo group closes after it.
    template <class F>
    void step(F&& f) {
        f();
        undo.endAutomaticGroupIfOpen();
    }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    fnd::UndoManager undo;
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDLayer> layer;
    std::unique_ptr<ZDContainingInspector> group_;
};

}  // namespace typetest
