// The EOModel import: entities as tables, relationships as labelled lines
// (one line for two relationships pointing at each other), and the files
// that are missing, broken or named to lie outside the model.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "plugins/import/eomodel/EOModelReader/ZDEOModelFilter.h"

namespace fs = std::filesystem;

namespace {

class EOModelImport : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        portfolio = std::make_shared<ZDPortfolio>();
        canvas = portfolio->addModelAtIndex(0, nullptr);
        filter.setModel(canvas);
    }
    void TearDown() override { fs::remove_all(dir.parent_path()); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    fnd::Status load() { return filter.loadIndexFile(dir.string()); }
    static std::string text(Graphic* g) {
        auto* s = dynamic_cast<SolidGraphic*>(g);
        return s && s->textArea() ? s->textArea()->string() : "";
    }
    std::vector<std::string> labelsOf(const LineGraphic* line) const {
        std::vector<std::string> out;
        for (const auto& [label, l] : filter.labels())
            if (l.get() == line) out.push_back(text(label.get()) + "@" + std::to_string(label->labelConnection()->position()).substr(0, 4));
        return out;
    }
    fs::path dir = fs::temp_directory_path() / ("zd-eomodel-" + std::to_string(::getpid())) / "Shop.eomodeld";
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> canvas;
    ZDEOModelFilter filter;
};

TEST_F(EOModelImport, EntitiesBecomeTablesOfTheirClassProperties) {
    write("index.eomodeld", R"({ entities = ( { name = Order; className = ShopOrder; }, { name = Note; className = ShopNote; } ); })");
    write("Order.plist", R"({ classProperties = ( number, date, customer ); attributes = ( { name = x; } ); })");
    write("Note.plist", "{ }");
    ASSERT_TRUE(load());
    auto* table = dynamic_cast<TableGroup*>(filter.graphicForEntity("Order"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 4);
    EXPECT_EQ(table->columns(), 1);
    EXPECT_EQ(text(table->graphicAtRow(0, 0)), "Order");
    auto header = dynamic_cast<SolidGraphic*>(table->graphicAtRow(0, 0));
    EXPECT_TRUE(header->textArea()->contents().attributesAtIndex(0).font->isBold());
    EXPECT_EQ(text(table->graphicAtRow(3, 0)), "customer");
    EXPECT_EQ(dynamic_cast<SolidGraphic*>(table->graphicAtRow(1, 0))->horizontalAlignment(), 0);
    // No class properties: the header shape alone.
    auto* note = dynamic_cast<ShapedGraphic*>(filter.graphicForEntity("Note"));
    ASSERT_TRUE(note);
    EXPECT_EQ(text(note), "Note");
    EXPECT_EQ(note->magnets(), (std::vector<draw::Point>{{0.5, 0}, {-0.5, 0}}));
    EXPECT_EQ(canvas->layers()[0]->graphics().size(), 2u);
}

TEST_F(EOModelImport, RelationshipsPointingAtEachOtherShareOneLine) {
    write("index.eomodeld", R"({ entities = ( { name = A; }, { name = B; }, { name = C; } ); })");
    write("A.plist", R"({ classProperties = ( id, bs ); relationships = ( { name = bs; destination = B; isToMany = Y; isMandatory = Y; } ); })");
    write("B.plist", R"({ classProperties = ( id, a ); relationships = ( { name = a; destination = A; isMandatory = Y; } ); })");
    write("C.plist", R"({ relationships = ( { name = unlisted; destination = A; }, { name = gone; destination = Missing; } ); })");
    ASSERT_TRUE(load());
    auto* a = dynamic_cast<TableGroup*>(filter.graphicForEntity("A"));
    auto* b = dynamic_cast<TableGroup*>(filter.graphicForEntity("B"));
    ASSERT_TRUE(a && b);
    // A-B: one line, from B's row "a" (re-targeted) to A's row "bs", with a label at each end.
    ASSERT_EQ(filter.relationshipLines().size(), 2u);
    const LineGraphic* ab = filter.relationshipLines()[0].get();
    EXPECT_EQ(ab->headGraphic(), a->graphicAtRow(2, 0));
    EXPECT_EQ(ab->tailGraphic(), b->graphicAtRow(2, 0));
    EXPECT_EQ(labelsOf(ab), (std::vector<std::string>{"*@0.97", "1@0.03"}));
    // C has no class properties: its line reaches its header shape, from A's
    // header; "isMandatory" missing means optional; the unknown destination is skipped.
    const LineGraphic* ca = filter.relationshipLines()[1].get();
    EXPECT_EQ(ca->headGraphic(), filter.graphicForEntity("C"));
    EXPECT_EQ(ca->tailGraphic(), a->graphicAtRow(0, 0));
    EXPECT_EQ(labelsOf(ca), std::vector<std::string>{"0..1@0.97"});
    // Every label has the offset 5 and lies on the canvas.
    for (const auto& [label, line] : filter.labels()) {
        EXPECT_EQ(label->labelConnection()->offset(), 5);
        EXPECT_TRUE(label->layer());
    }
}

TEST_F(EOModelImport, CardinalityLabels) {
    struct Case {
        const char* attributes;
        const char* label;
    } cases[] = {
        {"isToMany = Y; isMandatory = Y;", "*"}, {"isToMany = Y;", "*"},          {"isMandatory = Y;", "1"},
        {"isToMany = N; isMandatory = N;", "0..1"}, {"isToMany = y;", "0..1"}, {"", "0..1"},
    };
    for (const auto& c : cases) {
        SetUp();
        ZDEOModelFilter fresh;
        fresh.setModel(canvas);
        write("index.eomodeld", "{ entities = ( { name = A; }, { name = B; } ); }");
        write("A.plist", std::string("{ relationships = ( { name = r; destination = B; ") + c.attributes + " } ); }");
        write("B.plist", "{ }");
        ASSERT_TRUE(fresh.loadIndexFile(dir.string())) << c.attributes;
        ASSERT_EQ(fresh.labels().size(), 1u);
        const ShapedGraphic& label = *fresh.labels()[0].first;
        EXPECT_EQ(text(fresh.labels()[0].first.get()), c.label) << c.attributes;
        // Sized to its text: "0..1" on one line, not "0.." over "1".
        EXPECT_EQ(label.textArea()->layout().lineCount(), 1u) << c.attributes;
        EXPECT_LE(label.textArea()->sizeToFit().width, label.frame().size.width) << c.attributes;
    }
}

TEST_F(EOModelImport, ARelationshipToItselfGetsTwoBends) {
    write("index.eomodeld", "{ entities = ( { name = Person; } ); }");
    write("Person.plist", R"({ classProperties = ( name, manager ); relationships = ( { name = manager; destination = Person; } ); })");
    ASSERT_TRUE(load());
    ASSERT_EQ(filter.relationshipLines().size(), 1u);
    const auto& line = filter.relationshipLines()[0];
    EXPECT_EQ(line->points().size(), 4u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_GE(line->points()[i].x, 0);
        EXPECT_LE(line->points()[i].x, 99);
    }
    auto* table = dynamic_cast<TableGroup*>(filter.graphicForEntity("Person"));
    EXPECT_EQ(line->headGraphic(), table->graphicAtRow(2, 0));
    EXPECT_EQ(line->tailGraphic(), table->graphicAtRow(0, 0));
    // The finishing step straightens the lines into curves (line type 2).
    filter.layOutAndFinishLines(false);
    EXPECT_EQ(line->lineType(), 2);
    EXPECT_EQ(canvas->layoutInfo().engine, "dot");
    EXPECT_DOUBLE_EQ(canvas->layoutInfo().dotRankSep, 1.0);
    EXPECT_DOUBLE_EQ(canvas->layoutInfo().dotNodeSep, 1.0);
}

TEST_F(EOModelImport, FailuresAndWhatIsStillDrawn) {
    // No index, an index that is no property list, one that is compressed.
    EXPECT_FALSE(load());
    write("index.eomodeld", "{ entities = ( ");
    EXPECT_FALSE(load());
    EXPECT_TRUE(canvas->layers()[0]->graphics().empty());
    auto packed = gzipCompress("{ entities = ( { name = A; } ); }");
    ASSERT_TRUE(packed);
    write("index.eomodeld", *packed);
    write("A.plist", "{ classProperties = ( x ); }");
    EXPECT_TRUE(load());

    // An unnamed entity with a class name shows the class name and reports the missing name;
    // an entity whose file is missing is still drawn, and the first error is the result.
    SetUp();
    ZDEOModelFilter fresh;
    fresh.setModel(canvas);
    write("index.eomodeld", R"({ entities = ( { className = Anonymous; }, { name = Lost; }, { }, { name = "../outside"; } ); })");
    fnd::Status status = fresh.loadIndexFile(dir.string());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().domain, "DravelErrorDomain");
    EXPECT_EQ(status.error().code, 4);
    EXPECT_EQ(status.error().localizedDescription, "Missing entity name");
    EXPECT_EQ(text(fresh.graphicForEntity("")), "Anonymous");
    EXPECT_EQ(text(fresh.graphicForEntity("Lost")), "Lost");
    // A name that would leave the model directory reads nothing.
    EXPECT_EQ(text(fresh.graphicForEntity("../outside")), "../outside");
    EXPECT_EQ(canvas->layers()[0]->graphics().size(), 3u);  // the entity without name or class is skipped
}

}  // namespace
