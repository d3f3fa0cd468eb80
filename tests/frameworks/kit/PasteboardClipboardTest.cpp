// The general pasteboard on the desktop's clipboard (Qt's real clipboard on
// the offscreen platform): what other programs read of it, and what they
// put there arriving as the pasteboard's types.

#include "KitTestEnvironment.h"
#include "kit/Pasteboard.h"
#include "kit/TestHooks.h"

using namespace kit;

namespace {

// Supplies data on demand and counts the requests, so a test can tell a type that was merely
// offered from one whose data was really fetched.
class CountingOwner : public PasteboardOwner {
public:
    int asked = 0;
    void provideDataForType(Pasteboard& pasteboard, const std::string& type) override {
        ++asked;
        pasteboard.setData("PNG bytes", type);
    }
};

class PasteboardClipboard : public kittest::KitTest {
protected:
    void SetUp() override {
        // Asked for ahead of the base set-up, so the bridge is requested before any base code can
        // touch the general pasteboard.
        kit::testing::bridgeGeneralPasteboardToSystemClipboard();
        KitTest::SetUp();
    }
    // Matches whole names: "text/plain" does not stand for "text/plain;charset=utf-8", so a test
    // has to ask for both.
    static bool has(const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    }
};

}  // namespace

TEST_F(PasteboardClipboard, OtherProgramsReadTheTypesAndLazyDataIsMadeWhenTheyAsk) {
    // Static, so the address given to the pasteboard stays good beyond the test body; forgetOwner
    // at the end takes it back.
    static CountingOwner owner;
    Pasteboard& pb = Pasteboard::general();
    // Four of the five types get their data right below. PNG is left without, so its bytes can
    // come from the owner alone.
    pb.declareTypes({PasteboardTypeString, PasteboardTypePNG, PasteboardTypeFileURL, PasteboardTypeURL,
                     "com.zorvworks.zorvdravel.graphics"},
                    &owner);
    pb.setString("hello");
    pb.setURLs({"file:///tmp/a.png"}, PasteboardTypeFileURL);
    pb.setURLs({"https://example.com/"}, PasteboardTypeURL);
    pb.setData("native", "com.zorvworks.zorvdravel.graphics");
    const auto formats = kit::testing::systemClipboardFormats();
    // The string goes out under two names, and the program's own type under an application/x- name
    // that keeps the type's name whole.
    for (const char* mime : {"text/plain", "text/plain;charset=utf-8", "image/png", "text/uri-list",
                             "application/x-zorvdravel-com.zorvworks.zorvdravel.graphics"})
        EXPECT_TRUE(has(formats, mime)) << mime;
    // Listing the formats must not make the data. The count becomes 1 after the PNG is read, and
    // reading the text adds nothing because it was set already.
    EXPECT_EQ(owner.asked, 0);
    EXPECT_EQ(kit::testing::systemClipboardData("text/plain"), std::optional<std::string>("hello"));
    EXPECT_EQ(kit::testing::systemClipboardData("image/png"), std::optional<std::string>("PNG bytes"));
    EXPECT_EQ(owner.asked, 1);
    // The two URL types are joined into one list, the file first, with a line end after each
    // entry.
    EXPECT_EQ(kit::testing::systemClipboardData("text/uri-list"),
              std::optional<std::string>("file:///tmp/a.png\r\nhttps://example.com/\r\n"));
    Pasteboard::forgetOwner(&owner);
}

TEST_F(PasteboardClipboard, WhatAnotherProgramCopiesArrivesAsTheTypes) {
    Pasteboard& pb = Pasteboard::general();
    pb.declareTypes({PasteboardTypeString}, nullptr);
    pb.setString("ours");
    // Taken after our own writes, so a higher count below comes from the foreign copy.
    const long before = pb.changeCount();
    kit::testing::setSystemClipboardData({{"text/uri-list", "file:///home/u/a%20b.svg\r\nhttps://example.com/x\r\n"},
                                     {"image/jpeg", "jpeg"},
                                     {"text/plain", "theirs"}});
    EXPECT_GT(pb.changeCount(), before);
    // One list is split by scheme, and the escaped space stays %20 rather than being decoded.
    EXPECT_EQ(pb.URLsForType(PasteboardTypeFileURL), (std::vector<std::string>{"file:///home/u/a%20b.svg"}));
    EXPECT_EQ(pb.URLsForType(PasteboardTypeURL), (std::vector<std::string>{"https://example.com/x"}));
    EXPECT_EQ(pb.dataForType(PasteboardTypeJPEG), std::optional<std::string>("jpeg"));
    EXPECT_EQ(pb.stringForType(), std::optional<std::string>("theirs"));
    // Our own next write is not read back as foreign.
    pb.declareTypes({PasteboardTypeString}, nullptr);
    pb.setString("ours again");
    EXPECT_EQ(pb.stringForType(), std::optional<std::string>("ours again"));
}
