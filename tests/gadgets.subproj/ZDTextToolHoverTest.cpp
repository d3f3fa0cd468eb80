// The text tool follows what a click would edit: anywhere on a graphic
// with a text area (the one in front), its text; on a line, its label or the
// place for a new one. Hovering shows it, and a click there edits it (or adds
// the text): the outline never promises what the click does not do.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include <algorithm>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "gadgets.subproj/ZDGraphicTools.h"

using namespace canvashost;

namespace {

class TextToolHover : public ToolCanvasHostTest {
protected:
    ZDTextTool* textTool() {
        modes()->switchToTool(modes()->toolWithLabel("Text"), true);
        return dynamic_cast<ZDTextTool*>(modes()->currentTool());
    }
    Graphic* hoverAt(ZDTextTool& tool, draw::Point at) {
        modes()->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(at), window()));
        return tool.hoverGraphic();
    }
};

TEST_F(TextToolHover, WhatAClickWouldEditIsFollowedAndTheClickEditsIt) {
    auto labelled = addBox(canvas, 100, 100, "Label");
    auto plain = addBox(canvas, 200, 100);
    auto hidden = addBox(canvas, 300, 100, "Hidden");
    auto cover = addBox(canvas, 300, 100);  // added later: in front of the hidden text
    auto member = addBox(canvas, 100, 200, "Member");
    auto partner = addBox(canvas, 160, 200);
    ASSERT_TRUE(Group::groupGraphics({member, partner}, nullptr));
    auto shut = addBox(canvas, 100, 260, "Shut");
    auto shutPartner = addBox(canvas, 160, 260);
    auto shutGroup = Group::groupGraphics({shut, shutPartner}, nullptr);
    ASSERT_TRUE(shutGroup);
    shutGroup->setIsLocked(true, nullptr);
    auto line = LineGraphic::lineWithPoints({{90, 170}, {400, 170}});
    canvas->addGraphic(line, nullptr);
    ZDTextTool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    const draw::Point onLabel = labelled->geometricBounds().center();
    ASSERT_NE(labelled->textAreaAtPoint(onLabel), nullptr);
    const draw::Point corner{103, 103};  // inside the shape, off its text
    ASSERT_EQ(labelled->textAreaAtPoint(corner), nullptr);
    auto labelsOfLine = [&] {
        std::vector<Graphic*> labels;
        line->addLabelGraphics(labels);
        return labels;
    };

    struct Case {
        const char* name;
        draw::Point at;
        Graphic* expected;  // none: a click makes a new text shape
        bool adds;          // the click adds text rather than edits it
    };
    // The cases that make new graphics come last, away from the others.
    const Case cases[] = {
        {"text", onLabel, labelled.get(), false},
        {"a shape's corner, off its text", corner, labelled.get(), false},
        {"a shape without text", plain->geometricBounds().center(), plain.get(), true},
        {"text behind a shape", hidden->geometricBounds().center(), cover.get(), true},
        {"a group's member", member->geometricBounds().center(), member.get(), false},
        {"a line", {250, 170}, line.get(), true},
        {"a locked group's member", shut->geometricBounds().center(), nullptr, false},
        {"between graphics", {270, 150}, nullptr, false},
    };
    for (const Case& c : cases) {
        const std::size_t before = canvas->allGraphics().size();
        const std::size_t labels = labelsOfLine().size();
        EXPECT_EQ(hoverAt(*tool, c.at), c.expected) << c.name;
        EXPECT_EQ(gv->hoverTargetGraphic().get(), c.expected) << c.name;
        EXPECT_EQ(tool->hoverWouldCreateText(), c.adds) << c.name;
        const std::uint64_t mode = !c.expected ? std::uint64_t{0}
                                   : static_cast<std::uint64_t>(c.adds ? ZDTargetHighlightTextPlace : ZDTargetHighlightText2);
        EXPECT_EQ(gv->targetHighlightMode(), mode) << c.name;
        click(c.at);
        Graphic* edited = gv->editingGraphic();
        ASSERT_NE(edited, nullptr) << c.name;
        if (c.expected == line.get()) {
            const std::vector<Graphic*> now = labelsOfLine();
            EXPECT_EQ(now.size(), labels + 1) << c.name << ": a new label";
            EXPECT_NE(std::find(now.begin(), now.end(), edited), now.end()) << c.name << ": the new label is edited";
        } else if (c.expected) {
            EXPECT_EQ(edited, c.expected) << c.name;
            EXPECT_EQ(canvas->allGraphics().size(), before) << c.name;
        } else {
            EXPECT_EQ(canvas->allGraphics().size(), before + 1) << c.name << ": a new text shape";
        }
        gv->endEditing();
        modes()->switchToTool(tool, true);
    }

    // Nothing on a locked layer is followed.
    canvas->layers()[0]->setIsLocked(true, nullptr);
    EXPECT_EQ(hoverAt(*tool, onLabel), nullptr);
    EXPECT_EQ(hoverAt(*tool, plain->geometricBounds().center()), nullptr);
}

// What the tool follows is shown: the view's target is the text a click
// would edit, outlined around its text, or the graphic a click would add
// text to; elsewhere, off the visible canvas,
// after a press and once the tool is left, nothing is.
TEST_F(TextToolHover, TheTextAClickWouldEditIsOutlinedOnTheCanvas) {
    auto labelled = addBox(canvas, 100, 100, "Label");
    auto plain = addBox(canvas, 200, 100);
    ZDTextTool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    const draw::Point onLabel = labelled->geometricBounds().center();
    auto shown = [&](draw::Point at) {
        hoverAt(*tool, at);
        return gv->hoverTargetGraphic().get();
    };
    EXPECT_EQ(shown(onLabel), labelled.get());
    EXPECT_EQ(gv->targetHighlightMode(), std::uint64_t(ZDTargetHighlightText2));
    EXPECT_EQ(shown(plain->geometricBounds().center()), plain.get());
    EXPECT_EQ(gv->targetHighlightMode(), std::uint64_t(ZDTargetHighlightTextPlace)) << "a click there adds text";
    EXPECT_EQ(shown({300, 300}), nullptr);
    EXPECT_EQ(gv->targetHighlightMode(), 0u);
    EXPECT_EQ(shown(onLabel), labelled.get());
    const draw::Rect v = gv->visibleRect();
    tool->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win({v.maxX() + 40, v.y() + 10}), window()), *gv);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr) << "off the visible canvas";
    EXPECT_EQ(shown(onLabel), labelled.get());
    tool->mouseExited(kit::Event::mouse(kit::EventType::MouseExited, win({v.maxX() + 40, v.y() + 10}), window()), *gv);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr) << "the pointer left the canvas";
    EXPECT_EQ(shown(onLabel), labelled.get());
    modes()->switchToTool(modes()->toolWithLabel("Selection"), true);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr) << "no highlight outlives the tool";
}

}  // namespace
