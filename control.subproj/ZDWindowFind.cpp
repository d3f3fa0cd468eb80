// Find, replace and spelling across the texts of the document: the window is
// the find panel's target. A walk starts at the text open in the canvas
// view's editor (else at the first text on the current canvas), visits every
// text once and reveals a match by opening its text for editing.

#include <algorithm>
#include <string>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/Group.h"
#include "ZorvAppKit/ZAFindController.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "kit/Control.h"
#include "kit/Menu.h"
#include "ZorvBase/ZBAssertions.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDWindowFind.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/SpellChecker.h"
#include "kit/Window.h"

namespace {

// The order of this list is the order of every walk, and the indexes from walkStart point into it.
// A canvas's own texts come before those of the masters it shows. The pointers are plain and
// non-owning, so the list is built anew for each command.
std::vector<TextArea*> textList(const std::vector<std::shared_ptr<ZDModel>>& models, bool onlyEditable) {
    std::vector<TextArea*> out;
    auto add = [&](const ZDModel& m) {
        for (Graphic* g : m.allGraphics()) {
            TextArea* t = g->textArea();
            if (!t) continue;
            // A locked layer locks its graphics too. For a master's text this is the layer the
            // graphic itself reports, not the clone through which the canvas shows it.
            if (onlyEditable && (g->isLocked() || (g->layer() && g->layer()->isLocked()))) continue;
            out.push_back(t);
        }
    };
    // The texts of a master canvas come once, with the first canvas that
    // shows it on a shared layer.
    std::vector<const ZDModel*> mastersAdded;
    for (auto& m : models) {
        add(*m);
        for (const auto& layer : m->combinedLayers()) {
            auto* clone = dynamic_cast<const ZDLayerClone*>(layer.get());
            const ZDModel* master = clone ? clone->masterModel().get() : nullptr;
            if (!master || std::find(mastersAdded.begin(), mastersAdded.end(), master) != mastersAdded.end()) continue;
            mastersAdded.push_back(master);
            add(*master);
        }
    }
    return out;
}

// Returns a copy. Match locations, selections and lengths are all offsets into this std::string.
std::string textOf(TextArea* t) { return t->contents().string(); }

// Does nothing without an undo manager, so callers need not check for one.
void nameUndo(fnd::UndoManager* um, const char* name) {
    if (um) um->setActionName(fnd::localizedString(name, "UndoStrings", nullptr, name));
}

// The start of a walk: the index of the editor's text (none when the list
// does not hold it), else the first text on the current canvas, else 0.
struct WalkStart {
    // False only when an editor is open on a text outside the list; callers then give up without
    // searching.
    bool ok = true;
    std::size_t index = 0;
    // Null when no text is being edited; the walk then searches its first text whole, with no
    // selection to split it.
    GraphTextView* editor = nullptr;
};

WalkStart walkStart(const std::vector<TextArea*>& texts, GraphTextView* editor, ZDModel* current) {
    WalkStart start;
    if (editor) {
        auto it = std::find(texts.begin(), texts.end(), editor->delegate());
        if (it == texts.end()) {
            NOTREACHED();
            start.ok = false;
            return start;
        }
        start.index = static_cast<std::size_t>(it - texts.begin());
        start.editor = editor;
        return start;
    }
    // With texts on canvases A, A, B and B current, the walk starts at index 2. A current canvas
    // without texts leaves the index at 0.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Graphic* g = texts[i]->graphic();
        if (g && current && g->model() == current) {
            start.index = i;
            break;
        }
    }
    return start;
}

// The open editor; an editor whose text went away is closed first.
GraphTextView* openEditor(GraphicView* gv) {
    GraphTextView* editor = gv ? gv->editorView() : nullptr;
    // walkStart looks the editor up by its delegate, so an editor without one would make the whole
    // walk fail. Closing it lets the walk start from the current canvas instead.
    if (editor && !editor->delegate()) {
        gv->endEditing();
        editor = nullptr;
    }
    return editor;
}

}  // namespace

std::vector<TextArea*> ZDWindowFind::allText() const { return textList(w_.currentModelArray(), false); }
std::vector<TextArea*> ZDWindowFind::allEditableText() const { return textList(w_.currentModelArray(), true); }

// Shows the canvas that holds the text (the first canvas showing it for a
// master canvas, unless the current canvas shows it), selects the top-level
// graphic holding the text, opens the text for editing and selects the range.
void ZDWindowFind::revealText(TextArea* t, std::size_t location, std::size_t length, bool findIndicator) {
    Graphic* holder = t->graphic();
    ZDModel* m = holder ? holder->model() : nullptr;
    if (m && m != w_.currentModel()) {
        if (m->isMasterModel()) {
            auto dependents = m->dependentModels();
            // A master's text is revealed through a canvas that depends on it. When the current
            // canvas is one of those, or there are none, the canvas shown stays as it is.
            if (!dependents.empty() && std::find(dependents.begin(), dependents.end(), w_.currentModel()) == dependents.end())
                w_.displayModel(dependents.front());
        } else {
            w_.displayModel(m);
        }
    }
    // Taken after the canvas switch. The previous text's editing ends before the selection changes
    // and the new editor opens.
    GraphicView* gv = w_.graphicView();
    if (gv) gv->endEditing();
    if (m && w_.viewModel()) {
        std::shared_ptr<Graphic> top;
        std::size_t nextTop = 0;
        const auto& tops = m->graphics();
        // Relies on allGraphics listing each top-level graphic before its members and in the order
        // of graphics(). With tops G and R and the list G, a, b, R, a text held by b stops the
        // loop while top is still G.
        for (Graphic* each : m->allGraphics()) {
            if (nextTop < tops.size() && tops[nextTop].get() == each) top = tops[nextTop++];
            if (each == holder) break;
        }
        // A master's graphics are not selected when the master is shown through another canvas,
        // since the master is then not the current model.
        if (top && m == w_.currentModel()) w_.viewModel()->selectionForModel(m)->clearAndSelectGraphic(top);
    }
    GraphTextView* editor = gv ? gv->startEditingText(t) : nullptr;
    // Without an editor there is nothing to hold the range; the canvas and selection changes made
    // above remain.
    if (!editor) return;
    editor->setSelectedRange({location, length});
    editor->scrollSelectionToVisible(&w_);
    if (findIndicator) editor->showFindIndicatorForRange({location, length});
}

bool ZDWindowFind::findPattern(ZAFindPattern& pattern, bool backwards) {
    if (!w_.viewModel() || !pattern.isValid()) return false;
    const std::vector<TextArea*> texts = allText();
    const std::size_t n = texts.size();
    if (n == 0) return false;
    GraphicView* gv = w_.graphicView();
    const WalkStart start = walkStart(texts, openEditor(gv), w_.currentModel());
    if (!start.ok) return false;
    GraphTextView* editor = start.editor;

    // With an editor: the part after (forward) or before (backward) its selection first.
    std::size_t selStart = 0, selEnd = 0;
    if (editor) {
        const std::string str = textOf(editor->delegate());
        // Both ends are clamped to the text's length, so the range lengths worked out below cannot
        // wrap below zero.
        selStart = std::min(editor->selectedRange().location, str.size());
        selEnd = std::min(selStart + editor->selectedRange().length, str.size());
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n first keeps the unsigned subtraction from wrapping. With n = 5 and start 1,
        // step 2 gives 4 backwards and 3 forwards.
        const std::size_t index = backwards ? (start.index + n - i) % n : (start.index + i) % n;
        TextArea* t = texts[index];
        const std::string str = textOf(t);
        std::optional<ZAFindPattern::Match> m;
        // Leaves out the selection, so the match found last is not found again at once. In "cat
        // cat" with the first word selected, the forward search covers offsets 3 to 7 and finds
        // the second word at 4.
        if (i == 0 && editor) {
            m = backwards ? pattern.findInRange(str, 0, selStart, true)
                          : pattern.findInRange(str, selEnd, str.size() - selEnd);
        } else {
            // A backward search begins at the end of the text, so it meets the last match first.
            m = pattern.findInString(str, backwards ? str.size() : 0, backwards);
        }
        if (m) {
            revealText(t, m->location, m->length, true);
            return true;
        }
    }
    // Round again into the editor's own text: the part not searched yet.
    if (editor) {
        const std::string str = textOf(editor->delegate());
        auto m = backwards ? pattern.findInRange(str, selStart, str.size() - selStart, true)
                           : pattern.findInRange(str, 0, selEnd);
        if (m) {
            editor->setSelectedRange({m->location, m->length});
            return true;
        }
    }
    return false;
}

// Having no value means there is no editor to ask or the document is read-only;
// performFindPanelAction passes that on to the find controller as it is.
std::optional<std::string> ZDWindowFind::selectedString() const {
    GraphicView* gv = w_.graphicView();
    if (w_.isWindowReadOnly() || !gv || !gv->editorView()) return std::nullopt;
    return gv->editorView()->selectedString();
}

void ZDWindowFind::replaceSelectionWithString(std::string_view replacement) {
    GraphicView* gv = w_.graphicView();
    if (w_.isWindowReadOnly() || !gv || !gv->editorView()) return;
    gv->editorView()->replaceSelectionWithString(replacement, w_.undoManager());
    nameUndo(w_.undoManager(), "Replace");
}

// True means an open editor was given the replacement; it does not tell whether the text changed.
bool ZDWindowFind::replaceSelection(std::string_view replacement) {
    GraphicView* gv = w_.graphicView();
    if (w_.isWindowReadOnly() || !gv || !gv->editorView()) return false;
    replaceSelectionWithString(replacement);
    return true;
}

bool ZDWindowFind::replaceAllPatternInGraphics(ZAFindPattern& pattern, std::string_view replacement,
                                                         const std::vector<TextArea*>& texts) {
    if (w_.isWindowReadOnly() || !pattern.isValid()) return false;
    fnd::UndoManager* um = w_.undoManager();
    GraphicView* gv = w_.graphicView();
    GraphTextView* editor = gv ? gv->editorView() : nullptr;
    bool any = false;
    // Every path from here must reach endUndoGrouping, so the loop skips texts with continue and
    // never returns early.
    if (um) um->beginUndoGrouping();
    for (TextArea* t : texts) {
        if (editor && t == editor->delegate()) {
            // The call stands before || any on purpose: the other way round, an earlier
            // replacement would skip the editor's text.
            any = editor->replaceAllOfPattern(pattern, replacement, um) || any;
            continue;
        }
        const std::string text = textOf(t);
        // An empty text is left alone, even by a pattern that could match nothing at all.
        if (text.empty()) continue;
        std::size_t count = 0;
        const std::string replaced = pattern.replaceAllInString(text, replacement, &count);
        // A text without a match is not set again, so it adds no change of its own to the undo
        // group.
        if (count == 0) continue;
        t->setTextContents(replaced, um);
        any = true;
    }
    if (um) {
        // Named while the group is still open, so the name belongs to this step.
        nameUndo(um, "Replace All");
        um->endUndoGrouping();
    }
    return any;
}

bool ZDWindowFind::replaceAllPattern(ZAFindPattern& pattern, std::string_view replacement) {
    // Narrower than findPattern, which also stops at locked texts: Find can show a match that
    // Replace All leaves as it is.
    return replaceAllPatternInGraphics(pattern, replacement, allEditableText());
}

bool ZDWindowFind::replaceAllPatternInCurrentSelection(ZAFindPattern& pattern, std::string_view replacement) {
    GraphicView* gv = w_.graphicView();
    if (!gv) return false;
    // The graphic view chooses the texts here, so the filter in textList plays no part.
    return replaceAllPatternInGraphics(pattern, replacement, gv->selectedEditableGraphics());
}

bool ZDWindowFind::isSelectedTextEditable() const {
    if (w_.isWindowReadOnly()) return false;
    GraphicView* gv = w_.graphicView();
    Graphic* g = gv ? gv->editingGraphic() : nullptr;
    // With nothing being edited there is no lock to ask about, and only the read-only state
    // counts.
    if (!g) return true;
    return !g->isLocked() && !(g->layer() && g->layer()->isLocked());
}

// ---- spelling

void ZDWindowFind::showGuessPanel() { kit::SpellChecker::shared().orderFrontSpellingPanel(); }

void ZDWindowFind::checkSpelling() {
    if (!w_.viewModel() || w_.isWindowReadOnly()) return;
    kit::SpellChecker& checker = kit::SpellChecker::shared();
    const std::vector<TextArea*> texts = allEditableText();
    const std::size_t n = texts.size();
    GraphicView* gv = w_.graphicView();
    const WalkStart start = walkStart(texts, openEditor(gv), w_.currentModel());
    if (!start.ok) return;
    GraphTextView* editor = start.editor;
    // The end of the selection, so that the word shown last is passed over: a selection at 4 of
    // length 5 continues at 9.
    const std::size_t startOffset =
        editor ? editor->selectedRange().location + editor->selectedRange().length : 0;
    for (std::size_t i = 0; i < n; ++i) {
        TextArea* t = texts[(start.index + i) % n];
        const std::string str = textOf(t);
        // Only the first text starts part way in; every later one is checked from its beginning.
        auto r = checker.checkSpellingOfString(str, i == 0 && editor ? startOffset : 0, false);
        if (r.length > 0) {
            revealText(t, r.location, r.length, false);
            checker.updateSpellingPanelWithMisspelledWord(str.substr(r.location, r.length));
            return;
        }
    }
    // Comes back to the start text, this time from its beginning. The first pass found nothing
    // after the selection, so a hit here is an earlier word or the selected one itself.
    if (editor) {
        const std::string str = textOf(editor->delegate());
        auto r = checker.checkSpellingOfString(str, 0, false);
        if (r.length > 0) {
            editor->setSelectedRange({r.location, r.length});
            checker.updateSpellingPanelWithMisspelledWord(str.substr(r.location, r.length));
            return;
        }
    }
    // Reached when no editable text holds a misspelling, and also when there are no editable texts
    // and no open editor.
    checker.updateSpellingPanelWithMisspelledWord("");
}

// ---- Edit > Find and the toolbar's search field

void ZDWindowFind::performFindPanelAction(kit::Object* sender) {
    auto* item = dynamic_cast<kit::UserInterfaceItem*>(sender);
    // A sender without a tag, or none at all, opens the panel.
    const long tag = item ? item->tag() : ZAFindController::ShowFindPanel;
    ZAFindController::sharedController().performFindPanelAction(tag, &w_, selectedString());
}

bool ZDWindowFind::validateFindPanelItem(const kit::MenuItem& item) const {
    // Needs an open editor in a writable document, since selectedString gives nothing otherwise.
    if (item.tag() == ZAFindController::SetFindString) return selectedString().has_value();
    // The replace commands are refused here for a read-only document; in every other case the
    // shared controller decides.
    if ((item.tag() == ZAFindController::Replace || item.tag() == ZAFindController::ReplaceAndFind ||
         item.tag() == ZAFindController::ReplaceAll) &&
        w_.isWindowReadOnly())
        return false;
    return ZAFindController::sharedController().validateFindPanelAction(item.tag(), &w_);
}

void ZDWindowFind::startSearchAction(kit::Object* sender) {
    auto* control = dynamic_cast<kit::Control*>(sender);
    // A sender that is not a control repeats the last query.
    startSearch(control ? control->stringValue() : searchString_);
}

namespace {
// The editable texts of a graphic and, for a group, of its members.
void addText(const Graphic& g, std::vector<std::string>& out) {
    // A group may carry a text of its own besides those of its members, and nested groups are
    // followed to the bottom.
    if (TextArea* t = g.textArea()) out.push_back(t->editableContents().string());
    if (const auto* group = dynamic_cast<const Group*>(&g))
        for (const auto& member : group->graphics()) addText(*member, out);
}

bool anyTextMatches(const Graphic& g, ZAFindPattern& pattern) {
    std::vector<std::string> texts;
    addText(g, texts);
    // Each text is searched by itself, so a match cannot run from one member's text into the next.
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return pattern.findInString(t).has_value(); });
}
}  // namespace

void ZDWindowFind::startSearch(const std::string& query) {
    // Kept even when there is no view model to search, so a later repeat uses the newest query.
    searchString_ = query;
    if (!w_.viewModel()) return;
    ZAFindPattern pattern(query, true);
    for (ZDModel* m : w_.selectedModels()) {
        auto sel = w_.viewModel()->selectionForModel(m);
        // Must be paired with endSelectionChange below; clearing and selecting both happen between
        // the two.
        sel->beginSelectionChange();
        sel->clearSelection();
        // An empty query selects nothing, which leaves these canvases with their selection
        // cleared.
        if (!query.empty()) {
            // Goes over top-level graphics only. A text inside a group selects the whole group,
            // while the notes, user data and names of its members are not looked at.
            for (auto& g : m->graphics()) {
                bool hit = (searchText_ && anyTextMatches(*g, pattern)) ||
                           (searchNotes_ && pattern.findInString(g->notesString())) ||
                           (searchData_ && !g->userData().isNull() && pattern.findInString(g->userData().debugDescription())) ||
                           (searchName_ && pattern.findInString(g->graphicName()));
                if (hit) sel->selectGraphic(g);
            }
        }
        sel->endSelectionChange();
    }
    // Runs once, after the selections of all these canvases are final.
    w_.switchModelsIfNeeded();
}

void ZDWindowFind::setSearchFlag(long tag, bool on) {
    switch (tag) {
        case 1: searchName_ = on; break;
        case 2: searchNotes_ = on; break;
        case 3: searchData_ = on; break;
        case 4: searchText_ = on; break;
        default: break;
    }
}

void ZDWindowFind::changeSearchParameters(kit::Object* sender) {
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) {
        long tag = item->tag();
        // Any tag other than 1 to 3 reads the text flag, but setSearchFlag ignores tags outside 1
        // to 4, so an unknown tag flips nothing.
        bool now = tag == 1 ? searchName_ : tag == 2 ? searchNotes_ : tag == 3 ? searchData_ : searchText_;
        setSearchFlag(tag, !now);
    }
    // Runs for any sender, so the selection is rebuilt from the last query under the flags as they
    // now stand.
    startSearch(searchString_);
}
