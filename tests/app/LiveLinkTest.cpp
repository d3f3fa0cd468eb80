// Live links: editing an embedded image in the application that made it
// (client), editing another application's drawing (server), and both ends
// together through the in-process service.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/LinkBackHelper.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/LiveLink.h"
#include "kit/Pasteboard.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"
#include "kit/WindowController.h"

namespace {

// A picture of one flat colour, made by creating a bitmap with that background and drawing nothing
// on it. The tests look at its size and its encoded bytes, so the content does not matter.
draw::Image::Ptr solidImage(double width, double height) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.8, 0.2, 0.1, 1);
    auto bitmap = draw::BitmapTarget::create({width, height}, options);
    EXPECT_TRUE(bitmap);
    return *(*bitmap)->makeImage();
}

// Encoded PNG bytes as a string, the form sendBack puts on the link's pasteboard. The colour
// differs from solidImage's, so a picture that comes back is not the one the document started
// with.
std::string pngOf(double width, double height) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.1, 0.6, 0.2, 1);
    auto bitmap = draw::BitmapTarget::create({width, height}, options);
    auto bytes = draw::encodeImage((*bitmap)->pixels(), draw::ImageFormat::PNG);
    return std::string(bytes->begin(), bytes->end());
}

// Link data as a source application leaves it with an image: the bundle identifier says which
// application to ask, and the server data is what that application gets back to reopen its
// drawing. The default "drawing v1" marks the state before an edit; sendBack passes another
// version, so a test can tell which of the two the image holds.
fnd::Value linkData(const std::string& bundleId, fnd::Value serverData = fnd::Value("drawing v1")) {
    return fnd::dict({{kit::LiveLinkBundleIdentifierKey, bundleId},
                      {kit::LiveLinkApplicationNameKey, "Sketcher"},
                      {kit::LiveLinkServerDataKey, std::move(serverData)}});
}

// The document must have at least one canvas, since front() of an empty list is undefined. The
// pointer is borrowed from the portfolio and must not outlive it.
ZDModel* firstCanvas(const GraphDocument& doc) { return doc.portfolio()->models().front().get(); }

// A service that records the requests and answers links it keeps.
class RecordingService : public kit::LiveLinkService {
public:
    // One call of editRequest. The delegate is locked into a shared pointer when recorded, so a
    // test can compare it with its document; the record also keeps that document alive as long as
    // the service holds it.
    struct Request {
        fnd::Value data;
        std::string sourceName;
        std::string itemKey;
        std::shared_ptr<kit::LiveLinkDelegate> delegate;
    };
    // Answers a request in one of three ways: null while answers is false, the open link that
    // already has the item key, or else a new link. Closed links stay in the list but are passed
    // over, so a key whose session has ended would get a fresh link.
    std::shared_ptr<kit::LiveLink> editRequest(const fnd::Value& data, const std::string& sourceName,
                                               std::weak_ptr<kit::LiveLinkDelegate> delegate,
                                               const std::string& itemKey) override {
        // Recorded before the refusal below, so that refused requests are counted and can be
        // inspected too.
        requests.push_back({data, sourceName, itemKey, delegate.lock()});
        if (!answers) return nullptr;
        for (auto& l : links)
            if (l->itemKey() == itemKey && l->isOpen()) return l;
        links.push_back(std::make_shared<kit::LiveLink>(itemKey, sourceName, "Sketcher", data, delegate));
        return links.back();
    }
    std::vector<Request> requests;
    std::vector<std::shared_ptr<kit::LiveLink>> links;
    // Set to false, it refuses each request, even one whose item key has an open link, because it
    // is looked at before the links are searched.
    bool answers = true;
};

// ---- client -------------------------------------------------------------------------------------

class LiveLinkClientTest : public ::testing::Test {
protected:
    // Builds a document whose first canvas has one rectangle showing a 4 x 4 image with link data.
    // The graphics calls get a null undo manager, so the undo stack starts empty and the first
    // undo in a test takes back the edit itself.
    void SetUp() override {
        kit::Application::shared();
        kit::LiveLinkService::setShared(service);
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        reference = ImageReference::referenceWithImage(solidImage(4, 4));
        reference->setLinkBackProperties(linkData("com.example.sketcher"));
        // The portfolio's answer replaces the local reference, so the tests compare identities
        // against the object the document really uses.
        reference = doc->portfolio()->addImageReference(reference);
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40});
        shape->setImageReference(reference, nullptr);
        firstCanvas(*doc)->addGraphic(shape, nullptr);
        // A copy taken before any edit, so that undo can be checked byte for byte and not just by
        // image size.
        originalBytes = *reference->originalData();
    }
    void TearDown() override { kit::LiveLinkService::setShared(nullptr); }

    // The source application sends an edit: a PNG image and new link data.
    void sendBack(kit::LiveLink& link, double width, double height, const std::string& version) {
        // Both types are declared before their data is set: the picture and the new link data
        // travel together in one delivery.
        link.pasteboard().declareTypes({kit::PasteboardTypePNG, kit::LiveLinkPasteboardType}, nullptr);
        link.pasteboard().setData(pngOf(width, height), kit::PasteboardTypePNG);
        link.pasteboard().setPropertyList(linkData("com.example.sketcher", fnd::Value(version)),
                                          kit::LiveLinkPasteboardType);
        link.deliverEdit();
        // No run loop turn passes between the edit and a test's undo(), so the automatic undo
        // group is ended by hand. The whole edit is then one undo step.
        doc->undoManager()->endAutomaticGroupIfOpen();
    }

    // Declared first and therefore destroyed last, after the document and the service that may
    // still refer to things in it.
    apptest::TempHome home;
    std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>();
    std::shared_ptr<ZDDravelDocument> doc;
    std::shared_ptr<ImageReference> reference;
    fnd::Bytes originalBytes;
};

// The document sends a request for each edit command, but a reference with an open link keeps that
// link and its item key, so the other end can recognise the item. The link is found again through
// its represented object, which is the image reference.
TEST_F(LiveLinkClientTest, EditingTwiceReusesTheLinkAndItsKey) {
    ASSERT_TRUE(doc->editLinkBackForImageReference(reference));
    ASSERT_EQ(doc->activeLinkBacks().size(), 1u);
    auto link = doc->activeLinkBacks().front();
    EXPECT_EQ(link->representedObject().get(), reference.get());
    EXPECT_EQ(doc->activeLinkBackForImageReference(reference.get()), link);

    service->answers = false;  // the answer to a repeated request does not matter
    EXPECT_TRUE(doc->editLinkBackForImageReference(reference));
    ASSERT_EQ(service->requests.size(), 2u);
    EXPECT_EQ(service->requests[1].itemKey, service->requests[0].itemKey);
    EXPECT_EQ(service->requests[1].itemKey, link->itemKey());
    EXPECT_EQ(doc->activeLinkBacks().size(), 1u);
    // Both requests carry the same name, delegate and data. The identifier belongs to another
    // application here, so the link data goes out unchanged.
    for (const auto& r : service->requests) {
        EXPECT_EQ(r.sourceName, doc->displayName());
        EXPECT_EQ(r.delegate.get(), static_cast<kit::LiveLinkDelegate*>(doc.get()));
        EXPECT_EQ(r.data, linkData("com.example.sketcher"));
    }
}

// A refusal must leave no entry among the active links. The second half closes an accepted session
// from the other end and checks that the document forgets it at once, without a turn of the run
// loop.
TEST_F(LiveLinkClientTest, ARefusedRequestAnswersNoAndRecordsNothing) {
    service->answers = false;
    EXPECT_FALSE(doc->editLinkBackForImageReference(reference));
    EXPECT_TRUE(doc->activeLinkBacks().empty());
    // A closed session lets the next request start a new one with a new key.
    service->answers = true;
    ASSERT_TRUE(doc->editLinkBackForImageReference(reference));
    auto first = doc->activeLinkBacks().front();
    first->remoteClose();
    EXPECT_TRUE(doc->activeLinkBacks().empty());
    ASSERT_TRUE(doc->editLinkBackForImageReference(reference));
    ASSERT_EQ(doc->activeLinkBacks().size(), 1u);
    // The closed link is still held by first, so its address cannot be reused and the comparison
    // really tells two links apart.
    EXPECT_NE(doc->activeLinkBacks().front(), first);
    EXPECT_NE(service->requests.back().itemKey, first->itemKey());
}

// The identifier asked for may differ from the one stored in the image. The first two rows, a
// numbered name and one with a further suffix, are replaced by the running application's
// identifier; the lower-case name without a number counts as another application and is asked for
// as it stands, like the last row.
TEST_F(LiveLinkClientTest, ImagesMadeByAnyVersionOfThisApplicationAreEditedHere) {
    const std::string own = PasteboardHelper::applicationBundleIdentifier();
    struct Case {
        const char* bundleId;
        std::string asked;
    } cases[] = {
        {"com.zorvworks.ZorvDravel6", own},
        {"com.zorvworks.ZorvDravel7.MacAppStore", own},
        {"com.zorvworks.zorvdravel", "com.zorvworks.zorvdravel"},
        {"com.example.sketcher", "com.example.sketcher"},
    };
    for (const Case& c : cases) {
        // This reference is not added to the portfolio and no graphic shows it; editing works from
        // the reference alone.
        auto ref = ImageReference::referenceWithImage(solidImage(2, 2));
        ref->setLinkBackProperties(linkData(c.bundleId));
        ASSERT_TRUE(doc->editLinkBackForImageReference(ref)) << c.bundleId;
        EXPECT_EQ(service->requests.back().data[kit::LiveLinkBundleIdentifierKey].stringValue(), c.asked) << c.bundleId;
        EXPECT_EQ(service->requests.back().data[kit::LiveLinkServerDataKey].stringValue(), "drawing v1");
        // The image keeps its own data.
        EXPECT_EQ(ref->linkBackProperties()[kit::LiveLinkBundleIdentifierKey].stringValue(), c.bundleId);
        // Asking again asks the same application.
        ASSERT_TRUE(doc->editLinkBackForImageReference(ref));
        EXPECT_EQ(service->requests.back().data[kit::LiveLinkBundleIdentifierKey].stringValue(), c.asked);
    }
}

// Follows one edit through delivery, undo, redo and undo again. Image, original bytes and link
// data must change together, or a saved document could pair a new picture with the data of an old
// drawing.
TEST_F(LiveLinkClientTest, AnEditReplacesTheImageUndoablyAndUndoEndsTheSession) {
    ASSERT_TRUE(doc->editLinkBackForImageReference(reference));
    auto link = doc->activeLinkBacks().front();
    int changes = 0;
    // Observes this one reference, and is removed before the undo below, so the count covers the
    // delivery alone: image and link data both change, yet one notification is posted.
    fnd::NotificationCenter::defaultCenter().addObserver(this, ImageReferenceDidChangeNotification, reference.get(),
                                                         [&](const fnd::Notification&) { ++changes; });
    sendBack(*link, 8, 6, "drawing v2");
    fnd::NotificationCenter::defaultCenter().removeObserver(this);

    ASSERT_TRUE(reference->image());
    EXPECT_EQ(reference->image()->size(), (draw::Size{8, 6}));
    EXPECT_EQ(reference->linkBackProperties()[kit::LiveLinkServerDataKey].stringValue(), "drawing v2");
    // The new image has bytes of its own, so saving keeps it.
    ASSERT_TRUE(reference->originalData());
    // Reading the bytes back proves they are a complete image in the format the extension names,
    // not leftovers of the old one.
    EXPECT_TRUE(ImageReference::referenceWithData(*reference->originalData(), reference->extension()));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(doc->isDocumentEdited());
    // A delivered edit does not end the session: the source application may send further versions
    // over the same link.
    EXPECT_TRUE(link->isOpen());

    doc->undoManager()->undo();
    EXPECT_EQ(reference->image()->size(), (draw::Size{4, 4}));
    EXPECT_EQ(*reference->originalData(), originalBytes);
    EXPECT_EQ(reference->linkBackProperties()[kit::LiveLinkServerDataKey].stringValue(), "drawing v1");
    // Undoing the edit closes the link as well as restoring the image, so the source application
    // can send nothing more over it.
    EXPECT_FALSE(link->isOpen());
    EXPECT_TRUE(doc->activeLinkBacks().empty());

    doc->undoManager()->redo();
    EXPECT_EQ(reference->image()->size(), (draw::Size{8, 6}));
    EXPECT_EQ(reference->linkBackProperties()[kit::LiveLinkServerDataKey].stringValue(), "drawing v2");
    // A second undo after the redo must reach the very same bytes, which shows that redo did not
    // overwrite the saved original state.
    doc->undoManager()->undo();
    EXPECT_EQ(*reference->originalData(), originalBytes);
}

// The picture that comes back may be larger or smaller than the one sent;
// each graphic showing it keeps its origin and the way it shows the image,
// so none of the new picture is cut off. Undo and redo take the sizes along.
TEST_F(LiveLinkClientTest, GraphicsShowingAnEditedImageTakeTheNewPicturesSize) {
    struct Case {
        const char* what;
        int sizing;
        double scale;
        draw::Rect before;
        draw::Rect after;  // for the 4 x 4 image coming back 8 x 6
    };
    // The new size follows from how the 4 x 4 image was shown. At twice the scale it took 8 x 8 of
    // a 10 x 9 shape, leaving a margin of 2 and 1; the 8 x 6 image takes 16 x 12, so the shape
    // becomes 18 x 13. Stretched and fitted shapes keep their factor: 8 / 4 = 2 gives 16 x 12, and
    // 12 / 4 = 3 gives 24 x 18. A tiled shape stays as it is, since it shows repeats at any size.
    const Case cases[] = {
        {"placed at its natural size", ImageFill::Natural, 1, {20, 30, 4, 4}, {20, 30, 8, 6}},
        {"natural size at twice the scale, with a margin", ImageFill::Natural, 2, {0, 0, 10, 9}, {0, 0, 18, 13}},
        {"stretched to twice its size", ImageFill::Stretch, 1, {100, 50, 8, 8}, {100, 50, 16, 12}},
        {"fitted", ImageFill::Fit, 1, {5, 5, 12, 12}, {5, 5, 24, 18}},
        {"tiled", ImageFill::Tile, 1, {7, 7, 30, 30}, {7, 7, 30, 30}},
    };
    // Kept in the order of the cases, so that one index finds both a graphic and its expected
    // bounds.
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (const Case& c : cases) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", c.before);
        g->setImageReference(reference, nullptr);
        g->setImageFill(g->imageFill()->fillWithComputedScale(c.scale)->fillWithImageSizing(c.sizing), nullptr);
        // Added without an undo manager, so the single undo below takes back the edit and not the
        // last graphic.
        firstCanvas(*doc)->addGraphic(g, nullptr);
        graphics.push_back(g);
    }
    ASSERT_TRUE(doc->editLinkBackForImageReference(reference));
    // One delivery resizes all the graphics, because they share the reference. The rectangle from
    // SetUp shows it too but is not checked here.
    sendBack(*doc->activeLinkBacks().front(), 8, 6, "drawing v2");
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(graphics[i]->bounds(), cases[i].after);
        // The whole new picture lies inside the graphic, or tiles it.
        if (cases[i].sizing != ImageFill::Tile) {
            EXPECT_TRUE(draw::containsRect(graphics[i]->bounds(),
                                           graphics[i]->imageFill()->imageRectInBounds(graphics[i]->bounds())));
        }
    }
    // A single undo must restore the bounds of every case along with the image; bounds recorded in
    // separate steps would leave some graphics at the new size.
    doc->undoManager()->undo();
    for (std::size_t i = 0; i < graphics.size(); ++i) EXPECT_EQ(graphics[i]->bounds(), cases[i].before) << cases[i].what;
    doc->undoManager()->redo();
    for (std::size_t i = 0; i < graphics.size(); ++i) EXPECT_EQ(graphics[i]->bounds(), cases[i].after) << cases[i].what;
}

// The delivery holds a string and neither a picture nor link data. The document must ignore it as
// a whole: bytes, link data and undo stack stay as they were.
TEST_F(LiveLinkClientTest, AnEditWithoutAnImageLeavesTheImageAsItWas) {
    ASSERT_TRUE(doc->editLinkBackForImageReference(reference));
    auto link = doc->activeLinkBacks().front();
    link->pasteboard().declareTypes({kit::PasteboardTypeString}, nullptr);
    link->pasteboard().setString("not an image");
    link->deliverEdit();
    // Ended here so that a group opened by the delivery would show up in canUndo() below.
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(*reference->originalData(), originalBytes);
    EXPECT_EQ(reference->linkBackProperties(), linkData("com.example.sketcher"));
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(LiveLinkClientTest, ClosingTheDocumentEndsItsEditSessions) {
    ASSERT_TRUE(doc->editLinkBackForImageReference(reference));
    // Held by the test so its state can still be read after the document has dropped it from its
    // list.
    auto link = doc->activeLinkBacks().front();
    doc->close();
    EXPECT_FALSE(link->isOpen());
    EXPECT_TRUE(doc->activeLinkBacks().empty());
}

// ---- server -------------------------------------------------------------------------------------

// The client end: records what the server sends.
class Client : public kit::LiveLinkDelegate {
public:
    // Reads everything while the delivery is going on, so a test can look at the values after the
    // call returns. Asking for the image here is what makes the server render it.
    void liveLinkDidReceiveEdit(kit::LiveLink& link) override {
        ++edits;
        graphics = link.pasteboard().propertyListForType(GraphicsPasteboardType);
        linkData = link.pasteboard().propertyListForType(kit::LiveLinkPasteboardType);
        image = PasteboardHelper::newImageFromPasteboard(link.pasteboard());
    }
    void liveLinkDidClose(kit::LiveLink&) override { ++closes; }
    int edits = 0;
    int closes = 0;
    fnd::Value graphics;
    fnd::Value linkData;
    draw::Image::Ptr image;
};

// The property list of a canvas with the given number of 10 x 10 rectangles, 20 points apart: two
// of them lie at x = 0 and x = 20. The canvas is temporary; the list is what goes into the link
// data, and what the server reads to rebuild the drawing.
fnd::Value drawingOf(int rectangles) {
    auto canvas = ZDModel::makeModel();
    for (int i = 0; i < rectangles; ++i)
        canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {20.0 * i, 0, 10, 10}), nullptr);
    return PasteboardHelper().propertyListForGraphics(canvas->graphics(), canvas.get());
}

// Here the application under test is the server. The test plays the client through the in-process
// service: link is the client's end, and its peer is the server's end, whose represented object is
// the document opened for the request.
class LiveLinkServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        kit::DocumentController::setShared(std::make_unique<ZDDocumentController>());
        // Plain window controllers stand in for the drawing window, so documents have a controller
        // to count without building the real interface.
        ZDAbstractDocument::setWindowControllerFactory(
            [](ZDAbstractDocument&) { return std::make_unique<kit::WindowController>(); });
        kit::LiveLinkService::setShared(std::make_shared<kit::InProcessLiveLinkService>());
        // The service is installed before the helper registers as a server, so the requests of a
        // test meet a registration made for that test.
        LinkBackHelper::registerServer();
        // Alerts are answered at once with no user. The message and the informative text are
        // joined by " | " so one string can be searched for both, and answer is read when the
        // alert appears, so a test may set it at any point before that.
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            alerts.push_back(alert.messageText() + " | " + alert.informativeText());
            buttons = alert.buttonTitles();
            return answer;
        });
        // Returning no path cancels the panel. A test can count the panels, but nothing is written
        // to disk.
        kit::testing::setSavePanelResponder([this](const kit::SavePanel&) -> std::optional<std::string> {
            ++savePanels;
            return std::nullopt;
        });
    }
    // The responders capture this fixture and must be removed before it is destroyed. The link is
    // closed while the service and the document controller are still in place, and those two are
    // dropped last.
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setSavePanelResponder(nullptr);
        ZDAbstractDocument::setWindowControllerFactory(nullptr);
        if (link) link->close();
        link.reset();
        kit::LiveLinkService::setShared(nullptr);
        kit::DocumentController::setShared(nullptr);
    }

    // Asks this application to edit a drawing of n rectangles.
    std::shared_ptr<ZDDravelDocument> request(int rectangles = 2, const std::string& key = "item-1") {
        // The request names this application's own identifier, which is why the helper registered
        // in SetUp answers it. The result replaces the fixture's link, so a test that needs an
        // earlier link must hold it itself.
        link = kit::LiveLinkService::shared().editRequest(
            linkData(PasteboardHelper::applicationBundleIdentifier(), drawingOf(rectangles)), "Quarterly Report",
            client, key);
        if (!link || !link->peer()) return nullptr;
        return std::dynamic_pointer_cast<ZDDravelDocument>(
            std::static_pointer_cast<kit::Document>(link->peer()->representedObject()));
    }
    // Adds one graphic through the document's undo manager, which is what marks the document as
    // edited. A drawing requested with n rectangles has n + 1 graphics afterwards.
    void change(ZDDravelDocument& doc) {
        firstCanvas(doc)->addGraphic(ShapedGraphic::graphicWithShapeName("Circle", {50, 50, 30, 30}), doc.undoManager());
        doc.undoManager()->endAutomaticGroupIfOpen();
        ASSERT_TRUE(doc.isDocumentEdited());
    }
    bool listed(const kit::Document* doc) const {
        for (const auto& d : kit::DocumentController::shared().documents())
            if (d.get() == doc) return true;
        return false;
    }

    apptest::TempHome home;
    // The service is given the delegate as a weak pointer, so this member is what keeps the client
    // alive.
    std::shared_ptr<Client> client = std::make_shared<Client>();
    std::shared_ptr<kit::LiveLink> link;
    std::vector<std::string> alerts;
    std::vector<std::string> buttons;
    long answer = kit::AlertFirstButtonReturn;
    int savePanels = 0;
};

// The document opened for a link has a window but is not in the document controller's list, and
// reading the drawing leaves neither an edited mark nor anything to undo. Its name is built from
// the source name of the request and the application name.
TEST_F(LiveLinkServerTest, ARequestOpensTheDrawingInAnUnlistedWindow) {
    auto doc = request(2);
    ASSERT_TRUE(doc);
    EXPECT_EQ(firstCanvas(*doc)->graphics().size(), 2u);
    EXPECT_EQ(doc->linkBack(), link->peer());
    EXPECT_FALSE(listed(doc.get()));
    EXPECT_FALSE(doc->windowControllers().empty());
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_EQ(doc->displayName(), "Live Link from Quarterly Report (" + PasteboardHelper::applicationName() + ")");
    EXPECT_TRUE(doc->loadWarnings().empty());

    // Asking again for the same item shows the same document.
    auto again = kit::LiveLinkService::shared().editRequest(
        linkData(PasteboardHelper::applicationBundleIdentifier(), drawingOf(2)), "Quarterly Report", client, "item-1");
    // The item key decides: the same key gives back the same link, and through its peer the same
    // document.
    EXPECT_EQ(again, link);
    EXPECT_EQ(request(2, "item-1"), doc);
}

// No link is made for an identifier that is not ours, nor for an empty value that holds no
// identifier at all.
TEST_F(LiveLinkServerTest, RequestsForOtherApplicationsGetNoLink) {
    EXPECT_FALSE(kit::LiveLinkService::shared().editRequest(linkData("com.example.sketcher"), "Report", client, "k"));
    EXPECT_FALSE(kit::LiveLinkService::shared().editRequest(fnd::Value(), "Report", client, "k"));
}

// The request itself succeeds: the document opens with an empty canvas and one warning, so the
// user sees that something was lost and the client still has a session.
TEST_F(LiveLinkServerTest, UnreadableLinkDataIsReportedAsALoadWarning) {
    link = kit::LiveLinkService::shared().editRequest(
        linkData(PasteboardHelper::applicationBundleIdentifier(), fnd::Value("an older format")), "Report", client, "k");
    ASSERT_TRUE(link);
    auto doc = std::static_pointer_cast<ZDDravelDocument>(link->peer()->representedObject());
    EXPECT_EQ(doc->loadWarnings().size(), 1u);
    EXPECT_TRUE(firstCanvas(*doc)->graphics().empty());
}

TEST_F(LiveLinkServerTest, SavingSendsTheDrawingEachTimeAndLeavesNoChanges) {
    auto doc = request(2);
    ASSERT_TRUE(doc);
    // Two rounds show that the link outlives a save. The drawing starts with 2 rectangles and
    // gains one each round, so 3 graphics are sent first and 4 next.
    for (int round = 1; round <= 2; ++round) {
        change(*doc);
        doc->saveDocument(nullptr);
        EXPECT_EQ(client->edits, round);
        EXPECT_FALSE(doc->isDocumentEdited());
        // Sending also empties the undo stack, so each save starts again from an unedited document
        // with nothing to undo.
        EXPECT_FALSE(doc->undoManager()->canUndo());
        EXPECT_EQ(client->graphics[ZDModel::GraphicsListKey].size(), static_cast<std::size_t>(2 + round));
        EXPECT_EQ(client->linkData[kit::LiveLinkBundleIdentifierKey].stringValue(),
                  PasteboardHelper::applicationBundleIdentifier());
        // The server data is the same property list as the graphics, which is how a later edit
        // request can hand the full drawing back.
        EXPECT_EQ(client->linkData[kit::LiveLinkServerDataKey], client->graphics);
        // The picture is rendered when the client asks for it.
        ASSERT_TRUE(client->image);
        EXPECT_GT(client->image->size().width, 0);
    }
    // Save As on a linked document sends the drawing as well, even with no new change: the third
    // edit. It asks for no file, and the document still has none.
    doc->saveDocumentAs(nullptr);
    EXPECT_EQ(client->edits, 3);
    EXPECT_EQ(savePanels, 0);
    EXPECT_TRUE(doc->fileURL().empty());
}

// Asking whether the document may close sends the pending change over the link, and the answer is
// yes without an alert. Closing afterwards ends the link at both ends.
TEST_F(LiveLinkServerTest, ClosingAnEditedDocumentSendsFirstWithoutASavePanel) {
    auto doc = request(1);
    ASSERT_TRUE(doc);
    change(*doc);
    // An optional tells "not answered yet" from "answered no". No run loop turn passes before the
    // check below, so the answer must come within the call.
    std::optional<bool> mayClose;
    doc->canCloseDocument([&](bool shouldClose) { mayClose = shouldClose; });
    ASSERT_TRUE(mayClose.has_value());
    EXPECT_TRUE(*mayClose);
    EXPECT_EQ(client->edits, 1);
    EXPECT_EQ(savePanels, 0);
    EXPECT_TRUE(alerts.empty());
    doc->close();
    EXPECT_EQ(client->closes, 1);
    EXPECT_FALSE(link->isOpen());
    EXPECT_FALSE(doc->linkBack());
}

// The call goes through the linked documents and sends those with changes: the first call sends
// nothing, the second sends the one change and leaves the document unedited.
TEST_F(LiveLinkServerTest, QuittingSendsTheChangesOfLinkedDocuments) {
    auto doc = request(1);
    ASSERT_TRUE(doc);
    LinkBackHelper::sharedHelper()->sendPendingEdits();
    EXPECT_EQ(client->edits, 0);  // nothing changed, nothing sent
    change(*doc);
    LinkBackHelper::sharedHelper()->sendPendingEdits();
    EXPECT_EQ(client->edits, 1);
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(LiveLinkServerTest, WhenTheClientGoesAwayAnUnchangedDocumentClosesSilently) {
    // Held weakly, so that the test does not itself keep the document alive and expired() can show
    // that it was really released.
    std::weak_ptr<ZDDravelDocument> weak = request(1);
    ASSERT_FALSE(weak.expired());
    link->close();
    // The server reacts to the closed link in a later turn of the run loop, so the events must be
    // processed before looking at the result.
    kit::Application::shared().processEvents();
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(weak.expired());
}

// Losing the client must not lose the changes. With the first button the document gives up its
// link, joins the document controller's list, keeps its edited mark and both graphics (one
// requested, one added), and loses its live link name.
TEST_F(LiveLinkServerTest, WhenTheClientGoesAwayWithChangesMakeUntitledKeepsThem) {
    auto doc = request(1);
    ASSERT_TRUE(doc);
    change(*doc);
    answer = kit::AlertFirstButtonReturn;
    link->close();
    kit::Application::shared().processEvents();
    ASSERT_EQ(alerts.size(), 1u);
    const std::string app = PasteboardHelper::applicationName();
    EXPECT_NE(alerts[0].find(app + " has closed the connection"), std::string::npos);
    EXPECT_NE(alerts[0].find("This document has modifications that cannot be saved because " + app +
                             " has closed the connection to it or exited.  You may preserve your changes"),
              std::string::npos);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Make Untitled", "Don't Save"}));
    EXPECT_FALSE(doc->linkBack());
    EXPECT_TRUE(listed(doc.get()));
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(firstCanvas(*doc)->graphics().size(), 2u);
    EXPECT_EQ(doc->displayName().find("Live Link"), std::string::npos);
    // An ordinary untitled document now: saving asks where.
    doc->saveDocument(nullptr);
    kit::Application::shared().processEvents();
    // With the link gone, saving takes the ordinary way through the save panel, which the
    // responder cancels.
    EXPECT_EQ(savePanels, 1);
    doc->close();
}

// The strong pointer lives in an inner block, so after it nothing in the test holds the document.
// The second button then discards the changes, and the document is released without ever entering
// the list.
TEST_F(LiveLinkServerTest, WhenTheClientGoesAwayWithChangesDontSaveCloses) {
    std::weak_ptr<ZDDravelDocument> weak;
    {
        auto doc = request(1);
        ASSERT_TRUE(doc);
        change(*doc);
        weak = doc;
    }
    answer = kit::AlertSecondButtonReturn;
    link->close();
    kit::Application::shared().processEvents();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(kit::DocumentController::shared().documents().empty());
}

TEST_F(LiveLinkServerTest, AnEditThatCannotBeSentKeepsTheChanges) {
    auto doc = request(1);
    ASSERT_TRUE(doc);
    change(*doc);
    // The client vanished without closing the link.
    link.reset();
    answer = kit::AlertFirstButtonReturn;
    std::optional<bool> mayClose;
    // The change cannot be delivered, so the answer depends on an alert. The events are processed
    // before the answer is read, unlike in the case where sending succeeds.
    doc->canCloseDocument([&](bool shouldClose) { mayClose = shouldClose; });
    kit::Application::shared().processEvents();
    // Compared with an optional holding false, so a callback that never ran would fail here too.
    EXPECT_EQ(mayClose, std::optional<bool>(false));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(doc->isDocumentEdited());
    // A failed send must not clear anything: the edited mark and the undo stack stay, and the
    // document becomes a listed one, so the user can still reach it.
    EXPECT_TRUE(doc->undoManager()->canUndo());
    EXPECT_TRUE(listed(doc.get()));
    doc->updateChangeCount(kit::ChangeCleared);
    doc->close();
}

// ---- both ends ----------------------------------------------------------------------------------

TEST_F(LiveLinkServerTest, AnImageOfThisApplicationIsEditedHereAndComesBack) {
    // One process holds both documents: this one shows the image as the client, and the request
    // opens a second one as the server. The stored identifier of an earlier version is replaced by
    // our own when asking, which is how the request finds this server.
    auto clientDoc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    auto ref = ImageReference::referenceWithImage(solidImage(4, 4));
    // Made by an earlier version: edited in this one.
    ref->setLinkBackProperties(linkData("com.zorvworks.ZorvDravel6", drawingOf(1)));
    ref = clientDoc->portfolio()->addImageReference(ref);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 40});
    shape->setImageReference(ref, nullptr);
    firstCanvas(*clientDoc)->addGraphic(shape, nullptr);

    ASSERT_TRUE(clientDoc->editLinkBackForImageReference(ref));
    ASSERT_EQ(clientDoc->activeLinkBacks().size(), 1u);
    auto serverDoc = std::static_pointer_cast<ZDDravelDocument>(
        clientDoc->activeLinkBacks().front()->peer()->representedObject());
    ASSERT_TRUE(serverDoc);
    ASSERT_EQ(firstCanvas(*serverDoc)->graphics().size(), 1u);
    EXPECT_NE(serverDoc->displayName().find(clientDoc->displayName()), std::string::npos);

    // Widen the drawing and save: the client's image is replaced.
    firstCanvas(*serverDoc)->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 10}),
                                        serverDoc->undoManager());
    // Saving the server document delivers the picture to the client document within the call, so
    // the reference can be checked right after it.
    serverDoc->saveDocument(nullptr);
    // The replaced image is registered with the client document's undo manager, not the server's;
    // ending the group there makes the delivery one step for the undo at the end.
    clientDoc->undoManager()->endAutomaticGroupIfOpen();
    ASSERT_TRUE(ref->image());
    // The added rectangle is 100 points wide, so the rendered picture is at least that wide,
    // against 4 before.
    EXPECT_GE(ref->image()->size().width, 100);
    // The image now carries the running application's identifier in place of the earlier
    // version's, and server data with both rectangles, so the next edit starts from the widened
    // drawing.
    EXPECT_EQ(ref->linkBackProperties()[kit::LiveLinkBundleIdentifierKey].stringValue(),
              PasteboardHelper::applicationBundleIdentifier());
    EXPECT_EQ(ref->linkBackProperties()[kit::LiveLinkServerDataKey][ZDModel::GraphicsListKey].size(), 2u);
    EXPECT_TRUE(clientDoc->isDocumentEdited());
    EXPECT_FALSE(serverDoc->isDocumentEdited());

    // Editing again reaches the same server document.
    ASSERT_TRUE(clientDoc->editLinkBackForImageReference(ref));
    EXPECT_EQ(clientDoc->activeLinkBacks().size(), 1u);

    // The server closes: the client's session ends.
    serverDoc->close();
    EXPECT_TRUE(clientDoc->activeLinkBacks().empty());
    // The undo works after the session has ended too: the client document holds the old image
    // itself and needs nothing from the server.
    clientDoc->undoManager()->undo();
    EXPECT_EQ(ref->image()->size(), (draw::Size{4, 4}));
}

}  // namespace
