/*
 * Registers waiting requests under identifiers, then feeds callback addresses to ZJSURLDownloader
 * one at a time and checks which waiting request, if any, each address completes.
 */
#include <gtest/gtest.h>

#include "ZorvJS/ZJSURLDownloader.h"
#include "foundation/Log.h"

namespace {

class URLDownloaderTest : public ::testing::Test {
protected:
    // Requests are registered through static calls, not on an object the fixture owns, so what one
    // test leaves waiting has to be cleared here before the next one runs.
    void TearDown() override { ZJSURLDownloader::resetForTesting(); }
};

// A callback completes the request its identifier names, once; one that no
// request waits for (unknown, already answered, or without an identifier)
// is logged and dropped.
TEST_F(URLDownloaderTest, ACallbackCompletesTheRequestItNamesAndOthersAreDropped) {
    std::vector<std::pair<std::string, std::string>> completed;
    for (const char* id : {"a 1", "b"})
        ZJSURLDownloader::expectCallback(id, [&completed, id](const std::string& url) { completed.push_back({id, url}); });

    // The rows run against one shared set of waiting requests, so their order matters: the second
    // is refused because the first has used up b. In the last, id=a%201#end has to be decoded to
    // "a 1" with the fragment left out.
    const struct {
        const char* url;
        bool taken;
        const char* by;
    } cases[] = {
        {"zorvdravel:/zorvjs-callback?result=7&id=b", true, "b"},
        {"zorvdravel:/zorvjs-callback?id=b", false, nullptr},  // answered already
        {"zorvdravel:/zorvjs-callback?id=c", false, nullptr},
        {"zorvdravel:/zorvjs-callback", false, nullptr},
        {"zorvdravel:/zorvjs-callback?id=a%201#end", true, "a 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        fnd::LogCapture log;
        const std::size_t before = completed.size();
        EXPECT_EQ(ZJSURLDownloader::receivedCallback(c.url), c.taken);
        if (c.taken) {
            ASSERT_EQ(completed.size(), before + 1);
            EXPECT_EQ(completed.back().first, c.by);
            EXPECT_EQ(completed.back().second, c.url);
            EXPECT_FALSE(ZJSURLDownloader::isWaitingForCallback(c.by));
        } else {
            EXPECT_EQ(completed.size(), before);
            EXPECT_TRUE(log.contains(c.url));
        }
    }
}

}  // namespace
