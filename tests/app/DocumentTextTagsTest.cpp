/*
 * Checks the text tags a document answers for itself (its name, file path and modification date),
 * from the resolver down to the text kept for drawing. The tests register a document with the
 * shared controller, put tagged texts on its canvases or read them from a file, then change the
 * file or date and look at what the texts show. Some ask ZDDocumentTextTagValue directly, where
 * false means the tag is left to others. The resolver, the controller and the count of tag-holding
 * texts are shared by the whole process, so the fixture undoes the first two after each test and
 * the count is compared by difference.
 */
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextTag.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDDocumentTextTags.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"

namespace fs = std::filesystem;

namespace {

class DocumentTextTags : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        ZDInstallDocumentTextTagResolver();
    }
    // The resolver and the controller outlive a test, so both are cleared here; otherwise the next
    // test in this process would start with this one's documents.
    void TearDown() override {
        TextArea::setTagResolver(nullptr);
        // Loops over a copy: it stays valid if close() takes a document out of the controller's
        // own list, and it holds each document until the loop is done.
        for (auto& d : std::vector<std::shared_ptr<kit::Document>>(controller.documents())) d->close();
    }

    // A shape on the document's first canvas showing `text`.
    TextArea* addText(ZDDravelDocument& doc, const std::string& text) {
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 200, 40});
        shape->setTextContents(text, nullptr);
        // With no undo manager the set-up registers no undo step. The canvas keeps the shape, and
        // the shape its text area, so the raw pointer returned below lasts as long as they do.
        doc.portfolio()->models().front()->addGraphic(shape, nullptr);
        return shape->textArea();
    }

    apptest::TempHome home;
    kit::DocumentController& controller = kit::DocumentController::shared();
};

TEST_F(DocumentTextTags, TagsOnlyTheDocumentKnowsShowItsNamePathAndDate) {
    const fs::path path = home.root() / "Floor Plan.dravel";
    {
        // This portfolio is gone before the file is read, so what is tested comes from the file
        // alone. It needs one canvas, as addText() takes the front one.
        ZDPortfolio p;
        p.addModelWithUndoManager(nullptr);
        ASSERT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{}));
    }
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(fnd::TypeDravel);
    ASSERT_TRUE(doc->readFromURL(path.string(), fnd::TypeDravel));
    doc->setFileURL(path.string());
    doc->setFileModificationDate(fnd::Date::fromUnixTime(1700000000));
    controller.addDocument(doc);

    TextArea* text = addText(*doc, TextTag::tagString("Document Name") + " | " + TextTag::tagString("File Path") +
                                       " | " + TextTag::tagString("Modification Date"));
    const std::string shown = text->contentsWithTagsResolved().string();
    EXPECT_NE(shown.find(doc->displayName()), std::string::npos) << shown;
    EXPECT_NE(shown.find(path.string()), std::string::npos) << shown;
    // An unanswered tag stays in the text as its own tag string, so a left-over "<%" would mean
    // that one of the three got no value.
    EXPECT_EQ(shown.find("<%"), std::string::npos) << shown;
    std::string date;
    ASSERT_TRUE(ZDDocumentTextTagValue(*text, "Modification Date", date));
    EXPECT_FALSE(date.empty());
    doc->setFileModificationDate(std::nullopt);
    EXPECT_FALSE(ZDDocumentTextTagValue(*text, "Modification Date", date));
    // The model's own tags still answer beside the document's.
    TextArea* count = addText(*doc, TextTag::tagString("Canvas Count"));
    EXPECT_EQ(count->contentsWithTagsResolved().string(), "1");
}

// Save As gives the document a new file: the file tags already drawn show it
// at once (their canvas hears of the change), not at the next redraw. The
// same file again changes nothing; each new modification date is shown.
TEST_F(DocumentTextTags, FileTagsShowANewFileNameAndDateAtOnce) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    controller.addDocument(doc);
    TextArea* name = addText(*doc, TextTag::tagString("Document Name") + " " + TextTag::tagString("File Path"));
    TextArea* date = addText(*doc, TextTag::tagString("Modification Date"));
    // The control: a tag the model answers, which must still read "1" after the file and the date
    // have changed.
    TextArea* other = addText(*doc, TextTag::tagString("Canvas Count"));
    // Drawn once: what they show is kept.
    for (TextArea* t : {name, date, other}) t->refreshTags();
    // With no file yet the name is answered, but the path tag is shown as it was typed.
    EXPECT_EQ(name->displayedContents().string(), doc->displayName() + " " + TextTag::tagString("File Path"));

    ZDModel* canvas = doc->portfolio()->models().front().get();
    int told = 0;
    // Listens to every sender and counts only the changes that touch this canvas.
    fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        GraphicsDidChangeNotification, nullptr, [&](const fnd::Notification& n) {
            if (GraphicsDidChangeNotificationAffectsModel(n, canvas)) ++told;
        });
    const fs::path path = home.root() / "Site Plan.dravel";
    doc->setFileURL(path.string());
    // The name drops the extension and the path keeps it. No refreshTags() comes in between, so
    // setFileURL() itself must have renewed the kept text.
    EXPECT_EQ(name->displayedContents().string(), "Site Plan " + path.string());
    EXPECT_GT(told, 0) << "the canvas was not told";
    EXPECT_FALSE(doc->isDocumentEdited());

    told = 0;
    doc->setFileURL(path.string());
    EXPECT_EQ(told, 0) << "the same file refreshed the tags";

    doc->setFileModificationDate(fnd::Date::fromUnixTime(1700000000));
    const std::string first = date->displayedContents().string();
    EXPECT_EQ(first.find("<%"), std::string::npos) << first;
    // 100,000,000 seconds after the first date, more than three years, so the two texts differ
    // without the test fixing a date format.
    doc->setFileModificationDate(fnd::Date::fromUnixTime(1800000000));
    EXPECT_NE(date->displayedContents().string(), first);
    EXPECT_EQ(other->displayedContents().string(), "1");
    EXPECT_FALSE(doc->isDocumentEdited());
}

// A file tag in a member of a group, groups within groups, shows the new
// file as well; a text beside it with no tag is left as it is.
TEST_F(DocumentTextTags, FileTagsInGroupsShowANewFileNameAtOnce) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    controller.addDocument(doc);
    auto shape = [](const std::string& text) {
        auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 200, 40});
        s->setTextContents(text, nullptr);
        return s;
    };
    // The plain text has the same words as the tag but no tag marks, so it would change if tags
    // were found by their words.
    auto tagged = shape(TextTag::tagString("Document Name")), plain = shape("Document Name");
    // The tagged shape ends up two groups deep: the outer group holds this one and the plain
    // shape.
    auto inner = Group::groupWithGraphics({tagged, shape("Inner")});
    doc->portfolio()->models().front()->addGraphic(Group::groupWithGraphics({inner, plain}), nullptr);
    // Fills the kept texts while the document is still untitled, so that the new name below can
    // come only from a refresh.
    for (TextArea* t : {tagged->textArea(), plain->textArea()}) t->refreshTags();
    const fs::path path = home.root() / "Grouped Plan.dravel";
    doc->setFileURL(path.string());
    EXPECT_EQ(tagged->textArea()->displayedContents().string(), "Grouped Plan");
    EXPECT_EQ(plain->textArea()->displayedContents().string(), "Document Name");
}

// A drawing read with a few file tags among many plain texts (built on the
// read's builder threads): each tagged text is counted as read, and the
// file's date given after the read shows in them, in a group's member too.
// A drawing with no tag adds nothing to the count, so its open walks none.
TEST_F(DocumentTextTags, FileTagsReadWithADrawingShowTheDateGivenAfterTheRead) {
    auto readDrawing = [&](const std::string& file, bool tagged) {
        const fs::path path = home.root() / file;
        {
            // The scope matters for the count: were this portfolio still alive, its own four
            // tagged texts would be counted beside the four read from the file.
            ZDPortfolio p;
            auto canvas = p.addModelWithUndoManager(nullptr);
            for (int i = 0; i < 600; ++i) {
                auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {double(i % 30) * 20, double(i / 30) * 20, 18, 18});
                // With tags wanted, i = 150, 350 and 550 get one; the rest read "Item 0", "Item 1"
                // and so on. The group below adds a fourth.
                s->setTextContents(tagged && i % 200 == 150 ? TextTag::tagString("Modification Date") : "Item " + std::to_string(i), nullptr);
                canvas->addGraphic(s, nullptr);
            }
            if (tagged) {
                auto member = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 700, 200, 40});
                member->setTextContents(TextTag::tagString("Modification Date"), nullptr);
                auto plain = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 800, 200, 40});
                plain->setTextContents("no tag", nullptr);
                canvas->addGraphic(Group::groupWithGraphics({member, plain}), nullptr);
            }
            // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
            // returning a document cannot do.
            EXPECT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{}));
        }
        auto doc = std::make_shared<ZDDravelDocument>();
        doc->setFileType(fnd::TypeDravel);
        EXPECT_TRUE(doc->readFromURL(path.string(), fnd::TypeDravel));
        doc->setFileURL(path.string());
        controller.addDocument(doc);
        return doc;
    };
    const std::size_t before = TextArea::areasHoldingTagOpener();
    auto plain = readDrawing("Plain.dravel", false);
    EXPECT_EQ(TextArea::areasHoldingTagOpener(), before);

    auto doc = readDrawing("Dated.dravel", true);
    EXPECT_EQ(TextArea::areasHoldingTagOpener(), before + 4);
    std::vector<TextArea*> dated;
    for (Graphic* g : doc->portfolio()->models().front()->allGraphics())
        if (TextArea* t = g->textArea(); t && t->contents().string() == TextTag::tagString("Modification Date")) {
            t->refreshTags();  // drawn once before the date is known
            dated.push_back(t);
        }
    // Four are found only if allGraphics() goes into the group as well. Stopping here keeps the
    // loop below from passing on an empty list.
    ASSERT_EQ(dated.size(), 4u);
    doc->setFileModificationDate(fnd::Date::fromUnixTime(1700000000));
    for (TextArea* t : dated) {
        const std::string shown = t->displayedContents().string();
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(shown.find("<%"), std::string::npos) << shown;
    }
}

TEST_F(DocumentTextTags, AnUntitledDocumentHasANameButNoPathAndWorkersGetNothing) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    controller.addDocument(doc);
    TextArea* text = addText(*doc, TextTag::tagString("Document Name") + "/" + TextTag::tagString("File Path"));
    std::string value;
    EXPECT_TRUE(ZDDocumentTextTagValue(*text, "Document Name", value));
    EXPECT_EQ(value, doc->displayName());
    EXPECT_FALSE(ZDDocumentTextTagValue(*text, "File Path", value));
    EXPECT_FALSE(ZDDocumentTextTagValue(*text, "Modification Date", value));
    EXPECT_FALSE(ZDDocumentTextTagValue(*text, "Canvas Title", value));  // the model's to answer

    // Starts as true, so the test passes only if the worker really ran and got false. The join
    // comes before the value is read, which orders the two threads' accesses.
    bool answeredOnWorker = true;
    std::thread worker([&] {
        std::string v;
        answeredOnWorker = ZDDocumentTextTagValue(*text, "Document Name", v);
    });
    worker.join();
    EXPECT_FALSE(answeredOnWorker);

    // A text on a canvas no open document holds is left to the model.
    auto loose = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    loose->setTextContents("x", nullptr);
    EXPECT_FALSE(ZDDocumentTextTagValue(*loose->textArea(), "Document Name", value));
}

}  // namespace
