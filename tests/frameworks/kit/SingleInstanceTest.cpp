#include <thread>

#include "KitTestEnvironment.h"
#include "kit/QtBridge.h"
#include "kit/SingleInstance.h"

using namespace kit;

namespace {

// Runs the main thread's Qt events until done, for at most a bounded number of rounds.
template <class F>
void pumpUntil(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) qtbridge::waitForQtEvents(0.005);
}

}  // namespace

TEST(SingleInstance, SecondLaunchHandsItsFilesAndURLsToTheFirst) {
    Application::shared();  // Qt's application object
    const std::string id = "com.zorvworks.zorvdravel.test-" + std::to_string(::getpid());
    std::vector<std::vector<std::string>> got;
    SingleInstanceServer server(id, [&](std::vector<std::string> args) { got.push_back(std::move(args)); });
    ASSERT_TRUE(server.listen());
    // A second primary cannot listen while the first runs.
    SingleInstanceServer rival(id, nullptr);
    const bool rivalListened = rival.listen();
    EXPECT_FALSE(rivalListened);

    const std::vector<std::string> args = argumentsForHandOver(
        {"--some-option", "relative/file.dravel", "/abs/Ünïcode drawing.dravel", "zorvdravel://open?x=1"});
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].front(), '/');  // made absolute for the other process
    bool sent = false;
    std::thread client([&] { sent = sendArgumentsToRunningInstance(id, args); });
    pumpUntil([&] { return !got.empty(); });
    client.join();
    EXPECT_TRUE(sent);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], args);
}

TEST(SingleInstance, NoInstanceMeansTheLaunchIsNotHandedOver) {
    Application::shared();
    const std::string id = "com.zorvworks.zorvdravel.none-" + std::to_string(::getpid());
    EXPECT_FALSE(sendArgumentsToRunningInstance(id, {"/a.dravel"}, 200));
    // After the first instance quits, the next launch becomes the instance.
    {
        SingleInstanceServer first(id, nullptr);
        ASSERT_TRUE(first.listen());
    }
    SingleInstanceServer next(id, nullptr);
    EXPECT_TRUE(next.listen());
}
