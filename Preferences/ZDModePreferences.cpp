// The Tools pane: the tool order (rows dragged in the tool table), the tools'
// hot keys (typed in the table), sticky tools, double clicks of lines, and
// the way to the keyboard shortcuts.

#include <algorithm>
#include <cmath>

#include "Preferences/KeyboardShortcutText.h"
#include "Preferences/KeyboardShortcutsController.h"
#include "Preferences/ZDPreferencePanes.h"
#include "ZorvAppKit/ZAFlippedView.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/DragAndDrop.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Matrix.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WrappingLabel.h"
#include "inspectors.subproj/controls/ZDDividerLineCell.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"

namespace {
constexpr double kPaneWidth = 520;

// A hot key two tools share, in red.
class ConflictingKeyCell : public kit::TableCellView {
public:
    using kit::TableCellView::TableCellView;
    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        draw::TextAttributes attrs;
        attrs.font = draw::Font::boldSystemFont(13);
        attrs.foregroundColor = isSelected() ? draw::Color::whiteColor() : draw::Color::redColor();
        draw::TextLayout(draw::AttributedString(stringValue(), attrs)).draw(ctx, draw::Point(2, 3));
    }
};

std::string L(const char* english) { return fnd::localizedString(english, "Preferences"); }
// The manager's own list, by reference and not a copy: a table row is an index into it, and the
// same row may hold another tool after reloadTools.
const std::vector<std::shared_ptr<ZDTool>>& tools() { return ZDToolManager::sharedToolManager().allTools(); }

// The tool's picture, as the palette shows it: the selected-state image in a
// selected row and on a dark appearance, light on the dark ground; otherwise
// the normal image in the palette's dark ink. Asked for at each drawing, so
// it follows a light/dark switch and the row's selection.
class ToolImageCell : public kit::TableCellView {
public:
    // The cell holds its tool weakly, so it does not keep alive a tool the manager has dropped;
    // once that happens it has no image name and draws nothing.
    ToolImageCell(const draw::Rect& frame, std::weak_ptr<ZDTool> tool) : kit::TableCellView(frame), tool_(std::move(tool)) {}
    std::string shownImageName() const {
        auto tool = tool_.lock();
        if (!tool) return {};
        return showsSelectedImage() ? tool->alternateImageName() : tool->imageName();
    }
    bool showsSelectedImage() const { return isSelected() || kit::appearanceIsDark(); }
    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        auto tool = tool_.lock();
        if (!tool) return;
        kit::Image::RenderOptions o;
        o.size = {ImageSide, ImageSide};
        o.scale = window() ? window()->backingScaleFactor() : 2.0;
        const bool selected = showsSelectedImage();
        o.tint = draw::Color::named(selected ? "LightToolColor" : "DarkToolColor")
                     .value_or(selected ? draw::Color::whiteColor() : draw::Color::darkGrayColor());
        auto& images = kit::ImageRegistry::shared();
        auto picture = images.render(shownImageName(), o);
        if (!picture) picture = images.render(tool->imageName(), o);
        if (!picture) return;
        const draw::Rect b = bounds();
        ctx.drawImage(*picture, {std::floor(b.midX() - ImageSide / 2), std::floor(b.midY() - ImageSide / 2), ImageSide,
                                 ImageSide});
    }
    static constexpr double ImageSide = 18;

private:
    std::weak_ptr<ZDTool> tool_;
};

}  // namespace

ZDModePreferences::ZDModePreferences() {
    // Changes to the tools made elsewhere refresh this pane. Notifications whose object is the
    // pane itself are skipped, since moveTool and setHotKeyOfRow reload the table before they
    // post.
    toolsToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ActiveToolPreferencesDidChangeNotification, nullptr, [this](const fnd::Notification& n) {
            if (n.object != this) updateUI();
        });
}

ZDModePreferences::~ZDModePreferences() {
    // The table has this pane as its data source and delegate; both are cleared so that a table
    // outliving the pane does not call into a destroyed object.
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

std::vector<std::string> ZDModePreferences::keys() {
    return {ToolOrderingPreferenceKey, StickyBehaviorPreferenceKey, "DoubleClickEndsLine", "DoubleClickCreatesLabel"};
}

// Turns a proposed drop into the gap between rows that the tool goes into, counted from 0 above
// the first row. A drop on row 3 means the gap below it, 4; a drop above row 3 is already gap 3.
long ZDModePreferences::dropRowForProposedRow(long row, kit::TableViewDropOperation op) {
    return op == kit::TableViewDropOperation::On ? row + 1 : row;
}

// Turns a gap into the index the tool has after the move. Taking the tool out shifts later rows up
// by one, so moving row 1 to gap 4 ends at 3, while row 4 to gap 1 ends at 1. Gaps 2 and 3 both
// leave row 2 where it is.
long ZDModePreferences::destinationIndex(long source, long dropRow) {
    return source < dropRow ? dropRow - 1 : dropRow;
}

// Compares the row's raw key with those of the other tools. Key 0 stands for no key, so tools
// without one do not conflict; null entries and rows out of range give false. Each tool of a
// sharing pair reports the conflict.
bool ZDModePreferences::isRowInConflict(const std::vector<std::shared_ptr<ZDTool>>& list, long row) {
    if (row < 0 || row >= long(list.size()) || !list[std::size_t(row)]) return false;
    const char32_t key = list[std::size_t(row)]->hotKey();
    if (key == 0) return false;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (long(i) != row && list[i] && list[i]->hotKey() == key) return true;
    return false;
}

// Moves the tool at row source into gap dropRow, where the gap after the last row (equal to the
// list's size) is valid. The order is rebuilt as class names, stored, and then applied by the
// manager, which takes it from the defaults. Returns false, with nothing changed, for a row or gap
// out of range.
bool ZDModePreferences::moveTool(long source, long dropRow) {
    ZDToolManager& manager = ZDToolManager::sharedToolManager();
    const auto& list = manager.allTools();
    if (source < 0 || source >= long(list.size()) || dropRow < 0 || dropRow > long(list.size())) return false;
    std::vector<std::string> names;
    for (const auto& t : list) names.push_back(manager.classNameOfTool(t.get()));
    const long to = destinationIndex(source, dropRow);
    // Copied before the erase, which destroys the element. With A B C D, source 0 and gap 3, to is
    // 2: the erase leaves B C D and the insert gives B C A D.
    std::string moved = names[std::size_t(source)];
    names.erase(names.begin() + source);
    names.insert(names.begin() + std::min<long>(to, long(names.size())), moved);
    fnd::Array ordering;
    for (const auto& n : names) ordering.emplace_back(n);
    defaults().setObject(fnd::Value(ordering), ToolOrderingPreferenceKey);
    manager.reloadTools(false);  // keeps the tool objects, in the stored order
    if (table_) {
        table_->reloadData();
        table_->selectRowIndexes({to}, false);
    }
    post(ActiveToolPreferencesDidChangeNotification);
    return true;
}

// Reads what was typed in the key column. The result is the key in upper case, an empty string to
// remove the key, or nullopt for text that is not a single character, such as "ab".
std::optional<std::string> ZDModePreferences::hotKeyCharactersForText(const std::string& text) {
    // Tested before any trimming, which would make a typed space look like empty text and remove
    // the key instead of choosing the space bar.
    if (!text.empty() && text.find_first_not_of(' ') == std::string::npos) return std::string(" ");  // the space bar
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return std::string();
    const std::string key = text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
    if (ZDLowercaseString(key) == ZDLowercaseString(L("Space")) || ZDLowercaseString(key) == "space")
        return std::string(" ");
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are skipped,
    // so the two bytes of "é" count as one and it is accepted as a key.
    std::size_t codePoints = 0;
    for (unsigned char c : key)
        if ((c & 0xC0) != 0x80) ++codePoints;
    if (codePoints != 1 || ZDFirstCodePoint(key) == 0) return std::nullopt;
    return ZDUppercaseString(key);
}

bool ZDModePreferences::setHotKeyOfRow(long row, const std::string& text) {
    const auto characters = hotKeyCharactersForText(text);
    ZDTool* tool = row >= 0 && row < long(tools().size()) ? tools()[std::size_t(row)].get() : nullptr;
    if (!characters || !tool || tool->isDivider()) {
        kit::Application::shared().beep();
        return false;
    }
    // Through the tool's shortcut, so the key is kept with the user's
    // shortcuts and the shortcuts window shows it.
    KeyboardShortcutsController& controller = KeyboardShortcutsController::sharedController();
    // Shortcuts of other kinds fail the cast and are passed over; a tool's shortcut is recognised
    // by the identity of its tool, not by name.
    auto found = controller.shortcutsMatchingPredicate([tool](const KeyboardShortcut& s) {
        const auto* t = dynamic_cast<const ToolKeyboardShortcut*>(&s);
        return t && t->tool() == tool;
    });
    if (!found.empty()) {
        found.front()->setCharacters(*characters);
        found.front()->setKeyFlags(0);
        found.front()->save();
    } else {
        // A tool without a shortcut record takes the key directly, in lower case; empty text
        // becomes 0, the value isRowInConflict reads as no key.
        tool->setHotKey(characters->empty() ? 0 : ZDFirstCodePoint(ZDLowercaseString(*characters)));
    }
    if (table_) table_->reloadData();  // the red of shared keys changes on other rows too
    post(ActiveToolPreferencesDidChangeNotification);
    return true;
}

// Each hint also names a form that reaches the program where the window
// manager takes Alt-clicks: Tab while drawing, the line's context menu.
std::string ZDModePreferences::lineCreationText() {
    return defaults().boolForKey("DoubleClickEndsLine") ? L("Double-click to end the line")
                                                        : L("Alt-click or press Tab to add a point");
}

std::string ZDModePreferences::lineEditingText() {
    return defaults().boolForKey("DoubleClickCreatesLabel")
               ? L("Alt-Double-click, or Add Point in the line's context menu, to add a point")
               : L("Alt-Double-click, or Add Label in the line's context menu, to add a label");
}

// Builds the controls from top to bottom with y as the running position; addLabel, addRadios and
// addHint move it on themselves, while the table and the button add their height plus a gap by
// hand. The control members set here are borrowed pointers: the view tree owns the controls.
std::unique_ptr<kit::View> ZDModePreferences::makeControlBox() {
    auto view = std::make_unique<ZAFlippedView>(draw::Rect(0, 0, kPaneWidth, 440));
    double y = 16;
    addLabel(*view, y, L("Tool order (drag to rearrange):"));
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect(24, y, kPaneWidth - 48, 150));
    scroll->setHasVerticalScroller(true);
    auto table = std::make_unique<kit::TableView>(draw::Rect(0, 0, kPaneWidth - 48, 150));
    table->addTableColumn({"image", L("Image"), 34, false});
    table->addTableColumn({"name", L("Tool"), 270, false});
    table->addTableColumn({"hotKey", L("Key"), 120, true});  // double-click and type a key
    table->setRowHeight(22);
    table->setDataSource(this);
    table->setDelegate(this);
    table->registerForDraggedTypes({ToolOrderDragType});
    table_ = table.get();
    scroll->setDocumentView(std::move(table));
    view->addSubview(std::move(scroll));
    y += 156;
    auto shortcuts = std::make_unique<kit::Button>(draw::Rect(24, y, 240, 26), L("Customize Keyboard Shortcuts\u2026"));
    shortcuts->setAction(kit::Selector("showKeyboardPreferences:"));
    shortcuts->setTarget(this);
    view->addSubview(std::move(shortcuts));
    y += 36;
    addLabel(*view, y, L("After a tool is used:"));
    // The chosen row number itself is stored as the sticky behaviour, so reordering these titles
    // would change the meaning of saved settings.
    persistentMatrix_ = addRadios(*view, y, {L("Every chosen tool stays selected"),
                                             L("A tool chosen twice stays selected"), L("Tools never stay selected")});
    addLabel(*view, y, L("Drawing lines:"));
    lineCreationMatrix_ = addRadios(*view, y, {L("Double-click ends the line"), L("Click ends the line")});
    lineCreationLabel_ = addHint(*view, y);
    addLabel(*view, y, L("Editing lines:"));
    // Here the second row means true, whereas for line creation it is the first; updateUI and
    // setValueForSender both rely on this.
    lineEditingMatrix_ = addRadios(*view, y, {L("Double-click adds a point"), L("Double-click adds a label")});
    lineEditingLabel_ = addHint(*view, y);
    // As tall as its controls: the window takes the pane's height.
    view->setFrameSize(draw::Size(kPaneWidth, std::max(view->frame().size.height, y + 16)));
    return view;
}

void ZDModePreferences::updateUI() {
    // Notifications can arrive before the controls are built, when the pointers used below are not
    // set.
    if (!isControlBoxLoaded()) return;
    persistentMatrix_->selectCellAtRow(int(defaults().integerForKey(StickyBehaviorPreferenceKey)), 0);
    lineCreationMatrix_->selectCellAtRow(defaults().boolForKey("DoubleClickEndsLine") ? 0 : 1, 0);
    lineEditingMatrix_->selectCellAtRow(defaults().boolForKey("DoubleClickCreatesLabel") ? 1 : 0, 0);
    lineCreationLabel_->setStringValue(lineCreationText());
    lineEditingLabel_->setStringValue(lineEditingText());
    table_->reloadData();
}

// Tells the radio groups apart by identity, stores the chosen row under the matching key, then
// announces the change and refreshes the hints, whose text depends on it. Another sender changes
// nothing.
void ZDModePreferences::setValueForSender(kit::Object* sender) {
    if (sender == persistentMatrix_) defaults().setInteger(persistentMatrix_->selectedRow(), StickyBehaviorPreferenceKey);
    else if (sender == lineCreationMatrix_) defaults().setBool(lineCreationMatrix_->selectedRow() == 0, "DoubleClickEndsLine");
    else if (sender == lineEditingMatrix_) defaults().setBool(lineEditingMatrix_->selectedRow() == 1, "DoubleClickCreatesLabel");
    else return;
    valuesHaveChanged();
    updateUI();
}

// The base class runs first so that the manager reloads from the restored defaults. The argument
// is true here, while moveTool passes false to keep the tool objects; updateUI then shows the new
// list.
void ZDModePreferences::restoreDefaultsNoPrompt() {
    ZDPreferencePane::restoreDefaultsNoPrompt();
    ZDToolManager::sharedToolManager().reloadTools(true);
    updateUI();
}

void ZDModePreferences::showKeyboardPreferences(kit::Object* sender) {
    kit::Application::shared().sendAction(kit::Selector("editKeyboardShortcuts:"), nullptr, sender);
}

const kit::ActionTable& ZDModePreferences::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDModePreferences>(
        ZDPreferencePane::actionTable(), {{"showKeyboardPreferences:", &ZDModePreferences::showKeyboardPreferences}});
    return table;
}

// ---- the tool table -------------------------------------------------------------------------

long ZDModePreferences::numberOfRowsInTableView(kit::TableView&) { return long(tools().size()); }

fnd::Value ZDModePreferences::objectValueForTableColumn(kit::TableView&, const kit::TableColumn* column, long row) {
    if (row < 0 || row >= long(tools().size())) return {};
    const ZDTool& t = *tools()[std::size_t(row)];
    // The divider row draws a line; its text is what a screen reader says.
    if (t.isDivider()) return fnd::Value("\u2014\u2014\u2014\u2014\u2014\u2014");
    if (column && column->identifier == "hotKey") return fnd::Value(t.hotKeyString());
    // The picture is named by its tool.
    return fnd::Value(t.localizedLabel());
}

void ZDModePreferences::setObjectValue(kit::TableView& table, const fnd::Value& value, const kit::TableColumn* column,
                                       long row) {
    if (!value.isString()) {
        kit::Application::shared().beep();
        return;
    }
    if (column && column->identifier == "hotKey") {
        setHotKeyOfRow(row, value.stringValue());
        return;
    }
    table.setNeedsDisplay();
    post(ActiveToolPreferencesDidChangeNotification);
}

bool ZDModePreferences::shouldEditTableColumn(kit::TableView&, const kit::TableColumn* column, long row) {
    return column && column->identifier == "hotKey" && row >= 0 && row < long(tools().size()) &&
           !tools()[std::size_t(row)]->isDivider();
}

// The order of the cases matters: a divider is drawn as a line whatever the column; then come the
// picture and a shared key. Other cells are the table's own.
std::unique_ptr<kit::View> ZDModePreferences::viewForTableColumn(kit::TableView& table, const kit::TableColumn* column,
                                                                 long row) {
    if (row < 0 || row >= long(tools().size())) return table.makeDefaultViewForCell(column, row);
    const draw::Rect frame(0, 0, column ? column->width : table.bounds().size.width, table.rowHeight());
    const std::shared_ptr<ZDTool>& tool = tools()[std::size_t(row)];
    std::unique_ptr<kit::TableCellView> cell;
    if (tool->isDivider()) cell = std::make_unique<ZDDividerLineCell>(frame);
    else if (column && column->identifier == "image") cell = std::make_unique<ToolImageCell>(frame, tool);
    if (cell) {
        cell->setObjectValue(objectValueForTableColumn(table, column, row));
        return cell;
    }
    if (column && column->identifier == "hotKey" && isRowInConflict(tools(), row)) {
        // A key two tools share: red and bold, with a warning mark so it reads without colour too.
        auto cell = std::make_unique<ConflictingKeyCell>(draw::Rect(0, 0, column->width, table.rowHeight()));
        cell->setObjectValue(fnd::Value("\u26A0 " + objectValueForTableColumn(table, column, row).stringValue()));
        return cell;
    }
    return table.makeDefaultViewForCell(column, row);
}

std::string ZDModePreferences::typeSelectString(kit::TableView&, const kit::TableColumn*, long row) {
    return row >= 0 && row < long(tools().size()) ? tools()[std::size_t(row)]->localizedLabel() : std::string();
}

// A drag carries one tool: with several rows selected, the first index is written. The number
// means a position in the present order, which acceptDrop reads back.
bool ZDModePreferences::writeRowsWithIndexes(kit::TableView&, const kit::IndexSet& rows, kit::Pasteboard& pasteboard) {
    if (rows.empty()) return false;
    pasteboard.declareTypes({ToolOrderDragType}, nullptr);
    // The row index as a plain integer.
    return pasteboard.setString(std::to_string(*rows.begin()), ToolOrderDragType);
}

kit::DragOperation ZDModePreferences::validateDrop(kit::TableView& table, kit::DraggingInfo&, long row,
                                                   kit::TableViewDropOperation op) {
    // A drop on a row is shown as the gap below it, the same gap acceptDrop computes, so the
    // marker tells where the tool will land: on row 2 becomes above row 3.
    if (op == kit::TableViewDropOperation::On) table.setDropRow(dropRowForProposedRow(row, op), kit::TableViewDropOperation::Above);
    return kit::DragOperationMove;
}

bool ZDModePreferences::acceptDrop(kit::TableView&, kit::DraggingInfo& info, long row, kit::TableViewDropOperation op) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    auto text = pb ? pb->stringForType(ToolOrderDragType) : std::nullopt;
    long source = -1;
    if (text) {
        try {
            // stol throws for text without a leading number and for a number too large for long;
            // both end as -1 and are refused below. An index past the last row is left to
            // moveTool.
            source = std::stol(*text);
        } catch (...) {
            source = -1;
        }
    }
    if (source < 0) {
        fnd::logf("preference mode unarchive error %s", text ? text->c_str() : "(none)");
        return false;
    }
    return moveTool(source, dropRowForProposedRow(row, op));
}
