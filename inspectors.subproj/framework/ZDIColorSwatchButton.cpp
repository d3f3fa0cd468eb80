/*
 * Shows one swatch whose colour comes from a preference keyed by the swatch's name, and changes it
 * by drop, paste or context menu. A new colour runs through setColor to setPreferenceValue, which
 * registers the old value with the undo manager common to the swatches and then writes the
 * preference. The observer set up by setPreferenceName brings changes of that preference back
 * through updateColorFromPreference, which refreshes color_ and redraws. Colours from a pasteboard
 * or a preference are checked by readColor or a finiteness test before use. A swatch without a
 * name has no preference, so its changes are neither stored nor undoable.
 */
#include "inspectors.subproj/framework/ZDIColorSwatchButton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvFoundation/ZFPreference.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/Strings.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "kit/DragAndDrop.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"

namespace {

// Lets readColor accept a missing component yet reject the whole colour when a present one has the
// wrong type.
bool isNumberOrAbsent(const fnd::Value& v, const char* key) {
    return !v.contains(key) || v[key].isNumber();
}

// A colour's property list, checked: a dictionary of numeric components
// (r, g, b or w, optional a) or a pattern tile; anything else is no colour.
std::optional<draw::Color> readColor(const fnd::Value& v) {
    if (!v.isDictionary()) return std::nullopt;
    for (const char* key : {"r", "g", "b", "w", "a"})
        if (!isNumberOrAbsent(v, key)) return std::nullopt;
    // One of the three is enough: a dictionary with just "g" passes here, and the absent
    // components are left to colorFromPropertyList.
    bool rgb = v.contains("r") || v.contains("g") || v.contains("b");
    bool grey = v.contains("w");
    bool pattern = v["pattern"].isData() && !v["pattern"].dataValue().empty();
    if (!rgb && !grey && !pattern) return std::nullopt;
    // A NaN or infinite component rejects the colour as a whole, so it reaches neither the drawing
    // nor the byte rounding in accessibilityLabel.
    for (const char* key : {"r", "g", "b", "w", "a"})
        if (v.contains(key) && !std::isfinite(v[key].realValue())) return std::nullopt;
    return colorFromPropertyList(v, draw::Color::redColor());
}

std::string menuTitle(const char* english) {
    return fnd::localizedString(english);
}

// One undo step per palette change, unless undo or redo is registering its
// counterpart (which lands in the group that undo or redo opened).
template <class F>
void inOneStep(fnd::UndoManager& undo, F&& change) {
    // The manager does not group by event, so the group is opened here. If a caller already has a
    // group open (level above 0), the change joins it and stays part of that caller's single step.
    bool wrap = !undo.isUndoing() && !undo.isRedoing() && undo.groupingLevel() == 0;
    if (wrap) undo.beginUndoGrouping();
    change();
    if (wrap) undo.endUndoGrouping();
}

}  // namespace

ZDIColorSwatchButton::ZDIColorSwatchButton(const draw::Rect& frame)
    : kit::Button(frame), defaultColor_(draw::Color::redColor()) {
    // The swatch draws itself: no platform push button over it.
    setNativeWidget(nullptr);
    // These match what colorFromPasteboard looks for; a new kind of content read there needs its
    // type registered here before it can be dropped.
    registerForDraggedTypes({GraphicsPasteboardType, GraphicStyleType, kit::PasteboardTypeColor});
}

ZDIColorSwatchButton::~ZDIColorSwatchButton() {
    *alive_ = false;
    stopObservingPreference();
    // The undo manager outlives the swatch and its actions capture this, so they must go now or a
    // later undo would call a destroyed object. Actions registered by the palette manager have
    // another target and stay.
    swatchUndoManager().removeAllActionsWithTarget(this);
}

draw::Color ZDIColorSwatchButton::defaultColorForSwatchName(const std::string& name) {
    static const char* large[] = {"Large 1", "Large 2", "Large 3", "Large 4", "Large 5", "Large 6"};
    // The six greys run from black to white: "Large 1" has brightness 0, "Large 4" 0.6 and "Large
    // 6" 1.
    for (int i = 0; i < 6; ++i)
        if (name == large[i]) return draw::Color::calibratedHSB(0, 0, i * 0.2);
    static const struct {
        char letter;
        double hue;
    } rows[] = {{'A', 2.0 / 3}, {'B', 1}, {'C', 5.0 / 6}, {'D', 1.0 / 3}, {'E', 0.5}, {'F', 1.0 / 6}};
    // The letter picks the hue and the digit lowers the saturation by a quarter a step. "Small C3"
    // gives hue 5/6 and saturation 1 - 0.25 * 2 = 0.5; digit 4 ends at 0.25.
    for (const auto& row : rows)
        for (int i = 1; i <= 4; ++i)
            if (name == std::string("Small ") + row.letter + char('0' + i))
                return draw::Color::calibratedHSB(row.hue, 1.0 - 0.25 * (i - 1), 1);
    return draw::Color::clearColor();
}

fnd::UndoManager& ZDIColorSwatchButton::swatchUndoManager() {
    // Made on first use and not deleted at exit, so a swatch destroyed late can still remove its
    // actions from it.
    static fnd::UndoManager* undo = [] {
        auto* u = new fnd::UndoManager;
        u->setGroupsByEvent(false);
        return u;
    }();
    return *undo;
}

std::optional<draw::Color> ZDIColorSwatchButton::colorFromStyleDictionary(const fnd::Value& style) {
    if (!style.isDictionary()) return std::nullopt;
    if (!style.contains(FillElementName)) return draw::Color::whiteColor();
    const fnd::Value& fill = style[FillElementName];
    if (!fill.isDictionary()) return std::nullopt;
    // "Element" may be missing, but when present it must name the fill; another element's
    // dictionary gives no colour.
    if (fill.contains("Element") && fill["Element"].stringValue() != FillElementName) return std::nullopt;
    // A fill that names no colour counts as white, like a style without a fill, whereas an
    // unreadable "Color" gives none.
    if (!fill.contains("Color")) return draw::Color::whiteColor();
    return readColor(fill["Color"]);
}

// Tries the richest content first: a copied style, then the first graphic's style, then a plain
// colour. A source that is missing or malformed falls through to the next one.
std::optional<draw::Color> ZDIColorSwatchButton::colorFromPasteboard(kit::Pasteboard& pasteboard) {
    if (auto data = pasteboard.dataForType(GraphicStyleType)) {
        auto plist = fnd::readPropertyList(*data);
        if (!plist) {
            fnd::logf("Data is not a property list: %s", plist.error().message().c_str());
        } else {
            // A copied style is the style dictionary itself or wraps it under "Style".
            const fnd::Value& style = (*plist)["Style"].isDictionary() ? (*plist)["Style"] : *plist;
            // A dictionary without a fill entry already answers white here, so the graphics and
            // the plain colour are then not consulted.
            if (auto color = colorFromStyleDictionary(style)) return color;
        }
    }
    fnd::Value graphics = pasteboard.propertyListForType(GraphicsPasteboardType);
    if (graphics.isDictionary()) {
        const fnd::Value& list = graphics[ZDModel::GraphicsListKey];
        // The tests go from left to right because front() on an empty array is undefined. Later
        // graphics are not looked at, even if the first yields no colour.
        if (list.isArray() && !list.arrayValue().empty() && list.arrayValue().front().isDictionary()) {
            const fnd::Value& first = list.arrayValue().front();
            if (first["Style"].isDictionary())
                if (auto color = colorFromStyleDictionary(first["Style"])) return color;
        }
    }
    if (auto rgba = pasteboard.colorComponents()) {
        for (double c : *rgba)
            if (!std::isfinite(c)) return std::nullopt;
        return draw::Color::calibratedRGB((*rgba)[0], (*rgba)[1], (*rgba)[2], (*rgba)[3]);
    }
    return std::nullopt;
}

void ZDIColorSwatchButton::stopObservingPreference() {
    preferenceObserver_.reset();
}

// The old observer goes before preference_ is replaced, so the previous name's preference can no
// longer change this swatch. Without a name color_ becomes empty and color() falls back to the red
// defaultColor_.
void ZDIColorSwatchButton::setPreferenceName(std::optional<std::string> name) {
    name_ = std::move(name);
    stopObservingPreference();
    if (!name_) {
        preference_.reset();
        updateColorFromPreference();
        return;
    }
    std::string key = std::string(ColorSwatchKeyPrefix) + *name_;
    // The name's built-in colour is handed over as the preference's default, the value that
    // "Restore Default Color" later goes back to.
    preference_ = ZFPreference::preferenceForKey(key, colorPropertyList(defaultColorForSwatchName(*name_)));
    updateColorFromPreference();
    // The callback holds the flag weakly and tests both that it exists and that it is true. The
    // destructor clears it first, so a callback arriving during destruction does not touch the
    // swatch.
    std::weak_ptr<bool> alive = alive_;
    preferenceObserver_ = ZFPreference::addObserverForPreference(preference_, [this, alive](ZFPreference&) {
        if (auto a = alive.lock(); a && *a) updateColorFromPreference();
    });
}

void ZDIColorSwatchButton::updateColorFromPreference() {
    std::optional<draw::Color> read;
    if (preference_) read = readColor(preference_->objectValue());
    // Ends the round trip that setColor starts: it has set color_ before writing the preference,
    // so the observer finds the same colour and nothing is redrawn twice. With no readable value
    // the code goes on and empties color_.
    if (read && color_ && *color_ == *read) return;
    color_ = read;
    setNeedsDisplay(true);
}

std::string ZDIColorSwatchButton::accessibilityLabel() const {
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    const draw::Color c = color();
    // Clamping to 0..1 keeps each component at two hex digits. For example 0.2, 0.4 and 1 become
    // 51, 102 and 255, shown as #3366FF.
    auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[64];
    // An opaque colour has no percentage. Alpha 0.5 adds " 50%", and 0.999 still adds one, rounded
    // to 100%.
    if (c.alpha() < 1)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X %d%%", byte(c.red()), byte(c.green()), byte(c.blue()),
                      int(std::lround(c.alpha() * 100)));
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.red()), byte(c.green()), byte(c.blue()));
    return fnd::localizedString("Colour", "Inspectors") + " " + buf;
}

// An equal colour returns early and so leaves no empty undo step. Two absent colours are not taken
// as equal, so setting none again still writes a null value to the preference.
void ZDIColorSwatchButton::setColor(const std::optional<draw::Color>& color) {
    if (color_ && color && *color_ == *color) return;
    color_ = color;
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
    setPreferenceValue(color ? colorPropertyList(*color) : fnd::Value());
}

// Its own inverse: going from red to blue registers "set red"; undo runs that, which registers
// "set blue" as the redo. The old value is read before the write and captured by copy.
void ZDIColorSwatchButton::setPreferenceValue(const fnd::Value& value) {
    if (!preference_) return;
    auto& undo = swatchUndoManager();
    inOneStep(undo, [&] {
        fnd::Value old = preference_->objectValue();
        undo.registerUndo(this, [this, old] { setPreferenceValue(old); });
        preference_->setObjectValue(value);
    });
}

bool ZDIColorSwatchButton::pasteColorFromPasteboard(kit::Pasteboard& pasteboard) {
    auto color = colorFromPasteboard(pasteboard);
    if (!color) return false;
    setColor(color);
    return true;
}

void ZDIColorSwatchButton::paste(kit::Object*) {
    pasteColorFromPasteboard(kit::Pasteboard::general());
}

double ZDIColorSwatchButton::cornerRadiusForWidth(double width) {
    // Compares the width drawRect really fills, one less than the view's: a view 17 wide gives 16
    // and radius 4, one 18 wide gives 17 and radius 9.
    return width - 1 > 16 ? 9 : 4;
}

void ZDIColorSwatchButton::drawRect(const draw::Rect&, draw::Context& context) {
    // Drawn over what the window painted beneath it: the rounded corners and
    // the border's soft edge let the inspector's ground show through.
    draw::Rect b = bounds();
    // The half-unit inset lets a one-unit stroke centred on the path fall on whole units inside
    // the bounds. A view 1 wide or less leaves nothing to draw.
    draw::Rect r{b.x() + 0.5, b.y() + 0.5, b.width() - 1, b.height() - 1};
    if (r.width() <= 0 || r.height() <= 0) return;
    double radius = cornerRadiusForWidth(b.width());
    auto path = draw::BezierPath::roundedRect(r, radius, radius);
    // While a drag hovers, its colour is previewed here; color_ and the preference stay as they
    // are, so leaving only has to drop dragColor_.
    draw::Color shown = dragColor_ ? *dragColor_ : color();
    context.saveGState();
    if (shown.alpha() < 1) {
        // White with a black triangle at the origin corner, both inside the
        // rounded rectangle, so translucency shows. Cairo's source-in is
        // unbounded (it would wipe the white outside the triangle), so the
        // triangle is clipped to the rounded rectangle instead.
        context.fill(path, draw::Color::whiteColor());
        // The clip needs a state of its own: if it lasted until the border, the outer half of that
        // stroke would be cut off.
        context.saveGState();
        context.clip(path);
        auto triangle = draw::BezierPath::polygon(
            {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}}, true);
        context.fill(triangle, draw::Color::blackColor());
        context.restoreGState();
    }
    context.fill(path, shown);
    auto border = draw::Color::named("ZDIColorSwatchButtonBorder");
    context.stroke(path, border ? *border : draw::Color::calibratedGray(0, 0.25));
    context.restoreGState();
}

kit::DragOperation ZDIColorSwatchButton::draggingEntered(kit::DraggingInfo& info) {
    kit::Pasteboard* board = info.draggingPasteboard();
    dragColor_ = board ? colorFromPasteboard(*board) : std::nullopt;
    setNeedsDisplay(true);
    // Copy is answered whether or not a colour was found; performDragOperation declines the drop
    // when dragColor_ is empty.
    return kit::DragOperationCopy;
}

void ZDIColorSwatchButton::draggingExited(kit::DraggingInfo*) {
    dragColor_.reset();
    setNeedsDisplay(true);
}

bool ZDIColorSwatchButton::performDragOperation(kit::DraggingInfo&) {
    if (!dragColor_) return false;
    auto color = dragColor_;
    // The preview is cleared before setColor so the swatch draws its own colour again. setColor
    // may return early for an equal colour, hence the separate redraw request below.
    dragColor_.reset();
    setColor(color);
    setNeedsDisplay(true);
    return true;
}

kit::Menu* ZDIColorSwatchButton::menuForEvent(const kit::Event&) {
    if (!preference_) return nullptr;
    // The swatch keeps the menu in menu_ because a bare pointer is returned; it stays valid until
    // the next call replaces it.
    menu_ = std::make_shared<kit::Menu>();
    auto& undo = swatchUndoManager();
    // The stack is common to the swatches, so these items can take back a change made on a
    // different swatch.
    if (undo.canUndo()) menu_->addItem(menuTitle("Undo"), "undoSwatch:")->setTarget(this);
    if (undo.canRedo()) menu_->addItem(menuTitle("Redo"), "redoSwatch:")->setTarget(this);
    if (undo.canUndo() || undo.canRedo()) menu_->addSeparator();
    if (preference_->hasNonDefaultValue())
        menu_->addItem(menuTitle("Restore Default Color"), "restoreDefaultColorWithSender:")->setTarget(this);
    menu_->addItem(menuTitle("Restore All Default Colors"), "restoreAllDefaultColorsWithSender:")->setTarget(this);
    return menu_.get();
}

void ZDIColorSwatchButton::restoreDefaultColorWithSender(kit::Object*) {
    if (!preference_) return;
    // Goes through setPreferenceValue rather than resetting the preference directly, so the
    // restore can be undone.
    setPreferenceValue(preference_->defaultObjectValue());
}

void ZDIColorSwatchButton::restoreAllDefaultColorsWithSender(kit::Object*) {
    // With an empty dictionary no key is found, so each registered swatch goes back to its
    // default, in one undo step.
    SwatchPaletteManager::sharedManager().restoreSwatchValues({});
}

void ZDIColorSwatchButton::undoSwatch(kit::Object*) {
    if (swatchUndoManager().canUndo()) swatchUndoManager().undo();
}

void ZDIColorSwatchButton::redoSwatch(kit::Object*) {
    if (swatchUndoManager().canRedo()) swatchUndoManager().redo();
}

const kit::ActionTable& ZDIColorSwatchButton::actionTable() const {
    // Built once on top of the button's own table. The names must match those given to the menu
    // items in menuForEvent, spelled exactly.
    static const kit::ActionTable table = kit::ActionTable::of<ZDIColorSwatchButton>(
        kit::Button::actionTable(),
        {{"restoreDefaultColorWithSender:", &ZDIColorSwatchButton::restoreDefaultColorWithSender},
         {"restoreAllDefaultColorsWithSender:", &ZDIColorSwatchButton::restoreAllDefaultColorsWithSender},
         {"undoSwatch:", &ZDIColorSwatchButton::undoSwatch},
         {"redoSwatch:", &ZDIColorSwatchButton::redoSwatch},
         {"paste:", &ZDIColorSwatchButton::paste}});
    return table;
}

ZDIColorSwatchButton::SwatchPaletteManager& ZDIColorSwatchButton::SwatchPaletteManager::sharedManager() {
    static SwatchPaletteManager manager;
    return manager;
}

static bool isSwatchKey(const std::string& key) {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test
    // without a scan of the key.
    return key.rfind(ColorSwatchKeyPrefix, 0) == 0;
}

fnd::Dictionary ZDIColorSwatchButton::SwatchPaletteManager::currentSwatchValues() const {
    fnd::Dictionary out;
    for (const auto& key : ZFPreference::registeredKeys()) {
        if (!isSwatchKey(key)) continue;
        auto pref = ZFPreference::preferenceForKey(key);
        // Swatches at their default are left out, and restoreSwatchValues reads a missing key as
        // "back to the default"; the two must agree.
        if (pref->hasNonDefaultValue()) out[key] = pref->objectValue();
    }
    return out;
}

void ZDIColorSwatchButton::SwatchPaletteManager::restoreSwatchValues(const fnd::Dictionary& values) {
    auto& undo = swatchUndoManager();
    inOneStep(undo, [&] {
        // The snapshot comes before the writes. If just "Small A1" is green, it holds that one
        // entry; restoring {} resets it, and undo passes the snapshot back in, registering the
        // then empty palette for redo.
        fnd::Dictionary snapshot = currentSwatchValues();
        undo.registerUndo(this, [this, snapshot] { restoreSwatchValues(snapshot); });
        for (const auto& key : ZFPreference::registeredKeys()) {
            if (!isSwatchKey(key)) continue;
            auto pref = ZFPreference::preferenceForKey(key);
            if (auto it = values.find(key); it != values.end())
                pref->setObjectValue(it->second);
            else
                pref->restoreDefaultValue();
        }
    });
}
