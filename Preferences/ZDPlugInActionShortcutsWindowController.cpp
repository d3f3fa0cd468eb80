/*
 * Shows a window that lists the plug-ins' actions, one row each, with a cell where the action's
 * shortcut is recorded or cleared. A cell passes clicks and keys to the controller, which lets the
 * shared editor implementation record; the callback of that recording looks for another holder of
 * the key and then either stores it or refuses it with an alert. Cells read their shortcut from
 * the defaults at each drawing, so a change needs a store and a redraw. One recording runs at a
 * time, and it is ended before another starts or the rows are rebuilt. Deferred work checks a
 * shared alive flag before it touches the controller.
 */
#include "Preferences/ZDPlugInActionShortcutsWindowController.h"

#include <algorithm>

#include "AppleScript/javascript/ZDAutomationMenu.h"
#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "Preferences/KeyCatcherEditor.h"
#include "Preferences/KeyboardShortcutText.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Accessibility.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {
constexpr double kWidth = 520, kRowHeight = 28, kMargin = 16, kCellWidth = 160;
constexpr int kVisibleRows = 12;

// Counts without modifiers only, so Command-Delete does not clear a shortcut; modifier flags other
// than these four are ignored.
bool isClearKey(const kit::Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const unsigned mods = e.modifierFlags & (kit::EventModifierFlags::Command | kit::EventModifierFlags::Option |
                                             kit::EventModifierFlags::Control | kit::EventModifierFlags::Shift);
    return mods == 0 && (c == 127 || c == 8 || c == kit::FunctionKey::Delete);
}
// Replaces every occurrence. The search goes on behind the inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty, since an
// empty one is found at every position and the loop would not end.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A key equivalent with Shift spelled out: "S" is Shift+"s".
std::pair<std::string, unsigned> normalizedKey(const kit::MenuItem& item) {
    // Brings both spellings to one form, so that they compare equal: "S" with Command and "s" with
    // Command and Shift both give "s" with Command and Shift. Flags outside the four are dropped.
    std::string key = item.keyEquivalent();
    unsigned mask = item.keyEquivalentModifierMask() &
                    (kit::EventModifierFlags::Command | kit::EventModifierFlags::Option |
                     kit::EventModifierFlags::Control | kit::EventModifierFlags::Shift);
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
        key[0] = char(key[0] - 'A' + 'a');
        mask |= kit::EventModifierFlags::Shift;
    }
    return {key, mask};
}

// Searches depth first and returns the title path of the first item with this key, such as File,
// the arrow and Save, or an empty string. The key has to come from normalizedKey, as the items'
// keys do. For an item with a submenu, the submenu is searched and the item's own key is not
// looked at.
std::string menuItemHolding(const kit::Menu& menu, const std::pair<std::string, unsigned>& key,
                            const std::string& path) {
    for (const auto& item : menu.items()) {
        if (!item || item->isSeparatorItem()) continue;
        const std::string here = path.empty() ? item->title() : path + " \u25B8 " + item->title();
        if (kit::Menu* sub = item->submenu()) {
            if (std::string found = menuItemHolding(*sub, key, here); !found.empty()) return found;
            continue;
        }
        // Plug-in actions' own items carry what they stand for.
        if (item->representedObject().has_value() || item->keyEquivalent().empty()) continue;
        if (normalizedKey(*item) == key) return here;
    }
    return {};
}

bool isReturnKey(const kit::Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const unsigned mods = e.modifierFlags & (kit::EventModifierFlags::Command | kit::EventModifierFlags::Option |
                                             kit::EventModifierFlags::Control | kit::EventModifierFlags::Shift);
    return mods == 0 && (c == '\r' || c == 3 || c == '\n');
}
}  // namespace

// One row's shortcut cell: shows the editor's label, records when clicked.
class ZDPlugInActionShortcutsWindowController::Cell : public kit::View {
public:
    Cell(draw::Rect frame, ZDPlugInActionShortcutsWindowController& owner) : kit::View(frame), owner_(owner) {}
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const kit::Event&) override {
        // A click in the cell that is already recording must not start again, since beginEditing
        // would first end the running recording.
        if (owner_.editingCell() != this) owner_.beginEditing(*this);
    }
    void keyDown(const kit::Event& e) override {
        if (isClearKey(e)) {
            owner_.clearShortcut(*this);
            return;
        }
        if (e.firstCharacterIgnoringModifiers() == U' ') {
            owner_.beginEditing(*this);
            return;
        }
        kit::View::keyDown(e);
    }
    bool becomeFirstResponder() override {
        // The border colour depends on the focus, so gaining and losing it both need a redraw.
        setNeedsDisplay();
        return true;
    }
    bool resignFirstResponder() override {
        setNeedsDisplay();
        return true;
    }
    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        const draw::Rect b = draw::insetRect(bounds(), 1, 1);
        draw::BezierPath shape = draw::BezierPath::roundedRect(b, 4, 4);
        ctx.setFillColor(draw::Color::whiteColor());
        ctx.fill(shape);
        const bool focused = window() && window()->firstResponder() == this;
        ctx.setStrokeColor(focused ? draw::Color::deviceRGB(0.2, 0.45, 0.9) : draw::Color::deviceGray(0.65));
        ctx.setLineWidth(1);
        ctx.stroke(shape, draw::LineStyleSource::Context);
        const Row* row = owner_.rowOf(*this);
        // While reloadRows swaps the content, a cell may belong to no row; it then shows just its
        // frame.
        if (!row) return;
        draw::AttributedString text = ZDPlugInActionShortcutEditor::implementation()
                                          ? ZDPlugInActionShortcutEditor::implementation()->label(owner_.shortcut(*row))
                                          : draw::AttributedString(owner_.cellText(*row));
        draw::TextLayout layout(std::move(text));
        const draw::Rect used = layout.usedRect();
        // Centres the text; the drawing point is its left edge and half its height above the
        // middle. In a 160 by 24 cell, text of 40 by 16 is drawn from (60, 20).
        layout.draw(ctx, draw::Point(b.midX() - used.width() / 2, b.midY() + used.height() / 2));
    }
    kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::Button; }
    std::string accessibilityValue() const override {
        const Row* row = owner_.rowOf(*this);
        return row ? owner_.cellText(*row) : std::string();
    }

private:
    ZDPlugInActionShortcutsWindowController& owner_;
};

// Return while a cell records ends the recording instead of being recorded,
// and a click outside the recording cell ends it too.
class ZDPlugInActionShortcutsWindowController::ShortcutsWindow : public kit::Window {
public:
    ShortcutsWindow(draw::Rect frame, ZDPlugInActionShortcutsWindowController& owner)
        : kit::Window(frame, kit::WindowStyle::Titled | kit::WindowStyle::Closable), owner_(owner) {}
    // Sees events before the views do. A plain Return is swallowed once it has ended the
    // recording, while a click outside is still passed on, so one click on another cell ends the
    // first recording and starts the next. Return with a modifier goes through and can be
    // recorded.
    void sendEvent(const kit::Event& e) override {
        if (kit::View* cell = owner_.editingCell()) {
            if (e.type == kit::EventType::KeyDown && isReturnKey(e)) {
                owner_.endEditing();
                return;
            }
            if (e.type == kit::EventType::LeftMouseDown && contentView()) {
                kit::View* hit = contentView()->hitTest(e.locationInWindow);
                if (!hit || !hit->isDescendantOf(cell)) owner_.endEditing();
            }
        }
        kit::Window::sendEvent(e);
    }

private:
    ZDPlugInActionShortcutsWindowController& owner_;
};

// A null argument selects the standard defaults. The object is not owned and has to outlive the
// controller.
ZDPlugInActionShortcutsWindowController::ZDPlugInActionShortcutsWindowController(fnd::UserDefaults* defaults)
    : defaults_(defaults ? defaults : &fnd::UserDefaults::standardUserDefaults()) {}

ZDPlugInActionShortcutsWindowController::~ZDPlugInActionShortcutsWindowController() {
    *alive_ = false;
    // The alive flag is lowered before this, so a recording that ends while its editor is
    // destroyed returns from its callback without touching the members.
    editingCell_ = nullptr;
    editing_.reset();
    finished_.reset();
}

std::unique_ptr<kit::Window> ZDPlugInActionShortcutsWindowController::makeWindow() {
    auto w = std::make_unique<ShortcutsWindow>(draw::Rect(260, 200, kWidth, 200), *this);
    w->setTitle(ZDShortcutString("Plug-In Action Shortcuts"));
    return w;
}

void ZDPlugInActionShortcutsWindowController::windowDidLoad() {
    kit::WindowController::windowDidLoad();
    reloadRows();
}

// Finds the row by the cell's address. The pointer returned is good until reloadRows replaces the
// rows, so code that runs later has to copy the names instead.
const ZDPlugInActionShortcutsWindowController::Row* ZDPlugInActionShortcutsWindowController::rowOf(
    const kit::View& cell) const {
    for (const Row& r : rows_)
        if (r.cell == &cell) return &r;
    return nullptr;
}

std::optional<PlugInActionShortcut> ZDPlugInActionShortcutsWindowController::shortcut(const Row& row) const {
    auto stored = ZDPlugInActionShortcut(*defaults_, row.plugIn, row.action);
    if (!stored) return std::nullopt;
    return PlugInActionShortcut{stored->code, stored->flags};
}

std::string ZDPlugInActionShortcutsWindowController::cellText(const Row& row) const {
    const ZDPlugInActionShortcutEditor* editor = ZDPlugInActionShortcutEditor::implementation();
    return editor ? editor->label(shortcut(row)).string() : std::string();
}

void ZDPlugInActionShortcutsWindowController::reloadRows() {
    // Ended first, while the recording cell and its row still exist; the callback uses both the
    // rows and the cell.
    endEditing();
    kit::Window* w = window();
    const ZDJavaScriptPlugIns& plugIns = ZDJavaScriptPlugIns::shared();
    std::vector<Row> rows;
    for (const auto& id : plugIns.plugInIdentifiers())
        for (const auto& action : plugIns.actionIdentifiers(id)) rows.push_back({id, action, nullptr});

    // With no actions the list still has the height of one row; with 30 it shows 12 and scrolls.
    // Five rows give 140 for the list and 140 + 32 + 24 = 196 in all.
    const int shown = std::clamp(int(rows.size()), 1, kVisibleRows);
    const double listHeight = shown * kRowHeight;
    const double height = listHeight + 2 * kMargin + 24;
    const draw::Rect before = w->frame();
    w->setContentSize(draw::Size(kWidth, height));
    // Origins are at the bottom left, so the new one is computed to keep the top edge in place: a
    // frame at 200 with height 222 that grows to 250 moves down to 172.
    w->setFrameOrigin(draw::Point(before.origin.x, before.origin.y + before.size.height - w->frame().size.height));

    auto content = std::make_unique<kit::View>(draw::Rect(0, 0, kWidth, height));
    auto header = [&](double x, double width, const char* text) {
        auto label = kit::TextField::labelWithString(draw::Rect(x, height - kMargin - 18, width, 18),
                                                     ZDShortcutString(text));
        content->addSubview(std::move(label));
    };
    // What the margins, the shortcut column and two gaps of 8 leave, halved: (520 - 32 - 160 - 16)
    // / 2 = 156.
    const double colWidth = (kWidth - 2 * kMargin - kCellWidth - 16) / 2;
    header(kMargin, colWidth, "Plug-In");
    header(kMargin + colWidth + 8, colWidth, "Action");
    header(kWidth - kMargin - kCellWidth, kCellWidth, "Shortcut");

    auto list = std::make_unique<kit::View>(draw::Rect(0, 0, kWidth - 2 * kMargin, rows.size() * kRowHeight));
    const double listTop = rows.size() * kRowHeight;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are placed from the top down in a view whose y grows upwards: three rows start at
        // 56, 28 and 0.
        const double y = listTop - (i + 1) * kRowHeight;
        list->addSubview(kit::TextField::labelWithString(draw::Rect(0, y + 5, colWidth, 18),
                                                         plugIns.plugInTitle(rows[i].plugIn)));
        list->addSubview(kit::TextField::labelWithString(draw::Rect(colWidth + 8, y + 5, colWidth, 18),
                                                         plugIns.actionTitle(rows[i].plugIn, rows[i].action)));
        rows[i].cell = list->addSubview(
            std::make_unique<Cell>(draw::Rect(kWidth - 2 * kMargin - kCellWidth, y + 2, kCellWidth, kRowHeight - 4), *this));
        rows[i].cell->setAccessibilityTitle(plugIns.actionTitle(rows[i].plugIn, rows[i].action));
    }
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect(kMargin, kMargin, kWidth - 2 * kMargin, listHeight));
    scroll->setDocumentView(std::move(list));
    content->addSubview(std::move(scroll));
    rows_.clear();  // the old cells go with the old content view
    w->setContentView(std::move(content));
    rows_ = std::move(rows);
    if (!rows_.empty()) w->makeFirstResponder(rows_.front().cell);
}

void ZDPlugInActionShortcutsWindowController::beginEditing(kit::View& cell) {
    endEditing();
    // Comes after endEditing, whose callback parks the ended editor in finished_; by now that
    // editor is off the call stack and can be destroyed.
    finished_.reset();
    const Row* row = rowOf(cell);
    const ZDPlugInActionShortcutEditor* editor = ZDPlugInActionShortcutEditor::implementation();
    if (!row || !editor) return;
    // Copied because the callback runs later, when the row pointer may no longer be valid.
    const std::string plugIn = row->plugIn, action = row->action;
    std::shared_ptr<bool> alive = alive_;
    editingCell_ = &cell;
    editing_ = editor->beginEditing(shortcut(*row), cell, [this, alive, plugIn, action](std::optional<PlugInActionShortcut> s) {
        if (!*alive) return;
        // A key a menu command or another action already answers would never
        // reach this action: it is refused, and the shortcut stays as it was.
        std::string holder;
        if (s) holder = holderOfShortcut(*s, plugIn, action);
        // An empty result has no holder to look for and is stored as the removal of the shortcut.
        // The temporary row has no cell, as store uses just the two names.
        if (holder.empty()) store(Row{plugIn, action, nullptr}, s);
        kit::View* ended = editingCell_;
        editingCell_ = nullptr;
        // The editor is still on the call stack: keep it until the next recording.
        finished_ = std::move(editing_);
        if (ended) ended->setNeedsDisplay();
        if (!holder.empty() && s) refuseShortcut(*s, holder, action, plugIn);
        // A key that ended the recording leaves the window without a focus:
        // give it back to the cell, so Delete and Escape act on the row.
        fnd::RunLoop::main().performOnNextTurn([this, alive, ended] {
            if (!*alive || !isWindowLoaded()) return;
            kit::Window* w = window();
            kit::Responder* focus = w->firstResponder();
            // Focus that has meanwhile gone to another control is left alone.
            if (!focus || focus == w) {
                // The cell may have been destroyed by a reload since, so its address is compared
                // with the present rows before it is used.
                for (const Row& r : rows_)
                    if (r.cell == ended) w->makeFirstResponder(ended);
            }
        });
    });
}

// Returns a readable name of whatever else uses the key, or an empty string when it is free. The
// menu bar is searched first, then the other rows; the action's own row is skipped, so recording
// its present key again is accepted.
std::string ZDPlugInActionShortcutsWindowController::holderOfShortcut(PlugInActionShortcut s, const std::string& plugIn,
                                                                      const std::string& action) const {
    const ZDPlugInActionShortcutEditor* editor = ZDPlugInActionShortcutEditor::implementation();
    if (!editor) return {};
    // A scratch item that lets the editor translate the code and flags into a menu key, the form
    // in which the menu items can be compared.
    kit::MenuItem probe("", {});
    editor->setKeyEquivalent(probe, s);
    if (!probe.keyEquivalent().empty())
        if (const kit::Menu* bar = kit::Application::shared().mainMenu())
            if (std::string found = menuItemHolding(*bar, normalizedKey(probe), ""); !found.empty()) return found;
    const ZDJavaScriptPlugIns& plugIns = ZDJavaScriptPlugIns::shared();
    for (const Row& r : rows_) {
        if (r.plugIn == plugIn && r.action == action) continue;
        auto other = shortcut(r);
        if (other && other->code == s.code && other->flags == s.flags)
            return plugIns.plugInTitle(r.plugIn) + " \u25B8 " + plugIns.actionTitle(r.plugIn, r.action);
    }
    return {};
}

void ZDPlugInActionShortcutsWindowController::refuseShortcut(PlugInActionShortcut s, const std::string& holder,
                                                             const std::string& action, const std::string& plugIn) {
    const ZDPlugInActionShortcutEditor* editor = ZDPlugInActionShortcutEditor::implementation();
    const std::string key = editor ? editor->label(s).string() : std::string();
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(replaced(replaced(ZDShortcutString("%1 is already the shortcut of %2."), "%1", key), "%2", holder));
    alert->setInformativeText(
        replaced(ZDShortcutString("Choose another shortcut for %@."), "%@",
                   ZDJavaScriptPlugIns::shared().actionTitle(plugIn, action)));
    alert->addButtonWithTitle(ZDShortcutString("OK"));
    std::shared_ptr<bool> alive = alive_;
    // After this turn: the recording's own focus changes are over.
    fnd::RunLoop::main().performOnNextTurn([this, alive, alert] {
        if (!*alive || !isWindowLoaded() || !window() || !window()->isVisible()) return;
        // The empty handler captures the alert to keep it alive while the sheet is up, after this
        // closure is gone.
        alert->beginSheetModalForWindow(window(), [alert](kit::ModalResponse) {});
    });
}

// Does nothing when no recording runs, so callers need not check. The state is cleared by the
// callback set in beginEditing, not here.
void ZDPlugInActionShortcutsWindowController::endEditing() {
    if (editing_ && editingCell_) editing_->endEditing();
}

// Needs no search for a holder, since removing a key cannot collide with another.
void ZDPlugInActionShortcutsWindowController::clearShortcut(kit::View& cell) {
    if (const Row* row = rowOf(cell)) {
        store(*row, std::nullopt);
        cell.setNeedsDisplay();
    }
}

// Reads the two names of the row and not its cell. Without a shortcut an empty optional is passed
// on, which stands for none.
void ZDPlugInActionShortcutsWindowController::store(const Row& row, std::optional<PlugInActionShortcut> s) {
    std::optional<ZDStoredPlugInActionShortcut> stored;
    if (s) stored = ZDStoredPlugInActionShortcut{s->code, s->flags};
    ZDSetPlugInActionShortcut(*defaults_, row.plugIn, row.action, stored);
}
