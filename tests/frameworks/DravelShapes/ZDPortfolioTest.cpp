// The portfolio: canvases added, duplicated and deleted as one undoable
// change each, the document notification with the previous canvases, display
// switches, shared images, master canvases, export settings.

#include <gtest/gtest.h>

#include <functional>

#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZDModelTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

using namespace zdtest;

// Each case runs on a document of its own, so the cases cannot affect one another. The saved form
// is taken before and after the operation, and undo and redo must reproduce those two snapshots
// exactly.
TEST(ZDPortfolio, CanvasOperationsAreOneUndoableChangeEach) {
    struct Case {
        const char* name;
        std::function<void(RichDocument&, fnd::UndoManager*)> op;
        // Signed, because deletions take canvases away. It counts models(), which leaves master
        // canvases out: deleting a master is 0 here.
        long modelCountChange;
    };
    // The operations take the document as a parameter instead of capturing it, since it is rebuilt
    // for each case. "move forward" passes 5 although there are two canvases, so a target past the
    // end must still produce a real, undoable change.
    const std::vector<Case> cases = {
        {"add", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->addModelAtIndex(1, um); }, 1},
        {"duplicate", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->duplicateModel(d.first, 0, um); }, 1},
        {"delete", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->deleteModels({d.second}, {}, um); }, -1},
        {"delete a master", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->deleteModels({}, {d.master.get()}, um); }, 0},
        {"move", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->moveModel(d.second, 0, um); }, 0},
        {"move forward", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->moveModel(d.first, 5, um); }, 0},
        {"insert several", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->insertModels(d.portfolio->modelsToAdd(3), 1, um); }, 3},
        {"delete every canvas", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->deleteModels({d.first, d.second}, {}, um); }, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d = buildRichDocument();
        fnd::UndoManager um;
        // With grouping by event the manager opens a group by itself at the first registered
        // change. The operation can then be run bare, and whatever it registers should land in
        // that one group.
        um.setGroupsByEvent(true);
        d.portfolio->setUndoManager(&um);
        fnd::Value before = snapshot(*d.portfolio);
        std::size_t count = d.portfolio->models().size();
        std::vector<fnd::Notification> notes;
        // The observer is added after the document is built, so it records the operation's notices
        // and not those of the setup. It writes to notes by reference, which is why notes is
        // declared first and outlives the token.
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            DocumentDidChangeNotification, d.portfolio.get(), [&](const fnd::Notification& n) { notes.push_back(n); });
        c.op(d, &um);
        // No turn of the main loop runs here to close the automatic group, so it is closed by
        // hand. This has to come before the stack depth is read and before undo().
        um.endAutomaticGroupIfOpen();
        EXPECT_EQ(um.undoStackDepth(), 1u);
        // Both sizes are cast to long so that a negative change adds up: for "delete every
        // canvas", 2 + (-2) = 0.
        EXPECT_EQ(static_cast<long>(d.portfolio->models().size()), static_cast<long>(count) + c.modelCountChange);
        ASSERT_FALSE(notes.empty());
        // The notification names the canvases as they were before.
        const fnd::Value& previous = notes.back().info(PreviousModelsKey);
        // An ASSERT, because the next line reads entry 0. The count is the one taken before the
        // operation, 2 for this document.
        ASSERT_EQ(previous.size(), count);
        // buildRichDocument puts d.first at index 0, so it leads the previous list even in the
        // cases that then move or delete it.
        EXPECT_EQ(previous[0].integerValue(), identityValue(d.first));
        fnd::Value after = snapshot(*d.portfolio);
        // Without this check an operation that did nothing would pass the undo and redo
        // comparisons below.
        EXPECT_NE(before, after);
        um.undo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
        um.redo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), after);
    }
}

// One shared master stands behind a layer in both canvases. Deleting it has to clear both, and the
// undo has to bring the layer back bound to the same master object; d.master keeps that object
// alive meanwhile.
TEST(ZDPortfolio, DeletingAMasterRemovesItsSharedLayers) {
    RichDocument d = buildRichDocument();
    fnd::UndoManager um;
    ASSERT_EQ(d.first->sharedLayers().size(), 1u);
    undoStep(um, [&] { d.portfolio->deleteModels({}, {d.master.get()}, &um); });
    EXPECT_TRUE(d.portfolio->masterModels().empty());
    EXPECT_TRUE(d.first->sharedLayers().empty());
    EXPECT_TRUE(d.second->sharedLayers().empty());
    um.undo();
    ASSERT_EQ(d.first->sharedLayers().size(), 1u);
    EXPECT_EQ(d.first->sharedLayers()[0]->masterModel(), d.master);
    // The shared layer returns to its old place, not just to the end of some list: "Layer 1" is at
    // 0, the artboard layer at 1, and the document was built with the master inserted at 2.
    EXPECT_EQ(d.first->indexOfLayer(d.first->sharedLayers()[0].get()), 2);
}

TEST(ZDPortfolio, DuplicatedCanvasIsIndependent) {
    RichDocument d = buildRichDocument();
    // Passing nullptr as the undo manager makes the change without registering an undo, as the
    // setup code does throughout.
    auto copy = d.portfolio->duplicateModel(d.first, 1, nullptr);
    // "Overview" is already taken by the original, so the copy gets the title with " 2" added.
    EXPECT_EQ(copy->sheetTitle(), "Overview 2");
    EXPECT_EQ(copy->portfolio(), d.portfolio.get());
    ASSERT_EQ(copy->graphics().size(), d.first->graphics().size());
    // Same shared layers, new own graphics with identifiers of their own.
    ASSERT_EQ(copy->sharedLayers().size(), 1u);
    EXPECT_EQ(copy->sharedLayers()[0]->masterModel(), d.master);
    // A set keeps one entry per identifier. If two graphics anywhere in the portfolio's canvases
    // shared an identifier, the set would come out smaller than the total counted below.
    std::set<long> ids;
    for (const auto& m : d.portfolio->models())
        for (Graphic* g : m->allGraphics()) ids.insert(g->uniqueID());
    std::size_t total = 0;
    for (const auto& m : d.portfolio->models()) total += m->allGraphics().size();
    EXPECT_EQ(ids.size(), total);
    EXPECT_EQ(ids.count(0), 0u);
    // If the copy still held the original's graphic, this move would shift both and the two frames
    // would stay equal.
    copy->graphics()[0]->moveBy(10, 0, nullptr);
    EXPECT_NE(copy->graphics()[0]->frame(), d.first->graphics()[0]->frame());
}

// Getter and setter are paired as member pointers, so one loop body covers each switch. A new
// switch with the same two signatures needs just another row.
TEST(ZDPortfolio, DisplaySwitchesAreUndoable) {
    using Getter = bool (ZDPortfolio::*)() const;
    using Setter = void (ZDPortfolio::*)(bool, fnd::UndoManager*);
    struct Row {
        const char* name;
        Getter get;
        Setter set;
    } rows[] = {
        {"magnets", &ZDPortfolio::magnetsVisible, &ZDPortfolio::setMagnetsVisible},
        {"links", &ZDPortfolio::linksVisible, &ZDPortfolio::setLinksVisible},
        {"notes", &ZDPortfolio::notesVisible, &ZDPortfolio::setNotesVisible},
        {"origin", &ZDPortfolio::originVisible, &ZDPortfolio::setOriginVisible},
        {"movement handle", &ZDPortfolio::movementHandleVisible, &ZDPortfolio::setMovementHandleVisible},
        {"guides", &ZDPortfolio::showGuides, &ZDPortfolio::setShowGuides},
        {"guides locked", &ZDPortfolio::guidesLocked, &ZDPortfolio::setGuidesLocked},
        {"smart guides", &ZDPortfolio::smartGuidesEnabled, &ZDPortfolio::setSmartGuidesEnabled},
        {"page breaks", &ZDPortfolio::pageBreaksVisible, &ZDPortfolio::setPageBreaksVisible},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ZDPortfolio p;
        fnd::UndoManager um;
        // The test starts from whatever the default is and flips it, so the rows need not state
        // which switches begin on.
        bool initial = (p.*r.get)();
        undoStep(um, [&] { (p.*r.set)(!initial, &um); });
        EXPECT_EQ((p.*r.get)(), !initial);
        // Each switch is stored on its own.
        ZDPortfolio q;
        // q is new and would show the default by itself, so finding the flipped value there proves
        // that it came through the property list.
        ASSERT_TRUE(q.loadPropertyListRepresentation(p.propertyListRepresentation()));
        EXPECT_EQ((q.*r.get)(), !initial);
        um.undo();
        EXPECT_EQ((p.*r.get)(), initial);
        um.redo();
        EXPECT_EQ((p.*r.get)(), !initial);
    }
}

// The same PNG bytes are wrapped in two separate references, yet adding the second returns the
// first object. Callers must therefore go on with the returned reference and not the one they
// passed in, as buildRichDocument does.
TEST(ZDPortfolio, ImagesAreSharedByContent) {
    ZDPortfolio p;
    auto png = makePNG(4, 4, 10, 20, 30);
    auto a = p.addImageReference(*ImageReference::referenceWithData(png, "png"));
    auto b = p.addImageReference(*ImageReference::referenceWithData(png, "png"));
    auto c = p.addImageReference(*ImageReference::referenceWithData(makePNG(4, 4, 200, 20, 30), "png"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a->identifier(), c->identifier());
    EXPECT_EQ(p.imageReferenceForIdentifier(c->identifier()), c);
    // Three references were added but two are held, because the repeated content did not get an
    // entry of its own.
    EXPECT_EQ(p.imageReferences().size(), 2u);
}

TEST(ZDPortfolio, ExportSettingsAreNeverNoneAndRoundTrip) {
    ZDPortfolio p;
    ASSERT_TRUE(p.exportSettings());
    // Setting null must not leave the portfolio without settings: the getter has to return an
    // object again right afterwards, and the rest of the test writes to it.
    p.setExportSettings(nullptr);
    ASSERT_TRUE(p.exportSettings());
    auto s = p.exportSettings();
    s->setExportAreaType(ZDExportAreaSelection);
    // The artboard choice is kept per save operation. It is switched on for one operation here,
    // and the check further down expects the other to remain off.
    s->setUseArtboards(true, ZDSaveToOperation);
    s->setExportNonPrintingLayers(true);
    s->setExportNotes(true);
    s->setExportDravelReadOnly(true);
    s->setExportDravelCopyLinkedImages(true);
    s->setDravelDocumentFormat(ZDDocumentFormatZippedSingleFile);
    s->setPixelsPerPoint(2.5, ExportTypePNG);
    // The list is flat, a scale followed by its suffix. These four entries read as the pairs (1.0,
    // "") and (2.0, "@2x"), hence the size of 2 expected after the round trip.
    s->setExportSizes(fnd::Array{fnd::Value(1.0), fnd::Value(""), fnd::Value(2.0), fnd::Value("@2x")});
    auto back = ZDExportSettings::fromPropertyList(s->propertyListRepresentation());
    EXPECT_EQ(back->propertyListRepresentation(), s->propertyListRepresentation());
    EXPECT_TRUE(back->useArtboardsForSaveOperation(ZDSaveToOperation));
    EXPECT_FALSE(back->useArtboardsForSaveOperation(ZDSaveOperation));
    EXPECT_EQ(back->pixelsPerPointForFileType(ExportTypePNG), 2.5);
    // The scale is stored per file type. JPEG was given none, and reading it yields 0 instead of
    // the 2.5 set for PNG.
    EXPECT_EQ(back->pixelsPerPointForFileType(ExportTypeJPEG), 0);
    EXPECT_EQ(back->exportSizePairs().size(), 2u);
    // An odd list counts as the single pair (1, "").
    s->setExportSizes(fnd::Array{fnd::Value(2.0)});
    // With one entry the list cannot be split into pairs, so all of it is dropped, the 2.0
    // included, and the default pair takes its place.
    EXPECT_EQ(s->exportSizePairs(), (std::vector<std::pair<double, std::string>>{{1.0, ""}}));
}

TEST(ZDPortfolio, SheetTitlesOfInsertedCanvasesAreMadeUnique) {
    ZDPortfolio p;
    auto a = p.addModelAtIndex(0, nullptr);
    auto b = p.addModelAtIndex(1, nullptr);
    b->setSheetTitle(a->sheetTitle(), nullptr);
    // The check renames the canvas passed to it and leaves the other alone: with a titled "Canvas
    // 1", b ends as "Canvas 1 2".
    p.checkSheetTitleForInsertedModel(b.get());
    EXPECT_NE(a->sheetTitle(), b->sheetTitle());
    EXPECT_EQ(b->sheetTitle(), a->sheetTitle() + " 2");
}

namespace {
// Titles in canvas order, a compact form in which the tests below compare both which canvases
// exist and where they stand.
std::vector<std::string> titles(const ZDPortfolio& p) {
    std::vector<std::string> out;
    for (const auto& m : p.models()) out.push_back(m->sheetTitle());
    return out;
}
}  // namespace

// Changes of several canvases at scattered places undo to those places and
// redo to the same result, each as one change with one notice.
TEST(ZDPortfolio, ChangesOfScatteredCanvasesUndoToTheirPlaces) {
    using Titles = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(ZDPortfolio&, fnd::UndoManager*)> op;
        Titles after;
    };
    // Looks a canvas up by its index at the time of the call. Several lookups in one argument list
    // are all done before the operation starts, so their indexes refer to the unchanged order.
    auto canvas = [](ZDPortfolio& p, std::size_t i) { return p.models()[i].get(); };
    // The deletion list is deliberately out of order (3, 1, 4), so the result must not depend on
    // the order given. For moves the target is the index the canvas ends at: B moved from 1 to 4
    // gives A C D E B F, with B at index 4.
    const std::vector<Case> cases = {
        {"delete 1, 3 and 4", [&](ZDPortfolio& p, fnd::UndoManager* um) { p.deleteModels({canvas(p, 3), canvas(p, 1), canvas(p, 4)}, {}, um); },
         {"A", "C", "F"}},
        {"delete the first and the last", [&](ZDPortfolio& p, fnd::UndoManager* um) { p.deleteModels({canvas(p, 0), canvas(p, 5)}, {}, um); },
         {"B", "C", "D", "E"}},
        {"insert two at 2", [&](ZDPortfolio& p, fnd::UndoManager* um) {
             // The titles are set without an undo manager before the insertion, so the undo step
             // consists of the insertion alone.
             auto made = p.modelsToAdd(2);
             made[0]->setSheetTitle("X", nullptr);
             made[1]->setSheetTitle("Y", nullptr);
             p.insertModels(made, 2, um);
         }, {"A", "B", "X", "Y", "C", "D", "E", "F"}},
        {"insert past the end", [&](ZDPortfolio& p, fnd::UndoManager* um) {
             // Of the four entries passed below, one is inserted: the null entry is skipped too.
             // The index 99 is far beyond the six canvases, and X is simply appended.
             auto made = p.modelsToAdd(1);
             made[0]->setSheetTitle("X", nullptr);
             // A canvas already here and a repeated one are left out.
             p.insertModels({made[0], p.models()[0], made[0], nullptr}, 99, um);
         }, {"A", "B", "C", "D", "E", "F", "X"}},
        {"move 1 to 4", [&](ZDPortfolio& p, fnd::UndoManager* um) { p.moveModel(canvas(p, 1), 4, um); }, {"A", "C", "D", "E", "B", "F"}},
        {"move 4 to 1", [&](ZDPortfolio& p, fnd::UndoManager* um) { p.moveModel(canvas(p, 4), 1, um); }, {"A", "E", "B", "C", "D", "F"}},
    };
    const Titles before = {"A", "B", "C", "D", "E", "F"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZDPortfolio p;
        for (const std::string& t : before) p.addModelAtIndex(p.models().size(), nullptr)->setSheetTitle(t, nullptr);
        // Canvas A is made the active one so that the case deleting the first canvas removes the
        // active canvas as well.
        p.setActiveModel(p.models()[0].get());
        // The canvas objects themselves are remembered, because undo must put back the same
        // objects and not copies that merely carry the same titles.
        std::vector<ZDModel*> identities;
        for (const auto& m : p.models()) identities.push_back(m.get());
        fnd::UndoManager um;
        um.setGroupsByEvent(true);
        int notices = 0;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            DocumentDidChangeNotification, &p, [&](const fnd::Notification&) { ++notices; });
        c.op(p, &um);
        um.endAutomaticGroupIfOpen();
        EXPECT_EQ(titles(p), c.after);
        // Counted before any undo, so the number covers the operation alone. Deleting three
        // scattered canvases must still post a single notice.
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(um.undoStackDepth(), 1u);
        for (const auto& m : p.models()) EXPECT_EQ(m->portfolio(), &p);
        ASSERT_NE(p.activeModel(), nullptr);
        // An index of 0 or more shows that the active canvas is one the portfolio still holds,
        // even when the former active canvas was just deleted.
        EXPECT_GE(p.indexOfModel(p.activeModel()), 0);
        um.undo();
        EXPECT_EQ(titles(p), before);
        ASSERT_EQ(p.models().size(), identities.size());
        for (std::size_t i = 0; i < identities.size(); ++i) {
            EXPECT_EQ(p.models()[i].get(), identities[i]);
            // The link back to the portfolio is checked too, since a canvas put back in the list
            // without it would look right by title and identity alone.
            EXPECT_EQ(p.models()[i]->portfolio(), &p);
        }
        um.redo();
        EXPECT_EQ(titles(p), c.after);
        // A second undo shows that redo left the change ready to be undone again.
        um.undo();
        EXPECT_EQ(titles(p), before);
    }
}

// A reader's canvases, made ahead and inserted together, are titled as the
// same number added one after another would be.
TEST(ZDPortfolio, CanvasesMadeAheadAreTitledAsAddedOneByOne) {
    // Takes the numbers 4 and 5 out of the run, one by a canvas and one by a master, so that
    // naming has to step over both kinds.
    auto fill = [](ZDPortfolio& p) {
        p.addModelAtIndex(0, nullptr);
        p.addModelAtIndex(1, nullptr)->setSheetTitle("Canvas 4", nullptr);
        p.addMasterModelWithUndoManager(nullptr)->setSheetTitle("Canvas 5", nullptr);
    };
    ZDPortfolio one, ahead;
    fill(one);
    fill(ahead);
    // The search starts at the canvas count plus one. With two canvases it finds "Canvas 3"; with
    // three it starts at 4 and passes 4 and 5 to reach 6; with four it starts at 5 and reaches 7;
    // with five it starts at 6 and reaches 8.
    for (int i = 0; i < 4; ++i) one.addModelAtIndex(one.models().size(), nullptr);
    // The four are not in the portfolio yet, so the naming must also count the ones made earlier
    // in the same batch; otherwise each would be "Canvas 3".
    auto made = ahead.modelsToAdd(4);
    ASSERT_EQ(made.size(), 4u);
    for (const auto& m : made) {
        // A canvas made ahead belongs to no portfolio until it is inserted, but it already has its
        // first layer and can be filled.
        EXPECT_EQ(m->portfolio(), nullptr);
        EXPECT_EQ(m->layers().size(), 1u);
    }
    ahead.insertModels(made, ahead.models().size(), nullptr);
    EXPECT_EQ(titles(ahead), titles(one));
    EXPECT_EQ(titles(ahead), (std::vector<std::string>{"Canvas 1", "Canvas 4", "Canvas 3", "Canvas 6", "Canvas 7", "Canvas 8"}))
        << "each a free \"Canvas N\", past those taken (a shared layer's canvas included)";
    for (const auto& m : made) EXPECT_NE(m->uniqueID(), 0);
}

// A new canvas is "Canvas N", N one past the number of canvases, or the next
// number no canvas has: deleting a canvas never leads to "Canvas 2 2".
TEST(ZDPortfolio, ANewCanvasTakesAFreeCanvasNumber) {
    struct Case {
        const char* name;
        std::size_t canvases;                   // made first: Canvas 1 .. n
        std::vector<std::size_t> deleted;       // their indexes, deleted next
        std::vector<std::string> renamed;       // then titles given to the ones left, in order (empty: kept)
        std::string made;
    };
    // In "the first of two deleted" one canvas is left, titled "Canvas 2"; the search starts at 1
    // + 1 = 2, finds it taken and gives 3. In the last case it starts at 3, which is free, so the
    // unused 1 and 2 below are not considered.
    const Case cases[] = {
        {"none yet", 0, {}, {}, "Canvas 1"},
        {"one", 1, {}, {}, "Canvas 2"},
        {"the first of two deleted", 2, {0}, {}, "Canvas 3"},
        {"the last of two deleted", 2, {1}, {}, "Canvas 2"},
        {"the middle of three deleted", 3, {1}, {}, "Canvas 4"},
        {"a name taken further on", 2, {}, {"Canvas 3", "Canvas 4"}, "Canvas 5"},
        {"a gap below is left as it is", 2, {}, {"Canvas 7", "Plan"}, "Canvas 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZDPortfolio p;
        for (std::size_t i = 0; i < c.canvases; ++i) p.addModelAtIndex(i, nullptr);
        // The pointers are gathered before anything is deleted, because the indexes in the case
        // refer to the full list.
        std::vector<ZDModel*> gone;
        for (std::size_t i : c.deleted) gone.push_back(p.models()[i].get());
        if (!gone.empty()) p.deleteModels(gone, {}, nullptr);
        for (std::size_t i = 0; i < c.renamed.size(); ++i) p.models()[i]->setSheetTitle(c.renamed[i], nullptr);
        EXPECT_EQ(p.addModelAtIndex(p.models().size(), nullptr)->sheetTitle(), c.made);
        // Made ahead (as a reader does) they take the same name.
        ZDPortfolio q;
        for (std::size_t i = 0; i < c.canvases; ++i) q.addModelAtIndex(i, nullptr);
        // The old entries point to canvases of p and must not be handed to q.
        gone.clear();
        for (std::size_t i : c.deleted) gone.push_back(q.models()[i].get());
        if (!gone.empty()) q.deleteModels(gone, {}, nullptr);
        for (std::size_t i = 0; i < c.renamed.size(); ++i) q.models()[i]->setSheetTitle(c.renamed[i], nullptr);
        auto ahead = q.modelsToAdd(1);
        ASSERT_EQ(ahead.size(), 1u);
        EXPECT_EQ(ahead.front()->sheetTitle(), c.made);
    }
}

// An undo or redo of the document's undo manager called outside any turn of
// the main loop gathers the changes it makes and posts them as it ends, as a
// turn would: one notice per canvas naming every graphic it put back, out
// while the manager still reports the undo (observers that leave an undo
// alone, as automatic layout does, still can), before undo() returns. Changes outside an undo still go out at once, and
// so do those of an undo manager that is not the document's.
TEST(ZDPortfolio, AnUndoOutsideATurnPostsItsChangesTogetherAsItEnds) {
    ZDPortfolio portfolio;
    fnd::UndoManager undo, other;
    portfolio.setUndoManager(&undo);
    ZDModel* canvas = portfolio.addModelAtIndex(0, nullptr).get();
    std::vector<std::shared_ptr<Graphic>> boxes;
    for (int i = 0; i < 5; ++i) {
        boxes.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {20.0 * i, 0, 10, 10}));
        canvas->addGraphic(boxes.back(), nullptr);
    }
    // The counts below hold outside a turn. Inside one, changes would be gathered until the turn
    // ends, and even the plain moves would not arrive one by one.
    ASSERT_EQ(fnd::RunLoop::main().turnDepth(), 0);
    struct Notice {
        std::size_t graphics;
        bool replaying;
    };
    std::vector<Notice> notices;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // No sender is given, so notices about any graphic are received. The key holds either an array
    // or a single graphic, and the single form counts as 1.
    auto token = center.addObserver(GraphicsInvalidationNotification, nullptr, [&](const fnd::Notification& n) {
        const fnd::Value& many = n.info(GraphicsKey);
        notices.push_back({many.isArray() ? many.arrayValue().size() : 1, undo.isUndoing() || undo.isRedoing()});
    });
    struct Case {
        const char* name;
        fnd::UndoManager* manager;
        std::function<void(fnd::UndoManager&)> run;
        std::size_t notices;  // posted by the run, each naming the graphics
        std::size_t graphics;
        double x;  // the first box's x after the run
    };
    // The five moves share one group, so a single undo() puts all the boxes back. While being made
    // they are still five separate changes with a notice each.
    auto moveAll = [&](fnd::UndoManager* um) {
        um->beginUndoGrouping();
        for (auto& b : boxes) b->moveBy(5, 0, um);
        um->endUndoGrouping();
    };
    // The cases run in this order on the same boxes and build on one another. The first box goes
    // to 5, back to 0, and to 5 again; the last case moves it to 10 with the other manager and
    // undoes that to 5.
    const Case cases[] = {
        {"a move with undo, outside an undo", &undo, [&](fnd::UndoManager& um) { moveAll(&um); }, 5, 1, 5},
        {"its undo", &undo, [](fnd::UndoManager& um) { um.undo(); }, 1, 5, 0},
        {"its redo", &undo, [](fnd::UndoManager& um) { um.redo(); }, 1, 5, 5},
        {"the undo of another undo manager", &other,
         [&](fnd::UndoManager& um) {
             moveAll(&um);
             notices.clear();
             um.undo();
         },
         5, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        c.run(*c.manager);
        ASSERT_EQ(notices.size(), c.notices);
        for (const Notice& n : notices) {
            EXPECT_EQ(n.graphics, c.graphics);
            // True just for the undo and the redo of the document's manager. The first case uses
            // that manager too, but it is a plain move with one graphic per notice, so nothing is
            // being replayed.
            EXPECT_EQ(n.replaying, c.manager == &undo && c.graphics > 1);
        }
        EXPECT_DOUBLE_EQ(boxes[0]->frame().x(), c.x);
    }
    // A graphic an undo left alone is not named by it.
    boxes[0]->moveBy(5, 0, &undo);
    // Drops the notice of the move itself, so what is counted next comes from the undo. The box
    // went from 5 to 10 and returns to 5, while the other four boxes must not be named.
    notices.clear();
    undo.undo();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].graphics, 1u);
    EXPECT_DOUBLE_EQ(boxes[0]->frame().x(), 5);
}

// An observer that answers the gathered notice of an undo outside a turn by
// changing another graphic: its change goes out too before undo() returns,
// as it did when changes went out one by one.
TEST(ZDPortfolio, WhatObserversChangeInAnswerToAnUndosNoticeGoesOutBeforeItReturns) {
    ZDPortfolio portfolio;
    fnd::UndoManager undo;
    portfolio.setUndoManager(&undo);
    ZDModel* canvas = portfolio.addModelAtIndex(0, nullptr).get();
    std::vector<std::shared_ptr<Graphic>> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {20.0 * i, 0, 10, 10}));
        canvas->addGraphic(boxes.back(), nullptr);
    }
    auto follower = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 200, 10, 10});
    canvas->addGraphic(follower, nullptr);
    undo.beginUndoGrouping();
    for (int i = 0; i < 3; ++i) boxes[i]->moveBy(5, 0, &undo);
    undo.endUndoGrouping();
    auto& center = fnd::NotificationCenter::defaultCenter();
    bool reacted = false;
    std::vector<std::size_t> seen;
    auto token = center.addObserver(GraphicsInvalidationNotification, nullptr, [&](const fnd::Notification& n) {
        const fnd::Value& many = n.info(GraphicsKey);
        seen.push_back(many.isArray() ? many.arrayValue().size() : 1);
        if (!reacted) {
            // Set before the follower moves, because that move posts a notice which reaches this
            // same observer. Without the flag each answer would cause another move and the
            // exchange would not end.
            reacted = true;
            // Moved without an undo manager, so the answer adds nothing to the manager that is
            // busy undoing.
            follower->moveBy(1, 0, nullptr);
        }
    });
    undo.undo();
    ASSERT_TRUE(reacted);
    EXPECT_EQ(seen, (std::vector<std::size_t>{3, 1})) << "the undo's three graphics, then the follower";
    // One more plain change checks for leftovers: a graphic still waiting from the undo would show
    // up as an extra notice or a larger count.
    seen.clear();
    boxes[0]->moveBy(1, 0, nullptr);
    EXPECT_EQ(seen, std::vector<std::size_t>{1}) << "nothing was left behind for a later change";
}

// A portfolio kept after the undo manager it was given is gone (a script's
// reference to a closed document), changed outside a turn: it never asks
// the gone manager anything (the sanitizer build catches the read).
TEST(ZDPortfolio, APortfolioOutlivingItsUndoManagerIsChangedSafely) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    {
        // The manager is destroyed at the end of this block. The edits after it pass nullptr, so
        // the portfolio's own link to the manager is the one way it could still be reached.
        auto um = std::make_unique<fnd::UndoManager>();
        portfolio->setUndoManager(um.get());
    }
    ZDModel* canvas = portfolio->addModelAtIndex(0, nullptr).get();
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    canvas->addGraphic(box, nullptr);
    box->moveBy(5, 0, nullptr);
    EXPECT_DOUBLE_EQ(box->frame().x(), 5);
}

// The upload name of the online stencil library: at most 255 bytes, the
// extension kept, never half a character.
TEST(ZDPortfolio, UploadNamesFitTheLibraryAndKeepTheirExtension) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    // ".dvstencil" is 10 bytes, so 245 + 10 = 255 just fits. With ".zip" added the stem must
    // shrink to 241, as 241 + 10 + 4 = 255. The two-byte case has 246 + 10 = 256, one too many;
    // keeping whole characters leaves 122, which gives 244 + 10 = 254. A name already ending in
    // ".zip" gets no second one.
    const struct {
        std::string name;
        bool zip;
        std::string expected;
    } cases[] = {
        {"Gear.dvstencil", false, "Gear.dvstencil"},
        {"Gear.dvstencil", true, "Gear.dvstencil.zip"},
        {"Gear.zip", true, "Gear.zip"},
        {"Gear", false, "Gear"},
        {".hidden", false, ".hidden"},
        {std::string(245, 'a') + ".dvstencil", false, std::string(245, 'a') + ".dvstencil"},
        {std::string(245, 'a') + ".dvstencil", true, std::string(241, 'a') + ".dvstencil.zip"},
        {std::string(300, 'b'), false, std::string(255, 'b')},
        // 122 two-byte characters and one more: the cut falls inside it, so it goes whole.
        {[&] { std::string s; for (int i = 0; i < 123; ++i) s += e; return s; }() + ".dvstencil", false,
         [&] { std::string s; for (int i = 0; i < 122; ++i) s += e; return s; }() + ".dvstencil"},
    };
    for (const auto& c : cases) {
        const std::string out = ZDPortfolio::truncatedFilenameForUploadingToKessavale(c.name, c.zip);
        EXPECT_EQ(out, c.expected) << c.name.substr(0, 20) << " " << c.zip;
        // size() counts bytes, which is the unit of the limit; a name with two-byte characters
        // reaches it with far fewer characters.
        EXPECT_LE(out.size(), 255u);
    }
}
