/*
 * Performs links of each kind against a controller that only writes down what it is asked to do,
 * so no address, file or script is really opened or run. `ZDPerformLink` takes the link, the
 * clicked graphic and the controller, and the order of the recorded lines is what the tests
 * compare. Address resolution is also tested by itself, as a plain function of an address and a
 * document path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/Link.h"
#include "DravelShapes/LinkWindowController.h"
#include "DravelShapes/ShapedGraphic.h"

namespace {

// Records every callback as one line.
struct RecordingController : LinkWindowController {
    std::vector<std::string> calls;
    // Empty means that the script succeeded; a test fills it to make the next script fail.
    std::optional<fnd::Dictionary> scriptFailure;
    // Names the document, not its folder: the last part is dropped when a relative address is
    // resolved, so "notes/more.html" becomes "/home/u/Docs/notes/more.html".
    std::string base = "/home/u/Docs/plan.dravel";
    // A null graphic is recorded as "deactivate", whether it comes before or after the action.
    void setActivatedLinkGraphic(Graphic* g) override { calls.push_back(g ? "activate" : "deactivate"); }
    void performJump(const DocumentJump& j) override { calls.push_back("jump " + std::to_string(j.type())); }
    void performHideShowLayers(const LayersActionLink& l) override {
        calls.push_back("layers " + std::to_string(l.entries().size()));
    }
    void displayError(const fnd::Dictionary& info) override {
        calls.push_back("error " + info.at(ScriptErrorMessageKey).stringValue());
    }
    void invokeJavascriptAction(const std::string& action, const std::string& plugIn) override {
        calls.push_back("plug-in " + plugIn + " " + action);
    }
    std::optional<fnd::Dictionary> runLinkScript(const std::string& source) override {
        calls.push_back("script " + source);
        return scriptFailure;
    }
    void openLinkURL(const std::string& url) override { calls.push_back("url " + url); }
    void openLinkFile(const std::string& path) override { calls.push_back("file " + path); }
    std::string linkBaseURL() const override { return base; }
};

TEST(LinkPerformingTest, EachActionReachesItsCallbackBetweenActivationAndDeactivation) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    const struct {
        std::shared_ptr<Link> link;
        const char* call;
    } cases[] = {
        {Link::linkWithURLString("https://example.com/a"), "url https://example.com/a"},
        {Link::linkWithURLString("notes/more.html"), "url /home/u/Docs/notes/more.html"},
        {Link::linkWithScriptSource("app.clickedGraphic.text = 'x'"), "script app.clickedGraphic.text = 'x'"},
        {Link::linkWithScript("compiled()"), "script compiled()"},
        {Link::linkWithDocumentJump(DocumentJump::nextModelJump()), "jump 5"},
        {Link::linkWithFileReference(ZDFileReference("/tmp/other.pdf")), "file /tmp/other.pdf"},
        {Link::linkWithLayersActionLink(std::make_shared<LayersActionLink>(
             std::vector<LayersActionLink::Entry>{{"Notes", LayersActionLink::Toggle, nullptr}})),
         "layers 1"},
        {Link::linkWithJavascriptPlugin("com.example.tools", "shout"), "plug-in com.example.tools shout"},
    };
    for (const auto& c : cases) {
        // A new controller for each case keeps the record to its own three calls.
        RecordingController controller;
        ZDPerformLink(*c.link, g.get(), controller);
        EXPECT_EQ(controller.calls, (std::vector<std::string>{"activate", c.call, "deactivate"})) << c.call;
    }
}

TEST(LinkPerformingTest, AFailedScriptShowsItsError) {
    RecordingController controller;
    controller.scriptFailure = fnd::Dictionary{{ScriptErrorMessageKey, fnd::Value("ReferenceError: x")}};
    ZDPerformLink(*Link::linkWithScriptSource("x"), nullptr, controller);
    // With no clicked graphic the opening call passes null, hence "deactivate" at both ends. The
    // error is shown before the closing call.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"deactivate", "script x", "error ReferenceError: x", "deactivate"}));
}

// An address with a scheme or a leading slash is kept, and so is any address when the base is
// empty. In "a/b:c" the colon follows a slash, so "a/b" is no scheme and the address is relative.
TEST(LinkPerformingTest, LinkAddressesResolveAgainstTheDocumentsFolder) {
    const struct {
        const char* url;
        const char* base;
        const char* resolved;
    } cases[] = {
        {"https://example.com", "/a/b.dravel", "https://example.com"},
        {"mailto:x@example.com", "/a/b.dravel", "mailto:x@example.com"},
        {"zorvdravel:/help?x", "/a/b.dravel", "zorvdravel:/help?x"},
        {"page.html", "/a/b.dravel", "/a/page.html"},
        {"page.html", "file:///a/b.dravel", "/a/page.html"},
        {"page.html", "", "page.html"},
        {"/abs/page.html", "/a/b.dravel", "/abs/page.html"},
        {"a/b:c", "/x/y.dravel", "/x/a/b:c"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDResolveLinkURL(c.url, c.base), c.resolved) << c.url << " " << c.base;
}

}  // namespace
