/*
 * Checks the replacement of a user's text by the letter x, first on bare strings and user-data
 * values, then on whole portfolios held in memory or written to a temporary home. The string tests
 * fix the rule that the later expectations are built on: letters, digits and symbols become x one
 * for one, while white space and punctuation stay. The document tests fill a portfolio with known
 * text, call one of the obscuring functions, and look at the same objects again or at the file
 * read back. Names that refer to each other, such as a layer and the link that toggles it, must
 * still match afterwards.
 */
#include <gtest/gtest.h>

#include "app/ZDObscureText.h"

namespace {

// Replacement goes by character, not by byte: "Größe" gives five x although two of its letters
// take two bytes each in UTF-8. Symbols count as text, so "$5" becomes "xx" and "<=" becomes "xx",
// while the dash and the angle quotes are punctuation and stay.
TEST(ObscureText, KeepsWhiteSpaceAndPunctuation) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Hello, world 42!", "xxxxx, xxxxx xx!"},
        {"", ""},
        {" .,;:\t\n-()%", " .,;:\t\n-()%"},
        {"$5 + x <= y", "xx x x xx x"},
        {"Größe über", "xxxxx xxxx"},
        {"«Ja»—nein", "«xx»—xxxx"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDObscureString(std::string(c.in)), c.out) << c.in;
    // An absent string stays absent, which differs from the empty string in the table above that
    // gives an empty string.
    EXPECT_FALSE(ZDObscureString(std::optional<std::string>()).has_value());
}

// Only a tag with both its "<%" and its "%>" is kept. An opening without an end is treated as
// plain text: in "<%Pages" the "<" becomes x, the "%" stays as punctuation and the five letters
// become x, giving "x%xxxxx".
TEST(ObscureText, TextTagsStayWhole) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab <%Page%> cd", "xx <%Page%> xx"},
        {"<%A%><%B%>", "<%A%><%B%>"},
        {"Page <%Page%> of <%Pages", "xxxx <%Page%> xx x%xxxxx"},
        {"<%", "x%"},
        {"no tags", "xx xxxx"},
        {"%> then <%T%>", "%x xxxx <%T%>"},  // ">" is a symbol
    };
    for (const auto& c : cases) EXPECT_EQ(ZDObscureStringKeepingTextTags(std::string(c.in)), c.out) << c.in;
    EXPECT_FALSE(ZDObscureStringKeepingTextTags(std::optional<std::string>()).has_value());
}

// Keys are obscured as well as values, so different keys of the same length can fall together.
// Strings inside an array are obscured one by one, and numbers pass through unchanged.
TEST(ObscureText, UserDataKeysValuesAndArrays) {
    fnd::Value data;
    data.set("Owner", fnd::Value("Ann Lee"));
    data.set("Aaaaa", fnd::Value("second"));  // becomes the same key as "Owner"
    fnd::Array tags;
    tags.push_back(fnd::Value("red, blue"));
    tags.push_back(fnd::Value(7));
    data.set("Tags", fnd::Value(tags));
    data.set("Nr", fnd::Value(3));

    fnd::Value out = ZDObscureUserData(data);
    // Four keys go in and three come out. "Aaaaa" sorts before "Owner", so the entry left under
    // "xxxxx" comes from "Ann Lee"; had "second" won, the value would be six x without a space.
    EXPECT_EQ(out.size(), 3u);
    // Keys are visited in order, so the later of two colliding keys wins.
    EXPECT_EQ(out["xxxxx"], fnd::Value("xxx xxx"));
    EXPECT_EQ(out["xx"], fnd::Value(3));
    EXPECT_EQ(out["xxxx"][0], fnd::Value("xxx, xxxx"));
    EXPECT_EQ(out["xxxx"][1], fnd::Value(7));
    // A null value gives a dictionary, not another null.
    EXPECT_TRUE(ZDObscureUserData(fnd::Value()).isDictionary());
}

}  // namespace

// ---- documents ---------------------------------------------------------------------------

#include <filesystem>

#include "AppTestSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/Link.h"
#include "draw/Targets.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

// A portfolio with one canvas and one shape, each text field holding its own wording so that a
// failed expectation points to one field. The canvas and shape pointers are kept so that a test
// can look at the same objects after the portfolio has been changed in place.
struct Sample {
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ShapedGraphic> shape;
    Sample() {
        canvas = portfolio.addModelWithUndoManager(nullptr);
        canvas->setSheetTitle("Secret Plan", nullptr);
        // Relies on a new canvas already having a layer; none is added here.
        canvas->layers().front()->setName("Layer One", nullptr);
        shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 50});
        shape->setTextContents("Page <%Page%> of plans", nullptr);
        shape->setGraphicName("Box <%Canvas%>", nullptr);
        shape->setNotesString("Call Bob\nat 5", nullptr);
        shape->setLink(Link::linkWithURLString("https://example.com/a"), nullptr);
        canvas->addGraphic(shape, nullptr);
        fnd::Value data;
        data.set("Client", fnd::Value("Acme"));
        portfolio.setUserData(data, nullptr);
    }
};

// Obscuring works on the live objects and on the info passed by pointer, so the expectations read
// the sample itself. The user-data entry has to be looked up by its obscured key: "Client" has
// become "xxxxxx".
TEST(ObscureDocument, EveryUserTextIsObscuredAndTagsStay) {
    Sample s;
    NativeDocumentInfo info;
    info.creator = "Ann";
    ZDObscureDocumentText(s.portfolio, &info);
    EXPECT_EQ(info.creator, "xxx");
    EXPECT_EQ(s.canvas->sheetTitle(), "xxxxxx xxxx");
    EXPECT_EQ(s.canvas->layers().front()->name(), "xxxxx xxx");
    EXPECT_EQ(s.shape->textArea()->string(), "xxxx <%Page%> xx xxxxx");
    EXPECT_EQ(s.shape->graphicName(), "xxx <%Canvas%>");
    EXPECT_EQ(s.shape->notes()->string(), "xxxx xxx\nxx x");
    // A web address is obscured by the same character rule, so its colon, slashes and dots remain
    // and only the letters between them change.
    EXPECT_EQ(s.shape->link()->url(), "xxxxx://xxxxxxx.xxx/x");
    EXPECT_EQ(s.portfolio.userData()["xxxxxx"], fnd::Value("xxxx"));
}

// The call for one canvas changes the canvas title but does not go down to its graphics; the shape
// still has its name. The second half gives the shape a script link, which the call for a single
// graphic leaves equal to what it was.
TEST(ObscureDocument, ACanvasAloneLeavesItsGraphicsAndOtherLinksStay) {
    Sample s;
    ZDObscureModelText(*s.canvas);
    EXPECT_EQ(s.canvas->sheetTitle(), "xxxxxx xxxx");
    EXPECT_EQ(s.shape->graphicName(), "Box <%Canvas%>");
    s.shape->setLink(Link::linkWithScriptSource("alert('x')"), nullptr);
    auto before = s.shape->link();
    ZDObscureGraphicText(*s.shape);
    EXPECT_EQ(s.shape->link(), before);
}

// The file is written zipped, and the form reported on reading back must be the same, so obscuring
// may not fall back to another file type. A path with no file gives false.
TEST(ObscureDocument, FileIsObscuredInPlaceInItsForm) {
    apptest::TempHome home;
    Sample s;
    const std::string path = (home.root() / "Feedback.dravel").string();
    ASSERT_TRUE(writePortfolio(s.portfolio, path, NativeWriteOptions{NativeFileTypeZippedSingleFile, false}));
    ASSERT_TRUE(ZDObscureDocumentAtPath(path));
    ZDPortfolio back;
    NativeReadInfo form;
    ASSERT_TRUE(readPortfolio(back, path, nullptr, &form));
    EXPECT_EQ(form.fileType, NativeFileTypeZippedSingleFile);
    EXPECT_EQ(back.models().front()->sheetTitle(), "xxxxxx xxxx");
    EXPECT_EQ(back.models().front()->graphics().front()->textArea()->string(), "xxxx <%Page%> xx xxxxx");
    EXPECT_FALSE(ZDObscureDocumentAtPath((home.root() / "missing.dravel").string()));
}

// One marker word goes into each place filled below, and the raw bytes of the file are then
// searched for it. That catches text left in a place which no single expectation looks at.
TEST(ObscureDocument, CanvasNotesAndEveryOtherTextOfTheFileAreObscured) {
    apptest::TempHome home;
    Sample s;
    // The word is put wherever a document keeps the user's text.
    auto background = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 600, 400});
    background->setNotesString("Zebulon's canvas notes", nullptr);
    background->setGraphicName("Zebulon backdrop", nullptr);
    background->setTextContents("Zebulon", nullptr);
    fnd::Value data;
    data.set("Zebulon key", fnd::Value("Zebulon value"));
    background->setUserData(data, nullptr);
    s.canvas->setCanvasBackgroundGraphic(background, nullptr);
    s.canvas->setOutlineStyleURL("/home/zebulon/Templates/Zebulon.dvtemplate", nullptr);
    s.canvas->setOutlineStyleName("Zebulon Style", nullptr);
    s.canvas->layers().front()->setName("Zebulon layer", nullptr);
    auto member = ShapedGraphic::graphicWithShapeName("Circle", {10, 10, 20, 20});
    // The marker also sits in a link attribute of the text run, apart from the characters
    // themselves and from the link set on the graphic.
    draw::TextAttributes linked;
    linked.link = "https://zebulon.example/plan";
    draw::AttributedString linkedText("Zebulon inside", linked);
    ASSERT_TRUE(member->textArea());
    member->textArea()->setContents(linkedText, nullptr);
    // This link refers to its layer by name. Both hold "Zebulon layer" now and must be changed
    // alike, or the link would no longer find the layer.
    member->setLink(Link::linkWithLayersActionLink(std::make_shared<LayersActionLink>(
                        std::vector<LayersActionLink::Entry>{{"Zebulon layer", LayersActionLink::Toggle}})),
                    nullptr);
    // Placed inside a group, so the member is reached only if obscuring goes down into groups.
    s.canvas->addGraphic(Group::groupWithGraphics({member}), nullptr);
    auto master = s.portfolio.addMasterModelWithUndoManager(nullptr);
    master->setSheetTitle("Zebulon master", nullptr);
    auto onMaster = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 5, 5});
    onMaster->setNotesString("Zebulon", nullptr);
    master->addGraphic(onMaster, nullptr);
    NativeDocumentInfo info;
    info.creator = "Zebulon";
    // The window remembers each canvas's zoom by the canvas's title.
    info.windowInfo.set("ZoomValues", fnd::Value(fnd::Array{fnd::array({"Zebulon master", 1.5, 1.0})}));
    info.windowInfo.set("Frame", "{{10, 20}, {800, 600}}");

    const std::filesystem::path path = home.root() / "Feedback.dravel";
    ASSERT_TRUE(writePortfolio(s.portfolio, path.string(), NativeWriteOptions{NativeFileTypeSingleFile, false}, &info));
    // Shows that the marker can be found in the raw file before obscuring; otherwise its absence
    // afterwards would prove nothing. The search leaves out the first letter so that it matches
    // both "Zebulon" and the lower-case "zebulon" in the path and the link.
    ASSERT_NE(apptest::readFile(path).find("ebulon"), std::string::npos);
    ASSERT_TRUE(ZDObscureDocumentAtPath(path.string()));
    const std::string raw = apptest::readFile(path);
    EXPECT_EQ(raw.find("ebulon"), std::string::npos) << raw;

    ZDPortfolio back;
    NativeDocumentInfo backInfo;
    ASSERT_TRUE(readPortfolio(back, path.string(), &backInfo));
    // The first item of a zoom entry is a canvas title, so it must equal the obscured title of the
    // master canvas for the remembered zoom to be found again.
    EXPECT_EQ(backInfo.windowInfo["ZoomValues"].arrayValue().front().arrayValue().front().stringValue(),
              back.masterModels().front()->sheetTitle());
    EXPECT_EQ(backInfo.windowInfo["Frame"].stringValue(), "{{10, 20}, {800, 600}}") << "not text of the user's";
    const auto& canvas = back.models().front();
    ASSERT_TRUE(canvas->canvasBackgroundGraphic());
    ASSERT_TRUE(canvas->canvasBackgroundGraphic()->notes());
    EXPECT_EQ(canvas->canvasBackgroundGraphic()->notes()->string(), "xxxxxxx'x xxxxxx xxxxx");
    // The layers link still names the (obscured) layer.
    const Group* group = nullptr;
    for (const auto& g : canvas->graphics())
        if (g->isGroup()) group = static_cast<const Group*>(g.get());
    ASSERT_TRUE(group && !group->graphics().empty());
    const auto& link = group->graphics().front()->link();
    ASSERT_TRUE(link && link->layersActionLink());
    EXPECT_EQ(link->layersActionLink()->entries().front().layerName, canvas->layers().front()->name());
}

// The path of a linked image belongs to the image reference, not to a graphic, so it needs its own
// check. Slashes and the dot stay, and a null info is accepted when there is only a portfolio to
// obscure.
TEST(ObscureDocument, LinkedImagePathsAreObscured) {
    ZDPortfolio portfolio;
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.2, 0.3, 0.9, 1);
    auto image = portfolio.addImageReference(
        ImageReference::referenceWithImage(*(*draw::BitmapTarget::create({2, 2}, options))->makeImage()));
    ASSERT_TRUE(image);
    image->setLinkedPath("/home/ann/Pictures/Plan.png");
    ZDObscureDocumentText(portfolio, nullptr);
    EXPECT_EQ(image->linkedPath(), "/xxxx/xxx/xxxxxxxx/xxxx.xxx");
}

}  // namespace
