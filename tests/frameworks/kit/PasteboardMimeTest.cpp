// What other Linux programs put on drags and the clipboard, as the
// pasteboard's types: URI lists split into file URLs and URLs, Mozilla's URL
// with title, colours and image types, and what the pasteboard offers back.

#include <algorithm>

#include "KitTestEnvironment.h"
#include "foundation/Error.h"
#include "foundation/OperationQueue.h"
#include "kit/DragQt.h"
#include "kit/DraggingSession.h"
#include "kit/FilePromise.h"
#include "kit/Pasteboard.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using kit::dragqt::testing::DragEventKind;
using kit::dragqt::testing::sendDragEvent;

namespace {

// Keeps the drop's pasteboard contents.
class Receiver : public View {
public:
    using View::View;
    // Each drop overwrites all of these, so a test reads only its latest drop. An empty optional
    // means the pasteboard had no such data.
    std::vector<std::string> fileURLs, urls;
    std::optional<std::string> urlWithTitle, jpeg;
    std::optional<std::array<double, 4>> color;
    std::vector<FilePromiseReceiver> promises;
    DragOperation draggingEntered(DraggingInfo&) override { return DragOperationCopy; }
    DragOperation draggingUpdated(DraggingInfo&) override { return DragOperationCopy; }
    // Copies everything out while the drop is being performed, so the tests can check it after the
    // drag's pasteboard is no longer at hand.
    bool performDragOperation(DraggingInfo& info) override {
        Pasteboard& pb = *info.draggingPasteboard();
        fileURLs = pb.URLsForType(PasteboardTypeFileURL);
        urls = pb.URLsForType(PasteboardTypeURL);
        urlWithTitle = pb.dataForType(PasteboardTypeURLWithTitle);
        jpeg = pb.dataForType(PasteboardTypeJPEG);
        color = pb.colorComponents();
        promises = filePromiseReceivers(pb);
        return true;
    }
};

// Gives each test a window whose content is one Receiver, and a way to drop raw MIME data on it.
class PasteboardMime : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(draw::Rect(100, 100, 300, 200));
        // The content view owns the receiver; the raw pointer is good only while the window lives.
        receiver = window->contentView()->addSubview(std::make_unique<Receiver>(draw::Rect(0, 0, 300, 200)));
        // A drag is offered only to views registered for one of its types, so a test that drops a
        // new type needs it added here.
        receiver->registerForDraggedTypes({PasteboardTypeFileURL, PasteboardTypeURL, PasteboardTypeURLWithTitle,
                                           PasteboardTypeJPEG, PasteboardTypeColor, PasteboardTypeFilePromise});
        window->makeKeyAndOrderFront();
    }
    // Sends both halves of a drag at one point, inside the receiver because its frame covers the
    // 300 by 200 content. The first event makes the receiver the destination. Only the drop's
    // operation is returned; the answer to entering is ignored.
    DragOperation drop(const std::vector<std::pair<std::string, std::string>>& data) {
        sendDragEvent(*window, DragEventKind::Enter, {150, 100}, data, DragOperationCopy);
        return sendDragEvent(*window, DragEventKind::Drop, {150, 100}, data, DragOperationCopy);
    }
    std::unique_ptr<Window> window;
    Receiver* receiver = nullptr;
};

}  // namespace

TEST(Pasteboards, TheTypesOtherProgramsRead) {
    struct Case {
        const char* type;
        const char* mime;
    };
    // Each pair is checked both ways, so these types must map one to one.
    for (const Case& c : {Case{PasteboardTypeJPEG, "image/jpeg"}, Case{PasteboardTypeGIF, "image/gif"},
                          Case{PasteboardTypeBMP, "image/bmp"}, Case{PasteboardTypeColor, "application/x-color"},
                          Case{PasteboardTypeURLWithTitle, "text/x-moz-url"},
                          Case{PasteboardTypeEPS, "application/postscript"}}) {
        EXPECT_EQ(Pasteboard::mimeTypeForType(c.type), c.mime);
        EXPECT_EQ(Pasteboard::typeForMimeType(c.mime), c.type);
    }
    // URLs of both kinds go out as one URI list.
    EXPECT_EQ(Pasteboard::mimeTypeForType(PasteboardTypeURL), "text/uri-list");
}

TEST_F(PasteboardMime, AURIListSplitsIntoFileURLsAndURLs) {
    // Of the four lines, the comment is dropped, the two file lines go to one list and the web
    // address to the other. Order is kept within a list, and %20 stays escaped.
    EXPECT_EQ(drop({{"text/uri-list", "# a comment\r\nfile:///tmp/a%20b.png\r\nhttps://example.com/x\r\n"
                                      "file:///tmp/c.svg\r\n"}}),
              DragOperationCopy);
    EXPECT_EQ(receiver->fileURLs, (std::vector<std::string>{"file:///tmp/a%20b.png", "file:///tmp/c.svg"}));
    EXPECT_EQ(receiver->urls, (std::vector<std::string>{"https://example.com/x"}));
}

TEST_F(PasteboardMime, MozillaURLsArriveWithTheTitleAfterACarriageReturn) {
    const std::u16string wide = u"https://example.com/\nExample";
    // The data is UTF-16 in the machine's byte order: 28 characters make 56 bytes. The length is
    // passed explicitly because every second byte of this ASCII text is zero and would end a C
    // string. What arrives is one byte per character, with the line feed turned into a carriage
    // return.
    drop({{"text/x-moz-url", std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2)}});
    EXPECT_EQ(receiver->urlWithTitle, std::optional<std::string>("https://example.com/\rExample"));
}

TEST_F(PasteboardMime, ColoursAndJPEGsArriveAsTheirTypes) {
    // Red, green, blue and alpha as 16-bit numbers, where 65535 is 1.0. 32768 / 65535 is about
    // 0.500008, hence the wider tolerance for green below.
    const std::uint16_t rgba[4] = {65535, 32768, 0, 65535};
    drop({{"application/x-color", std::string(reinterpret_cast<const char*>(rgba), sizeof rgba)},
          {"image/jpeg", "jpeg bytes"}});
    ASSERT_TRUE(receiver->color);
    EXPECT_NEAR((*receiver->color)[0], 1.0, 1e-6);
    EXPECT_NEAR((*receiver->color)[1], 0.5, 1e-4);
    EXPECT_NEAR((*receiver->color)[2], 0.0, 1e-6);
    EXPECT_EQ(receiver->jpeg, std::optional<std::string>("jpeg bytes"));
}

TEST(Pasteboards, ColourComponentsRoundTripAndBadDataIsNone) {
    Pasteboard& pb = Pasteboard::withUniqueName();
    pb.declareTypes({PasteboardTypeColor}, nullptr);
    // Declaring the type without giving data is not yet a colour.
    EXPECT_FALSE(pb.colorComponents());
    pb.setColorComponents({0.25, 2.0, -1.0, 1.0});  // clamped
    auto c = pb.colorComponents();
    ASSERT_TRUE(c);
    // 0.25 of 65535 is 16383.75, not a whole step, so the value may come back slightly off; the
    // clamped ends are exact.
    EXPECT_NEAR((*c)[0], 0.25, 1e-4);
    EXPECT_EQ((*c)[1], 1.0);
    EXPECT_EQ((*c)[2], 0.0);
    // Five bytes can't hold four 16-bit components, so the reader gets no colour at all, not a
    // partial one, and the earlier colour is gone.
    pb.setData("short", PasteboardTypeColor);
    EXPECT_FALSE(pb.colorComponents());
    pb.releaseGlobally();
}

TEST(Pasteboards, AddedTypesCanBeRefusedForTests) {
    Pasteboard& pb = Pasteboard::withUniqueName();
    pb.declareTypes({PasteboardTypeString}, nullptr);
    // The switch is static, not tied to this pasteboard, so it must be turned off again or later
    // tests would be refused too.
    Pasteboard::setRefusesAddedTypesForTesting(true);
    EXPECT_EQ(pb.addTypes({PasteboardTypePNG}, nullptr), 0);
    Pasteboard::setRefusesAddedTypesForTesting(false);
    EXPECT_GE(pb.addTypes({PasteboardTypePNG}, nullptr), 1);
    // The added type follows the declared one, and appears once despite the two calls.
    EXPECT_EQ(pb.types(), (std::vector<std::string>{PasteboardTypeString, PasteboardTypePNG}));
    pb.releaseGlobally();
}

TEST_F(PasteboardMime, APromisedFileArrivesAsItsPlainNameAndIsWrittenInTheFolderAsked) {
    // Only the last path component survives as the name; the folder comes from the reader's call
    // below.
    drop({{PasteboardTypeFilePromise, "../../elsewhere/photo.png"}});
    ASSERT_EQ(receiver->promises.size(), 1u);
    const FilePromiseReceiver& promise = receiver->promises.front();
    EXPECT_EQ(promise.fileName(), "photo.png");
    const auto types = promise.fileTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), "public.png"), types.end());

    std::string asked, read;
    bool failed = false;
    // Plays the drag's source. It captures a local by reference, so it is unset before the test
    // returns.
    kit::testing::setFilePromiseWriter([&asked](const std::string& path) {
        asked = path;
        return false;  // the source could not write it
    });
    fnd::OperationQueue queue("promises");
    promise.receivePromisedFilesAtDestination("/nonexistent-folder", queue,
                                              [&](const std::string& path, const fnd::Error* error) {
                                                  read = path;
                                                  failed = error != nullptr;
                                              });
    // The reader's callback writes to locals through references, so nothing may be checked until
    // the queue is done.
    queue.waitUntilAllOperationsAreFinished();
    kit::testing::setFilePromiseWriter(nullptr);
    EXPECT_EQ(asked, "/nonexistent-folder/photo.png");
    // The reader is told the intended path even on failure; the error alone says that no file is
    // there.
    EXPECT_EQ(read, asked);
    EXPECT_TRUE(failed) << "a file that never came is an error for the reader";
    // Nothing promised: no receivers.
    drop({{"text/uri-list", "file:///tmp/a.png\r\n"}});
    // This drop replaced the vector, so the promise reference taken above no longer refers to a
    // live element.
    EXPECT_TRUE(receiver->promises.empty());
}
