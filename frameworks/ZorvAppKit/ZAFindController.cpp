/*
 * Runs find and replace from two sides, menu tags and panel controls, over one set of strings and
 * options. The members are the state that searches use: the setters push them out to the controls,
 * and readPanel() pulls the controls back in before a panel action runs. Each command then builds
 * a pattern from the members and hands it to a target, which does the searching and replacing; for
 * panel actions that is the main window's controller or delegate. The panel is built lazily, and
 * the commands work without it.
 */
#include "ZorvAppKit/ZAFindController.h"

#include "ZorvAppKit/ZAFindControllerTarget.h"
#include "foundation/Strings.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace {

std::string L(const char* key) { return fnd::localizedString(key, "FindPanel", nullptr, key); }

// A panel: it takes the keys but never becomes the main window, so the
// document window behind it stays the one it searches. Escape closes it,
// as its close button does.
class FindPanelWindow : public kit::Window {
public:
    using kit::Window::Window;
    bool canBecomeMainWindow() const override { return false; }
    void cancelOperation(kit::Object*) { performClose(this); }
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable t = kit::ActionTable::of<FindPanelWindow>(
            kit::Window::actionTable(), {{"cancelOperation:", &FindPanelWindow::cancelOperation}});
        return t;
    }
};

}  // namespace

// The controls belong to the window's view tree; the plain pointers are shortcuts into it and are
// valid only while window lives.
struct ZAFindController::Panel {
    std::unique_ptr<kit::Window> window;
    kit::TextField* findField = nullptr;
    kit::TextField* replaceField = nullptr;
    kit::Button* ignoreCase = nullptr;
    kit::Button* wholeWords = nullptr;
    kit::TextField* status = nullptr;
};

ZAFindController& ZAFindController::sharedController() {
    static auto* shared = new ZAFindController;  // lives for the process, like its panel
    return *shared;
}

// Defaulted here, where Panel is a complete type: the header only declares it, and a unique_ptr
// cannot destroy an incomplete type.
ZAFindController::ZAFindController() = default;
ZAFindController::~ZAFindController() = default;

void ZAFindController::setFindString(std::string s) {
    // The member is set whether or not there is a panel; panel() copies it into the field when the
    // panel is made later.
    find_ = std::move(s);
    if (panel_) panel_->findField->setStringValue(find_);
}

void ZAFindController::setReplaceString(std::string s) {
    replace_ = std::move(s);
    if (panel_) panel_->replaceField->setStringValue(replace_);
}

void ZAFindController::setIgnoresCase(bool on) {
    ignoreCase_ = on;
    if (panel_) panel_->ignoreCase->setState(on ? kit::ControlState::On : kit::ControlState::Off);
}

void ZAFindController::setMatchesWholeWords(bool on) {
    wholeWords_ = on;
    if (panel_) panel_->wholeWords->setState(on ? kit::ControlState::On : kit::ControlState::Off);
}

ZAFindPattern ZAFindController::pattern() const {
    // Built afresh for each command, so a changed string or option takes effect at the next search
    // with no cached pattern to refresh.
    return ZAFindPattern(find_, ignoreCase_, wholeWords_ ? ZAFindPattern::Kind::WholeWord : ZAFindPattern::Kind::Substring);
}

void ZAFindController::setStatus(std::string s) {
    status_ = std::move(s);
    if (panel_) panel_->status->setStringValue(status_);
}

ZAFindControllerTarget* ZAFindController::mainWindowTarget() {
    kit::Window* w = kit::Application::shared().mainWindow();
    if (!w) return nullptr;
    // The window controller is tried first, then the delegate. The cast answers null for a missing
    // object as well as for one that is no find target.
    if (auto* t = dynamic_cast<ZAFindControllerTarget*>(w->windowController())) return t;
    return dynamic_cast<ZAFindControllerTarget*>(w->delegate());
}

// ---- commands

void ZAFindController::find(ZAFindControllerTarget* target, bool backwards) {
    // An empty find string is not a failed search: the status is cleared and nothing beeps. A null
    // target, by contrast, is reported below as not found.
    if (find_.empty()) {
        setStatus({});
        return;
    }
    ZAFindPattern p = pattern();
    if (!target || !target->findPattern(p, backwards, true)) {
        setStatus(L("Not found"));
        kit::Application::shared().beep();
        return;
    }
    setStatus({});
}

void ZAFindController::performFindPanelAction(long tag, ZAFindControllerTarget* target,
                                              const std::optional<std::string>& selection) {
    switch (tag) {
    case ShowFindPanel: showFindPanel(false); break;
    case ShowReplacePanel: showFindPanel(true); break;
    case Next: find(target, false); break;
    case Previous: find(target, true); break;
    case SetFindString:
        // An absent or empty selection keeps the previous find string instead of clearing it.
        if (selection && !selection->empty()) setFindString(*selection);
        break;
    case Replace:
    case ReplaceAndFind:
    case ReplaceAll: {
        // Repeats the conditions of validateFindPanelAction because the panel's buttons arrive
        // here without passing through it.
        if (!target || find_.empty()) break;
        ZAFindPattern p = pattern();
        if (tag == ReplaceAll) {
            setStatus(target->replaceAllPattern(p, replace_) ? L("Replaced") : L("Not found"));
            break;
        }
        // The answer is not looked at, so ReplaceAndFind goes on to search even when nothing was
        // replaced.
        target->replaceSelection(p, replace_);
        if (tag == ReplaceAndFind) find(target, false);
        break;
    }
    default: break;
    }
}

bool ZAFindController::validateFindPanelAction(long tag, ZAFindControllerTarget* target) const {
    // The search and replace conditions mirror the tests made when the command runs. The selected
    // text is not known here, so SetFindString is allowed for any target and may still change
    // nothing.
    switch (tag) {
    case ShowFindPanel:
    case ShowReplacePanel: return true;
    case Next:
    case Previous: return target && !find_.empty();
    case SetFindString: return target != nullptr;
    case Replace:
    case ReplaceAndFind:
    case ReplaceAll: return target && !find_.empty();
    default: return false;
    }
}

// ---- the panel

void ZAFindController::readPanel() {
    // What the user types reaches the members only here, so every panel action calls this first.
    // It assigns them directly, since the setters would write the same values back into the
    // controls.
    if (!panel_) return;
    find_ = panel_->findField->stringValue();
    replace_ = panel_->replaceField->stringValue();
    ignoreCase_ = panel_->ignoreCase->state() == kit::ControlState::On;
    wholeWords_ = panel_->wholeWords->state() == kit::ControlState::On;
}

void ZAFindController::findNext(kit::Object*) {
    readPanel();
    find(mainWindowTarget(), false);
}

void ZAFindController::findPrevious(kit::Object*) {
    readPanel();
    find(mainWindowTarget(), true);
}

void ZAFindController::replace(kit::Object*) {
    readPanel();
    // Shares the menu command's path, so the button gets the same checks and the same handling.
    performFindPanelAction(Replace, mainWindowTarget());
}

void ZAFindController::replaceAndFind(kit::Object*) {
    readPanel();
    performFindPanelAction(ReplaceAndFind, mainWindowTarget());
}

void ZAFindController::replaceAll(kit::Object*) {
    readPanel();
    performFindPanelAction(ReplaceAll, mainWindowTarget());
}

void ZAFindController::optionChanged(kit::Object*) { readPanel(); }

const kit::ActionTable& ZAFindController::actionTable() const {
    // The names must match the selector strings that panel() gives its controls, because the two
    // are joined by name alone.
    static const kit::ActionTable table = kit::ActionTable::of<ZAFindController>(
        kit::Responder::actionTable(), {{"findNext:", &ZAFindController::findNext},
                                        {"findPrevious:", &ZAFindController::findPrevious},
                                        {"replace:", &ZAFindController::replace},
                                        {"replaceAndFind:", &ZAFindController::replaceAndFind},
                                        {"replaceAll:", &ZAFindController::replaceAll},
                                        {"optionChanged:", &ZAFindController::optionChanged}});
    return table;
}

kit::Window* ZAFindController::panel(bool create) {
    // With create false this only looks, answering null until a panel has been made. Once made,
    // the same window is answered each time.
    if (panel_ || !create) return panel_ ? panel_->window.get() : nullptr;
    auto p = std::make_unique<Panel>();
    // Rows end 10 short of the width: a field starts at 85 and is 440 - 95 = 345 wide, ending at
    // 430, as do the status label (325 + 105) and the last button (375 + 55). The button and
    // checkbox positions are fixed numbers, so a new W does not move them.
    constexpr double W = 440, H = 150;
    p->window = std::make_unique<FindPanelWindow>(draw::Rect{300, 500, W, H}, kit::WindowStyle::Titled |
                                                                         kit::WindowStyle::Closable |
                                                                         kit::WindowStyle::UtilityWindow);
    p->window->setTitle(L("Find"));
    p->window->setLevel(kit::WindowLevel::Floating);
    kit::View* content = p->window->contentView();
    auto label = [&](const char* text, double y) {
        auto l = kit::TextField::labelWithString({10, y, 70, 22}, L(text));
        content->addSubview(std::move(l));
    };
    auto field = [&](double y, const char* action) {
        auto f = std::make_unique<kit::TextField>(draw::Rect{85, y, W - 95, 24});
        f->setTarget(this);
        f->setAction(kit::Selector(action));
        return content->addSubview(std::move(f));
    };
    label("Find:", 112);
    p->findField = field(110, "findNext:");
    label("Replace:", 80);
    p->replaceField = field(78, "replaceAndFind:");
    auto check = [&](const char* title, double x, double w) {
        auto b = kit::Button::checkbox({x, 46, w, 22}, L(title));
        b->setTarget(this);
        b->setAction(kit::Selector("optionChanged:"));
        return content->addSubview(std::move(b));
    };
    p->ignoreCase = check("Ignore Case", 85, 110);
    p->wholeWords = check("Whole Words", 200, 120);
    p->status = content->addSubview(kit::TextField::labelWithString({325, 46, W - 335, 22}, ""));
    struct ButtonEntry {
        const char* title;
        const char* action;
        double x, w;
    };
    const ButtonEntry buttons[] = {{"Replace All", "replaceAll:", 10, 90},
                                  {"Replace", "replace:", 105, 75},
                                  {"Replace and Find", "replaceAndFind:", 185, 110},
                                  {"Previous", "findPrevious:", 300, 70},
                                  {"Next", "findNext:", 375, 55}};
    for (const ButtonEntry& entry : buttons) {
        auto b = std::make_unique<kit::Button>(draw::Rect{entry.x, 10, entry.w, 28}, L(entry.title));
        b->setTarget(this);
        b->setAction(kit::Selector(entry.action));
        // The std::string makes this compare text; comparing two char pointers would compare
        // addresses.
        if (std::string(entry.action) == "findNext:") b->setKeyEquivalent("\r");
        content->addSubview(std::move(b));
    }
    // Must come before the setters below, which reach the checkboxes through panel_ and skip them
    // while it is null. These lines carry in strings and options that were set before the panel
    // existed.
    panel_ = std::move(p);
    panel_->findField->setStringValue(find_);
    panel_->replaceField->setStringValue(replace_);
    setIgnoresCase(ignoreCase_);
    setMatchesWholeWords(wholeWords_);
    return panel_->window.get();
}

bool ZAFindController::isPanelVisible() const { return panel_ && panel_->window->isVisible(); }

void ZAFindController::showFindPanel(bool replacing) {
    kit::Window* w = panel(true);
    w->makeKeyAndOrderFront(nullptr);
    kit::TextField* f = replacing ? panel_->replaceField : panel_->findField;
    // The old text is selected only if the field took the focus, so that typing replaces it.
    if (w->makeFirstResponder(f)) f->selectText(nullptr);
}
