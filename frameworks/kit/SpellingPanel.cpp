/*
 * Builds the spelling window and links its controls to the shared SpellChecker and to the text
 * being checked. The buttons send changeSpelling: and checkSpelling: without a fixed target, so
 * this code does not touch the text itself. Results come back through
 * SpellChecker::updateSpellingPanelWithMisspelledWord, which stores the word and passes it to
 * showMisspelledWord if the panel exists. That method refreshes the field, the guesses, the
 * buttons and the status together. The guess list reads its rows straight from guesses_.
 */
#include "kit/SpellingPanel.h"

#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/FloatingPanel.h"
#include "kit/ScrollView.h"
#include "kit/SpellChecker.h"
#include "kit/TextField.h"
#include "kit/TextView.h"

namespace kit {

namespace {

constexpr double PanelWidth = 330;
constexpr double PanelHeight = 250;
constexpr double Margin = 14;
constexpr double ButtonWidth = 96;
constexpr double ButtonHeight = 26;

// Holds the shared panel, null until shared() makes it; existing() can therefore ask without
// creating a window.
SpellingPanel*& sharedPanel() {
    static SpellingPanel* panel = nullptr;
    return panel;
}

}  // namespace

SpellingPanel::SpellingPanel()
    : Window(draw::Rect(240, 240, PanelWidth, PanelHeight),
             WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow) {
    setTitle("Spelling");
    setLevel(WindowLevel::Floating);
    View* content = contentView();
    // Three margins: left, right and between list and buttons. That gives 330 - 42 - 96 = 192 for
    // the list, and the buttons start at 220.
    const double listWidth = PanelWidth - 3 * Margin - ButtonWidth;
    const double buttonsX = PanelWidth - Margin - ButtonWidth;

    // From the top down (unflipped content: y grows up).
    double y = PanelHeight - Margin - 22;
    wordField_ = content->addSubview(std::make_unique<TextField>(draw::Rect{Margin, y, listWidth, 22}));
    wordField_->setAccessibilityTitle("Misspelled word");
    wordField_->setTarget(this);
    wordField_->setAction(Selector("changeWord:"));

    const double listTop = y - 8;
    // Leaves room for the status label, 20 high from Margin, and a gap of 6. The list runs from 40
    // up to 206.
    const double listBottom = Margin + 26;
    auto scroll = std::make_unique<ScrollView>(draw::Rect{Margin, listBottom, listWidth, listTop - listBottom});
    scroll->setHasVerticalScroller(true);
    auto list = std::make_unique<TableView>(draw::Rect{0, 0, listWidth, listTop - listBottom});
    list->addTableColumn({"guess", "Guesses", listWidth, false});
    list->setRowHeight(20);
    list->setAllowsEmptySelection(true);
    list->setDataSource(this);
    list->setDelegate(this);
    list->setTarget(this);
    list->setDoubleAction(Selector("guessDoubleClicked:"));
    list->setAccessibilityTitle("Guesses");
    // Taken before the move below, which leaves list null; the scroll view owns the table from
    // then on.
    guessList_ = list.get();
    scroll->setDocumentView(std::move(list));
    content->addSubview(std::move(scroll));

    status_ = content->addSubview(TextField::labelWithString({Margin, Margin, PanelWidth - 2 * Margin, 20}, ""));

    // Places one button in the right column; top is its lower edge, as y grows up. The three calls
    // give 210, 176 and 142, a gap of 8 between buttons.
    auto button = [&](const std::string& title, Selector action, double top) {
        auto* b = content->addSubview(std::make_unique<Button>(draw::Rect{buttonsX, top, ButtonWidth, ButtonHeight}, title));
        b->setTarget(this);
        b->setAction(action);
        return b;
    };
    change_ = button("Change", Selector("changeWord:"), PanelHeight - Margin - ButtonHeight);
    ignore_ = button("Ignore", Selector("ignoreWord:"), PanelHeight - Margin - 2 * ButtonHeight - 8);
    findNext_ = button("Find Next", Selector("findNext:"), PanelHeight - Margin - 3 * ButtonHeight - 16);

    // Comes last because it uses the controls made above. It picks up a word that was reported
    // before the panel existed.
    showMisspelledWord(SpellChecker::shared().spellingPanelWord());
}

SpellingPanel::~SpellingPanel() {
    // The constructor is public, so a panel other than the shared one may end; only the shared one
    // clears the pointer.
    if (sharedPanel() == this) sharedPanel() = nullptr;
}

SpellingPanel& SpellingPanel::shared() {
    // Lives as long as the program, as the other shared panels.
    if (!sharedPanel()) sharedPanel() = new SpellingPanel();
    return *sharedPanel();
}

SpellingPanel* SpellingPanel::existing() { return sharedPanel(); }

// Built once, on the first call, on top of Window's table. The names must match the selectors
// given to the controls in the constructor.
const ActionTable& SpellingPanel::actionTable() const {
    using P = SpellingPanel;
    static const ActionTable table = ActionTable::of<P>(Window::actionTable(),
                                                        {{"changeWord:", &P::changeWord},
                                                         {"ignoreWord:", &P::ignoreWord},
                                                         {"findNext:", &P::findNext},
                                                         {"guessDoubleClicked:", &P::guessDoubleClicked}});
    return table;
}

void SpellingPanel::orderFrontPanel() { orderFrontFloatingPanel(*this); }

void SpellingPanel::showMisspelledWord(const std::string& word) {
    // The constructor's call without a word leaves this false, so a new panel shows an empty
    // status instead of reporting a result.
    searched_ = searched_ || !word.empty() || !word_.empty();
    word_ = word;
    // Replaced before reloadData, since the table asks for its row count and texts from guesses_.
    guesses_ = word.empty() ? std::vector<std::string>{} : SpellChecker::shared().guessesForWord(word);
    wordField_->setStringValue(word);
    guessList_->reloadData();
    // Drops a row selected among the previous guesses. With no row selected, selectionDidChange
    // leaves the word just put in the field.
    guessList_->deselectAll();
    const bool found = !word.empty();
    change_->setEnabled(found);
    ignore_->setEnabled(found);
    std::string status;
    if (found && guesses_.empty()) status = "No guesses found.";
    else if (!found && searched_) status = "No misspelled words found.";
    status_->setStringValue(status);
}

// Serves the Change button, the word field's own action and a double click on a guess. The field
// goes along as sender because the receiver takes the replacement text from it. The search goes on
// only when something took the action.
void SpellingPanel::changeWord(Object*) {
    if (word_.empty()) return Application::shared().beep();
    // The text view that shows the word selected replaces it.
    if (!Application::shared().sendAction(Selector("changeSpelling:"), nullptr, wordField_))
        return Application::shared().beep();
    findNext(nullptr);
}

void SpellingPanel::ignoreWord(Object*) {
    if (word_.empty()) return Application::shared().beep();
    // Must come before the redisplay and the search, or the word would still count as misspelled
    // in both. The checker stores it with straight apostrophes, so both spellings of the
    // apostrophe are accepted.
    SpellChecker::shared().ignoreWord(word_);
    TextView::redisplaySpelling();
    findNext(nullptr);
}

void SpellingPanel::findNext(Object*) {
    if (!Application::shared().sendAction(Selector("checkSpelling:"), nullptr, this)) Application::shared().beep();
}

void SpellingPanel::guessDoubleClicked(Object*) {
    const long row = guessList_->clickedRow();
    // A double click may land where there is no row, which gives a negative index.
    if (row < 0 || row >= static_cast<long>(guesses_.size())) return;
    // changeWord sends the field's text, so the guess has to be there first.
    wordField_->setStringValue(guesses_[static_cast<std::size_t>(row)]);
    changeWord(nullptr);
}

long SpellingPanel::numberOfRowsInTableView(TableView&) { return static_cast<long>(guesses_.size()); }

// A row beyond the current guesses gives an empty value instead of reading past the vector.
fnd::Value SpellingPanel::objectValueForTableColumn(TableView&, const TableColumn*, long row) {
    if (row < 0 || row >= static_cast<long>(guesses_.size())) return {};
    return fnd::Value(guesses_[static_cast<std::size_t>(row)]);
}

void SpellingPanel::selectionDidChange(TableView& table) {
    const long row = table.selectedRow();
    if (row >= 0 && row < static_cast<long>(guesses_.size()))
        wordField_->setStringValue(guesses_[static_cast<std::size_t>(row)]);
}

// ---- the spell checker's panel

void SpellChecker::updateSpellingPanelWithMisspelledWord(std::string word) {
    // Stored even when there is no panel yet, for the constructor to show later. From here on word
    // is moved from, so panelWord_ is what gets passed.
    panelWord_ = std::move(word);
    if (SpellingPanel* panel = SpellingPanel::existing()) panel->showMisspelledWord(panelWord_);
}

void SpellChecker::orderFrontSpellingPanel() { SpellingPanel::shared().orderFrontPanel(); }

// Asks through existing(), so the question does not create the panel.
bool SpellChecker::isSpellingPanelShown() const {
    const SpellingPanel* panel = SpellingPanel::existing();
    return panel && panel->isVisible();
}

}  // namespace kit
