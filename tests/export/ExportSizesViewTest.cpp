// The export sizes pane: its rows, the cells the table shows for them, and
// the add, remove and edit actions; the sheet keeping the rows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "export/ExportHelper.h"
#include "export/ExportSizesView.h"
#include "export/ExportViewController.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/SegmentedControl.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

// Each test gets a fresh pane holding one row at 100 %. The tests call the pane's actions directly
// with a control taken from a cell, then check both the view model's rows and the text the cells
// show. `changes` counts the pane's notifications and `refusals` collects the messages it would
// show the user.
class ExportSizesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        pane = std::make_unique<ExportSizesView>(draw::Rect{0, 0, 226, 26 + 12 * 26});
        pane->presentRefusal = [this](const std::string& message) { refusals.push_back(message); };
        // Setting this closure also resets the rows to one at 100 %, so anything a test does to
        // the rows has to come after it.
        pane->setSettingsDidChange([this] { ++changes; });
    }
    ExportSizesViewModel& rows() { return *pane->exportViewModel(); }
    // Takes the first subview of the cell as its control. The result is null when the cell is
    // missing, empty or holds something else, so a null result can stand for "this column has
    // nothing here". The tests look controls up again after a change instead of keeping the
    // pointer.
    kit::Control* control(const std::string& column, long row) {
        kit::View* cell = pane->cellView(column, row);
        if (!cell || cell->subviews().empty()) return nullptr;
        return dynamic_cast<kit::Control*>(cell->subviews().front().get());
    }
    kit::TextField* field(const std::string& column, long row) { return dynamic_cast<kit::TextField*>(control(column, row)); }
    // A hidden button counts as no button, so a false result does not tell a hidden button from an
    // empty cell.
    bool hasButton(const std::string& column, long row) {
        auto* b = dynamic_cast<kit::Button*>(control(column, row));
        return b && !b->isHidden();
    }

    std::unique_ptr<ExportSizesView> pane;
    std::vector<std::string> refusals;
    int changes = 0;
};

TEST_F(ExportSizesViewTest, StartsWithOneRowAtFullSize) {
    ASSERT_EQ(rows().exports().size(), 1u);
    ASSERT_TRUE(field("height", 0));
    EXPECT_EQ(field("height", 0)->stringValue(), "100 %");
    ASSERT_TRUE(field("suffix", 0));
    EXPECT_EQ(field("suffix", 0)->stringValue(), "");
    EXPECT_FALSE(field("width", 0));  // a scaled row has no width cell
    EXPECT_FALSE(hasButton("remove", 0));
    EXPECT_TRUE(hasButton("add", 0));
    EXPECT_EQ(changes, 0);  // setting the closure announces nothing
}

// Uses row 1 after an add because a lone row has no visible remove button. The width column is
// left out, since a scaled row has no control there.
TEST_F(ExportSizesViewTest, ClicksInACellReachItsControl) {
    pane->addRow(control("add", 0));
    kit::TableView* table = pane->tableView();
    for (const char* column : {"add", "remove", "suffix", "height"}) {
        kit::Control* c = control(column, 1);
        ASSERT_TRUE(c) << column;
        const draw::Rect b = c->bounds();
        const draw::Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
        // The centre is converted to the coordinates of the table's superview, because the search
        // starts from there. The result must be the control itself; a cell or the table in its
        // place would mean that clicks never reach the control.
        EXPECT_EQ(table->hitTest(c->convertPointToView(centre, table->superview())), c) << column;
    }
}

TEST_F(ExportSizesViewTest, AddingFollowsTheLastRowsWholeFactor) {
    struct Case {
        float last;
        float added;
        const char* suffix;
    } cases[] = {{1.0f, 2.0f, "@2x"}, {2.5f, 3.0f, "@3x"}, {0.5f, 1.0f, ""}};
    for (const Case& c : cases) {
        rows().setExports({ScaledExport{c.last, std::nullopt}});
        // Read after setExports, so a notification from replacing the rows cannot pass for one
        // from the add.
        const int before = changes;
        pane->addRow(control("add", 0));
        ASSERT_EQ(rows().exports().size(), 2u) << c.last;
        EXPECT_FLOAT_EQ(rows().exports()[1].scale(), c.added) << c.last;
        EXPECT_EQ(rows().exports()[1].suffix(), c.suffix) << c.last;
        EXPECT_EQ(field("suffix", 1)->stringValue(), c.suffix) << c.last;
        EXPECT_GT(changes, before);
    }
}

// Nine adds turn the single row into ten with scales 1 to 10, so the row at index i has scale i +
// 1 until one is removed.
TEST_F(ExportSizesViewTest, TheAddButtonStopsAtTenRowsAndRemoveButtonsAtOne) {
    // The sender is taken from the last row each time, because only that row shows the add button.
    for (int i = 0; i < 9; ++i) pane->addRow(control("add", static_cast<long>(rows().exports().size()) - 1));
    ASSERT_EQ(rows().exports().size(), 10u);
    EXPECT_FALSE(hasButton("add", 9));
    EXPECT_TRUE(hasButton("remove", 9));
    pane->addRow(nullptr);  // no further row through the pane
    EXPECT_EQ(rows().exports().size(), 10u);
    // Removing the third row (300 %) keeps the others in order and brings the add button back.
    pane->deleteRow(control("remove", 2));
    ASSERT_EQ(rows().exports().size(), 9u);
    // The scales are now 1, 2, 4, 5 and so on up to 10, so index 2 holds 4.
    EXPECT_FLOAT_EQ(rows().exports()[2].scale(), 4.0f);
    EXPECT_TRUE(hasButton("add", 8));
    // With nine rows the last index is 8. The row before it must not show an add button as well.
    EXPECT_FALSE(hasButton("add", 7));
    while (rows().exports().size() > 1) pane->deleteRow(control("remove", 0));
    EXPECT_FALSE(hasButton("remove", 0));
    // Row 0 was removed each time, so the survivor is the last row, which still has its scale of
    // 10.
    EXPECT_FLOAT_EQ(rows().exports()[0].scale(), 10.0f);
}

// A slash in the field is kept as a colon in the row and turned back into a slash for display. A
// typed colon would come back as a slash, so it is refused before the edit ends.
TEST_F(ExportSizesViewTest, SuffixesStoreColonsForSlashesAndRefuseTypedColons) {
    kit::TextField* suffix = field("suffix", 0);
    ASSERT_TRUE(suffix && suffix->delegate());
    suffix->setStringValue("a/b");
    // The delegate is asked first and the action sent second, the order in which a field ends its
    // editing. Both calls are made by hand, as no window is involved.
    EXPECT_TRUE(suffix->delegate()->controlTextShouldEndEditing(*suffix, nullptr));
    pane->suffixChanged(suffix);
    EXPECT_EQ(rows().exports()[0].suffix(), "a:b");
    EXPECT_EQ(field("suffix", 0)->stringValue(), "a/b");
    EXPECT_TRUE(refusals.empty());

    suffix = field("suffix", 0);
    suffix->setStringValue("x:y");
    // False keeps the field in editing, and the reason goes through presentRefusal, which the
    // fixture records.
    EXPECT_FALSE(suffix->delegate()->controlTextShouldEndEditing(*suffix, nullptr));
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "The ':' character is not allowed in file names");
    // Sending the action in spite of the refusal checks that suffixChanged turns the colon away by
    // itself and does not rely on the delegate having been asked.
    pane->suffixChanged(suffix);
    EXPECT_EQ(rows().exports()[0].suffix(), "a:b");  // unchanged
}

// The cases build on each other and depend on their order. The first two are accepted, with or
// without the percent sign, and leave the scale at 0.5; zero, text and a negative number must then
// each leave it at 0.5.
TEST_F(ExportSizesViewTest, ScalesOutOfRangeAreNotCommitted) {
    struct Case {
        const char* typed;
        float scale;
    } cases[] = {{"250 %", 2.5f}, {"50", 0.5f}, {"0", 0.5f}, {"abc", 0.5f}, {"-20 %", 0.5f}};
    for (const Case& c : cases) {
        kit::TextField* scale = field("height", 0);
        ASSERT_TRUE(scale) << c.typed;
        scale->setStringValue(c.typed);
        pane->scaleChanged(scale);
        EXPECT_FLOAT_EQ(rows().exports()[0].scale(), c.scale) << c.typed;
    }
    // After the refused entries the cell shows the last accepted scale again, not the "-20 %"
    // typed last.
    EXPECT_EQ(field("height", 0)->stringValue(), "50 %");
}

TEST_F(ExportSizesViewTest, TheSecondSegmentStartsOverWithAnEmptyFitRow) {
    // A second row is added first, so that the check for one row below shows that switching the
    // kind discards the old rows.
    pane->addRow(control("add", 0));
    pane->kindControl()->setSelectedSegment(1);
    // Selecting the segment in code is followed by an explicit call of the action, with the
    // control passed as its sender.
    pane->toggleSizeVsScale(pane->kindControl());
    ASSERT_EQ(rows().exports().size(), 1u);
    EXPECT_EQ(rows().exports()[0].sizingType(), ExportSizingType::FitToSize);
    ASSERT_TRUE(field("width", 0) && field("height", 0));
    EXPECT_EQ(field("width", 0)->stringValue(), "");
    EXPECT_EQ(field("height", 0)->stringValue(), "");
    EXPECT_EQ(field("suffix", 0)->stringValue(), "");
    // A target size typed into both cells.
    field("width", 0)->setStringValue("1024");
    field("height", 0)->setStringValue("768");
    // Only the height field sends its action, yet the width typed before it must be taken too, so
    // the action has to read both cells of the row.
    pane->sizeChanged(field("height", 0));
    // fitToSize() is null for a scaled row, and its size is empty until both values are there, so
    // both are checked.
    ASSERT_TRUE(rows().exports()[0].fitToSize() && rows().exports()[0].fitToSize()->size);
    EXPECT_EQ(rows().exports()[0].suffix(), "@1024x768");
    // The add button still adds a scaled row, after a fit row's scale of 1.
    rows().setExports({FitToSizeExport{}});
    pane->addRow(control("add", 0));
    ASSERT_EQ(rows().exports().size(), 2u);
    EXPECT_EQ(rows().exports()[1].sizingType(), ExportSizingType::Scaled);
    EXPECT_FLOAT_EQ(rows().exports()[1].scale(), 2.0f);
    // Editing a fit row's suffix makes it a scaled row.
    kit::TextField* suffix = field("suffix", 0);
    suffix->setStringValue("small");
    pane->suffixChanged(suffix);
    EXPECT_EQ(rows().exports()[0].sizingType(), ExportSizingType::Scaled);
    EXPECT_EQ(rows().exports()[0].suffix(), "small");
}

// Both stray controls carry tag 0, which is a valid row. The actions must therefore go by whether
// the sender sits in the table and not by its tag alone.
TEST_F(ExportSizesViewTest, ActionsFromOutsideTheTableChangeNothing) {
    pane->addRow(control("add", 0));
    kit::Button stray({0, 0, 20, 20}, "-");
    stray.setTag(0);
    kit::TextField strayField({0, 0, 40, 20});
    strayField.setTag(0);
    // Had this been accepted, row 0 would have scale 3, which the check for 1 below would catch.
    strayField.setStringValue("300");
    const int before = changes;
    pane->deleteRow(&stray);
    pane->scaleChanged(&strayField);
    pane->suffixChanged(&strayField);
    EXPECT_EQ(rows().exports().size(), 2u);
    EXPECT_FLOAT_EQ(rows().exports()[0].scale(), 1.0f);
    EXPECT_EQ(changes, before);
    // Row operations with indexes outside the list.
    for (long row : {-1L, 2L, 99L}) {
        rows().removeRow(row);
        rows().setScale(5.0f, row);
        rows().setSuffix("x", row);
    }
    EXPECT_EQ(rows().exports().size(), 2u);
    EXPECT_EQ(changes, before);
    // Setting the closure again starts over with one row at 100 %.
    pane->setSettingsDidChange([] {});
    ASSERT_EQ(rows().exports().size(), 1u);
    EXPECT_FLOAT_EQ(rows().exports()[0].scale(), 1.0f);
}

// A target size typed in the program: one field and Tab, then the other.
// The value typed first waits in its field until the other comes.
TEST_F(ExportSizesViewTest, ATargetSizeIsTypedIntoItsFieldsOneAfterTheOther) {
    using kit::qtinput::testing::QtKey;
    // Both orders lead to the same target of 200 x 100, so the checks after the second value are
    // the same for both cases.
    struct Case {
        const char* first;
        const char* firstText;
        const char* second;
        const char* secondText;
    } cases[] = {{"width", "200", "height", "100"}, {"height", "100", "width", "200"}};
    for (const Case& c : cases) {
        // The keys go to native widgets, so the pane needs a real window that is key and has its
        // events processed before typing starts.
        kit::Window window({100, 100, 260, 26 + 6 * 26}, kit::WindowStyle::Titled);
        auto* sizes = window.contentView()->addSubview(std::make_unique<ExportSizesView>(draw::Rect{0, 0, 226, 26 + 4 * 26}));
        sizes->setSettingsDidChange([] {});
        // Has to follow setSettingsDidChange, which would put the row back to a scaled one at 100
        // %.
        sizes->exportViewModel()->setDefaultRowType(ExportSizingType::FitToSize);
        window.makeKeyAndOrderFront();
        kit::Application::shared().processEvents();
        // Looks the field up afresh on each call, because an edit may change what the cell holds.
        auto cellField = [&](const char* column) {
            kit::View* cell = sizes->cellView(column, 0);
            return cell && !cell->subviews().empty() ? dynamic_cast<kit::TextField*>(cell->subviews().front().get())
                                                     : nullptr;
        };
        // Tab ends the editing and so commits the value; the events are processed afterwards so
        // that the pane is up to date when the checks run. A failed ASSERT in here leaves only the
        // lambda, which is why the caller checks the fields again.
        auto type = [&](const char* column, const char* text) {
            kit::TextField* f = cellField(column);
            ASSERT_TRUE(f) << column;
            ASSERT_TRUE(window.makeFirstResponder(f)) << column;
            kit::qtinput::testing::typeIntoNativeWidget(*f, text);
            kit::qtinput::testing::sendKeyToNativeWidget(*f, QtKey::Tab, 0);
            kit::Application::shared().processEvents();
        };
        type(c.first, c.firstText);
        ASSERT_TRUE(cellField(c.first) && cellField(c.second)) << c.first;
        EXPECT_EQ(cellField(c.first)->stringValue(), c.firstText) << c.first << " first";
        EXPECT_EQ(cellField(c.second)->stringValue(), "") << c.first << " first";
        // One value alone must not make a target: it stays in its field while the row's size
        // remains empty.
        EXPECT_FALSE(sizes->exportViewModel()->exports()[0].fitToSize()->size) << c.first << " first";

        type(c.second, c.secondText);
        const FitToSizeExport* fit = sizes->exportViewModel()->exports()[0].fitToSize();
        ASSERT_TRUE(fit && fit->size) << c.first << " first";
        EXPECT_DOUBLE_EQ(fit->size->width, 200) << c.first << " first";
        EXPECT_DOUBLE_EQ(fit->size->height, 100) << c.first << " first";
        EXPECT_EQ(cellField("width")->stringValue(), "200") << c.first << " first";
        EXPECT_EQ(cellField("height")->stringValue(), "100") << c.first << " first";
        // The suffix puts the width before the height, whichever was typed first.
        EXPECT_EQ(sizes->exportViewModel()->exports()[0].suffix(), "@200x100") << c.first << " first";

        // Clearing one value takes the target away and leaves the other shown.
        kit::TextField* w = cellField("width");
        ASSERT_TRUE(window.makeFirstResponder(w));
        // End puts the caret behind the last digit, so that the three Backspaces delete all of
        // "200".
        kit::qtinput::testing::sendKeyToNativeWidget(*w, QtKey::End, 0);
        for (int i = 0; i < 3; ++i) kit::qtinput::testing::sendKeyToNativeWidget(*w, QtKey::Backspace, 0);
        kit::qtinput::testing::sendKeyToNativeWidget(*w, QtKey::Tab, 0);
        kit::Application::shared().processEvents();
        EXPECT_FALSE(sizes->exportViewModel()->exports()[0].fitToSize()->size) << c.first << " first";
        EXPECT_EQ(cellField("height")->stringValue(), "100") << c.first << " first";
        // The window takes the first responder role back, so no field of the pane is being edited
        // when the pane is removed.
        window.makeFirstResponder(&window);
        sizes->removeFromSuperview();
        window.close();
    }
}

// Runs the pane inside its sheet on a real document, to follow the sizes from the document's
// settings into the table and back.
class ExportSizesSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        document = std::make_shared<GraphDocument>();
        document->setCurrentModel(document->portfolio()->models()[0].get());
    }
    void TearDown() override {
        // The order matters. The sheet goes first because it was given plain pointers to the
        // document and the selection. The queue is then drained, and only after that are pending
        // run loop calls dropped, since a running operation could still add some. The document is
        // closed last.
        sheet.reset();
        ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
        fnd::RunLoop::main().removeAllPending();
        document->close();
    }
    // The fixture owns the sheet, so the returned reference is good until the next open() or
    // TearDown. Calling view() makes the sheet build its view, which the tests need before they
    // ask for sizesView().
    ExportViewController& open() {
        sheet = std::make_unique<ExportViewController>();
        sheet->setDocument(document.get());
        sheet->setWithModel(document->portfolio()->models()[0].get(), &selection);
        sheet->view();
        return *sheet;
    }
    std::shared_ptr<GraphDocument> document;
    ZDSelection selection;
    std::unique_ptr<ExportViewController> sheet;
};

TEST_F(ExportSizesSheetTest, StoredSizesFillTheTableAndItsEditsAreSaved) {
    // The stored list is flat, with two values for each size. The third pair has its suffix before
    // its scale and must still read as "half" at 0.5, so the order within a pair is free when
    // reading.
    document->exportSettings()->setExportSizes({fnd::Value(1.0), fnd::Value(""), fnd::Value(2.0), fnd::Value("@2x"),
                                                fnd::Value("half"), fnd::Value(0.5)});
    document->exportSettings()->setLastExportType(ExportTypePNG);
    ExportViewController& s = open();
    ExportSizesView* pane = s.sizesView();
    ASSERT_TRUE(pane && pane->exportViewModel());
    const auto& rows = pane->exportViewModel()->exports();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FLOAT_EQ(rows[1].scale(), 2.0f);
    EXPECT_EQ(rows[2].suffix(), "half");
    EXPECT_FALSE(pane->isHidden());
    auto* scale = dynamic_cast<kit::TextField*>(pane->cellView("height", 2)->subviews().front().get());
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->stringValue(), "50 %");

    // An edit in the table reaches the choices and the document's settings.
    auto* add = dynamic_cast<kit::Control*>(pane->cellView("add", 2)->subviews().front().get());
    pane->addRow(add);
    ASSERT_EQ(s.choices().sizes.size(), 4u);
    // The last row has scale 0.5, so the added one gets the next whole factor, 1.
    EXPECT_FLOAT_EQ(s.choices().sizes[3].scale(), 1.0f);
    const fnd::Array stored = document->exportSettings()->exportSizes();
    // Four sizes make eight values. Index 6 is the first value of the fourth pair, which shows
    // that the scale is written before the suffix.
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_DOUBLE_EQ(stored[6].realValue(), 1.0);

    // Malformed stored sizes read as one row at 100 %.
    document->exportSettings()->setExportSizes({fnd::Value("x")});
    // A second sheet on the same document reads the settings anew. It is given no model, so the
    // sizes have to come from the document alone.
    ExportViewController next;
    next.setDocument(document.get());
    next.view();
    ASSERT_EQ(next.sizesView()->exportViewModel()->exports().size(), 1u);
    EXPECT_FLOAT_EQ(next.sizesView()->exportViewModel()->exports()[0].scale(), 1.0f);
}

}  // namespace
