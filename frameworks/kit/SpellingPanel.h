#pragma once
// kit::SpellingPanel: the spelling panel of the shared spell checker, a small
// floating window that shows the misspelled word found last, the checker's
// guesses for it and three buttons:
//
//   Change     sends changeSpelling: along the main window's chain with the
//              word field as sender: the text view holding the misspelled
//              word selected replaces it with the field's text (a guess
//              chosen in the list, or a correction typed there); then the
//              next misspelled word is looked for.
//   Ignore     accepts the word for the rest of the session, then looks for
//              the next one.
//   Find Next  sends checkSpelling: along the main window's chain (the
//              document window finds the next misspelled word, selects it
//              and shows it here).
//
// Choosing a guess puts it in the word field; a double click on it changes
// the word. With no word found the panel says so and only Find Next is on.
// Escape closes it, as every panel. It never becomes the main window, so the
// chain its buttons send along is the main window's.

#include <memory>
#include <string>
#include <vector>

#include "kit/TableView.h"
#include "kit/Window.h"

namespace kit {

class Button;
class TextField;

class SpellingPanel : public Window, private TableViewDataSource, private TableViewDelegate {
public:
    SpellingPanel();
    ~SpellingPanel() override;

    // The panel, made on first use; existing() is none before that.
    static SpellingPanel& shared();
    static SpellingPanel* existing();

    bool canBecomeMainWindow() const override { return false; }
    // Brings the panel to the front as a floating utility window.
    void orderFrontPanel();

    // Shows word and its guesses; an empty word: none was found.
    void showMisspelledWord(const std::string& word);
    const std::string& misspelledWord() const { return word_; }
    const std::vector<std::string>& guesses() const { return guesses_; }

    // ---- the controls (for tests)
    TextField& wordField() const { return *wordField_; }
    TableView& guessList() const { return *guessList_; }
    Button& changeButton() const { return *change_; }
    Button& ignoreButton() const { return *ignore_; }
    Button& findNextButton() const { return *findNext_; }
    TextField& statusLabel() const { return *status_; }

    // ---- actions of the controls
    void changeWord(Object* sender);
    void ignoreWord(Object* sender);
    void findNext(Object* sender);
    void guessDoubleClicked(Object* sender);
    const ActionTable& actionTable() const override;

private:
    long numberOfRowsInTableView(TableView&) override;
    fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long row) override;
    bool shouldEditTableColumn(TableView&, const TableColumn*, long) override { return false; }
    void selectionDidChange(TableView& table) override;

    std::string word_;
    std::vector<std::string> guesses_;
    bool searched_ = false;
    TextField* wordField_ = nullptr;
    TableView* guessList_ = nullptr;
    Button* change_ = nullptr;
    Button* ignore_ = nullptr;
    Button* findNext_ = nullptr;
    TextField* status_ = nullptr;
};

}  // namespace kit
