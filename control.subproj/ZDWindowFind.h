#pragma once
// Find, replace and spelling across the texts of one document window, and
// the search of its toolbar's field, owned by the window's controller (the
// find panel's target, which hands its requests on to this).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DravelWindowController;
class TextArea;
class ZAFindPattern;
namespace kit {
class MenuItem;
class Object;
}

class ZDWindowFind {
public:
    explicit ZDWindowFind(DravelWindowController& window) : w_(window) {}

    // The find panel's requests (see ZAFindControllerTarget).
    bool findPattern(ZAFindPattern& pattern, bool backwards);
    bool replaceAllPattern(ZAFindPattern& pattern, std::string_view replacement);
    // Replace All over the editable texts of the selected graphics on visible, unlocked layers.
    bool replaceAllPatternInCurrentSelection(ZAFindPattern& pattern, std::string_view replacement);
    // Replace All over the given texts: the open editor replaces in its own
    // text, every other text with a match gets its new contents; one undo
    // step named "Replace All" (also when nothing matched). False when
    // nothing was replaced.
    bool replaceAllPatternInGraphics(ZAFindPattern& pattern, std::string_view replacement,
                                     const std::vector<TextArea*>& texts);
    // Replaces the open editor's selection (the current match); undo name "Replace".
    bool replaceSelection(std::string_view replacement);
    void replaceSelectionWithString(std::string_view replacement);
    // The open editor's selected text; none in a read-only document or without an editor.
    std::optional<std::string> selectedString() const;
    // False when the edited graphic or its layer is locked, or the document is read-only.
    bool isSelectedTextEditable() const;
    // The texts of the document in walk order (each canvas in order, its
    // graphics as allGraphics lists them); editable: not locked, nor on a locked layer.
    std::vector<TextArea*> allText() const;
    std::vector<TextArea*> allEditableText() const;

    // Find Next Misspelling over the editable texts, always forward.
    void checkSpelling();
    void showGuessPanel();

    // Edit > Find: the find panel's commands, by the sender's tag.
    void performFindPanelAction(kit::Object* sender);
    bool validateFindPanelItem(const kit::MenuItem& item) const;

    // Selects, on the canvases a command applies to, the graphics whose
    // text, notes, user data or name (as the search flags say) contain query.
    void startSearch(const std::string& query);
    // The search field's action: searches for the sender's string value.
    void startSearchAction(kit::Object* sender);
    const std::string& searchString() const { return searchString_; }
    bool searchName() const { return searchName_; }
    bool searchNotes() const { return searchNotes_; }
    bool searchData() const { return searchData_; }
    bool searchText() const { return searchText_; }
    // Tags 1 name, 2 notes, 3 user data, 4 text.
    void setSearchFlag(long tag, bool on);
    // Flips the flag of the menu item's tag and searches again.
    void changeSearchParameters(kit::Object* sender);

private:
    // Shows the canvas of the text, opens it for editing and selects the range.
    void revealText(TextArea* t, std::size_t location, std::size_t length, bool findIndicator);

    DravelWindowController& w_;
    bool searchName_ = true, searchNotes_ = true, searchData_ = true, searchText_ = true;
    std::string searchString_;
};
