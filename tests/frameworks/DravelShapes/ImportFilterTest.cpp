// The import status and the steps an import filter runs.

#include <gtest/gtest.h>

#include <stdexcept>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/NotificationCenter.h"

namespace {

// Counts the posts that name the shared status as their sender. The handler captures this, so an
// observer has to stay where it was built: a copy would go on counting into the first one. count
// stands before token, and members are set up in that order, so the counter is ready before a
// handler can run.
struct StatusObserver {
    int count = 0;
    fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        ImportStatusDidChangeNotification, &ZDImportStatus::sharedStatus(), [this](const fnd::Notification&) { ++count; });
};

// The status is one object for the whole process, so each test here has to close its import with
// done(). One left open would make the next begin look like a nested one.
TEST(ImportStatus, ReportsProgressWithinTheTotalAndPostsOnlyVisibleSteps) {
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    StatusObserver observer;
    status.beginOpeningFilename("/tmp/drawings/Plan.vsd");
    EXPECT_TRUE(status.isImporting());
    EXPECT_EQ(status.displayName(), "Plan.vsd");
    // A negative fraction tells "total unknown" from "total known, nothing done yet", which is the
    // plain 0 expected once the total is set.
    EXPECT_LT(status.fractionDone(), 0) << "no total yet";
    EXPECT_EQ(observer.count, 1);

    status.setTotalWork(1000);
    EXPECT_DOUBLE_EQ(status.fractionDone(), 0);
    // Read after setTotalWork, so that a post made by setting the total is not taken for one made
    // by a work step.
    int afterTotal = observer.count;
    for (int i = 0; i < 1000; ++i) status.incrementWork();
    EXPECT_DOUBLE_EQ(status.fractionDone(), 1);
    // A thousand steps are heard of about a hundred times, the last one included.
    EXPECT_GE(observer.count - afterTotal, 90);
    // With 1000 steps and at most 101 posts, about one step in ten is heard. The range from 90 to
    // 101 leaves room for rounding at the boundaries.
    EXPECT_LE(observer.count - afterTotal, 101);

    // Work is held to the range from 0 to the total at both ends: 5000 of 1000 becomes 1000, and
    // -3 becomes 0.
    status.setWork(5000);
    EXPECT_DOUBLE_EQ(status.work(), 1000) << "work stays within the total";
    status.setWork(-3);
    EXPECT_DOUBLE_EQ(status.work(), 0);

    // Taken anew because the setWork calls above may have posted as well.
    int before = observer.count;
    status.setMessage("Reading pages");
    status.setMessage("Reading pages");
    EXPECT_EQ(status.message(), "Reading pages");
    EXPECT_EQ(observer.count, before + 1) << "an unchanged message is not posted again";

    status.done();
    EXPECT_FALSE(status.isImporting());
    // The filename outlives the import, so it can still be read after done().
    EXPECT_EQ(status.filename(), "/tmp/drawings/Plan.vsd");
    status.done();
    // The two posts since before are the first message and the first done.
    EXPECT_EQ(observer.count, before + 2) << "a second done is not an event";

    status.beginOpeningFilename("/tmp/other.dot");
    // A new import starts without the message and the total of 1000 that the last one left behind.
    EXPECT_EQ(status.message(), "");
    EXPECT_DOUBLE_EQ(status.totalWork(), 0);
    status.done();
}

// Cancel stops only the import that runs, and holds to its end.
TEST(ImportStatus, CancelHoldsUntilTheNextImportBegins) {
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    StatusObserver observer;
    status.cancel();
    EXPECT_FALSE(status.isCancelled()) << "nothing runs to cancel";
    status.beginOpeningFilename("/tmp/a.pdf");
    // Read after begin, which posts a change of its own.
    int before = observer.count;
    status.cancel();
    EXPECT_TRUE(status.isCancelled());
    EXPECT_EQ(observer.count, before + 1) << "a panel hears of the request";
    status.cancel();
    EXPECT_EQ(observer.count, before + 1);
    // A filter that starts another file inside its own import stays cancelled.
    status.beginOpeningFilename("/tmp/a-converted.xml");
    EXPECT_TRUE(status.isCancelled());
    // Begins are not counted: one done() ends the import although two files were begun. The begin
    // for b.pdf below shows it, since it clears the cancelled mark, which the nested begin did
    // not.
    status.done();
    EXPECT_TRUE(status.isCancelled()) << "the ended import is known as cancelled";
    status.beginOpeningFilename("/tmp/b.pdf");
    EXPECT_FALSE(status.isCancelled());
    status.done();
}

// Notes each step and behaves as configured.
class StepFilter : public ZDImportFilter {
public:
    // Each step appends its name and a semicolon, so one string comparison checks both which steps
    // ran and in what order.
    std::string history;
    fnd::Status setupResult;
    bool complete = true;
    bool hasPanel = false;
    bool throwWhileReading = false;
    bool cancelWhileReading = false;
    // Sampled inside the read step, because the status is closed again by the time
    // readFromLocation returns.
    bool wasImportingWhileReading = false;

protected:
    // The Scale setting goes into the history to show that the settings reach this step. Without
    // settings nothing follows the comma, as in "setup(/tmp/x.vsd,);".
    fnd::Status setupForURL(const std::string& path, const fnd::Value& settings) override {
        history += "setup(" + path + "," + settings["Scale"].stringValue() + ");";
        return setupResult;
    }
    bool settingsAreComplete() override {
        history += "complete;";
        return complete;
    }
    // Answers whether there is a panel to show. On false the run ends before updateUI, so "ui;" is
    // missing from the history.
    bool loadNib() override {
        history += "nib;";
        return hasPanel;
    }
    void updateUI() override { history += "ui;"; }
    fnd::Status readFromFileWithError() override {
        history += "read;";
        wasImportingWhileReading = ZDImportStatus::sharedStatus().isImporting();
        if (throwWhileReading) throw std::runtime_error("bad record 7");
        // The user's Cancel, heard while the filter reads on to the end.
        if (cancelWhileReading) ZDImportStatus::sharedStatus().cancel();
        auto shape = std::make_shared<ShapedGraphic>();
        shape->setBounds(draw::Rect{0, 0, 10, 10}, nullptr);
        addOther(shape);
        // Some tests set no model. This call then leaves the collected shape in its list and the
        // read still succeeds.
        addLinesAndOthersToModel();
        // Success is returned even after a Cancel, so the error expected in that case has to come
        // from the status and not from this step.
        return {};
    }
};

// The presenter is static and would carry over into later tests. A destructor clears it even when
// a failed ASSERT leaves the test early.
struct PanelGuard {
    ~PanelGuard() { ZDImportFilter::setPanelPresenter(nullptr); }
};

TEST(ImportFilterSteps, RunInOrderWithTheStatusOpenAndFillTheModel) {
    StepFilter filter;
    auto model = ZDModel::makeModel();
    filter.setModel(model);
    filter.setSettings(fnd::dict({{"Scale", "1:2"}}));
    filter.setFileType("org.graphviz.dot");
    ASSERT_TRUE(filter.readFromLocation("/tmp/g.dot", nullptr));
    // With complete settings the run goes straight to reading, with no nib or ui step between.
    EXPECT_EQ(filter.history, "setup(/tmp/g.dot,1:2);complete;read;");
    EXPECT_EQ(filter.fileToBeOpened(), "/tmp/g.dot");
    EXPECT_EQ(filter.typeToBeOpened(), "org.graphviz.dot");
    EXPECT_TRUE(filter.wasImportingWhileReading);
    EXPECT_FALSE(ZDImportStatus::sharedStatus().isImporting()) << "the import ends the status";
    EXPECT_EQ(model->graphics().size(), 1u);
    // Handing the graphics to the model empties the filter's own list, so the shape is not held in
    // both places.
    EXPECT_TRUE(filter.allOthers().empty());
    EXPECT_FALSE(filter.haveOfferedPanel());
}

TEST(ImportFilterSteps, FailuresStopTheImport) {
    PanelGuard guard;
    struct Case {
        const char* name;
        // The flags act in the order of the steps. setupFails ends the run at once; complete skips
        // the panel; otherwise the run needs hasPanel, then a presenter, then a presenter that
        // goes on.
        bool setupFails, complete, hasPanel, presenter, presenterGoesOn, throws, cancels;
        const char* history;
        bool cancelled, presented;
        const char* reasonPart;
    };
    // The second case sets a presenter that would agree, to show that it is not asked when the
    // filter has no panel. A panel that nobody shows is an error about settings, while a panel the
    // user closes counts as cancelled.
    const Case cases[] = {
        {"setup error", true, true, false, false, false, false, false, "setup(/tmp/x.vsd,);", false, false, "damaged"},
        {"needs settings, no panel", false, false, false, true, true, false, false, "setup(/tmp/x.vsd,);complete;nib;",
         false, false, "settings"},
        {"panel but nobody shows it", false, false, true, false, false, false, false,
         "setup(/tmp/x.vsd,);complete;nib;ui;", false, false, "settings"},
        {"panel closed", false, false, true, true, false, false, false, "setup(/tmp/x.vsd,);complete;nib;ui;", true,
         true, ""},
        {"exception", false, true, false, false, false, true, false, "setup(/tmp/x.vsd,);complete;read;", false, false,
         "bad record 7"},
        {"Cancel chosen while reading", false, true, false, false, false, false, true, "setup(/tmp/x.vsd,);complete;read;",
         true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, so the history starts empty and no flag is left from the
        // case before.
        StepFilter filter;
        if (c.setupFails) filter.setupResult = fnd::Error("DravelErrorDomain", 4, "x", "The file is damaged.");
        filter.complete = c.complete;
        filter.hasPanel = c.hasPanel;
        filter.throwWhileReading = c.throws;
        filter.cancelWhileReading = c.cancels;
        bool presented = false;
        // The lambda refers to locals of this round, so the next round or the guard has to replace
        // it before another import runs. Naming PanelPresenter gives both arms of the choice a
        // common type, which a bare lambda and nullptr lack.
        ZDImportFilter::setPanelPresenter(c.presenter ? ZDImportFilter::PanelPresenter([&](ZDImportFilter& f) {
            presented = &f == &filter;
            return c.presenterGoesOn;
        })
                                                      : nullptr);
        fnd::Status st = filter.readFromLocation("/tmp/x.vsd", nullptr);
        // The error may be read only once the status is known to be a failure, so this has to stop
        // the test.
        ASSERT_FALSE(st);
        EXPECT_EQ(filter.history, c.history);
        EXPECT_EQ(st.error().isUserCancelled(), c.cancelled);
        EXPECT_EQ(presented, c.presented);
        // The wanted words may stand in either text, so both are searched as one.
        std::string text = st.error().localizedDescription + " " + st.error().failureReason;
        EXPECT_NE(text.find(c.reasonPart), std::string::npos) << text;
        EXPECT_FALSE(ZDImportStatus::sharedStatus().isImporting());
    }
}

TEST(ImportFilterSteps, APanelThatGoesOnLeadsToTheImport) {
    PanelGuard guard;
    StepFilter filter;
    filter.complete = false;
    filter.hasPanel = true;
    ZDImportFilter::setPanelPresenter([](ZDImportFilter& f) {
        f.setTargetChoice(2);
        return true;
    });
    ASSERT_TRUE(filter.readFromLocation("/tmp/p.vsd", nullptr));
    // The read step follows although complete is still false: once the presenter agrees, the
    // filter is not asked about its settings again.
    EXPECT_EQ(filter.history, "setup(/tmp/p.vsd,);complete;nib;ui;read;");
    EXPECT_TRUE(filter.haveOfferedPanel());
    // The choice made inside the presenter is still set on the filter after the import.
    EXPECT_EQ(filter.targetChoice(), 2);
}

TEST(ImportFilterCollecting, GraphicsGoInDrawingOrderWithLinesInFront) {
    ZDImportFilter filter;
    auto model = ZDModel::makeModel();
    std::vector<std::shared_ptr<Graphic>> made;
    for (int i = 0; i < 4; ++i) made.push_back(std::make_shared<ShapedGraphic>());
    // Lines and others are added in turn so that the result shows two separate lists. A single
    // list, front first, would give 3, 2, 1, 0, where 3, 1, 2, 0 is expected.
    filter.addOther(made[0]);
    filter.addLine(made[1]);
    filter.addOther(made[2]);
    filter.addLine(made[3]);
    filter.addOther(nullptr);
    filter.addLinesAndOthersToModel();
    // The count of two also shows that the null added above was dropped.
    EXPECT_EQ(filter.allOthers().size(), 2u) << "nothing is added without a model";
    filter.setModel(model);
    filter.addLinesAndOthersToModel();
    // Front first: the last line, the first line, the last other, the first other.
    const auto& g = model->graphics();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0], made[3]);
    EXPECT_EQ(g[1], made[1]);
    EXPECT_EQ(g[2], made[2]);
    EXPECT_EQ(g[3], made[0]);
    // The lists are emptied on hand-over, so a second call would not add the same graphics twice.
    EXPECT_TRUE(filter.allLines().empty());
}

TEST(ImportFilterCollecting, ConnectLineAttachesTailThenHead) {
    ZDImportFilter filter;
    auto model = ZDModel::makeModel();
    filter.setModel(model);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 100});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 0, 100, 100});
    auto line = LineGraphic::lineWithPoints({{50, 50}, {350, 50}});
    auto loose = LineGraphic::lineWithPoints({{0, 200}, {100, 200}});
    filter.addOther(a);
    filter.addOther(b);
    filter.addLine(line);
    filter.addLine(loose);
    filter.addLinesAndOthersToModel();
    filter.connectLine(*line, a.get(), b.get());
    // A null end is left unattached, while the other end is still connected.
    filter.connectLine(*loose, nullptr, b.get());
    EXPECT_EQ(line->tailGraphic(), a.get());
    EXPECT_EQ(line->headGraphic(), b.get());
    // The line runs level at y 50 between the two centres. It therefore leaves a at its right
    // edge, 0 + 100 = 100, and meets b at its left edge, 300.
    EXPECT_NEAR(line->tailPoint().x, 100, 1e-6) << "the tail sits on the first graphic's outline";
    EXPECT_NEAR(line->headPoint().x, 300, 1e-6);
    EXPECT_EQ(loose->tailGraphic(), nullptr);
    EXPECT_EQ(loose->headGraphic(), b.get());
}

TEST(ImportFilterEntry, MakingADocumentNeedsAFactory) {
    // The factory is static too, so it is cleared here in case another test has set one.
    ZDImportFilter::setDocumentFactory(nullptr);
    ZDImportFilter filter;
    auto made = filter.makeDocumentFromLocation("/tmp/y.dot");
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().localizedDescription.find("y.dot"), std::string::npos);
}

}  // namespace
