/*
 * Builds the font panel's controls, lays them out for the current mode and links them to the font
 * manager. A control's action reads the control and calls one of the manager's modify methods,
 * which sends the change on; font changes then reload the controls from the manager, so the panel
 * shows the manager's state and not its own. While a reload sets the controls, reloading_ makes
 * the action methods return at once, which keeps a refresh from being taken for a user's choice.
 * The family, face and size menus are read by index, so their order must match the lists behind
 * them.
 */
#include "kit/FontPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/FloatingPanel.h"
#include "kit/FontManager.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"

namespace kit {

namespace {

constexpr double PanelWidth = 340;
constexpr double Margin = 14;
// The least width of the label column; layoutParts widens it when a label's text needs more.
constexpr double LabelWidth = 92;
constexpr double RowHeight = 26;
constexpr double RowGap = 6;

// Default stream formatting drops trailing zeros and keeps six significant digits: 12 gives "12",
// 10.5 gives "10.5" and 12.34567 gives "12.3457".
std::string sizeTitle(double size) {
    std::ostringstream s;
    s << size;
    return s.str();
}

// A size typed by the user: a positive number up to 10,000 points.
std::optional<double> parseSize(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod skips leading white space and leaves end at the first character it cannot use. For
    // "18 pt" that is the space, the loop below moves on to "pt", and 18 is returned; "18px" is
    // refused, and so is "pt" alone, where end stays at begin.
    const double v = std::strtod(begin, &end);
    if (end == begin) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end && std::string(end) != "pt") return std::nullopt;
    // The negated comparison also catches NaN, which strtod accepts as text.
    if (!(v > 0) || v > 10000 || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// The size menu is filled from this list in order, and sizeChosen and reloadFromManager use the
// same index for both.
const std::vector<double>& FontPanel::standardSizes() {
    static const std::vector<double> sizes = {9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72, 96, 144};
    return sizes;
}

// The number is the item's index in the collection menu: 1 is "Fixed Width", and other values give
// the full list.
std::vector<std::string> FontPanel::familiesOfCollection(long collection) {
    std::vector<std::string> all = draw::Font::availableFamilies();
    if (collection != 1) return all;
    // Pitch is a property of a font, not of a family name, so a 12 point font is made from each
    // family to ask it.
    std::vector<std::string> fixed;
    for (const auto& f : all)
        if (draw::Font::withFamily(f, 12).isFixedPitch()) fixed.push_back(f);
    return fixed;
}

// The height given here is provisional, as layoutParts sets the content size from the rows shown.
// The controls are handed to the content view, and the members keep plain pointers to them for
// later use.
FontPanel::FontPanel(FontManager& manager)
    : Window(draw::Rect(200, 200, PanelWidth, 330),
             WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow),
      manager_(manager),
      mode_(FontPanelModeMask::Standard) {
    setTitle("Fonts");
    setLevel(WindowLevel::Floating);
    View* content = contentView();

    auto label = [&](const std::string& text) {
        auto* l = content->addSubview(TextField::labelWithString({0, 0, LabelWidth, 20}, text));
        // layoutParts takes the label's width from its frame, so the frame must fit the text by
        // then.
        l->sizeToFit();
        return l;
    };
    // The selector's name must also be in actionTable, which maps it to the method to run.
    auto popUp = [&](Selector action) {
        auto* p = content->addSubview(std::make_unique<PopUpButton>(draw::Rect{0, 0, 200, RowHeight}));
        p->setTarget(this);
        p->setAction(action);
        return p;
    };

    collectionLabel_ = label("Collection:");
    collection_ = popUp(Selector("collectionChosen:"));
    // The order is fixed by familiesOfCollection, which tests for index 1.
    collection_->addItemsWithTitles({"All Fonts", "Fixed Width"});
    collection_->selectItemAtIndex(0);

    familyLabel_ = label("Family:");
    family_ = popUp(Selector("familyChosen:"));
    faceLabel_ = label("Typeface:");
    face_ = popUp(Selector("faceChosen:"));

    sizeLabel_ = label("Size:");
    size_ = content->addSubview(std::make_unique<TextField>(draw::Rect{0, 0, 70, 22}));
    size_->setTarget(this);
    size_->setAction(Selector("sizeEntered:"));
    sizeList_ = popUp(Selector("sizeChosen:"));
    for (double s : standardSizes()) sizeList_->addItemWithTitle(sizeTitle(s));

    auto check = [&](const std::string& title, Selector action) {
        auto* b = content->addSubview(Button::checkbox({0, 0, 140, 20}, title));
        b->setTarget(this);
        b->setAction(action);
        return b;
    };
    underline_ = check("Underline", Selector("underlineClicked:"));
    strike_ = check("Strikethrough", Selector("strikethroughClicked:"));
    shadow_ = check("Shadow", Selector("shadowClicked:"));

    textColorLabel_ = label("Text Color:");
    textColor_ = content->addSubview(std::make_unique<ColorWell>(draw::Rect{0, 0, 44, 22}, draw::Color::blackColor()));
    textColor_->setTarget(this);
    textColor_->setAction(Selector("textColorChosen:"));
    documentColorLabel_ = label("Document Color:");
    documentColor_ =
        content->addSubview(std::make_unique<ColorWell>(draw::Rect{0, 0, 44, 22}, draw::Color::whiteColor()));
    documentColor_->setTarget(this);
    documentColor_->setAction(Selector("documentColorChosen:"));

    preview_ = content->addSubview(TextField::labelWithString({0, 0, PanelWidth - 2 * Margin, 22}, ""));

    // Needs both menus in place, and reads the collection selected above.
    fillFamilies();
    // Called directly because mode_ already holds Standard, and setMode returns early when the
    // mask is unchanged.
    layoutParts();
}

FontPanel::~FontPanel() = default;

const ActionTable& FontPanel::actionTable() const {
    using P = FontPanel;
    // Built once and shared by all panels, on top of the window's own table. The names must match
    // the selectors the constructor gives to the controls.
    static const ActionTable table = ActionTable::of<P>(
        Window::actionTable(),
        {{"collectionChosen:", &P::collectionChosen},
         {"familyChosen:", &P::familyChosen},
         {"faceChosen:", &P::faceChosen},
         {"sizeEntered:", &P::sizeEntered},
         {"sizeChosen:", &P::sizeChosen},
         {"underlineClicked:", &P::underlineClicked},
         {"strikethroughClicked:", &P::strikethroughClicked},
         {"textColorChosen:", &P::textColorChosen},
         {"documentColorChosen:", &P::documentColorChosen},
         {"shadowClicked:", &P::shadowClicked}});
    return table;
}

// True when at least one bit of part is in the mode; callers here pass a single bit.
bool FontPanel::showsPart(unsigned part) const { return (mode_ & part) != 0; }

void FontPanel::setMode(unsigned mask) {
    if (mask == mode_) return;
    mode_ = mask;
    layoutParts();
}

// Stacks the rows of the parts the mode shows from the top down; hidden
// parts take no room.
void FontPanel::layoutParts() {
    using namespace FontPanelModeMask;
    struct Row {
        bool shown;
        std::vector<View*> views;
    };
    // The order here is the order on screen. Family and preview have no mode bit and are always
    // shown.
    const std::vector<Row> rows = {
        {showsPart(Collection), {collectionLabel_, collection_}},
        {true, {familyLabel_, family_}},
        {showsPart(Face), {faceLabel_, face_}},
        {showsPart(Size), {sizeLabel_, size_, sizeList_}},
        {showsPart(UnderlineEffect), {underline_}},
        {showsPart(StrikethroughEffect), {strike_}},
        {showsPart(ShadowEffect), {shadow_}},
        {showsPart(TextColorEffect), {textColorLabel_, textColor_}},
        {showsPart(DocumentColorEffect), {documentColorLabel_, documentColor_}},
        {true, {preview_}},
    };
    int shownRows = 0;
    for (const auto& r : rows) shownRows += r.shown ? 1 : 0;
    // One gap fewer than there are rows. All ten rows give 28 + 260 + 54 = 342; with only face and
    // size allowed, four rows remain and give 28 + 104 + 18 = 150.
    const double height = 2 * Margin + shownRows * RowHeight + (shownRows - 1) * RowGap;
    setContentSize({PanelWidth, height});
    if (View* content = contentView()) content->setFrame({0, 0, PanelWidth, height});

    // The labels' column is as wide as the widest label's text.
    double labelWidth = LabelWidth;
    // Hidden labels count too, so the column keeps its width when the mode changes.
    for (TextField* l : {collectionLabel_, familyLabel_, faceLabel_, sizeLabel_, textColorLabel_, documentColorLabel_})
        labelWidth = std::max(labelWidth, l->frame().size.width + 4);

    double top = Margin;  // from the content's top edge
    for (const auto& r : rows) {
        // Visibility is set before the skip, so that rows the mode leaves out are really hidden.
        for (View* v : r.views) v->setHidden(!r.shown);
        if (!r.shown) continue;
        // With a height of 342 the first row sits at 342 - 14 - 26 = 302 and the next, 32 lower,
        // at 270.
        const double y = height - top - RowHeight;  // unflipped content: y grows up
        double x = Margin;
        for (View* v : r.views) {
            double w = v->frame().size.width;
            double h = v->frame().size.height;
            // The menus fill the space right of the labels: 340 - 28 - 92 = 220 at the least label
            // width.
            if (v == family_ || v == face_ || v == collection_) w = PanelWidth - 2 * Margin - labelWidth;
            // The menu shares its row with the 70 wide size field and an 8 point gap, leaving 142,
            // so its right edge lines up with the menus above.
            if (v == sizeList_) w = PanelWidth - 2 * Margin - labelWidth - 70 - 8;
            if (v == preview_) w = PanelWidth - 2 * Margin;
            // Checkboxes have no label beside them and start in the control column.
            if (v == underline_ || v == strike_ || v == shadow_) x = Margin + labelWidth;
            // Centres the view in its row: a height of 22 leaves 4 spare, so it is raised by 2.
            v->setFrame({x, y + (RowHeight - h) / 2, w, h});
            x += w + (v == size_ ? 8 : 0);
            // After a label, x jumps to the control column whatever the label's own width, which
            // keeps the controls aligned.
            if (v == collectionLabel_ || v == familyLabel_ || v == faceLabel_ || v == sizeLabel_ ||
                v == textColorLabel_ || v == documentColorLabel_)
                x = Margin + labelWidth;
        }
        top += RowHeight + RowGap;
    }
}

void FontPanel::fillFamilies() {
    // With no collection selected the full list is used.
    const long collection = collection_->indexOfSelectedItem() < 0 ? 0 : collection_->indexOfSelectedItem();
    families_ = familiesOfCollection(collection);
    // Read before the menu is emptied, so the same family can be selected again. If the new
    // collection lacks it, the menu ends up with no selection. The manager is not told, since the
    // font itself has not changed.
    const std::string current = family_->titleOfSelectedItem();
    family_->removeAllItems();
    family_->addItemsWithTitles(families_);
    auto it = std::find(families_.begin(), families_.end(), current);
    family_->selectItemAtIndex(it == families_.end() ? -1 : long(it - families_.begin()));
}

// faceNames_ is filled in step with the menu, so both use the same index. No face is selected
// here; reloadFromManager does that.
void FontPanel::fillFaces(const std::string& family) {
    face_->removeAllItems();
    faceNames_.clear();
    for (const auto& m : draw::Font::availableMembersOfFamily(family)) {
        face_->addItemWithTitle(m.faceName);
        faceNames_.push_back(m.postScriptName);
    }
}

void FontPanel::reloadFromManager() {
    // Stays set until the last control is updated; an action that arrives in between is ignored.
    reloading_ = true;
    const auto& font = manager_.selectedFont();
    if (font) {
        // The family as the list names it: the font's own, else the installed one that draws it.
        std::string family = font->familyName();
        if (std::find(families_.begin(), families_.end(), family) == families_.end())
            family = font->resolvedFamily();
        auto it = std::find(families_.begin(), families_.end(), family);
        family_->selectItemAtIndex(it == families_.end() ? -1 : long(it - families_.begin()));
        fillFaces(family);
        long face = -1;
        // An exact PostScript name wins and ends the search. Until one turns up, the first member
        // with the same weight and slant is remembered, so a font drawn by a substitute family
        // still gets a fitting face. If neither is found, face stays -1 and nothing is selected.
        const auto members = draw::Font::availableMembersOfFamily(family);
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].postScriptName == font->postScriptName()) {
                face = long(i);
                break;
            }
            if (face < 0 && members[i].weight == font->weight() && members[i].italic == font->isItalic())
                face = long(i);
        }
        face_->selectItemAtIndex(face);
        size_->setStringValue(sizeTitle(font->pointSize()));
        auto sizes = standardSizes();
        // Only an exact match selects a menu item: 12 does, while 12.5 shows in the field alone.
        auto s = std::find(sizes.begin(), sizes.end(), font->pointSize());
        sizeList_->selectItemAtIndex(s == sizes.end() ? -1 : long(s - sizes.begin()));
    } else {
        // Without a font the controls are emptied, so that nothing from the previous selection
        // remains.
        family_->selectItemAtIndex(-1);
        face_->removeAllItems();
        faceNames_.clear();
        size_->setStringValue("");
        sizeList_->selectItemAtIndex(-1);
    }
    const draw::TextAttributes& a = manager_.selectedAttributes();
    auto on = [](bool b) { return b ? ControlState::On : ControlState::Off; };
    // A style that is present but None counts as off, just like an absent one.
    underline_->setState(on(a.underlineStyle && *a.underlineStyle != draw::UnderlineStyle::None));
    strike_->setState(on(a.strikethroughStyle && *a.strikethroughStyle != draw::UnderlineStyle::None));
    shadow_->setState(on(a.shadow.has_value()));
    // Absent colours fall back to the ones the wells were created with.
    textColor_->setColor(a.foregroundColor.value_or(draw::Color::blackColor()));
    documentColor_->setColor(a.backgroundColor.value_or(draw::Color::whiteColor()));
    showPreview();
    reloading_ = false;
}

void FontPanel::showPreview() {
    // A 12 point bold font of a family "Sans" reads "Sans Bold - 12 pt", and "Multiple fonts (Sans
    // Bold - 12 pt)" for a mixed selection. With neither a font nor a mixed selection the text is
    // empty.
    const auto& font = manager_.selectedFont();
    std::string text;
    if (font) text = font->familyName() + " " + font->faceName() + " - " + sizeTitle(font->pointSize()) + " pt";
    if (manager_.isMultiple()) text = "Multiple fonts" + (text.empty() ? std::string() : " (" + text + ")");
    preview_->setStringValue(text);
}

void FontPanel::orderFrontPanel() { orderFrontFloatingPanel(*this); }

// ---- actions ------------------------------------------------------------------------------------

void FontPanel::collectionChosen(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::Collection)) return;
    // Changes only what the family menu offers; no font change is sent.
    fillFamilies();
}

void FontPanel::familyChosen(Object*) {
    // There is no mode check, because the family row is always shown.
    if (reloading_) return;
    const std::string family = family_->titleOfSelectedItem();
    if (family.empty()) return;
    fillFaces(family);
    manager_.modifyFontFamily(family);
    // The receiver may have set another font while the action was being sent, so the controls are
    // read back from the manager.
    reloadFromManager();
}

void FontPanel::faceChosen(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::Face)) return;
    const std::string family = family_->titleOfSelectedItem();
    const long index = face_->indexOfSelectedItem();
    const auto members = draw::Font::availableMembersOfFamily(family);
    // The members are fetched anew, so the menu index is checked against this list before it is
    // used.
    if (index < 0 || std::size_t(index) >= members.size()) return;
    manager_.modifyFontFace(members[std::size_t(index)], family);
    reloadFromManager();
}

void FontPanel::sizeEntered(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::Size)) return;
    auto size = parseSize(size_->stringValue());
    if (!size) {
        // Not a size: say so and show the size in effect again.
        Application::shared().beep();
        // The manager was not touched, so reloading replaces the rejected text with the stored
        // size.
        reloadFromManager();
        return;
    }
    // The field accepts sizes the menu lacks, such as 10.5; the reload then clears the menu's
    // selection.
    manager_.modifyFontSize(*size);
    reloadFromManager();
}

void FontPanel::sizeChosen(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::Size)) return;
    const long index = sizeList_->indexOfSelectedItem();
    if (index < 0 || std::size_t(index) >= standardSizes().size()) return;
    manager_.modifyFontSize(standardSizes()[std::size_t(index)]);
    reloadFromManager();
}

void FontPanel::underlineClicked(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::UnderlineEffect)) return;
    // The checkbox's state is sent as the on flag, and the colour is left at its default because
    // this kind does not use it. No reload follows, as the box already shows the state.
    manager_.modifyEffect({FontEffectChange::Kind::Underline, underline_->state() == ControlState::On, {}});
}

void FontPanel::strikethroughClicked(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::StrikethroughEffect)) return;
    manager_.modifyEffect({FontEffectChange::Kind::Strikethrough, strike_->state() == ControlState::On, {}});
}

void FontPanel::shadowClicked(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::ShadowEffect)) return;
    manager_.modifyEffect({FontEffectChange::Kind::Shadow, shadow_->state() == ControlState::On, {}});
}

void FontPanel::textColorChosen(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::TextColorEffect)) return;
    // The converter ignores the on flag for colours, so false does not mean removal here.
    manager_.modifyEffect({FontEffectChange::Kind::TextColor, false, textColor_->color()});
}

void FontPanel::documentColorChosen(Object*) {
    if (reloading_ || !showsPart(FontPanelModeMask::DocumentColorEffect)) return;
    manager_.modifyEffect({FontEffectChange::Kind::DocumentColor, false, documentColor_->color()});
}

}  // namespace kit
