// The PDF import, on a three-page document written here with cairo: pages
// become canvases of their sizes, paths become lines and shapes by their
// kind, rings share one registered shape, text runs keep their text and
// fonts, images keep their place; the page count, sizes and text agree with
// poppler's own tools, and each page drawn by the model matches pdftoppm's
// rendering within a tolerance. Damaged and encrypted files are refused with
// an error naming them.

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvPDFParser/ZPDFPageParser.h"
#include "draw/Targets.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "plugins/import/pdf/PDFReader/ZDPDFFilter.h"
#include "PDFTestSupport.h"
#include "foundation/Log.h"
#include "support/ExternalTools.h"

namespace fs = std::filesystem;

namespace {

struct Sample {
    fs::path path = fs::temp_directory_path() / ("zd-pdf-" + std::to_string(::getpid()) + ".pdf");
    Sample() {
        cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 612, 792);
        cairo_t* cr = cairo_create(s);
        // Page 1: a filled rectangle, a horizontal line, an open curve, the same curve filled, text.
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 50, 50, 200, 100);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, 50, 200);
        cairo_line_to(cr, 400, 200);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 50, 300);
        cairo_curve_to(cr, 150, 250, 250, 350, 350, 300);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0.6, 0);
        cairo_move_to(cr, 50, 450);
        cairo_curve_to(cr, 150, 400, 250, 500, 350, 450);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_select_font_face(cr, "Nimbus Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 24);
        cairo_move_to(cr, 50, 600);
        cairo_show_text(cr, "Hello PDF");
        cairo_show_page(cr);
        // Page 2, smaller: two equal rings (two subpaths each, even-odd).
        cairo_pdf_surface_set_size(s, 300, 200);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (double x : {20.0, 160.0}) {
            cairo_new_path(cr);
            cairo_rectangle(cr, x, 20, 100, 100);
            cairo_rectangle(cr, x + 25, 45, 50, 50);
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.8);
            cairo_fill(cr);
        }
        cairo_show_page(cr);
        // Page 3: an image, drawn upside down.
        cairo_pdf_surface_set_size(s, 400, 400);
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
        cairo_t* ic = cairo_create(img);
        cairo_set_source_rgb(ic, 1, 0.5, 0);
        cairo_paint(ic);
        cairo_destroy(ic);
        cairo_save(cr);
        cairo_translate(cr, 100, 300);
        cairo_scale(cr, 10, -10);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(img);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    ~Sample() { fs::remove(path); }
};

struct Imported {
    Sample sample;
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    ZDPDFFilter filter;
    fnd::Status status;
    Imported() {
        auto doc = zpdf::Document::open(sample.path.string());
        EXPECT_TRUE(doc) << (doc ? "" : doc.error().localizedDescription);
        if (doc) status = filter.importDocument(**doc, *portfolio);
    }
    template <class T>
    std::vector<T*> all(int page) const {
        std::vector<T*> out;
        const auto& graphics = portfolio->models()[page]->layers()[0]->graphics();
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
            if (auto* g = dynamic_cast<T*>(it->get())) out.push_back(g);
        return out;
    }
};

TEST(PDFImport, PagesBecomeCanvasesOfGraphicsByKind) {
    Imported d;
    ASSERT_TRUE(d.status);
    ASSERT_EQ(d.portfolio->models().size(), 3u);
    EXPECT_EQ(d.portfolio->models()[0]->finiteCanvasRect().size, (draw::Size{612, 792}));
    EXPECT_EQ(d.portfolio->models()[1]->finiteCanvasRect().size, (draw::Size{300, 200}));
    EXPECT_EQ(d.portfolio->models()[2]->finiteCanvasRect().size, (draw::Size{400, 400}));
    auto lines = d.all<LineGraphic>(0);
    ASSERT_EQ(lines.size(), 2u);
    // The horizontal line: two points, its width 1 under the identity.
    EXPECT_EQ(lines[0]->pointCount(), 2u);
    EXPECT_NEAR(lines[0]->lineStyle()->lineWidth(), 1, 1e-6);
    EXPECT_NEAR(lines[0]->points()[0].y, 200, 1e-6);
    // The open curve: a Bézier line.
    EXPECT_EQ(lines[1]->lineStyle()->lineType(), StrokeStyleElement::BezierLine);
    EXPECT_NEAR(lines[1]->lineStyle()->lineWidth(), 3, 1e-6);
    auto shapes = d.all<ShapedGraphic>(0);
    ASSERT_GE(shapes.size(), 3u);
    EXPECT_EQ(shapes[0]->geometricBounds(), (draw::Rect{50, 50, 200, 100}));
    EXPECT_FALSE(shapes[0]->strokeStyle()->draws());
    EXPECT_TRUE(shapes[0]->fillStyle()->draws());
    EXPECT_EQ(shapes[1]->shape()->shapeName(), BezierShape::shapeWithPath({}, {0, 0, 1, 1})->shapeName());  // the filled curve
    ShapedGraphic* text = shapes.back();
    ASSERT_TRUE(text->textArea());
    EXPECT_EQ(text->textArea()->contents().string(), "Hello PDF");
    EXPECT_NEAR(text->textArea()->contents().attributesAtIndex(0).font->pointSize(), 24, 0.01);
    EXPECT_NEAR(text->geometricBounds().origin.x, 50, 1);
    // Rings: one registered shape for both.
    auto rings = d.all<ShapedGraphic>(1);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->shape(), rings[1]->shape());
    EXPECT_EQ(rings[0]->shape()->shapeName().rfind("pdfImport-", 0), 0u);
    EXPECT_EQ(d.filter.shapesFromPDF().size(), 1u);
    EXPECT_EQ(rings[1]->geometricBounds(), (draw::Rect{160, 20, 100, 100}));
    // The outlines are drawn where the rings were on the page, not off by half their size.
    for (int i : {0, 1}) {
        draw::Rect outline = rings[i]->untransformedPath().bounds();
        SCOPED_TRACE(i);
        EXPECT_NEAR(outline.origin.x, i == 0 ? 20 : 160, 1e-6);
        EXPECT_NEAR(outline.origin.y, 20, 1e-6);
        EXPECT_NEAR(outline.size.width, 100, 1e-6);
        EXPECT_NEAR(outline.size.height, 100, 1e-6);
    }
    // The flipped image: a positive size in its place.
    auto images = d.all<ShapedGraphic>(2);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0]->imageFill());
    EXPECT_EQ(images[0]->geometricBounds(), (draw::Rect{100, 200, 200, 100}));
}

TEST(PDFImport, AgreesWithPopplersTools) {
    if (!zdtest::haveProgram("pdfinfo") || !zdtest::haveProgram("pdftotext") || !zdtest::haveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
    Imported d;
    ASSERT_TRUE(d.status);
    std::string info = zdtest::runCommand("pdfinfo -f 1 -l 3 '" + d.sample.path.string() + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  300 x 200 pts"), std::string::npos) << info;
    std::string text = zdtest::runCommand("pdftotext -f 1 -l 1 '" + d.sample.path.string() + "' -");
    EXPECT_NE(text.find("Hello PDF"), std::string::npos);
    // Page 1 drawn by the model against poppler's rendering at 72 pixels an inch.
    fs::path ppm = fs::temp_directory_path() / ("zd-pdf-page-" + std::to_string(::getpid()));
    zdtest::runCommand("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + d.sample.path.string() + "' '" + ppm.string() + "'");
    std::ifstream in(ppm.string() + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, 612);
    ASSERT_EQ(h, 792);
    std::vector<unsigned char> theirs(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size()));
    fs::remove(ppm.string() + ".ppm");
    draw::BitmapOptions o;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create({612, 792}, o);
    ASSERT_TRUE(target);
    ZDDrawingViewProperties props;
    props.isScreen = false;
    ZDModelDrawingOptions options;
    options.printing = true;
    drawModel(*d.portfolio->models()[0], (*target)->context(), props, options);
    draw::BitmapView mine = (*target)->pixels();
    // Pixels whose colour differs by more than a quarter: antialiasing and glyph hinting differ a little.
    long off = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = mine.premultipliedAt(x, y);
            const unsigned char* q = &theirs[(static_cast<std::size_t>(y) * w + x) * 3];
            int dr = std::abs(int((p >> 16) & 255) - q[0]), dg = std::abs(int((p >> 8) & 255) - q[1]),
                db = std::abs(int(p & 255) - q[2]);
            off += std::max({dr, dg, db}) > 64;
        }
    // Within 0.5 % of the page's pixels.
    EXPECT_LT(off, w * h / 200) << off << " pixels differ";
}

// Gradients: cairo writes a gradient fill as a shading pattern painted
// through the filled path as clip, and a painted gradient as a shading under
// the current clip. Each becomes one shape of the clipped outline, filled
// with a colour of the gradient, never a rectangle over the outline's box.
TEST(PDFImport, GradientsFillTheirOutlines) {
    const fs::path path = fs::temp_directory_path() / ("zd-pdf-gradient-" + std::to_string(::getpid()) + ".pdf");
    {
        cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 400, 400);
        cairo_t* cr = cairo_create(s);
        // A triangle filled with a diagonal red to blue gradient.
        cairo_pattern_t* linear = cairo_pattern_create_linear(50, 50, 250, 250);
        cairo_pattern_add_color_stop_rgb(linear, 0, 1, 0, 0);
        cairo_pattern_add_color_stop_rgb(linear, 1, 0, 0, 1);
        cairo_move_to(cr, 50, 50);
        cairo_line_to(cr, 250, 50);
        cairo_line_to(cr, 150, 250);
        cairo_close_path(cr);
        cairo_set_source(cr, linear);
        cairo_fill(cr);
        cairo_pattern_destroy(linear);
        // A circle clipped and painted with a radial white to green gradient.
        cairo_pattern_t* radial = cairo_pattern_create_radial(300, 300, 0, 300, 300, 50);
        cairo_pattern_add_color_stop_rgb(radial, 0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(radial, 1, 0, 0.5, 0);
        cairo_arc(cr, 300, 300, 50, 0, 2 * M_PI);
        cairo_clip(cr);
        cairo_set_source(cr, radial);
        cairo_paint(cr);
        cairo_pattern_destroy(radial);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    auto doc = zpdf::Document::open(path.string());
    fs::remove(path);
    ASSERT_TRUE(doc);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDPDFFilter filter;
    ASSERT_TRUE(filter.importDocument(**doc, *portfolio));
    std::vector<ShapedGraphic*> shapes;
    for (const auto& g : portfolio->models()[0]->layers()[0]->graphics())
        if (auto* sg = dynamic_cast<ShapedGraphic*>(g.get())) shapes.push_back(sg);
    ASSERT_EQ(shapes.size(), 2u);
    std::sort(shapes.begin(), shapes.end(),
              [](auto* a, auto* b) { return a->geometricBounds().origin.x < b->geometricBounds().origin.x; });
    const struct {
        draw::Rect bounds;
        // A point inside the outline's box but outside the outline.
        draw::Point outside;
        double red, green, blue;
    } expected[] = {{{50, 50, 200, 200}, {60, 240}, 0.5, 0, 0.5}, {{250, 250, 100, 100}, {255, 255}, 0.5, 0.75, 0.5}};
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        const ShapedGraphic& g = *shapes[i];
        EXPECT_NEAR(g.geometricBounds().origin.x, e.bounds.origin.x, 1);
        EXPECT_NEAR(g.geometricBounds().origin.y, e.bounds.origin.y, 1);
        EXPECT_NEAR(g.geometricBounds().size.width, e.bounds.size.width, 1);
        EXPECT_NEAR(g.geometricBounds().size.height, e.bounds.size.height, 1);
        EXPECT_FALSE(g.untransformedPath().containsPoint(e.outside));
        EXPECT_TRUE(g.untransformedPath().containsPoint(e.bounds.center()));
        ASSERT_TRUE(g.fillStyle() && g.fillStyle()->draws());
        const draw::Color c = g.fillStyle()->color();
        EXPECT_NEAR(c.red(), e.red, 0.15);
        EXPECT_NEAR(c.green(), e.green, 0.15);
        EXPECT_NEAR(c.blue(), e.blue, 0.15);
        EXPECT_FALSE(g.strokeStyle()->draws());
    }
}

// A page with a coloured background, a line stroked with a gradient and a
// gradient painted inside two nested clips (a square, then a circle reaching
// past it), drawn by the model as pdftoppm renders it: the background fills
// the page, the gradient line is a stroke of its width (not a filled or lost
// outline), and the painted gradient covers only where both clips overlap.
TEST(PDFImport, BackgroundsGradientStrokesAndNestedClipsLookAsPopplerDrawsThem) {
    if (!zdtest::haveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
    const fs::path path = fs::temp_directory_path() / ("zd-pdf-clips-" + std::to_string(::getpid()) + ".pdf");
    {
        cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 300, 300);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 0.9, 0.6);
        cairo_paint(cr);
        cairo_pattern_t* linear = cairo_pattern_create_linear(20, 0, 280, 0);
        cairo_pattern_add_color_stop_rgb(linear, 0, 1, 0, 0);
        cairo_pattern_add_color_stop_rgb(linear, 1, 0, 0, 1);
        cairo_set_source(cr, linear);
        cairo_set_line_width(cr, 12);
        cairo_move_to(cr, 20, 40);
        cairo_curve_to(cr, 100, 10, 200, 70, 280, 40);
        cairo_stroke(cr);
        cairo_pattern_destroy(linear);
        cairo_save(cr);
        cairo_rectangle(cr, 50, 100, 150, 150);
        cairo_clip(cr);
        cairo_arc(cr, 200, 250, 80, 0, 2 * M_PI);
        cairo_clip(cr);
        cairo_pattern_t* green = cairo_pattern_create_linear(0, 100, 0, 250);
        cairo_pattern_add_color_stop_rgb(green, 0, 0, 0.5, 0);
        cairo_pattern_add_color_stop_rgb(green, 1, 0, 0.7, 0.2);
        cairo_set_source(cr, green);
        cairo_paint(cr);
        cairo_pattern_destroy(green);
        cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    auto doc = zpdf::Document::open(path.string());
    ASSERT_TRUE(doc);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDPDFFilter filter;
    ASSERT_TRUE(filter.importDocument(**doc, *portfolio));
    fs::path ppm = fs::temp_directory_path() / ("zd-pdf-clips-page-" + std::to_string(::getpid()));
    zdtest::runCommand("pdftoppm -r 72 -singlefile '" + path.string() + "' '" + ppm.string() + "'");
    fs::remove(path);
    std::ifstream in(ppm.string() + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, 300);
    ASSERT_EQ(h, 300);
    std::vector<unsigned char> theirs(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size()));
    fs::remove(ppm.string() + ".ppm");
    draw::BitmapOptions o;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create({300, 300}, o);
    ASSERT_TRUE(target);
    ZDDrawingViewProperties props;
    props.isScreen = false;
    ZDModelDrawingOptions options;
    options.printing = true;
    drawModel(*portfolio->models()[0], (*target)->context(), props, options);
    draw::BitmapView mine = (*target)->pixels();
    // Gradients are drawn in one colour of theirs: a pixel counts as off
    // when its colour is far from poppler's (more than 40 %).
    auto offIn = [&](int x0, int y0, int x1, int y1) {
        long off = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint32_t p = mine.premultipliedAt(x, y);
                const unsigned char* q = &theirs[(static_cast<std::size_t>(y) * w + x) * 3];
                int dr = std::abs(int((p >> 16) & 255) - q[0]), dg = std::abs(int((p >> 8) & 255) - q[1]),
                    db = std::abs(int(p & 255) - q[2]);
                off += std::max({dr, dg, db}) > 100;
            }
        return off;
    };
    EXPECT_LT(offIn(0, 0, 300, 300), 300 * 300 / 50) << "the whole page";
    EXPECT_LT(offIn(0, 260, 300, 300), 300 * 40 / 100) << "the background below the clips";
    EXPECT_LT(offIn(20, 20, 280, 60), 260 * 40 / 10) << "the gradient line";
    EXPECT_LT(offIn(50, 100, 200, 250), 150 * 150 / 20) << "inside the square clip";
    EXPECT_LT(offIn(200, 170, 280, 260), 80 * 90 / 20) << "the circle past the square";
}

// A font that is not installed comes in as its family in the weight and
// slant its name carries (drawn with fontconfig's match for that family),
// not as the regular user font; an installed one as itself.
TEST(PDFImport, TextKeepsItsFamilyWeightAndSlantWhereTheFontIsMissing) {
    const struct {
        const char* baseFont;
        const char* family;
        bool bold, italic;
    } cases[] = {
        {"ABCDEF+Georgia-BoldItalic", "Georgia", true, true},
        {"Georgia,Bold", "Georgia", true, false},
        {"QWERTY+Verdana-Italic", "Verdana", false, true},
        {"BookAntiqua-Semibold", "BookAntiqua", true, false},
        {"GillSans", "GillSans", false, false},
        {"DejaVuSerif-BoldItalic", "DejaVu Serif", true, true},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) names.push_back(c.baseFont);
    auto doc = zpdf::Document::openData(zdtest::textInFontsPDF(names), "fonts.pdf");
    ASSERT_TRUE(doc) << doc.error().localizedDescription;
    ZDPortfolio portfolio;
    ZDPDFFilter filter;
    ASSERT_TRUE(filter.importDocument(**doc, portfolio));
    std::vector<const ShapedGraphic*> texts;
    for (const auto& g : portfolio.models()[0]->layers()[0]->graphics())
        if (auto* s = dynamic_cast<const ShapedGraphic*>(g.get()); s && s->textArea()) texts.push_back(s);
    std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->geometricBounds().y() < b->geometricBounds().y(); });
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.baseFont);
        EXPECT_EQ(texts[i]->textArea()->contents().string(), "Text" + std::to_string(i));
        const std::optional<draw::Font>& font = texts[i]->textArea()->contents().attributesAtIndex(0).font;
        ASSERT_TRUE(font);
        EXPECT_EQ(font->familyName(), c.family);
        EXPECT_EQ(font->resolvedFamily(), draw::Font::resolvedFamilyFor(c.family));
        EXPECT_EQ(font->isBold(), c.bold);
        EXPECT_EQ(font->isItalic(), c.italic);
        EXPECT_NEAR(font->pointSize(), 12, 0.01);
    }
}

TEST(PDFImport, DamagedAndEncryptedFilesAreRefusedNamingThem) {
    fs::path bad = fs::temp_directory_path() / "zd-not-a.pdf";
    std::ofstream(bad) << "%PDF-1.4\nthis is no pdf at all";
    auto opened = zpdf::Document::open(bad.string());
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().localizedDescription.find("zd-not-a.pdf"), std::string::npos);
    auto empty = zpdf::Document::openData("", "empty.pdf");
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().localizedDescription.find("empty.pdf"), std::string::npos);
    fs::remove(bad);
    if (!zdtest::runCommand("command -v qpdf").empty()) {
        Sample sample;
        fs::path locked = fs::temp_directory_path() / "zd-locked.pdf";
        zdtest::runCommand("qpdf --encrypt user owner 256 -- '" + sample.path.string() + "' '" + locked.string() + "'");
        fnd::LogCapture log;
        auto enc = zpdf::Document::open(locked.string());
        ASSERT_FALSE(enc);
        EXPECT_NE(enc.error().localizedDescription.find("encrypted"), std::string::npos);
        EXPECT_EQ(log.count("PDF document '" + locked.string() + "' is encrypted."), 1u);
        fs::remove(locked);
    }
}

// A page tree that claims pages no kid holds leaves nothing to open: such a
// file is refused as a damaged one is, with the same message, from a file and
// from bytes, never opened as one empty canvas.
TEST(PDFImport, AFileWithoutAReadablePageIsRefusedAsADamagedOneIs) {
    const struct {
        const char* name;
        std::string kids, count;
    } cases[] = {
        {"a count of 100,000 over one kid", "3 0 R", "100000"},
        {"no kids", "", "0"},
        {"a kid that is no page", "4 0 R", "1"},
    };
    const std::string damaged = zpdf::Document::openData("%PDF-1.4\nno pdf", "pages.pdf").error().localizedDescription;
    ASSERT_NE(damaged.find("pages.pdf"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = zdtest::pageTreePDF(c.kids, c.count);
        auto fromBytes = zpdf::Document::openData(bytes, "pages.pdf");
        ASSERT_FALSE(fromBytes) << (*fromBytes)->pageCount() << " pages";
        EXPECT_EQ(fromBytes.error().localizedDescription, damaged);
        EXPECT_EQ(fromBytes.error().domain, "DravelErrorDomain");
        const fs::path file = fs::temp_directory_path() / ("zd-pages-" + std::to_string(::getpid()) + ".pdf");
        std::ofstream(file, std::ios::binary) << bytes;
        auto fromFile = zpdf::Document::open(file.string());
        ASSERT_FALSE(fromFile);
        EXPECT_EQ(fromFile.error().localizedDescription,
                  zpdf::Document::openData("%PDF-1.4\nno pdf", file.string()).error().localizedDescription);
        fs::remove(file);
    }
    // The same tree with its count right is a PDF of one page.
    auto one = zpdf::Document::openData(zdtest::pageTreePDF("3 0 R", "1"), "one.pdf");
    ASSERT_TRUE(one) << one.error().localizedDescription;
    EXPECT_EQ((*one)->pageCount(), 1);
}

// The pages after the first are added to the document in one step (one
// notice, not one per page) and in their order; Cancel chosen while pages
// are read ends the import between two pages with the user-cancelled error,
// adding none of them.
TEST(PDFImport, PagesAreAddedInOneStepAndCancelStopsBetweenPages) {
    {
        Sample sample;
        auto portfolio = ZDPortfolio::newPortfolio();
        int notices = 0;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            DocumentDidChangeNotification, portfolio.get(), [&](const fnd::Notification&) { ++notices; });
        ZDPDFFilter filter;
        filter.setFileType(fnd::TypePDF);
        filter.setModel(portfolio->models()[0]);
        ASSERT_TRUE(filter.readFromLocation(sample.path.string(), nullptr));
        EXPECT_EQ(notices, 1);
        ASSERT_EQ(portfolio->models().size(), 3u);
        EXPECT_EQ(portfolio->models()[1]->finiteCanvasRect().size, (draw::Size{300, 200}));
        EXPECT_EQ(portfolio->models()[2]->finiteCanvasRect().size, (draw::Size{400, 400}));
        EXPECT_EQ(portfolio->models()[2]->sheetTitle(), "Canvas 3");
        for (const auto& m : portfolio->models()) EXPECT_EQ(m->portfolio(), portfolio.get());
    }
    for (int cancelAfter : {1, 2, 3}) {
        SCOPED_TRACE(cancelAfter);
        Sample sample;
        auto portfolio = ZDPortfolio::newPortfolio();
        ZDImportStatus& status = ZDImportStatus::sharedStatus();
        double workAtCancel = -1;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            ImportStatusDidChangeNotification, &status, [&](const fnd::Notification&) {
                if (status.isImporting() && !status.isCancelled() && status.work() >= cancelAfter) {
                    workAtCancel = status.work();
                    status.cancel();
                }
            });
        ZDPDFFilter filter;
        filter.setFileType(fnd::TypePDF);
        filter.setModel(portfolio->models()[0]);
        fnd::Status read = filter.readFromLocation(sample.path.string(), nullptr);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().isUserCancelled());
        EXPECT_EQ(workAtCancel, cancelAfter);
        EXPECT_EQ(status.work(), cancelAfter) << "no page is read after Cancel";
        EXPECT_EQ(portfolio->models().size(), 1u);
    }
}

}  // namespace
