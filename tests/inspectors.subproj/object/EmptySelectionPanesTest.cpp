// With nothing selected every pane shows what it shows for nothing selected,
// whatever was selected before: a group that has only ever inspected nothing
// (the window just opened) and one that inspected mixed graphics and then
// nothing (Select All, then Escape) show the same, control by control. A
// large selection takes its own road (the panes emptied, then read in
// stages) and ends the same way.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextFormatting.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "kit/Button.h"
#include "kit/Slider.h"
#include "kit/Stepper.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

namespace {

using stylepanetest::Graphics;

struct PaneGroup {
    const char* tab;
    const char* identifier;
    std::vector<const char*> panes;
};

const PaneGroup Groups[] = {
    {"Style", "com.zorvworks.ZorvDravel.inspectorGroup.object",
     {"ZDIStroke", "ZDIFill", "ZDIShadow", "ZDIImagePlacement"}},
    {"Type", "com.zorvworks.ZorvDravel.inspectorGroup.type", {"ZDITypeFont", "ZDITypeText"}},
    {"Geometry", "com.zorvworks.ZorvDravel.inspectorGroup.geometry",
     {"ZDIGeometry", "ZDIAlign", "ZDICorner", "ZDIShape", "ZDILine"}},
    {"Properties", "com.zorvworks.ZorvDravel.inspectorGroup.properties", {"ZDIAction", "ZDINotes", "ZDIConnections"}},
};

class EmptySelectionPanesTest : public stylepanetest::StylePaneTest {
protected:
    void SetUp() override {
        StylePaneTest::SetUp();
        registerGeometryInspectorPanes();
        registerTypeInspectorPanes();
        registerPropertyInspectorPanes();
        ZDFontManager::reset();
    }
    void TearDown() override {
        ZDFontManager::reset();
        StylePaneTest::TearDown();
    }
    static std::unique_ptr<ZDContainingInspector> makeGroup(const PaneGroup& pg) {
        std::vector<fnd::Value> panes;
        for (const char* c : pg.panes)
            panes.push_back(fnd::dict({{"class", c}, {"identifier", std::string("com.zorvworks.ZorvDravel.Test") + c}}));
        auto g = ZDContainingInspector::fromDictionary(panetest::groupDictionary(pg.identifier, panes));
        for (const auto& p : g->inspectors()) p->view();
        return g;
    }
    // What the panes show: every shown control's value, enabled state, check
    // state and slider position (a hidden view shows nothing of its own).
    static void describe(kit::View* v, std::ostringstream& out, int depth = 0) {
        out << std::string(std::size_t(depth), ' ') << typeid(*v).name();
        if (v->isHidden()) {
            out << " hidden\n";
            return;
        }
        // A stepper shows its arrows, never its value.
        if (auto* c = dynamic_cast<kit::Control*>(v); c && !dynamic_cast<kit::Stepper*>(v)) {
            out << (c->isEnabled() ? " on" : " off") << " [" << c->stringValue() << "]";
            if (auto* b = dynamic_cast<kit::Button*>(c)) out << " state " << int(b->state());
            if (auto* s = dynamic_cast<kit::Slider*>(c)) out << " at " << s->doubleValue();
        }
        out << '\n';
        for (const auto& sub : v->subviews()) describe(sub.get(), out, depth + 1);
    }
    static std::string shown(ZDContainingInspector& g) {
        std::ostringstream out;
        for (const auto& p : g.inspectors()) {
            out << "pane " << p->identifier() << '\n';
            describe(p->view(), out);
        }
        return out.str();
    }
    std::shared_ptr<ShapedGraphic> textShape(const std::string& text, double size, std::optional<double> kerning) {
        auto s = shape();
        draw::TextAttributes a;
        a.font = draw::Font::withFamily("Helvetica", size);
        a.kerning = kerning;
        s->textArea()->setContents(draw::AttributedString(text, a), nullptr);
        return s;
    }
    // Texts whose size, kerning, line spacing, padding and rotation differ,
    // shapes whose styles differ, and a line.
    Graphics mixedGraphics() {
        auto a = textShape("standard", 12, std::nullopt), b = textShape("tight", 18, -1.5), c = textShape("loose", 24, 3);
        TextFormatting::setInterLineSpacing(*b->textArea(), 6, nullptr);
        b->setTextRotation(30, nullptr);
        b->setTextUseRelativeRotation(true, nullptr);
        setFill(a, [](const auto& f) { return f.styleWithColor(draw::Color::redColor()); });
        setStroke(b, [](const auto& st) { return st.styleWithLineWidth(4)->styleWithCornerRadius(5); });
        setShadow(c, [](const auto& sh) { return sh.styleWithDraws(true)->styleWithShadowVector({3, -3}); });
        return {a, b, c, line()};
    }
};

TEST_F(EmptySelectionPanesTest, NothingSelectedShowsTheSameWhateverWasSelectedBefore) {
    struct Route {
        const char* what;
        bool large;  // the panes emptied first and read in stages, as for a large selection
    };
    const Route routes[] = {{"a selection read at once", false}, {"a large selection read in stages", true}};
    for (const PaneGroup& pg : Groups) {
        for (const Route& r : routes) {
            SCOPED_TRACE(std::string(pg.tab) + ", " + r.what);
            ZDFontManager::reset();
            auto launched = makeGroup(pg);
            launched->inspectObjects(setOf({}));
            const std::string atLaunch = shown(*launched);
            auto used = makeGroup(pg);
            used->inspectObjects(setOf({}));
            const Graphics all = mixedGraphics();
            if (r.large) {
                used->emptyGraphicsUntilInspected();
                used->inspectObjectsInStages(std::make_shared<ZDShownObjectSet>(setOf(all)));
                used->finishStagedPanes();
            } else {
                used->inspectObjects(setOf(all));
            }
            const std::string selected = shown(*used);
            EXPECT_NE(selected, atLaunch) << "the selection shows";
            used->inspectObjects(setOf({}));  // Escape
            EXPECT_EQ(shown(*used), atLaunch);
            EXPECT_EQ(shown(*launched), atLaunch) << "the other window's panes, nothing selected there";
            for (const auto& g : all) layer->takeOutGraphic(*g, nullptr);
        }
    }
}

// A selection shows what it holds, whatever was selected before: shapes
// without text (and shapes with and without text) show the same in a window
// that first inspects them as after a text selection, control by control,
// colours and segments included; so does a window that kept showing them
// while the other one inspected text (the font record is shared).
TEST_F(EmptySelectionPanesTest, TypePanesShowASelectionAsAFreshWindowDoes) {
    const PaneGroup& type = Groups[1];
    auto detail = [](ZDContainingInspector& g) {
        std::ostringstream out;
        for (const auto& p : g.inspectors()) stylepanetest::describeViews(p->view(), out);
        return out.str();
    };
    auto spaced = [&](double spacing) {
        auto s = textShape("spaced", 12, std::nullopt);
        TextFormatting::setInterLineSpacing(*s->textArea(), spacing, nullptr);
        return s;
    };
    struct Case {
        const char* what;
        std::function<Graphics()> before, selection;
    };
    const Case cases[] = {
        {"a shape without text, after text with line spacing 3", [&] { return Graphics{spaced(3)}; },
         [&] { return Graphics{shape()}; }},
        {"two shapes without text, after texts of two line spacings", [&] { return Graphics{spaced(3), spaced(6)}; },
         [&] { return Graphics{shape(), shape()}; }},
        {"a shape without text and a line, after text beside a shape without it",
         [&] { return Graphics{spaced(3), shape()}; }, [&] { return Graphics{shape(), line()}; }},
        {"kerned and coloured text, then a shape without text",
         [&] {
             auto s = shape();
             draw::TextAttributes a;
             a.font = draw::Font::withFamily("Times", 18);
             a.kerning = -1.5;
             a.foregroundColor = draw::Color::redColor();
             s->textArea()->setContents(draw::AttributedString("tight", a), nullptr);
             TextFormatting::setInterLineSpacing(*s->textArea(), 4, nullptr);
             return Graphics{s};
         },
         [&] { return Graphics{shape()}; }},
        {"a shape without text beside text, after text with line spacing 3", [&] { return Graphics{spaced(3)}; },
         [&] { return Graphics{shape(), spaced(6)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZDFontManager::reset();
        // One canvas for both windows: the family list offers the canvas's fonts.
        const Graphics selection = c.selection(), before = c.before();
        auto fresh = makeGroup(type);
        fresh->inspectObjects(setOf(selection));
        const std::string atLaunch = detail(*fresh);
        auto used = makeGroup(type);
        used->inspectObjects(setOf(before));
        EXPECT_NE(detail(*used), atLaunch) << "the earlier selection shows";
        used->inspectObjects(setOf(selection));
        EXPECT_EQ(detail(*used), atLaunch);
        EXPECT_EQ(detail(*fresh), atLaunch) << "the window that kept the selection";
        for (const Graphics* gs : {&selection, &before})
            for (const auto& g : *gs) layer->takeOutGraphic(*g, nullptr);
    }
}

}  // namespace
