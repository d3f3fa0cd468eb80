/*
 * Edits the four print margins of a document and the switch that makes its pages fill the whole
 * paper. A typed margin is checked against the paper size and the stored margin opposite, first
 * when editing ends and again in setMarginsAction. An accepted value is written to the document's
 * print info, and applyPageSize then gives each model the page size that follows from it. Both
 * user actions work in this order, settings first and page sizes second, inside one undo group.
 * The print info is the shared state: update reads the fields back from it.
 */
#include "inspectors.subproj/canvas/ZDIDocumentMargins.h"

#include <cmath>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvInspector/ZIInspector.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "kit/PrintInfo.h"

namespace {
// Member order matters: marginsOf fills the struct by position, top, left, bottom, right.
struct Margins {
    double top, left, bottom, right;
    bool operator==(const Margins&) const = default;
};
Margins marginsOf(const kit::PrintInfo& p) {
    return {p.topMargin(), p.leftMargin(), p.bottomMargin(), p.rightMargin()};
}

// Replaces all four margins at once and registers a step that calls this function with the old
// ones, so undoing registers the redo. Equal margins register nothing, and a document without
// print info is left alone. Page sizes are not touched here; callers follow up with applyPageSize.
void setMargins(GraphDocument& doc, const Margins& m, fnd::UndoManager* um) {
    kit::PrintInfo* info = doc.documentPrintInfo();
    if (!info) return;
    const Margins old = marginsOf(*info);
    if (old == m) return;
    kit::PrintInfo copy = *info;
    copy.setMargins(m.top, m.left, m.bottom, m.right);
    *info = copy;
    if (um) {
        // A weak reference, so a pending undo step does not prolong the document's life.
        std::weak_ptr<kit::Document> weak = doc.shared_from_this();
        um->registerUndo(&doc, [weak, old, um] {
            auto held = weak.lock();
            if (auto* d = dynamic_cast<GraphDocument*>(held.get())) setMargins(*d, old, um);
        });
    }
}
}  // namespace

class ZDIDocumentMargins::FieldDelegate : public kit::TextFieldDelegate {
public:
    explicit FieldDelegate(ZDIDocumentMargins& pane) : pane_(pane) {}
    // Returning false refuses the end of editing. Controls that are not unit fields are let
    // through unchecked.
    bool controlTextShouldEndEditing(kit::Control& control, kit::Responder*) override {
        auto* f = dynamic_cast<UnitTextField*>(&control);
        return !f || pane_.canAcceptCurrentValueOfField(f);
    }

private:
    ZDIDocumentMargins& pane_;
};

ZDIDocumentMargins::ZDIDocumentMargins(const fnd::Value& d)
    : ZDDisclosableInspector(d), delegate_(std::make_unique<FieldDelegate>(*this)) {
    setInspectorType(DocumentPane);
    unitObserver_ = zdpane::refreshOnUnitChanges(*this);
}

// The delegate is owned by the pane and goes away with it, so the fields must drop their pointer
// to it first. The field pointers do not own their views, hence the test that the view was loaded.
ZDIDocumentMargins::~ZDIDocumentMargins() {
    for (UnitTextField* f : {leftMarginTextField, rightMarginTextField, topMarginTextField, bottomMarginTextField})
        if (f && isViewLoaded()) f->setFieldDelegate(nullptr);
}

void ZDIDocumentMargins::registerPane() {
    ZIInspector::registerInspectorClass("ZDIDocumentMargins",
                                        [](const fnd::Value& d) { return std::make_shared<ZDIDocumentMargins>(d); });
    registerNib("DocumentMargins-6", [](ZDDisclosableInspector& owner) {
        auto* pane = dynamic_cast<ZDIDocumentMargins*>(&owner);
        return pane ? pane->makeBody() : nullptr;
    });
}

std::unique_ptr<kit::View> ZDIDocumentMargins::makeBody() {
    auto v = zdpane::body(96);
    // Builds one label and field pair. The label is handed back through the reference parameter,
    // and the returned field is a plain pointer to a view that the body owns.
    auto field = [&](double x, double y, const char* title, kit::TextField*& label) {
        label = zdpane::label(*v, {x, y + 2, 52, 20}, fnd::localizedString(title));
        auto* f = v->addSubview(std::make_unique<UnitTextField>(draw::Rect{x + 54, y, 78, 22}));
        f->setUsePaperUnits(true);
        f->setUsePartialDecrements(false);
        f->allowNegativeNumbers(false);
        f->setFieldDelegate(delegate_.get());
        actions_.wire(f, "setMarginsAction:", [this](kit::Object* s) { setMarginsAction(s); });
        return f;
    };
    topMarginTextField = field(12, 6, "Top:", topMarginLabelTextField);
    bottomMarginTextField = field(152, 6, "Bottom:", bottomMarginLabelTextField);
    leftMarginTextField = field(12, 34, "Left:", leftMarginLabelTextField);
    rightMarginTextField = field(152, 34, "Right:", rightMarginLabelTextField);
    useEntireImageablePageBoundsButton =
        zdpane::checkbox(*v, {12, 66, 274, 20}, fnd::localizedString("Use the entire printable page"));
    actions_.wire(useEntireImageablePageBoundsButton, "useEntireImageablePageBoundsButtonAction:",
                  [this](kit::Object* s) { useEntireImageablePageBoundsButtonAction(s); });
    return v;
}

GraphDocument* ZDIDocumentMargins::graphDocument() const { return zdpane::document(*this); }

void ZDIDocumentMargins::update() {
    if (!leftMarginTextField) return;
    GraphDocument* doc = graphDocument();
    kit::PrintInfo* info = doc ? doc->documentPrintInfo() : nullptr;
    const bool writable = doc && info && !zdpane::isReadOnly(doc);
    // With the entire page in use the margin fields are disabled, but the check box follows
    // writable alone so that it can be switched off again.
    const bool editable = writable && !doc->useEntireImageablePageBounds();
    // Fields, labels and the values array further down share one order (left, right, top, bottom)
    // because the loops pair them by index.
    UnitTextField* fields[] = {leftMarginTextField, rightMarginTextField, topMarginTextField, bottomMarginTextField};
    kit::TextField* labels[] = {leftMarginLabelTextField, rightMarginLabelTextField, topMarginLabelTextField,
                                bottomMarginLabelTextField};
    for (int i = 0; i < 4; ++i) {
        fields[i]->setEnabled(editable);
        labels[i]->setEnabled(editable);
    }
    useEntireImageablePageBoundsButton->setEnabled(writable);
    if (!doc || !info) {
        for (UnitTextField* f : fields) f->setStringValue("");
        useEntireImageablePageBoundsButton->setState(kit::ControlState::Off);
        return;
    }
    std::shared_ptr<const ZDScale> scale;
    // The display scale comes from the last model in the portfolio; without models the fields keep
    // the scale they have.
    if (doc->portfolio() && !doc->portfolio()->models().empty())
        scale = doc->portfolio()->models().back()->displayScale();
    const double values[] = {info->leftMargin(), info->rightMargin(), info->topMargin(), info->bottomMargin()};
    for (int i = 0; i < 4; ++i) {
        if (scale) fields[i]->setScale(scale);
        // Text still being typed survives a refresh, such as the one that follows a change of
        // units.
        if (!fields[i]->hasUncommittedEdits()) fields[i]->setDoubleValue(values[i]);
    }
    useEntireImageablePageBoundsButton->setState(doc->useEntireImageablePageBounds() ? kit::ControlState::On
                                                                                     : kit::ControlState::Off);
}

// Accepts a margin if it is finite, not negative and leaves at least 1 unit of page between it and
// the opposite margin. On paper 612 wide with a right margin of 72, a left margin of 539 passes
// (539 + 72 + 1 = 612) and 540 fails. A refusal beeps and puts the stored margin back in the
// field. Without print info, or for a field that is not one of the four, there is nothing to check
// and the answer is true.
bool ZDIDocumentMargins::canAcceptCurrentValueOfField(UnitTextField* field) {
    GraphDocument* doc = graphDocument();
    kit::PrintInfo* info = doc ? doc->documentPrintInfo() : nullptr;
    if (!info || !field) return true;
    const draw::Size paper = info->paperSize();
    // Parsed from the text on show, since this also runs before the edit is committed.
    const double value = field->doubleValueForString(field->stringValue());
    // The opposite side counts with its stored margin.
    double other = 0, room = 0, stored = 0;
    if (field == leftMarginTextField)
        other = info->rightMargin(), room = paper.width, stored = info->leftMargin();
    else if (field == rightMarginTextField)
        other = info->leftMargin(), room = paper.width, stored = info->rightMargin();
    else if (field == topMarginTextField)
        other = info->bottomMargin(), room = paper.height, stored = info->topMargin();
    else if (field == bottomMarginTextField)
        other = info->topMargin(), room = paper.height, stored = info->bottomMargin();
    else
        return true;
    if (std::isfinite(value) && value >= 0 && value + other + 1.0 <= room) return true;
    zdpane::beep();
    field->setDoubleValue(stored);
    return false;
}

// The whole paper when the entire page is in use, otherwise the size of the print info's imageable
// rectangle. Without print info the result is 612 by 792.
draw::Size ZDIDocumentMargins::pageSizeForDocument(GraphDocument& doc) {
    kit::PrintInfo* info = doc.documentPrintInfo();
    if (!info) return {612, 792};
    if (doc.useEntireImageablePageBounds()) return info->paperSize();
    return info->imageableRect().size;
}

// Reads the print info and the entire-page flag, so it must run after either has changed. Models
// that already have the right size are skipped and get no printInfoChanged call.
void ZDIDocumentMargins::applyPageSize(GraphDocument& doc, fnd::UndoManager* um) {
    if (!doc.portfolio()) return;
    const draw::Size page = pageSizeForDocument(doc);
    for (const auto& m : doc.portfolio()->models()) {
        if (m->pageSize() == page) continue;
        m->setPageSize(page, um);
        m->printInfoChanged();
    }
}

void ZDIDocumentMargins::setMarginsAction(kit::Object* sender) {
    auto* field = dynamic_cast<UnitTextField*>(sender);
    updateKeyWindowAndFirstResponder(field);
    GraphDocument* doc = graphDocument();
    kit::PrintInfo* info = doc ? doc->documentPrintInfo() : nullptr;
    if (!info || zdpane::isReadOnly(doc) || doc->useEntireImageablePageBounds()) return;
    if (field && !canAcceptCurrentValueOfField(field)) return;
    // Only the field committed is read: the others show their margins rounded to
    // the display units.
    Margins typed = marginsOf(*info);
    // A sender that is not a unit field leaves typed equal to the stored margins, so the
    // comparison below ends the action without an undo group.
    if (field) {
        const double value = field->doubleValue();
        if (field == topMarginTextField)
            typed.top = value;
        else if (field == leftMarginTextField)
            typed.left = value;
        else if (field == bottomMarginTextField)
            typed.bottom = value;
        else if (field == rightMarginTextField)
            typed.right = value;
    }
    if (typed == marginsOf(*info)) return;
    fnd::UndoManager* um = doc->undoManager();
    if (um) um->beginUndoGrouping();
    // Margins go first because applyPageSize works out the page from the print info. Both calls
    // get the same undo manager within the open group.
    setMargins(*doc, typed, um);
    applyPageSize(*doc, um);
    if (um) {
        um->endUndoGrouping();
        um->setActionName(undoString("Margin Change"));
    }
    update();
}

void ZDIDocumentMargins::useEntireImageablePageBoundsButtonAction(kit::Object* sender) {
    auto* box = dynamic_cast<kit::Button*>(sender);
    GraphDocument* doc = graphDocument();
    if (!box || !doc || zdpane::isReadOnly(doc)) return;
    fnd::UndoManager* um = doc->undoManager();
    if (um) um->beginUndoGrouping();
    // Any state other than Off counts as on. The flag is set before applyPageSize, which chooses
    // between paper size and imageable size by it.
    doc->setUseEntireImageablePageBounds(box->state() != kit::ControlState::Off, um);
    applyPageSize(*doc, um);
    if (um) {
        um->endUndoGrouping();
        um->setActionName(undoString("Use Entire Page"));
    }
    // Refreshes the pane because the flag also decides whether the margin fields are enabled.
    update();
}
