// The canvas view's front door for mouse buttons and keys: which events the
// view consumes itself (the focusing click, Control-click, a double click in
// the open editor, Return, Tab, Escape, Delete, arrows) and which go to the
// window's mode controller and from there to the current tool.

#include <utility>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace {

GraphicView::ContextMenuPresenter& contextMenuPresenter() {
    static GraphicView::ContextMenuPresenter presenter;
    return presenter;
}

std::function<void(bool)>& toolTipSwitch() {
    static std::function<void(bool)> s;
    return s;
}

// The window's tool modes, for the events the current tool takes.
ZDToolModes* toolModesOf(const GraphicView& view) {
    ZDDocumentWindow* window = view.documentWindow();
    return window ? window->modeController() : nullptr;
}

// The platform's arrow function-key characters.
bool isArrow(char32_t c) {
    return c == kit::FunctionKey::UpArrow || c == kit::FunctionKey::DownArrow || c == kit::FunctionKey::LeftArrow ||
           c == kit::FunctionKey::RightArrow;
}

}  // namespace

void GraphicView::setContextMenuPresenter(ContextMenuPresenter presenter) { contextMenuPresenter() = std::move(presenter); }
void GraphicView::setToolTipSwitch(std::function<void(bool)> s) { toolTipSwitch() = std::move(s); }

bool GraphicView::becomeFirstResponder() {
    ZDDocumentWindow* wc = documentWindow();
    // Only the press that brings the focus from elsewhere may be swallowed
    // (internalMouseDown); the focus back from the view's own editor is no
    // such press.
    const kit::Event* current = kit::Application::shared().currentEvent();
    const bool fromElsewhere = !wc || wc->lastKeyView() != this;
    directEditing_->becomingFirstResponder_ = fromElsewhere && current && current->type == kit::EventType::LeftMouseDown;
    directEditing_->focusingPressTime_ = directEditing_->becomingFirstResponder_ ? current->timestamp : -1;
    updateRulers();
    setNeedsDisplay(true);
    // The view the window gives the focus back to after a click elsewhere in it.
    if (wc) wc->setLastKeyView(this);
    // What the inspectors show depends on where the focus is (nothing while the
    // stencil browser has it): they show the selection again.
    if (wc) wc->updateInspectorSidebar();
    return true;
}

bool GraphicView::resignFirstResponder() {
    // A click on the canvas places the next paste only while the canvas
    // keeps the keyboard: after work elsewhere a paste cascades again.
    dragging_->pasteState().maybeUseLastMouseClickForPaste = false;
    return true;
}

void GraphicView::mouseDown(const kit::Event& e) {
    if (directEditing_->isMouseDown_) return;  // a press re-dispatched while one is tracked
    // A canvas shown approximately by a held key is drawn as it is first.
    nudgepicture::Picture::settle(*this);
    directEditing_->isMouseDown_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{directEditing_->isMouseDown_};
    if (window() && window()->firstResponder() != this) window()->makeFirstResponder(this);
    // The grace belongs to the press that made the view first responder.
    if (directEditing_->becomingFirstResponder_ && e.timestamp != directEditing_->focusingPressTime_) directEditing_->becomingFirstResponder_ = false;
    directEditing_->internalMouseDown(e);
    directEditing_->becomingFirstResponder_ = false;
}

void GraphicViewDirectEditing::internalMouseDown(const kit::Event& e) {
    // 1. The click that only focused the view is swallowed on the selection.
    if (becomingFirstResponder_) {
        becomingFirstResponder_ = false;
        if (ZDSelection* sel = view_.selection()) {
            const draw::Point p = view_.convertPointFromView(e.locationInWindow, nullptr);
            const auto& selected = sel->selectedGraphics();
            if (selected.size() == 1) {
                // (never while a crop is edited)
                if (!cropEditingGraphic() && draw::pointInRect(p, selected.front()->frame())) return;
            } else if (selected.size() >= 2) {
                if (draw::pointInRect(p, Group::computeBoundsWithGraphics(selected))) return;
            }
        }
    }
    // 2. Control-click opens the context menu; no tool sees it.
    if (e.has(kit::EventModifierFlags::Control)) {
        popupContextMenu(e);
        return;
    }
    // 3. A double click inside the open editor stays there; anything else ends editing.
    if (view_.editingGraphic() && view_.editor_) {
        const draw::Point inEditor = view_.editor_->convertPointFromView(e.locationInWindow, nullptr);
        if (e.clickCount >= 2 && draw::pointInRect(inEditor, view_.editor_->visibleRect())) {
            view_.editor_->mouseDown(e);
            return;
        }
        view_.endEditing();
    }
    if (toolTipSwitch()) toolTipSwitch()(false);
    bool handled = false;
    if (ZDToolModes* mc = toolModesOf(view_)) handled = mc->mouseDown(e, view_);
    if (!handled) selectAndTrackMouseWithEvent(e);
    if (toolTipSwitch()) toolTipSwitch()(true);
}

void GraphicView::rightMouseDown(const kit::Event& e) {
    if (directEditing_->isRotating_) endGesture(e);
    if (presentationMode()) return;
    // The keyboard comes here, as with a left press, so Delete and the menu's
    // commands act on what the click selected, not on the sidebar's rows.
    // An open text editor of this view keeps it.
    if (kit::Window* w = window()) {
        auto* focused = dynamic_cast<kit::View*>(w->firstResponder());
        if (!focused || !focused->isDescendantOf(this)) w->makeFirstResponder(this);
    }
    directEditing_->popupContextMenu(e);
}

void GraphicView::otherMouseDown(const kit::Event& e) {
    // The middle button (2) pans as the fourth (3) does.
    if (e.buttonNumber != 3 && e.buttonNumber != 2) return;
    if (ZDToolModes* mc = toolModesOf(*this)) mc->otherMouseDown(e);
}

void GraphicViewDirectEditing::popupContextMenu(const kit::Event& e) {
    if (view_.presentationMode()) return;
    if (contextMenuPresenter()) {
        // No graphic tool tip over the open menu.
        if (toolTipSwitch()) toolTipSwitch()(false);
        contextMenuPresenter()(view_, e);
        if (toolTipSwitch()) toolTipSwitch()(true);
        return;
    }
    view_.kit::View::rightMouseDown(e);  // the view's own menu, when it has one
}

// ---- keys

void GraphicView::keyDown(const kit::Event& e) {
    // Only a held key's repeats go on showing the canvas approximately.
    if (!e.isARepeat) nudgepicture::Picture::settle(*this);
    // 1. Tool hot keys first.
    if (ZDToolModes* mc = toolModesOf(*this); mc && mc->handleKeyDown(e)) return;
    const char32_t c = e.firstCharacterIgnoringModifiers();
    // A key held down repeats after the server's delay: the Duplicate's
    // pictures and copies made ahead wait until it has been let go that
    // long, so that none of their long turns falls between two repeats.
    if (e.isARepeat || isArrow(c))
        duplicateAheadNotBefore_ =
            std::max(duplicateAheadNotBefore_, fnd::RunLoop::main().now() + kDuplicateAheadRestAfterAKey);
    // 2. Arrows: Shift or Option gives the alternate step.
    if (isArrow(c)) {
        if (e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Option)) {
            if (c == kit::FunctionKey::UpArrow) moveUpAndModifySelection(nullptr);
            else if (c == kit::FunctionKey::DownArrow) moveDownAndModifySelection(nullptr);
            else if (c == kit::FunctionKey::LeftArrow) moveBackwardAndModifySelection(nullptr);
            else moveForwardAndModifySelection(nullptr);
            return;
        }
        if (c == kit::FunctionKey::UpArrow) moveUp(nullptr);
        else if (c == kit::FunctionKey::DownArrow) moveDown(nullptr);
        else if (c == kit::FunctionKey::LeftArrow) moveLeft(nullptr);
        else moveRight(nullptr);
        return;
    }
    // 3. Delete and forward delete.
    if (c == kit::FunctionKey::Delete || c == 127 || c == 8) {
        // A held key deletes selected points one press after another, but
        // never goes on to the graphics once the points are gone.
        ZDSelection* held = e.isARepeat ? selection() : nullptr;
        if (held && held->selectedKnobs().empty()) return;
        if (c == kit::FunctionKey::Delete) deleteForward(this);
        else deleteBackward(this);
        return;
    }
    // 4. Return and Enter end crop editing, else edit the selection's text.
    if (c == 13 || c == 3) {
        if (directEditing_->cropEditingGraphic()) {
            endCropEditing(nullptr);
            return;
        }
        if (!editingGraphic()) {
            selectCurrentText();
            return;
        }
    }
    // Tab and back-tab walk through the canvas's texts.
    if (!editingGraphic() && (c == 9 || c == 25)) {
        if (c == 25 || e.has(kit::EventModifierFlags::Shift)) selectPreviousText(nullptr);
        else selectNextText(nullptr);
        return;
    }
    // 5. Any other key: auto-repeats are not passed on, and once the key-up
    // is queued the repeats queued before it are dropped.
    if (e.isARepeat) {
        kit::Application& app = kit::Application::shared();
        if (auto up = app.nextEventMatchingMask(kit::EventMasks::KeyUp, fnd::RunLoop::main().now() - 1,
                                                fnd::EventTrackingRunLoopMode, false))
            app.discardEventsMatchingMask(kit::EventMasks::KeyDown, &*up);
        return;
    }
    if (c == 27) {
        cancelOperation(nullptr);
        return;
    }
    // Page Up and Page Down, Home and End page through the canvases: they go
    // up the responder chain as commands, to whoever answers them.
    if (c == kit::FunctionKey::PageUp || c == kit::FunctionKey::PageDown || c == kit::FunctionKey::Home ||
        c == kit::FunctionKey::End) {
        interpretKeyEvents(e);
        return;
    }
    kit::View::keyDown(e);
}

void GraphicView::keyUp(const kit::Event& e) {
    // The held key released (a release between repeats is marked as one).
    if (!e.isARepeat) nudgepicture::Picture::settle(*this);
    if (ZDToolModes* mc = toolModesOf(*this)) mc->handleKeyUp(e);
}

void GraphicView::flagsChanged(const kit::Event& e) {
    if (ZDToolModes* mc = toolModesOf(*this)) mc->flagsChanged(e);
}

void GraphicView::cancelOperation(kit::Object*) {
    if (presentationMode()) {
        if (ZDWindowCommands* commands = windowCommands()) commands->showPresentation(nullptr);
        return;
    }
    ZDSelection* sel = selection();
    if (!sel) return;
    if (Group* open = openGroup()) {
        Graphic* top = open;
        while (top->group()) top = top->group();
        sel->clearAndSelectGraphic(top->shared_from_this());
        resetOpenGroups(nullptr);
        return;
    }
    sel->clearSelection();
}

// ---- key-binding actions

void GraphicView::moveLeft(kit::Object*) {
    if (presentationMode()) {
        if (ZDWindowCommands* commands = windowCommands()) commands->previousArtboard();
        return;
    }
    moveSelectedGraphicsRight(-1, 0, false);
}

void GraphicView::moveRight(kit::Object*) {
    if (presentationMode()) {
        if (ZDWindowCommands* commands = windowCommands()) commands->nextArtboard();
        return;
    }
    moveSelectedGraphicsRight(1, 0, false);
}

void GraphicView::moveUp(kit::Object*) {
    if (presentationMode()) {
        if (ZDSelection* sel = selection(); sel && !sel->isEmpty()) sel->clearSelection();
        else if (ZDWindowCommands* commands = windowCommands()) commands->previousWorksheet(nullptr);
        return;
    }
    moveSelectedGraphicsRight(0, -1, false);
}

void GraphicView::moveDown(kit::Object*) {
    if (presentationMode()) {
        if (ZDWindowCommands* commands = windowCommands()) commands->nextWorksheet(nullptr);
        return;
    }
    moveSelectedGraphicsRight(0, 1, false);
}

void GraphicView::moveForwardAndModifySelection(kit::Object*) { moveSelectedGraphicsRight(1, 0, true); }
void GraphicView::moveBackwardAndModifySelection(kit::Object*) { moveSelectedGraphicsRight(-1, 0, true); }
void GraphicView::moveUpAndModifySelection(kit::Object*) { moveSelectedGraphicsRight(0, -1, true); }
void GraphicView::moveDownAndModifySelection(kit::Object*) { moveSelectedGraphicsRight(0, 1, true); }

void GraphicView::insertNewline(kit::Object*) {
    if (directEditing_->cropEditingGraphic()) {
        endCropEditing(nullptr);  // Return ends crop editing
        return;
    }
    if (ZDSelection* sel = selection())
        for (const auto& g : sel->orderedSelectedGraphics())
            if (g->isSolidGraphic() && g->textArea()) {
                editTextArea(g->textArea());
                return;
            }
    kit::Application::shared().beep();
}

const kit::ActionTable& GraphicView::interactionActionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<GraphicView>(
        kit::View::actionTable(), {{"cancelOperation:", &GraphicView::cancelOperation},
                                   {"moveLeft:", &GraphicView::moveLeft},
                                   {"moveRight:", &GraphicView::moveRight},
                                   {"moveUp:", &GraphicView::moveUp},
                                   {"moveDown:", &GraphicView::moveDown},
                                   {"moveForwardAndModifySelection:", &GraphicView::moveForwardAndModifySelection},
                                   {"moveBackwardAndModifySelection:", &GraphicView::moveBackwardAndModifySelection},
                                   {"moveRightAndModifySelection:", &GraphicView::moveForwardAndModifySelection},
                                   {"moveLeftAndModifySelection:", &GraphicView::moveBackwardAndModifySelection},
                                   {"moveUpAndModifySelection:", &GraphicView::moveUpAndModifySelection},
                                   {"moveDownAndModifySelection:", &GraphicView::moveDownAndModifySelection},
                                   {"deleteForward:", &GraphicView::deleteForward},
                                   {"deleteBackward:", &GraphicView::deleteBackward},
                                   {"insertNewline:", &GraphicView::insertNewline},
                                   {"chooseToolFromMenu:", &GraphicView::chooseToolFromMenu},
                                   {"copyTargetToToolbar:", &GraphicView::copyTargetToToolbar},
                                   {"useAsLineToolStyle:", &GraphicView::useAsLineToolStyle},
                                   {"_contextualSetTail:", &GraphicView::contextualSetTail},
                                   {"_contextualSetHead:", &GraphicView::contextualSetHead},
                                   {"_contextualAddPoint:", &GraphicView::contextualAddPoint},
                                   {"_contextualAddLabel:", &GraphicView::contextualAddLabel},
                                   {"editCropping:", &GraphicView::editCropping},
                                   {"endCropEditing:", &GraphicView::endCropEditing},
                                   {"toggleChangeActiveLayerOnSelection:", &GraphicView::toggleChangeActiveLayerOnSelection}});
    return table;
}

void GraphicView::deleteForward(kit::Object* sender) {
    // Through the table, so the command registered for "delete:" answers,
    // not the plain deletion of the graphics.
    perform(kit::Selector("delete:"), sender);
}

void GraphicView::deleteBackward(kit::Object* sender) { perform(kit::Selector("delete:"), sender); }

void GraphicView::copyTargetToToolbar(kit::Object*) {
    // The context menu's graphic becomes a favourite style of its tool.
    auto graphic = contextMenuGraphic();
    if (graphic && windowServices_.addToFavorites) windowServices_.addToFavorites(graphic);
}

void GraphicView::chooseToolFromMenu(kit::Object* sender) {
    // The mode menu's and View > Tools' items name their tool.
    if (windowServices_.chooseTool) windowServices_.chooseTool(dynamic_cast<kit::MenuItem*>(sender));
}
