// With nothing selected every pane shows what it shows for nothing selected,
// whatever was selected before: a group that has only ever inspected nothing
// (the window just opened) and one that inspected mixed graphics and then
// nothing (Select All, then Escape) show the same, control by control. A
// large selection takes its own road (the panes emptied, then read in
// stages) and ends the same way.
#include <gtest/gtest.h>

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

}  // namespace
