/*
 * Drives library search, item attributes, downloads and uploads over real HTTP against a
 * LocalHTTPServer that answers from its own threads. An asynchronous test first registers its
 * replies, then starts a request whose callback stores into a captured variable, and turns the
 * main run loop through runUntil until that variable is set. Replies have to be registered before
 * the request goes out, since an unknown path is answered with 404. The JSON parser and the
 * address encoding are checked directly, without the server.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "LocalHTTPServer.h"
#include "ZorvLibrary/ZLJSON.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/HTTPClient.h"

using testhttp::LocalHTTPServer;
using testhttp::Reply;

namespace {

// Runs the main loop until pred holds (at most 10 s of real time).
template <typename Pred>
bool runUntil(Pred pred) {
    // The predicate is tested before the first turn, so a condition that already holds returns
    // without running the loop. The limit is looked at between turns, so one long callback can
    // overrun it.
    const auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.05);
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    }
    return true;
}

// Encodes a real 4 by 3 bitmap, so the image test can recognise the decoded picture by its width
// of 4.
std::string png() {
    auto t = draw::BitmapTarget::create({4, 3});
    t.value()->context().fillRect({0, 0, 4, 3}, draw::Color::calibratedRGB(1, 0, 0));
    auto bytes = draw::encodePNG(t.value()->pixels());
    return std::string(bytes.value().begin(), bytes.value().end());
}

// Four entries, of which two are valid: the third lacks an identifier and the fourth is not even
// an object. The second has an escaped slash in its name and no description, which must come out
// as an absent value, not an empty one.
const char* Results = R"({"results": [
  {"id": "net-1", "name": "Network Gear", "description": "Routers and switches", "image": "/img/1.png",
   "data": "/files/1", "filename": "Network Gear.dvstencil"},
  {"id": "x-2", "name": "Bad\/Name", "image": "", "data": "files/2", "filename": "../evil/..dvstencil"},
  {"name": "no identifier"},
  42
]})";

class LibraryServiceTest : public ::testing::Test {
protected:
    void SetUp() override { kit::Application::shared(); }
    // The fixture is built anew for each test, so every test has its own port and an empty reply
    // table.
    LocalHTTPServer server;
};

TEST(LibraryJSON, ReadsValuesAndRefusesMalformedText) {
    auto v = zl::parseJSON(R"({"a": [1, 2.5, true, null, "x\u00e9\ud83d\ude00"], "b": {}})");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value()["a"][0].integerValue(), 1);
    EXPECT_DOUBLE_EQ(v.value()["a"][1].realValue(), 2.5);
    EXPECT_EQ(v.value()["a"][4].stringValue(), "xé😀");
    // Each text breaks one rule: nothing at all, an unclosed object, a trailing comma, a missing
    // colon, an unknown escape, a leading zero, text after the value, a raw control character, and
    // half a surrogate pair.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "\"\\x\"", "01", "[1] x", "\"\x01\"", "\"\\ud800\""})
        EXPECT_FALSE(zl::parseJSON(bad).ok()) << bad;
}

TEST_F(LibraryServiceTest, SearchListsTheValidResultsWithResolvedAddresses) {
    // The server compares the undecoded request target, so this also fixes the encoding: a space
    // sent as + instead of %20 would get the 404 and an empty list.
    server.on("/search?q=net%20gear", {200, Results});
    ZLLibrarySearch search(server.base());
    // The optional tells a callback that has not run yet from one that delivered an empty list.
    std::optional<std::vector<std::shared_ptr<ZLItem>>> got;
    search.searchTerm("net gear", [&](const auto& items) { got = items; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0]->itemIdentifier(), "net-1");
    EXPECT_EQ((*got)[0]->name(), "Network Gear");
    EXPECT_EQ((*got)[1]->name(), "Bad/Name");
    EXPECT_FALSE((*got)[1]->description().has_value());
}

TEST_F(LibraryServiceTest, NameAndDescriptionComeAtOnceTheImageLater) {
    // The 300 ms delay keeps the image from arriving before the first check of the order below.
    Reply image{200, png(), "image/png", 300};
    server.on("/img/1.png", image);
    auto item = std::make_shared<ZLItem>("1", "Gear", "Routers", server.base() + "/img/1.png", "", "G.dvstencil");
    std::vector<std::string> order;
    draw::Image::Ptr picture;
    item->valuesForAttributes({ZLItemAttributeName, ZLItemAttributeDescription, ZLItemAttributeImage},
                              [&](const std::string& attribute, const ZLValue& v) {
                                  order.push_back(attribute);
                                  if (attribute == ZLItemAttributeImage) picture = v.image;
                              });
    // No loop turn has run since the call, so these two must have been delivered before
    // valuesForAttributes returned, in the order they were asked for.
    EXPECT_EQ(order, (std::vector<std::string>{ZLItemAttributeName, ZLItemAttributeDescription}));
    ASSERT_TRUE(runUntil([&] { return order.size() == 3; }));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size().width, 4);
}

TEST_F(LibraryServiceTest, ADownloadReportsProgressAndTheFile) {
    // Five pieces give steps of 200000 / 5 + 1 = 40001 bytes: four writes of that size and a last
    // one of 39996, so progress can be seen between them.
    Reply file{200, std::string(200000, 'x'), "application/octet-stream", 0, 5};
    server.on("/files/1", file);
    auto item = std::make_shared<ZLItem>("1", "Gear", std::nullopt, "", server.base() + "/files/1", "G.dvstencil");
    std::vector<double> progress;
    std::optional<ZLValue> data;
    item->valuesForAttributes(
        {ZLItemAttributeData}, [&](const std::string&, const ZLValue& v) { data = v; },
        [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(runUntil([&] { return data.has_value(); }));
    ASSERT_TRUE(data->data.has_value());
    EXPECT_EQ(data->data->contents.size(), 200000u);
    EXPECT_EQ(data->data->preferredFilename, "G.dvstencil");
    ASSERT_FALSE(progress.empty());
    // Progress may repeat a value but not go back. No further turns run once the data is there, so
    // the final 1.0 cannot come in a later one.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(LibraryServiceTest, FailuresGiveNoResultsOrAnErrorValue) {
    server.on("/search?q=bad", {200, "{\"results\": [oops"});
    server.on("/search?q=gone", {500, "{}"});
    ZLLibrarySearch search(server.base());
    struct Case {
        const char* term;
    } cases[] = {{"bad"}, {"gone"}, {"missing"}};  // malformed JSON, server error, 404
    // A search has no error channel in its callback: each kind of failure must still call it, with
    // an empty list. An item, further down, reports its failure through the error of the value
    // instead.
    for (const Case& c : cases) {
        std::optional<std::size_t> count;
        search.searchTerm(c.term, [&](const auto& items) { count = items.size(); });
        ASSERT_TRUE(runUntil([&] { return count.has_value(); })) << c.term;
        EXPECT_EQ(*count, 0u) << c.term;
    }
    auto item = std::make_shared<ZLItem>("1", "Gear", std::nullopt, "", server.base() + "/files/none", "G.dvstencil");
    std::optional<ZLValue> data;
    item->valuesForAttributes({ZLItemAttributeData}, [&](const std::string&, const ZLValue& v) { data = v; });
    ASSERT_TRUE(runUntil([&] { return data.has_value(); }));
    EXPECT_FALSE(data->data.has_value());
    ASSERT_TRUE(data->error.has_value());
    // No server at all: the transport fails.
    ZLLibrarySearch nowhere("http://127.0.0.1:1");
    std::optional<std::size_t> count;
    nowhere.searchTerm("x", [&](const auto& items) { count = items.size(); });
    ASSERT_TRUE(runUntil([&] { return count.has_value(); }));
    EXPECT_EQ(*count, 0u);
}

TEST_F(LibraryServiceTest, AnOlderSearchsResultsAreDropped) {
    // The server handles each connection on its own thread, so the fast answer overtakes this one,
    // which is held back 400 ms.
    server.on("/search?q=slow", {200, Results, "application/json", 400});
    server.on("/search?q=fast", {200, R"({"results": [{"id": "f", "name": "Fast"}]})"});
    ZLLibrarySearch search(server.base());
    int slowCalls = 0;
    std::optional<std::string> fast;
    search.searchTerm("slow", [&](const auto&) { ++slowCalls; });
    search.searchTerm("fast", [&](const auto& items) { fast = items.empty() ? "" : items[0]->name(); });
    ASSERT_TRUE(runUntil([&] { return fast.has_value(); }));
    EXPECT_EQ(*fast, "Fast");
    // Keeps the loop turning past the moment the slow reply comes in. It was sent before the fast
    // one, so at most about 400 ms of its delay remain and 600 ms leave a margin.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600))
        fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.05);
    // The superseded callback must not run at all, not even with an empty list.
    EXPECT_EQ(slowCalls, 0);
}

TEST_F(LibraryServiceTest, WithoutAServiceThereIsNoSearchAndUploadsSendTheFile) {
    ZLLibrarySearch none("");
    EXPECT_FALSE(none.isAvailable() && none.baseURL() != "");
    bool called = false;
    // With an empty base address the callback runs before searchTerm returns, which is why called
    // is checked below without turning the loop.
    none.searchTerm("x", [&](const auto& items) {
        called = true;
        EXPECT_TRUE(items.empty());
    });
    EXPECT_TRUE(called);
    server.on("/upload", {201, ""});
    ZLLibrarySearch search(server.base());
    // The outer optional says that the callback has run, the inner one carries its error, so
    // success is a set outer value holding an empty inner one.
    std::optional<std::optional<fnd::Error>> done;
    search.upload({"My Shapes.dvstencil", "bytes"}, [&](std::optional<fnd::Error> e) { done = e; });
    ASSERT_TRUE(runUntil([&] { return done.has_value(); }));
    EXPECT_FALSE(done->has_value());
    // The request body is the file's contents and nothing else. The server records it before it
    // replies, so it can be read as soon as the upload has completed.
    EXPECT_EQ(server.lastBody(), "bytes");
}

TEST(HTTPClientAddresses, OnlyHttpAndEncodedQueries) {
    kit::Application::shared();
    // The slash in the value becomes %2F so it cannot be taken for part of the path, and é becomes
    // its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(kit::HTTPClient::urlWithQuery("http://h/search", {{"q", "a b/é"}}), "http://h/search?q=a%20b%2F%C3%A9");
    std::optional<kit::HTTPResponse> r;
    // A scheme other than http is refused through the callback, with an error and no body, so
    // callers have one place to handle failures.
    kit::HTTPClient::get("file:///etc/passwd", [&](const kit::HTTPResponse& x) { r = x; });
    ASSERT_TRUE(runUntil([&] { return r.has_value(); }));
    EXPECT_TRUE(r->error.has_value());
    EXPECT_TRUE(r->body.empty());
}

}  // namespace
