// What a screen reader finds in the document window: every control of the
// window, its toolbar, sidebar and status bar, and of each inspector pane on
// each inspector tab (with a shape, a line, a text, a group or nothing
// selected) is shown with a role and a name. A failure lists each control
// that is not.

#include "ControlTestSupport.h"

#include <functional>
#include <map>
#include <typeinfo>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "canvas/GraphicView.h"
#include "foundation/Bundle.h"
#include "gadgets.subproj/ZDTextShape.h"
#include "inspectors.subproj/ZDControlsGallery.h"
#include "inspectors.subproj/controls/EditableTitlePopUpButton.h"
#include "inspectors.subproj/controls/RotationView.h"
#include "inspectors.subproj/controls/ZDPatternColorPicker.h"
#include "inspectors.subproj/controls/ZDStyleShelf.h"
#include "inspectors.subproj/framework/ZDIColorSwatchButton.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/canvas/ZDISpotlight.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "kit/AccessibilityTesting.h"
#include "kit/ColorPanel.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/PopUpButton.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/AccessibilityAudit.h"

using namespace controltest;
namespace ax = kit::accessibility::testing;

namespace {

// The first pop-up of the view tree with that name.
kit::PopUpButton* findPopUp(kit::View& v, const std::string& name) {
    // Walks depth first: a view is tested before its subviews, and subviews in order, so the first
    // match on screen wins. A pop-up that is hidden itself or lies in a hidden view is passed
    // over, even if its label matches. Null means no match, so callers must check the result.
    if (auto* p = dynamic_cast<kit::PopUpButton*>(&v); p && !p->isHiddenOrHasHiddenAncestor() && p->accessibilityLabel() == name)
        return p;
    for (const auto& s : v.subviews())
        if (kit::PopUpButton* p = findPopUp(*s, name)) return p;
    return nullptr;
}

// Fixture for the tests below: one document window whose canvas holds a shape, a line, a text and
// a group, the things the inspector tests select in turn. Tests change state with select() or a
// click, let it take effect with settle(), then read the findings; an empty set is a pass.
class WindowAccessibility : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The shipped inspector lists, with their panes, as the application has them.
        fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
        // The bundle path, the panes and the running registry come before open(1), so that they
        // are in place when the window and its inspectors are made.
        registerInspectorPanes();
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->controllerStartedRunning();
        wc = open(1);
        ZDModel* canvas = doc->canvas(0);
        // The text "abc" is also what the canvas text editor test looks for as the editor's value;
        // change both together.
        shape = addBox(canvas, 20, 20, "abc");
        line = LineGraphic::lineWithPoints({{100, 40}, {220, 90}});
        canvas->addGraphic(line, nullptr);
        text = textshape::defaultTextShape("Label");
        text->setBounds({40, 160, 80, 30}, nullptr);
        canvas->addGraphic(text, nullptr);
        group = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {260, 20, 50, 40}),
                                          ShapedGraphic::graphicWithShapeName("Circle", {320, 20, 50, 40})});
        canvas->addGraphic(group, nullptr);
        wc->showWindow(nullptr);
        settle();
    }
    void TearDown() override {
        // The base class is torn down while the bundle path still stands. The path is set through
        // a static call and outlives the fixture, so it is cleared last to keep it from the next
        // test.
        ControlTest::TearDown();
        fnd::Bundle::setMainBundlePath("");
    }
    void settle() {
        // One round is not enough: handling events can change views that then need drawing, and
        // drawing can leave new events. What the first round's events change is drawn in the
        // second, and what that brings about is handled there or in the third.
        for (int i = 0; i < 3; ++i) {
            display();
            app->processEvents();
        }
    }
    // Replaces the selection of the fixture's own window; an empty list leaves nothing selected.
    // It settles before returning, so callers can read the inspectors at once. Tests that open a
    // window of their own have to set its selection themselves.
    void select(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        auto sel = wc->viewModel()->currentSelection();
        sel->clearSelection();
        for (auto& g : graphics) sel->selectGraphic(g);
        settle();
    }
    // Everything the desktop is shown of the program's windows, and every
    // view of the document window a user works with.
    std::set<std::string> audit(const std::string& prefix = {}) {
        // Two sources go into one set: the accessibility objects of every top-level window, and
        // the view tree of the document window. The objects show what is really offered to the
        // desktop, the views what the window holds. Since each top-level object is walked, a panel
        // left open by another test would add its findings here.
        std::set<std::string> found, out;
        for (ax::ObjectId top : ax::topLevelObjects()) testsupport::auditObjects(top, "", found);
        testsupport::auditViews(*wc->window()->contentView(), found);
        // The toolbar's item views are audited apart from the content view, each under its item's
        // label. A window without a toolbar, and items that have no view of their own, are
        // skipped.
        if (kit::Toolbar* bar = kit::windowToolbar(*wc->window()))
            for (const auto& item : bar->items())
                if (item->view()) testsupport::auditViews(*item->view(), found, item->label());
        // The prefix keeps the same finding apart when it turns up in several states: a nameless
        // button met with "a line" and with "a text" selected gives two entries, which tells where
        // to look.
        for (const auto& f : found) out.insert(prefix + f);
        return out;
    }

    DravelWindowController* wc = nullptr;
    std::shared_ptr<Graphic> shape, line, text, group;
};

TEST_F(WindowAccessibility, EveryControlOfTheWindowHasARoleAndAName) {
    // The window with its sidebar, canvas, status bar and toolbar is shown.
    ASSERT_NE(ax::windowObject(*wc->window()), 0u);
    // An almost empty tree would give no findings and pass the audit for nothing, so more than ten
    // children are required first.
    ASSERT_GT(ax::childCount(ax::windowContent(*wc->window())), 10);
    const auto findings = audit();
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
}

TEST_F(WindowAccessibility, EveryControlOfEachInspectorPaneHasARoleAndAName) {
    ZDInspectorViewController* inspectors = wc->inspectorViewController();
    ASSERT_TRUE(inspectors);
    ZDTabbedInspector* tabbed = inspectors->loadedTabbedInspector();
    ZDTabbedInspectorView* strip = inspectors->tabbedInspectorView();
    ASSERT_TRUE(tabbed && strip);
    const std::vector<std::string> tabs = tabbed->tabIdentifiers();
    ASSERT_GT(tabs.size(), 2u);
    const std::vector<std::pair<std::string, std::vector<std::shared_ptr<Graphic>>>> selections = {
        {"nothing", {}},       {"a shape", {shape}},          {"a line", {line}},
        {"a text", {text}},    {"a group", {group}},          {"a shape and a line", {shape, line}},
    };
    // panes collects the identifier of every pane met, shown only those that had a visible part at
    // least once. Their difference at the end gives the panes this test never got to see.
    std::set<std::string> findings, panes, shown;
    for (const auto& [what, graphics] : selections) {
        select(graphics);
        for (std::size_t t = 0; t < tabs.size(); ++t) {
            strip->clickTab(int(t), 0);
            settle();
            // Exactly one tab may be selected. If the click had added a tab to the selection,
            // panes of another tab would be shown too and reported under this tab's name.
            ASSERT_EQ(tabbed->selectedTabIdentifiers(), std::vector<std::string>{tabs[t]});
            // Every pane open, so that its controls are shown too.
            for (ZDContainingInspector* group : tabbed->shownGroups())
                for (const auto& pane : group->inspectors())
                    if (auto* d = dynamic_cast<ZDDisclosableInspector*>(pane.get()); d && !d->isRulerPane()) d->expand();
            // Opening the panes changes the layout, so it has to settle before the audit and
            // before the visible rectangles are compared below.
            settle();
            for (const auto& f : audit(tabs[t] + " tab, " + what + " selected: ")) findings.insert(f);
            // The panes below the fold, each scrolled into view in turn.
            for (ZDContainingInspector* group : tabbed->shownGroups())
                for (const auto& pane : group->inspectors()) {
                    // Recorded before the visibility check, so that a pane which is skipped each
                    // time still counts as met and is reported at the end.
                    panes.insert(pane->identifier());
                    kit::View* v = pane->view();
                    // A pane that does not apply to the current selection may have no view, be in
                    // no window or be hidden. That is no failure here, as long as another
                    // selection shows it.
                    if (!v || !v->window() || v->isHiddenOrHasHiddenAncestor()) continue;
                    // Only a pane that is partly clipped needs a second audit. One 300 high with
                    // 120 in sight differs in size, so it is scrolled and audited again; one
                    // wholly in sight was covered by the audit before this loop.
                    if (v->visibleRect().size != v->bounds().size) {
                        v->scrollRectToVisible(v->bounds());
                        settle();
                        for (const auto& f : audit(tabs[t] + " tab, " + what + " selected, " + pane->identifier() + ": "))
                            findings.insert(f);
                    }
                    // Asked after any scrolling, so this reflects whether the pane could be
                    // brought into sight, not where it happened to lie at first.
                    if (!v->visibleRect().isEmpty()) shown.insert(pane->identifier());
                }
        }
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
    // Each pane of each tab was audited with at least one of the selections.
    std::set<std::string> neverShown;
    // A pane that appears only for a line is in shown thanks to that one selection and passes. One
    // that stays out of sight under all six selections ends up in neverShown.
    for (const auto& p : panes)
        if (!shown.count(p)) neverShown.insert(p);
    EXPECT_TRUE(neverShown.empty()) << "panes never shown: " << testsupport::joined(neverShown);
}

// The pop-up's kind of fill, stroke or shadow shows the controls of that
// kind: each kind's controls have their names too.
TEST_F(WindowAccessibility, EachKindOfFillStrokeAndShadowShowsNamedControls) {
    ZDTabbedInspectorView* strip = wc->inspectorViewController()->tabbedInspectorView();
    select({shape});
    strip->clickTab(0, 0);
    settle();
    std::set<std::string> findings;
    for (const char* name : {"Fill type", "Stroke type", "Shadow type"}) {
        // Found by its accessibility name, so a pop-up that loses its name fails the assertion
        // below. The search covers the first tab, clicked above, and skips hidden pop-ups.
        kit::PopUpButton* kinds = findPopUp(*wc->window()->contentView(), name);
        ASSERT_TRUE(kinds) << name;
        for (long i = 0; i < long(kinds->numberOfItems()); ++i) {
            // Choices are not undone: while the stroke types are gone through, the shape keeps the
            // last fill type chosen. The item's title goes into the prefix, so a finding names
            // both the pop-up and the kind that brought it up.
            kinds->chooseItemAtIndex(i);
            settle();
            for (const auto& f : audit(std::string(name) + " " + kinds->itemAtIndex(i)->title() + ": ")) findings.insert(f);
        }
    }
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
}

// A table's row being edited shows its field editor: each list of the
// Document tab's metadata pane of a drawing's window, a row added with "+"
// and edited at once.
TEST_F(WindowAccessibility, TheFieldEditingANewMetadataRowIsNamed) {
    auto graph = std::make_shared<GraphDocument>();
    auto made = DravelWindowController::makeFromStoryboard();
    // The plain pointer is taken before the controller is moved into the document, because made is
    // empty after the move. From then on gwc is used without owning it, up to graph->close().
    auto* gwc = DravelWindowController::fromWindowController(made.get());
    ASSERT_TRUE(gwc);
    graph->addWindowController(std::move(made));
    gwc->showWindow(nullptr);
    gwc->window()->makeKeyAndOrderFront(nullptr);
    settle();
    ZDTabbedInspector* tabbed = gwc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_TRUE(tabbed);
    // The tab is set by identifier on the inspector instead of by a click on the strip, and
    // updateInspectorSidebar() is called after it, before the panes are looked at.
    tabbed->setSelectedTabIdentifiers({"Document"}, {});
    gwc->updateInspectorSidebar();
    settle();
    ZDISpotlight* spotlight = nullptr;
    // The pane is known by its type, not its identifier. If the group or the pane is missing,
    // spotlight stays null and the assertion after the loop stops the test before anything is
    // dereferenced.
    if (ZDContainingInspector* g = tabbed->groupWithIdentifier("Document"))
        for (const auto& p : g->inspectors())
            if (auto* s = dynamic_cast<ZDISpotlight*>(p.get())) {
                spotlight = s;
                s->expand();
            }
    ASSERT_TRUE(spotlight && spotlight->tablePopUp && spotlight->stringTable && spotlight->addButton);
    settle();
    std::set<std::string> findings;
    std::vector<std::string> editorNames;
    for (long list = 0; list < long(spotlight->tablePopUp->numberOfItems()); ++list) {
        spotlight->tablePopUp->chooseItemAtIndex(list);
        settle();
        spotlight->stringTable->scrollRectToVisible(spotlight->stringTable->bounds());
        spotlight->addButton->performClick(nullptr);
        settle();
        const std::string title = spotlight->tablePopUp->itemAtIndex(list)->title();
        // The field editor exists for this test only while a row is edited. Without this check a
        // "+" that started no editing would leave nothing extra to audit, and the list would pass.
        ASSERT_TRUE(spotlight->stringTable->isEditing()) << title;
        // While the row is edited, the window's first responder is taken to be the field editor.
        // The cast gives access to its label and fails the test if the responder is not a view.
        auto* editor = dynamic_cast<kit::View*>(gwc->window()->firstResponder());
        ASSERT_TRUE(editor) << title;
        editorNames.push_back(title + ": " + editor->accessibilityLabel());
        const std::string where = "Metadata, " + title + ", a new row edited";
        testsupport::auditObjects(ax::windowObject(*gwc->window()), where, findings);
        testsupport::auditViews(*gwc->window()->contentView(), findings);
        // Ended only after both audits, as the field has to be open for them, and before the next
        // list is chosen, so that each list starts with no edit under way.
        spotlight->stringTable->endEditing(false);
    }
    graph->close();
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
    // The field goes by the list it adds to, as the pop-up beside it shows.
    ASSERT_FALSE(editorNames.empty());
    // Each entry is the list's title, a colon and the editor's label. The first entry belongs to
    // item 0 of the pop-up, so this expects a list titled "Authors" whose editor is named
    // "Authors" as well.
    EXPECT_EQ(editorNames.front(), "Authors: Authors");
}

// The panes that need a drawing (the Document tab's among them) show their
// controls only in a drawing's window: each tab of one, every pane open.
TEST_F(WindowAccessibility, EveryControlOfEachInspectorPaneOfADrawingsWindowHasARoleAndAName) {
    auto graph = std::make_shared<GraphDocument>();
    auto made = DravelWindowController::makeFromStoryboard();
    auto* gwc = DravelWindowController::fromWindowController(made.get());
    ASSERT_TRUE(gwc);
    graph->addWindowController(std::move(made));
    gwc->showWindow(nullptr);
    gwc->window()->makeKeyAndOrderFront(nullptr);
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 80, 60});
    gwc->currentModel()->addGraphic(box, nullptr);
    settle();
    ZDTabbedInspector* tabbed = gwc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_TRUE(tabbed);
    std::set<std::string> findings, audited;
    // Two passes over all tabs, first with nothing selected and then with the box. The selection
    // is set directly because select() works on the fixture's window, not on this one.
    for (bool selected : {false, true}) {
        gwc->viewModel()->currentSelection()->clearSelection();
        if (selected) gwc->viewModel()->currentSelection()->selectGraphic(box);
        for (const std::string& tab : tabbed->tabIdentifiers()) {
            tabbed->setSelectedTabIdentifiers({tab}, {});
            gwc->updateInspectorSidebar();
            settle();
            for (ZDContainingInspector* group : tabbed->shownGroups())
                for (const auto& pane : group->inspectors())
                    if (auto* d = dynamic_cast<ZDDisclosableInspector*>(pane.get()); d && !d->isRulerPane()) d->expand();
            settle();
            for (ZDContainingInspector* group : tabbed->shownGroups())
                for (const auto& pane : group->inspectors()) {
                    kit::View* v = pane->view();
                    if (!v || !v->window() || v->isHiddenOrHasHiddenAncestor()) continue;
                    // Every pane is scrolled into view and audited by itself, so a finding can be
                    // put down to the pane in sight when it was made.
                    v->scrollRectToVisible(v->bounds());
                    settle();
                    const std::string where = tab + " tab" + (selected ? ", a shape selected, " : ", ") + pane->identifier();
                    // The tab is part of the key, so a pane found on two tabs counts twice, while
                    // the second pass over the same tab and pane adds nothing. The "Document/"
                    // check below relies on this form.
                    audited.insert(tab + "/" + pane->identifier());
                    testsupport::auditObjects(ax::windowObject(*gwc->window()), where, findings);
                    // This call of auditViews() is given no label, so its findings go into a set
                    // of their own first and get the tab and pane put in front before they are
                    // merged.
                    std::set<std::string> views;
                    testsupport::auditViews(*gwc->window()->contentView(), views);
                    for (const auto& f : views) findings.insert(where + ": " + f);
                }
        }
    }
    graph->close();
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
    // The drawing's own panes were among those audited.
    EXPECT_TRUE(std::any_of(audited.begin(), audited.end(), [](const std::string& p) { return p.rfind("Document/", 0) == 0; }))
        << testsupport::joined(audited);
    EXPECT_GT(audited.size(), 10u) << testsupport::joined(audited);
}

// The floating panels a document window opens: Colors, Fonts and Styles.
TEST_F(WindowAccessibility, EveryControlOfTheFloatingPanelsHasARoleAndAName) {
    select({shape});
    kit::ColorPanel::shared().orderFrontPanel();
    kit::FontPanel& fonts = *kit::FontManager::shared().fontPanel(true);
    fonts.orderFrontPanel();
    ZDStyleWidgetController& styles = ZDStyleWidgetController::shared();
    styles.panel().makeKeyAndOrderFront();
    settle();
    std::set<std::string> findings;
    // The casts give the braced list a single element type, which the loop needs: the color and
    // font panels have classes of their own.
    for (kit::Window* panel : {static_cast<kit::Window*>(&kit::ColorPanel::shared()), static_cast<kit::Window*>(&fonts),
                               &styles.panel()}) {
        // A panel that did not open, or has no accessible content, would yield no findings and
        // pass unseen; these two checks rule that out.
        ASSERT_TRUE(panel->isVisible());
        ASSERT_NE(ax::windowContent(*panel), 0u);
        testsupport::auditObjects(ax::windowObject(*panel), panel->title(), findings);
        testsupport::auditViews(*panel->contentView(), findings);
    }
    // Each page of the Colors panel's page pop-up, in both modes: its own pages and the added ones
    // (the pattern palette of the inspectors among them).
    kit::ColorPanel& colors = kit::ColorPanel::shared();
    // Installed before offeredPickerPages() is read below, so that the pattern palette can be
    // among the pages offered.
    ZDPatternColorPickerPage::install(true);
    // Each entry pairs a title for the report with a function that shows the page and tells
    // whether that worked. The two built-in pages report true in any case; an added page passes on
    // the result of setCurrentMode().
    std::vector<std::pair<std::string, std::function<bool()>>> pages = {
        {"Swatches", [&] { colors.setPage(kit::ColorPanel::Page::Swatches); return true; }},
        {"Patterns", [&] { colors.setPage(kit::ColorPanel::Page::Patterns); return true; }}};
    // The page's mode is copied into the function, so running it later does not depend on the
    // loop's pointer.
    for (kit::ColorPickerPage* added : colors.offeredPickerPages())
        pages.emplace_back(added->buttonToolTip(), [&colors, mode = added->currentMode()] {
            return colors.setCurrentMode(mode);
        });
    // Two entries are the panel's own, so a third proves that at least one added page is tested.
    // Three pages in two modes make six audits below.
    ASSERT_GT(pages.size(), 2u) << "no added page offered";
    for (auto mode : {kit::ColorPanel::Mode::RGB, kit::ColorPanel::Mode::HSB}) {
        colors.setMode(mode);
        for (const auto& [title, show] : pages) {
            ASSERT_TRUE(show()) << title;
            settle();
            const std::string where = "Colors, " + title + (mode == kit::ColorPanel::Mode::RGB ? " (RGB)" : " (HSB)");
            testsupport::auditObjects(ax::windowObject(colors), where, findings);
            testsupport::auditViews(*colors.contentView(), findings);
        }
    }
    // The panel is shared beyond this test, so it is put back on the Swatches page and not left on
    // the last added one.
    colors.setPage(kit::ColorPanel::Page::Swatches);
    // All three are closed again because audit() walks every top-level window: an open panel would
    // show up in the findings of later tests.
    for (kit::Window* panel : {static_cast<kit::Window*>(&kit::ColorPanel::shared()), static_cast<kit::Window*>(&fonts),
                               &styles.panel()})
        panel->orderOut();
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
}

// Help > Controls Gallery: one of each of the inspectors' own controls.
TEST_F(WindowAccessibility, EveryControlOfTheControlsGalleryHasARoleAndAName) {
    kit::Window& gallery = ZDControlsGallery::shared().window();
    gallery.makeKeyAndOrderFront();
    settle();
    ASSERT_NE(ax::windowContent(gallery), 0u);
    std::set<std::string> findings;
    testsupport::auditObjects(ax::windowObject(gallery), gallery.title(), findings);
    testsupport::auditViews(*gallery.contentView(), findings);
    // Each goes by the label that names it, not by one further along its row.
    std::map<std::string, std::string> names;
    // Walks the gallery depth first and keeps the label of the first view of each class. Later
    // views of the same class do not replace it. It is a std::function so that it can call itself.
    std::function<void(const kit::View&)> collect = [&](const kit::View& v) {
        for (const auto& s : v.subviews()) {
            // The spelling of typeid names differs between compilers, which does no harm: the
            // expectations below look names up with typeid too and never spell one out.
            const std::string kind = typeid(*s).name();
            if (!names.count(kind)) names[kind] = s->accessibilityLabel();
            collect(*s);
        }
    };
    collect(*gallery.contentView());
    gallery.orderOut();
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
    // Looking up a class the gallery does not hold creates an empty name, so a missing control
    // fails the comparison just as a wrongly named one does.
    EXPECT_EQ(names[typeid(EditableTitlePopUpButton).name()], "Editable title pop-up");
    EXPECT_EQ(names[typeid(RotationView).name()], "Rotation");
    EXPECT_EQ(names[typeid(ZDStyleShelfMatrix).name()], "Style shelf");
    // Searching backwards from position 0 tests for a prefix: "Colour #12" gives 0, while "My
    // Colour #12" gives npos. Only the start is fixed, since the rest depends on the swatch.
    EXPECT_EQ(names[typeid(ZDIColorSwatchButton).name()].rfind("Colour #", 0), 0u)
        << names[typeid(ZDIColorSwatchButton).name()];
}

TEST_F(WindowAccessibility, TheTextEditorOfTheCanvasIsNamedAndShown) {
    select({shape});
    GraphicView* view = wc->graphicView();
    ASSERT_TRUE(view->startEditingText(shape->textArea()));
    settle();
    const auto findings = audit();
    EXPECT_TRUE(findings.empty()) << testsupport::joined(findings);
    bool editor = false;
    const ax::ObjectId content = ax::windowContent(*wc->window());
    // Looks at the direct children of the window's content only, so the editor has to be offered
    // at that level. Role and value must match on the same object; "abc" is the text SetUp() gave
    // the shape.
    for (int i = 0; i < ax::childCount(content); ++i)
        if (ax::role(ax::child(content, i)) == "EditableText" && ax::value(ax::child(content, i)) == "abc") editor = true;
    EXPECT_TRUE(editor);
}

}  // namespace

namespace {
// Whether target is reached from object going down through shown objects.
bool reaches(ax::ObjectId object, ax::ObjectId target, int depth = 0) {
    // These tests come before the comparison, so an invisible target is not reached, nor is
    // anything below an invisible object, and a target of 0 never matches. The depth limit ends
    // the walk even if the tree should loop: depths 0 to 40 are visited, 41 is cut off.
    if (!object || depth > 40 || !ax::isValid(object) || ax::hasState(object, "invisible")) return false;
    if (object == target) return true;
    for (int i = 0, n = ax::childCount(object); i < n; ++i)
        if (reaches(ax::child(object, i), target, depth + 1)) return true;
    return false;
}
// The same walk as reaches(), with the same pruning and depth limit, but looking for an object by
// role and name. Both must match exactly on one object, and the starting object counts too.
bool hasShown(ax::ObjectId object, const std::string& role, const std::string& name, int depth = 0) {
    if (!object || depth > 40 || !ax::isValid(object) || ax::hasState(object, "invisible")) return false;
    if (ax::role(object) == role && ax::name(object) == name) return true;
    for (int i = 0, n = ax::childCount(object); i < n; ++i)
        if (hasShown(ax::child(object, i), role, name, depth + 1)) return true;
    return false;
}
}  // namespace

// The sidebar's Stencils and Selection views lie over its outline: the
// outline under them is out of sight, and a screen reader is not offered it
// (nor its rows) until it shows again.
TEST_F(WindowAccessibility, TheOutlineUnderTheSidebarsStencilsAndSelectionIsNotInTheTree) {
    ZDCanvasController* cc = wc->canvasController();
    ASSERT_NE(cc, nullptr);
    ZDCanvasOutlineView* outline = cc->canvasOutlineView();
    ASSERT_NE(outline, nullptr);
    const ax::ObjectId top = ax::windowObject(*wc->window());
    const std::string canvasRow = doc->canvas(0)->sheetTitle();
    settle();
    const ax::ObjectId outlineObject = ax::viewObject(*outline);
    // The checks below expect the outline to be absent. They mean something only if it can be
    // reached at first, so the test stops here if it cannot.
    ASSERT_TRUE(reaches(top, outlineObject)) << "the Layers outline is not in the tree to begin with";
    // The numbers are the values setViewType() takes; 0, used at the end of each round, brings the
    // outline back. A null shown means that no list is looked for in that view.
    const struct {
        int viewType;
        const char* what;
        const char* shown;  // a list the view laid over the outline shows, or none
    } cases[] = {{4, "Stencils", "Stencil Sources"}, {3, "Selection", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cc->setViewType(c.viewType);
        settle();
        EXPECT_TRUE(outline->isHiddenOrHasHiddenAncestor());
        // The view's object is asked for anew instead of reusing outlineObject, so the check
        // concerns whatever object stands for the outline now. Should that be 0, reaches() returns
        // false, as is expected here.
        EXPECT_FALSE(reaches(top, ax::viewObject(*outline))) << "the outline is offered under " << c.what;
        // Searched by role and title as well, so that a row still offered by some way other than
        // the outline's own object is caught. Either role would count as a canvas row.
        EXPECT_FALSE(hasShown(top, "TreeItem", canvasRow) || hasShown(top, "Cell", canvasRow))
            << "the canvas row '" << canvasRow << "' is offered under " << c.what;
        if (c.shown) {
            EXPECT_TRUE(hasShown(top, "List", c.shown)) << c.shown;
        }
        // Going back to the outline after each case checks that it returns, and lets the next case
        // start from a visible outline.
        cc->setViewType(0);
        settle();
        EXPECT_FALSE(outline->isHiddenOrHasHiddenAncestor());
        EXPECT_TRUE(reaches(top, ax::viewObject(*outline))) << "the outline does not come back after " << c.what;
    }
}
