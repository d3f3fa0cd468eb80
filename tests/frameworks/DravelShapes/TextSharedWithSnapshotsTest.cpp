// Texts the live canvas has laid out are drawn by render snapshots as laid
// out there: a snapshot lays none of them out again, and draws them as a
// snapshot that lays them out itself draws them, byte for byte.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "SnapshotDrawingSupport.h"
#include "ZDModelTestSupport.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"

namespace {

// Gives the whole string one set of attributes, paragraph style included, so pieces joined with
// append each bring their own font, colour and alignment. A font name that cannot be found falls
// back to another font instead of failing.
draw::AttributedString styled(const char* text, const char* font, double size, draw::Color colour,
                              draw::TextAlignment alignment = draw::TextAlignment::Center) {
    draw::TextAttributes a;
    a.font = draw::Font::withNameOrFallback(font, size);
    a.foregroundColor = colour;
    draw::ParagraphStyle p;
    p.alignment = alignment;
    a.paragraphStyle = p;
    return draw::AttributedString(text, a);
}

// Sets an attributed string straight on the text area, so the fonts, colours and alignment made by
// styled reach the shape. The cases that need only plain characters use zdtest::shape.
std::shared_ptr<ShapedGraphic> withText(const char* shape, draw::Rect r, draw::AttributedString text) {
    auto g = ShapedGraphic::graphicWithShapeName(shape, r);
    g->textArea()->setContents(text, nullptr);
    return g;
}

// Holds a recipe, not graphics: make runs once for each Canvas, so the cold canvas and the live
// one never share a graphic or a layout.
struct Case {
    const char* name;
    std::function<std::vector<std::shared_ptr<Graphic>>()> make;
    // Sets only the expected number of layouts: with true a snapshot of the shown canvas must make
    // none, with false at least one. The picture has to match the cold one in both cases.
    bool shared;  // drawn with what the live canvas laid out
    // Labels are attached once the graphics are on the canvas.
    std::function<void(std::vector<std::shared_ptr<Graphic>>&)> attach = nullptr;
};

// Built once, on the first call, and handed out by reference. Order matters: the SVG and EPS test
// picks its case by index 1, the paragraphs in two fonts and colours.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"one line", [] { return std::vector<std::shared_ptr<Graphic>>{zdtest::shape("Rectangle", {20, 20, 160, 40}, "One line")}; },
         true},
        {"paragraphs in two fonts and colours",
         [] {
             // The newline belongs to the first piece, so the second piece starts a paragraph of
             // its own, in another font, size and colour.
             auto text = styled("A first paragraph\n", "Helvetica", 13, draw::Color::calibratedRGB(0.8, 0.1, 0.1));
             text.append(styled("and a second one", "Times-Roman", 17, draw::Color::calibratedRGB(0.1, 0.2, 0.9)));
             return std::vector<std::shared_ptr<Graphic>>{withText("Rectangle", {20, 20, 220, 90}, text)};
         },
         true},
        {"wrapped, centred and right-aligned",
         [] {
             auto centred = styled("words that wrap over a few lines in a narrow box", "Helvetica", 12,
                                   draw::Color::blackColor());
             auto right = styled("right aligned words that wrap too", "Helvetica", 11, draw::Color::blackColor(),
                                 draw::TextAlignment::Right);
             return std::vector<std::shared_ptr<Graphic>>{withText("Rectangle", {20, 20, 90, 120}, centred),
                                                          withText("Circle", {130, 20, 100, 100}, right)};
         },
         true},
        {"a word wider than its shape",
         [] {
             return std::vector<std::shared_ptr<Graphic>>{
                 zdtest::shape("Rectangle", {20, 20, 50, 60}, "Incomprehensibilities abound"),
                 zdtest::shape("Circle", {100, 20, 40, 40}, "Supercalifragilistic")};
         },
         true},
        {"rotated text",
         [] {
             auto g = zdtest::shape("Rectangle", {40, 40, 140, 50}, "Turned by thirty degrees");
             g->setRotation(30, nullptr);
             return std::vector<std::shared_ptr<Graphic>>{g};
         },
         true},
        {"a table's cells",
         [] {
             // The measures have to agree with the frame: two rows of 40 make its height of 80,
             // two columns of 100 its width of 200.
             auto table = TableGroup::tableWithGraphics(
                 {zdtest::shape("Rectangle", {0, 0, 10, 10}, "cell one"), zdtest::shape("Rectangle", {0, 0, 10, 10}, "cell two"),
                  zdtest::shape("Rectangle", {0, 0, 10, 10}, "cell three"), zdtest::shape("Rectangle", {0, 0, 10, 10}, "four")},
                 {20, 20, 200, 80}, 2, {40, 40}, 2, {100, 100});
             return std::vector<std::shared_ptr<Graphic>>{table};
         },
         true},
        {"a line label",
         [] {
             auto line = LineGraphic::lineWithPoints({{20, 80}, {240, 80}});
             auto label = zdtest::shape("Rectangle", {0, 0, 60, 16}, "label");
             return std::vector<std::shared_ptr<Graphic>>{line, label};
         },
         true,
         [](std::vector<std::shared_ptr<Graphic>>& g) {
             // The casts are unchecked and rely on the order in which make returns its graphics,
             // the line at 0 and the label at 1. The mark that Canvas appends comes after them and
             // leaves these indexes alone.
             auto* line = static_cast<LineGraphic*>(g[0].get());
             // The label is tied to the middle of the line: it runs from x 20 to 240, and (20 +
             // 240) / 2 is 130.
             static_cast<SolidGraphic*>(g[1].get())->setLabelConnection(line->createConnectionAtPoint({130, 80}, -1), nullptr);
         }},
        {"a group's member",
         [] {
             return std::vector<std::shared_ptr<Graphic>>{Group::groupWithGraphics(
                 {zdtest::shape("Rectangle", {20, 20, 100, 40}, "member"), zdtest::shape("Circle", {140, 20, 60, 60}, "other")})};
         },
         true},
        {"a right-to-left run through a fallback font",
         [] {
             // The right-to-left words stand between Latin ones, so the direction changes inside a
             // single line and the snapshot must place each run as the live layout did.
             return std::vector<std::shared_ptr<Graphic>>{
                 zdtest::shape("Rectangle", {20, 20, 200, 40}, "Salut \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 end")};
         },
         true},
        {"a ligature",
         [] {
             return std::vector<std::shared_ptr<Graphic>>{withText(
                 "Rectangle", {20, 20, 200, 40}, styled("office affine ffi", "DejaVu Serif", 15, draw::Color::blackColor()))};
         },
         true},
        {"a tab",
         [] { return std::vector<std::shared_ptr<Graphic>>{zdtest::shape("Rectangle", {20, 20, 200, 40}, "before\tafter")}; },
         true},
        {"underlined text",
         [] {
             auto text = styled("underlined words", "Helvetica", 14, draw::Color::blackColor());
             draw::TextAttributes u;
             u.underlineStyle = draw::UnderlineStyle::Single;
             // The range covers the ten letters of "underlined" and leaves " words" plain, so one
             // line holds text with and without the decoration.
             text.addAttributes(u, {0, 10});
             return std::vector<std::shared_ptr<Graphic>>{withText("Rectangle", {20, 20, 180, 40}, text)};
         },
         false},
        {"text with a shadow",
         [] {
             auto text = styled("shadowed words", "Helvetica", 14, draw::Color::blackColor());
             draw::TextAttributes s;
             s.shadow = draw::TextShadow{{2, -2}, 0, draw::Color::calibratedRGB(0.5, 0.5, 0.5)};
             text.addAttributes(s, {0, text.length()});
             return std::vector<std::shared_ptr<Graphic>>{withText("Rectangle", {20, 20, 180, 40}, text)};
         },
         false},
    };
    return all;
}

// A canvas holding the case's graphics.
struct Canvas {
    // Declared before the model and graphics, so it is destroyed after this struct has let go of
    // both.
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> model;
    std::vector<std::shared_ptr<Graphic>> graphics;
    // serial: a mark of its own, so that no snapshot of another canvas
    // takes over graphics built for this one.
    Canvas(const Case& c, int serial) {
        // Notifications stay off until the graphics are added and labels attached, so the canvas
        // is announced only when complete. The matching allowNotifications must remain the last
        // step.
        portfolio.disallowNotifications();
        model = portfolio.addModelAtIndex(0, nullptr);
        graphics = c.make();
        // The mark sits at x = 2 + serial, so serial 1 puts it at 3 and serial 39 at 41. A cold
        // canvas and its live twin get the same serial, otherwise their pictures would differ by
        // the mark alone.
        graphics.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {2.0 + serial, 150, 4, 4}));
        model->layers()[0]->addGraphics(graphics, nullptr);
        // Runs after addGraphics because a label's connection is made between graphics that are
        // already on the canvas.
        if (c.attach) c.attach(graphics);
        portfolio.allowNotifications();
    }
};

// Large enough for the cases' frames, which reach 240 across and 140 down, with the small mark
// below them from 150 to 154.
constexpr draw::Size kSize{260, 160};

std::unique_ptr<draw::BitmapTarget> bitmap(double scale) { return zdtest::whiteBitmap(kSize, scale); }

// The snapshot drawn on a worker, with how many texts the drawing laid out.
struct Drawn {
    std::unique_ptr<draw::BitmapTarget> picture;
    std::size_t laidOut = 0;
};
// The bitmap is made and drawn on the same worker thread. The join comes before the return, so the
// captured references stay valid and the result is complete when the caller reads it.
Drawn drawOnWorker(const ZDRenderSnapshot& s, double scale) {
    Drawn d;
    std::thread([&] {
        d.picture = bitmap(scale);
        // The counter is read just before and just after the draw, so only layouts made between
        // the two readings count, not those from building or showing a canvas.
        const std::size_t before = draw::TextLayout::layoutsMade();
        s.draw(d.picture->context(), zdtest::pageProperties(scale));
        d.laidOut = draw::TextLayout::layoutsMade() - before;
    }).join();
    return d;
}

// Gives the non-empty texts new contents after the snapshots are taken. A snapshot that still
// looked at the live text areas would then draw "edited since" and fail the comparison with the
// cold picture.
void editEveryText(Canvas& canvas) {
    for (Graphic* g : canvas.model->allGraphics()) {
        std::vector<TextArea*> areas;
        g->addEditableText(areas);
        for (TextArea* a : areas)
            if (a && !a->isEmpty()) a->setTextContents("edited since", nullptr);
    }
}

// A canvas's two snapshots, its model's and an export's; from cold, the
// snapshots lay every text out themselves.
struct Snapshots {
    std::shared_ptr<const ZDRenderSnapshot> model, exported;
};
Snapshots snapshotsOf(const Canvas& canvas, bool fromCold) {
    // The switch is static, shared by all text areas, and matters here while the snapshots are
    // taken. It is back on before this returns, so cold snapshots are drawn with sharing on and
    // must still lay out their own texts.
    TextArea::setSharesTexts(!fromCold);
    Snapshots s{ZDRenderSnapshot::snapshotOfModel(*canvas.model),
                ZDRenderSnapshot::snapshotOfGraphicsForExport(canvas.graphics)};
    TextArea::setSharesTexts(true);
    return s;
}

struct TextSharedWithSnapshotsTest : ::testing::Test {
    void SetUp() override { fnd::RunLoop::main(); }
    // Turns sharing on again even when a test ends early between switching it off and on, so the
    // next test does not start from cold by accident.
    void TearDown() override { TextArea::setSharesTexts(true); }
};

}  // namespace

// For each case and scale, a canvas never shown gives the reference pictures, and an identical one
// is shown, captured, edited and then compared. The canvases are held by pointer so that the
// reference to the cold one survives the vector growing when the live one is added.
TEST_F(TextSharedWithSnapshotsTest, SnapshotsDrawTheLiveLayoutsAsTheirOwn) {
    // Kept to the end: no later canvas takes the place of an earlier one.
    std::vector<std::unique_ptr<Canvas>> canvases;
    int serial = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        for (double scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(scale);
            ++serial;
            // Laid out from cold: the snapshots lay every text out.
            const Canvas& cold = *canvases.emplace_back(std::make_unique<Canvas>(c, serial));
            const Snapshots coldSnapshots = snapshotsOf(cold, true);
            Drawn coldModelDrawn = drawOnWorker(*coldSnapshots.model, scale);
            Drawn coldExportDrawn = drawOnWorker(*coldSnapshots.exported, scale);
            EXPECT_GT(coldModelDrawn.laidOut, 0u);
            EXPECT_GT(coldExportDrawn.laidOut, 0u);

            // The same canvas shown first, its texts laid out live; then
            // edited after the snapshots were taken.
            Canvas& live = *canvases.emplace_back(std::make_unique<Canvas>(c, serial));
            auto shown = bitmap(scale);
            // Must come before the snapshots: this drawing makes the layouts they take over.
            // Without it the shared cases would count layouts on the worker.
            drawModel(*live.model, shown->context(), zdtest::pageProperties(scale));
            auto model = ZDRenderSnapshot::snapshotOfModel(*live.model);
            auto exported = ZDRenderSnapshot::snapshotOfGraphicsForExport(live.graphics);
            editEveryText(live);
            auto edited = bitmap(scale);
            // Drawing the edited canvas makes the live text areas lay out their new text before
            // the workers start, so the snapshots must have kept the earlier layouts for
            // themselves.
            drawModel(*live.model, edited->context(), zdtest::pageProperties(scale));
            Drawn modelDrawn = drawOnWorker(*model, scale);
            Drawn exportDrawn = drawOnWorker(*exported, scale);

            EXPECT_TRUE(zdtest::samePixels(*coldModelDrawn.picture, *modelDrawn.picture));
            EXPECT_TRUE(zdtest::samePixels(*coldExportDrawn.picture, *exportDrawn.picture));
            // Guards the two checks above: it shows that the edit changes the picture, so a match
            // with the cold one means the snapshot kept the old text.
            EXPECT_FALSE(zdtest::samePixels(*edited, *modelDrawn.picture));
            if (c.shared) {
                EXPECT_EQ(modelDrawn.laidOut, 0u);
                EXPECT_EQ(exportDrawn.laidOut, 0u);
            } else {
                EXPECT_GT(modelDrawn.laidOut, 0u);
                EXPECT_GT(exportDrawn.laidOut, 0u);
            }
        }
    }
}

// A PDF of the snapshot drawn on a worker: its bytes, its text as
// pdftotext reads it (laid out as on the page, and in reading order), and
// how many texts the drawing laid out.
struct Pdf {
    std::string bytes, text, words;
    std::size_t laidOut = 0;
};
Pdf pdfOnWorker(const ZDRenderSnapshot& s, const std::string& name) {
    Pdf out;
    const std::string path = ::testing::TempDir() + name + ".pdf";
    // The count is taken inside the callback, around the draw alone, so it leaves out whatever
    // opening and closing the file may do.
    out.bytes = zdtest::pdfWrittenOnWorker(path, kSize, [&](draw::Context& page) {
        const std::size_t before = draw::TextLayout::layoutsMade();
        s.draw(page, zdtest::pageProperties(1));
        out.laidOut = draw::TextLayout::layoutsMade() - before;
    });
    const std::string txt = path + ".txt";
    EXPECT_EQ(std::system(("pdftotext -layout '" + path + "' '" + txt + "'").c_str()), 0);
    out.text = zdtest::fileContents(txt);
    // Writes over the same text file, so the first reading has to be loaded before this command
    // runs.
    EXPECT_EQ(std::system(("pdftotext '" + path + "' '" + txt + "'").c_str()), 0);
    out.words = zdtest::fileContents(txt);
    return out;
}

// Text without its white space, for words that wrap across lines.
std::string squashed(const std::string& s) {
    // A word broken as "Incomprehen" and "sibilities" on two lines becomes one again and can be
    // searched for. The cast is needed because isspace is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Into a PDF the live layouts are drawn too, their text kept as text: the
// same file as the snapshot that lays them out itself writes, byte for byte.
TEST_F(TextSharedWithSnapshotsTest, PdfDrawsTheLiveLayoutsAndKeepsTheirText) {
    std::vector<std::unique_ptr<Canvas>> canvases;
    // Starts far from the serials 1 to 39 of the bitmap test, so no mark is repeated between the
    // two tests. At x = 1003 and beyond, these marks lie outside the 260 wide page.
    int serial = 1000;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ++serial;
        const Canvas& cold = *canvases.emplace_back(std::make_unique<Canvas>(c, serial));
        const Snapshots coldSnapshots = snapshotsOf(cold, true);
        const Pdf coldModelPdf = pdfOnWorker(*coldSnapshots.model, "cold-model");
        const Pdf coldExportPdf = pdfOnWorker(*coldSnapshots.exported, "cold-export");
        EXPECT_GT(coldExportPdf.laidOut, 0u);

        Canvas& live = *canvases.emplace_back(std::make_unique<Canvas>(c, serial));
        auto shown = bitmap(1);
        drawModel(*live.model, shown->context(), zdtest::pageProperties(1));
        auto model = ZDRenderSnapshot::snapshotOfModel(*live.model);
        auto exported = ZDRenderSnapshot::snapshotOfGraphicsForExport(live.graphics);
        editEveryText(live);
        const Pdf modelPdf = pdfOnWorker(*model, "model");
        const Pdf exportPdf = pdfOnWorker(*exported, "export");

        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files; the
        // text comparison below gives a readable difference.
        EXPECT_TRUE(coldModelPdf.bytes == modelPdf.bytes);
        EXPECT_TRUE(coldExportPdf.bytes == exportPdf.bytes);
        EXPECT_EQ(coldExportPdf.text, exportPdf.text);
        if (c.shared) {
            EXPECT_EQ(modelPdf.laidOut, 0u);
            EXPECT_EQ(exportPdf.laidOut, 0u);
        } else {
            EXPECT_GT(exportPdf.laidOut, 0u);
        }
        // Every word of the texts is in the file as text.
        const std::string found = squashed(exportPdf.words);
        // The expected words come from the cold canvas, because the live one's texts have been
        // replaced by now.
        for (Graphic* g : cold.model->allGraphics()) {
            std::vector<TextArea*> areas;
            g->addEditableText(areas);
            for (TextArea* a : areas) {
                if (!a || a->isEmpty()) continue;
                std::istringstream words(a->displayedContents().string());
                for (std::string w; words >> w;) EXPECT_NE(found.find(w), std::string::npos) << w << " in " << exportPdf.words;
            }
        }
    }
}

// SVG keeps no text (cairo draws glyph runs into it); EPS keeps it as PDF
// does. Either way the file from the live layouts is the one from cold.
TEST_F(TextSharedWithSnapshotsTest, SvgAndEpsWriteWhatTheyWriteFromCold) {
    const Case& c = cases()[1];
    // Off only until the cold snapshot is taken. The live canvas is built, shown and captured with
    // sharing on, and with the same serial, so both files hold the same mark.
    TextArea::setSharesTexts(false);
    Canvas cold(c, 2001);
    auto coldExport = ZDRenderSnapshot::snapshotOfGraphicsForExport(cold.graphics);
    TextArea::setSharesTexts(true);
    Canvas live(c, 2001);
    auto shown = bitmap(1);
    drawModel(*live.model, shown->context(), zdtest::pageProperties(1));
    auto exported = ZDRenderSnapshot::snapshotOfGraphicsForExport(live.graphics);
    auto svgOf = [&](const ZDRenderSnapshot& s, std::size_t& laidOut) {
        fnd::Bytes bytes;
        std::thread([&] {
            // A failed ASSERT leaves only this thread's function: the join still happens and the
            // bytes come back empty.
            auto svg = draw::SVGTarget::create(draw::OutputDestination::memory(), kSize, true);
            ASSERT_TRUE(svg.ok());
            const std::size_t before = draw::TextLayout::layoutsMade();
            s.draw((*svg)->context(), zdtest::pageProperties(1));
            laidOut = draw::TextLayout::layoutsMade() - before;
            // The target is finished before its data is read, since the file is complete only
            // then.
            ASSERT_TRUE((*svg)->finish().ok());
            bytes = (*svg)->data();
        }).join();
        return bytes;
    };
    auto epsOf = [&](const ZDRenderSnapshot& s, std::size_t& laidOut) {
        fnd::Bytes bytes;
        std::thread([&] {
            auto eps = draw::PostScriptTarget::create(draw::OutputDestination::memory(), true, true);
            ASSERT_TRUE(eps.ok());
            draw::Context& page = (*eps)->beginPage(kSize);
            const std::size_t before = draw::TextLayout::layoutsMade();
            s.draw(page, zdtest::pageProperties(1));
            laidOut = draw::TextLayout::layoutsMade() - before;
            ASSERT_TRUE((*eps)->finish().ok());
            bytes = (*eps)->data();
        }).join();
        return bytes;
    };
    std::size_t coldLaidOut = 0, laidOut = 0;
    // cairo names the picture's group after its surface, numbered in the process.
    auto unnumbered = [](const fnd::Bytes& b) {
        // Turns id="surface12" and id="surface15" alike into id="surface", as the two files come
        // from different surfaces of one process.
        return std::regex_replace(std::string(b.begin(), b.end()), std::regex("id=\"surface[0-9]+\""), "id=\"surface\"");
    };
    // The two calls may run in either order, so each writes to a counter of its own; both are read
    // only after this statement.
    EXPECT_EQ(unnumbered(svgOf(*coldExport, coldLaidOut)), unnumbered(svgOf(*exported, laidOut)));
    EXPECT_GT(coldLaidOut, 0u);
    EXPECT_EQ(laidOut, 0u);
    // A PostScript file is dated to the second it was written.
    auto undated = [](const fnd::Bytes& b) {
        return std::regex_replace(std::string(b.begin(), b.end()), std::regex("%%CreationDate:[^\n]*\n"), "");
    };
    const fnd::Bytes coldEps = epsOf(*coldExport, coldLaidOut);
    const fnd::Bytes sharedEps = epsOf(*exported, laidOut);
    // Two empty results would compare equal, so this makes sure that something was written before
    // the files are compared.
    EXPECT_NE(undated(coldEps).size(), 0u);
    EXPECT_TRUE(undated(coldEps) == undated(sharedEps));
    EXPECT_EQ(laidOut, 0u);
}
