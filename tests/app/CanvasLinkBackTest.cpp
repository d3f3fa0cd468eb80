// The canvas view's Edit command for embedded images: each selected image
// with live-link data is sent through its document to the application that
// made it; the menu item says which application, or that there is nothing.

#include <gtest/gtest.h>

#include <functional>

#include "AppTestSupport.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "app/ZDCanvasLinkBack.h"
#include "app/ZDDravelDocument.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDImagePlacementInspector.h"
#include "draw/Targets.h"
#include "foundation/FileTypes.h"
#include "kit/Application.h"
#include "kit/LiveLink.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Window.h"

namespace {

// Images of different sizes hold different bytes, so the portfolio keeps each.
draw::Image::Ptr smallImage(double side) {
    auto bitmap = draw::BitmapTarget::create({side, side}, draw::BitmapOptions{});
    EXPECT_TRUE(bitmap);
    // Both calls return a wrapped result: the inner star reaches the bitmap target, the outer one
    // the finished image.
    return *(*bitmap)->makeImage();
}

// Builds the link data an image would carry from appName: "Sketcher" gives the identifier
// "com.example.Sketcher" and the name that the menu title shows.
fnd::Value linkData(const std::string& appName) {
    return fnd::dict({{kit::LiveLinkBundleIdentifierKey, "com.example." + appName},
                      {kit::LiveLinkApplicationNameKey, appName},
                      {kit::LiveLinkServerDataKey, "drawing"}});
}

// Answers a new link for every request and records them.
class RecordingService : public kit::LiveLinkService {
public:
    // The new link is given the fixed name "Sketcher" whatever the data says, so tests that tell
    // applications apart must read requests and not links.
    std::shared_ptr<kit::LiveLink> editRequest(const fnd::Value& data, const std::string& sourceName,
                                               std::weak_ptr<kit::LiveLinkDelegate> delegate,
                                               const std::string& itemKey) override {
        // Both lists grow by one per call, so requests[i] and links[i] belong to the same request.
        requests.push_back(data);
        links.push_back(std::make_shared<kit::LiveLink>(itemKey, sourceName, "Sketcher", data, delegate));
        return links.back();
    }
    std::vector<fnd::Value> requests;
    std::vector<std::shared_ptr<kit::LiveLink>> links;
};

// Runs the command on a real document and window, with the recording service in place of the other
// application. The raw pointers canvas, wc and gv point into what doc owns and must not be used
// once it is closed.
class CanvasLinkBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        installCanvasLinkBackEditor();  // as the program's start does
        DravelWindowController::registerStoryboardController();
        // The service is shared by the process, so it is replaced before the document exists and
        // reset in TearDown after the last events have run.
        kit::LiveLinkService::setShared(service);
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        canvas = doc->portfolio()->models().front().get();
        doc->makeWindowControllers();
        doc->showWindows();
        ASSERT_FALSE(doc->windowControllers().empty());
        wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
        ASSERT_NE(wc, nullptr);
        gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
        wc->window()->makeKeyAndOrderFront();
        // The menu item names no target. With the window key and the canvas view as first
        // responder, the command can find its way to that view.
        ASSERT_TRUE(wc->window()->makeFirstResponder(gv));
    }
    void TearDown() override {
        if (doc) doc->close();
        kit::Application::shared().processEvents();
        kit::LiveLinkService::setShared(nullptr);
    }
    // A shape filled with an image; with link data when appName is given.
    std::shared_ptr<ShapedGraphic> image(const std::string& appName, double x) {
        // The counter makes the sides 3, 4, 5 and so on. Two images of equal size would have equal
        // bytes and could end up as one reference, mixing up a linked image with a plain one.
        auto reference = ImageReference::referenceWithImage(smallImage(2 + ++images));
        if (!appName.empty()) reference->setLinkBackProperties(linkData(appName));
        // The portfolio may answer with another reference than the one passed in, so the shape
        // must be filled with the returned one. The link data is set beforehand.
        reference = doc->portfolio()->addImageReference(reference);
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 10, 40, 40});
        shape->setImageReference(reference, nullptr);
        canvas->addGraphic(shape, nullptr);
        return shape;
    }
    // Replaces the selection, adding in list order, so the last one listed is the last selected.
    // An empty list just clears it.
    void select(std::initializer_list<std::shared_ptr<Graphic>> graphics) {
        ZDSelection* sel = wc->viewModel()->currentSelection().get();
        sel->clearSelection();
        for (const auto& g : graphics) sel->selectGraphic(g);
    }
    std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>();
    apptest::TempHome home;
    std::shared_ptr<ZDDravelDocument> doc;
    ZDModel* canvas = nullptr;
    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    kit::MenuItem item{"Edit", kit::Selector("editLinkBack:"), ""};
    int images = 0;
};

TEST_F(CanvasLinkBackTest, TheSelectedLinkedImageIsSentThroughItsDocument) {
    auto linked = image("Sketcher", 10);
    auto plain = image("", 100);
    select({plain, linked});
    // Validation comes before the title check because it is what turns "Edit" into the wording for
    // the current selection.
    ASSERT_TRUE(kit::Menu::validateItem(item));
    EXPECT_EQ(item.title(), "Edit in Sketcher");
    ASSERT_TRUE(item.performAction());

    ASSERT_EQ(service->requests.size(), 1u) << "the plain image is skipped";
    EXPECT_EQ(service->requests.front()[kit::LiveLinkApplicationNameKey].stringValue(), "Sketcher");
    ASSERT_EQ(doc->activeLinkBacks().size(), 1u);
    // The link has to carry the same reference object that fills the linked shape, which ties the
    // link to its image.
    EXPECT_EQ(doc->activeLinkBacks().front()->representedObject(), linked->imageFill()->imageReference());
}

// Two applications are involved, so the title names neither. Sketcher's image is selected first
// and Painter's last, hence Painter is requests[0] and Sketcher requests[1].
TEST_F(CanvasLinkBackTest, EveryLinkedImageGoesTheLastSelectedFirst) {
    auto first = image("Sketcher", 10);
    auto second = image("Painter", 100);
    select({first, second});
    ASSERT_TRUE(kit::Menu::validateItem(item));
    EXPECT_EQ(item.title(), "Edit Multiple Linked Items");
    ASSERT_TRUE(item.performAction());
    ASSERT_EQ(service->requests.size(), 2u);
    EXPECT_EQ(service->requests[0][kit::LiveLinkApplicationNameKey].stringValue(), "Painter");
    EXPECT_EQ(service->requests[1][kit::LiveLinkApplicationNameKey].stringValue(), "Sketcher");
    EXPECT_EQ(doc->activeLinkBacks().size(), 2u);
}

TEST_F(CanvasLinkBackTest, DisabledWithoutALinkedImage) {
    auto plain = image("", 10);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The cases share one canvas and run in order. Each arrange replaces the selection, so the box
    // added by the last case does not disturb the others.
    const Case cases[] = {
        {"nothing selected", [&] { select({}); }},
        {"an image without link data", [&] { select({plain}); }},
        {"a shape without an image",
         [&] {
             auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 10, 40, 40});
             canvas->addGraphic(box, nullptr);
             select({box});
         }},
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_FALSE(kit::Menu::validateItem(item)) << c.name;
        EXPECT_EQ(item.title(), "Edit Linked Item") << c.name;
        // Calls the view directly, past the disabled menu item: the command itself must also send
        // nothing.
        gv->editLinkBack(&item);
        EXPECT_TRUE(service->requests.empty()) << c.name;
    }
}

TEST_F(CanvasLinkBackTest, DisabledInAReadOnlyDocumentAndWhilePresenting) {
    auto linked = image("Sketcher", 10);
    select({linked});
    gv->setPresentationMode(true);
    EXPECT_FALSE(kit::Menu::validateItem(item)) << "presenting";
    // Presenting is switched off again so that read-only is the sole reason for the next refusal.
    gv->setPresentationMode(false);
    wc->viewModel()->setReadOnly(true);
    EXPECT_FALSE(kit::Menu::validateItem(item)) << "read-only";
    gv->editLinkBack(&item);
    EXPECT_TRUE(service->requests.empty());
}


// The image pane's Edit item reaches the same road through the document.
TEST_F(CanvasLinkBackTest, TheImagePanesEditItemSendsItsLinkedImagesThroughTheDocument) {
    // The dictionary below names the pane's class as a string, so the panes are registered before
    // the group is built from it.
    registerTypeInspectorPanes();
    auto linked = image("Sketcher", 10);
    auto plain = image("", 100);
    fnd::Value paneDict = fnd::dict({{"class", "ZDIImagePlacement"}, {"identifier", "com.zorvworks.ZorvDravel.ImagePlacementInspector"}});
    auto group = ZDContainingInspector::fromDictionary(
        fnd::dict({{"class", "ZDContainingInspector"},
                   {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.type"},
                   {"subInspectors", fnd::Value(fnd::Array{paneDict})}}));
    // Shows the group a fresh set each time: the canvas, the given graphics and the document. The
    // document must be in it, since the pane's command goes through the document.
    auto inspect = [&](std::initializer_list<std::shared_ptr<Graphic>> graphics) {
        ZDShownObjectSet set;
        set.addCanvas(canvas);
        for (const auto& g : graphics) set.addGraphic(g);
        set.addDocument(static_cast<kit::Document*>(doc.get()));
        group->inspectObjects(set);
    };
    inspect({plain});
    // The group was described with one sub-inspector, so index 0 is the image pane; the cast gives
    // null if another class was made.
    auto* pane = dynamic_cast<ZDIImagePlacement*>(group->inspectors().at(0).get());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->imageButton, nullptr);
    kit::MenuItem* edit = nullptr;
    // The item is found by its action because validation changes its title.
    for (std::size_t i = 0; i < pane->imageButton->numberOfItems(); ++i)
        if (pane->imageButton->itemAtIndex(i)->action() == kit::Selector("editLinkBack:")) edit = pane->imageButton->itemAtIndex(i);
    ASSERT_NE(edit, nullptr) << "the pane's image menu offers it";
    EXPECT_FALSE(pane->validateMenuItem(*edit)) << "nothing to edit";
    EXPECT_EQ(edit->title(), "Edit Linked Item");
    inspect({linked, plain});
    ASSERT_TRUE(pane->validateMenuItem(*edit));
    EXPECT_EQ(edit->title(), "Edit in Sketcher");
    ASSERT_TRUE(edit->performAction());
    ASSERT_EQ(service->requests.size(), 1u) << "the plain image is skipped";
    ASSERT_EQ(doc->activeLinkBacks().size(), 1u);
    EXPECT_EQ(doc->activeLinkBacks().front()->representedObject(), linked->imageFill()->imageReference());
    // A request for a canvas of another document is not this document's.
    ZDLinkBackRequest stray;
    // The stray request pairs a canvas of another portfolio with an image reference of this
    // document, so the canvas alone makes it foreign.
    auto other = std::make_shared<ZDPortfolio>();
    stray.canvas = other->addModelWithUndoManager(nullptr).get();
    stray.reference = linked->imageFill()->imageReference();
    doc->editLinkBackRequest(&stray);
    // A refused request leaves started false, and the count stays at the 1 sent by the pane.
    EXPECT_FALSE(stray.started);
    EXPECT_EQ(service->requests.size(), 1u);
}

}  // namespace
