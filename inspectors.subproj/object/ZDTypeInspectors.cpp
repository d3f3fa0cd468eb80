/*
 * Drives two inspector panes for text in the selected graphics, one for its font, colour and
 * spacing, one for its alignment, fit, padding, position and rotation. In both, update() reads the
 * selection, folds the graphics' values into one common or one mixed value and shows that in the
 * controls, with "--" in a field standing for mixed. An action goes the other way: it reads its
 * control, skips a mixed field and writes the value to the selected graphics under a named undo
 * step. While text is being edited on the canvas, the editor's text takes the place of the stored
 * one. The panes also meet in ZDFontManager's record: the text pane puts the line spacing there,
 * the font pane shows it, and notifications refresh single controls when the record changes.
 */
#include "inspectors.subproj/object/ZDTypeInspectors.h"

#include <cmath>
#include <set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextFormatting.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "canvas/GraphTextView.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "helpers.subproj/FontHelper.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDImagePlacementInspector.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ComboBox.h"
#include "kit/FontManager.h"
#include "kit/Menu.h"
#include "kit/SegmentedControl.h"
#include "kit/SystemColors.h"
#include "kit/Slider.h"
#include "kit/Window.h"

namespace K = ZDPropertyKey;
using ZDStylePanes::firstBool;
using ZDStylePanes::firstInt;
using ZDStylePanes::firstPoint;
using ZDStylePanes::firstReal;

namespace {

// A graphic's text scale factor, read by key.
draw::Size textScaleOf(const Graphic& g) {
    // Starts from 1 by 1, that is 100 percent both ways, which stands if sizeFrom() leaves it
    // alone.
    draw::Size s{1, 1};
    ZDPropertyValues::sizeFrom(valueForKey(g, K::TextScaleFactor).first, s);
    return s;
}

// Asks the main window's first responder, so the answer concerns the text being edited there. Null
// when there is no main window or when something other than a GraphTextView has the focus.
GraphTextView* canvasTextEditor() {
    kit::Window* main = kit::Application::shared().mainWindow();
    return main ? dynamic_cast<GraphTextView*>(main->firstResponder()) : nullptr;
}

// Null for an empty pointer as well as for a graphic of another kind. The result is borrowed and
// lives no longer than the shared pointer's graphic.
SolidGraphic* solidOf(const std::shared_ptr<Graphic>& g) { return dynamic_cast<SolidGraphic*>(g.get()); }

// The text a graphic shows, the editor's storage while it is being edited.
const draw::AttributedString* textOf(TextArea* t) {
    // An editing text area may still have no storage, in which case its stored contents serve. The
    // pointer returned is borrowed, so use it at once and don't hold it across a change to the
    // text.
    if (!t) return nullptr;
    if (TextStorage* s = t->isEditing() ? t->textStorage() : nullptr) return &s->attributedString();
    return &t->contents();
}

std::optional<draw::Font> defaultFontOf(const Graphic& g) { return FontHelper::defaultFontOfGraphic(g); }

// The graphic's own font style decides the colour; a graphic that isn't solid or has no style
// takes the default font's.
draw::Color defaultColorOf(const Graphic& g) {
    if (auto* s = dynamic_cast<const SolidGraphic*>(&g); s && s->fontStyle()) return s->fontStyle()->textColor();
    return colorFromFontInfo(defaultFontInfo());
}

// update() writes "--" into a field whose graphics differ. Actions test for it first, as otherwise
// committing an untouched mixed field would give the whole selection one number.
bool isMixedField(kit::Object* sender) {
    auto* field = dynamic_cast<kit::TextField*>(sender);
    return field && field->stringValue() == "--";
}

// Accepts null, so an outlet that isn't connected needs no test at the call.
void setEnabled(kit::Control* c, bool on) {
    if (c) c->setEnabled(on);
}

// Round halves away from zero to a whole percent, then "%".
std::string percentString(double fraction) { return std::to_string(long(std::round(fraction * 100))) + "%"; }

}  // namespace

// The configuration's label, else the pane's own title.
static std::string paneTitle(const ZIInspector& pane, const char* title) {
    // An empty label counts as none. Both the label and the fallback title go through
    // localizedString().
    const fnd::Value& label = pane.dictionary()["label"];
    return label.isString() && !label.stringValue().empty() ? fnd::localizedString(label.stringValue())
                                                            : fnd::localizedString(title);
}

// ---- type pane base ---------------------------------------------------------------------------

ZDITypeAbstract::ZDITypeAbstract(const fnd::Value& dictionary) : ZDDisclosableInspector(dictionary) {
    // Set in the base so that both panes inspect the same kind of selection.
    setInspectorType(GraphicPane);
    setGraphicInspectorFilter(SolidTextGraphics);
}

bool ZDITypeAbstract::isEditingTextOnCanvas() { return canvasTextEditor() != nullptr; }

// The text under edit wins: its area alone is returned, however many graphics are selected. Only
// without an editor, or with one that has no delegate, is the selection asked, and there each
// graphic adds its own areas, so the count need not match the number of graphics.
std::vector<TextArea*> ZDITypeAbstract::selectedTextAreas() const {
    if (GraphTextView* editor = canvasTextEditor())
        if (TextArea* t = editor->delegate()) return {t};
    std::vector<TextArea*> out;
    for (const auto& g : editableGraphics())
        if (g) g->addEditableText(out);
    return out;
}

// Runs change on each text area as one graphical change. Returns false, with nothing changed, when
// there are no texts. The key window and first responder are updated before that test, so this
// happens even for an empty list; callers therefore read their control's value before calling.
bool ZDITypeAbstract::applyToTextAreas(const std::vector<TextArea*>& texts,
                                       const std::function<void(TextArea&, fnd::UndoManager*)>& change,
                                       const std::string& undoKey, kit::Control* control) {
    updateKeyWindowAndFirstResponder(control);
    if (texts.empty()) return false;
    // The first text's graphic decides whether the step gets a name. A text area without a graphic
    // hands change a null undo manager, which change has to accept.
    fnd::UndoManager* first = texts.front()->graphic() ? texts.front()->graphic()->undoManager() : nullptr;
    const std::string name = first ? undoString(undoKey) : std::string();
    // The begin and end calls enclose the whole loop, so a selection of ten texts is one change
    // and not ten.
    beginGraphicalChange();
    for (TextArea* t : texts) change(*t, t->graphic() ? t->graphic()->undoManager() : nullptr);
    endGraphicalChange(name);
    ZDContainingInspector* g = containingInspector();
    // With no graph document behind the containing inspector, the name is put directly on the
    // first text's undo manager.
    if (first && !name.empty() && !(g && g->graphDocument())) first->setActionName(name);
    return true;
}

// ---- font pane --------------------------------------------------------------------------------

ZDITypeFont::ZDITypeFont(const fnd::Value& dictionary) : ZDITypeAbstract(dictionary) {}
std::string ZDITypeFont::displayName() const { return paneTitle(*this, "Font"); }
ZDITypeFont::~ZDITypeFont() {
    // awakeFromNib() made this pane the pop-up's delegate; left in place, the pointer would
    // outlive the pane.
    if (fontFamilyPopUp) fontFamilyPopUp->setDelegate(nullptr);
}

// Sizes offered in the combo box, as strings because they go in as its items. They are suggestions
// only: fontSizeAction() takes any size within its limits.
const std::vector<std::string>& ZDITypeFont::fontSizes() {
    static const std::vector<std::string> sizes{"9",  "10", "11", "12", "13", "14", "18", "24",
                                                "36", "48", "64", "72", "96", "144", "288"};
    return sizes;
}

const kit::ActionTable& ZDITypeFont::actionTable() const {
    // Built on the first call and shared by all panes of this class, on top of kit::Responder's
    // own table. A new action needs an entry here besides its method.
    static const kit::ActionTable table = kit::ActionTable::of<ZDITypeFont>(
        kit::Responder::actionTable(), {{"fontFacePopUpAction:", &ZDITypeFont::fontFacePopUpAction},
                                        {"fontSizeAction:", &ZDITypeFont::fontSizeAction},
                                        {"fontColorWellAction:", &ZDITypeFont::fontColorWellAction},
                                        {"characterKerningAction:", &ZDITypeFont::characterKerningAction},
                                        {"characterSpacingAction:", &ZDITypeFont::characterSpacingAction},
                                        {"interLineSpacingAction:", &ZDITypeFont::interLineSpacingAction},
                                        {"orderFrontFontPanel:", &ZDITypeFont::orderFrontFontPanel}});
    return table;
}

void ZDITypeFont::awakeFromNib() {
    if (fontFamilyPopUp) {
        fontFamilyPopUp->setDelegate(this);
        fontFamilyPopUp->setFamiliesHandler([this](const std::vector<std::string>& f) { setFontFamilies(f); });
        fontFamilyPopUp->setFontHandler([this](const ZUIFontDescriptor& f) { setDocumentFont(f); });
        fontFamilyPopUp->setToolTip(fnd::localizedString("Font family"));
    }
    // A font change refreshes the whole pane, while colour, kerning and line spacing each refresh
    // just their own controls. The lambdas capture this, so the registrations kept in observers_
    // must not outlive the pane.
    auto& nc = fnd::NotificationCenter::defaultCenter();
    observers_.push_back(nc.addObserver(ZDFontDidChangeNotification, nullptr, [this](const fnd::Notification&) { runUpdate(); }));
    observers_.push_back(nc.addObserver(ZDFontColorDidChangeNotification, nullptr, [this](const fnd::Notification&) { updateFontColor(); }));
    observers_.push_back(nc.addObserver(ZDKerningDidChangeNotification, nullptr, [this](const fnd::Notification&) { updateKerning(); }));
    observers_.push_back(nc.addObserver(ZDInterLineSpacingDidChangeNotification, nullptr,
                                        [this](const fnd::Notification&) { updateInterLineSpacing(); }));
    observers_.push_back(nc.addObserver(TextAreaTextDidChangeNotification, nullptr, [this](const fnd::Notification&) {
        // Typing can give text to a selection whose line spacing field was turned off. Acting only
        // on a disabled field keeps later keystrokes from refreshing it again and again.
        if (interLineSpacingTextField && !interLineSpacingTextField->isEnabled() && !inspectingSolidGraphics().empty()) {
            interLineSpacingTextField->setEnabled(true);
            updateInterLineSpacing();
        }
    }));
    if (fontSizeTextField) {
        // Items already in the box go first, so the list ends up as exactly fontSizes().
        fontSizeTextField->removeAllItems();
        for (const std::string& s : fontSizes()) fontSizeTextField->addItemWithObjectValue(fnd::Value(s));
    }
    // The spacing actions pass on the field's number without a range check of their own, so the
    // ranges are set here: line spacing from 0 up, character spacing from -1000 to 1000.
    if (interLineSpacingTextField) interLineSpacingTextField->setMinimumValue(0);
    if (characterSpacingTextField) {
        characterSpacingTextField->setMinimumValue(-1000);
        characterSpacingTextField->setMaximumValue(1000);
    }
}

// Fills the face menu with the members of the font's family and returns the title to select, empty
// when no face matches. The font and title are remembered, and the same font asked for again
// returns at once without touching the menu. Code that empties the menu must therefore reset both
// remembered values, as update() does, or the menu would stay empty.
std::string ZDITypeFont::buildFacePopupFromFont(const std::optional<draw::Font>& font) {
    if (font && currentFontForFacePopUp_ && *currentFontForFacePopUp_ == *font && currentTitleForFacePopUp_)
        return *currentTitleForFacePopUp_;
    currentFontForFacePopUp_ = font;
    std::string title;
    bool ambiguous = false;
    if (fontFacePopUp) fontFacePopUp->removeAllItems();
    if (font) {
        for (const draw::FontMember& m : draw::Font::availableMembersOfFamily(font->familyName())) {
            if (fontFacePopUp) {
                fontFacePopUp->addItemWithTitle(m.faceName);
                // fontFacePopUpAction() and convertFont() apply this PostScript name; the title is
                // for display and for selecting the item.
                fontFacePopUp->lastItem()->setRepresentedObject(m.postScriptName);
            }
            // A face is the font's own by PostScript name, or (a common name
            // drawn by a substitute) by weight and slant.
            const bool same = font->postScriptName() == m.postScriptName ||
                              (font->weight() == m.weight && font->isItalic() == m.italic);
            if (!same) continue;
            // Among faces of equal weight and slant the first one stands, and only an exact
            // PostScript match replaces it. With members Roman and then Book of the same weight, a
            // font that is Book by name first gets the title Roman, then Book; a substitute
            // matching neither name keeps Roman.
            if (!title.empty() && title != m.faceName && font->postScriptName() != m.postScriptName) continue;
            if (!title.empty() && title != m.faceName) ambiguous = true;
            if (title.empty() || font->postScriptName() == m.postScriptName) title = m.faceName, ambiguous = false;
        }
    }
    if (ambiguous) title.clear();
    currentTitleForFacePopUp_ = title;
    return title;
}

void ZDITypeFont::update() {
    // While an action applies a change, a refresh would rebuild the very controls it works from.
    // The methods that raise these locks lower them again and then call runUpdate(), so a refresh
    // dropped here is made up for.
    if (lockFamily_ || lockFace_ || lockSize_) return;
    ZDITypeAbstract::update();
    // Each set gathers the distinct values met: one element means a common value, several mean
    // mixed, none means there was nothing to read.
    std::set<std::string> families;
    std::set<double> sizes;
    std::optional<draw::Color> color;
    std::string faceTitle;
    std::optional<draw::Font> firstFont;
    bool someText = false, allOnPath = true;
    std::size_t examined = 0;
    const bool editing = isEditingTextOnCanvas();
    const auto& list = inspectingSolidGraphics();
    // Holds for the early return below; a selection with graphics works it out again further down.
    // updateInterLineSpacing() reads it, so it has to be right before that call.
    inspectsNoText_ = true;
    if (list.empty()) {
        selectedFont_.reset();
        if (fontColorWell) setColorForColorPopUp(draw::Color::deviceGray(0.9), fontColorWell), fontColorWell->setEnabled(false);
        if (fontFamilyPopUp) fontFamilyPopUp->setSelectedFontFamilyNames({}), fontFamilyPopUp->setEnabled(false);
        if (fontFacePopUp) fontFacePopUp->removeAllItems(), fontFacePopUp->setEnabled(false);
        // The menu was just emptied, so the remembered font goes too; otherwise selecting the same
        // font next would skip refilling it.
        currentFontForFacePopUp_.reset();
        currentTitleForFacePopUp_.reset();
        setEnabled(fontSizeTextField, false);
        setEnabled(fontPanelButton, false);
        if (characterKerningCheckbox) characterKerningCheckbox->setState(kit::ControlState::Off), characterKerningCheckbox->setEnabled(false);
        for (kit::Control* c : std::initializer_list<kit::Control*>{characterSpacingTitle, characterSpacingTextField,
                                                                     interlineSpacingButton, interLineSpacingTextField})
            setEnabled(c, false);
        // Nothing selected shows no value, whatever the selection before showed.
        for (kit::Control* f : std::initializer_list<kit::Control*>{fontSizeTextField, characterSpacingTextField,
                                                                     interLineSpacingTextField})
            if (f) f->setStringValue("");
        return;
    }
    // Sizes pass through float, so 12 and 12.0000000001 count as one size and don't show as mixed.
    // The face title comes from the first font that yields one, and only while a single family has
    // been met, since the menu can list the faces of one family only.
    auto addFont = [&](const draw::Font& f) {
        families.insert(f.familyName());
        sizes.insert(double(float(f.pointSize())));
        if (!firstFont) firstFont = f;
        if (faceTitle.empty() && families.size() == 1) faceTitle = buildFacePopupFromFont(f);
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Graphic& g = *list[i];
        TextArea* t = g.textArea();
        ++examined;
        // One graphic off a path is enough to keep the line spacing controls usable for the
        // selection.
        if (!g.followsPath()) allOnPath = false;
        GraphTextView* editor = editing ? canvasTextEditor() : nullptr;
        const bool edited = editor && t && editor->delegate() == t;
        const draw::AttributedString* text = textOf(t);
        if (edited) {
            someText = someText || (text && text->length() > 0);
            const draw::Range sel = editor->selectedRange();
            // A bare caret or an empty text has no runs to read, so the typing attributes speak
            // for it: they describe what the next typed character would get.
            if (sel.length == 0 || !text || text->length() == 0) {
                const draw::TextAttributes a = editor->typingAttributes();
                addFont(a.fontOrDefault());
                color = a.foregroundColorOrDefault();
            } else {
                text->enumerateRuns(sel, [&](const draw::TextAttributes& a, draw::Range) {
                    // A run without a font of its own takes the graphic's default font, and a
                    // plain draw::Font if the graphic has none.
                    addFont(a.font ? *a.font : defaultFontOf(g).value_or(draw::Font()));
                    color = a.foregroundColorOrDefault();
                });
            }
            break;  // graphics after the edited one are not examined
        }
        if (text && text->length() > 0) {
            someText = true;
            // Each run overwrites the colour, so the last run read decides what the well shows.
            text->enumerateRuns({0, text->length()}, [&](const draw::TextAttributes& a, draw::Range) {
                addFont(a.font ? *a.font : defaultFontOf(g).value_or(draw::Font()));
                color = a.foregroundColorOrDefault();
            });
        } else if (auto f = defaultFontOf(g)) {
            // A graphic without text still counts with its default font, but its colour is used
            // only if nothing before it gave one.
            addFont(*f);
            if (!color) color = defaultColorOf(g);
        }
    }
    // No graphic yielded a font. The list isn't empty here, since that case returned above, so
    // front() is valid. The face title is asked for even without a font, which also empties the
    // face menu.
    if (families.empty()) {
        const auto f = defaultFontOf(*list.front());
        if (f) addFont(*f);
        faceTitle = buildFacePopupFromFont(f);
        color = defaultColorOf(*list.front());
    }
    // Kept for convertFont(), which takes its family, and for orderFrontFontPanel(), which opens
    // the panel on it.
    selectedFont_ = firstFont;
    if (fontColorWell) showTextColor(color.value_or(draw::Color::blackColor())), fontColorWell->setEnabled(true);
    setEnabled(fontPanelButton, true);
    if (fontFamilyPopUp) {
        fontFamilyPopUp->setEnabled(true);
        // An empty list makes the pop-up show no family when the selection mixes several.
        fontFamilyPopUp->setSelectedFontFamilyNames(families.size() == 1 ? std::vector<std::string>{*families.begin()}
                                                                         : std::vector<std::string>{});
    }
    if (fontFacePopUp) {
        if (families.size() < 2) {
            fontFacePopUp->setEnabled(true);
            // Clears the old choice first, so a font whose face isn't recognised shows no face
            // instead of the previous one.
            fontFacePopUp->selectItemAtIndex(-1);
            if (!faceTitle.empty()) fontFacePopUp->selectItemWithTitle(faceTitle);
        } else {
            // Faces belong to one family, so two or more families leave nothing to offer. The
            // remembered font goes with the menu, as it does for an empty selection.
            fontFacePopUp->removeAllItems();
            currentFontForFacePopUp_.reset();
            currentTitleForFacePopUp_.reset();
            fontFacePopUp->setEnabled(false);
        }
    }
    // A size being typed is left alone; a refresh would wipe it out under the user's hands.
    if (fontSizeTextField && !(fontSizeTextField->isEditing())) {
        fontSizeTextField->setEnabled(!sizes.empty());
        if (sizes.size() == 1) {
            const double s = *sizes.begin();
            char buf[32];
            // %g drops trailing zeros: 12.0 shows as 12 and 12.5 stays 12.5.
            std::snprintf(buf, sizeof buf, "%g", s);
            fontSizeTextField->setStringValue(buf);
        } else if (sizes.size() > 1) {
            fontSizeTextField->setStringValue("--");
        } else {
            fontSizeTextField->setStringValue("");
        }
    }
    // An editor counts as text even while it is empty, because its typing attributes can still be
    // set.
    inspectsNoText_ = !someText && !editing;
    if (inspectsNoText_) {
        setEnabled(characterSpacingTitle, false);
        if (characterKerningCheckbox) characterKerningCheckbox->setState(kit::ControlState::Off), characterKerningCheckbox->setEnabled(false);
        if (characterSpacingTextField) characterSpacingTextField->setStringValue(""), characterSpacingTextField->setEnabled(false);
        // The font record is reported only for text: it still holds the
        // previous selection's line spacing.
        updateInterLineSpacing();
    } else {
        // During editing the field isn't refreshed from here; it follows the line spacing and text
        // change notifications.
        if (!editing) updateInterLineSpacing();
        // Must come before updateKerning(), which looks at whether the checkbox is enabled to
        // decide on the character spacing field.
        setEnabled(characterKerningCheckbox, true);
        updateKerning();
    }
    // Worked out last, whichever branch ran above. Line spacing is offered unless all the graphics
    // examined set their text along a path.
    const bool lineSpacing = examined > 0 && !allOnPath;
    setEnabled(interLineSpacingTextField, lineSpacing);
    setEnabled(interlineSpacingButton, lineSpacing);
}

// Derives the checkbox and the spacing field from the kerning of each run in the whole selection.
// Runs without the attribute alone give On, 0 and a disabled field; such runs together with a
// kerning of 2 give Mixed and "--"; a kerning of 0 throughout gives Off, 0 and an enabled field;
// no text gives Off and an empty field.
void ZDITypeFont::updateKerning() {
    // Standard kerning (no kern attribute) is the absent value.
    std::set<std::optional<double>> values;
    for (const auto& g : inspectingSolidGraphics()) {
        TextArea* t = g->textArea();
        const draw::AttributedString* text = textOf(t);
        if (!text || text->length() == 0) continue;
        text->enumerateRuns({0, text->length()}, [&](const draw::TextAttributes& a, draw::Range) { values.insert(a.kerning); });
    }
    const bool standard = values.count(std::nullopt) > 0;
    if (characterKerningCheckbox) {
        characterKerningCheckbox->setAllowsMixedState(true);
        characterKerningCheckbox->setState(standard && values.size() == 1 ? kit::ControlState::On
                                           : standard                     ? kit::ControlState::Mixed
                                                                          : kit::ControlState::Off);
    }
    // A number typed but not yet committed stays as it is.
    if (characterSpacingTextField && !characterSpacingTextField->hasUncommittedEdits()) {
        if (values.size() == 1) characterSpacingTextField->setDoubleValue(values.begin()->value_or(0.0));
        else characterSpacingTextField->setStringValue(values.empty() ? "" : "--");
    }
    // Standard kerning throughout leaves no custom amount to edit. The field is locked only if the
    // checkbox is usable, as ticking it off is the way to unlock the field.
    const bool disabled = characterKerningCheckbox && characterKerningCheckbox->isEnabled() && standard && values.size() == 1;
    setEnabled(characterSpacingTextField, !disabled);
    setEnabled(characterSpacingTitle, !disabled);
}

void ZDITypeFont::updateInterLineSpacing() {
    // Leaves a number alone that the user has typed but not committed.
    if (!interLineSpacingTextField || interLineSpacingTextField->hasUncommittedEdits()) return;
    // The font record follows the main window's text; with no text to
    // inspect here (or nothing at all) the field stays empty.
    if (inspectsNoText_) interLineSpacingTextField->setStringValue("");
    else if (ZDFontManager::isInterLineSpacingMultiple()) interLineSpacingTextField->setStringValue("--");
    else interLineSpacingTextField->setDoubleValue(ZDFontManager::interLineSpacing());
}

// Text is black in grey unless coloured: the pop-up names it by the accent
// colour it looks like rather than as a custom colour.
void ZDITypeFont::showTextColor(const draw::Color& color) {
    // Needs a connected fontColorWell, which both callers check. The first accent similar enough
    // wins, so the order in which the well lists its colours matters.
    for (const auto& [accent, name] : fontColorWell->availableColorsAndNames())
        if (accent.isSimilarTo(color)) {
            // An accent that is already selected isn't set again.
            if (!fontColorWell->hasSelectedColor() || !(fontColorWell->selectedColor() == accent))
                fontColorWell->setSelectedColor(accent);
            return;
        }
    setColorForColorPopUp(color, fontColorWell);
}

// Takes the font record's colour only if one is set, the view is loaded and its window is the main
// one; a pane in any other window keeps what it shows. Loading is checked before view() is used.
void ZDITypeFont::updateFontColor() {
    const auto& c = ZDFontManager::fontColor();
    if (!c || !fontColorWell || !isViewLoaded()) return;
    kit::Window* w = view()->window();
    if (w && w->isMainWindow()) showTextColor(*c);
}

// Family names in the selected graphics' texts, sorted and without repeats thanks to the set. Runs
// without a font add nothing, and the whole text is read even if just a part is selected in the
// editor.
std::vector<std::string> ZDITypeFont::fontFamilies() const {
    std::set<std::string> families;
    for (const auto& g : inspectingSolidGraphics()) {
        const draw::AttributedString* text = textOf(g->textArea());
        if (!text) continue;
        text->enumerateRuns({0, text->length()}, [&](const draw::TextAttributes& a, draw::Range) {
            if (a.font) families.insert(a.font->familyName());
        });
    }
    return {families.begin(), families.end()};
}

void ZDITypeFont::setFontFamilies(const std::vector<std::string>& families) {
    // Only the last name is applied: {"A", "B"} sets B. An empty list changes nothing.
    if (families.empty()) return;
    const std::string family = families.back();
    // The lock covers exactly the time of the change. It must be down again before runUpdate(), or
    // update() would return without showing the new family.
    lockFamily_ = true;
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        TextFormatting::convertContainedFontsToFontFamily(g, family, g.undoManager());
    }, inspectingSolidGraphics(), undoString("Set Font"), fontFamilyPopUp);
    lockFamily_ = false;
    runUpdate();
}

std::string ZDITypeFont::documentFontsTitle() { return fnd::localizedString("Canvas Fonts"); }

std::vector<std::string> ZDITypeFont::documentFontFamilies() {
    std::set<std::string> families;
    for (const auto& d : documentFontDescriptors()) families.insert(d.family);
    return {families.begin(), families.end()};
}

// Looks through the graphics of the whole model, not just the selection, and gives an empty list
// when no model can be reached. The set sorts the descriptors and drops repeats.
std::vector<ZUIFontDescriptor> ZDITypeFont::documentFontDescriptors() {
    std::set<ZUIFontDescriptor> fonts;
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    if (!model) return {};
    for (Graphic* g : model->allGraphics()) {
        if (!dynamic_cast<SolidGraphic*>(g)) continue;
        const draw::AttributedString* text = textOf(g->textArea());
        if (!text) continue;
        for (const auto& run : text->runs()) {
            const auto& font = run.attributes.font;
            if (!font) break;
            // The last value marks the plain face of a family: regular weight and not italic.
            fonts.insert({font->familyName(), font->postScriptName(), font->faceName(),
                          font->weight() == draw::FontWeightRegular && !font->isItalic()});
        }
    }
    return {fonts.begin(), fonts.end()};
}

void ZDITypeFont::setDocumentFont(const ZUIFontDescriptor& font) {
    // A descriptor without a PostScript name stands for a family, so the family path handles it,
    // with its own lock and refresh.
    if (font.postScriptName.empty()) {
        setFontFamilies({font.family});
        return;
    }
    // A new face can bring a new family with it, so both locks are raised for the change.
    lockFamily_ = lockFace_ = true;
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        TextFormatting::convertContainedFontsToFontFace(g, font.postScriptName, g.undoManager());
    }, inspectingSolidGraphics(), undoString("Set Font"), fontFamilyPopUp);
    lockFamily_ = lockFace_ = false;
    runUpdate();
}

// The raised lock tells which control is speaking. Under the face lock the face menu's choice is
// applied, under the size lock the number in the size field, and with neither the family of
// selectedFont_. The remaining traits are left to the font passed in: with 18 in the size field, a
// 12 point font comes back as the same font at 18.
draw::Font ZDITypeFont::convertFont(const draw::Font& font) const {
    if (lockFace_ && fontFacePopUp && fontFacePopUp->selectedItem()) {
        const std::any& ps = fontFacePopUp->selectedItem()->representedObject();
        // The item's object may be an fnd::Value or a plain string; any other content leaves the
        // font as it was.
        if (auto* name = std::any_cast<fnd::Value>(&ps); name && name->isString()) return font.withFace(name->stringValue());
        if (auto* name = std::any_cast<std::string>(&ps)) return font.withFace(*name);
        return font;
    }
    if (lockSize_ && fontSizeTextField) {
        const double s = fontSizeTextField->doubleValue();
        // Zero or a negative number is no size and leaves the font unchanged.
        return s > 0 ? font.withSize(s) : font;
    }
    if (selectedFont_) return font.withFamilyName(selectedFont_->familyName());
    return font;
}

void ZDITypeFont::fontFacePopUpAction(kit::Object* sender) {
    auto* popUp = dynamic_cast<kit::PopUpButton*>(sender);
    if (!popUp || !popUp->selectedItem()) return;
    const std::any& ps = popUp->selectedItem()->representedObject();
    // The name is copied out of the menu item, because the refresh at the end may rebuild the menu
    // that owns it.
    std::string face;
    if (auto* s = std::any_cast<std::string>(&ps)) face = *s;
    else if (auto* v = std::any_cast<fnd::Value>(&ps); v && v->isString()) face = v->stringValue();
    if (face.empty()) return;
    lockFamily_ = lockFace_ = true;
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        TextFormatting::convertContainedFontsToFontFace(g, face, g.undoManager());
    }, inspectingSolidGraphics(), undoString("Set Font"), popUp);
    lockFamily_ = lockFace_ = false;
    runUpdate();
}

void ZDITypeFont::fontSizeAction(kit::Object* sender) {
    auto* field = dynamic_cast<kit::Control*>(sender);
    if (!field) return;
    const std::string text = field->stringValue();
    // An empty or mixed field is no request, so it passes without a beep.
    if (text.empty() || text == "--") return;
    char* end = nullptr;
    // The whole entry has to be a number, with only spaces allowed after it: "12 " is accepted,
    // "12 pt" is refused.
    const double size = std::strtod(text.c_str(), &end);
    while (end && *end == ' ') ++end;
    // Written as the negation of an in-range test so that NaN, which fails any comparison, is
    // refused too. A refused entry beeps, and runUpdate() puts the real size back.
    if (!end || *end != '\0' || !(size >= MinimumFontSize && size <= MaximumFontSize)) {
        kit::Application::shared().beep();
        runUpdate();
        return;
    }
    lockSize_ = true;
    // A copy of the list, so a selection refreshed during the change can't alter what is being
    // walked.
    const auto graphics = inspectingSolidGraphics();
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        TextFormatting::convertContainedFontsToFontSize(g, size, g.undoManager());
    }, graphics, undoString("Set Font Size"), field);
    lockSize_ = false;
    runUpdate();
}

void ZDITypeFont::fontColorWellAction(kit::Object* sender) {
    auto* well = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
    if (!well) return;
    const draw::Color color = well->selectedColor();
    applyBlock([&](Graphic& g, std::size_t, bool&) { TextFormatting::changeTextColor(g, color, g.undoManager()); },
               inspectingSolidGraphics(), undoString("Set Font Color"), well);
    // The font record follows after the graphics are changed, so that it agrees with what they now
    // show.
    ZDFontManager::setFontColor(color);
}

void ZDITypeFont::characterKerningAction(kit::Object* sender) {
    auto* box = dynamic_cast<kit::Button*>(sender);
    // Mixed describes a selection that differs and is no value to apply.
    if (!box || box->state() == kit::ControlState::Mixed) return;
    const auto texts = selectedTextAreas();
    if (texts.empty()) return;
    if (box->state() == kit::ControlState::On) {
        applyToTextAreas(texts, [](TextArea& t, fnd::UndoManager* um) { TextFormatting::useStandardKerning(t, um); },
                         "Enable Kerning", box);
    } else {
        applyToTextAreas(texts, [](TextArea& t, fnd::UndoManager* um) { TextFormatting::turnOffKerning(t, um); },
                         "Disable Kerning", box);
        // Turning kerning off is also noted in the font record, as a single state of 0.
        ZDFontManager::setKerningStates({0});
    }
    // The spacing field's value and whether it can be edited both depend on the choice just made.
    updateKerning();
}

void ZDITypeFont::characterSpacingAction(kit::Object* sender) {
    auto* field = dynamic_cast<kit::Control*>(sender);
    if (!field || isMixedField(sender)) return;
    const auto texts = selectedTextAreas();
    if (texts.empty()) return;
    // Read before applyToTextAreas(), which begins by updating the key window and first responder
    // and so could disturb the field.
    const double value = field->doubleValue();
    applyToTextAreas(texts, [value](TextArea& t, fnd::UndoManager* um) { TextFormatting::setTracking(t, value, um); },
                     "Set Character Spacing", field);
    updateKerning();
}

// Sets the spacing on the text under edit, or else on the selection's texts, and then puts the
// value in the font record. A field still showing "--" writes nothing.
void ZDITypeFont::interLineSpacingAction(kit::Object* sender) {
    auto* field = dynamic_cast<kit::Control*>(sender);
    if (!field || isMixedField(sender)) return;
    const auto texts = selectedTextAreas();
    if (texts.empty()) return;
    const bool multiple = ZDFontManager::isInterLineSpacingMultiple();
    const double value = field->doubleValue();
    applyToTextAreas(texts, [value](TextArea& t, fnd::UndoManager* um) { TextFormatting::setInterLineSpacing(t, value, um); },
                     "Set Inter-Line Spacing", field);
    ZDFontManager::setInterLineSpacing(value, multiple);
}

void ZDITypeFont::orderFrontFontPanel(kit::Object* sender) {
    // The font manager gets the pane's font before the panel comes forward, so the panel opens on
    // what is selected. With no font known it opens as it is.
    if (selectedFont_) ZDFontManager::setSelectedFont(kit::FontManager::shared(), selectedFont_, false, true);
    kit::FontManager::shared().orderFrontFontPanel(sender);
    runUpdate();
}

// ---- text pane --------------------------------------------------------------------------------

ZDITypeText::ZDITypeText(const fnd::Value& dictionary) : ZDITypeAbstract(dictionary) {}
std::string ZDITypeText::displayName() const { return paneTitle(*this, "Text"); }
ZDITypeText::~ZDITypeText() = default;

const kit::ActionTable& ZDITypeText::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDITypeText>(
        kit::Responder::actionTable(),
        {{"setTextAlignmentAction:", &ZDITypeText::setTextAlignmentAction},
         {"setTextPlacementAction:", &ZDITypeText::setTextPlacementAction},
         {"autosizingAction:", &ZDITypeText::autosizingAction},
         {"wrapAction:", &ZDITypeText::wrapAction},
         {"horizontalPaddingAction:", &ZDITypeText::horizontalPaddingAction},
         {"verticalPaddingAction:", &ZDITypeText::verticalPaddingAction},
         {"xTextFieldAction:", &ZDITypeText::xTextFieldAction},
         {"yTextFieldAction:", &ZDITypeText::yTextFieldAction},
         {"widthTextFieldAction:", &ZDITypeText::widthTextFieldAction},
         {"heightTextFieldAction:", &ZDITypeText::heightTextFieldAction},
         {"useDefaultsAction:", &ZDITypeText::useDefaultsAction},
         {"rotationAction:", &ZDITypeText::rotationAction},
         {"relativeAction:", &ZDITypeText::relativeAction}});
    return table;
}

void ZDITypeText::awakeFromNib() {
    alignmentObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZDAlignmentDidChangeNotification, nullptr, [this](const fnd::Notification&) { updateAlignment(); });
    // Drawn once now and again whenever the system colours change.
    showSegmentPictures();
    appearanceObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) { showSegmentPictures(); });
    if (horizontalPaddingTextField) horizontalPaddingTextField->setMinimumValue(0);
    if (verticalPaddingTextField) verticalPaddingTextField->setMinimumValue(0);
    // These four fields hold percentages: offsets from -100 to 100, scales from 20 to 200.
    // positionAction() divides by 100 and clamps to the matching fractions, so the two places have
    // to be changed together.
    for (ZDTextField* f : {xTextField, yTextField})
        if (f) f->setMinimumValue(-100), f->setMaximumValue(100);
    for (ZDTextField* f : {widthTextField, heightTextField})
        if (f) f->setMinimumValue(20), f->setMaximumValue(200);
}

void ZDITypeText::showSegmentPictures() { setTextSegmentPictures(textAlignmentMatrix, textPlacementMatrix); }

fnd::UndoManager* ZDITypeText::undoManager() const {
    // The front graphic speaks for the selection; null when nothing is selected, which
    // setTextAlignmentAction() allows for.
    return inspectingSolidGraphics().empty() ? nullptr : inspectingSolidGraphics().front()->undoManager();
}

// The record holds a text alignment while the segments are numbered by horizontal alignment, hence
// the conversion. A mixed record selects no segment.
void ZDITypeText::updateAlignment() {
    if (!textAlignmentMatrix) return;
    if (ZDFontManager::isAlignmentMultiple()) textAlignmentMatrix->setSelectedSegment(-1);
    else
        textAlignmentMatrix->setSelectedSegment(
            SolidGraphic::horizontalAlignmentFromTextAlignment(static_cast<draw::TextAlignment>(ZDFontManager::alignment())));
}

// Shows text flow and wrapping for the selection. update() calls it first and then reads the
// selected segment back from the control.
void ZDITypeText::updateFlow() {
    const auto& list = inspectingSolidGraphics();
    bool flowMixed = false, wrapMixed = false, allOnPath = !list.empty(), someFlow3 = false, fitPossible = true;
    int flow = 0;
    bool wrap = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto* s = solidOf(list[i]);
        if (!s) continue;
        const int f = firstInt(valueForKey(*s, K::TextFlow));
        const bool w = firstBool(valueForKey(*s, K::AutoWrap));
        // The first graphic sets the values to compare with; later ones can only mark a
        // difference.
        if (i == 0) flow = f, wrap = w;
        else flowMixed = flowMixed || f != flow, wrapMixed = wrapMixed || w != wrap;
        if (!s->followsPath()) allOnPath = false;
        if (f == 3) someFlow3 = true;
        if (!firstBool(valueForKey(*s, K::FitToTextIsPossible))) fitPossible = false;
    }
    if (!textFlowMatrix || !textWrapButton) return;
    // The text tool's prototype sizes itself by its text: its flow is not the user's to choose.
    ZDTool* tool = currentTool();
    const bool textToolInspecting = tool && tool->isInspecting() && dynamic_cast<ZDTextTool*>(tool);
    if (list.empty() || allOnPath || textToolInspecting) {
        // Nothing to choose here, so both controls are off. Text on a path and the text tool show
        // segment 3, an empty selection shows no segment.
        textFlowMatrix->setEnabled(false);
        textFlowMatrix->setSelectedSegment(allOnPath || textToolInspecting ? 3 : -1);
        textWrapButton->setAllowsMixedState(false);
        textWrapButton->setEnabled(false);
        textWrapButton->setState(kit::ControlState::Off);
    } else {
        textFlowMatrix->setEnabled(true);
        int segment = -1;
        // A mixed flow ends the search before it starts, which leaves -1 and so no segment
        // selected.
        for (int i = 0; i < 5 && !flowMixed; ++i)
            if (FlowForSegment[i] == flow) segment = i;
        textFlowMatrix->setSelectedSegment(segment);
        // With flow 3 or 4 wrapping isn't the user's choice; flow 4 shows it as on.
        if (someFlow3 || flow == 4) {
            textWrapButton->setEnabled(false);
            if (flow == 4) textWrapButton->setState(kit::ControlState::On);
        } else {
            textWrapButton->setEnabled(true);
            // The mixed state is allowed only while the graphics differ, so on a uniform selection
            // the button has just on and off.
            textWrapButton->setAllowsMixedState(wrapMixed);
            textWrapButton->setState(wrapMixed ? kit::ControlState::Mixed
                                               : (wrap ? kit::ControlState::On : kit::ControlState::Off));
        }
    }
    // Comes after the whole control has been set. One graphic that can't fit its text turns this
    // segment off for the entire selection.
    textFlowMatrix->setEnabled(fitPossible, 3);  // the segment of flow 2 (fit to text)
}

// Reads each unlocked solid graphic once. The first supplies the values to show, the others only
// raise flags where they differ, and the controls are filled in from that afterwards.
void ZDITypeText::update() {
    ZDITypeAbstract::update();
    updateFlow();
    // Has to follow updateFlow(), which selects the segment read here. Segment 0 turns the
    // position fields and the defaults button off further down.
    const int flowSegment = textFlowMatrix ? textFlowMatrix->selectedSegment() : -1;
    const bool editing = isEditingTextOnCanvas();
    std::size_t n = 0;
    draw::Size scale0;
    draw::Point offset0;
    // Indexes are x offset, y offset, width scale and height scale, the same order as the values
    // and fields arrays below and the coordinate numbers of positionAction().
    bool mixed[4] = {false, false, false, false};
    int align0 = 0, place0 = 0;
    double vpad0 = 0, hpad0 = 0, rot0 = 0;
    bool def0 = false, rel0 = false;
    bool alignMixed = false, placeMixed = false, vpadMixed = false, hpadMixed = false, defMixed = false,
         rotMixed = false, relMixed = false, spacingMixed = false;
    std::optional<double> spacing0;
    bool allOnPath = false, someFlow3 = false, someText = false;
    // NaN counts as a difference, even against another NaN.
    auto differs = [](double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; };
    for (const auto& gp : inspectingSolidGraphics()) {
        auto* g = solidOf(gp);
        // Locked graphics aren't counted, so n can be 0 although something is selected. That is
        // why some controls below go by n and others by the list.
        if (!g || g->isLocked()) continue;
        TextArea* t = g->textArea();
        const draw::Size sc = textScaleOf(*g);
        const draw::Point of = firstPoint(valueForKey(*g, K::TextOffset));
        const int place = firstInt(valueForKey(*g, K::TextPlacement));
        const bool def = firstBool(valueForKey(*g, K::TextUseDefaultScale));
        const double rot = firstReal(valueForKey(*g, K::TextRotation));
        const bool rel = firstBool(valueForKey(*g, K::TextUseRelativeRotation));
        int align = firstInt(valueForKey(*g, K::HorizontalAlignment), g->horizontalAlignment());
        const double vpad = firstReal(valueForKey(*g, K::TextPaddingTop)), hpad = firstReal(valueForKey(*g, K::TextPaddingLeft));
        const std::optional<double> spacing = t ? t->interLineSpacing() : std::nullopt;
        if (n == 0) {
            // mainWindow() can't be null in this branch: editing is true only if its first
            // responder was found to be a text editor.
            if (GraphTextView* editor = editing ? dynamic_cast<GraphTextView*>(kit::Application::shared().mainWindow()->firstResponder())
                                                : nullptr;
                editor && t && editor->delegate() == t && t->textStorage() && t->textStorage()->length() > 0) {
                const auto& s = t->textStorage()->attributedString();
                // A caret after the last character has a location equal to the length, where there
                // are no attributes. In "abc" a caret at 3 reads index 2. The test for a length
                // above 0 keeps the subtraction from wrapping round.
                std::size_t at = editor->selectedRange().location;
                if (at >= s.length()) at = s.length() - 1;
                align = SolidGraphic::horizontalAlignmentFromTextAlignment(
                    s.attributesAtIndex(at).paragraphStyleOrDefault().alignment);
            }
            scale0 = sc, offset0 = of, align0 = align, place0 = place;
            vpad0 = vpad, hpad0 = hpad;
            def0 = def, rot0 = rot, rel0 = rel;
            spacing0 = spacing;
            // A text without one definite line spacing already counts as mixed by itself.
            if (!spacing) spacingMixed = true;
            allOnPath = g->followsPath().has_value();
        } else {
            mixed[0] = mixed[0] || differs(of.x, offset0.x);
            mixed[1] = mixed[1] || differs(of.y, offset0.y);
            mixed[2] = mixed[2] || differs(sc.width, scale0.width);
            mixed[3] = mixed[3] || differs(sc.height, scale0.height);
            alignMixed = alignMixed || align != align0;
            placeMixed = placeMixed || place != place0;
            vpadMixed = vpadMixed || vpad != vpad0;
            hpadMixed = hpadMixed || hpad != hpad0;
            defMixed = defMixed || def != def0;
            rotMixed = rotMixed || rot != rot0;
            relMixed = relMixed || rel != rel0;
            // Compared as float, so differences below float precision don't make equal spacings
            // look mixed.
            if (!spacing || !spacing0 || float(*spacing) != float(*spacing0)) spacingMixed = true;
        }
        // The first graphic sets the flag above; any later one off a path clears it.
        if (n > 0 && !g->followsPath()) allOnPath = false;
        if (g->textFlow() == 3) someFlow3 = true;
        if (t && !t->isEmpty()) someText = true;
        ++n;
    }
    // Placement needs at least one unlocked graphic, one that isn't on a path, and no graphic with
    // flow 3.
    const bool placeable = n > 0 && !allOnPath && !someFlow3;
    if (textAlignmentMatrix) {
        textAlignmentMatrix->setEnabled(placeable);
        textAlignmentMatrix->setSelectedSegment(placeable && !alignMixed ? align0 : -1);
    }
    if (textPlacementMatrix) {
        textPlacementMatrix->setEnabled(placeable);
        textPlacementMatrix->setSelectedSegment(placeable && !placeMixed ? place0 : -1);
    }
    for (kit::Control* c : std::initializer_list<kit::Control*>{horizontalButton, verticalButton,
                                                                 horizontalPaddingTextField, verticalPaddingTextField})
        setEnabled(c, placeable);
    setEnabled(marginLabel, placeable);
    // This feeds the line spacing field of the font pane, which reads the record. Spacings of 1.0
    // and 1.5 are stored as 1.0 marked mixed, and that field then shows "--". During editing, and
    // without any text, the record is left as it is.
    if (someText && !editing) ZDFontManager::setInterLineSpacing(spacing0.value_or(0.0), spacingMixed);
    auto show = [](ZDTextField* f, bool isMixed, double v) {
        // Refreshing over a number not yet committed would lose it.
        if (!f || f->hasUncommittedEdits()) return;
        if (isMixed) f->setStringValue("--");
        else f->setDoubleValue(v);
    };
    if (n > 0) {
        show(verticalPaddingTextField, vpadMixed, vpad0);
        show(horizontalPaddingTextField, hpadMixed, hpad0);
    } else {
        for (ZDTextField* f : {verticalPaddingTextField, horizontalPaddingTextField})
            if (f) f->setStringValue("");
    }
    const bool nonEmpty = !inspectingSolidGraphics().empty();
    // Position and scale can be edited only when the whole selection has the default scale
    // switched off. A mixed flow gives segment -1, which passes the test against 0.
    const bool positions = nonEmpty && flowSegment != 0 && !def0 && !defMixed;
    for (kit::Control* c : std::initializer_list<kit::Control*>{xTextField, yTextField, widthTextField, heightTextField,
                                                                 xTitleButton, yTitleButton, widthTitleButton,
                                                                 heightTitleButton})
        setEnabled(c, positions);
    if (useDefaultsButton) {
        useDefaultsButton->setEnabled(nonEmpty && flowSegment != 0);
        // useDefaultsAction() looks at whether the mixed state is allowed, so this setting also
        // decides what a click on the button means.
        const bool m = flowSegment == 0 || defMixed;
        useDefaultsButton->setAllowsMixedState(m);
        useDefaultsButton->setState(m ? kit::ControlState::Mixed : (def0 ? kit::ControlState::On : kit::ControlState::Off));
    }
    for (kit::Control* c : std::initializer_list<kit::Control*>{rotationSlider, rotationTextField, relativeButton, absoluteButton})
        setEnabled(c, placeable);
    // Clears what the previous selection left behind; the values below would be mere defaults.
    if (!nonEmpty) {
        for (ZDTextField* f : {heightTextField, widthTextField, xTextField, yTextField, rotationTextField})
            if (f) f->setStringValue("");
        if (rotationSlider) rotationSlider->setDoubleValue(0);
        for (kit::Button* b : {relativeButton, absoluteButton})
            if (b) b->setAllowsMixedState(false), b->setState(kit::ControlState::Off);
        return;
    }
    // Offsets and scales are stored as fractions and shown as whole percentages: 0.125 becomes
    // 12.5 and shows as 13%. Only the display is rounded, the graphic keeps its 0.125.
    const double values[4] = {offset0.x, offset0.y, scale0.width, scale0.height};
    ZDTextField* fields[4] = {xTextField, yTextField, widthTextField, heightTextField};
    for (int i = 0; i < 4; ++i)
        if (fields[i] && !fields[i]->hasUncommittedEdits())
            fields[i]->setStringValue(mixed[i] ? "--" : percentString(values[i]));
    // Set before the text field, which takes its number from the slider so that both show the same
    // angle. For a mixed selection the slider stands at the first graphic's angle.
    if (rotationSlider) rotationSlider->setDoubleValue(rot0);
    if (rotationTextField && !rotationTextField->hasUncommittedEdits()) {
        if (rotMixed) rotationTextField->setStringValue("--");
        else rotationTextField->setDoubleValue(rotationSlider ? rotationSlider->doubleValue() : rot0);
    }
    // Two faces of one flag, so their states are opposite: relative on means absolute off. If the
    // graphics differ, both show mixed.
    if (relativeButton && absoluteButton) {
        relativeButton->setAllowsMixedState(relMixed);
        absoluteButton->setAllowsMixedState(relMixed);
        relativeButton->setState(relMixed ? kit::ControlState::Mixed : (rel0 ? kit::ControlState::On : kit::ControlState::Off));
        absoluteButton->setState(relMixed ? kit::ControlState::Mixed : (rel0 ? kit::ControlState::Off : kit::ControlState::On));
    }
}

void ZDITypeText::setTextAlignmentAction(kit::Object* sender) {
    auto* m = dynamic_cast<kit::SegmentedControl*>(sender);
    // No segment chosen means nothing to write; update() puts the control back in step with the
    // selection.
    if (!m || m->selectedSegment() < 0) return update();
    const draw::TextAlignment alignment = SolidGraphic::textAlignmentFromHorizontalAlignment(m->selectedSegment());
    fnd::UndoManager* um = undoManager();
    const fnd::Value value(static_cast<int>(alignment));
    applyToTextAreas(selectedTextAreas(), [&](TextArea& t, fnd::UndoManager* own) {
        // The inspected selection's undo manager is preferred, so that changes to several texts
        // land in one place; a text's own manager is the fallback.
        fnd::UndoManager* to = um ? um : own;
        // A graphic's own text goes through the property layer: its runs when it has
        // text, else the graphic's alignment (an empty text has no runs to hold it).
        if (Graphic* g = t.graphic(); g && g->textArea() == &t) {
            if (setValueForKey(*g, value, K::TextAlignment, to)) return;
            // This key takes the segment number, whereas TextAlignment above takes the
            // draw::TextAlignment value. The two numberings must not be swapped.
            if (setValueForKey(*g, fnd::Value(m->selectedSegment()), K::HorizontalAlignment, to)) return;
        }
        // Reached by a text area that isn't its graphic's main text, or when neither property
        // accepted the value.
        t.setHorizontalAlignment(alignment, to);
    }, "Set Text Alignment", m);
}

void ZDITypeText::setTextPlacementAction(kit::Object* sender) {
    auto* m = dynamic_cast<kit::SegmentedControl*>(sender);
    if (!m || m->selectedSegment() < 0) return update();
    // The segment number is the stored placement; update() selects it again without conversion.
    ZDStylePanes::write(*this, inspectingSolidGraphics(), {{K::TextPlacement, fnd::Value(m->selectedSegment())}},
                        undoString("Set Text Placement"), m);
}

void ZDITypeText::autosizingAction(kit::Object* sender) {
    auto* m = dynamic_cast<kit::SegmentedControl*>(sender);
    const int segment = m ? m->selectedSegment() : -1;
    // The segment indexes a table of five, so anything outside 0 to 4 stops here, as does a sender
    // that isn't a segmented control, which gives -1.
    if (segment < 0 || segment > 4) {
        fnd::logf("NOTREACHED: text flow segment %d", segment);
        return;
    }
    // Segment order isn't flow order: segment 3, for instance, is flow 2, so the number must go
    // through the table.
    const int flow = FlowForSegment[segment];
    // The flow change and the resize that fitting to the text makes are one step.
    ZDStylePanes::write(*this, inspectingSolidGraphics(), {{K::TextFlow, fnd::Value(flow)}},
                        undoString("Set Text Autosizing"), m);
}

void ZDITypeText::wrapAction(kit::Object* sender) {
    auto* b = dynamic_cast<kit::Button*>(sender);
    if (!b) return;
    // A mixed button counts as on, so the whole selection gets wrapping.
    const bool on = b->state() != kit::ControlState::Off;
    ZDStylePanes::write(*this, inspectingSolidGraphics(), {{K::AutoWrap, fnd::Value(on)}},
                        undoString("Set Text Wrapping"), b);
}

namespace {
// Both sides of a text's paddings, through the property layer.
void setPaddings(Graphic& g, const char* side, const char* opposite, double v, fnd::UndoManager* um) {
    setValueForKey(g, fnd::Value(v), side, um);
    setValueForKey(g, fnd::Value(v), opposite, um);
}
}  // namespace

void ZDITypeText::horizontalPaddingAction(kit::Object* sender) {
    auto* f = dynamic_cast<kit::Control*>(sender);
    if (!f || isMixedField(sender)) return;
    // Whole, non-negative units only: 7.9 becomes 7 and -3.5 becomes 0. The pass through float
    // first lets 6.99999999999 count as 7 instead of being cut to 6.
    const double v = std::max(0.0, std::trunc(double(float(f->doubleValue()))));
    applyToTextAreas(selectedTextAreas(), [&](TextArea& t, fnd::UndoManager* um) {
        if (t.graphic()) setPaddings(*t.graphic(), K::TextPaddingLeft, K::TextPaddingRight, v, um);
    }, "Set Side Padding", f);
}

void ZDITypeText::verticalPaddingAction(kit::Object* sender) {
    auto* f = dynamic_cast<kit::Control*>(sender);
    if (!f || isMixedField(sender)) return;
    const double v = std::max(0.0, std::trunc(double(float(f->doubleValue()))));
    applyToTextAreas(selectedTextAreas(), [&](TextArea& t, fnd::UndoManager* um) {
        // update() reads only the top padding, and only the left one for the sides. Writing both
        // sides of a pair alike keeps the number shown true for the side that isn't read.
        if (t.graphic()) setPaddings(*t.graphic(), K::TextPaddingTop, K::TextPaddingBottom, v, um);
    }, "Set Top/Bottom Padding", f);
}

void ZDITypeText::positionAction(kit::Object* sender, int coordinate) {
    auto* f = dynamic_cast<kit::Control*>(sender);
    if (!f || isMixedField(sender)) return;
    double v = f->doubleValue() / 100.0;
    if (coordinate < 2) v = std::clamp(v, -1.0, 1.0);
    else v = std::clamp(v, double(0.2f), 2.0);
    // One coordinate changes; each graphic keeps its others.
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        if (coordinate < 2) {
            const ZDPropertyValue now = valueForKey(g, K::TextOffset);
            // A graphic to which the property doesn't apply is passed over, instead of being given
            // a made-up point.
            if (!now.isApplicable()) return;
            draw::Point p = firstPoint(now);
            (coordinate == 0 ? p.x : p.y) = v;
            setValueForKey(g, ZDPropertyValues::pointValue(p), K::TextOffset, g.undoManager());
        } else {
            if (!valueForKey(g, K::TextScaleFactor).isApplicable()) return;
            // The size is read afresh from each graphic, so setting the width of several leaves
            // each its own height.
            draw::Size z = textScaleOf(g);
            (coordinate == 2 ? z.width : z.height) = v;
            setValueForKey(g, ZDPropertyValues::sizeValue(z), K::TextScaleFactor, g.undoManager());
        }
    }, inspectingSolidGraphics(), undoString("Text Position"), f);
}

void ZDITypeText::xTextFieldAction(kit::Object* s) { positionAction(s, 0); }
void ZDITypeText::yTextFieldAction(kit::Object* s) { positionAction(s, 1); }
void ZDITypeText::widthTextFieldAction(kit::Object* s) { positionAction(s, 2); }
void ZDITypeText::heightTextFieldAction(kit::Object* s) { positionAction(s, 3); }

void ZDITypeText::useDefaultsAction(kit::Object* sender) {
    auto* b = dynamic_cast<kit::Button*>(sender);
    if (!b) return;
    // While the mixed state is allowed, a click switches the defaults off for the whole selection;
    // otherwise the button's new state is taken.
    const bool on = b->allowsMixedState() ? false : b->state() == kit::ControlState::On;
    ZDStylePanes::write(*this, inspectingSolidGraphics(), {{K::TextUseDefaultScale, fnd::Value(on)}},
                        undoString("Text Position"), b);
    // Whether the position and scale fields can be edited hangs on this flag, so the pane is
    // refreshed at once.
    update();
}

void ZDITypeText::rotationAction(kit::Object* sender) {
    auto* c = dynamic_cast<kit::Control*>(sender);
    if (!c || isMixedField(sender)) return;
    double v = c->doubleValue();
    // Negative infinity would keep the loop below going for ever, as adding 360 never changes it.
    if (!std::isfinite(v)) return;
    while (v < 0) v += 360;
    // Brings the angle into 0 up to but not including 360: -30 became 330 in the loop, and 725
    // becomes 5 here.
    v = std::fmod(v, 360.0);
    if (c == rotationSlider) {
        const kit::Event* e = kit::Application::shared().currentEvent();
        const bool shift = e && e->has(kit::EventModifierFlags::Shift);
        // The slider moves in whole degrees, or in steps of 15 with Shift, so 100 becomes 105.
        // Rounding can reach 360, as 353 does with Shift, and that is wrapped to 0 next. A typed
        // angle isn't rounded.
        v = shift ? std::nearbyint(v / 15.0) * 15.0 : std::nearbyint(v);
        if (v >= 360) v -= 360;
        if (rotationTextField) rotationTextField->setDoubleValue(v);
    } else if (rotationSlider) {
        // Whichever control was used, the other is brought in line before the value is written.
        rotationSlider->setDoubleValue(v);
    }
    ZDStylePanes::write(*this, inspectingSolidGraphics(), {{K::TextRotation, fnd::Value(v)}}, undoString("Text Rotation"), c);
}

void ZDITypeText::relativeAction(kit::Object*) {
    if (!relativeButton) return;
    // The sender isn't looked at: the state of relativeButton alone decides, and off means
    // absolute.
    const bool on = relativeButton->state() == kit::ControlState::On;
    ZDStylePanes::write(*this, inspectingSolidGraphics(), {{K::TextUseRelativeRotation, fnd::Value(on)}},
                        undoString("Text Rotation"), nullptr);
}

// ---- registration -----------------------------------------------------------------------------

void registerTypeInspectorPanes() {
    // Ties each class name to a function that builds the pane from its configuration. The names
    // are looked up as text, so they must match the ones in use elsewhere, and this has to run
    // before a pane is made by name.
    ZIInspector::registerInspectorClass("ZDITypeFont", [](const fnd::Value& d) { return std::make_shared<ZDITypeFont>(d); });
    ZIInspector::registerInspectorClass("ZDITypeText", [](const fnd::Value& d) { return std::make_shared<ZDITypeText>(d); });
    ZIInspector::registerInspectorClass("ZDIImagePlacement",
                                        [](const fnd::Value& d) { return std::make_shared<ZDIImagePlacement>(d); });
    ZIInspector::registerInspectorClass("ZDICanvasImage",
                                        [](const fnd::Value& d) { return std::make_shared<ZDICanvasImage>(d); });
    // The nibs for these panes are registered in the same call, so neither half can be left out by
    // a caller.
    registerTypeInspectorNibs();
    registerImagePlacementNibs();
}
