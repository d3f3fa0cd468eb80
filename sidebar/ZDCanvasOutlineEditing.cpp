// In-place editing of canvas titles in the sidebar outline, the row lookup it
// needs, and the outline's focus permissions.

#include <algorithm>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/DravelViewModel.h"
#include "kit/Application.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

namespace {

// The title field. Its text starts selected: the first typing replaces it.
class TitleField : public kit::TextField {
public:
    using kit::TextField::TextField;
    bool textSelected = false;
    void insertText(const std::string& text) override {
        if (textSelected && isEditing()) {
            textSelected = false;
            replaceEditedText(text);
            return;
        }
        textSelected = false;
        kit::TextField::insertText(text);
    }
    void doCommandBySelector(kit::Selector sel) override {
        // Any editing command acts on the text as it stands.
        if (sel.name() == "deleteBackward:" && textSelected && isEditing()) {
            textSelected = false;
            replaceEditedText({});
            return;
        }
        if (sel.name() != "cancelOperation:") textSelected = false;
        kit::TextField::doCommandBySelector(sel);
    }
};

}  // namespace

class ZDCanvasOutlineView::TitleEditing : public kit::TextFieldDelegate {
public:
    explicit TitleEditing(ZDCanvasOutlineView* outline) : outline_(outline) {}

    bool controlTextViewDoCommandBySelector(kit::Control&, kit::Responder*, kit::Selector sel) override {
        if (sel.name() != "cancelOperation:") return false;
        outline_->endTitleEditing(false);
        return true;
    }
    void controlTextDidEndEditing(kit::TextField& field, int movement) override {
        ZDModel* canvas = outline_->editedCanvas_;
        if (!canvas) return;
        outline_->editedCanvas_ = nullptr;
        field.setHidden(true);
        outline_->commitTitle(canvas, field.stringValue());
        // Return leaves the focus with the outline; when the focus moved
        // elsewhere it stays there.
        if (movement == kit::TextMovement::Return) outline_->forceFirstResponder();
        outline_->setNeedsDisplay(true);
    }

private:
    ZDCanvasOutlineView* outline_;
};

ZDCanvasOutlineView::~ZDCanvasOutlineView() {
    if (field_) field_->setDelegate(nullptr);
}

long ZDCanvasOutlineView::rowForItem(const ZDModel* canvas) const {
    if (!canvas) return -1;
    auto all = rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].layer && all[i].canvas == canvas) return static_cast<long>(i);
    return -1;
}

void ZDCanvasOutlineView::forceFirstResponder() {
    kit::Window* w = window();
    if (!w) return;
    setOkayToAcceptFirstResponder(true);
    w->makeFirstResponder(this);
    setOkayToAcceptFirstResponder(false);
}

void ZDCanvasOutlineView::editColumn(long column, long row, const kit::Event*, bool select) {
    auto all = rows();
    if (column != 0 || row < 0 || row >= static_cast<long>(all.size())) return;
    const Row& target = all[static_cast<std::size_t>(row)];
    if (target.layer) return;
    DravelViewModel* vm = owner_->viewModel();
    if (!vm || vm->isReadOnly() || (vm->portfolio() && vm->portfolio()->readOnly())) return;

    const draw::Rect frame{8, 4 + static_cast<double>(row) * RowHeight, std::max(40.0, bounds().size.width - 12),
                           RowHeight};
    if (editedCanvas_ == target.canvas && field_ && field_->isEditing()) {
        field_->setFrame(frame);  // the same editing, its row moved
        return;
    }
    if (editedCanvas_) endTitleEditing(true);

    if (!field_) {
        editing_ = std::make_shared<TitleEditing>(this);
        auto field = std::make_unique<TitleField>(frame);
        field->setDelegate(editing_.get());
        field_ = addSubview(std::move(field));
    }
    field_->setFrame(frame);
    field_->setStringValue(target.canvas->sheetTitle());
    static_cast<TitleField*>(field_)->textSelected = select;
    field_->setHidden(false);
    editedCanvas_ = target.canvas;

    bool started;
    if (kit::Window* w = window()) {
        // The outline lets its own field take the focus.
        bool wasOkay = textFieldOkay_;
        textFieldOkay_ = true;
        started = w->makeFirstResponder(field_);
        textFieldOkay_ = wasOkay;
    } else {
        started = field_->beginEditing();
    }
    if (!started) {
        editedCanvas_ = nullptr;
        field_->setHidden(true);
    }
    setNeedsDisplay(true);
}

void ZDCanvasOutlineView::endTitleEditing(bool commit) {
    if (!editedCanvas_ || !field_) return;
    if (commit) {
        // Ends as Return does, through the field (which tells TitleEditing).
        if (!field_->endEditing(kit::TextMovement::Return)) return;
        if (!editedCanvas_) return;
    }
    kit::Window* w = window();
    bool hadFocus = w && w->firstResponder() == field_;
    editedCanvas_ = nullptr;
    field_->abortEditing();
    field_->setHidden(true);
    if (hadFocus) forceFirstResponder();
    setNeedsDisplay(true);
}

void ZDCanvasOutlineView::commitTitle(ZDModel* canvas, const std::string& title) {
    // The canvas may have left the document while its title was edited.
    DravelViewModel* vm = owner_->viewModel();
    ZDPortfolio* p = vm ? vm->portfolio() : nullptr;
    if (!p) return;
    auto& models = p->models();
    bool present = std::any_of(models.begin(), models.end(), [&](auto& m) { return m.get() == canvas; });
    if (!present) return;
    if (title.empty()) {
        // A canvas keeps a title: the old one stays.
        kit::Application::shared().beep();
        return;
    }
    canvas->setSheetTitle(title, canvas->undoManager());
}
