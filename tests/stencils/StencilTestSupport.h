#pragma once
// Shared pieces of the stencil tests: a scratch folder, stencil files made
// from shapes, and waiting (bounded) for the presenters' loads.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"

namespace stenciltest {

namespace fs = std::filesystem;

struct ShapeSpec {
    std::string name;
    draw::Rect bounds{0, 0, 40, 30};
    // Index into the canvas's layers, with 0 for the first. It must not be negative, as it is cast
    // to an unsigned index.
    int layer = 0;
};

// A stencil with one canvas per entry (title, shapes); canvas 0 has a
// second, non-printing layer and a hidden third one for layer tests.
inline std::shared_ptr<ZDPortfolio> makePortfolio(const std::vector<std::pair<std::string, std::vector<ShapeSpec>>>& canvases) {
    auto portfolio = ZDPortfolio::newPortfolio();
    for (std::size_t c = 0; c < canvases.size(); ++c) {
        // A new portfolio already has a model, which serves as canvas 0; further entries add their
        // own.
        std::shared_ptr<ZDModel> model =
            c == 0 ? portfolio->models().front() : portfolio->addModelWithUndoManager(nullptr);
        model->setSheetTitle(canvases[c].first, nullptr);
        // Both extra layers are appended on every canvas, so layer 0 stays the ordinary one.
        auto extra = model->addLayerAtCombinedIndex(model->layers().size(), nullptr);
        extra->setIsPrintable(false, nullptr);
        auto hidden = model->addLayerAtCombinedIndex(model->layers().size(), nullptr);
        hidden->setIsVisible(false, nullptr);
        for (const ShapeSpec& s : canvases[c].second) {
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", s.bounds);
            g->setGraphicName(s.name, nullptr);
            model->addGraphic(g, static_cast<std::size_t>(s.layer), nullptr);
        }
    }
    return portfolio;
}

inline std::string writeStencil(const fs::path& path, const std::vector<std::pair<std::string, std::vector<ShapeSpec>>>& canvases) {
    auto portfolio = makePortfolio(canvases);
    fnd::Status s = writePortfolio(*portfolio, path.string(), NativeWriteOptions{});
    EXPECT_TRUE(s.ok());
    return path.string();
}

inline std::vector<ShapeSpec> shapes(int count, const std::string& prefix = "Shape") {
    std::vector<ShapeSpec> out;
    // A step of 50 with a width of 40 leaves gaps of 10: shape 2 spans x from 100 to 140. A count
    // of 0 gives an empty list.
    for (int i = 0; i < count; ++i) out.push_back({prefix + " " + std::to_string(i), {i * 50.0, 0, 40, 30}, 0});
    return out;
}

// Runs the main loop's posted calls, each pass followed by the work queued
// for the next display (as the program's display pass runs it), until pred
// holds (at most 10 s of real time).
template <typename Pred>
bool runUntil(Pred pred) {
    auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.05);
        fnd::RunLoop::main().runBeforeDisplayBlocks();
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    }
    return true;
}

class StencilTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        root = fs::temp_directory_path() /
               ("zd-stencil-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        // Calls still pending are dropped first, so none of them runs in the next test or after
        // the folder is gone.
        fnd::RunLoop::main().removeAllPending();
        fs::remove_all(root);
    }
    std::shared_ptr<fnd::ManualClock> clock;
    fs::path root;
};

}  // namespace stenciltest
