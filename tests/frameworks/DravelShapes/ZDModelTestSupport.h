#pragma once
// Documents built in code for the model tests: several canvases, own,
// shared and artboard layers, shapes with text, lines, groups, an image,
// links, notes and user data.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Image.h"
#include "draw/ImageEncoders.h"
#include "foundation/UndoManager.h"

namespace zdtest {

// A small PNG of one colour with a darker diagonal.
inline fnd::Bytes makePNG(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
            bool diag = std::abs(x - y) < 2;
            p[0] = diag ? 0 : b;  // ARGB32 little-endian: B G R A
            p[1] = diag ? 0 : g;
            p[2] = diag ? 0 : r;
            p[3] = 255;
        }
    auto image = draw::Image::fromBitmap(w, h, w * 4, px.data());
    auto png = draw::encodeImage(**image, draw::ImageFormat::PNG);
    return *png;
}

inline std::shared_ptr<ShapedGraphic> shape(const char* name, draw::Rect r, const char* text = nullptr) {
    auto g = ShapedGraphic::graphicWithShapeName(name, r);
    if (text) g->setTextContents(text, nullptr);
    return g;
}

// Runs fn as one undo group.
template <class F>
void undoStep(fnd::UndoManager& um, F&& fn) {
    um.beginUndoGrouping();
    fn();
    um.endUndoGrouping();
}

// Where two property lists first differ ("" when equal), for failure messages.
inline std::string firstDifference(const fnd::Value& a, const fnd::Value& b, const std::string& path = "") {
    if (a == b) return "";
    if (a.isDictionary() && b.isDictionary()) {
        for (const auto& [k, v] : a.dictionaryValue()) {
            std::string d = firstDifference(v, b[k], path + "/" + k);
            if (!d.empty()) return d;
        }
        for (const auto& [k, v] : b.dictionaryValue())
            if (!a.contains(k)) return path + "/" + k + ": missing on the left";
    }
    if (a.isArray() && b.isArray()) {
        if (a.size() != b.size()) return path + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " entries";
        for (std::size_t i = 0; i < a.size(); ++i) {
            std::string d = firstDifference(a[i], b[i], path + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
    }
    return path + ": " + a.debugDescription().substr(0, 300) + " vs " + b.debugDescription().substr(0, 300);
}

#define EXPECT_PLIST_EQ(a, b) EXPECT_EQ(zdtest::firstDifference((a), (b)), "")

// The portfolio's property list as saved (the comparison form of the tests).
inline fnd::Value snapshot(const ZDPortfolio& p) { return p.propertyListRepresentation(); }

struct RichDocument {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* first = nullptr;
    ZDModel* second = nullptr;
    std::shared_ptr<ZDModel> master;
    std::shared_ptr<ImageReference> image;
};

// Two canvases; the first has "Layer 1" (shapes with text, a line, a group,
// an image shape), an artboard layer and a shared layer; the second a jump
// to the first and the same shared layer.
inline RichDocument buildRichDocument() {
    RichDocument d;
    ZDPortfolio& p = *d.portfolio;
    p.disallowNotifications();
    auto c1 = p.addModelAtIndex(0, nullptr);
    auto c2 = p.addModelAtIndex(1, nullptr);
    d.first = c1.get();
    d.second = c2.get();
    c1->setSheetTitle("Overview", nullptr);
    c2->setSheetTitle("Details", nullptr);

    ZDLayer* main = c1->layers()[0].get();
    auto box = shape("Rectangle", {40, 40, 160, 80}, "Start");
    box->setNotesString("the first step", nullptr);
    box->setUserData(fnd::dict({{"owner", "ops"}, {"weight", 3}}), nullptr);
    box->setLink(Link::linkWithURLString("https://example.com/start"), nullptr);
    auto diamond = shape("Diamond", {260, 30, 120, 100}, "Decide?");
    auto line = LineGraphic::lineWithPoints({{200, 80}, {260, 80}});
    auto a = shape("Circle", {60, 200, 60, 60}, "A");
    auto b = shape("RoundedRectangle", {140, 200, 80, 60}, "B");
    auto group = Group::groupWithGraphics({a, b});
    d.image = *ImageReference::referenceWithData(makePNG(16, 12, 250, 180, 40), "png");
    d.image = p.addImageReference(d.image);
    auto pic = shape("Rectangle", {300, 200, 64, 48});
    pic->setImageReference(d.image, nullptr);
    main->addGraphics({box, diamond, line, group, pic}, nullptr);

    auto artboards = c1->addLayerAtCombinedIndex(1, nullptr);
    artboards->setName("Artboards", nullptr);
    artboards->setIsArtboardLayer(true, nullptr);
    artboards->setIsPrintable(false, nullptr);
    artboards->addGraphic(shape("Rectangle", {0, 0, 500, 400}), nullptr);

    d.master = p.addMasterModelWithUndoManager(nullptr);
    d.master->setSheetTitle("Letterhead", nullptr);
    d.master->layers()[0]->addGraphic(shape("Rectangle", {10, 700, 580, 60}, "ZorvWorks Ltd."), nullptr);
    c1->addMasterModel(d.master, 2, nullptr);
    auto clone2 = c2->addMasterModel(d.master, 0, nullptr);
    clone2->setIsLocked(true, nullptr);

    auto jumpBox = shape("Rectangle", {40, 40, 100, 40}, "Back");
    jumpBox->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithModel(c1.get())), nullptr);
    c2->layers()[0]->addGraphic(jumpBox, nullptr);
    c2->setBackgroundColor(draw::Color::calibratedRGB(0.95, 0.95, 0.9), nullptr);
    GridInfo grid;
    grid.showsGrid = true;
    grid.snapsToGrid = true;
    grid.gridSpacing = 10;
    c2->setGridInfo(grid, nullptr);
    c2->setUserData(fnd::dict({{"review", true}}), nullptr);

    p.setUserData(fnd::dict({{"kMDItemAuthors", fnd::array({"Ann"})}, {"kMDItemTitle", "Plan"}}), nullptr);
    p.setMagnetsVisible(true, nullptr);
    p.exportSettings()->setExportAreaType(4);
    p.allowNotifications();
    return d;
}

// A file's bytes ("" when it cannot be read), and a file written whole.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh, empty folder under the test's temporary directory, removed when
// the test program ends.
inline std::string freshFolder(const std::string& name) {
    struct Cleaner {
        std::vector<std::filesystem::path> dirs;
        ~Cleaner() {
            std::error_code ec;
            for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
        }
    };
    static Cleaner cleaner;
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path base = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "zd-model-tests";
    std::filesystem::path dir = base / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    cleaner.dirs.push_back(dir);
    return dir.string();
}

}  // namespace zdtest
