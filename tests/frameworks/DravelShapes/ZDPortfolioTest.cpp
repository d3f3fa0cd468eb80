// The portfolio: canvases added, duplicated and deleted as one undoable
// change each, the document notification with the previous canvases, display
// switches, shared images, master canvases, export settings.

#include <gtest/gtest.h>

#include <functional>

#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDExportSettings.h"
#include "ZDModelTestSupport.h"
#include "foundation/NotificationCenter.h"

using namespace zdtest;

TEST(ZDPortfolio, CanvasOperationsAreOneUndoableChangeEach) {
    struct Case {
        const char* name;
        std::function<void(RichDocument&, fnd::UndoManager*)> op;
        long modelCountChange;
    };
    const std::vector<Case> cases = {
        {"add", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->addModelAtIndex(1, um); }, 1},
        {"duplicate", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->duplicateModel(d.first, 0, um); }, 1},
        {"delete", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->deleteModels({d.second}, {}, um); }, -1},
        {"delete a master", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->deleteModels({}, {d.master.get()}, um); }, 0},
        {"move", [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->moveModel(d.second, 0, um); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d = buildRichDocument();
        fnd::UndoManager um;
        um.setGroupsByEvent(true);
        d.portfolio->setUndoManager(&um);
        fnd::Value before = snapshot(*d.portfolio);
        std::size_t count = d.portfolio->models().size();
        std::vector<fnd::Notification> notes;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            DocumentDidChangeNotification, d.portfolio.get(), [&](const fnd::Notification& n) { notes.push_back(n); });
        c.op(d, &um);
        um.endAutomaticGroupIfOpen();
        EXPECT_EQ(um.undoStackDepth(), 1u);
        EXPECT_EQ(static_cast<long>(d.portfolio->models().size()), static_cast<long>(count) + c.modelCountChange);
        ASSERT_FALSE(notes.empty());
        // The notification names the canvases as they were before.
        const fnd::Value& previous = notes.back().info(PreviousModelsKey);
        ASSERT_EQ(previous.size(), count);
        EXPECT_EQ(previous[0].integerValue(), identityValue(d.first));
        fnd::Value after = snapshot(*d.portfolio);
        EXPECT_NE(before, after);
        um.undo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
        um.redo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), after);
    }
}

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
    EXPECT_EQ(d.first->indexOfLayer(d.first->sharedLayers()[0].get()), 2);
}

TEST(ZDPortfolio, DuplicatedCanvasIsIndependent) {
    RichDocument d = buildRichDocument();
    auto copy = d.portfolio->duplicateModel(d.first, 1, nullptr);
    EXPECT_EQ(copy->sheetTitle(), "Overview 2");
    EXPECT_EQ(copy->portfolio(), d.portfolio.get());
    ASSERT_EQ(copy->graphics().size(), d.first->graphics().size());
    // Same shared layers, new own graphics with identifiers of their own.
    ASSERT_EQ(copy->sharedLayers().size(), 1u);
    EXPECT_EQ(copy->sharedLayers()[0]->masterModel(), d.master);
    std::set<long> ids;
    for (const auto& m : d.portfolio->models())
        for (Graphic* g : m->allGraphics()) ids.insert(g->uniqueID());
    std::size_t total = 0;
    for (const auto& m : d.portfolio->models()) total += m->allGraphics().size();
    EXPECT_EQ(ids.size(), total);
    EXPECT_EQ(ids.count(0), 0u);
    copy->graphics()[0]->moveBy(10, 0, nullptr);
    EXPECT_NE(copy->graphics()[0]->frame(), d.first->graphics()[0]->frame());
}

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
        bool initial = (p.*r.get)();
        undoStep(um, [&] { (p.*r.set)(!initial, &um); });
        EXPECT_EQ((p.*r.get)(), !initial);
        // Each switch is stored on its own.
        ZDPortfolio q;
        ASSERT_TRUE(q.loadPropertyListRepresentation(p.propertyListRepresentation()));
        EXPECT_EQ((q.*r.get)(), !initial);
        um.undo();
        EXPECT_EQ((p.*r.get)(), initial);
        um.redo();
        EXPECT_EQ((p.*r.get)(), !initial);
    }
}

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
    EXPECT_EQ(p.imageReferences().size(), 2u);
}

TEST(ZDPortfolio, ExportSettingsAreNeverNoneAndRoundTrip) {
    ZDPortfolio p;
    ASSERT_TRUE(p.exportSettings());
    p.setExportSettings(nullptr);
    ASSERT_TRUE(p.exportSettings());
    auto s = p.exportSettings();
    s->setExportAreaType(ZDExportAreaSelection);
    s->setUseArtboards(true, ZDSaveToOperation);
    s->setExportNonPrintingLayers(true);
    s->setExportNotes(true);
    s->setExportDravelReadOnly(true);
    s->setExportDravelCopyLinkedImages(true);
    s->setDravelDocumentFormat(ZDDocumentFormatZippedSingleFile);
    s->setPixelsPerPoint(2.5, ExportTypePNG);
    s->setExportSizes(fnd::Array{fnd::Value(1.0), fnd::Value(""), fnd::Value(2.0), fnd::Value("@2x")});
    auto back = ZDExportSettings::fromPropertyList(s->propertyListRepresentation());
    EXPECT_EQ(back->propertyListRepresentation(), s->propertyListRepresentation());
    EXPECT_TRUE(back->useArtboardsForSaveOperation(ZDSaveToOperation));
    EXPECT_FALSE(back->useArtboardsForSaveOperation(ZDSaveOperation));
    EXPECT_EQ(back->pixelsPerPointForFileType(ExportTypePNG), 2.5);
    EXPECT_EQ(back->pixelsPerPointForFileType(ExportTypeJPEG), 0);
    EXPECT_EQ(back->exportSizePairs().size(), 2u);
    // An odd list counts as the single pair (1, "").
    s->setExportSizes(fnd::Array{fnd::Value(2.0)});
    EXPECT_EQ(s->exportSizePairs(), (std::vector<std::pair<double, std::string>>{{1.0, ""}}));
}

TEST(ZDPortfolio, SheetTitlesOfInsertedCanvasesAreMadeUnique) {
    ZDPortfolio p;
    auto a = p.addModelAtIndex(0, nullptr);
    auto b = p.addModelAtIndex(1, nullptr);
    b->setSheetTitle(a->sheetTitle(), nullptr);
    p.checkSheetTitleForInsertedModel(b.get());
    EXPECT_NE(a->sheetTitle(), b->sheetTitle());
    EXPECT_EQ(b->sheetTitle(), a->sheetTitle() + " 2");
}
