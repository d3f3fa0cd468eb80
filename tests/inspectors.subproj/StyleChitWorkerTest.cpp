// The style widget's chits: which chits a selection shows (the chit table),
// one classification per turn however often asked, the 0.2 s wait after
// script commands, the row that keeps its length, and the worker classifying
// snapshots while the main thread changes and deletes the graphics.
#include "InspectorTestSupport.h"

#include <future>

#include "AppleScript/ZDScriptCommand.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/OperationQueue.h"
#include "inspectors.subproj/ZDStyleChitClassifier.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "draw/Targets.h"
#include "kit/Event.h"
#include "kit/PaletteColors.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

using namespace inspectortest;
using namespace ZDStyleKind;

namespace {

// Hands graphics to the style widget, lets its worker classify them and reads the chit codes that
// come back. The widget takes snapshots on the main thread, a queue classifies them, and the run
// loop brings the result to the two matrices, so a test waits for the queue first and then runs
// the loop. Later tests call the classifier without a widget, check chit colours in both
// appearances, and run the tray on the real loop. The small builders here give fresh graphics with
// equal styles, so graphics differ just where a test makes them differ.
std::shared_ptr<ShapedGraphic> shape(const draw::Color& fill = draw::Color::calibratedRGB(0, 0, 1, 1)) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 60});
    g->setFillStyle(FillStyleElement::fillWithColor(fill), nullptr);
    return g;
}

// The head arrow gives the arrows chit something to stand for, and lets a later test take it away.
std::shared_ptr<LineGraphic> line() {
    auto l = LineGraphic::lineWithPoints({{0, 0}, {100, 100}});
    l->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithHeadArrow(LineEnd::lineEndForType(1)), nullptr);
    return l;
}

// One row 60 high with two columns of 100, which fills the 200 by 60 frame with the two shapes.
std::shared_ptr<TableGroup> table() {
    return TableGroup::tableWithGraphics({shape(), shape()}, {0, 0, 200, 60}, 1, {60}, 2, {100, 100});
}

class StyleChitWorkerTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // A fixed scale keeps the pictures independent of the screen.
        ZDStyleCell::setScreenScale(1);
        widget = std::make_unique<ZDStyleWidgetController>();
        // A widget that is not showing ignores requests to update, so the tests would see no
        // chits.
        widget->setShowingForTesting(true);
    }
    void TearDown() override {
        // Results still under way are finished and delivered while the widget exists, so none is
        // left in the loop for the next test.
        ZDStyleWidgetController::cellStyleOperationQueue().waitUntilAllOperationsAreFinished();
        deliver();
        widget.reset();
        RegistryTest::TearDown();
    }
    // Waits for the worker and runs the turns that bring its results back.
    void deliver() {
        // The worker has to finish first, as its results reach the main thread through the run
        // loop. The loop's condition is never true, so it runs up to its time limit and does not
        // stop early.
        ZDStyleWidgetController::cellStyleOperationQueue().waitUntilAllOperationsAreFinished();
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.01, 0.05);
    }
    // The codes on screen: the all-styles chit first, then the row's chits.
    std::vector<unsigned> shown() const {
        // Places without a chit are skipped, so an index in this list need not be a column of the
        // row.
        std::vector<unsigned> out;
        if (auto* all = widget->allStylesMatrixView()->chitAtRow(0, 0)) out.push_back(all->cellStyle());
        ZDStyleMatrix* row = widget->stylesMatrixView();
        for (int i = 0; i < int(row->chitCount()); ++i)
            if (auto* c = row->chitAtRow(0, i)) out.push_back(c->cellStyle());
        return out;
    }
    // Goes through the whole path: the request, the worker, the delivery and the matrices.
    std::vector<unsigned> chitsFor(const ZDStyleWidgetController::Graphics& graphics) {
        widget->setGraphics(graphics);
        deliver();
        return shown();
    }
    std::unique_ptr<ZDStyleWidgetController> widget;
};

TEST_F(StyleChitWorkerTest, TheChitTable) {
    auto withText = shape();
    withText->setTextContents("Label", nullptr);
    auto model = ZDModel::create();
    auto background = shape();
    // Being the canvas background of a model, not the shape itself, is what limits this graphic to
    // fill, stroke and image below.
    model->setCanvasBackgroundGraphic(background, nullptr);
    auto a = shape(), b = shape(draw::Color::calibratedRGB(1, 0, 0, 1));
    auto t = table();
    auto similarShape = shape();
    auto plainGroup = Group::groupWithGraphics({shape(), shape()});
    // A chit shows when the graphics agree in what it stands for. Two shapes differing in fill
    // lose the fill chit and the all-styles chit and keep the other six. Kinds that do not mix
    // leave nothing, whichever comes first, while a plain group is passed over as if it were not
    // selected.
    struct Case {
        const char* name;
        ZDStyleWidgetController::Graphics graphics;
        std::vector<unsigned> chits;
    } cases[] = {
        {"a shape with text", {withText}, {All, Fill, Stroke, Image, Shadow, ZDStyleKind::Shape, Font, TextPlacement}},
        {"a line", {line()}, {All, Stroke, Shadow, LineType, Arrows}},
        {"the canvas background", {background}, {All, Fill, Stroke, Image}},
        {"two shapes differing in fill", {a, b}, {Stroke, Image, Shadow, ZDStyleKind::Shape, Font, TextPlacement}},
        {"a shape and a line", {a, line()}, {}},
        {"one table", {t}, {All}},
        {"a shape, then a table", {a, t}, {}},
        {"a table, then a shape", {t, similarShape}, {}},
        {"a plain group adds nothing", {plainGroup, a}, {All, Fill, Stroke, Image, Shadow, ZDStyleKind::Shape, Font, TextPlacement}},
        {"only a plain group", {plainGroup}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(chitsFor(c.graphics), c.chits) << c.name;
    // Every chit shown is drawn from the first graphic.
    chitsFor({a, b});
    for (int i = 0; i < int(widget->stylesMatrixView()->chitCount()); ++i) {
        auto* c = widget->stylesMatrixView()->chitAtRow(0, i);
        // The row keeps places without a chit, for which chitAtRow() gives null.
        if (c) {
            EXPECT_EQ(c->graphic(), a);
        }
    }
}

TEST_F(StyleChitWorkerTest, TenRequestsInOneTurnClassifyOnce) {
    auto g = shape();
    widget->setGraphicsProvider([g] { return ZDStyleWidgetController::Graphics{g}; });
    // Each call just marks an update as queued. The provider is asked and the classification
    // started when the loop turns.
    for (int i = 0; i < 10; ++i) widget->updateGraphics();
    EXPECT_TRUE(widget->updateQueued());
    EXPECT_EQ(widget->classificationCount(), 0u) << "nothing before the turn";
    deliver();
    EXPECT_EQ(widget->classificationCount(), 1u);
    EXPECT_FALSE(widget->updateQueued());
    // The all-styles chit and seven in the row.
    EXPECT_EQ(shown().size(), 8u);
    // A hidden widget refreshes nothing.
    widget->setShowingForTesting(false);
    // The count stays at 1, so the hidden widget did not even start a classification.
    widget->updateGraphics();
    deliver();
    EXPECT_EQ(widget->classificationCount(), 1u);
}

TEST_F(StyleChitWorkerTest, NothingSelectedShowsTheCanvasBackgroundOrLeavesTheChits) {
    // The providers hold this variable and the next by reference, so later changes are seen at the
    // next update without setting the providers again.
    ZDStyleWidgetController::Graphics selection{shape()};
    std::shared_ptr<Graphic> background;
    widget->setGraphicsProvider([&] { return selection; });
    widget->setBackgroundProvider([&] { return background; });
    // Called directly, so no turn of the loop is needed to start the update.
    widget->performQueuedUpdate();
    deliver();
    EXPECT_EQ(shown().size(), 8u);
    selection.clear();
    widget->performQueuedUpdate();
    deliver();
    EXPECT_EQ(shown().size(), 8u) << "no background: the chits stay";
    // With a background to fall back on, the empty selection now shows that graphic's chits in
    // place of the old ones.
    auto model = ZDModel::create();
    background = shape();
    model->setCanvasBackgroundGraphic(background, nullptr);
    widget->performQueuedUpdate();
    deliver();
    EXPECT_EQ(shown(), (std::vector<unsigned>{All, Fill, Stroke, Image}));
}

TEST_F(StyleChitWorkerTest, AScriptBurstRefreshesOnceAfterItsLastCommand) {
    auto g = shape();
    widget->setGraphicsProvider([g] { return ZDStyleWidgetController::Graphics{g}; });
    // Six commands, 0.05 s apart, take 0.3 s in all. A wait counted from the first command would
    // end after 0.2 s, inside this loop, so the zero count shows that each command starts the wait
    // again.
    for (int i = 0; i < 6; ++i) {
        ZDScriptCommand::noteScriptCommand();
        widget->updateGraphics();
        clock->advance(0.05);
        deliver();
        EXPECT_EQ(widget->classificationCount(), 0u) << "command " << i;
    }
    // 0.2 s after the last command (0.05 s have passed since).
    clock->advance(0.14);
    deliver();
    EXPECT_EQ(widget->classificationCount(), 0u);
    // The last command came at 0.25 s, so the refresh is due at 0.45 s. The clock stood at 0.44 s
    // before and stands at 0.46 s now.
    clock->advance(0.02);
    // The first call lets the delayed update start its operation, and the second waits for that
    // operation and delivers its result.
    deliver();
    deliver();
    EXPECT_EQ(widget->classificationCount(), 1u);
    EXPECT_EQ(shown().size(), 8u);
}

TEST_F(StyleChitWorkerTest, TheRowKeepsItsLengthWithEmptyCells) {
    auto withText = shape();
    withText->setTextContents("Label", nullptr);
    chitsFor({withText});
    // Seven and not eight, as the all-styles chit has a matrix of its own.
    ASSERT_EQ(widget->stylesMatrixView()->chitCount(), 7u);
    const auto chits = chitsFor({withText, shape(draw::Color::calibratedRGB(1, 0, 0, 1))});
    // Fill and font differ now (the second has no text but the same font): six.
    EXPECT_EQ(widget->stylesMatrixView()->chitCount(), 7u);
    // The fills differ, so there is no all-styles chit and the whole list stands in the row.
    EXPECT_EQ(widget->stylesMatrixView()->shownChitCount(), chits.size());
    chitsFor({line()});
    EXPECT_EQ(widget->stylesMatrixView()->chitCount(), 7u);
    // The line's four chits take places 0 to 3, which leaves 4 to 6 empty.
    EXPECT_EQ(widget->stylesMatrixView()->shownChitCount(), 4u);
    EXPECT_FALSE(widget->stylesMatrixView()->chitAtRow(0, 5)) << "an empty cell is no chit";
    // An empty list clears the chits but does not shorten the row.
    chitsFor({});
    EXPECT_EQ(widget->stylesMatrixView()->chitCount(), 7u);
    EXPECT_EQ(widget->stylesMatrixView()->shownChitCount(), 0u);
    EXPECT_EQ(widget->allStylesMatrixView()->shownChitCount(), 0u);
}

// The row's unused places after a shorter list: nothing drawn, no click
// taken, no tool tip, nothing offered to accessibility; the same for the
// all-styles place when the list has no all-styles chit.
TEST_F(StyleChitWorkerTest, UnusedCellsAreTransparent) {
    kit::Window window({100, 100, 300, 200});
    std::unique_ptr<kit::View> view = widget->takeView();
    ASSERT_TRUE(view);
    // The view has to be in a window, because the presses below use window coordinates.
    kit::View* content = window.contentView()->addSubview(std::move(view));
    auto withText = shape();
    withText->setTextContents("Label", nullptr);
    chitsFor({withText});
    ZDStyleMatrix* row = widget->stylesMatrixView();
    ASSERT_EQ(row->shownChitCount(), 7u);
    // The seven chits shown before leave three used places behind, which is the state to test. A
    // row that never had chits there would prove less.
    chitsFor({line()});
    ASSERT_EQ(row->chitCount(), 7u);
    ASSERT_EQ(row->shownChitCount(), 4u);

    // Draws the matrix and counts the pixels drawn inside one cell.
    auto inkIn = [](ZDStyleMatrix& m, int column) {
        // Draws into a bitmap of the matrix's own size, so a cell's frame gives the pixel range to
        // look at.
        draw::BitmapOptions o;
        o.flipped = true;
        auto target = draw::BitmapTarget::create(m.bounds().size, o);
        m.drawRect(m.bounds(), target.value()->context());
        auto image = target.value()->makeImage();
        const draw::Rect f = m.cellFrameAtRow(0, column);
        int ink = 0;
        // A pixel counts with any alpha above zero, so even a faint background or border in an
        // unused cell is found.
        for (int y = int(f.minY()); y < int(f.maxY()); ++y)
            for (int x = int(f.minX()); x < int(f.maxX()); ++x)
                if (image.value()->colorAt(x, y).a > 0) ++ink;
        return ink;
    };
    for (int column = 0; column < 4; ++column) EXPECT_GT(inkIn(*row, column), 0) << "chit " << column;
    for (int column = 4; column < 7; ++column) {
        EXPECT_EQ(inkIn(*row, column), 0) << "unused cell " << column << " draws nothing";
        const draw::Rect f = row->cellFrameAtRow(0, column);
        EXPECT_EQ(row->toolTipAtPoint({f.midX(), f.midY()}), "") << column;
        // A press there selects nothing and starts no drag.
        const draw::Point p = row->convertPointToView({f.midX(), f.midY()}, nullptr);
        // Queued before the press, in case the press starts to track and looks for its end.
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &window));
        row->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, p, &window));
        // An unused cell may leave the release in the queue. It is removed so that the next
        // column's press cannot take it for its own.
        app->discardEventsMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp);
        EXPECT_TRUE(row->selectedChits().empty()) << column;
        EXPECT_TRUE(row->selectedCells().empty()) << column;
    }
    // One element for each chit shown, none for the three empty places.
    EXPECT_EQ(row->accessibilityChildElements().size(), 4u);

    // No all-styles chit: its place draws nothing either.
    chitsFor({});
    ASSERT_EQ(widget->allStylesMatrixView()->shownChitCount(), 0u);
    EXPECT_EQ(inkIn(*widget->allStylesMatrixView(), 0), 0);
    for (int column = 0; column < 7; ++column) EXPECT_EQ(inkIn(*row, column), 0) << column;
    EXPECT_TRUE(row->accessibilityChildElements().empty());
    (void)content;
}

TEST_F(StyleChitWorkerTest, TheWorkerClassifiesWhileTheGraphicsAreChangedAndDeleted) {
    // The worker is held until the main thread has changed and dropped
    // every graphic it was asked about.
    std::promise<void> release;
    // Shared, because the operation keeps a copy of it and a plain future cannot be copied.
    std::shared_future<void> released = release.get_future().share();
    ZDStyleWidgetController::cellStyleOperationQueue().addOperation([released](const fnd::Operation&) { released.wait(); });
    // Weak pointers tell whether a graphic is gone without keeping it alive.
    std::vector<std::weak_ptr<Graphic>> gone;
    {
        // This list holds the test's last strong references, so at the end of the block the
        // graphics live on only where something else holds them.
        ZDStyleWidgetController::Graphics graphics;
        for (int i = 0; i < 500; ++i) {
            auto g = shape();
            g->setTextContents("Same", nullptr);
            graphics.push_back(g);
            gone.push_back(g);
        }
        // The snapshots are taken in this call. The operation made from them waits behind the
        // blocked one.
        widget->setGraphics(graphics);
        // Changes after the request do not reach the classification.
        for (auto& g : graphics) g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0, 1)), nullptr);
        // This change would show in the result. If the worker read the graphics themselves, one
        // shape without a shadow among 500 would remove the shadow and all-styles chits, while the
        // new fill is the same on all and would go unnoticed.
        std::static_pointer_cast<ShapedGraphic>(graphics[7])->setShadowStyle(nullptr, nullptr);
    }
    // Must come before deliver(), which waits for the queue and would otherwise wait for ever on
    // the held operation.
    release.set_value();
    deliver();
    // The chits hold the first graphic; the others are gone.
    for (std::size_t i = 1; i < gone.size(); ++i) ASSERT_TRUE(gone[i].expired());
    EXPECT_EQ(shown(), (std::vector<unsigned>{All, Fill, Stroke, Image, Shadow, ZDStyleKind::Shape, Font, TextPlacement}))
        << "classified as the graphics were when asked";
}

TEST_F(StyleChitWorkerTest, ResultsArriveInRequestOrderAndOutliveNoWidget) {
    auto a = shape(), b = shape(draw::Color::calibratedRGB(1, 0, 0, 1));
    // The three requests would show six, five and eight chits, so the count at the end tells whose
    // result came last.
    widget->setGraphics({a, b});
    widget->setGraphics({line()});
    widget->setGraphics({a});
    deliver();
    EXPECT_EQ(shown().size(), 8u) << "the last request's chits";
    // A widget gone before its result comes back is left alone.
    widget->setGraphics({line()});
    // The widget goes while its result is still on the way, and the delivery below must cope with
    // finding none.
    widget.reset();
    deliver();
    widget = std::make_unique<ZDStyleWidgetController>();
}

// The classification of a whole list against ZDStyleChitSimilar asked
// graphic by graphic: elements shared, equal but made apart, or differing
// first, in the middle or last; lines whose strokes differ only in what the
// line-type and arrow chits stand for; other kinds among them, first or last.
TEST(StyleChitClassifier, AListClassifiesAsEachGraphicComparedAlone) {
    using Graphics = std::vector<std::shared_ptr<Graphic>>;
    // The plain way to the answer: compare each snapshot with the first and strike out what
    // differs. It serves as the measure for the classifier, which gets the whole list at once.
    auto reference = [](const std::vector<ZDStyleChitSnapshot>& list, bool background) {
        ZDStyleChitClassification out;
        // An empty list has no first snapshot to compare with and gives the default result.
        if (list.empty()) return out;
        const ZDStyleChitSnapshot& r = list.front();
        using Kind = ZDStyleChitSnapshot::Kind;
        // Only a solid, a line or a table as first graphic can bring the all-styles chit, so a
        // plain group cannot.
        bool all = r.kind == Kind::Solid || r.kind == Kind::Line || r.kind == Kind::Table;
        unsigned candidates = ZDStyleChitCandidates(r, background);
        for (const auto& g : list) {
            all = all && ZDStyleChitSimilar(g, r, All);
            // Each code is one bit of the mask. A single graphic that differs clears it, and
            // nothing sets it again.
            for (unsigned code : ZDStyleChitOrder)
                if (!ZDStyleChitSimilar(g, r, code)) candidates &= ~code;
        }
        out.allStyles = all;
        // The chits come out in the fixed order of the table, not in the order in which
        // differences were found.
        for (unsigned code : ZDStyleChitOrder)
            if (candidates & code) out.kinds.push_back(code);
        return out;
    };
    // Each shape gets newly made elements with equal values. The change runs after them, so it can
    // override any of them or build on them.
    auto shapes = [](int n, auto&& change) {
        Graphics out;
        for (int i = 0; i < n; ++i) {
            auto g = shape();
            g->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({2, 3}), nullptr);
            g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2), nullptr);
            change(i, *g);
            out.push_back(g);
        }
        return out;
    };
    auto lines = [](int n, auto&& change) {
        Graphics out;
        for (int i = 0; i < n; ++i) {
            auto l = line();
            change(i, *l);
            out.push_back(l);
        }
        return out;
    };
    auto nothing = [](int, Graphic&) {};
    // Lends its elements to all shapes of one case. There they are the very same objects, while
    // elsewhere they are merely equal, and both must classify alike.
    auto shared = shape();
    auto sharing = [&](int, Graphic& g) {
        g.setFillStyle(shared->fillStyle(), nullptr);
        g.setStrokeStyle(shared->strokeStyle(), nullptr);
        g.setShadowStyle(shared->shadowStyle(), nullptr);
    };
    // Makes a change that touches one index, so fillAt(5) alters the last of six shapes and
    // fillAt(1) the second. The two builders after it do the same for width and shadow.
    auto fillAt = [](int at) {
        return [at](int i, Graphic& g) {
            if (i == at) g.setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
        };
    };
    auto widthAt = [](int at) {
        return [at](int i, Graphic& g) {
            if (i == at) g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(5), nullptr);
        };
    };
    auto shadowAt = [](int at) {
        return [at](int i, Graphic& g) {
            // The other shapes have a shadow vector of {2, 3}, so just the second number differs.
            if (i == at) g.setShadowStyle(g.shadowStyle()->styleWithShadowVector({2, 4}), nullptr);
        };
    };
    // Of five lines, numbers 1 and 3 are curved. The first stays straight, so the line-type chit
    // must go while the stroke and arrow chits stay.
    auto oddCurved = [](int i, Graphic& g) {
        if (i % 2) g.setStrokeStyle(g.strokeStyle()->styleWithLineType(StrokeStyleElement::CurvedLine), nullptr);
    };
    auto lastWithoutArrow = [](int i, Graphic& g) {
        // Index 4 is the last of the five lines the cases ask for.
        if (i == 4) g.setStrokeStyle(g.strokeStyle()->styleWithHeadArrow(nullptr), nullptr);
    };
    auto lastWider = [](int i, Graphic& g) {
        if (i == 4) g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(4), nullptr);
    };
    auto plus = [](Graphics a, const Graphics& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        Graphics graphics;
        // The all-styles chit is not counted here. Shapes alike show 7 and lines alike would show
        // 4, so one difference leaves 6 or 3. Two equal tables show none besides all-styles.
        std::size_t kinds;  // how many chits the case shows, so no case is empty by mistake
    } cases[] = {
        {"shapes whose elements are equal but made apart", shapes(6, nothing), 7},
        {"shapes sharing their elements", shapes(6, sharing), 7},
        {"a fill differing at the last shape", shapes(6, fillAt(5)), 6},
        {"a fill differing at the second shape", shapes(6, fillAt(1)), 6},
        {"a stroke width differing in the middle", shapes(6, widthAt(3)), 6},
        {"a shadow differing at the last shape", shapes(6, shadowAt(5)), 6},
        {"lines curved and straight in turn", lines(5, oddCurved), 3},
        {"a line without its arrow last", lines(5, lastWithoutArrow), 3},
        {"a wider line last", lines(5, lastWider), 3},
        {"shapes, then a line", plus(shapes(6, nothing), lines(1, nothing)), 0},
        {"a line, then shapes", plus(lines(1, nothing), shapes(6, nothing)), 0},
        {"tables alike", {table(), table()}, 0},
        {"a table and a plain group", {table(), Group::groupWithGraphics({shape(), shape()})}, 0},
    };
    for (const auto& c : cases) {
        std::vector<ZDStyleChitSnapshot> list;
        // Taken one by one in list order, as the first snapshot is the one all others are measured
        // against.
        for (const auto& g : c.graphics) list.push_back(ZDStyleChitSnapshot::of(*g));
        for (bool background : {false, true}) {
            if (background && list.size() != 1) continue;
            const auto got = ZDClassifyStyleChits(list, background), want = reference(list, background);
            EXPECT_EQ(got.allStyles, want.allStyles) << c.name;
            EXPECT_EQ(got.kinds, want.kinds) << c.name;
        }
        // Checks the measure itself, since two results that are both empty would agree as well.
        EXPECT_EQ(reference(list, false).kinds.size(), c.kinds) << c.name;
    }
}

TEST(StyleChitClassifier, SimilarityByAspect) {
    // The line is gone after this statement. The snapshot stays usable without it.
    auto a = ZDStyleChitSnapshot::of(*line());
    auto curved = line();
    curved->setStrokeStyle(curved->strokeStyle()->styleWithLineType(StrokeStyleElement::CurvedLine), nullptr);
    auto b = ZDStyleChitSnapshot::of(*curved);
    EXPECT_FALSE(ZDStyleChitSimilar(b, a, LineType));
    EXPECT_TRUE(ZDStyleChitSimilar(b, a, Stroke)) << "the stroke chit leaves the line type to its own chit";
    EXPECT_TRUE(ZDStyleChitSimilar(b, a, Arrows));
    // All-styles covers the line type too, so one differing aspect is enough to fail it.
    EXPECT_FALSE(ZDStyleChitSimilar(b, a, All));
    auto s = ZDStyleChitSnapshot::of(*shape());
    EXPECT_FALSE(ZDStyleChitSimilar(s, a, Stroke)) << "kinds never mix";
    // Same frame and same fill as the rectangle, so the kind of outline is what sets the two
    // apart.
    auto oval = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 100, 60});
    oval->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1, 1)), nullptr);
    auto o = ZDStyleChitSnapshot::of(*oval);
    EXPECT_FALSE(ZDStyleChitSimilar(o, s, ZDStyleKind::Shape));
    EXPECT_TRUE(ZDStyleChitSimilar(o, s, Fill));
    EXPECT_FALSE(ZDStyleChitSimilar(o, s, All));
}

}  // namespace

namespace {

// Line pictures in black strokes take the labels' colour in a dark
// appearance; coloured strokes and the light appearance keep their own.
TEST(StyleChitDarkAppearance, BlackLinePicturesShowOnDark) {
    // There is no fixture here to set up the application, so the test asks for it itself.
    kit::Application::shared();
    auto blackLine = LineGraphic::lineWithPoints({{0, 0}, {100, 100}});
    blackLine->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithColor(draw::Color::blackColor()), nullptr);
    auto redLine = LineGraphic::lineWithPoints({{0, 0}, {100, 100}});
    redLine->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    // The colour a chit's prototype is stroked with, or the clear colour when there is no
    // prototype or no stroke.
    auto colourOf = [](const Graphic& g, unsigned kind) {
        auto p = ZDStyleCell::prototypeForChit(g, kind, false);
        return p && p->strokeStyle() ? p->strokeStyle()->color() : draw::Color::clearColor();
    };
    for (bool dark : {false, true}) {
        kit::setDarkAppearance(dark);
        // In the dark appearance the expected ink is the palette's window text colour, read after
        // the switch above so that it is the dark one.
        const draw::Color ink = dark ? kit::paletteColor(kit::PaletteRole::WindowText) : draw::Color::blackColor();
        for (unsigned kind : {All, Stroke, LineType, Arrows}) {
            const draw::Color c = colourOf(*blackLine, kind);
            EXPECT_NEAR(c.brightness(), ink.brightness(), 1e-6) << "dark " << dark << " kind " << kind;
            // The red component must stay 1 in both appearances, so the ink replaces black and
            // does not touch this colour.
            EXPECT_NEAR(colourOf(*redLine, Stroke).red(), 1, 1e-6) << "a coloured stroke keeps its colour";
        }
        // The shape chit's outline is drawn in the ink too.
        EXPECT_NEAR(colourOf(*shape(), ZDStyleKind::Shape).brightness(), ink.brightness(), 1e-6) << dark;
    }
    kit::setDarkAppearance(false);

    // Chits on show are drawn again when the appearance changes.
    ZDStyleMatrix row({0, 0, 44, 22});
    auto chit = std::make_shared<ZDStyleCell>();
    chit->setCellStyle(LineType, blackLine);
    row.setChits({chit});
    // The highest green value among pixels that are more than half opaque. Fainter pixels, such as
    // soft edges, are left out. For a grey ink green serves as its lightness.
    auto lightest = [](const draw::Image& image) {
        int most = 0;
        for (int y = 0; y < image.pixelHeight(); ++y)
            for (int x = 0; x < image.pixelWidth(); ++x) {
                const draw::Rgba8 p = image.colorAt(x, y);
                if (p.a > 128) most = std::max(most, int(p.g));
            }
        return most;
    };
    ASSERT_TRUE(chit->image());
    const int light = lightest(*chit->image());
    kit::setDarkAppearance(true);
    const int dark = lightest(*chit->image());
    // Back to light before the checks, so the appearance is restored for later tests and the last
    // comparison can ask for the first picture's lightness again.
    kit::setDarkAppearance(false);
    // The two bounds, 80 and 160, lie well apart, so small differences in drawing cannot make both
    // pass with the same picture.
    EXPECT_LT(light, 80) << "black on light";
    EXPECT_GT(dark, 160) << "light on dark";
    EXPECT_EQ(lightest(*chit->image()), light);
}

}  // namespace

#include <unistd.h>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/NotificationCenter.h"
#include "kit/Window.h"

namespace {

// The Style Tray on the real event loop and clock: opened from its command,
// then a shape selected (the selection's notice), its chits arrive from the
// worker without any further call. A hard bound (an alarm) ends a run that stalls.
class StyleTrayRealLoopTest : public StyleChitWorkerTest {
protected:
    void SetUp() override {
        StyleChitWorkerTest::SetUp();
        // The base fixture pretends that the widget is showing. Here the tray has to open through
        // its own command, so that is taken back.
        widget->setShowingForTesting(false);
        // Replaces the clock that tests advance by hand, as nothing advances it here.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        // The command switches between open and closed, so it is sent only while the tray is open.
        // Otherwise it would open it.
        if (widget->isShowing()) widget->toggleStyleTray(nullptr);
        StyleChitWorkerTest::TearDown();
    }
    // Runs the real loop until the row shows chits (at most five seconds of its clock).
    bool chitsArrive() {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + 5;
        // Looks about every 0.02 s and returns as soon as a chit is there, so the five seconds are
        // spent in full only on failure.
        while (loop.now() < until) {
            std::vector<unsigned> now = shown();
            // A chit with code 0 stands for no style and does not count as an arrival.
            if (std::any_of(now.begin(), now.end(), [](unsigned code) { return code != 0; })) return true;
            kit::Application::shared().runFor(0.02);
        }
        return false;
    }
};

TEST_F(StyleTrayRealLoopTest, AShapeSelectedAfterTheTrayOpensShowsItsChits) {
    struct Case {
        const char* what;
        std::shared_ptr<Graphic> graphic;
        std::vector<unsigned> chits;
    };
    // Neither fill nor stroke is drawn, yet the expected chits are those of any other shape: they
    // follow from the kind of graphic, not from what is visible.
    auto text = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 30});
    text->setFillStyle(text->fillStyle()->styleWithDraws(false), nullptr);
    text->setStrokeStyleDraws(false, nullptr);
    text->setTextContents("Hello", nullptr);
    auto ellipse = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 100, 60});
    const Case cases[] = {
        // Each kind's chits, in the tray's order; a new shape has a font of its own.
        {"an ellipse", ellipse, {All, Fill, Stroke, Image, Shadow, ZDStyleKind::Shape, Font, TextPlacement}},
        {"a shape", shape(), {All, Fill, Stroke, Image, Shadow, ZDStyleKind::Shape, Font, TextPlacement}},
        {"a line", line(), {All, Stroke, Shadow, LineType, Arrows}},
        {"a text object", text, {All, Fill, Stroke, Image, Shadow, ZDStyleKind::Shape, Font, TextPlacement}},
    };
    std::shared_ptr<Graphic> selected;
    // Reads the variable at each update, and gives an empty list as long as nothing is selected.
    widget->setGraphicsProvider([&] { return selected ? ZDStyleWidgetController::Graphics{selected} : ZDStyleWidgetController::Graphics{}; });
    // Opened while nothing is selected, so the chits have to come from the later notices.
    widget->toggleStyleTray(nullptr);
    ASSERT_TRUE(widget->panel().isVisible());
    ASSERT_TRUE(widget->isShowing());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.chits.empty());
        // Takes away the chits of the case before. Without this chitsArrive() would return at once
        // on the old ones.
        widget->updateStylesMatrixWithCells({});
        selected = c.graphic;
        // The selection must be set by now, as this notice is the only thing that tells the widget
        // to ask for it.
        fnd::NotificationCenter::defaultCenter().post(GraphicSelectionDidChangeNotification, nullptr);
        ASSERT_TRUE(chitsArrive());
        std::vector<unsigned> now = shown();
        // Codes of 0 are dropped, so the comparison covers just the chits that carry a style.
        now.erase(std::remove(now.begin(), now.end(), 0u), now.end());
        EXPECT_EQ(now, c.chits);
    }
}

}  // namespace
