// Actions of locked graphics clicked in a stencil palette: scripts run only
// while script actions are allowed and approved (the stencil's accepted
// scripts count), in the front document's scripting environment; the other
// actions go to the front window. The stencils' approvals live in the script
// approval store.

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <fstream>

#include "AppleScript/javascript/ZDScriptApproval.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/LinkWindowController.h"
#include "StencilTestSupport.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDStencilPaletteLayout.h"
#include "stencils/ZDStencilScriptActions.h"

using namespace stenciltest;
namespace SA = ZDStencilScriptActions;
using Row = ZDStencilDetailController::Row;

namespace {

// The front window as a palette's action sees it.
class FakeWindow : public LinkWindowController {
public:
    // A null graphic is recorded as "-", so that clearing leaves an entry of its own and the order
    // of naming and clearing can be checked.
    void setActivatedLinkGraphic(Graphic* g) override { activated.push_back(g ? g->graphicName() : "-"); }
    void performJump(const DocumentJump&) override { calls.push_back("jump"); }
    void performHideShowLayers(const LayersActionLink&) override { calls.push_back("layers"); }
    // An error without a message is still recorded, as an empty string, so the number of errors
    // stays right.
    void displayError(const fnd::Dictionary& info) override {
        auto it = info.find(ScriptErrorMessageKey);
        errors.push_back(it != info.end() ? it->second.stringValue() : "");
    }
    void invokeJavascriptAction(const std::string& action, const std::string& plugIn) override {
        calls.push_back("plugin " + plugIn + " " + action);
    }
    std::optional<fnd::Dictionary> runLinkScript(const std::string&) override {
        calls.push_back("document script");  // never: a stencil's script does not pass as the document's
        return std::nullopt;
    }
    void openLinkURL(const std::string& url) override { calls.push_back("url " + url); }
    void openLinkFile(const std::string& path) override { calls.push_back("file " + path); }
    std::string linkBaseURL() const override { return "/nowhere/Document.dravel"; }

    std::vector<std::string> activated, calls, errors;
};

class PaletteActionTest : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        // The fallback store lives under the test's own root, so approvals saved here do not reach
        // a real store.
        ZDScriptApproval::setFallbackStorePath((root / "approvals" / "ScriptApprovals.plist").string());
        ZDStencilScriptApprovalStore::setShared(&ZDScriptApprovalStencilStore::shared());
        // Each prompt is recorded as "source: script" and answered with whatever the answer field
        // holds at that moment, so a test sets the field before it performs the action.
        ZDScriptApproval::setPromptHandler([this](const std::string& script, const std::string& source) {
            prompts.push_back(source + ": " + script);
            return answer;
        });
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        document = makePortfolio({{"Doc", {{"Box"}}}});
        // The provider is asked when an action runs, and hands out the fake window together with
        // the scripting environment of the fixture's document, not one of the stencil's.
        SA::setFrontWindowProvider([this] {
            return SA::FrontWindow{&front, ZDScriptingEnvironment::environmentForPortfolio(document)};
        });
    }
    void TearDown() override {
        // The provider and the prompt handler capture this fixture, so they must be gone before it
        // is destroyed. The settings below are static as well and would carry over into the next
        // test.
        SA::setFrontWindowProvider(nullptr);
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        ZDScriptApproval::setPromptHandler(nullptr);
        ZDScriptApproval::setAllowsScriptActions(false);
        ZDScriptApproval::resetSession();
        ZDScriptApproval::setFallbackStorePath("");
        ZDStencilScriptApprovalStore::setShared(nullptr);
        SA::setUserAttributesUnsupportedForTesting(false);
        ZDScriptApproval::setUserAttributesDisabled(false);
        StencilTest::TearDown();
    }
    // A stencil whose graphic "Runs" carries link (locked unless told).
    std::string writeWithLink(const std::string& name, std::shared_ptr<const Link> link, bool locked = true) {
        auto portfolio = makePortfolio({{"One", {{"Runs", {0, 0, 60, 60}}, {"Plain", {100, 0, 60, 60}}}}});
        for (const auto& g : portfolio->models().front()->graphics())
            if (g->graphicName() == "Runs") {
                // The link is moved, which works because just one graphic is named "Runs"; a
                // second match would be given a null link.
                g->setLink(std::move(link), nullptr);
                g->setIsLocked(locked, nullptr);
            }
        const std::string path = (root / name).string();
        // EXPECT rather than ASSERT, since an ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
        return path;
    }
    // Reads the file from disk and keeps the presenter in the loaded field, so the portfolio stays
    // alive while the test uses the graphic. The next call replaces that presenter. The result is
    // null if no graphic is named "Runs".
    std::shared_ptr<Graphic> runsOf(const std::string& path) {
        loaded = ZDIStencilPresenter::presenterReadingNow(path);
        for (const auto& model : loaded->portfolio()->models())
            for (const auto& g : model->graphics())
                if (g->graphicName() == "Runs") return g;
        return nullptr;
    }
    // Some file systems refuse user attributes, so this tries to set one on a scratch file in the
    // folder the tests write to.
    bool attributesWork() {
        const std::string probe = (root / "probe").string();
        std::ofstream(probe) << "x";
        return ::setxattr(probe.c_str(), "user.zd.probe", "1", 1, 0) == 0;
    }

    FakeWindow front;
    std::shared_ptr<ZDPortfolio> document;
    std::shared_ptr<ZDIStencilPresenter> loaded;
    std::vector<std::string> prompts;
    // Cancel by default: a prompt that a test did not plan for approves nothing.
    ZDScriptApproval::Answer answer = ZDScriptApproval::Answer::Cancel;
};

// The answers are chosen so that a wrong path shows. Both "off" cases would answer RunOnce, so a
// prompt shown by mistake would let the script run, while "accepted" would answer Cancel, so its
// script can run only through the saved acceptance.
TEST_F(PaletteActionTest, AStencilsScriptRunsOnlyWhenAllowedAndApproved) {
    using A = ZDScriptApproval::Answer;
    const struct Case {
        const char* name;
        bool allowed;
        bool accepted;  // the stencil's warning was accepted
        bool forged;    // the file came with an attribute naming the script's digest
        A answer;
        // Whether exactly one prompt is expected, or none.
        bool asks;
        bool runs;
    } cases[] = {
        {"off", false, false, false, A::RunOnce, false, false},
        {"off though accepted", false, true, false, A::RunOnce, false, false},
        {"cancelled", true, false, false, A::Cancel, true, false},
        {"run once", true, false, false, A::RunOnce, true, true},
        {"accepted", true, true, false, A::Cancel, false, true},
        {"forged acceptance", true, false, true, A::Cancel, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets what was answered during the session, so that one case's answer cannot decide
        // the next.
        ZDScriptApproval::resetSession();
        prompts.clear();
        front.errors.clear();
        front.calls.clear();
        // The number makes each script's text, and so its digest, different: the first case throws
        // "ran 0" from "S0.dvstencil". An acceptance from one case therefore cannot match another.
        const std::string script = "throw new Error('ran " + std::to_string(n) + "')";
        const std::string path = writeWithLink(std::string("S").append(std::to_string(n++)).append(".dvstencil"), Link::linkWithScriptSource(script));
        if (c.accepted) {
            // The digest covers the text with its "script:" prefix, the same form that the prompt
            // receives. Without the prefix the acceptance would not match the script that is run.
            ASSERT_TRUE(SA::acceptScripts(path, SA::digestsOfScripts({"script:" + script})).ok());
        }
        if (c.forged) {
            if (!attributesWork()) continue;
            // The attribute is written directly, without acceptScripts, and holds the right hex
            // digest and a newline. The prompt expected afterwards shows that a digest carried by
            // the file does not count as an acceptance by itself.
            const std::string value = SA::sha256Hex("script:" + script) + "\n";
            ASSERT_EQ(::setxattr(path.c_str(), SA::AcceptanceAttribute, value.data(), value.size(), 0), 0);
        }
        ZDScriptApproval::setAllowsScriptActions(c.allowed);
        answer = c.answer;
        SA::performPaletteAction(runsOf(path), path);
        EXPECT_EQ(prompts.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(prompts.front(), path + ": script:" + script);
        }
        // The script's own error shows it ran, in the document's environment.
        ASSERT_EQ(front.errors.size(), c.runs ? 1u : 0u);
        // The script always throws, so one error containing "ran" means it was executed, and no
        // error means it was held back.
        if (c.runs) {
            EXPECT_NE(front.errors.front().find("ran"), std::string::npos) << front.errors.front();
        }
        // Also empty when the script ran: it must not go through the window's runLinkScript, which
        // would record "document script".
        EXPECT_TRUE(front.calls.empty());
        // The clicked graphic is named while the action runs, then cleared.
        ASSERT_GE(front.activated.size(), 2u);
        // The activated list is not cleared between the cases, so only its last two entries belong
        // to this one. They are expected for refused scripts too.
        EXPECT_EQ(front.activated[front.activated.size() - 2], "Runs");
        EXPECT_EQ(front.activated.back(), "-");
    }
}

TEST_F(PaletteActionTest, AlwaysInThePromptAcceptsTheStencilAndAnEditAsksAgain) {
    ZDScriptApproval::setAllowsScriptActions(true);
    // This answer outlives the session, unlike RunOnce: it is saved for the stencil's path and the
    // digest of this script.
    answer = ZDScriptApproval::Answer::AlwaysForDocument;
    const std::string path = writeWithLink("S.dvstencil", Link::linkWithScriptSource("1 + 1"));
    SA::performPaletteAction(runsOf(path), path);
    ASSERT_EQ(prompts.size(), 1u);
    // One store: the stencil's warning now counts the script as accepted.
    EXPECT_TRUE(SA::areScriptsAccepted(path, SA::digestsOfScripts({"script:1 + 1"})));
    // With the session's answers gone, only the saved acceptance can keep the second click from
    // asking.
    ZDScriptApproval::resetSession();
    SA::performPaletteAction(runsOf(path), path);
    EXPECT_EQ(prompts.size(), 1u);
    // An edited script is a different one.
    answer = ZDScriptApproval::Answer::Cancel;
    // Same path, other text: the digest of "1 + 2" was not accepted, so a second prompt appears
    // and its Cancel makes the result false.
    EXPECT_FALSE(SA::mayRunStencilScript("script:1 + 2", path));
    EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(PaletteActionTest, WithoutUserAttributesTheStencilsDigestsGoToTheApprovalStore) {
    // Both sides have their own switch, the stencil actions and the script approval, and both are
    // turned off so that the digests must go to the fallback store. TearDown turns them on again.
    SA::setUserAttributesUnsupportedForTesting(true);
    ZDScriptApproval::setUserAttributesDisabled(true);
    const std::string path = writeWithLink("S.dvstencil", Link::linkWithScriptSource("go()"));
    const auto digests = SA::digestsOfScripts({"script:go()"});
    ASSERT_TRUE(SA::acceptScripts(path, digests).ok());
    EXPECT_EQ(ZDScriptApproval::fallbackDigests(path), digests);
    // The same file by another spelling of its path.
    EXPECT_EQ(ZDScriptApproval::fallbackDigests((root / "." / "S.dvstencil").string()), digests);
    // SetUp only names this path; the file and its folder appear when the first acceptance is
    // saved.
    EXPECT_TRUE(fs::exists(root / "approvals" / "ScriptApprovals.plist"));
    ZDScriptApproval::setAllowsScriptActions(true);
    // The answer is still Cancel, so the true result can come only from the stored digests, as the
    // empty prompt list confirms.
    EXPECT_TRUE(SA::mayRunStencilScript("script:go()", path));
    EXPECT_TRUE(prompts.empty());
    // Forgetting every trusted script reaches the stencils too.
    ZDScriptApproval::forgetTrustedScripts();
    EXPECT_TRUE(ZDScriptApproval::fallbackDigests(path).empty());
    EXPECT_FALSE(SA::areScriptsAccepted(path, digests));
}

TEST_F(PaletteActionTest, AStoreThatCannotBeWrittenReportsIt) {
    SA::setUserAttributesUnsupportedForTesting(true);
    // The store's folder is a file: nothing can be written under it.
    std::ofstream((root / "blocked").string()) << "x";
    // With attributes ruled out as well, this path is the only place left for the acceptance, and
    // the failed write must come back as an error result.
    ZDScriptApproval::setFallbackStorePath((root / "blocked" / "ScriptApprovals.plist").string());
    const std::string path = writeWithLink("S.dvstencil", Link::linkWithScriptSource("go()"));
    EXPECT_FALSE(SA::acceptScripts(path, SA::digestsOfScripts({"script:go()"})).ok());
}

TEST_F(PaletteActionTest, ForgettingTrustedScriptsClearsTheStencilsAttribute) {
    // Skipped rather than failed, because without attributes the acceptance would not be kept on
    // the file and the test would prove nothing about clearing it.
    if (!attributesWork()) GTEST_SKIP() << "the temporary folder keeps no user attributes";
    const std::string path = writeWithLink("S.dvstencil", Link::linkWithScriptSource("go()"));
    const auto digests = SA::digestsOfScripts({"script:go()"});
    ASSERT_TRUE(SA::acceptScripts(path, digests).ok());
    EXPECT_TRUE(SA::areScriptsAccepted(path, digests));
    ZDScriptApproval::forgetTrustedScripts();
    EXPECT_FALSE(SA::areScriptsAccepted(path, digests));
    // The saved acceptance is gone altogether, not merely left without matching digests.
    EXPECT_FALSE(SA::savedAcceptance(path).has_value());
}

TEST_F(PaletteActionTest, OtherActionsGoToTheFrontWindowAndPlugInsAndProgramsNeedApproval) {
    const std::string tool = (root / "tool.sh").string();
    std::ofstream(tool) << "#!/bin/sh\n";
    // The execute permission sets this file apart from notes.txt: both are linked as files, but a
    // program has to be approved before it is opened.
    fs::permissions(tool, fs::perms::owner_all);
    const std::string notes = (root / "notes.txt").string();
    std::ofstream(notes) << "notes";
    // The answer stays at Cancel throughout, so an allowed plug-in or program asks once and then
    // makes no call. With the switch off it does not even ask, while the web address and the plain
    // file go straight to the window.
    const struct Case {
        const char* name;
        std::shared_ptr<const Link> link;
        bool allowed;
        std::vector<std::string> calls;
        std::size_t prompts;
    } cases[] = {
        {"web address, switch off", Link::linkWithURLString("https://example.org"), false, {"url https://example.org"}, 0},
        {"plain file", Link::linkWithFileReference(ZDFileReference(notes)), false, {"file " + notes}, 0},
        {"plug-in, switch off", Link::linkWithJavascriptPlugin("Tools", "Tidy"), false, {}, 0},
        {"plug-in, cancelled", Link::linkWithJavascriptPlugin("Tools", "Tidy"), true, {}, 1},
        {"program, cancelled", Link::linkWithFileReference(ZDFileReference(tool)), true, {}, 1},
        {"program, switch off", Link::linkWithFileReference(ZDFileReference(tool)), false, {}, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        front.calls.clear();
        prompts.clear();
        ZDScriptApproval::setAllowsScriptActions(c.allowed);
        const std::string path = writeWithLink(std::string("O").append(std::to_string(n++)).append(".dvstencil"), c.link);
        auto graphic = runsOf(path);
        // Makes sure that the link survived writing and reading; otherwise the cases that expect
        // no calls would pass without testing anything.
        ASSERT_TRUE(graphic && graphic->link());
        SA::performPaletteAction(graphic, path);
        EXPECT_EQ(front.calls, c.calls);
        EXPECT_EQ(prompts.size(), c.prompts);
    }
}

TEST_F(PaletteActionTest, APlainClickOnALockedLinkInThePalettePerformsIt) {
    const std::string path = writeWithLink("P.dvstencil", Link::linkWithURLString("https://example.org"));
    const std::string unlocked = writeWithLink("U.dvstencil", Link::linkWithURLString("https://example.net"), false);
    ZDStencilDetailController controller;
    controller.setStencilViewMode(ZDStencilDetailController::StencilPaletteViewMode);
    auto window = std::make_unique<kit::Window>(draw::Rect{100, 100, 320, 900}, kit::WindowStyle::Titled);
    auto pane = std::make_unique<ZDStencilDetailPane>(draw::Rect{0, 0, 320, 900}, controller);
    // The reference is taken before the pane is moved into the window. Moving the pointer passes
    // on ownership but leaves the pane where it is, so the view stays valid as long as the window
    // does.
    ZDStencilDetailView& view = pane->detailView();
    window->setContentView(std::move(pane));
    controller.selectStencils({path, unlocked});
    // The row pointers collected below point into the controller's own list, so loading has to be
    // finished before they are taken.
    ASSERT_TRUE(runUntil([&] { return !controller.isLoading(); }));
    std::vector<const Row*> palettes;
    for (const Row& r : controller.rows())
        if (r.kind == Row::Palette) palettes.push_back(&r);
    ASSERT_EQ(palettes.size(), 2u);
    // Clicks the model point (30, 30), the middle of the 60 by 60 "Runs" graphic. The point is
    // taken relative to the bounds shown, scaled to the view and moved down to the palette's row.
    // With bounds starting at -10 and 160 wide in a view 320 wide, the scale would be 2 and x
    // would be (30 + 10) * 2 = 80.
    auto click = [&](const Row& palette, unsigned flags) {
        const draw::Rect content = ZDStencilPaletteLayout::contentRect(*palette.model);
        const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {view.bounds().size.width, palette.height});
        const double s = view.bounds().size.width / b.size.width;
        const draw::Point local{(30 - b.origin.x) * s, palette.y + (30 - b.origin.y) * s};
        kit::Event e = kit::Event::mouse(kit::EventType::LeftMouseDown, view.convertPointToView(local, nullptr), window.get());
        e.modifierFlags = flags;
        view.mouseDown(e);
    };
    // The rows are taken in the order in which the stencils were selected: the locked one first,
    // then the unlocked one.
    const Row& first = *palettes[0];
    const Row& second = *palettes[1];
    const struct Case {
        const char* name;
        const Row* row;
        unsigned flags;
        std::vector<std::string> calls;
        bool selects;
    } cases[] = {
        {"plain click", &first, 0, {"url https://example.org"}, false},
        {"shift click", &first, kit::EventModifierFlags::Shift, {}, true},
        {"unlocked", &second, 0, {}, true},
        // (after a click in another palette: a modified click on a selected shape would deselect it)
        {"command click", &first, kit::EventModifierFlags::Command, {}, true},
    };
    // The cases share one view, so the selection carries over and their order matters. The plain
    // click has to come first, as it expects no selection and nothing has been selected yet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        front.calls.clear();
        click(*c.row, c.flags);
        EXPECT_EQ(front.calls, c.calls);
        // Performing a link and selecting exclude each other here: the click that calls the window
        // leaves no selection, and the ones that select make no call.
        EXPECT_EQ(view.paletteSelection() != nullptr, c.selects);
        // No link target may stay behind after a click, whether it performed the link or not.
        EXPECT_FALSE(view.linkTarget());
    }
}

}  // namespace
