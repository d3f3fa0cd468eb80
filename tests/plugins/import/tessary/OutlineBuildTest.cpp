// Building an outline on a canvas: one shape per item, one line per parent
// and child, prototypes by place, texts through the mapping, summaries
// rolled up from children into parents, notes.

#include <gtest/gtest.h>

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "TessaryTestSupport.h"
#include "plugins/import/tessary/TessaryReader/DPOutlinerImport.h"
#include "plugins/import/tessary/TessaryReader/ZDOutlinerXMLConverter.h"

using namespace tessary_test;

namespace {

std::string textOf(const Graphic& g) {
    std::vector<TextArea*> texts;
    g.addEditableText(texts);
    std::string out;
    for (TextArea* t : texts) out += (out.empty() ? "" : "|") + t->string();
    return out;
}

// A template canvas: a root shape holding the given texts (one text area,
// or a group-free stack of one shape per text) with a child below it.
struct Template {
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDStyleTree> tree;
    explicit Template(const std::string& rootText, const std::string& childText = "child") {
        canvas = portfolio->addModelAtIndex(0, nullptr);
        auto root = std::make_shared<ShapedGraphic>();
        root->setBounds({0, 0, 100, 40}, nullptr);
        root->textArea()->setTextContents(rootText, nullptr);
        auto child = std::make_shared<ShapedGraphic>();
        child->setBounds({0, 100, 100, 40}, nullptr);
        child->textArea()->setTextContents(childText, nullptr);
        canvas->addGraphic(root, 0, nullptr);
        canvas->addGraphic(child, 0, nullptr);
        auto line = std::make_shared<LineGraphic>();
        canvas->addGraphic(line, 0, nullptr);
        line->setTail(root.get(), nullptr);
        line->setHead(child.get(), nullptr);
        tree = std::make_shared<ZDStyleTree>(canvas, portfolio);
    }
};

class OutlineBuild : public ::testing::Test {
protected:
    void SetUp() override {
        target = portfolio->addModelAtIndex(0, nullptr);
        importer.setModel(target);
    }
    TYOutline outline(const std::string& xml) {
        ZDOutlinerXMLConverter c;
        auto o = c.loadXMLRepresentation(xml);
        EXPECT_TRUE(o);
        return o ? *o : TYOutline{};
    }
    // The shapes in the order they were made (oldest first: each parent before its children).
    std::vector<std::shared_ptr<Graphic>> shapes() const {
        auto s = importer.allOthers();
        std::reverse(s.begin(), s.end());
        return s;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : shapes()) out.push_back(textOf(*s));
        return out;
    }
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> target;
    DPOutlinerImport importer;
};

}  // namespace

TEST_F(OutlineBuild, ThreeLevelsGiveShapesAndLinesFromParentToChild) {
    Template t("topic");
    importer.setPrototypeStyleTree(t.tree);
    importer.mappingDictionary()["topic"] = "1";
    importer.mappingDictionary()["child"] = "1";
    importer.loadOutlineDictionary(outline(document(
        costAndTopicColumns("sum") + "<root>" +
        costTopic("", "a", {costTopic("", "a.1", {costTopic("", "a.1.1")}), costTopic("", "a.2")}) + costTopic("", "b") +
        "</root>")));
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "a.1", "a.1.1", "a.2", "b"}));
    ASSERT_EQ(importer.allLines().size(), 3u);
    std::map<std::string, std::string> parentOf;
    for (const auto& g : importer.allLines()) {
        auto* line = dynamic_cast<LineGraphic*>(g.get());
        ASSERT_TRUE(line && line->tailGraphic() && line->headGraphic());
        parentOf[textOf(*line->headGraphic())] = textOf(*line->tailGraphic());
    }
    EXPECT_EQ(parentOf, (std::map<std::string, std::string>{{"a.1", "a"}, {"a.1.1", "a.1"}, {"a.2", "a"}}));
    // Each line has its two points to start from (the layout routes it), so it draws.
    for (const auto& g : importer.allLines()) EXPECT_EQ(dynamic_cast<LineGraphic*>(g.get())->pointCount(), 2u);
    // Everything reached the canvas in one step: the lines in front.
    EXPECT_EQ(target->graphics().size(), 8u);
    EXPECT_TRUE(target->graphics().front()->isLineGraphic());
}

TEST_F(OutlineBuild, RanksOrderTopLevelItemsStably) {
    TYOutline o;
    o.rootItem.emplace();
    o.columns.push_back({"0", "T", "text", nullptr, {}, {}});
    for (auto [rank, name] : std::vector<std::pair<long long, const char*>>{{2, "x"}, {1, "y"}, {2, "z"}, {0, "w"}}) {
        TYItem i;
        i.rank = rank;
        i.cols = std::vector<draw::AttributedString>{draw::AttributedString(name)};
        o.rootItem->children.push_back(i);
    }
    importer.mappingDictionary()[""] = "0";  // the default shape's empty text
    importer.loadOutlineDictionary(o);
    EXPECT_EQ(texts(), (std::vector<std::string>{"w", "y", "x", "z"}));
}

TEST_F(OutlineBuild, SummariesTable) {
    struct Case {
        const char* summary;
        const char* format;
        const char* grandparent;  // own value ("" none)
        std::vector<std::string> expected;  // r, p, a, b, q: the order they are made in
    } cases[] = {
        // Parent p (empty) over 2 and 4; its sibling q is 10; the root r is empty.
        {"sum", "0", "", {"16", "6", "2", "4", "10"}},
        {"average", "0.0", "", {"5.3", "3.0", "2.0", "4.0", "10.0"}},
        {"minimum", "0", "", {"2", "2", "2", "4", "10"}},
        {"maximum", "0", "", {"10", "4", "2", "4", "10"}},
        {"hidden", "0", "", {"", "", "2", "4", "10"}},
        // An own value wins over the children's summary.
        {"sum", "0", "1", {"1", "6", "2", "4", "10"}},
        // Without a format the raw text shows, nothing of the item's own is added.
        {"sum", "", "", {"", "", "2", "4", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.summary) + " " + c.format);
        DPOutlinerImport imp;
        auto canvas = portfolio->addModelAtIndex(0, nullptr);
        imp.setModel(canvas);
        imp.mappingDictionary()[""] = "0";
        imp.loadOutlineDictionary(outline(document(
            costAndTopicColumns(c.summary, c.format) + "<root>" +
            costTopic(c.grandparent, "r", {costTopic("", "p", {costTopic("2", "a"), costTopic("4", "b")}), costTopic("10", "q")}) +
            "</root>")));
        std::vector<std::string> got;
        auto s = imp.allOthers();
        std::reverse(s.begin(), s.end());
        for (const auto& g : s) got.push_back(textOf(*g));
        // A shape whose column text is empty takes the row text, itself empty here (no note column).
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(OutlineBuild, DurationsSumInWorkUnits) {
    importer.mappingDictionary()[""] = "0";
    importer.loadOutlineDictionary(outline(document(
        "<columns>" + column("id=\"d\" type=\"duration\" summary=\"sum\"", "Time", "<formatter hours-per-day=\"8\"/>") +
        "</columns><root>" + item("<duration/>", {item("<duration>18000</duration>"), item("<duration>14400</duration>")}) +
        "</root>")));
    EXPECT_EQ(texts(), (std::vector<std::string>{"1d 1h", "5h", "4h"}));
}

TEST_F(OutlineBuild, EmptyMappingFillsEveryTextWithTheRowText) {
    // With a note column the row text is the item's values, one per line.
    importer.loadOutlineDictionary(outline(document(
        "<columns>" + column("id=\"t\" type=\"text\"", "T") + column("id=\"n\" type=\"text\" is-note-column=\"yes\"", "N") +
        "</columns><root>" + item(txt("Plan"), {}, "soon") + item(txt("Build")) + "</root>")));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Plan\nsoon", "Build"}));
    // Without one it is empty, and so are the texts.
    DPOutlinerImport plain;
    plain.setModel(target);
    Template t("kept");
    plain.setPrototypeStyleTree(t.tree);
    plain.loadOutlineDictionary(outline(document(costAndTopicColumns("sum") + "<root>" + costTopic("1", "x") + "</root>")));
    ASSERT_EQ(plain.allOthers().size(), 1u);
    EXPECT_EQ(textOf(*plain.allOthers()[0]), "");
}

TEST_F(OutlineBuild, AsIsKeepsTheTemplateTextAndNotesFeedTheShapeNotes) {
    Template t("Title", "Fixed");
    importer.setPrototypeStyleTree(t.tree);
    importer.mappingDictionary()["Title"] = "0";
    importer.mappingDictionary()["Fixed"] = DPOutlinerImport::localizedAsIsString();
    importer.mappingDictionary()[DPOutlinerImport::localizedNotesString()] = "1";
    importer.notesColumnIdentifier = "1";
    importer.loadOutlineDictionary(outline(document(
        "<columns>" + column("id=\"t\" type=\"text\"", "T") + column("id=\"n\" type=\"text\" is-note-column=\"yes\"", "N") +
        "</columns><root>" + item(txt("Top"), {item(txt("Leaf"))}, "a note") + "</root>")));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Top", "Fixed"}));
    auto top = shapes().front();
    ASSERT_TRUE(top->notes());
    EXPECT_EQ(top->notes()->string(), "a note");
    EXPECT_FALSE(shapes().back()->notes());
    // The shapes remember their places' prototypes.
    EXPECT_EQ(OutlineStyler::prototypeOf(*top).get(), t.tree->graphicStylePrototypeMatchingLookupPath({0}));
}

TEST(OutlineNumbers, FormatTable) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"0", 6, "6"},          {"0", 2.5, "2"},         {"0.00", 3, "3.00"},      {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234, "-1,234"}, {"$#,##0.00", 12.5, "$12.50"}, {"0%", 0.25, "25%"}, {"0.0#", 1.256, "1.26"},
        {"#.##", 0.5, ".5"},   {"0.0#", 1.2, "1.2"},    {"no digits", 3, "no digits"}, {"0", -0.2, "0"},
        {"0", 1e308, "" /* past what is written */},
    };
    for (const auto& c : cases) EXPECT_EQ(DPOutlinerImport::formatNumber(c.format, c.value), c.expected) << c.format;
}

// The shipped outline styles: each level of an outline takes the shape of
// its level in the template, and every line the template's line with its
// arrowhead.
TEST_F(OutlineBuild, TheShippedTemplatesStyleEachLevelAndItsLines) {
    const std::string root = std::string(ZD_SOURCE_DIR) + "/resources/";
    struct Case {
        const char* file;
        std::vector<std::string> levels;  // the template's texts at (0), (0, 0), (0, 0, 0), ...
        std::vector<std::string> shapes;  // the shape names an outline four levels deep takes
    } cases[] = {
        {"Templates/Diagrams/Diagram.dvtemplate", {"Idea", "Plan"}, {"RoundedRectangle", "RoundedRectangle"}},
        {"DiagramStyleTemplate.dvtemplate", {"Idea", "Plan"}, {"RoundedRectangle", "RoundedRectangle"}},
        {"Templates/Diagrams/Flowchart.dvtemplate",
         {"Start", "Process", "Decision?", "End"},
         {"RoundedRectangle", "Rectangle", "Diamond", "RoundedRectangle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto tree = ZDStyleTree::withTemplateURL(root + c.file);
        ASSERT_TRUE(tree);
        std::vector<std::size_t> path;
        for (const std::string& text : c.levels) {
            path.push_back(0);
            Graphic* prototype = tree->graphicStylePrototypeMatchingLookupPath(path);
            ASSERT_TRUE(prototype);
            EXPECT_EQ(textOf(*prototype), text);
            if (path.size() > 1) {
                LineGraphic* line = tree->lineStylePrototypeForChildMatchingLookupPath(path);
                ASSERT_TRUE(line) << "no line prototype at level " << path.size();
                ASSERT_TRUE(line->strokeStyle()->headArrow());
                EXPECT_EQ(line->strokeStyle()->headArrow()->lineEndName(), "FilledArrow");
            }
        }
        // An outline four levels deep built with it.
        SetUp();
        DPOutlinerImport build;
        build.setModel(target);
        build.setPrototypeStyleTree(tree);
        build.loadOutlineDictionary(outline(document(costAndTopicColumns("sum") + "<root>" +
                                                     costTopic("", "a", {costTopic("", "b", {costTopic("", "c", {costTopic("", "d")})})}) +
                                                     "</root>")));
        auto made = build.allOthers();
        std::reverse(made.begin(), made.end());  // a, b, c, d
        ASSERT_EQ(made.size(), 4u);
        for (std::size_t level = 0; level < 4; ++level) {
            auto* shape = dynamic_cast<ShapedGraphic*>(made[level].get());
            ASSERT_TRUE(shape && shape->shape());
            EXPECT_EQ(shape->shape()->shapeName(), c.shapes[std::min(level, c.shapes.size() - 1)]) << "level " << level;
        }
        ASSERT_EQ(build.allLines().size(), 3u);
        for (const auto& g : build.allLines()) {
            auto* line = dynamic_cast<LineGraphic*>(g.get());
            ASSERT_TRUE(line && line->strokeStyle() && line->strokeStyle()->headArrow());
            EXPECT_EQ(line->strokeStyle()->headArrow()->lineEndName(), "FilledArrow");
            // Joined to the outline's shapes, not to the template's.
            EXPECT_TRUE(line->tailGraphic() && line->tailGraphic()->model() == target.get());
            EXPECT_TRUE(line->headGraphic() && line->headGraphic()->model() == target.get());
        }
    }
}
