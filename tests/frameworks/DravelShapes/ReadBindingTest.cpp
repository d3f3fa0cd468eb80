// What a read binds graphics to: connections within their own canvas even
// when another canvas uses the same identifiers, and jumps to graphics of
// canvases read later.

#include <gtest/gtest.h>

#include "DravelShapes/Connection.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDLayer.h"

#include <type_traits>
#include "ZDModelTestSupport.h"

using namespace zdtest;

namespace {

// Sets the "ID" of every graphic entry of a canvas's graphics list from
// `from` to `to`, and of the connections naming it when `connections`.
void renumber(fnd::Value& sheet, long from, long to, bool entries = true, bool connections = true) {
    fnd::Value list = sheet["GraphicsList"];
    fnd::Value out = fnd::array({});
    for (std::size_t i = 0; i < list.size(); ++i) {
        fnd::Value entry = list[i];
        if (entries && entry["ID"].integerValue(0) == from) entry.set("ID", to);
        for (const char* end : {"Head", "Tail"})
            if (connections && entry[end].isDictionary() && entry[end]["ID"].integerValue(0) == from) {
                fnd::Value c = entry[end];
                c.set("ID", to);
                entry.set(end, c);
            }
        out.append(entry);
    }
    sheet.set("GraphicsList", out);
}

}  // namespace

TEST(ReadBinding, ConnectionsBindWithinTheirCanvasWhenIdentifiersRepeat) {
    ZDPortfolio p;
    auto c1 = p.addModelAtIndex(0, nullptr);
    auto c2 = p.addModelAtIndex(1, nullptr);
    auto other = shape("Rectangle", {0, 0, 50, 50}, "other canvas");
    c1->layers()[0]->addGraphic(other, nullptr);
    auto a = shape("Rectangle", {0, 0, 50, 50}, "A");
    auto b = shape("Circle", {200, 0, 50, 50}, "B");
    auto line = LineGraphic::lineWithPoints({{25, 25}, {225, 25}});
    c2->layers()[0]->addGraphics({line, a, b}, nullptr);
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);

    fnd::Value plist = p.propertyListRepresentation();
    auto readLineOfSecondCanvas = [](const fnd::Value& file, ZDPortfolio& into) -> LineGraphic* {
        if (!into.loadPropertyListRepresentation(file) || into.models().size() != 2) return nullptr;
        for (Graphic* g : into.models()[1]->allGraphics())
            if (auto* l = dynamic_cast<LineGraphic*>(g)) return l;
        return nullptr;
    };
    fnd::Value sheets = plist["Sheets"];

    // The second canvas reuses the first canvas's identifier for B (as files
    // of other writers do: identifiers unique per canvas only).
    fnd::Value second = sheets[1];
    renumber(second, b->uniqueID(), other->uniqueID());
    plist.set("Sheets", fnd::array({sheets[0], second}));
    ZDPortfolio back;
    LineGraphic* readLine = readLineOfSecondCanvas(plist, back);
    ASSERT_TRUE(readLine);
    ASSERT_TRUE(readLine->head() && readLine->head()->target());
    EXPECT_EQ(readLine->head()->target()->model(), back.models()[1].get());
    EXPECT_EQ(readLine->head()->target()->textArea()->string(), "B");
    ASSERT_TRUE(readLine->tail() && readLine->tail()->target());
    EXPECT_EQ(readLine->tail()->target()->textArea()->string(), "A");

    // The line names an identifier its canvas does not have, but the first
    // canvas does: the end stays unattached instead of reaching across.
    second = sheets[1];
    renumber(second, b->uniqueID(), other->uniqueID(), false, true);
    plist.set("Sheets", fnd::array({sheets[0], second}));
    ZDPortfolio across;
    readLine = readLineOfSecondCanvas(plist, across);
    ASSERT_TRUE(readLine);
    if (readLine->head() && readLine->head()->target()) {
        EXPECT_EQ(readLine->head()->target()->model(), across.models()[1].get()) << "bound to a graphic of another canvas";
    }
}

TEST(ReadBinding, AJumpToAGraphicOfALaterCanvasSurvivesASaveAndAReopen) {
    ZDPortfolio p;
    auto c1 = p.addModelAtIndex(0, nullptr);
    auto c2 = p.addModelAtIndex(1, nullptr);
    auto target = shape("Rectangle", {300, 300, 40, 40}, "target");
    c2->layers()[0]->addGraphic(target, nullptr);
    auto button = shape("Rectangle", {0, 0, 40, 40}, "go");
    c1->layers()[0]->addGraphic(button, nullptr);
    // A graphic of the first canvas with the target's identifier tempts a
    // binding within the wrong canvas.
    auto decoy = shape("Circle", {0, 100, 40, 40}, "decoy");
    c1->layers()[0]->addGraphic(decoy, nullptr);
    button->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithSelectedGraphic(target.get(), c2.get())), nullptr);
    // The same jump from a member of a group within a group.
    auto member = shape("Rectangle", {0, 200, 40, 40}, "member");
    member->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithSelectedGraphic(target.get(), c2.get())), nullptr);
    c1->layers()[0]->addGraphic(
        Group::groupWithGraphics({Group::groupWithGraphics({member, shape("Circle", {0, 300, 40, 40}, "x")}),
                                  shape("Circle", {0, 400, 40, 40}, "y")}),
        nullptr);

    fnd::Value plist = p.propertyListRepresentation();
    ZDPortfolio back;
    ASSERT_TRUE(back.loadPropertyListRepresentation(plist));
    int jumps = 0;
    for (Graphic* g : back.models()[0]->allGraphics())
        if (g->textArea() && (g->textArea()->string() == "go" || g->textArea()->string() == "member")) {
            ++jumps;
            ASSERT_TRUE(g->link() && g->link()->documentJump());
            const DocumentJump& jump = *g->link()->documentJump();
            EXPECT_EQ(jump.model(), back.models()[1].get());
            ASSERT_TRUE(jump.graphic());
            EXPECT_EQ(jump.graphic()->textArea()->string(), "target");
            EXPECT_TRUE(jump.isValid());
        }
    EXPECT_EQ(jumps, 2);
    // Written again, the document is the same.
    EXPECT_PLIST_EQ(back.propertyListRepresentation(), plist);

    // Same when the file's first canvas reuses the target's identifier.
    fnd::Value sheets = plist["Sheets"];
    fnd::Value first = sheets[0];
    renumber(first, decoy->uniqueID(), target->uniqueID());
    plist.set("Sheets", fnd::array({first, sheets[1]}));
    ZDPortfolio again;
    ASSERT_TRUE(again.loadPropertyListRepresentation(plist));
    for (Graphic* g : again.models()[0]->allGraphics())
        if (g->textArea() && g->textArea()->string() == "go") {
            ASSERT_TRUE(g->link()->documentJump()->graphic());
            EXPECT_EQ(g->link()->documentJump()->graphic()->textArea()->string(), "target");
        }
}

TEST(ReadBinding, WriteReadWriteIsIdenticalWhenMembersJoinAPlacedGroup) {
    RichDocument d = buildRichDocument();
    Group* group = nullptr;
    for (const auto& g : d.first->layers()[0]->graphics())
        if (g->isGroup()) group = static_cast<Group*>(g.get());
    ASSERT_TRUE(group);
    // Members added to a group already on a canvas, one of them a group.
    auto inner = Group::groupWithGraphics({shape("Circle", {0, 0, 10, 10}), shape("Circle", {20, 0, 10, 10})});
    auto list = group->graphics();
    list.push_back(shape("Rectangle", {400, 400, 20, 20}, "late"));
    list.push_back(inner);
    group->setGraphics(list, nullptr);
    for (Graphic* g : d.first->allGraphics()) EXPECT_NE(g->uniqueID(), 0) << g->className() << " has no identifier";
    for (const auto& m : inner->graphics()) EXPECT_NE(m->uniqueID(), 0);

    fnd::Value first = d.portfolio->propertyListRepresentation();
    EXPECT_PLIST_EQ(d.portfolio->propertyListRepresentation(), first);
    ZDPortfolio back;
    ASSERT_TRUE(back.loadPropertyListRepresentation(first));
    EXPECT_PLIST_EQ(back.propertyListRepresentation(), first);
}

TEST(ReadBinding, CanvasesLayersAndGuideListsAreOwnedBySharedPointersOnly) {
    // Undo actions keep these alive through their shared_ptr; one made on
    // the stack would abort the first time a setter records undo.
    static_assert(!std::is_default_constructible_v<ZDModel>);
    static_assert(!std::is_constructible_v<ZDLayer, std::string>);
    static_assert(!std::is_default_constructible_v<ZDGuideList>);
    auto model = ZDModel::create();
    auto layer = ZDLayer::create("A");
    auto guides = ZDGuideList::create();
    fnd::UndoManager um;
    um.setGroupsByEvent(false);
    undoStep(um, [&] {
        model->setBackgroundColor(draw::Color::greenColor(), &um);
        layer->setName("B", &um);
        guides->addHorizontalGuide(std::make_shared<ZDManualGuide>(10, false), &um);
    });
    um.undo();
    EXPECT_EQ(layer->name(), "A");
    EXPECT_TRUE(guides->horizontalGuides().empty());
}

TEST(ReadBinding, GraphicsAreFoundByIdentifierAtAnyDepthAndNeverAfterLeaving) {
    RichDocument d = buildRichDocument();
    ZDLayer* main = d.first->layers()[0].get();
    auto leaf = shape("Circle", {0, 0, 5, 5});
    auto inner = Group::groupWithGraphics({leaf, shape("Circle", {9, 9, 5, 5})});
    auto outer = Group::groupWithGraphics({inner, shape("Rectangle", {20, 20, 5, 5})});
    main->addGraphic(outer, nullptr);
    // Nested groups are listed with their members, depth first.
    auto all = d.first->allGraphics();
    auto at = [&](const Graphic* g) { return std::find(all.begin(), all.end(), g) - all.begin(); };
    ASSERT_LT(at(inner.get()), static_cast<long>(all.size()));
    EXPECT_LT(at(outer.get()), at(inner.get()));
    EXPECT_LT(at(inner.get()), at(leaf.get()));
    for (Graphic* g : all) EXPECT_EQ(d.first->getGraphicForUniqueID(g->uniqueID()), g) << g->className();
    EXPECT_EQ(d.first->getGraphicForUniqueID(0), nullptr);
    EXPECT_EQ(d.first->getGraphicForUniqueID(999999), nullptr);
    // Graphics of another canvas are not this canvas's.
    for (Graphic* g : d.second->allGraphics()) EXPECT_EQ(d.first->getGraphicForUniqueID(g->uniqueID()), nullptr);

    // A member that joins a placed group is found; one that leaves is not.
    auto late = shape("Rectangle", {40, 40, 5, 5});
    inner->setGraphics({leaf, late}, nullptr);
    EXPECT_EQ(d.first->getGraphicForUniqueID(late->uniqueID()), late.get());
    long leafID = leaf->uniqueID();
    inner->setGraphics({late}, nullptr);
    EXPECT_EQ(d.first->getGraphicForUniqueID(leafID), nullptr);
    d.first->removeGraphics({outer.get()}, nullptr);
    EXPECT_EQ(d.first->getGraphicForUniqueID(late->uniqueID()), nullptr);
}
