#pragma once
// ZAFindController: the application's one find panel. It holds the find and
// replace strings and the options, makes a ZAFindPattern of them and asks the
// window it searches (a ZAFindControllerTarget: the main window's controller)
// to find, replace, or replace all.
//
// The menu's Find commands arrive as performFindPanelAction with their tag:
// ShowFindPanel and ShowReplacePanel bring the panel up (the second with the
// replace field focused), Next and Previous search with the current string,
// SetFindString takes the target's selected text, and the Replace tags act
// as the panel's buttons do. The status line says what the last command did.

#include <memory>
#include <optional>
#include <string>

#include "ZorvAppKit/ZAFindPattern.h"
#include "kit/Responder.h"

namespace kit {
class Window;
}
class ZAFindControllerTarget;

class ZAFindController : public kit::Responder {
public:
    enum Tag : long {
        ShowFindPanel = 1,
        Next = 2,
        Previous = 3,
        ReplaceAll = 4,
        Replace = 5,
        ReplaceAndFind = 6,
        SetFindString = 7,
        ShowReplacePanel = 12,
    };

    static ZAFindController& sharedController();
    ZAFindController();
    ~ZAFindController() override;

    const std::string& findString() const { return find_; }
    void setFindString(std::string s);
    const std::string& replaceString() const { return replace_; }
    void setReplaceString(std::string s);
    bool ignoresCase() const { return ignoreCase_; }
    void setIgnoresCase(bool on);
    bool matchesWholeWords() const { return wholeWords_; }
    void setMatchesWholeWords(bool on);
    ZAFindPattern pattern() const;
    // What the last command did ("Not found", "2 replaced"...); empty before any.
    const std::string& statusText() const { return status_; }

    // A menu command with its tag, for target (may be null: nothing to search).
    // selection is the target's selected text, for SetFindString.
    void performFindPanelAction(long tag, ZAFindControllerTarget* target,
                                const std::optional<std::string>& selection = std::nullopt);
    bool validateFindPanelAction(long tag, ZAFindControllerTarget* target) const;

    // The panel (made on first use).
    kit::Window* panel(bool create = true);
    bool isPanelVisible() const;
    void showFindPanel(bool replacing = false);

    // The panel's buttons, sent to this controller; they search the main
    // window's controller when it is a find target.
    void findNext(kit::Object* sender);
    void findPrevious(kit::Object* sender);
    void replace(kit::Object* sender);
    void replaceAndFind(kit::Object* sender);
    void replaceAll(kit::Object* sender);
    void optionChanged(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

    // The main window's controller when it is a find target, else null.
    static ZAFindControllerTarget* mainWindowTarget();

private:
    struct Panel;
    void find(ZAFindControllerTarget* target, bool backwards);
    void readPanel();
    void setStatus(std::string s);
    std::string find_, replace_, status_;
    bool ignoreCase_ = true, wholeWords_ = false;
    std::unique_ptr<Panel> panel_;
};
