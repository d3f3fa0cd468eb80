#pragma once
// What the render snapshot tests draw into: a page's view properties, a
// white bitmap in canvas coordinates, pixel comparison, and a one-page PDF
// written on a worker thread.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "DravelShapes/DrawingViewProperties.h"
#include "draw/Targets.h"

namespace zdtest {

// Not a screen: no highlights, outlines not put on device pixels.
inline ZDDrawingViewProperties pageProperties(double scale) {
    ZDDrawingViewProperties p;
    p.pixelsPerPoint = scale;
    p.isScreen = false;
    return p;
}

// White, y down, scale device pixels a point.
inline std::unique_ptr<draw::BitmapTarget> whiteBitmap(draw::Size size, double scale) {
    draw::BitmapOptions o;
    o.scale = scale;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create(size, o);
    EXPECT_TRUE(t.ok());
    return t.ok() ? std::move(*t) : nullptr;
}

inline bool samePixels(const draw::BitmapTarget& a, const draw::BitmapTarget& b) {
    draw::BitmapView va = a.pixels(), vb = b.pixels();
    if (va.width != vb.width || va.height != vb.height) return false;
    for (int y = 0; y < va.height; ++y)
        for (int x = 0; x < va.width; ++x)
            if (va.premultipliedAt(x, y) != vb.premultipliedAt(x, y)) return false;
    return true;
}

inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes a one-page PDF of the given size at path on a worker thread,
// drawPage drawing the page there, and answers the file's bytes. The file
// carries a date of its own (cairo dates it now otherwise), so that two
// files of the same drawing are the same bytes.
inline std::string pdfWrittenOnWorker(const std::string& path, draw::Size size,
                                      const std::function<void(draw::Context&)>& drawPage) {
    std::thread([&] {
        draw::PDFDocumentInfo info;
        info.creationDate = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 40));
        auto pdf = draw::PDFTarget::create(draw::OutputDestination::file(path), info, true);
        ASSERT_TRUE(pdf.ok());
        drawPage((*pdf)->beginPage(size));
        (*pdf)->endPage();
        ASSERT_TRUE((*pdf)->finish().ok());
    }).join();
    return fileContents(path);
}

}  // namespace zdtest
