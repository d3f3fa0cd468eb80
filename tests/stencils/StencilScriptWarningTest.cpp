/*
 * Checks when a stencil holding AppleScript actions makes the user confirm them, and what happens
 * once they accept, refuse or remove them. The tests write a real stencil file into a scratch
 * folder, take SHA-256 digests of its scripts, and compare these with an acceptance kept in an
 * extended attribute or, where those are unsupported, in a store keyed by path. Most checks read
 * the file again through a new presenter, so they test what is on disk. The pane tests drive a
 * detail controller by row index, so they wait for loading to finish before touching rows. Alerts
 * are answered by a responder the tests install.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <tuple>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Link.h"
#include "DravelDocument/GraphDocument.h"
#include "StencilTestSupport.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "kit/Alert.h"
#include "kit/DocumentController.h"
#include "kit/TestHooks.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilScriptActions.h"

using namespace stenciltest;
namespace SA = ZDStencilScriptActions;
using Row = ZDStencilDetailController::Row;

namespace {

class ScriptWarningTest : public StencilTest {
protected:
    // A stencil with a script action and a plain shape.
    std::string writeScripted(const std::string& name, const std::string& script) {
        // The script goes onto the graphic named Runs before the file is written, since the tests
        // take digests from the file and not from this portfolio. Plain stays without a link, so
        // one script gives one digest.
        auto portfolio = makePortfolio({{"One", {{"Runs"}, {"Plain"}}}});
        for (const auto& g : portfolio->models().front()->graphics())
            if (g->graphicName() == "Runs") g->setLink(Link::linkWithScriptSource(script), nullptr);
        const std::string path = (root / name).string();
        EXPECT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
        return path;
    }
    // Flags of 0 create the attribute or replace it. Passing the size lets a value contain a zero
    // byte. A failed ASSERT here returns from this helper but does not stop the calling test.
    static void setRaw(const std::string& path, const std::string& value) {
        ASSERT_EQ(::setxattr(path.c_str(), SA::AcceptanceAttribute, value.data(), value.size(), 0), 0);
    }
    static std::string raw(const std::string& path) {
        // getxattr returns -1 when the attribute is absent or longer than the 4096 bytes offered,
        // and both cases come back as an empty string. A caller that needs a real value has to
        // check for empty first.
        std::string value(4096, '\0');
        const ssize_t n = ::getxattr(path.c_str(), SA::AcceptanceAttribute, value.data(), value.size());
        value.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return value;
    }
    std::vector<std::string> digestsOf(const std::string& path) {
        auto p = ZDIStencilPresenter::presenterReadingNow(path);
        return p->scriptDigests();
    }
    void TearDown() override {
        // The switch belongs to no fixture object, so it outlasts the test that set it. Left on,
        // it would send later tests in the same process to the path store instead of the
        // attribute.
        SA::setUserAttributesUnsupportedForTesting(false);
        StencilTest::TearDown();
    }
};

TEST_F(ScriptWarningTest, DigestsAreSha256OfEachScriptOnce) {
    EXPECT_EQ(SA::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A script used twice counts once: a, a, b gives two digests.
    EXPECT_EQ(SA::digestsOfScripts({"script:a", "script:a", "script:b"}).size(), 2u);
    const auto path = writeScripted("S.dvstencil", "say hi");
    // The digest covers the link's text including its "script:" prefix, so hashing "say hi" alone
    // would not match.
    EXPECT_EQ(digestsOf(path), std::vector<std::string>{SA::sha256Hex("script:say hi")});
    const auto plain = writeStencil(root / "Plain.dvstencil", {{"One", {{"Box"}}}});
    EXPECT_TRUE(digestsOf(plain).empty());
    EXPECT_FALSE(ZDIStencilPresenter::presenterReadingNow(plain)->needsScriptWarning());
}

TEST_F(ScriptWarningTest, OnlyTheAcceptanceThisProgramWroteAccepts) {
    const auto path = writeScripted("S.dvstencil", "say hi");
    const auto digests = digestsOf(path);
    ASSERT_TRUE(SA::acceptScripts(path, digests).ok());
    // Taken before the loop, which overwrites the attribute in each case. Putting the same bytes
    // back in the last case shows that the earlier refusals came from the value and not from the
    // file or from rewriting the attribute.
    const std::string written = raw(path);
    // Whoever makes the file can write any value: none of these is the user's acceptance.
    struct Case {
        std::string value;
        bool accepted;
    } cases[] = {{std::string(1, '\x01'), false},  // the older one-byte mark names no script
                 {std::string("\x01\x01", 2), false},
                 {std::string(1, '\0'), false},
                 {digests[0] + "\n", false},  // a bare digest, as anyone could write it
                 {"ZDSA1 " + std::string(64, 'f') + "\n" + digests[0] + "\n", false},
                 {SA::sha256Hex("script:other") + "\n", false},
                 {"garbage", false},
                 {written, true}};
    for (const Case& c : cases) {
        setRaw(path, c.value);
        // The failure message prints the length because several values hold unprintable bytes. The
        // next check asks the same question through a new presenter, so the low-level answer and
        // the one the pane relies on must agree.
        EXPECT_EQ(SA::areScriptsAccepted(path, digests), c.accepted) << c.value.size();
        EXPECT_EQ(!ZDIStencilPresenter::presenterReadingNow(path)->needsScriptWarning(), c.accepted);
    }
}

TEST_F(ScriptWarningTest, AnEditedScriptOrACopyElsewhereWarnsAgain) {
    const auto path = writeScripted("S.dvstencil", "say hi");
    ASSERT_TRUE(SA::acceptScripts(path, digestsOf(path)).ok());
    EXPECT_FALSE(ZDIStencilPresenter::presenterReadingNow(path)->needsScriptWarning());
    // A copy that keeps its attributes (cp -a, tar --xattrs) is another file: it warns.
    fs::create_directories(root / "Elsewhere");
    const std::string copy = (root / "Elsewhere" / "S.dvstencil").string();
    fs::copy_file(path, copy);
    const std::string value = raw(path);
    ASSERT_FALSE(value.empty());
    // The attribute is set by hand so the result does not depend on whether copy_file carries
    // extended attributes. The name, contents and acceptance now match the original, which leaves
    // the folder as the difference.
    setRaw(copy, value);
    EXPECT_TRUE(ZDIStencilPresenter::presenterReadingNow(copy)->needsScriptWarning());
    // The script edited, the acceptance carried over the save: warned again.
    const auto accepted = SA::savedAcceptance(path);
    ASSERT_TRUE(accepted.has_value());
    auto portfolio = ZDIStencilPresenter::presenterReadingNow(path)->portfolio();
    for (const auto& g : portfolio->models().front()->graphics())
        if (g->graphicName() == "Runs") g->setLink(Link::linkWithScriptSource("rm -rf ~"), nullptr);
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    SA::restoreAcceptance(path, *accepted);
    EXPECT_TRUE(ZDIStencilPresenter::presenterReadingNow(path)->needsScriptWarning());
}

TEST_F(ScriptWarningTest, WithoutUserAttributesTheDigestsGoToTheStoreByPath) {
    SA::setUserAttributesUnsupportedForTesting(true);
    const auto path = writeScripted("S.dvstencil", "say hi");
    // The scratch path contains the process id and the test name, so an approval stored by another
    // run should not match it. This check confirms that the store starts without one.
    EXPECT_TRUE(ZDIStencilPresenter::presenterReadingNow(path)->needsScriptWarning());
    ASSERT_TRUE(SA::acceptScripts(path, digestsOf(path)).ok());
    EXPECT_EQ(ZDStencilScriptApprovalStore::shared().approvedDigestsForPath(path), digestsOf(path));
    EXPECT_FALSE(ZDIStencilPresenter::presenterReadingNow(path)->needsScriptWarning());
    // Another path is not accepted by it.
    const auto other = writeScripted("T.dvstencil", "say hi");
    // The script and therefore the digest are the same as in the first file, so the path alone
    // makes the difference.
    EXPECT_TRUE(ZDIStencilPresenter::presenterReadingNow(other)->needsScriptWarning());
}

TEST_F(ScriptWarningTest, ThePaneShowsOnlyTheBarUntilAcceptedOrRemoved) {
    // Accepting opens the stencil as a document: this process can read it, and
    // any alert is answered and counted rather than left waiting.
    kit::DocumentController& documents = kit::DocumentController::shared();
    std::vector<std::string> alerts;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.push_back(a.messageText());
        return kit::AlertFirstButtonReturn;
    });
    const auto path = writeScripted("S.dvstencil", "say hi");
    const auto path2 = writeScripted("T.dvstencil", "say hi");
    auto type = documents.typeForContentsOfURL(path);
    ASSERT_TRUE(type.ok());
    // The factory is registered for the type the controller reports for this file, and before the
    // acceptance, because accepting asks for the document to be opened.
    documents.registerDocumentClass(type.value(), [] { return std::make_shared<GraphDocument>(); });
    ZDStencilDetailController c;
    c.setWidth(320);
    c.selectStencils({path, path2});
    ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
    // Two stencils give four rows, and row 1 belongs to the first of them. The same index becomes
    // a canvas header once its scripts are accepted.
    ASSERT_EQ(c.rows().size(), 4u);
    EXPECT_EQ(c.rows()[1].kind, Row::Warning);
    EXPECT_DOUBLE_EQ(c.rows()[1].height, 80);
    EXPECT_EQ(c.rows()[1].title, "This stencil has AppleScript actions.");
    ASSERT_TRUE(c.acceptScriptsOfRow(1).ok());
    GraphDocument* opened = nullptr;
    // The wait also ends on an alert, so a failed opening is reported with its message instead of
    // running into the ten second limit. The cast leaves the pointer null for a document of
    // another class.
    EXPECT_TRUE(runUntil([&] {
        for (const auto& d : documents.documents())
            if (d->fileURL() == path) opened = dynamic_cast<GraphDocument*>(d.get());
        return (opened && opened->portfolio()->linksVisible() && !c.isLoading()) || !alerts.empty();
    }));
    EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts.front());
    ASSERT_TRUE(opened) << "the accepted stencil opens";
    opened->close();
    kit::testing::setAlertResponder(nullptr);
    ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
    EXPECT_EQ(c.rows()[1].kind, Row::CanvasHeader);
    // Removing the other's actions saves it without them.
    long warning = -1;
    // The second stencil's bar is searched for because the first one now lists its canvases, which
    // can shift the rows after it.
    for (std::size_t i = 0; i < c.rows().size(); ++i)
        if (c.rows()[i].kind == Row::Warning) warning = static_cast<long>(i);
    ASSERT_GE(warning, 0);
    ASSERT_TRUE(c.removeScriptsOfRow(warning).ok());
    ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
    EXPECT_TRUE(digestsOf(path2).empty());
    for (const auto& r : c.rows()) EXPECT_NE(r.kind, Row::Warning);
}

TEST_F(ScriptWarningTest, TheReviewAlertsSayWhatTheyOffer) {
    const auto path = writeScripted("S.dvstencil", "say hi");
    ZDStencilDetailController c;
    c.setWidth(320);
    c.selectStencils({path});
    ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
    ASSERT_EQ(c.rows()[1].kind, Row::Warning);
    ZDStencilDetailView view({0, 0, 320, 400}, c);
    struct Shown {
        std::string message, info;
        std::vector<std::string> buttons;
    };
    std::vector<Shown> shown;
    std::vector<kit::ModalResponse> answers;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        shown.push_back({a.messageText(), a.informativeText(), a.buttonTitles()});
        // With no answer queued the first button is used, which is Cancel in all three alerts. An
        // unexpected extra alert is thus dismissed, and the count of shown alerts then fails the
        // case.
        const kit::ModalResponse r = answers.empty() ? kit::AlertFirstButtonReturn : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return r;
    });
    const Shown review{"Review AppleScript Actions",
                       "This stencil has one or more AppleScript actions attached.\n\nOnly run scripts if you "
                       "understand them and trust their source. Malicious scripts may steal your data, run "
                       "destructive commands, or take other undesirable actions.",
                       {"Cancel", "Remove Actions...", "Accept Actions..."}};
    const Shown accept{"Accept AppleScript Actions",
                       "The stencil will be opened after accepting. Please review the actions on objects in the "
                       "stencil, using the Action inspector.",
                       {"Cancel", "Accept"}};
    const Shown remove{"Remove AppleScript Actions",
                       "This action cannot be undone, so you may wish to make a backup of the stencil.",
                       {"Cancel", "Remove"}};
    // Cancel at the review, then Accept Actions... and Remove Actions..., each cancelled.
    const struct {
        std::vector<kit::ModalResponse> answers;
        std::vector<const Shown*> expected;
    } cases[] = {{{kit::AlertFirstButtonReturn}, {&review}},
                 {{kit::AlertFirstButtonReturn + 2, kit::AlertFirstButtonReturn}, {&review, &accept}},
                 {{kit::AlertFirstButtonReturn + 1, kit::AlertFirstButtonReturn}, {&review, &remove}}};
    for (const auto& k : cases) {
        shown.clear();
        answers = k.answers;
        view.reviewScriptActions(1);
        // The counts must match before the loop indexes the expected alerts.
        ASSERT_EQ(shown.size(), k.expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].message, k.expected[i]->message);
            EXPECT_EQ(shown[i].info, k.expected[i]->info);
            EXPECT_EQ(shown[i].buttons, k.expected[i]->buttons);
        }
    }
    kit::testing::setAlertResponder(nullptr);
    // Every cancel left the stencil as it was.
    EXPECT_TRUE(ZDIStencilPresenter::presenterReadingNow(path)->needsScriptWarning());
    // The line above would fail if a cancelled acceptance had been recorded, and this one if a
    // cancelled removal had taken the script out.
    EXPECT_FALSE(digestsOf(path).empty());
}

TEST_F(ScriptWarningTest, TheWarningBarShowsItsTextsWholeAtAnyWidth) {
    const std::string title = "This stencil has AppleScript actions.";
    const auto wide = ZDStencilDetailController::warningBarLayout(600, title);
    EXPECT_DOUBLE_EQ(wide.height, ZDStencilDetailController::WarningHeight);
    double previous = 0;
    for (double width : {600.0, 320.0, 200.0, 150.0, 110.0}) {
        SCOPED_TRACE(width);
        const auto bar = ZDStencilDetailController::warningBarLayout(width, title);
        // At width 110 the texts are wrapped to 86.
        EXPECT_DOUBLE_EQ(bar.textWidth, width - 24);
        // Each text wrapped to the width is no wider than it, and lies whole inside the bar.
        for (const auto& [text, size, bold, top, height] :
             {std::tuple{"\u26A0 " + title, 12.0, true, bar.titleTop, bar.titleHeight},
              std::tuple{ZDStencilDetailController::warningBarHint(), 11.0, false, bar.hintTop, bar.hintHeight}}) {
            draw::TextAttributes a = draw::AttributedString::defaultAttributes();
            a.font = bold ? draw::Font::boldSystemFont(size) : draw::Font::systemFont(size);
            draw::TextLayout layout(draw::AttributedString(text, a), bar.textWidth);
            // The texts are laid out again here with their own fonts and compared with the heights
            // the bar reserved. Half a unit is allowed for rounding, and at least 10 must remain
            // below each text.
            EXPECT_LE(layout.usedSize().height, height + 0.5) << text;
            EXPECT_LE(layout.usedSize().width, bar.textWidth + 0.5) << text;
            EXPECT_LE(top + height + 10, bar.height) << text;
        }
        EXPECT_GT(bar.hintTop, bar.titleTop + bar.titleHeight);
        // The widths run from wide to narrow, so the height may stay equal or grow from one step
        // to the next.
        EXPECT_GE(bar.height, previous) << "narrower is never lower";
        previous = bar.height;
    }
    EXPECT_GT(ZDStencilDetailController::warningBarLayout(110, title).height, ZDStencilDetailController::WarningHeight)
        << "the wrapped lines make a narrow bar higher";
    // The pane's rows take that height.
    const auto path = writeScripted("S.dvstencil", "say hi");
    ZDStencilDetailController c;
    c.setWidth(110);
    c.selectStencils({path});
    ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
    ASSERT_EQ(c.rows()[1].kind, Row::Warning);
    EXPECT_DOUBLE_EQ(c.rows()[1].height, ZDStencilDetailController::warningBarLayout(110, title).height);
}

TEST_F(ScriptWarningTest, AcceptingOpensTheStencilWithItsLinksShown) {
    kit::DocumentController& documents = kit::DocumentController::shared();
    std::vector<std::string> alerts;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.push_back(a.messageText());
        return kit::AlertFirstButtonReturn;
    });
    const struct {
        const char* name;
        bool opens;  // a document class reads stencils
    } cases[] = {{"Opens.dvstencil", true}, {"Fails.dvstencil", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto path = writeScripted(k.name, "say hi");
        auto type = documents.typeForContentsOfURL(path);
        ASSERT_TRUE(type.ok());
        if (k.opens) documents.registerDocumentClass(type.value(), [] { return std::make_shared<GraphDocument>(); });
        else documents.registerDocumentClass(type.value(), nullptr);
        alerts.clear();
        ZDStencilDetailController c;
        c.setWidth(320);
        c.selectStencils({path});
        ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
        ASSERT_EQ(c.rows()[1].kind, Row::Warning);
        ASSERT_TRUE(c.acceptScriptsOfRow(1).ok());
        // Checked in both cases: the acceptance is recorded even when the stencil then cannot be
        // opened.
        EXPECT_TRUE(SA::areScriptsAccepted(path, digestsOf(path)));
        GraphDocument* opened = nullptr;
        // The result is not used, since the checks below decide by case. An opened document ends
        // the first wait and the alert ends the second.
        runUntil([&] {
            for (const auto& d : documents.documents())
                if (d->fileURL() == path) opened = dynamic_cast<GraphDocument*>(d.get());
            return (opened && opened->portfolio()->linksVisible()) || !alerts.empty();
        });
        if (k.opens) {
            ASSERT_TRUE(opened) << "the stencil opens as a document";
            EXPECT_TRUE(opened->portfolio()->linksVisible()) << "with its links shown";
            // Showing them is part of opening: the stencil is not edited, and
            // closing it asks nothing.
            EXPECT_FALSE(opened->isDocumentEdited());
            EXPECT_FALSE(opened->undoManager()->canUndo());
            EXPECT_TRUE(alerts.empty());
            opened->close();
        } else {
            EXPECT_FALSE(opened);
            EXPECT_EQ(alerts.size(), 1u) << "the failure to open is presented";
        }
    }
    kit::testing::setAlertResponder(nullptr);
}

TEST_F(ScriptWarningTest, ADropIntoAnAcceptedStencilKeepsItsAcceptance) {
    const auto path = writeScripted("S.dvstencil", "say hi");
    ASSERT_TRUE(SA::acceptScripts(path, digestsOf(path)).ok());
    ZDStencilDetailController c;
    c.setWidth(320);
    c.selectStencils({path});
    ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
    ASSERT_EQ(c.rows()[1].kind, Row::CanvasHeader);
    // The circle carries no script, so the set of digests is unchanged and the acceptance given
    // before the drop must still fit the file.
    ASSERT_TRUE(c.addGraphicsToRow(1, {ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 9, 9})}).ok());
    EXPECT_FALSE(ZDIStencilPresenter::presenterReadingNow(path)->needsScriptWarning());
}

}  // namespace
