// The export sizes pane: its rows, the table that shows them and the
// add, remove and edit actions.

#include "export/ExportSizesView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/Strings.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ScrollView.h"
#include "kit/SegmentedControl.h"
#include "kit/Window.h"

// ---- the rows

void ExportSizesViewModel::setExports(std::vector<ExportSize> rows) {
    // Replaces the list and drops any half-entered target, so what the fields show comes from the
    // new rows. The first row decides the default kind, even when the rows are mixed; an empty
    // list keeps the kind it had.
    exports_ = std::move(rows);
    if (!exports_.empty()) defaultRowType_ = exports_.front().sizingType();
    // entered_ runs parallel to exports_ by index. It has to match before changed(), because that
    // call reloads the table at once and the cells read both vectors.
    entered_.assign(exports_.size(), std::nullopt);
    changed();
}

void ExportSizesViewModel::setDefaultRowType(ExportSizingType type) {
    // Choosing the kind that is already set restarts the list too: the rows and their suffixes are
    // dropped for a single default row.
    defaultRowType_ = type;
    exports_.clear();
    if (type == ExportSizingType::Scaled)
        exports_.emplace_back(ScaledExport{});
    else
        exports_.emplace_back(FitToSizeExport{});
    entered_.assign(exports_.size(), std::nullopt);
    changed();
}

// A new scaled row takes the last row's scale, cuts the fraction and adds one: after 1.5 comes 2,
// after 2 comes 3. The last row may also be a fit-to-size one, whose effective scale then counts.
// No suffix is stored, so the row's name follows from its scale, as "@2x" does for 2.
void ExportSizesViewModel::addExport(ExportSizingType type) {
    if (type == ExportSizingType::Scaled) {
        // An empty list (only the sheet can make one) starts at 100 %.
        const float scale = exports_.empty() ? 1.0f : static_cast<float>(std::trunc(exports_.back().scale()) + 1.0);
        exports_.emplace_back(ScaledExport{scale, std::nullopt});
    } else {
        exports_.emplace_back(FitToSizeExport{});
    }
    // The new row gets an empty entry, and the half-entered targets of the earlier rows stay.
    entered_.resize(exports_.size());
    changed();
}

void ExportSizesViewModel::removeRow(long row) {
    if (row < 0 || row >= static_cast<long>(exports_.size())) return;
    exports_.erase(exports_.begin() + row);
    // exports_ is already one shorter here, so its size plus one is the former row count. With
    // three rows and row 1 removed, entered_ is brought to three entries and then loses its own
    // entry 1, so the later entries move down together with their rows.
    entered_.resize(exports_.size() + 1);
    entered_.erase(entered_.begin() + row);
    changed();
}

// Makes the row a scaled one whatever it was before: a fit-to-size row loses its target and base
// size here and keeps its stored suffix.
void ExportSizesViewModel::setScale(float scale, long row) {
    if (row < 0 || row >= static_cast<long>(exports_.size())) return;
    const ExportSize& old = exports_[static_cast<std::size_t>(row)];
    // old refers to the element that the next statement overwrites, so the suffix is copied out
    // first. A row is one kind or the other, so when scaled() is null fitToSize() is not.
    std::optional<std::string> suffix = old.scaled() ? old.scaled()->storedSuffix : old.fitToSize()->storedSuffix;
    exports_[static_cast<std::size_t>(row)] = ScaledExport{scale, std::move(suffix)};
    forgetEntered(row);
    changed();
}

void ExportSizesViewModel::setSuffix(const std::string& suffix, long row) {
    if (row < 0 || row >= static_cast<long>(exports_.size())) return;
    // Read before the row is replaced. For a fit-to-size row this is the smaller ratio of target
    // to base size, or 1 when either is missing.
    const float scale = exports_[static_cast<std::size_t>(row)].scale();
    exports_[static_cast<std::size_t>(row)] = ScaledExport{scale, suffix};
    forgetEntered(row);
    changed();
}

void ExportSizesViewModel::setTargetSize(double width, double height, long row) {
    if (row < 0 || row >= static_cast<long>(exports_.size())) return;
    const ExportSize& old = exports_[static_cast<std::size_t>(row)];
    FitToSizeExport fit;
    // A row that already fits to a size keeps its base size and suffix. A scaled row has just its
    // suffix to hand over, so its base size stays unset.
    if (const FitToSizeExport* f = old.fitToSize()) fit = *f;
    else fit.storedSuffix = old.scaled()->storedSuffix;
    // Fractions are cut before the range test, so 0.9 becomes 0 and counts as missing, while
    // 100000.5 becomes 100000 and is accepted. Infinities and NaN become 0 here, which keeps them
    // out of the stored sizes.
    auto whole = [](double v) { return std::isfinite(v) ? std::trunc(v) : 0.0; };
    width = whole(width);
    height = whole(height);
    auto valid = [](double v) { return v >= 1 && v <= 100000; };
    if (!valid(width)) width = 0;
    if (!valid(height)) height = 0;
    // With width 300 and no height yet, the row has no target and entered_ keeps 300 x 0. Once the
    // height 200 follows, the target is 300 x 200 and the entry is cleared.
    if (width >= 1 && height >= 1)
        fit.size = draw::Size{width, height};
    else
        fit.size.reset();
    exports_[static_cast<std::size_t>(row)] = fit;
    entered_.resize(exports_.size());
    // A half-entered target waits for the other value; a whole one is the row's.
    if (fit.size)
        entered_[static_cast<std::size_t>(row)].reset();
    else
        entered_[static_cast<std::size_t>(row)] = draw::Size{width, height};
    changed();
}

draw::Size ExportSizesViewModel::enteredTargetSize(long row) const {
    if (row < 0 || row >= static_cast<long>(exports_.size())) return {};
    const auto index = static_cast<std::size_t>(row);
    // A pending entry wins over the row's target, so a width typed first is still shown while the
    // height is missing. Scaled rows and rows outside the list give a zero size.
    if (index < entered_.size() && entered_[index]) return *entered_[index];
    const FitToSizeExport* fit = exports_[index].fitToSize();
    return fit && fit->size ? *fit->size : draw::Size{};
}

// Called when a row turns into a scaled one, so that a leftover half target cannot reappear if the
// row is fitted to a size again.
void ExportSizesViewModel::forgetEntered(long row) {
    if (row >= 0 && row < static_cast<long>(entered_.size())) entered_[static_cast<std::size_t>(row)].reset();
}

// ---- the pane

namespace {

// Height of the strip kept for the kind control. In a pane 200 high the table takes 0 to 174 and
// the control 176 to 198, which leaves 2 free on either side of it.
constexpr double KindHeight = 26;

// The view of a cell: holds its one control. A class of its own, so the
// table passes clicks to the control instead of taking them as row clicks.
class ExportSizesCellView : public kit::View {
public:
    using kit::View::View;
};

// "%" and spaces around a number are allowed; nothing else.
std::optional<double> parseNumber(std::string text) {
    // Strips the trailing unit and spaces one character at a time, in any order: "150 %" leaves
    // "150", "200 px" leaves "200" and "2x" leaves "2". A text made up of these characters alone
    // ends up empty and gives no number.
    while (!text.empty() && (text.back() == ' ' || text.back() == '%' || text.back() == 'x' || text.back() == 'p'))
        text.pop_back();
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Suffixes are stored with ':' where the user sees '/'. This is the way to the screen;
// suffixChanged makes the opposite change.
std::string slashesForColons(std::string s) {
    std::replace(s.begin(), s.end(), ':', '/');
    return s;
}

}  // namespace

// Builds the controls first and the model last. The table needs its columns before registerCells,
// which reads their widths, and the cell factories must be registered before setSettingsDidChange
// creates the model and reloads the table.
ExportSizesView::ExportSizesView(const draw::Rect& frame) : kit::View(frame) {
    const double w = frame.size.width;
    const double h = frame.size.height;
    auto kind = std::make_unique<kit::SegmentedControl>(draw::Rect{0, h - KindHeight + 2, 200, 22}, 2);
    kind->setLabel(fnd::localizedString("Scale"), 0);
    kind->setLabel(fnd::localizedString("Fit to Size"), 1);
    kind->setSelectedSegment(0);
    kind->setTarget(this);
    kind->setAction("toggleSizeVsScale:");
    kind_ = addSubview(std::move(kind));

    auto table = std::make_unique<kit::TableView>(draw::Rect{0, 0, w - 16, h - KindHeight});
    table->setRowHeight(RowHeight);
    table->addTableColumn({"width", fnd::localizedString("Width"), 56, false});
    table->addTableColumn({"height", fnd::localizedString("Height / Scale"), 68, false});
    // The suffix column takes what the fixed columns leave, the last 56 being the two button
    // columns of 28. A pane 400 wide gives it 400 - 16 - 56 - 68 - 56 = 204; narrow panes stop at
    // 40.
    table->addTableColumn({"suffix", fnd::localizedString("Suffix"), std::max(40.0, w - 16 - 56 - 68 - 56), false});
    table->addTableColumn({"remove", "", 28, false});
    table->addTableColumn({"add", "", 28, false});
    table->setDataSource(this);
    table->setDelegate(this);
    table->setAllowsEmptySelection(true);
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{0, 0, w, h - KindHeight});
    scroll->setHasVerticalScroller(true);
    // Taken before the table moves into the scroll view, which owns it from then on; table_ is
    // just a pointer to it.
    table_ = table.get();
    table_->setAccessibilityTitle(fnd::localizedString("Sizes"));
    scroll->setDocumentView(std::move(table));
    scroll_ = addSubview(std::move(scroll));
    registerCells();

    presentRefusal = [this](const std::string& message) {
        kit::Application::shared().beep();
        // Shared because the sheet's completion closure holds a copy, which keeps the alert alive
        // after this function has returned.
        auto alert = std::make_shared<kit::Alert>();
        alert->setMessageText(message);
        alert->addButtonWithTitle(fnd::localizedString("OK"));
        if (window())
            alert->beginSheetModalForWindow(window(), [alert](kit::ModalResponse) {});
        else
            alert->runModal();
    };
    setSettingsDidChange([] {});
}

ExportSizesView::~ExportSizesView() {
    *alive_ = false;
    // The table belongs to the view tree, which the base class takes down after this part of the
    // object is gone. Clearing both pointers keeps it from calling back into a destroyed pane.
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

const kit::ActionTable& ExportSizesView::actionTable() const {
    using C = ExportSizesView;
    // Built once, on first use, on top of the base view's actions. The names must match the
    // selectors given to the controls in the constructor and in registerCells, or the action finds
    // no method here.
    static const kit::ActionTable table = kit::ActionTable::of<C>(
        kit::View::actionTable(), {{"toggleSizeVsScale:", &C::toggleSizeVsScale},
                                   {"addRow:", &C::addRow},
                                   {"deleteRow:", &C::deleteRow},
                                   {"scaleChanged:", &C::scaleChanged},
                                   {"suffixChanged:", &C::suffixChanged},
                                   {"sizeChanged:", &C::sizeChanged}});
    return table;
}

void ExportSizesView::setSettingsDidChange(std::function<void()> closure) {
    settingsDidChange_ = closure ? std::move(closure) : [] {};
    // The former model is destroyed here, so a pointer obtained earlier from exportViewModel() is
    // no longer valid. Callers that set rows must do so after installing their closure.
    model_ = std::make_unique<ExportSizesViewModel>();
    std::weak_ptr<bool> alive = alive_;
    model_->somethingChanged = [this, alive] {
        if (alive.expired()) return;
        // The kind control names the kind of rows shown, restored ones included.
        if (kind_ && model_)
            kind_->setSelectedSegment(model_->defaultRowType() == ExportSizingType::FitToSize ? 1 : 0);
        // The table is brought up to date before the closure runs, so a listener that looks at the
        // cells finds the new rows.
        updateDisplay();
        settingsDidChange_();
    };
    // The fresh start is shown directly and not through somethingChanged, so installing a closure
    // does not call it.
    if (kind_) kind_->setSelectedSegment(0);
    updateDisplay();
}

void ExportSizesView::updateDisplay() {
    if (!table_) return;
    table_->reloadData();
    table_->tile();
}

kit::View* ExportSizesView::cellView(const std::string& column, long row) {
    const auto& columns = table_->tableColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].identifier == column) return table_->viewAtColumn(static_cast<long>(i), row, true);
    return nullptr;
}

long ExportSizesView::numberOfRowsInTableView(kit::TableView&) {
    // The table gets its data source before the constructor has made a model; until then it has no
    // rows.
    return model_ ? static_cast<long>(model_->exports().size()) : 0;
}

std::unique_ptr<kit::View> ExportSizesView::viewForTableColumn(kit::TableView& table, const kit::TableColumn* column,
                                                               long row) {
    if (!model_ || !column || row < 0 || row >= static_cast<long>(model_->exports().size())) return nullptr;
    const ExportSize& size = model_->exports()[static_cast<std::size_t>(row)];
    // The presence of a scale text decides how the row is drawn, which is also what allows the
    // height column to dereference it below. Fit-to-size rows never have one.
    const bool scaled = size.scaleDescription().has_value();
    const std::string& id = column->identifier;
    // Cells come from the table's pool (so a control survives a reload
    // made by its own action); each is set up for its row here.
    auto cell = [&](const char* identifier) -> std::pair<std::unique_ptr<kit::View>, kit::Control*> {
        std::unique_ptr<kit::View> v = table.makeViewWithIdentifier(identifier);
        kit::Control* control =
            v && !v->subviews().empty() ? dynamic_cast<kit::Control*>(v->subviews().front().get()) : nullptr;
        if (!control) return {nullptr, nullptr};
        // The tag is how an action finds its row again in rowOf. A pooled cell may have served
        // another row before, so it is set on each use.
        control->setTag(row);
        control->setHidden(false);
        return {std::move(v), control};
    };
    auto textCell = [&](const char* identifier, const std::string& text) {
        auto [v, control] = cell(identifier);
        if (control) static_cast<kit::TextField*>(control)->setStringValue(text);
        return std::move(v);
    };
    const FitToSizeExport* fit = size.fitToSize();
    const draw::Size entered = fit ? model_->enteredTargetSize(row) : draw::Size{};
    // Missing values show as an empty field instead of 0.
    auto number = [](double v) { return v >= 1 ? exportNumberString(v) : std::string(); };
    if (id == "width") {
        if (scaled) return nullptr;
        return textCell("widthCell", number(entered.width));
    }
    if (id == "height") {
        // Scaled rows use the height column for their percentage and leave the width column empty.
        if (scaled) return textCell("scaleCell", *size.scaleDescription() + " %");
        return textCell("heightCell", number(entered.height));
    }
    if (id == "suffix") return textCell("suffixCell", slashesForColons(size.suffix()));
    if (id == "remove") {
        if (!model_->offersRemoveButtons()) return nullptr;
        return cell("removeButton").first;
    }
    if (id == "add") {
        // The add button belongs to the last row, so after an addition or removal the reload puts
        // it on the new last row.
        if (row != static_cast<long>(model_->exports().size()) - 1 || !model_->offersAddButton()) return nullptr;
        return cell("addButton").first;
    }
    return nullptr;
}

void ExportSizesView::registerCells() {
    // Returns a factory that the table can call later, whenever it needs another cell; width,
    // action and the flag are therefore captured by value. The control has to be the cell's first
    // subview, since viewForTableColumn and sizeChanged look for it there.
    auto field = [this](double width, kit::Selector action, bool delegated) {
        return [this, width, action, delegated] {
            auto v = std::make_unique<ExportSizesCellView>(draw::Rect{0, 0, width, RowHeight});
            auto f = std::make_unique<kit::TextField>(draw::Rect{2, 2, width - 4, RowHeight - 4});
            f->setSendsActionOnEndEditing(true);
            f->setTarget(this);
            f->setAction(action);
            if (delegated) f->setDelegate(this);
            v->addSubview(std::move(f));
            return v;
        };
    };
    // The buttons show a symbol; a screen reader reads what they do.
    auto button = [this](const char* title, const char* name, kit::Selector action) {
        return [this, title, name, action] {
            auto v = std::make_unique<ExportSizesCellView>(draw::Rect{0, 0, 28, RowHeight});
            auto b = std::make_unique<kit::Button>(draw::Rect{2, 2, 24, RowHeight - 4}, title);
            b->setTarget(this);
            b->setAction(action);
            b->setAccessibilityTitle(name);
            v->addSubview(std::move(b));
            return v;
        };
    };
    const auto& columns = table_->tableColumns();
    // The identifiers are the ones viewForTableColumn asks for, and the column indexes follow the
    // order in which the constructor added the columns. Just the suffix field gets a delegate,
    // because the check for ':' concerns file names and not numbers.
    table_->registerViewFactory("widthCell", field(columns[0].width, "sizeChanged:", false));
    table_->registerViewFactory("heightCell", field(columns[1].width, "sizeChanged:", false));
    table_->registerViewFactory("scaleCell", field(columns[1].width, "scaleChanged:", false));
    table_->registerViewFactory("suffixCell", field(columns[2].width, "suffixChanged:", true));
    table_->registerViewFactory("removeButton", button("\u2212", "Remove this size", "deleteRow:"));
    table_->registerViewFactory("addButton", button("+", "Add a size", "addRow:"));
}

// Gives the row a control was set up for, or -1 when the sender is no control or sits outside the
// table. A control elsewhere also has a tag, which must not be mistaken for a row.
long ExportSizesView::rowOf(kit::Object* sender) const {
    auto* control = dynamic_cast<kit::Control*>(sender);
    if (!control || !model_) return -1;
    // Only the pane's own cells carry a row.
    for (kit::View* v = control->superview(); v; v = v->superview())
        if (v == table_) return control->tag();
    return -1;
}

void ExportSizesView::toggleSizeVsScale(kit::Object* sender) {
    auto* control = dynamic_cast<kit::SegmentedControl*>(sender);
    if (!control || !model_) return;
    if (control->selectedSegment() == 0) model_->setDefaultRowType(ExportSizingType::Scaled);
    else if (control->selectedSegment() == 1) model_->setDefaultRowType(ExportSizingType::FitToSize);
}

void ExportSizesView::addRow(kit::Object*) {
    if (!model_ || !model_->offersAddButton()) return;
    // Ends editing in progress first; a field that will not end keeps the list as it is.
    if (kit::Window* w = window())
        if (!w->makeFirstResponder(w)) return;
    model_->addExport(ExportSizingType::Scaled);
    // The model has already reloaded the table through somethingChanged, so the count includes the
    // new row.
    table_->scrollRowToVisible(table_->numberOfRows() - 1);
}

void ExportSizesView::deleteRow(kit::Object* sender) {
    // Read before editing ends: that can send a field's action, which reloads the table and may
    // give the pooled button another tag.
    const long row = rowOf(sender);
    if (row < 0 || !model_->offersRemoveButtons()) return;
    if (kit::Window* w = window()) (void)w->makeFirstResponder(w);
    model_->removeRow(row);
}

void ExportSizesView::scaleChanged(kit::Object* sender) {
    const long row = rowOf(sender);
    if (row < 0) return;
    auto* field = static_cast<kit::TextField*>(sender);
    const std::optional<double> percent = parseNumber(field->stringValue());
    // At least 1 %; anything else beeps and shows the row as it was.
    if (!percent || *percent < 1 || *percent > 1000000) {
        kit::Application::shared().beep();
        updateDisplay();
        return;
    }
    model_->setScale(static_cast<float>(*percent / 100.0), row);
}

void ExportSizesView::suffixChanged(kit::Object* sender) {
    const long row = rowOf(sender);
    if (row < 0) return;
    std::string text = static_cast<kit::TextField*>(sender)->stringValue();
    if (text.find(':') != std::string::npos) return;  // refused while editing
    // A typed "a/b" is stored as "a:b" and shown as "a/b" again. A typed ':' would come back as
    // '/', so it is not accepted.
    std::replace(text.begin(), text.end(), '/', ':');
    model_->setSuffix(text, row);
}

// Serves both the width and the height field. The sender tells just the row; both values are read
// from the row's cells, since the model takes them as a pair. A field that is empty or holds no
// number counts as 0, which the model treats as not entered yet.
void ExportSizesView::sizeChanged(kit::Object* sender) {
    const long row = rowOf(sender);
    if (row < 0) return;
    auto read = [&](const char* column) {
        kit::View* holder = cellView(column, row);
        auto* f = holder && !holder->subviews().empty() ? dynamic_cast<kit::TextField*>(holder->subviews().front().get())
                                                        : nullptr;
        const std::optional<double> v = f ? parseNumber(f->stringValue()) : std::nullopt;
        return v.value_or(0);
    };
    model_->setTargetSize(read("width"), read("height"), row);
}

// Returning false keeps the suffix field in editing, so the text can be corrected. The refusal
// holds even when presentRefusal is empty and nothing is shown.
bool ExportSizesView::controlTextShouldEndEditing(kit::Control& control, kit::Responder*) {
    auto* field = dynamic_cast<kit::TextField*>(&control);
    if (!field || field->stringValue().find(':') == std::string::npos) return true;
    if (presentRefusal) presentRefusal(fnd::localizedString("The ':' character is not allowed in file names"));
    return false;
}
