// The native write made a few graphics a step (the autosave's): the same
// bytes as the write at once, given up whole when the document changes
// before every graphic was read, failures reported as the write at once
// reports them, and nothing left behind when it is dropped half way.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "DravelDocument/GraphDocument.h"
#include "GraphDocumentTestSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/NativeDocumentWriteInSteps.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"

namespace fs = std::filesystem;

namespace {

using graphdocumenttest::DocumentWithEntry;
using graphdocumenttest::readFile;

// Two canvases, the first with a second layer, texts and a group.
void fill(GraphDocument& doc, int graphics) {
    ZDPortfolio& p = *doc.portfolio();
    p.addModelAtIndex(1, nullptr)->setSheetTitle("Second", nullptr);
    p.models()[0]->addLayerAtCombinedIndex(0, nullptr);
    for (int i = 0; i < graphics; ++i) {
        auto g = ShapedGraphic::graphicWithShapeName(i % 3 ? "Circle" : "Rectangle", {double(i), double(2 * i), 30, 20});
        g->setTextContents("shape " + std::to_string(i), nullptr);
        p.models()[i % 2]->addGraphic(g, nullptr);
    }
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10});
    p.models()[0]->addGraphic(Group::groupWithGraphics({a, b}), nullptr);
    doc.setWindowInfo(fnd::dict({{"Sidebar", 200}}));
}

// The folder's entries (a temporary file left behind shows here).
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Counts the write thread's wake-ups.
struct Waker {
    std::mutex m;
    std::condition_variable cv;
    int wakes = 0;
    std::function<void()> function() {
        return [this] {
            std::lock_guard lock(m);
            ++wakes;
            cv.notify_all();
        };
    }
};

// Steps the write until it is over, as the run loop would: again at once
// after More, after the next wake after Waiting. between(n) runs after step n.
// Answers the last progress and counts the steps in *steps.
kit::SteppedWrite::Progress runSteps(kit::SteppedWrite& write, Waker& waker, int* steps,
                                     const std::function<void(int)>& between = {}) {
    int seen = 0;
    for (int n = 1;; ++n) {
        {
            std::lock_guard lock(waker.m);
            seen = waker.wakes;
        }
        const auto p = write.step(0);
        *steps = n;
        if (p == kit::SteppedWrite::Progress::Done || p == kit::SteppedWrite::Progress::Stale) return p;
        if (p == kit::SteppedWrite::Progress::Waiting) {
            std::unique_lock lock(waker.m);
            if (!waker.cv.wait_for(lock, std::chrono::seconds(20), [&] { return waker.wakes > seen; })) {
                ADD_FAILURE() << "no wake after step " << n;
                return p;
            }
        }
        if (between) between(n);
    }
}

class GraphDocumentWriteInSteps : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zd-writeinsteps-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Few graphics wait for the write's thread: the two take turns often.
        nativewriteinsteps::testing::setCapacity(3);
    }
    void TearDown() override {
        nativewriteinsteps::testing::setCapacity(0);
        setNativeWriteFaultInjector({});
        fs::remove_all(folder);
    }
    std::unique_ptr<kit::SteppedWrite> begin(GraphDocument& doc, const std::string& path, Waker& waker) {
        return doc.writeInStepsToURL(path, fnd::TypeDravel, kit::SaveOperation::AutosaveElsewhere, "", waker.function());
    }
    fs::path folder;
};

// Written a graphic a step, the file is byte for byte the one the write at
// once makes of the same state (plain and compressed).
TEST_F(GraphDocumentWriteInSteps, WritesTheBytesTheWriteAtOnceWrites) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "gzip" : "plain");
        DocumentWithEntry doc;
        fill(doc, 300);
        doc.setSaveCompressed(compressed);
        const std::string atOnce = (folder / "at-once.dravel").string(), inSteps = (folder / "in-steps.dravel").string();
        // Both carry the date of their write, to the second: begun just
        // after a second turns over (a slow machine may take most of one
        // over the first write), and written again should one turn over
        // between them all the same.
        bool sameSecond = false;
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            using namespace std::chrono;
            const auto now = system_clock::now();
            std::this_thread::sleep_until(floor<seconds>(now) + seconds(1) + milliseconds(5));
            ASSERT_TRUE(doc.writeToURL(atOnce, fnd::TypeDravel, kit::SaveOperation::Save, ""));
            Waker waker;
            auto write = begin(doc, inSteps, waker);
            ASSERT_TRUE(write);
            int steps = 0;
            ASSERT_EQ(runSteps(*write, waker, &steps), kit::SteppedWrite::Progress::Done);
            ASSERT_TRUE(write->result()) << write->result().error().message();
            EXPECT_GT(steps, 300);  // a graphic at most a step
            sameSecond = (*readNativeDocument(atOnce))[ModificationDateKey] == (*readNativeDocument(inSteps))[ModificationDateKey];
        }
        ASSERT_TRUE(sameSecond);
        EXPECT_TRUE(readFile(atOnce) == readFile(inSteps));
        EXPECT_EQ((*readNativeDocument(inSteps))["Sheets"][0]["GraphicsList"].size(), 151u);
        EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"at-once.dravel", "in-steps.dravel"}));
        // The document's entries are those of the write, as after a write at once.
        EXPECT_EQ(doc.documentInfo().modificationDate, (*readNativeDocument(inSteps))[ModificationDateKey].dateValue());
    }
}

// A change before the last graphic was read gives the write up: no file
// holding part of each state, nothing left in the folder.
TEST_F(GraphDocumentWriteInSteps, AChangeBetweenStepsGivesTheWriteUpWhole) {
    struct Case {
        const char* name;
        std::function<void(GraphDocument&)> change;
    };
    const Case cases[] = {
        {"a graphic moved, not yet undoable (as in a drag)",
         [](GraphDocument& d) {
             auto& g = *d.portfolio()->models()[1]->graphics().back();
             g.setBounds(draw::offsetRect(g.bounds(), 5, 5), nullptr);
         }},
        {"a graphic added, undoable",
         [](GraphDocument& d) {
             d.portfolio()->models()[1]->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {1, 1, 5, 5}),
                                                    d.undoManager());
             d.undoManager()->endAutomaticGroupIfOpen();
         }},
        {"a graphic read already, removed", [](GraphDocument& d) {
             auto m = d.portfolio()->models()[0];
             m->removeGraphics({m->graphics().front().get()}, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphDocument doc;
        fill(doc, 60);
        const auto before = doc.documentInfo().modificationDate;
        const std::string path = (folder / "stale.dravel").string();
        Waker waker;
        auto write = begin(doc, path, waker);
        ASSERT_TRUE(write);
        int steps = 0;
        const auto end = runSteps(*write, waker, &steps, [&](int n) {
            if (n == 10) c.change(doc);
        });
        EXPECT_EQ(end, kit::SteppedWrite::Progress::Stale);
        EXPECT_EQ(steps, 11);
        write.reset();
        EXPECT_TRUE(entriesOf(folder).empty());
        EXPECT_EQ(doc.documentInfo().modificationDate, before);
    }
}

// A write that fails is reported as the write at once reports it, and
// leaves nothing; one dropped half way stops and leaves nothing either.
TEST_F(GraphDocumentWriteInSteps, AFailedOrDroppedWriteLeavesNothing) {
    GraphDocument doc;
    fill(doc, 40);
    setNativeWriteFaultInjector([](std::string_view step) -> fnd::Status {
        return step == "temporary-written" ? fnd::Status(fnd::Error::posix(ENOSPC)) : fnd::Status();
    });
    const std::string path = (folder / "failing.dravel").string();
    fnd::Status atOnce = doc.writeToURL(path, fnd::TypeDravel, kit::SaveOperation::Save, "");
    ASSERT_FALSE(atOnce);
    Waker waker;
    auto write = begin(doc, path, waker);
    ASSERT_TRUE(write);
    int steps = 0;
    ASSERT_EQ(runSteps(*write, waker, &steps), kit::SteppedWrite::Progress::Done);
    ASSERT_FALSE(write->result());
    EXPECT_EQ(write->result().error().code, atOnce.error().code);
    EXPECT_EQ(write->result().error().message(), atOnce.error().message());
    EXPECT_TRUE(entriesOf(folder).empty());
    setNativeWriteFaultInjector({});

    for (int dropAfter : {1, 5, 25}) {
        SCOPED_TRACE(dropAfter);
        Waker w;
        auto dropped = begin(doc, path, w);
        ASSERT_TRUE(dropped);
        for (int n = 0; n < dropAfter; ++n) {
            if (dropped->step(0) == kit::SteppedWrite::Progress::Waiting) {
                std::unique_lock lock(w.m);
                w.cv.wait_for(lock, std::chrono::milliseconds(200));
            }
        }
        dropped.reset();
        EXPECT_TRUE(entriesOf(folder).empty());
    }
}

}  // namespace
