/*
 * Checks in-process links between a client and a registered server application. A request names
 * the server by bundle identifier; if its delegate accepts, the client gets one end and the
 * server's recorder keeps the other. Edits then pass through one pasteboard that both ends share,
 * and closing either end closes both.
 */
#include "KitTestEnvironment.h"
#include "kit/LiveLink.h"
#include "kit/Pasteboard.h"

using namespace kit;

namespace {

class Recorder : public LiveLinkDelegate {
public:
    void liveLinkDidReceiveEdit(LiveLink& link) override {
        ++edits;
        // A pasteboard without a string also gives "", so only the edits count proves that an edit
        // arrived.
        received = link.pasteboard().stringForType().value_or("");
    }
    bool liveLinkClientDidRequestEdit(LiveLink& link) override {
        ++requests;
        // Holds the server's end beyond this call, so the tests can send edits from it and close
        // it.
        served = link.shared_from_this();
        return accept;
    }
    void liveLinkDidClose(LiveLink&) override { ++closes; }
    int edits = 0, requests = 0, closes = 0;
    bool accept = true;
    std::string received;
    std::shared_ptr<LiveLink> served;
};

fnd::Value dataFor(const std::string& bundleId) { return fnd::dict({{LiveLinkBundleIdentifierKey, bundleId}}); }

class InProcessLiveLinks : public ::testing::Test {
protected:
    void SetUp() override { service.registerServer("com.example.server", "Server", server); }
    InProcessLiveLinkService service;
    std::shared_ptr<Recorder> server = std::make_shared<Recorder>();
    std::shared_ptr<Recorder> client = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(InProcessLiveLinks, AnEditTravelsThroughTheSharedPasteboard) {
    auto link = service.editRequest(dataFor("com.example.server"), "Doc", client, "k1");
    ASSERT_TRUE(link);
    ASSERT_TRUE(server->served);
    EXPECT_EQ(server->served->peer(), link);
    // Compares addresses: both ends must return the same pasteboard object, not equal copies.
    EXPECT_EQ(&server->served->pasteboard(), &link->pasteboard());
    EXPECT_EQ(server->served->sourceName(), "Doc");
    EXPECT_EQ(server->served->sourceApplicationName(), "Server");
    EXPECT_EQ(server->served->applicationData(), dataFor("com.example.server"));

    server->served->pasteboard().declareTypes({PasteboardTypeString}, nullptr);
    server->served->pasteboard().setString("edited");
    ASSERT_TRUE(server->served->sendEdit());
    EXPECT_EQ(client->edits, 1);
    EXPECT_EQ(client->received, "edited");
    // Asking again for the open item: the same link, shown again by the server.
    EXPECT_EQ(service.editRequest(dataFor("com.example.server"), "Doc", client, "k1"), link);
    // Reusing the link still asks the server's delegate, so requests goes from 1 to 2.
    EXPECT_EQ(server->requests, 2);
}

TEST_F(InProcessLiveLinks, ClosingTellsOnlyTheOtherEndOnce) {
    auto link = service.editRequest(dataFor("com.example.server"), "Doc", client, "k1");
    ASSERT_TRUE(link);
    link->close();
    link->close();
    EXPECT_EQ(server->closes, 1);
    EXPECT_EQ(client->closes, 0);
    EXPECT_FALSE(server->served->isOpen());
    EXPECT_FALSE(server->served->sendEdit());
    // Called directly, past sendEdit's refusal, delivery on a closed end must still not reach its
    // delegate.
    server->served->deliverEdit();
    EXPECT_EQ(server->edits, 0);
}

TEST_F(InProcessLiveLinks, UnknownOrRefusingApplicationsGiveNoLink) {
    EXPECT_FALSE(service.editRequest(dataFor("com.example.other"), "Doc", client, "k1"));
    server->accept = false;
    EXPECT_FALSE(service.editRequest(dataFor("com.example.server"), "Doc", client, "k2"));
    EXPECT_EQ(server->closes + client->closes, 0);
    service.unregisterServer("com.example.server");
    // Accepting again leaves the missing registration as the only reason for the refusal below.
    server->accept = true;
    EXPECT_FALSE(service.editRequest(dataFor("com.example.server"), "Doc", client, "k3"));
}

TEST_F(InProcessLiveLinks, ADelegateThatHasGoneIsNotCalled) {
    auto link = service.editRequest(dataFor("com.example.server"), "Doc", client, "k1");
    ASSERT_TRUE(link);
    client.reset();
    // True here means the link was open, not that a delegate received the edit.
    EXPECT_TRUE(server->served->sendEdit());  // nobody to tell, nothing breaks
    server->served->close();
    EXPECT_FALSE(link->isOpen());
    EXPECT_NE(LiveLinkService::shared().uniqueItemKey(), LiveLinkService::shared().uniqueItemKey());
}
