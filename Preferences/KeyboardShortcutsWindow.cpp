// The Keyboard Shortcuts window's views: the set chooser and its rename
// field, the gear menu, the conflicts toggle, the search field and the
// outline of shortcuts with a recorder in each row; filtering and the
// outline's state around it.

#include "Preferences/KeyboardShortcutsWindowController.h"

#include <functional>

#include "Preferences/KeyboardShortcutText.h"
#include "Preferences/MenuKeyboardShortcut.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ContextButton.h"
#include "kit/Event.h"
#include "kit/Image.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/TableView.h"
#include "kit/Window.h"
#include "kit/WindowFocus.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "draw/TextLayout.h"

namespace {

// Builds the window's views and keeps the outline in step with the shortcut tree. The search text
// and the conflicts toggle both lead to updateFilter, which refills rows_ and rowPaths_ and
// reloads the outline; the outline then asks the data source methods for nodes and
// viewForTableColumn for cells. A key recorded in a cell goes straight to its shortcut, which is
// then saved. Outline items are plain pointers to tree nodes, so the tree must stay in place while
// rows are shown. Many methods may run before windowDidLoad has made the views, hence their null
// tests.
constexpr double kWidth = 600, kHeight = 520;

// The window's content: the row of the set's controls along its top stays
// there as the window is made shorter or taller (a small screen makes it
// shorter than it was laid out), the search field taking the width.
class ShortcutsContentView : public kit::View {
public:
    using kit::View::View;
    // Both members point at subviews that the view itself owns. They are empty until windowDidLoad
    // fills them, and a resize before that is left to the base class.
    std::vector<kit::View*> topRow;
    kit::View* widens = nullptr;
    // The vertical axis points up, so staying at the top means moving by the change in height:
    // when 520 shrinks to 420, a control at y 480 goes to 380 and is still 40 below the top edge.
    // The search field also takes the change in width but stops at 60: narrowing 600 to 480 would
    // turn its 164 into 44, so it gets 60.
    void resizeSubviewsWithOldSize(draw::Size oldSize) override {
        kit::View::resizeSubviewsWithOldSize(oldSize);
        const double dh = frame().size.height - oldSize.height, dw = frame().size.width - oldSize.width;
        for (kit::View* v : topRow) {
            draw::Rect f = v->frame();
            f.origin.y += dh;
            if (v == widens) f.size.width = std::max(60.0, f.size.width + dw);
            v->setFrame(f);
        }
    }
};

// Declared ahead because ShortcutCellView draws the mark, while the definition comes after the
// cell classes.
std::shared_ptr<const draw::Image> conflictImage(bool active);

// The shortcut column of a shortcut's row: the recorder, bound to the
// shortcut, after the warning mark when the shortcut has a warning (a key
// it shares in its context, a menu key without modifiers), menus and tools
// alike; the warning itself is the row's tool tip.
class ShortcutCellView : public kit::View, public kit::ShortcutRecorderDelegate {
public:
    // Room kept free at the left whether or not the mark shows, so recorders line up in all rows.
    // The mark spans 2 to 18 and the recorder starts at 20.
    static constexpr double MarkWidth = 20;

    // The recorder gets its first value before the delegate and the handler are attached, so this
    // filling cannot come back as if the user had recorded a key.
    ShortcutCellView(KeyboardShortcut* shortcut, kit::OutlineView* outline)
        : kit::View(draw::Rect(0, 0, 172, 22)), shortcut_(shortcut), outline_(outline) {
        auto recorder = std::make_unique<kit::ShortcutRecorder>(draw::Rect(MarkWidth, 1, 150, 20));
        recorder_ = addSubview(std::move(recorder));
        recorder_->setValue(shortcut_->shortcutRecorderSettings());
        recorder_->setDelegate(this);
        recorder_->setValueHandler([this](const kit::ShortcutRecorderValue& v) {
            // The recorder was filled with a value marked as the shortcut's own, and the shortcut
            // ignores values with that mark. Clearing it on a copy makes the recorded key count.
            kit::ShortcutRecorderValue recorded = v;
            recorded.fromShortcut = false;
            shortcut_->setShortcutRecorderSettings(recorded);
        });
        updateWarning();
    }
    // The row follows its shortcut when the key changes without it (a set
    // chosen, imported, deleted or brought back, a key set elsewhere);
    // a recording under way keeps what it shows.
    void update() {
        if (!recorder_->isRecording()) recorder_->setValue(shortcut_->shortcutRecorderSettings());
        updateWarning();
    }
    // The mark and the tool tip follow the shortcut's warning.
    void updateWarning() {
        const std::string warning = shortcut_->localizedWarning();
        // A repaint is needed just when the mark appears or goes. A change from one warning text
        // to another touches the tool tips alone.
        if (showsMark_ != !warning.empty()) setNeedsDisplay(true);
        showsMark_ = !warning.empty();
        setToolTip(warning);
        recorder_->setToolTip(warning);
    }
    // The recorder is a subview, so the base class destroys it after this class's part is gone.
    // Without the reset it could still call a delegate that no longer exists.
    ~ShortcutCellView() override { recorder_->setDelegate(nullptr); }
    bool isFlipped() const override { return true; }

    KeyboardShortcut* shortcut() const { return shortcut_; }
    kit::ShortcutRecorder* recorder() const { return recorder_; }
    bool showsWarningMark() const { return showsMark_; }

    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        if (!showsMark_) return;
        // The active triangle serves for every warning, also one that is no conflict, such as a
        // menu key without modifiers.
        if (auto mark = conflictImage(true)) ctx.drawImage(*mark, draw::Rect(2, 3, 16, 16));
    }

    // Tools take a key alone (they have no modifiers); menu keys need one
    // unless they are special keys.
    bool shortcutRecorderAllowsAnyFlags(kit::ShortcutRecorder&, int, unsigned) override {
        return dynamic_cast<ToolKeyboardShortcut*>(shortcut_) != nullptr;
    }

    void shortcutRecorderDidEndRecording(kit::ShortcutRecorder&) override {
        // Both pointers are copied first, so nothing after the change of focus reads a member of
        // this view. The focus moves before the save because window() needs the cell to be still
        // in its window.
        KeyboardShortcut* s = shortcut_;
        kit::OutlineView* outline = outline_;
        if (kit::Window* w = window(); w && outline) w->makeFirstResponder(outline);
        // Saving reloads the outline, which may replace this view: it runs last.
        s->save();
    }

private:
    // Not owned: the tree's node holds the shortcut, so a cell must not outlive the tree it was
    // made for.
    KeyboardShortcut* shortcut_;
    kit::OutlineView* outline_;
    kit::ShortcutRecorder* recorder_;
    bool showsMark_ = false;
};

// A line of text in a colour of its own (white in a selected row). The
// colour is asked for at each drawing, so system colours follow a light/dark
// switch while the row is shown.
class ColoredTextCell : public kit::TableCellView {
public:
    ColoredTextCell(const draw::Rect& frame, std::function<draw::Color()> color, double fontSize = 12)
        : kit::TableCellView(frame), color_(std::move(color)), fontSize_(fontSize) {}
    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        const std::string text = stringValue();
        if (text.empty()) return;
        draw::TextAttributes a = draw::AttributedString::defaultAttributes();
        a.font = isBold() ? draw::Font::boldSystemFont(fontSize_) : draw::Font::systemFont(fontSize_);
        a.foregroundColor = isSelected() ? draw::Color::whiteColor() : color_();
        draw::ParagraphStyle p;
        p.lineBreakMode = draw::LineBreakMode::TruncatingTail;
        a.paragraphStyle = p;
        // The text starts 2 points in and the width is 4 less than the cell, which leaves the same
        // margin on both sides. The floor of 1 keeps the layout width positive in a column
        // squeezed to almost nothing.
        draw::TextLayout layout(draw::AttributedString(text, a), std::max(1.0, bounds().size.width - 4));
        const double h = layout.usedRect().size.height;
        // Centres the line vertically: text 15 high in a cell 22 high starts at 3.5. Text taller
        // than the cell starts at 0 rather than above it.
        ctx.drawTextLayout(layout, {2, std::max(0.0, (bounds().size.height - h) / 2)});
    }

private:
    std::function<draw::Color()> color_;
    double fontSize_;
};

// The conflicts toggle's images: a filled warning triangle while shortcuts
// share keys ("active"), an empty grey one otherwise ("inactive").
std::shared_ptr<const draw::Image> conflictImage(bool active) {
    // One slot for each state, filled on first use and kept for the life of the process, so rows
    // and the toggle share the same two pictures.
    static std::shared_ptr<const draw::Image> images[2];
    auto& image = images[active ? 1 : 0];
    if (image) return image;
    auto drawing = kit::Image::fromDrawing(active ? "active" : "inactive", {16, 16},
                                           [active](draw::Context& c, const draw::Rect& r) {
        const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
        draw::BezierPath triangle;
        // The y axis points up in this drawing. In the 16 point box the tip lies at (8, 14.5) and
        // the base runs from 1 to 15 at height 1.5, which leaves room for the outline inside the
        // box.
        triangle.moveTo({x + w / 2, y + h - 1.5});
        triangle.lineTo({x + w - 1, y + 1.5});
        triangle.lineTo({x + 1, y + 1.5});
        triangle.closePath();
        c.setLineWidth(1.2);
        if (active) {
            c.fill(triangle, draw::Color::deviceRGB(0.96, 0.66, 0.08));
            c.stroke(triangle, draw::Color::deviceRGB(0.62, 0.36, 0.0));
        } else {
            c.stroke(triangle, draw::Color::deviceGray(0.6));
        }
        // The exclamation mark: a bar and a dot.
        const draw::Color ink = active ? draw::Color::blackColor() : draw::Color::deviceGray(0.6);
        // In the 16 point box the bar covers heights 6 to 11 and the dot 3.4 to 5. Both are 1.8
        // wide around the middle, from 7.1 to 8.9.
        c.fillRect(draw::Rect(x + w / 2 - 0.9, y + 6, 1.8, 5), ink);
        c.fillRect(draw::Rect(x + w / 2 - 0.9, y + 3.4, 1.8, 1.6), ink);
    });
    image = drawing->renderOwn({16, 16}, 2.0);
    return image;
}

}  // namespace

// Makes the window with an empty content view; windowDidLoad adds the controls. The content must
// be a ShortcutsContentView, since a plain view would fail the cast there and the top row would
// not follow a resize.
std::unique_ptr<kit::Window> KeyboardShortcutsWindowController::makeWindow() {
    auto w = std::make_unique<kit::Window>(draw::Rect(240, 160, kWidth, kHeight),
                                           kit::WindowStyle::Titled | kit::WindowStyle::Closable |
                                               kit::WindowStyle::Miniaturizable | kit::WindowStyle::Resizable);
    w->setTitle(ZDShortcutString("Keyboard Shortcuts"));
    w->setMinSize(draw::Size(480, 300));
    auto content = std::make_unique<ShortcutsContentView>(draw::Rect(0, 0, kWidth, kHeight));
    content->setAutoresizesSubviews(true);
    w->setContentView(std::move(content));
    return w;
}

// Makes the controls from left to right, then the outline, and fills them at the end. The view
// tree owns every control; the members keep plain pointers to them for the other methods.
void KeyboardShortcutsWindowController::windowDidLoad() {
    kit::WindowController::windowDidLoad();
    kit::View* content = window()->contentView();
    // Laid out for the content as it is now: a small screen may have made
    // the window shorter than it was made.
    const double width = content->frame().size.width > 0 ? content->frame().size.width : kWidth;
    // The baseline of the top row: a content height of 520 gives 480. The frames below are
    // measured from it.
    const double top = (content->frame().size.height > 0 ? content->frame().size.height : kHeight) - 40;

    auto chooser = std::make_unique<kit::PopUpButton>(draw::Rect(20, top, 230, 26));
    chooser_ = content->addSubview(std::move(chooser));
    chooser_->setAccessibilityTitle(ZDShortcutString("Shortcut set"));
    auto rename = std::make_unique<kit::TextField>(draw::Rect(20, top + 2, 230, 22));
    rename->setDelegate(this);
    rename->setAccessibilityTitle(ZDShortcutString("Shortcut set name"));
    // The field takes the same place as the chooser, x 20 and 230 wide, so it starts hidden.
    rename->setHidden(true);
    renameField_ = content->addSubview(std::move(rename));

    auto gear = std::make_unique<kit::ContextButton>(draw::Rect(256, top + 2, 30, 22));
    gear->setTitle("\u2699");
    gear->setToolTip(ZDShortcutString("Rename, delete, import and export sets of shortcuts"));
    // Left empty here: menuNeedsUpdate fills it, and tells it from other menus by this pointer.
    gearButtonMenu_ = std::make_shared<kit::Menu>("Shortcut Sets");
    gearButtonMenu_->setDelegate(this);
    gearButtonMenu_->setAutoenablesItems(false);
    gear->setContextMenu(gearButtonMenu_);
    gearButton_ = content->addSubview(std::move(gear));

    auto conflicts = std::make_unique<kit::Button>(draw::Rect(296, top + 1, 110, 24), ZDShortcutString("Conflicts"),
                                                   kit::ButtonType::Toggle);
    conflicts->setTarget(this);
    // The text must match a key of actionTable at the end of the file, as must the other selectors
    // used for targets here.
    conflicts->setAction(kit::Selector("toggleShortcutConflicts:"));
    conflicts->setToolTip(ZDShortcutString("Show only shortcuts that share a key"));
    conflicts->setImagePosition(kit::ImagePosition::ImageLeft);
    conflictsButton_ = content->addSubview(std::move(conflicts));

    // The width is what remains after the controls to the left, which end at 416, and a right
    // margin of 20: 164 in a window 600 wide.
    auto search = std::make_unique<kit::SearchField>(draw::Rect(416, top + 2, width - 436, 22));
    search->setPlaceholderString(ZDShortcutString("Search"));
    // Typing arrives through the delegate and the field's action through the target. Both end in
    // setSearchText, which drops a text it already has, so a double report does not filter twice.
    search->setDelegate(this);
    search->setTarget(this);
    search->setAction(kit::Selector("searchShortcuts:"));
    searchField_ = content->addSubview(std::move(search));

    // From here on a resize moves the row. The rename field is in the list although hidden, so it
    // still covers the chooser after the window has changed size.
    if (auto* shortcuts = dynamic_cast<ShortcutsContentView*>(content)) {
        shortcuts->topRow = {chooser_, renameField_, gearButton_, conflictsButton_, searchField_};
        shortcuts->widens = searchField_;
    }
    // With top at 480 the list reaches from 20 to 470, which leaves 10 points below the row of
    // controls.
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect(20, 20, width - 40, top - 30));
    scroll->setHasVerticalScroller(true);
    scroll->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    auto outline = std::make_unique<kit::OutlineView>(draw::Rect(0, 0, width - 40, top - 30));
    // The two columns add up to 60 less than the content width while the outline is 40 less, so 20
    // points stay free beside them. The identifiers "name" and "shortcut" are compared as text
    // further down; rename them in all places together.
    outline->addTableColumn({"name", ZDShortcutString("Command"), width - 240, false});
    outline->addTableColumn({"shortcut", ZDShortcutString("Shortcut"), 180, false});
    outline->setRowHeight(24);
    outline->setDataSource(this);
    outline->setDelegate(this);
    // Taken before the outline moves into the scroll view, after which the local pointer is empty.
    outline_ = outline.get();
    outline_->setAccessibilityTitle(ZDShortcutString("Shortcuts"));
    scroll->setDocumentView(std::move(outline));
    content->addSubview(std::move(scroll));

    // These calls need the controls made above. updateFilter comes last because it reloads the
    // outline, which asks this object for rows and cells.
    fillSetChooser();
    updateConflictsButton();
    updateFilter();
}

// ---- filtering ------------------------------------------------------------------------------

bool KeyboardShortcutsWindowController::isShowingConflicts() const {
    // The toggle is remembered apart from its effect. When the last conflict is gone this turns
    // false and the conflict filter lets go, though showingConflictsToggle_ stays set and takes
    // effect again with a new conflict.
    return showingConflictsToggle_ && controller_->conflictExists();
}

void KeyboardShortcutsWindowController::setSearchText(const std::string& text) {
    if (text == search_) return;
    // The selection is dropped while the outline still has the rows it refers to; updateFilter
    // replaces them.
    if (outline_) outline_->deselectAll();
    search_ = text;
    updateFilter();
}

void KeyboardShortcutsWindowController::setShowingConflicts(bool on) {
    if (on == showingConflictsToggle_) return;
    showingConflictsToggle_ = on;
    // The button comes first and the rows second, and both read the toggle stored just above.
    updateConflictsButton();
    updateFilter();
}

bool KeyboardShortcutsWindowController::matchesSearch(const KeyboardShortcut& s) const {
    // Both sides are lower-cased, so "ctrl+s" finds "Ctrl+S". The name, the desktop text and the
    // stored glyph form are searched, but not the names of the enclosing menus. An empty needle
    // would match everything, which is why collectLeaves tests for an empty search first.
    const std::string needle = ZDLowercaseString(search_);
    for (const std::string& hay : {s.name(), s.desktopShortcutString(), s.archiveString()})
        if (ZDLowercaseString(hay).find(needle) != std::string::npos) return true;
    return false;
}

// Walks the tree depth first, so matches keep the tree's order. The prefix grows by a group's name
// and the separator at each level: "Save" inside "File" gets a path of "File", the separator and
// "Save". The collected pointers refer to the tree's own nodes.
void KeyboardShortcutsWindowController::collectLeaves(const KeyboardShortcutTree& nodes, const std::string& prefix,
                                                      std::vector<const KeyboardShortcutNode*>& out) {
    for (const auto& n : nodes) {
        if (n.shortcut) {
            const KeyboardShortcut& s = *n.shortcut;
            const bool conflict = isShowingConflicts() && s.hasConflictsInContext();
            const bool found = !search_.empty() && matchesSearch(s);
            // Either reason is enough: with the toggle on and a search text present, the list
            // holds the conflicts and the matches together, not their overlap.
            if (conflict || found) {
                out.push_back(&n);
                rowPaths_[&n] = prefix + n.name;
            }
        } else {
            // A group adds no row of its own, so one without matches leaves no trace in the
            // filtered list.
            collectLeaves(n.children, prefix + n.name + MenuKeyboardShortcut::PathSeparator, out);
        }
    }
}

// Rebuilds the rows, and keeps the unfiltered view's state across a filter. Going from unfiltered
// to filtered saves the scroll position and the collapsed groups; going back restores them; a
// change from one filter to another, such as one more letter typed, leaves the saved state alone.
void KeyboardShortcutsWindowController::updateFilter() {
    const bool filtered = hasEffectiveFilter();
    kit::ScrollView* scroll = outline_ ? outline_->enclosingScrollView() : nullptr;
    if (filtered && !wasFiltered_ && scroll) {
        // Read before the rows change, because the reload below alters the outline's content and
        // with it the position.
        savedScrollPosition_ = scroll->documentVisibleRect().origin.y;
        savedCollapsed_ = collapsed_;
    }
    rows_.clear();
    // Paths exist just for filtered rows. Unfiltered, the map stays empty and the cells fall back
    // to the node's own name.
    rowPaths_.clear();
    if (filtered) {
        // The TOOLS and MENUS groups are no part of a path.
        for (const auto& group : controller_->shortcuts()) collectLeaves(group.children, "", rows_);
    } else {
        // The top groups are enough here; the outline reaches what is below them through
        // childOfItem.
        for (const auto& n : controller_->shortcuts()) rows_.push_back(&n);
    }
    reloadOutline();
    // The matches from the top (the unfiltered position may lie past their end).
    if (filtered && scroll) scroll->contentView()->scrollToPoint(draw::Point(0, 0));
    if (outline_ && !filtered && wasFiltered_) {
        // The flag keeps these calls out of itemDidCollapse, which would otherwise insert into the
        // very set the loop walks.
        reloading_ = true;
        collapsed_ = savedCollapsed_;
        for (const KeyboardShortcutNode* n : collapsed_) outline_->collapseItem(n);
        reloading_ = false;
        // Scrolled after the groups are collapsed again, since the saved position was measured
        // with them closed.
        if (scroll) scroll->contentView()->scrollToPoint(draw::Point(0, savedScrollPosition_));
    }
    // Stored last: the tests above compare the new state with the one before this call.
    wasFiltered_ = filtered;
}

// Expects rows_ to be filled already, because reloadData makes the outline ask for them again.
void KeyboardShortcutsWindowController::reloadOutline() {
    if (!outline_) return;
    // Opening the groups would otherwise reach itemDidExpand, which erases them from collapsed_,
    // and the loop that closes the user's groups again would find nothing left.
    reloading_ = true;
    outline_->reloadData();
    // Every group open; the user's collapsed groups come back when the filter ends.
    for (const KeyboardShortcutNode* n : rows_)
        if (!n->isLeaf()) outline_->expandItem(n, true);
    if (!hasEffectiveFilter())
        for (const KeyboardShortcutNode* n : collapsed_) outline_->collapseItem(n);
    reloading_ = false;
    outline_->setNeedsDisplay();
}

void KeyboardShortcutsWindowController::updateConflictsButton() {
    if (!conflictsButton_) return;
    const bool exists = controller_->conflictExists();
    // The button can be used while conflicts exist or the toggle is set. Its state shows the
    // filter in effect and its image whether conflicts exist: with the toggle set but no conflict
    // left, it is enabled, off and grey.
    conflictsButton_->setEnabled(exists || showingConflictsToggle_);
    conflictsButton_->setState(isShowingConflicts() ? kit::ControlState::On : kit::ControlState::Off);
    conflictsButton_->setImage(conflictImage(exists));
}

std::string KeyboardShortcutsWindowController::conflictButtonImageName() const {
    return controller_->conflictExists() ? "active" : "inactive";
}

// The help line under the rows is a node of its own, outside the tree and rows_. It is made on the
// first request and kept, so the outline gets the same pointer each time and isFooterItem can
// recognise it. Its blank shortcut is given no context here.
const KeyboardShortcutNode* KeyboardShortcutsWindowController::footerItem() {
    if (!footer_) {
        footer_ = std::make_unique<KeyboardShortcutNode>();
        footer_->shortcut = std::make_shared<KeyboardShortcut>();
    }
    return footer_.get();
}

void KeyboardShortcutsWindowController::updateShownRows() {
    if (!outline_) return;
    const long column = outline_->columnWithIdentifier("shortcut");
    // Passing false asks for views that exist already and makes no new ones; a row without a view
    // reads its shortcut when its cell is constructed. Updating in place, rather than reloading,
    // spares a recording in progress.
    for (long row = 0; row < outline_->numberOfRows(); ++row)
        if (auto* cell = dynamic_cast<ShortcutCellView*>(outline_->viewAtColumn(column, row, false))) cell->update();
}

// Unlike updateShownRows it passes true, so rows scrolled out of sight get a cell and can be asked
// too. Group rows and the footer have cells of another type and are skipped. A shortcut with no
// row, being filtered out or in a closed group, gives false.
bool KeyboardShortcutsWindowController::showsWarningMarkForShortcut(const KeyboardShortcut* shortcut) const {
    if (!outline_) return false;
    const long column = outline_->columnWithIdentifier("shortcut");
    for (long row = 0; row < outline_->numberOfRows(); ++row) {
        auto* cell = dynamic_cast<ShortcutCellView*>(outline_->viewAtColumn(column, row, true));
        if (cell && cell->shortcut() == shortcut) return cell->showsWarningMark();
    }
    return false;
}

// Searches like showsWarningMarkForShortcut and gives null for a shortcut without a row. The
// recorder belongs to its cell, so don't keep the pointer across a reload.
kit::ShortcutRecorder* KeyboardShortcutsWindowController::recorderForShortcut(const KeyboardShortcut* shortcut) const {
    if (!outline_) return nullptr;
    const long column = outline_->columnWithIdentifier("shortcut");
    for (long row = 0; row < outline_->numberOfRows(); ++row) {
        auto* cell = dynamic_cast<ShortcutCellView*>(outline_->viewAtColumn(column, row, true));
        if (cell && cell->shortcut() == shortcut) return cell->recorder();
    }
    return nullptr;
}

// ---- outline --------------------------------------------------------------------------------

long KeyboardShortcutsWindowController::numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) {
    // No item stands for the root. When a filter matches nothing, rows_ is empty and the count is
    // 1, so the help line still shows.
    if (!item) return long(rows_.size()) + 1;  // the footer last
    return long(static_cast<const KeyboardShortcutNode*>(item)->children.size());
}

kit::OutlineItem KeyboardShortcutsWindowController::childOfItem(kit::OutlineView&, long index, kit::OutlineItem item) {
    // The index just past rows_ is the footer: with two groups, 0 and 1 are the groups and 2 is
    // the help line.
    if (!item) return index < long(rows_.size()) ? rows_[std::size_t(index)] : footerItem();
    // The address of an element in the node's own vector serves as the item. Adding or removing
    // children would move the elements and leave the outline with stale items until it is
    // reloaded.
    return &static_cast<const KeyboardShortcutNode*>(item)->children[std::size_t(index)];
}

bool KeyboardShortcutsWindowController::isItemExpandable(kit::OutlineView&, kit::OutlineItem item) {
    return item && !static_cast<const KeyboardShortcutNode*>(item)->children.empty();
}

fnd::Value KeyboardShortcutsWindowController::objectValueForTableColumn(kit::OutlineView&, const kit::TableColumn*,
                                                                        kit::OutlineItem item) {
    // The column is ignored; what a row shows is decided by viewForTableColumn.
    return fnd::Value(static_cast<const KeyboardShortcutNode*>(item)->name);
}

bool KeyboardShortcutsWindowController::isGroupItem(kit::OutlineView&, kit::OutlineItem item) {
    const auto* node = static_cast<const KeyboardShortcutNode*>(item);
    if (node->isLeaf()) return false;
    // Group rows are the top nodes of the tree, found by address. A submenu further down has
    // children too but is drawn as an ordinary row.
    for (const auto& n : controller_->shortcuts())
        if (&n == node) return true;
    return false;
}

// Gives one of three cells: the help text for the footer, a recorder for a shortcut's second
// column, and coloured text for the rest. The footer is tested first because its node carries a
// shortcut too and must not get a recorder.
std::unique_ptr<kit::View> KeyboardShortcutsWindowController::viewForTableColumn(kit::OutlineView& outline,
                                                                                 const kit::TableColumn* column,
                                                                                 kit::OutlineItem item) {
    const auto* node = static_cast<const KeyboardShortcutNode*>(item);
    // The column may be null; the cell is then 400 wide and is treated as the name column below.
    const draw::Rect frame(0, 0, column ? column->width : 400, 22);
    if (isFooterItem(item)) {
        // A line of help; nothing to record.
        auto cell = std::make_unique<ColoredTextCell>(frame, [] { return draw::Color::secondaryLabelColor(); }, 11);
        const bool name = !column || column->identifier == "name";
        cell->setObjectValue(fnd::Value(name ? ZDShortcutString("Click a shortcut, then press the new keys.")
                                             : ZDShortcutString("Backspace clears it")));
        cell->setToolTip(ZDShortcutString("Escape cancels a recording. Commands in grey are not in the menus now."));
        return cell;
    }
    if (node->isLeaf() && column && column->identifier == "shortcut") {
        auto cell = std::make_unique<ShortcutCellView>(node->shortcut.get(), &outline);
        // Screen readers name the recorder by its command.
        const auto path = rowPaths_.find(node);
        // In a filtered list the full path tells apart commands that have the same name in
        // different menus.
        cell->recorder()->setAccessibilityTitle(path != rowPaths_.end() ? path->second : node->name);
        return cell;
    }
    // Commands that are not in the menus now (hidden items) in the disabled colour.
    const KeyboardShortcut* shortcut = node->isLeaf() ? node->shortcut.get() : nullptr;
    // The plain pointer is captured and asked at each drawing, so the text turns grey or back
    // without a new cell. It relies on the tree keeping the shortcut for as long as the cell
    // lives.
    auto cell = std::make_unique<ColoredTextCell>(frame, [shortcut] {
        return shortcut ? shortcut->textColor() : draw::Color::labelColor();
    });
    // Any other column of a group row keeps an empty text, for which ColoredTextCell draws
    // nothing.
    if (!column || column->identifier == "name") {
        const auto path = rowPaths_.find(node);
        cell->setObjectValue(fnd::Value(path != rowPaths_.end() ? path->second : node->name));
    }
    cell->setBold(!node->isLeaf());
    return cell;
}

void KeyboardShortcutsWindowController::itemDidExpand(kit::OutlineView&, kit::OutlineItem item) {
    // collapsed_ records what the user does in the unfiltered list. Changes made by a reload or
    // during a filter are passed over, or they would overwrite that choice.
    if (reloading_ || hasEffectiveFilter()) return;
    collapsed_.erase(static_cast<const KeyboardShortcutNode*>(item));
}

void KeyboardShortcutsWindowController::itemDidCollapse(kit::OutlineView&, kit::OutlineItem item) {
    // The same condition as in itemDidExpand, so that the two keep collapsed_ in balance.
    if (reloading_ || hasEffectiveFilter()) return;
    collapsed_.insert(static_cast<const KeyboardShortcutNode*>(item));
}

// ---- fields and the window ------------------------------------------------------------------

void KeyboardShortcutsWindowController::controlTextDidChange(kit::TextField& field) {
    // Typing in the rename field is not acted on here; that name is taken when its editing ends.
    if (&field == searchField_) setSearchText(field.stringValue());
}

void KeyboardShortcutsWindowController::controlTextDidEndEditing(kit::TextField& field, int) {
    // The delegate serves the search field as well, and editing can end when no rename is under
    // way; both cases are passed over.
    if (&field != renameField_ || !renaming_) return;
    // The field ends its editing before the window tells it resigns key:
    // renaming interrupted so comes back when the window is key again.
    if (kit::Window* w = field.window(); w && kit::isLosingFocus(*w)) editingOnWindowResign_ = true;
    stopRenamingCustomShortcut(true);
}

bool KeyboardShortcutsWindowController::controlTextViewDoCommandBySelector(kit::Control& control, kit::Responder*,
                                                                         kit::Selector command) {
    // False hands the command back for the usual handling, so Escape in the search field and other
    // keys in the rename field work as they normally do.
    if (&control != renameField_ || !renaming_ || command != kit::Selector("cancelOperation:")) return false;
    // Escape is the one ending in this file that passes false; the end of editing, closing and the
    // loss of key status pass true.
    stopRenamingCustomShortcut(false);
    // The keys go back to the outline, so the next Escape closes the window.
    if (kit::Window* w = window(); w && outline_) w->makeFirstResponder(outline_);
    return true;
}

void KeyboardShortcutsWindowController::windowWillClose(kit::Window&) {
    if (renaming_) {
        // Closing counts as an interruption, as losing key status does: the flag makes
        // windowDidBecomeKey take up the rename when the window is shown again.
        editingOnWindowResign_ = true;
        stopRenamingCustomShortcut(true);
    }
}

void KeyboardShortcutsWindowController::windowDidResignKey(kit::Window&) {
    // Catches a rename that is still open at this point; one already ended through
    // controlTextDidEndEditing has set the flag there.
    if (renaming_) {
        editingOnWindowResign_ = true;
        stopRenamingCustomShortcut(true);
    }
}

void KeyboardShortcutsWindowController::windowDidBecomeKey(kit::Window&) {
    if (editingOnWindowResign_) startRenamingCustomShortcut();
}

// ---- actions --------------------------------------------------------------------------------

void KeyboardShortcutsWindowController::selectShortcutsAction(kit::Object* sender) {
    // The sender may be a menu item or something else, such as the chooser itself; in the second
    // case the chooser's selected item is used.
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item && chooser_) item = chooser_->selectedItem();
    if (!item) return;
    // The pointer form of any_cast gives null instead of throwing when an item carries no string,
    // so an item that stands for no set does nothing.
    if (const auto* name = std::any_cast<std::string>(&item->representedObject())) selectShortcuts(*name);
}

void KeyboardShortcutsWindowController::showShortcutSetGearMenuAction(kit::Object*) {
    if (gearButton_) gearButton_->showContextMenu();
}

// Refills the existing menu rather than replacing it, because the gear button holds this very
// object. gearMenu builds a fresh list each time, and title, action and target are carried over
// from it; a further property would need its own line here.
void KeyboardShortcutsWindowController::menuNeedsUpdate(kit::Menu& menu) {
    if (&menu != gearButtonMenu_.get()) return;
    menu.removeAllItems();
    auto fresh = gearMenu();
    for (const auto& item : fresh->items()) {
        if (item->isSeparatorItem()) {
            menu.addSeparator();
            continue;
        }
        kit::MenuItem* copy = menu.addItem(item->title(), item->action());
        copy->setTarget(item->target());
    }
}

void KeyboardShortcutsWindowController::toggleShortcutConflictsAction(kit::Object* sender) {
    auto* button = dynamic_cast<kit::Button*>(sender);
    // A button has already changed its state when its action arrives, so that state is taken as it
    // is. Any other sender has no state to read and flips the toggle.
    setShowingConflicts(button ? button->state() == kit::ControlState::On : !showingConflictsToggle_);
}

void KeyboardShortcutsWindowController::searchAction(kit::Object* sender) {
    if (auto* field = dynamic_cast<kit::TextField*>(sender)) setSearchText(field->stringValue());
}

void KeyboardShortcutsWindowController::undoAction(kit::Object*) {
    if (undo_.canUndo()) undo_.undo();
}

bool KeyboardShortcutsWindowController::validateMenuItem(kit::MenuItem& item) {
    // Renaming follows the same rule as deleting, so the two commands are enabled and disabled
    // together.
    if (item.action() == kit::Selector("deleteCustomShortcuts:") ||
        item.action() == kit::Selector("startRenamingCustomShortcut:"))
        return validateDeleteCustomShortcuts();
    if (item.action() == kit::Selector("undoShortcutSets:")) return undo_.canUndo();
    return kit::WindowController::validateMenuItem(item);
}

const kit::ActionTable& KeyboardShortcutsWindowController::actionTable() const {
    using C = KeyboardShortcutsWindowController;
    // Built once, on first use, on top of the base class's table, so inherited actions keep
    // working. Selectors set in windowDidLoad and in validateMenuItem have to be spelled exactly
    // like these keys, colon included.
    static const kit::ActionTable table = kit::ActionTable::of<C>(
        kit::WindowController::actionTable(),
        {{"selectShortcuts:", &C::selectShortcutsAction},
         {"showShortcutSetGearMenu:", &C::showShortcutSetGearMenuAction},
         {"startRenamingCustomShortcut:", &C::startRenamingAction},
         {"deleteCustomShortcuts:", &C::deleteCustomShortcutsAction},
         {"importShortcuts:", &C::importShortcutsAction},
         {"exportShortcuts:", &C::exportShortcutsAction},
         {"undoShortcutSets:", &C::undoAction},
         {"toggleShortcutConflicts:", &C::toggleShortcutConflictsAction},
         {"searchShortcuts:", &C::searchAction}});
    return table;
}
