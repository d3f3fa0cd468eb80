#include "inspectors.subproj/controls/ZDNotesAddButtonCell.h"
#include "inspectors.subproj/canvas/ZDINotes.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/controls/ZDNotesTextView.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Window.h"

// A const at namespace scope would be private to this file; the extern declaration in the header
// is what lets other files link to it.
const char* const dravelMixedString = "__*DRAVEL MIXED VALUE*__";

namespace {

std::string localized(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

// Keys in case-insensitive order (equal ones keep the map's order); each
// key is lowered once, not at every comparison.
std::vector<std::string> sortedKeysOf(const fnd::Dictionary& d) {
    // Without capitals the dictionary's own order is already that order.
    const bool capitals = std::any_of(d.begin(), d.end(), [](const auto& e) {
        return std::any_of(e.first.begin(), e.first.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    });
    // The lowered copies and the sort are skipped here, so a refresh over all-lowercase keys costs
    // one pass and one copy of the keys.
    if (!capitals) {
        std::vector<std::string> keys;
        keys.reserve(d.size());
        for (const auto& [k, v] : d) keys.push_back(k);
        return keys;
    }
    // Pairs the lowered key with a pointer to the original one in the dictionary, so the result
    // keeps the user's capitals: "Zoo" and "apple" come out as "apple", "Zoo". The pointers hold
    // only while d is unchanged, which covers this function.
    std::vector<std::pair<std::string, const std::string*>> lowered;
    lowered.reserve(d.size());
    for (const auto& [k, v] : d) {
        std::string l = k;
        // The cast matters for bytes above 127: std::tolower is undefined for negative values
        // other than EOF, and a plain char may be signed.
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lowered.emplace_back(std::move(l), &k);
    }
    std::stable_sort(lowered.begin(), lowered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> keys;
    keys.reserve(lowered.size());
    for (const auto& [l, k] : lowered) keys.push_back(*k);
    return keys;
}

// Built on first use and shared afterwards. Callers recognise a differing value by comparing with
// it, so the marker lives in common_ and uncommon_ and has to be turned into display text by
// rowText.
const fnd::Value& mixed() {
    static const fnd::Value m{std::string(dravelMixedString)};
    return m;
}

}  // namespace

ZDINotes::ZDINotes(const fnd::Value& dictionary) : ZDDisclosableInspector(dictionary) {
    setGraphicInspectorFilter(SelectedGraphicsWithoutGroupContents);
    // These names must match the strings given to setAction in makeView and viewForTableColumn.
    // The lambdas capture this, so the controls must stop pointing at actions_ before the pane
    // goes; the destructor sees to that.
    actions_.addAction("addButtonAction:", [this](kit::Object*) { addButtonAction(); });
    actions_.addAction("removeButtonAction:", [this](kit::Object* sender) { removeButtonAction(sender); });
    actions_.addAction("nameFieldAction:", [this](kit::Object*) { nameFieldAction(); });
}

std::string ZDINotes::displayName() const {
    // A non-empty label in the pane's dictionary wins over the built-in titles and is shown as it
    // stands, not localized.
    const std::string label = dictionary()["label"].stringValue();
    if (!label.empty()) return label;
    return localized(inspectorType() == CanvasPane ? "Canvas Notes and Data" : "Notes and Data");
}

ZDINotes::~ZDINotes() {
    // Views destroyed with their window are no longer ours to touch; views
    // that outlive the pane send it nothing.
    if (!isViewLoaded()) return;
    // The controls target actions_, a member that dies with the pane, so their targets are cleared
    // while it still exists.
    for (kit::Control* c : subControlsForView(contentView())) c->setTarget(nullptr);
    if (notesView_) notesView_->setDelegate(nullptr);
    if (split_) split_->setDelegate(nullptr);
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
        table_->setNotesDelegate(nullptr);
    }
}

// Builds the view tree and hands the root to the caller. The pane keeps plain pointers to the
// parts it refreshes later; the tree owns them, so those pointers are valid only as long as the
// views are.
std::unique_ptr<kit::View> ZDINotes::makeView(ZDINotes& pane) {
    const double W = 296;
    auto root = std::make_unique<ZDPaneBodyView>(draw::Rect{0, 0, W, 300});
    root->addSubview(kit::TextField::labelWithString({10, 10, 50, 20}, localized("Name:")));
    auto name = std::make_unique<kit::TextField>(draw::Rect{64, 8, W - 74, 24});
    name->setTarget(&pane.actions_);
    name->setAction("nameFieldAction:");
    // A name typed and left by a click elsewhere is kept, not dropped.
    name->setSendsActionOnEndEditing(true);
    pane.nameField_ = root->addSubview(std::move(name));
    pane.notesLabel_ = root->addSubview(kit::TextField::labelWithString({10, 38, 100, 18}, localized("Notes")));
    // Notes above the divider, the data's label and table below it.
    constexpr double NotesHeight = 90, DataHeight = 116;
    auto split = std::make_unique<kit::SplitView>(draw::Rect{10, 58, W - 20, NotesHeight + DataHeight});
    split->setVertical(false);
    split->setDividerStyle(kit::SplitViewDividerStyle::Thick);
    // The height is set again because the divider's thickness is known only after its style is
    // chosen. The split view then holds exactly 90 points of notes, the divider and 116 points of
    // data.
    split->setFrameSize({W - 20, NotesHeight + split->dividerThickness() + DataHeight});
    split->setDelegate(&pane);
    pane.split_ = root->addSubview(std::move(split));
    auto notes = std::make_unique<ZDNotesTextView>(draw::Rect{0, 0, W - 20, NotesHeight});
    notes->setDelegate(&pane);
    notes->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    // The cast is sound because the pane just added was made as a ZDNotesTextView one step
    // earlier.
    pane.notesView_ = static_cast<ZDNotesTextView*>(pane.split_->addPane(std::move(notes), NotesHeight));
    kit::View* data = pane.split_->addPane(std::make_unique<ZDPaneBodyView>(draw::Rect{0, 0, W - 20, DataHeight}),
                                           DataHeight);
    pane.dataLabel_ = data->addSubview(kit::TextField::labelWithString({0, 4, 100, 18}, localized("Data")));
    auto table = std::make_unique<ZDNotesTable>(draw::Rect{0, 24, W - 20, DataHeight - 24});
    table->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    table->addTableColumn({"key", localized("Key"), 120, true});
    table->addTableColumn({"value", localized("Value"), W - 150, true});
    table->setDataSource(&pane);
    table->setDelegate(&pane);
    table->setNotesDelegate(&pane);
    pane.table_ = data->addSubview(std::move(table));
    // Placed from the split view's real bottom edge, so the buttons move down with the divider's
    // thickness. The split view starts at 58, so with a thickness of t the buttons start at 58 +
    // 206 + t + 4.
    const draw::Rect addFrame{10, pane.split_->frame().maxY() + 4, 28, 22};
    // Added before the button of the same frame, so the button lies on top of it.
    pane.addFrame_ = root->addSubview(std::make_unique<ZDNotesAddButtonCell>(addFrame));
    auto add = std::make_unique<kit::Button>(addFrame, "+");
    add->setTarget(&pane.actions_);
    add->setAction("addButtonAction:");
    pane.add_ = root->addSubview(std::move(add));
    auto remove = std::make_unique<kit::Button>(draw::Rect{42, addFrame.origin.y, 28, 22}, "−");
    remove->setTarget(&pane.actions_);
    remove->setAction("removeButtonAction:");
    pane.remove_ = root->addSubview(std::move(remove));
    return root;
}

// ---- refresh

const fnd::Dictionary* ZDINotes::dataOf(const Graphic& g) {
    // Data that did not read as a dictionary counts as none.
    return g.userData().isDictionary() ? &g.userData().dictionaryValue() : nullptr;
}

// False for an empty list too, so callers need no separate test for "nothing inspected".
bool ZDINotes::anyUnlocked() const {
    return std::any_of(savedGraphics_.begin(), savedGraphics_.end(), [](const auto& g) { return !g->isLocked(); });
}

// The order counts: the four steps read savedGraphics_, and the buttons also depend on the key
// lists that updateMetaData rebuilds.
void ZDINotes::update() {
    auto editable = workingGraphics();
    // An unchanged list is left in place rather than replaced by an equal one.
    if (editable != savedGraphics_) savedGraphics_ = std::move(editable);
    updateNotes();
    updateMetaData();
    updateAddRemoveButtons();
    updateName();
}

// Compares the notes of the unlocked graphics with those of the first one and stops at the first
// difference. No unlocked graphic leaves the view empty and not editable.
void ZDINotes::updateNotes() {
    // Stands in for graphics without notes, which makes missing and empty notes equal. It is
    // declared outside the loop because first may keep its address until the end of the method.
    const draw::AttributedString empty;
    const draw::AttributedString* first = nullptr;
    bool isMixed = false;
    for (const auto& g : savedGraphics_) {
        if (g->isLocked()) continue;
        const draw::AttributedString& n = g->notes() ? *g->notes() : empty;
        if (!first) first = &n;
        else if (!(n == *first)) {
            isMixed = true;
            break;
        }
    }
    notesMixed_ = isMixed;
    if (!notesView_) return;
    // The text being typed is not replaced.
    if (isEditing_) return;
    if (!first) {
        notesView_->setString("");
        notesView_->setEditable(false);
    } else if (isMixed) {
        notesView_->setString(localized("<MIXED NOTES>"));
        notesView_->setEditable(true);
    } else {
        // Shown in the control text colour, which follows the appearance:
        // notes written in black stay readable on a dark pane.
        draw::AttributedString shown = *first;
        // Only the local copy is recoloured; the graphic's own notes are not touched by a refresh.
        // Empty text has no range to colour.
        if (shown.length()) shown.setForegroundColor(draw::Color::controlTextColor(), {0, shown.length()});
        // Notes already shown leave the view, the labels and the table as they are.
        if (notesView_->attributedString() == shown && notesView_->isEditable()) return;
        notesView_->setAttributedString(shown);
        notesView_->setEditable(true);
    }
    notesView_->setNeedsDisplay(true);
    const bool enabled = first != nullptr;
    if (notesLabel_) notesLabel_->setEnabled(enabled);
    if (dataLabel_) dataLabel_->setEnabled(enabled);
}

// Splits the string values of the unlocked graphics into shared and partly shared keys, one
// graphic at a time. Take {a:1, b:2}, then {a:3, c:4}: a stays shared but becomes mixed, b moves
// to the uncommon keys with 2, and c joins them with 4. A third graphic {b:5} moves a over, still
// mixed, and turns b into mixed.
void ZDINotes::updateMetaData() {
    common_.clear();
    uncommon_.clear();
    bool first = true;
    for (const auto& g : savedGraphics_) {
        if (g->isLocked()) continue;
        const fnd::Dictionary* d = dataOf(*g);
        if (first) {
            first = false;
            // The first unlocked graphic seeds the shared keys. If it has no dictionary, common_
            // stays empty and can never fill, because later graphics only take keys out of it.
            if (d)
                for (const auto& [k, v] : *d)
                    if (v.isString()) common_[k] = v;
            continue;
        }
        // Keys this graphic lacks are no longer shared.
        for (auto it = common_.begin(); it != common_.end();) {
            auto found = d ? d->find(it->first) : fnd::Dictionary::const_iterator();
            const bool has = d && found != d->end() && found->second.isString();
            if (has) {
                ++it;
                continue;
            }
            auto other = uncommon_.find(it->first);
            if (other == uncommon_.end()) uncommon_.emplace(it->first, it->second);
            else if (other->second != it->second) other->second = mixed();
            // erase returns the next valid iterator; advancing the erased one would be undefined.
            it = common_.erase(it);
        }
        if (!d) continue;
        for (const auto& [k, v] : *d) {
            if (!v.isString()) continue;  // a value of the wrong kind shows as absent
            if (auto c = common_.find(k); c != common_.end()) {
                if (c->second != v) c->second = mixed();
                continue;
            }
            auto other = uncommon_.find(k);
            // A key not in common_ is missing from at least one earlier unlocked graphic, so it
            // can only be uncommon, even when later graphics all have it.
            if (other == uncommon_.end()) uncommon_.emplace(k, v);
            else if (other->second != mixed() && other->second != v) other->second = mixed();
        }
    }
    // The lists are rebuilt before the reload, since the table's callbacks read them.
    sortedKeys_ = sortedKeysOf(common_);
    uncommonSortedKeys_ = sortedKeysOf(uncommon_);
    if (table_) {
        table_->reloadData();
    }
}

void ZDINotes::updateAddRemoveButtons() {
    if (add_) add_->setEnabled(anyUnlocked());
    // The sum binds tighter than &&, so this reads: something is unlocked, and at least one of the
    // two key lists is not empty.
    if (remove_) remove_->setEnabled(anyUnlocked() && !sortedKeys_.empty() + !uncommonSortedKeys_.empty());
}

void ZDINotes::updateName() {
    // The refresh has just taken the editable graphics.
    const auto& graphics = savedGraphics_;
    std::string name;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const Graphic& g = *graphics[i];
        const ZDModel* named = canvasNamedBy(g);
        if (i == 0) name = named ? named->sheetTitle() : g.graphicName();
        else if (g.graphicName() != name) name = "--";
    }
    if (!nameField_) return;
    nameField_->setEnabled(!graphics.empty());
    // A name being typed is kept; a refresh in the middle of an edit would otherwise replace it.
    if (!nameField_->isEditing()) nameField_->setStringValue(name);
}

// ---- rows

long ZDINotes::numberOfRowsInTableView(kit::TableView&) {
    return long(sortedKeys_.size() + uncommonSortedKeys_.size()) + (hasGhostRow() ? 1 : 0);
}

// Rows run through the shared keys, the uncommon ones and the ghost row. With two shared keys and
// one uncommon key, rows 0 and 1 are shared, 2 is uncommon, and 3 is the ghost row with its
// placeholders. Rows outside that range give an empty string, so a stale index does no harm.
std::string ZDINotes::rowText(long row, int column) const {
    const long common = long(sortedKeys_.size()), all = common + long(uncommonSortedKeys_.size());
    if (row < 0) return {};
    if (row >= all) return row == all && hasGhostRow() ? localized(column == 0 ? "<key>" : "<data>") : std::string();
    const std::string& key = row < common ? sortedKeys_[std::size_t(row)] : uncommonSortedKeys_[std::size_t(row - common)];
    if (column == 0) return key;
    // at() cannot fail while the lists match the dictionaries, because sortedKeys_ and
    // uncommonSortedKeys_ are built from these very keys.
    const fnd::Value& v = row < common ? common_.at(key) : uncommon_.at(key);
    return v == mixed() ? localized("<MIXED VALUES>") : v.stringValue();
}

fnd::Value ZDINotes::objectValueForTableColumn(kit::TableView&, const kit::TableColumn* column, long row) {
    return fnd::Value(rowText(row, column && column->identifier == "key" ? 0 : 1));
}

void ZDINotes::selectionDidChange(kit::TableView& table) {
    const long ghost = long(sortedKeys_.size() + uncommonSortedKeys_.size());
    if (!hasGhostRow() || table.selectedRow() != ghost || addingFromGhostRow_) return;
    // Clearing the selection and adding the key both change the selection again. The flag makes
    // such nested calls return at once, so one click adds one key.
    addingFromGhostRow_ = true;
    table.selectRowIndexes(kit::IndexSet(), false);
    addButtonAction();
    addingFromGhostRow_ = false;
}

void ZDINotes::setObjectValue(kit::TableView&, const fnd::Value& value, const kit::TableColumn* column, long row) {
    setRowText(row, column && column->identifier == "key" ? 0 : 1, value.stringValue());
}

void ZDINotes::setRowText(long row, int column, const std::string& text) {
    // Past this test the row is a shared one, so it is a valid index into sortedKeys_ and its key
    // is in common_.
    if (!isRowEditable(row)) return;
    const std::string key = sortedKeys_[std::size_t(row)];
    if (column == 0) {
        if (text == key) return;
        // Onto a key any inspected graphic has: refused, so no value is overwritten unseen.
        if (text.empty() || common_.count(text) || uncommon_.count(text)) {
            kit::Application::shared().beep();
            if (table_) table_->reloadData();
            return;
        }
    } else {
        const fnd::Value& current = common_.at(key);
        // Leaving a mixed cell untouched hands back its placeholder. Without this test "<MIXED
        // VALUES>" would be written as the value of all these graphics. Text equal to the present
        // value writes nothing either.
        if ((current == mixed() && text == localized("<MIXED VALUES>")) || current == fnd::Value(text)) return;
    }
    for (const auto& g : savedGraphics_) {
        if (g->isLocked() || !dataOf(*g)) continue;
        fnd::Value data = g->userData();
        if (column == 0) {
            // The value is taken out before its key is removed, so a rename carries over each
            // graphic's own value, even where the row shows them as mixed.
            fnd::Value v = data[key];
            data.remove(key);
            data.set(text, v);
        } else {
            data.set(key, fnd::Value(text));
        }
        g->setUserData(data, g->undoManager());
    }
    updateMetaData();
    if (column == 0 && table_) {
        // The list is sorted, so a renamed key can land elsewhere: renaming "a" to "z" in a, b, c
        // moves it from row 0 to row 2. The selection follows it.
        auto at = std::find(sortedKeys_.begin(), sortedKeys_.end(), text);
        if (at != sortedKeys_.end()) table_->selectRowIndexes(kit::IndexSet{long(at - sortedKeys_.begin())}, false);
    }
}

void ZDINotes::addButtonAction() {
    if (!anyUnlocked()) return;
    // Comes after the lock test, so nothing is adopted when nothing can be written, and before the
    // graphics' data is read.
    willWrite();
    std::string base = fnd::localizedString("new metadata item", {}, nullptr, "key");
    // Collects the keys of all the graphics, including values that are not strings and so have no
    // row, to keep the new key from replacing one the user cannot see.
    std::set<std::string> keys;
    for (const auto& g : savedGraphics_)
        if (const fnd::Dictionary* d = dataOf(*g))
            for (const auto& [k, v] : *d) keys.insert(k);
    std::string key;
    // Takes the lowest free number: with the base "key" and "key 1" and "key 3" in use, the new
    // one is "key 2".
    for (long n = 1;; ++n) {
        key = base + " " + std::to_string(n);
        if (!keys.count(key)) break;
    }
    for (const auto& g : savedGraphics_) {
        fnd::Value data = dataOf(*g) ? g->userData() : fnd::Value(fnd::Dictionary{});
        // An empty string rather than null, because updateMetaData lists only string values and
        // the new row would not appear.
        data.set(key, fnd::Value(std::string()));
        g->setUserData(data, g->undoManager());
    }
    updateMetaData();
    if (table_) {
        auto at = std::find(sortedKeys_.begin(), sortedKeys_.end(), key);
        if (at != sortedKeys_.end()) {
            const long row = long(at - sortedKeys_.begin());
            table_->selectRowIndexes(kit::IndexSet{row}, false);
            if (table_->window()) table_->editColumn(0, row, nullptr, true);
        }
    }
}

// Works for shared and uncommon rows alike, though only shared ones can be edited. It returns
// false for the ghost row and for rows out of range, which tells the caller that nothing moved.
bool ZDINotes::removeRow(long row) {
    const long common = long(sortedKeys_.size()), all = common + long(uncommonSortedKeys_.size());
    if (row < 0 || row >= all) return false;
    const std::string key = row < common ? sortedKeys_[std::size_t(row)] : uncommonSortedKeys_[std::size_t(row - common)];
    for (const auto& g : savedGraphics_) {
        const fnd::Dictionary* d = dataOf(*g);
        // Graphics without the key are passed over, so they get no write and no undo entry.
        if (!d || !d->count(key)) continue;
        fnd::Value data = g->userData();
        data.remove(key);
        g->setUserData(data, g->undoManager());
    }
    updateMetaData();
    if (table_) {
        // The row above is selected, so repeated removals walk upwards. At row 0 the next shared
        // key takes its place; if none is left, the selection is cleared.
        if (row > 0) table_->selectRowIndexes(kit::IndexSet{row - 1}, false);
        else if (!sortedKeys_.empty()) table_->selectRowIndexes(kit::IndexSet{0}, false);
        else table_->selectRowIndexes(kit::IndexSet(), false);
    }
    return true;
}

void ZDINotes::removeButtonAction(kit::Object* sender) {
    if (!table_) return;
    // The focus goes to the table before the row is looked up and removed.
    if (kit::Window* w = table_->window()) w->makeFirstResponder(table_);
    // A row's own button removes the row it sits in: the row under the mouse.
    auto* button = dynamic_cast<kit::View*>(sender);
    bool inRow = false;
    for (kit::View* v = button ? button->superview() : nullptr; v; v = v->superview())
        if (v == table_) inRow = true;
    const long row = inRow ? table_->lastRowUnderMouse() : table_->selectedRow();
    if (row < 0) return;
    // removeRow refuses the ghost row, and in that case the mouse tracking below is left alone.
    if (!removeRow(row)) return;
    // The rows moved under the mouse: its row is found again.
    table_->setLastRowUnderMouse(-1);
    table_->tile();
    table_->mouseDidMove();
}

std::unique_ptr<kit::View> ZDINotes::viewForTableColumn(kit::TableView& table, const kit::TableColumn* column, long row) {
    const int col = column && column->identifier == "key" ? 0 : 1;
    auto cell = std::make_unique<ZDMetaDataCellView>();
    cell->setObjectValue(fnd::Value(rowText(row, col)));
    const long common = long(sortedKeys_.size()), all = common + long(uncommonSortedKeys_.size());
    const bool ghost = hasGhostRow() && row == all;
    cell->setTextColor(ghost ? draw::Color::secondaryLabelColor() : draw::Color::labelColor());
    // Uncommon rows are shown disabled, in line with isRowEditable, yet their value cell still
    // gets a working remove button.
    cell->setEnabled(!ghost && row < common);
    if (col == 1 && !ghost) {
        kit::Button* remove = cell->addRemoveButton();
        remove->setTarget(&actions_);
        remove->setAction("removeButtonAction:");
        remove->setEnabled(anyUnlocked());
    }
    (void)table;
    return cell;
}

void ZDINotes::nameFieldAction() {
    if (!nameField_) return;
    const std::string text = nameField_->stringValue();
    // "--" is what updateName shows for differing names. Without this test, just leaving the field
    // would give them all that name.
    if (text == "--") return;
    // A canvas shown by a stand-in takes its title directly: a name needs no background.
    fnd::UndoManager* named = nullptr;
    for (const auto& g : savedGraphics_) {
        // Graphics with a model are left to the block below. For the rest the base canvasNamedBy
        // gives that same null model, so this loop only has an effect when an override knows their
        // canvas.
        if (g->model()) continue;
        if (ZDModel* m = canvasNamedBy(*g)) {
            m->setSheetTitle(text, m->undoManager());
            if (!named) named = m->undoManager();
        }
    }
    if (named) zdpane::nameUndo(*this, "Set Name", named);
    applyBlock(
        [&text](Graphic& g, std::size_t, bool&) {
            if (g.isCanvasBackgroundGraphic() && g.model()) g.model()->setSheetTitle(text, g.undoManager());
            else g.setGraphicName(text, g.undoManager());
        },
        undoString("Set Name"), nameField_);
}

// ---- notes: everything typed in one editing session is one "Set Note"

ZDModel* ZDINotes::canvasNamedBy(const Graphic& g) const { return g.isCanvasBackgroundGraphic() ? g.model() : nullptr; }

void ZDINotes::notesDidBeginEditing() {
    // A repeated begin must not reset textWasChanged_, or the session would be split into two undo
    // steps.
    if (isEditing_) return;
    textWasChanged_ = false;
    isEditing_ = true;
}

void ZDINotes::notesDidChange() {
    if (!isEditing_ || !notesView_) return;
    // Only the first change of a session announces the write. It comes before the unlocked
    // graphics are gathered.
    if (!textWasChanged_) willWrite();
    std::vector<std::shared_ptr<Graphic>> unlocked;
    for (const auto& g : savedGraphics_)
        if (!g->isLocked()) unlocked.push_back(g);
    if (unlocked.empty()) return;
    // Each graphic gets its own copy of the text.
    const draw::AttributedString text = notesView_->attributedString();
    if (!textWasChanged_) {
        textWasChanged_ = true;
        // The step is recorded here, not through applyBlock: the notes view
        // keeps the focus while the user types.
        fnd::UndoManager* um = unlocked.front()->undoManager();
        // The notes of all the graphics go into one group on the first graphic's undo manager. The
        // begin and end calls must stay paired, with the action name set while the group is still
        // open.
        if (um) um->beginUndoGrouping();
        beginGraphicalChange();
        for (const auto& g : unlocked) g->setNotes(text, g->undoManager());
        endGraphicalChange(undoString("Set Note"));
        if (um) {
            um->setActionName(undoString("Set Note"));
            um->endUndoGrouping();
        }
    } else {
        // Later changes pass no undo manager, so typing "abc" records a step at "a" only, and
        // undoing it goes back to the notes from before the session.
        for (const auto& g : unlocked) g->setNotes(text, nullptr);
    }
}

void ZDINotes::notesDidEndEditing() {
    // Clearing both flags lets refreshes replace the text again and makes the next session start
    // its own undo step.
    isEditing_ = false;
    textWasChanged_ = false;
}

// ---- the canvas's pane

void ZDICanvasNotes::update() {
    // While the stand-ins become backgrounds, the pane keeps what it works on.
    if (standIns_.isAdopting()) return;
    standIns_.refresh(*this);
    ZDINotes::update();
}

bool ZDICanvasNotes::skipIfNotEnabled() const {
    // The pane is skipped only when there is neither an editable graphic nor a canvas still
    // lacking a background.
    return ZDINotes::skipIfNotEnabled() && ZDCanvasBackgroundStandIns::canvasesWithoutBackground(*this).empty();
}

std::vector<std::shared_ptr<Graphic>> ZDICanvasNotes::workingGraphics() const {
    auto out = editableGraphics();
    for (auto& g : standIns_.graphics()) out.push_back(std::move(g));
    return out;
}

ZDModel* ZDICanvasNotes::canvasNamedBy(const Graphic& g) const {
    if (ZDModel* m = standIns_.canvasOf(g)) return m;
    return ZDINotes::canvasNamedBy(g);
}

// Reached from the first notes change and from adding a key. While it runs, update() returns
// early, so the graphics being written are not swapped out.
void ZDICanvasNotes::willWrite() { standIns_.adopt(*this); }
