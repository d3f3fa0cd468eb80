// The document tab's panes: file format, margins and metadata.
#include <functional>

#include "CanvasPaneFixture.h"
#include "DravelShapes/NativeFormat.h"
#include "inspectors.subproj/canvas/ZDIDocumentFormat.h"
#include "inspectors.subproj/canvas/ZDIDocumentMargins.h"
#include "inspectors.subproj/canvas/ZDISpotlight.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SystemColors.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/TableView.h"
#include "kit/TextView.h"
#include "kit/Window.h"

using namespace canvaspanetest;

namespace {

// The format changer is set through the class and not through one pane, so it outlives a pane.
// SetUp clears it before the pane is made, and a test that installs one clears it again.
class DocumentFormatPaneTest : public CanvasPaneFixture {
protected:
    void SetUp() override {
        CanvasPaneFixture::SetUp();
        // With no changer set, the pane writes the chosen format into the document itself, which
        // the undo test below depends on.
        ZDIDocumentFormat::setFormatChanger(nullptr);
        pane = makePane<ZDIDocumentFormat>("ZDIDocumentFormat", "DocumentFormatInspector", "document");
        ASSERT_TRUE(pane);
    }
    // Looks the item up by tag and not by position, so the tests hold whatever the order of the
    // menu. The tag must exist in the pop-up, because the result is dereferenced by the callers.
    kit::MenuItem* item(long tag) const {
        return pane->preferredOutputPopup->itemAtIndex(pane->preferredOutputPopup->indexOfItemWithTag(tag));
    }
    ZDIDocumentFormat* pane = nullptr;
};

TEST_F(DocumentFormatPaneTest, TagsOfTheFormatsAndWhichAreOffered) {
    // file type, compressed -> tag shown; the older formats offered only while
    // current
    const struct {
        int type;
        bool compressed;
        int tag;
    } cases[] = {{NativeFileTypeSingleFile, false, 0},
                 {NativeFileTypeSingleFile, true, 1},
                 {NativeFileTypePackage, false, 2},
                 {NativeFileTypeZippedSingleFile, false, 3},
                 {NativeFileTypePackage, true, 4}};
    // One pane serves all five formats in turn, so each inspect() also has to replace the
    // selection, hidden flags and check mark left by the format before it.
    for (const auto& c : cases) {
        doc->setPreferredFileType(c.type);
        doc->setSaveCompressed(c.compressed);
        inspect();
        EXPECT_EQ(pane->documentFormatForPreferredFileType(), c.tag);
        EXPECT_EQ(pane->preferredOutputPopup->selectedItem()->tag(), c.tag);
        // For an uncompressed package, tag 2, items 2, 3 and 4 are offered while 0 and 1 are
        // refused and hidden. For tag 3 only 3 and 4 remain.
        for (long tag = 0; tag < 5; ++tag) {
            // Validation runs before the hidden flag and the check mark are read, so both are
            // compared in the state it leaves for the current format.
            const bool enabled = pane->validateMenuItem(*item(tag));
            const bool offered = tag >= 3 || tag == c.tag;
            EXPECT_EQ(enabled, offered) << c.tag << " item " << tag;
            EXPECT_EQ(item(tag)->isHidden(), !offered) << c.tag << " item " << tag;
            EXPECT_EQ(item(tag)->state() == kit::ControlState::On, tag == c.tag) << c.tag << " item " << tag;
        }
    }
}

// A format is two values in the document, the file type and the compressed flag. The choices go
// from tag 0 to 3 to 4, and each undo has to bring back both values together.
TEST_F(DocumentFormatPaneTest, ChoosingAFormatIsOneStepThatUndoRestoresWhole) {
    inspect();
    pane->preferredOutputPopup->selectItemWithTag(3);
    pane->preferredOutputPopUpAction(pane->preferredOutputPopup);
    // Ending the step here keeps the two choices apart in the undo stack. Without it, one undo
    // could take back both and the zipped format in between would not be seen.
    endStep();
    EXPECT_EQ(doc->preferredFileType(), NativeFileTypeZippedSingleFile);
    EXPECT_FALSE(doc->saveCompressed());
    pane->preferredOutputPopup->selectItemWithTag(4);
    pane->preferredOutputPopUpAction(pane->preferredOutputPopup);
    endStep();
    EXPECT_EQ(doc->preferredFileType(), NativeFileTypePackage);
    EXPECT_TRUE(doc->saveCompressed());
    EXPECT_EQ(undo()->undoActionName(), "Change File Format");
    // If the item is not hidden yet, the second half runs its validation, so the check on the next
    // line reads the hidden flag after validation has had its chance to set it.
    EXPECT_TRUE(item(0)->isHidden() || !pane->validateMenuItem(*item(0)));
    EXPECT_TRUE(item(0)->isHidden()) << "the flat file is no longer offered";
    // Going back from tag 4 to tag 3 changes the type and also turns compression off. A step that
    // had recorded the type alone would fail on the second expectation.
    undo()->undo();
    EXPECT_EQ(doc->preferredFileType(), NativeFileTypeZippedSingleFile);
    EXPECT_FALSE(doc->saveCompressed());
    undo()->undo();
    EXPECT_EQ(doc->preferredFileType(), NativeFileTypeSingleFile);
}

// With a changer installed, the pane hands it the document and the chosen tag and leaves the
// change to it. The pane asks only when the tag differs from the document's own format.
TEST_F(DocumentFormatPaneTest, TheProgramsRoadIsTaken) {
    std::vector<int> asked;
    // This changer notes the tag and changes nothing, so the document stays a flat file, tag 0.
    // That is why choosing 2 is recorded and choosing 0 afterwards counts as no change, leaving
    // just {2}.
    ZDIDocumentFormat::setFormatChanger([&](GraphDocument&, int tag) { asked.push_back(tag); });
    inspect();
    pane->preferredOutputPopup->selectItemWithTag(2);
    pane->preferredOutputPopUpAction(pane->preferredOutputPopup);
    pane->preferredOutputPopup->selectItemWithTag(0);
    pane->preferredOutputPopUpAction(pane->preferredOutputPopup);  // the current format: nothing
    EXPECT_EQ(asked, std::vector<int>{2});
    // The changer refers to the local list of tags, so it must be gone before this test returns.
    ZDIDocumentFormat::setFormatChanger(nullptr);
    // A read-only document is not changed.
    doc->setReadOnly(true);
    inspect();
    EXPECT_FALSE(pane->preferredOutputPopup->isEnabled());
    // The action is called directly although the pop-up is disabled: the action itself must refuse
    // a read-only document, not just the control.
    pane->preferredOutputPopup->selectItemWithTag(4);
    pane->preferredOutputPopUpAction(pane->preferredOutputPopup);
    EXPECT_EQ(doc->preferredFileType(), NativeFileTypeSingleFile);
}

TEST_F(DocumentFormatPaneTest, ThePopUpShowsWhatTheProgramsRoadDidInTheTurnAfter) {
    // The road changes the format in a later turn, or refuses (the old file
    // could not be kept): either way the pop-up ends on the document's format.
    for (const bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "refused" : "changed");
        // Both rounds start from tag 3 and choose tag 4, so the expected end is 4 when the change
        // is made and 3 when it is refused.
        doc->setPreferredFileType(NativeFileTypeZippedSingleFile);
        doc->setSaveCompressed(false);
        // The flag is captured by value in both lambdas because the inner one runs after the outer
        // has returned. The document is held by reference and is still alive when the events are
        // processed below.
        ZDIDocumentFormat::setFormatChanger([&, refuses](GraphDocument& d, int) {
            kit::performLater([&d, refuses] {
                if (refuses) return;
                d.setPreferredFileType(NativeFileTypePackage);
                d.setSaveCompressed(true);
            });
        });
        inspect();
        pane->preferredOutputPopup->selectItemWithTag(4);
        pane->preferredOutputPopUpAction(pane->preferredOutputPopup);
        // Runs the deferred change. Until then the document still has the old format while the
        // pop-up has been set to the new one, so the selection is compared only after this call.
        kit::Application::shared().processEvents();
        EXPECT_EQ(pane->preferredOutputPopup->selectedItem()->tag(), refuses ? 3 : 4);
    }
    ZDIDocumentFormat::setFormatChanger(nullptr);
}

// The paper is 612 by 792 points with 36 on each side, which would leave a printable area of 540
// by 720. The numbers in the tests below are worked out from these values.
class DocumentMarginsPaneTest : public CanvasPaneFixture {
protected:
    void SetUp() override {
        CanvasPaneFixture::SetUp();
        doc->info.setPaperSize({612, 792});
        // The margins are given in the order top, left, bottom, right. They are set straight on
        // the print info, which leaves the canvases' page size as it was.
        doc->info.setMargins(36, 36, 36, 36);
        pane = makePane<ZDIDocumentMargins>("ZDIDocumentMargins", "DocumentMarginsInspector", "document");
        ASSERT_TRUE(pane);
    }
    ZDIDocumentMargins* pane = nullptr;
};

TEST_F(DocumentMarginsPaneTest, AtLeastOnePointStaysBetweenOppositeMargins) {
    inspect();
    // left margin typed (right 36 on 612 points) -> accepted
    const struct {
        // With 36 on the right, 612 - 36 = 576 points are left to share. A left margin of 575
        // leaves one point and is accepted; 576 leaves none and is refused.
        double left;
        bool accepted;
    } cases[] = {{575, true}, {576, false}, {0, true}, {700, false}};
    for (const auto& c : cases) {
        // Accepted cases change the margin, so each case starts again from 36. The undo stack is
        // emptied too, since a refused case expects an empty action name.
        doc->info.setMargins(36, 36, 36, 36);
        undo()->removeAllActions();
        inspect();
        // The count runs on over the cases, so the expectation is on the difference: no further
        // beep for an accepted margin, exactly one for a refused one.
        const int beeps = app->beepCount();
        pane->leftMarginTextField->setStringValue(std::to_string(int(c.left)) + " pt");
        pane->setMarginsAction(pane->leftMarginTextField);
        endStep();
        EXPECT_DOUBLE_EQ(doc->info.leftMargin(), c.accepted ? c.left : 36) << c.left;
        EXPECT_EQ(app->beepCount(), beeps + (c.accepted ? 0 : 1)) << c.left;
        EXPECT_EQ(undo()->undoActionName(), c.accepted ? "Margin Change" : "") << c.left;
        // After a refusal the field must show the document's margin again, or the pane would
        // display a value that was never stored.
        if (!c.accepted) {
            EXPECT_NE(pane->leftMarginTextField->stringValue(), std::to_string(int(c.left)) + " pt")
                << "the stored margin comes back";
        }
    }
}

TEST_F(DocumentMarginsPaneTest, MarginsMoveThePageBreaksInOneStep) {
    inspect();
    pane->topMarginTextField->setStringValue("72 pt");
    pane->setMarginsAction(pane->topMarginTextField);
    endStep();
    // The new top margin gives 792 - 72 - 36 = 684 points of height, and the width is 612 - 36 -
    // 36 = 540. The loop checks that the change reaches every canvas, not just the first.
    for (ZDModel* m : canvases)
        EXPECT_EQ(m->pageSize(), (draw::Size{540, 792 - 72 - 36})) << "the printable area is the page";
    undo()->undo();
    EXPECT_DOUBLE_EQ(doc->info.topMargin(), 36);
    // The undo must put back the page size that was recorded. Working it out again from margins of
    // 36 would give 540 by 720 and not the 612 by 792 the canvas had before.
    EXPECT_EQ(canvases[0]->pageSize(), (draw::Size{612, 792})) << "one undo restores margins and pages";
    // Committing without a change records nothing.
    undo()->removeAllActions();
    inspect();
    // The field still holds the text that inspect() put there, so the action finds the stored
    // margin and must not leave an empty undo step.
    pane->setMarginsAction(pane->rightMarginTextField);
    endStep();
    EXPECT_FALSE(undo()->canUndo());
}

// A margin typed and not yet committed goes into the document when the user
// turns to another window, hides the inspector's window or the inspector's
// pane is taken out, as when the field is left.
TEST_F(DocumentMarginsPaneTest, ATypedMarginIsKeptWhenTheInspectorGoes) {
    struct Case {
        const char* name;
        std::function<void(kit::Window&, kit::View& body)> leave;
    };
    // Declared outside the cases because the window has to stay open after the callback returns,
    // while the result is checked. It is closed at the end of each round.
    std::unique_ptr<kit::Window> other;
    const Case cases[] = {
        {"another window is made key",
         [&](kit::Window&, kit::View&) {
             other = std::make_unique<kit::Window>(draw::Rect{500, 100, 200, 100});
             other->makeKeyAndOrderFront();
         }},
        {"the inspector's window is hidden", [](kit::Window& w, kit::View&) { w.orderOut(); }},
        {"the pane is taken out", [&](kit::Window&, kit::View& body) { pane->giveBackView(body.removeFromSuperview()); }},
    };
    for (const Case& c : cases) {
        doc->info.setMargins(36, 36, 36, 36);
        inspect();
        auto window = std::make_unique<kit::Window>(draw::Rect{100, 100, 340, 120});
        window->makeKeyAndOrderFront();
        // The window's content view owns the pane's body from here on. The raw pointer is kept so
        // that the body can be taken out and handed back to the pane.
        kit::View* body = window->contentView()->addSubview(pane->takeView());
        ASSERT_TRUE(window->makeFirstResponder(pane->topMarginTextField)) << c.name;
        // Changes the text being edited without committing it and without calling the pane's
        // action, so the margin can reach the document only through the way of leaving under test.
        pane->topMarginTextField->replaceEditedText("72 pt");
        c.leave(*window, *body);
        endStep();
        EXPECT_DOUBLE_EQ(doc->info.topMargin(), 72) << c.name;
        EXPECT_FALSE(pane->topMarginTextField->hasUncommittedEdits()) << c.name;
        // The third case has already given the body back, so it has no superview here. In the
        // other two it must be returned before the window goes, because the next round takes it
        // from the pane again.
        if (body->superview()) pane->giveBackView(body->removeFromSuperview());
        other.reset();
    }
}

// The switch takes the margins out of the page size but does not erase them, so the fields are
// disabled and not emptied.
TEST_F(DocumentMarginsPaneTest, EntirePageDisablesTheFieldsButShowsTheMargins) {
    inspect();
    pane->useEntireImageablePageBoundsButton->setState(kit::ControlState::On);
    pane->useEntireImageablePageBoundsButtonAction(pane->useEntireImageablePageBoundsButton);
    endStep();
    EXPECT_TRUE(doc->useEntireImageablePageBounds());
    EXPECT_EQ(undo()->undoActionName(), "Use Entire Page");
    EXPECT_FALSE(pane->leftMarginTextField->isEnabled());
    EXPECT_FALSE(pane->leftMarginLabelTextField->isEnabled());
    EXPECT_FALSE(pane->leftMarginTextField->stringValue().empty()) << "the stored margin still shows";
    // The whole paper is the page although margins of 36 are still stored. Subtracting them would
    // give 540 by 720.
    EXPECT_EQ(canvases[0]->pageSize(), (draw::Size{612, 792}));
}

class SpotlightPaneTest : public CanvasPaneFixture {
protected:
    void SetUp() override {
        CanvasPaneFixture::SetUp();
        pane = makePane<ZDISpotlight>("ZDISpotlight", "SpotlightInspector", "document");
        ASSERT_TRUE(pane);
    }
    // Tries the pop-up's items one after another until the pane reports the wanted key, so the
    // tests depend neither on titles nor on order. With an unknown key the last item stays
    // selected.
    void chooseList(const std::string& key) {
        pane->tablePopUp->selectItemAtIndex(-1);
        for (std::size_t i = 0; i < pane->tablePopUp->numberOfItems(); ++i) {
            pane->tablePopUp->selectItemAtIndex(long(i));
            if (pane->currentListKey() == key) break;
        }
        // The action is sent once, after the search, so that the pane takes up the chosen list as
        // it would after a choice by the user.
        pane->tablePopUpAction(pane->tablePopUp);
    }
    const fnd::Value& data() const { return portfolio->userData(); }
    ZDISpotlight* pane = nullptr;
};

TEST_F(SpotlightPaneTest, ClearingTheSubjectRemovesItAndOtherKeysStay) {
    portfolio->setUserData(fnd::dict({{"kMDItemSubject", "Plans"}, {"Other", 5}}), nullptr);
    inspect();
    EXPECT_EQ(pane->subjectField->stringValue(), "Plans");
    // An emptied text field removes its key instead of storing an empty string. The comments
    // behave differently: clearing them keeps the key.
    pane->subjectField->setStringValue("");
    pane->textFieldAction(pane->subjectField);
    endStep();
    EXPECT_FALSE(data().contains("kMDItemSubject"));
    EXPECT_EQ(data()["Other"].intValue(), 5);
    pane->versionField->setStringValue("1.2");
    pane->textFieldAction(pane->versionField);
    endStep();
    EXPECT_EQ(data()["kMDItemVersion"].stringValue(), "1.2");
    // The version had no value before, so undo must remove the key again and not leave an empty
    // string in its place.
    undo()->undo();
    EXPECT_FALSE(data().contains("kMDItemVersion"));
}

// Typed text is stored when the field is left by Tab, Back-tab or a click
// elsewhere, as with Return, and once only.
TEST_F(SpotlightPaneTest, LeavingAFieldStoresWhatWasTyped) {
    inspect();
    auto window = std::make_unique<kit::Window>(draw::Rect{100, 100, 340, 400});
    std::unique_ptr<kit::View> body = pane->takeView();
    ASSERT_TRUE(body);
    kit::View* shown = window->contentView()->addSubview(std::move(body));
    struct Case {
        kit::TextField* field;
        const char* key;
        const char* leave;  // a command selector, or nullptr for a click elsewhere
        const char* typed;
    } cases[] = {{pane->versionField, "kMDItemVersion", "insertTab:", "2.0"},
                 {pane->copyrightField, "kMDItemCopyright", nullptr, "(c) Us"},
                 {pane->subjectField, "kMDItemSubject", "insertBacktab:", "Plans"},
                 {pane->descriptionField, "kMDItemDescription", "insertNewline:", "Floor"}};
    for (const Case& c : cases) {
        // The depth is taken before each edit, and exactly one more step is expected after it.
        // Leaving by a key both ends the edit and moves the focus; if each stored the text, the
        // count would show it.
        const std::size_t steps = undo()->undoStackDepth();
        ASSERT_TRUE(window->makeFirstResponder(c.field)) << c.key;
        // The text goes in as typing would put it, and no pane action is called by the test.
        // Storing has to follow from the way the field is left.
        c.field->insertText(c.typed);
        if (c.leave) c.field->doCommandBySelector(kit::Selector(c.leave));
        else ASSERT_TRUE(window->makeFirstResponder(nullptr));
        endStep();
        EXPECT_EQ(data()[c.key].stringValue(), c.typed) << c.key;
        EXPECT_EQ(undo()->undoStackDepth(), steps + 1) << c.key << ": stored once";
    }
    // Passing through a field without typing stores nothing.
    const std::size_t steps = undo()->undoStackDepth();
    ASSERT_TRUE(window->makeFirstResponder(pane->versionField));
    pane->versionField->doCommandBySelector(kit::Selector("insertTab:"));
    window->makeFirstResponder(nullptr);
    endStep();
    EXPECT_EQ(undo()->undoStackDepth(), steps);
    // The window owns the body, so it is handed back to the pane before the window is destroyed at
    // the end of the test.
    pane->giveBackView(shown->removeFromSuperview());
}

// The pane's body in the dark appearance: no part of its ground stays light.
// The comments and the metadata list sit in the inspectors' scrolling pane:
// a wheel turned at their ends scrolls the pane on, in between it scrolls them.
TEST_F(SpotlightPaneTest, TheListsHandTheWheelToThePaneAtTheirEnds) {
    inspect();
    std::unique_ptr<kit::View> body = pane->takeView();
    ASSERT_TRUE(body);
    kit::ScrollView outer(draw::Rect{0, 0, 300, 200});
    outer.setHasVerticalScroller(true);
    kit::View* shown = body.get();
    outer.setDocumentView(std::move(body));
    // The body must be taller than the 200 points of the outer pane, otherwise there would be
    // nothing to scroll and the expectation below could not be met.
    ASSERT_GT(shown->frame().size.height, 200.0);
    kit::ScrollView* lists[] = {pane->commentTextView->enclosingScrollView(), pane->stringTable->enclosingScrollView()};
    kit::Event up = kit::Event::other(kit::EventType::ScrollWheel);
    // A positive delta scrolls towards the top. Both lists are at their top already, so they
    // cannot use the event themselves.
    up.deltaY = 3;
    for (kit::ScrollView* list : lists) {
        ASSERT_TRUE(list);
        // The list must have a scroll view of its own. If the search ended at the outer one, the
        // wheel would scroll the pane directly and the handing on would not be tested.
        ASSERT_NE(list, &outer);
        // Starting 60 points down gives the pane room to move up, and doing it for each list
        // undoes the scrolling caused by the one before.
        outer.contentView()->scrollToPoint({0, 60});
        const double before = outer.contentView()->bounds().origin.y;
        list->scrollWheel(up);  // the list is at its top
        EXPECT_LT(outer.contentView()->bounds().origin.y, before) << "the pane did not scroll";
    }
}

TEST_F(SpotlightPaneTest, TheBodyFollowsTheAppearance) {
    inspect();
    auto window = std::make_unique<kit::Window>(draw::Rect{100, 100, 300, 340});
    std::unique_ptr<kit::View> body = pane->takeView();
    ASSERT_TRUE(body);
    const draw::Rect frame = body->frame();
    kit::View* shown = window->contentView()->addSubview(std::move(body));
    window->makeKeyAndOrderFront();
    // The share of the body's pixels that are light, and the brightest pixel
    // of a strip of bare ground left of the labels.
    auto lightShare = [&] {
        window->contentView()->setNeedsDisplay(true);
        window->displayIfNeeded();
        auto shot = window->snapshot(1);
        EXPECT_TRUE(shot);
        // A lambda that returns a number cannot use the fatal assertions, so a missing snapshot is
        // recorded as a failure above and then leaves with zero.
        if (!shot) return 0.0;
        long light = 0, all = 0;
        // Only the part that lies both in the snapshot and in the body's frame is counted, so
        // neither a smaller picture nor window ground beyond the body affects the share.
        for (int y = 0; y < int(std::min<double>(shot->pixelHeight(), frame.size.height)); ++y)
            for (int x = 0; x < int(std::min<double>(shot->pixelWidth(), frame.size.width)); ++x, ++all) {
                const draw::Rgba8 c = shot->colorAt(x, y);
                // The weights add up to 1, so a grey keeps its own value: 181 counts as light and
                // 180 does not.
                if (0.3 * c.r + 0.59 * c.g + 0.11 * c.b > 180) ++light;
            }
        return all ? double(light) / double(all) : 0.0;
    };
    const double lightAppearance = lightShare();
    kit::setDarkAppearance(true);
    const double darkAppearance = lightShare();
    // The appearance is shared by the whole program. It is set back before the shares are judged,
    // so later tests start from the light one whatever the outcome.
    kit::setDarkAppearance(false);
    // The limits leave room for text and controls, which are dark on a light ground and light on a
    // dark one.
    EXPECT_GT(lightAppearance, 0.5);
    EXPECT_LT(darkAppearance, 0.1);
    pane->giveBackView(shown->removeFromSuperview());
}

TEST_F(SpotlightPaneTest, AddingToAnEmptyListAndUndo) {
    inspect();
    chooseList("kMDItemKeywords");
    // Adding to a key that has no value creates the array along with its first row.
    pane->addButtonAction(pane->addButton);
    endStep();
    ASSERT_TRUE(data()["kMDItemKeywords"].isArray());
    EXPECT_EQ(data()["kMDItemKeywords"].size(), 1u);
    EXPECT_EQ(pane->numberOfRowsInTableView(*pane->stringTable), 1);
    pane->setObjectValue(*pane->stringTable, fnd::Value("diagram"), nullptr, 0);
    // Row 5 lies beyond the single row there is, so the value is appended, giving two entries and
    // no gap. Both edits fall into one step, hence two undos in all: one for them, one for the
    // added row.
    pane->setObjectValue(*pane->stringTable, fnd::Value("plan"), nullptr, 5);
    endStep();
    EXPECT_EQ(pane->metaListForKey("kMDItemKeywords"), (std::vector<std::string>{"diagram", "plan"}));
    undo()->undo();
    undo()->undo();
    EXPECT_FALSE(data().contains("kMDItemKeywords")) << "undo leaves no array behind";
    // Deleting with no selected row removes nothing.
    pane->deleteButtonAction(pane->deleteButton);
    EXPECT_FALSE(undo()->canUndo() && data().contains("kMDItemKeywords"));
}

TEST_F(SpotlightPaneTest, CommentsGoToTheDocumentWhereTheEditBegan) {
    inspect();
    pane->textDidBeginEditing(*pane->commentTextView);
    pane->commentTextView->setString("first thoughts");
    // Another document is inspected before the edit ends.
    auto other = std::make_shared<PrintingDocument>();
    ZDShownObjectSet s;
    s.addDocument(static_cast<kit::Document*>(other.get()));
    // The pane now shows the other document, but the edit in progress still belongs to the first.
    // Its text must neither be lost nor land in the document now shown.
    group->inspectObjects(s);
    pane->textDidEndEditing(*pane->commentTextView);
    EXPECT_EQ(data()["kMDItemComments"].stringValue(), "first thoughts");
    EXPECT_FALSE(other->portfolio()->userData().contains("kMDItemComments"));
    // Clearing the comments stores the empty string.
    inspect();
    pane->textDidBeginEditing(*pane->commentTextView);
    pane->commentTextView->setString("");
    pane->textDidEndEditing(*pane->commentTextView);
    // The type is checked as well as the text, to tell a stored empty string from a key that was
    // removed.
    EXPECT_TRUE(data()["kMDItemComments"].isString());
    EXPECT_EQ(data()["kMDItemComments"].stringValue(), "");
}

TEST_F(SpotlightPaneTest, ValuesOfTheWrongTypeShowAbsentAndStayUntilEdited) {
    // Each value has a type its control cannot show. In the keywords, the one number among the
    // strings makes the whole list count as absent, so the table has 0 rows and not 1.
    const fnd::Value odd = fnd::dict({{"kMDItemSubject", 12},
                                      {"kMDItemComments", fnd::array({1, 2})},
                                      {"kMDItemAuthors", "not a list"},
                                      {"kMDItemKeywords", fnd::array({"a", 3})}});
    portfolio->setUserData(odd, nullptr);
    inspect();
    EXPECT_EQ(pane->subjectField->stringValue(), "");
    EXPECT_EQ(pane->commentTextView->string(), "");
    chooseList("kMDItemAuthors");
    EXPECT_EQ(pane->numberOfRowsInTableView(*pane->stringTable), 0);
    chooseList("kMDItemKeywords");
    EXPECT_EQ(pane->numberOfRowsInTableView(*pane->stringTable), 0);
    // Committing the empty fields and leaving the comments unedited writes
    // nothing.
    pane->textFieldAction(pane->subjectField);
    // An edit that begins and ends without a change must not write the empty text shown over the
    // array stored in the document.
    pane->textDidBeginEditing(*pane->commentTextView);
    pane->textDidEndEditing(*pane->commentTextView);
    pane->deleteButtonAction(pane->deleteButton);
    endStep();
    // The whole dictionary is compared, so a removed key, a converted number or a shortened list
    // would each be noticed.
    EXPECT_EQ(data(), odd);
    EXPECT_FALSE(undo()->canUndo());
    // An edit replaces the value.
    pane->subjectField->setStringValue("Roads");
    pane->textFieldAction(pane->subjectField);
    EXPECT_EQ(data()["kMDItemSubject"].stringValue(), "Roads");
}

TEST_F(SpotlightPaneTest, MetadataSurvivesSavingAndReading) {
    inspect();
    pane->copyrightField->setStringValue("© Zorv Works");
    pane->textFieldAction(pane->copyrightField);
    chooseList("kMDItemAuthors");
    pane->addButtonAction(pane->addButton);
    pane->setObjectValue(*pane->stringTable, fnd::Value("Ada"), nullptr, 0);
    const fnd::Value plist = doc->documentPropertyListRepresentation();
    auto reopened = std::make_shared<PrintingDocument>();
    ASSERT_TRUE(reopened->loadPropertyListRepresentation(plist));
    const fnd::Value& back = reopened->portfolio()->userData();
    EXPECT_EQ(back["kMDItemCopyright"].stringValue(), "© Zorv Works");
    EXPECT_EQ(back["kMDItemAuthors"], fnd::array({"Ada"}));
}

}  // namespace

namespace {

TEST_F(DocumentMarginsPaneTest, MarginsAreKeptWithTheDocument) {
    // Four different values are used so that two sides exchanged in writing or reading would be
    // noticed.
    doc->info.setMargins(72, 30, 40, 50);
    doc->setUseEntireImageablePageBounds(true, nullptr);
    const fnd::Value plist = doc->documentPropertyListRepresentation();
    auto reopened = std::make_shared<PrintingDocument>();
    ASSERT_TRUE(reopened->loadPropertyListRepresentation(plist));
    EXPECT_DOUBLE_EQ(reopened->info.topMargin(), 72);
    EXPECT_DOUBLE_EQ(reopened->info.leftMargin(), 30);
    EXPECT_DOUBLE_EQ(reopened->info.bottomMargin(), 40);
    EXPECT_DOUBLE_EQ(reopened->info.rightMargin(), 50);
    EXPECT_TRUE(reopened->useEntireImageablePageBounds());
    // Margins of the wrong types, or leaving no page, are not taken.
    fnd::Value odd = plist;
    // Replaces the print settings in a copy of the good property list. The top margin is a string,
    // and left and right add up to 800 points, leaving no width for a page.
    odd.set("PrintInfo", fnd::dict({{"TopMargin", "wide"}, {"LeftMargin", 400.0}, {"RightMargin", 400.0}}));
    auto damaged = std::make_shared<PrintingDocument>();
    // Unusable margins do not make the load fail. The document opens with margins of 18 in place
    // of the ones it could not take.
    ASSERT_TRUE(damaged->loadPropertyListRepresentation(odd));
    EXPECT_DOUBLE_EQ(damaged->info.topMargin(), 18);
    EXPECT_DOUBLE_EQ(damaged->info.leftMargin(), 18);
}

// The group shows the document handed in with the objects, the one of
// their canvas otherwise, and lets go of a document that closed.
TEST_F(SpotlightPaneTest, TheDocumentShownIsTheOneHandedInWhileItIsOpen) {
    auto other = std::make_shared<PrintingDocument>();
    ZDShownObjectSet s;
    s.addDocument(other.get());
    group->inspectObjects(s);
    EXPECT_EQ(group->graphDocument(), other.get());
    inspect();
    EXPECT_EQ(group->graphDocument(), doc.get());
    // Shows the other document once more, so that it is the current one when it closes.
    group->inspectObjects(s);
    // Drops the test's reference, which destroys the document. The group must notice this and
    // return null instead of a stale pointer. The object set still lists the document, so it is
    // not used after this.
    other.reset();
    EXPECT_EQ(group->graphDocument(), nullptr);
}

}  // namespace
