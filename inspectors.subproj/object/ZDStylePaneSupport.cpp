/*
 * Answers what a list of graphics has in common for given property keys, writes changes back
 * through a pane's applyBlock, and sets up pop-ups and typed widths for the panes. A read goes
 * from read or readKeys to readInto, which reuses a kept answer or has walkInto fold the graphics
 * one by one into one ZDPropertyValue per key. Writes call setValueForKey inside the pane's block.
 * The kept answers and the throughPropertyLayer switch are shared by the whole file. The kept
 * answers are used on the main thread only and hold only as long as ZDModel::changeStamp stands
 * still.
 */
#include "inspectors.subproj/object/ZDStylePaneSupport.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/object/ZDStylePaneConstants.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"

namespace ZDStylePanes {

std::vector<std::pair<draw::Color, std::string>> fillColorsAndNames() {
    static const int rgb[12][3] = {{0, 0, 0},      {165, 165, 165}, {218, 218, 218}, {255, 255, 255},
                                   {242, 96, 119}, {255, 145, 77},  {222, 173, 38},  {104, 188, 54},
                                   {0, 191, 192},  {58, 142, 237},  {150, 98, 208},  {107, 124, 165}};
    static const char* names[12] = {"Black", "Grey",    "Light Grey", "White", "Pink",   "Orange",
                                    "Mustard", "Green", "Teal",       "Blue",  "Purple", "Slate"};
    std::vector<std::pair<draw::Color, std::string>> list;
    for (int i = 0; i < 12; ++i) {
        // The division is done in single precision and then widened, so 165 becomes the float
        // nearest 0.647 rather than the closer double. Dividing in double would give slightly
        // different components.
        auto c = [&](int k) { return double(float(rgb[i][k]) / 255.0f); };
        list.emplace_back(draw::Color::calibratedRGB(c(0), c(1), c(2)), names[i]);
    }
    return list;
}

draw::Color lightGrey() { return draw::Color::calibratedGray(ZDStylePaneConstants::LightGreyWhite, 1); }

void setColorForColorPopUp(const std::optional<draw::Color>& color, ZUIColorWellPopUpButton* popUp) {
    if (!popUp || !color) return;
    popUp->setSelectedColor(*color);
}

// `seen` must hold at least `count` entries. With seen {true, false, true} and `mixed` set, tags
// 0, 1 and 2 become Mixed, Off and Mixed; a tag without an item in the menu is passed over.
void setItemStates(kit::PopUpButton* popUp, const bool* seen, int count, bool mixed) {
    if (!popUp) return;
    for (int tag = 0; tag < count; ++tag) {
        long i = popUp->indexOfItemWithTag(tag);
        if (i < 0) continue;
        kit::MenuItem* item = popUp->itemAtIndex(i);
        item->setState(seen[tag] ? (mixed ? kit::ControlState::Mixed : kit::ControlState::On) : kit::ControlState::Off);
    }
}

void showEmptyTitle(kit::PopUpButton* popUp) {
    if (popUp) popUp->selectItemAtIndex(-1);
}

void setItemHidden(kit::PopUpButton* popUp, long tag, bool hidden) {
    if (!popUp) return;
    long i = popUp->indexOfItemWithTag(tag);
    if (i >= 0) popUp->itemAtIndex(i)->setHidden(hidden);
}

// A missing pop-up answers like one with no selection, so callers need not test the outlet first.
long selectedTag(const kit::PopUpButton* popUp) {
    if (!popUp) return -1;
    kit::MenuItem* item = popUp->selectedItem();
    return item ? item->tag() : -1;
}

std::string toolTip(const std::string& key) { return fnd::localizedString(key, {}, nullptr, key); }

std::string paneTitle(const fnd::Value& configuration, const std::string& name) {
    // An empty label counts as none, so the pane still gets a title from `name`.
    if (configuration["label"].isString() && !configuration["label"].stringValue().empty())
        return configuration["label"].stringValue();
    return fnd::localizedString(name, {}, nullptr, name);
}

kit::Control* asControl(kit::Object* sender) { return dynamic_cast<kit::Control*>(sender); }

bool isMixedOrEmpty(const std::string& text) { return text.empty() || text == "--"; }

std::optional<double> typedWidthInRange(ZDDisclosableInspector& pane, double typed) {
    // Tested first because NaN compares false with both limits below and would otherwise be
    // returned as a width. Infinity is turned away here too, not limited to the maximum.
    if (!std::isfinite(typed)) {
        kit::Application::shared().beep();
        pane.runUpdate();
        return std::nullopt;
    }
    // 1200 beeps and becomes 1000, -3 becomes 0 without a beep, and 12.5 comes back as typed
    // without an update of the pane.
    if (typed > ZDStylePaneConstants::MaximumTypedWidth) {
        kit::Application::shared().beep();
        pane.runUpdate();
        return ZDStylePaneConstants::MaximumTypedWidth;
    }
    if (typed < 0) {
        pane.runUpdate();
        return 0.0;
    }
    return typed;
}

namespace {

// While on, walkInto, readInto and KeyReader leave their descriptor tables and the kept answers
// aside and ask valueForKey for each graphic and key.
bool throughPropertyLayer = false;

// These overloads let one template walk both owning and plain pointers. The entries are
// dereferenced unchecked, so a list must hold no null.
const Graphic& graphicAt(const std::vector<std::shared_ptr<Graphic>>& list, std::size_t i) { return *list[i]; }
const Graphic& graphicAt(const std::vector<const Graphic*>& list, std::size_t i) { return *list[i]; }

// The descriptors of a few keys for each class of graphic met, looked up
// once per class (a selection mixing shapes and lines goes from one class to
// the other and back again and again).
class ClassDescriptors {
public:
    // Keeps the pointer and not a copy, so the key array must outlive this object.
    ClassDescriptors(const std::string_view* keys, std::size_t count) : keys_(keys), count_(count) {}
    // Answers a row of count_ descriptors in the order of the keys, with null where the class
    // lacks one. The row points into descriptors_, whose storage may move when a new class is
    // added, so use it only until the next call.
    const ZDGraphicPropertyDescriptor* const* of(const Graphic& g) {
        const char* name = g.className();
        // Names are compared by address, not by text. The same class name at a second address
        // would only cost another table lookup and another row with the same content.
        if (name == lastName_) return last_;
        for (std::size_t c = 0; c < names_.size(); ++c)
            if (names_[c] == name) return remember(name, c);
        const ZDGraphicPropertyTable& table = ZDGraphicPropertyTable::tableForGraphic(g);
        names_.push_back(name);
        for (std::size_t k = 0; k < count_; ++k) descriptors_.push_back(table.descriptorForKey(keys_[k]));
        return remember(name, names_.size() - 1);
    }

private:
    const ZDGraphicPropertyDescriptor* const* remember(const char* name, std::size_t c) {
        lastName_ = name;
        // Row c starts at c * count_: with 3 keys, the third class met (c = 2) starts at index 6.
        // This is worked out after the rows are appended, so last_ follows the storage when it
        // moves.
        last_ = descriptors_.data() + c * count_;
        return last_;
    }
    const std::string_view* keys_;
    std::size_t count_;
    std::vector<const char*> names_;
    std::vector<const ZDGraphicPropertyDescriptor*> descriptors_;  // count_ for each class, in the order of names_
    const char* lastName_ = nullptr;
    const ZDGraphicPropertyDescriptor* const* last_ = nullptr;
};

// What the property layer answers over the graphics for each key, with each
// key's descriptor looked up once for each class of graphic rather than for
// each graphic, and each graphic read for every key still common before the
// next one.
// keepable (when given) is set to whether the walk met every graphic and
// each is on a canvas.
template <class List>
void walkInto(const List& graphics, const std::string_view* keys, std::size_t count, ZDPropertyValue* out,
              bool* keepable = nullptr) {
    // Cleared before anything else, so that the property layer's branch, which returns early,
    // leaves it false.
    if (keepable) *keepable = false;
    if (throughPropertyLayer) {
        for (std::size_t k = 0; k < count; ++k)
            for (std::size_t i = 0; i < graphics.size() && !out[k].isMixed(); ++i) {
                const ZDPropertyValue v = valueForKey(graphicAt(graphics, i), keys[k]);
                // A graphic the key does not apply to has no say: it neither supplies the common
                // value nor makes the answer mixed.
                if (!v.isApplicable()) continue;
                if (!out[k].isApplicable()) out[k] = v;
                else if (v.isMixed() || out[k].value != v.value) {
                    // `first` is left alone, so a mixed answer still carries the first graphic's
                    // value for firstReal and its siblings.
                    out[k].state = ZDPropertyValue::State::Mixed;
                    out[k].value = fnd::Value();
                }
            }
        return;
    }
    ClassDescriptors classes(keys, count);
    std::size_t open = count;  // keys not mixed yet
    bool onCanvases = keepable != nullptr;
    std::size_t i = 0;
    for (; i < graphics.size() && open > 0; ++i) {
        const Graphic& g = graphicAt(graphics, i);
        if (onCanvases && !g.model()) onCanvases = false;
        const ZDGraphicPropertyDescriptor* const* descriptors = classes.of(g);
        for (std::size_t k = 0; k < count; ++k) {
            ZDPropertyValue& o = out[k];
            if (o.isMixed()) continue;
            const ZDGraphicPropertyDescriptor* d = descriptors[k];
            // A descriptor without `applies` holds for every graphic of the class; otherwise the
            // graphic itself decides.
            if (d && (!d->applies || d->applies(g))) {
                fnd::Value v = d->get(g);
                // Widths 2, 2 and 5 go like this: the first sets the value to 2, the second is
                // equal and changes nothing, the third turns the answer Mixed, clears `value`,
                // leaves `first` at 2 and closes the key.
                if (!o.isApplicable()) {
                    o.state = ZDPropertyValue::State::Value;
                    // Copied before `v` is moved from on the next line; in the other order `first`
                    // would get a moved-from value.
                    o.first = v;
                    o.value = std::move(v);
                } else if (o.value != v) {
                    o.state = ZDPropertyValue::State::Mixed;
                    o.value = fnd::Value();
                    --open;
                }
                continue;
            }
            // A graphic without the key: none (a group answers for its members as the layer reads it).
            if (!g.isGroup()) continue;
            const ZDPropertyValue v = valueForKey(g, keys[k]);
            if (!v.isApplicable()) continue;
            if (!o.isApplicable()) o = v;
            else if (v.isMixed() || o.value != v.value) {
                o.state = ZDPropertyValue::State::Mixed;
                o.value = fnd::Value();
            }
            // Counted after both branches because a group whose members differ can arrive mixed
            // already through `o = v`. Keys that were mixed before were skipped above, so each key
            // is counted down once.
            if (o.isMixed()) --open;
        }
    }
    // When the loop stops early, the graphics after `i` were never checked for a model, so the
    // answer is not keepable. If the last key turns mixed on the very last graphic, the walk still
    // counts as complete.
    if (keepable) *keepable = onCanvases && i == graphics.size();
}

// The answers of the last reads over large lists, kept while no graphic on
// any canvas changes (ZDModel::changeStamp): a selection read again as it was
// (Select All after Escape, a pane shown again) is not walked again. Only
// walks over every graphic of a list, each on a canvas, are kept (the count
// follows only those), each by the graphics' addresses in order: a graphic
// freed and another made at its address would have moved the count.
struct KeptRead {
    unsigned long stamp = 0;
    std::vector<std::string> keys;
    // Only compared, never dereferenced, since the graphics may be gone by then.
    std::vector<const Graphic*> graphics;
    std::vector<ZDPropertyValue> answers;
};
std::vector<KeptRead>& keptReads() {
    static auto* kept = new std::vector<KeptRead>;  // never destroyed: graphics may outlive the exit handlers
    return *kept;
}
const Graphic* addressAt(const std::vector<std::shared_ptr<Graphic>>& list, std::size_t i) { return list[i].get(); }
const Graphic* addressAt(const std::vector<const Graphic*>& list, std::size_t i) { return list[i]; }

template <class List>
void readInto(const List& graphics, const std::string_view* keys, std::size_t count, ZDPropertyValue* out) {
    // The kept list has no lock, so other threads walk the graphics themselves. Short lists are
    // walked as well.
    if (throughPropertyLayer || graphics.size() < KeptReadsFrom || !fnd::RunLoop::isMainThread()) {
        walkInto(graphics, keys, count, out);
        return;
    }
    const unsigned long stamp = ZDModel::changeStamp();
    std::vector<KeptRead>& kept = keptReads();
    // A different stamp means some graphic has changed since, so such entries go whichever
    // graphics they cover.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const KeptRead& k) { return k.stamp != stamp; }), kept.end());
    for (const KeptRead& k : kept) {
        // The sizes must be compared first: std::equal below reads as many entries from `keys` as
        // the kept read has, and would run past the end if it had more.
        if (k.keys.size() != count || k.graphics.size() != graphics.size()) continue;
        if (!std::equal(k.keys.begin(), k.keys.end(), keys)) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < graphics.size(); ++i) same = k.graphics[i] == addressAt(graphics, i);
        if (!same) continue;
        std::copy(k.answers.begin(), k.answers.end(), out);
        return;
    }
    // A walk that ended early (every key mixed) is not kept: it is short again.
    bool keepable = false;
    walkInto(graphics, keys, count, out, &keepable);
    // The stamp from before the walk is checked again, so answers are not kept if a graphic
    // changed while they were being read.
    if (!keepable || ZDModel::changeStamp() != stamp) return;
    KeptRead k;
    k.graphics.resize(graphics.size());
    for (std::size_t i = 0; i < graphics.size(); ++i) k.graphics[i] = addressAt(graphics, i);
    k.stamp = stamp;
    // Copied into strings, because the caller's views need not live beyond the call.
    k.keys.assign(keys, keys + count);
    k.answers.assign(out, out + count);
    // The entry stored longest ago makes room; a hit does not renew an entry.
    if (kept.size() >= KeptReadsHeld) kept.erase(kept.begin());
    kept.push_back(std::move(k));
}

}  // namespace

ZDPropertyValue read(const std::vector<std::shared_ptr<Graphic>>& graphics, std::string_view key) {
    ZDPropertyValue out;
    readInto(graphics, &key, 1, &out);
    return out;
}

std::vector<ZDPropertyValue> readKeys(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                      std::initializer_list<std::string_view> keys) {
    std::vector<ZDPropertyValue> out(keys.size());
    readInto(graphics, keys.begin(), keys.size(), out.data());
    return out;
}

std::vector<ZDPropertyValue> readKeys(const std::vector<const Graphic*>& graphics,
                                      std::initializer_list<std::string_view> keys) {
    std::vector<ZDPropertyValue> out(keys.size());
    readInto(graphics, keys.begin(), keys.size(), out.data());
    return out;
}

KeyReader::KeyReader(std::initializer_list<std::string_view> keys) : keys_(keys) {}

// `index` is not checked and must be below the number of keys given to the constructor.
ZDPropertyValue KeyReader::operator()(const Graphic& graphic, std::size_t index) {
    if (throughPropertyLayer) return valueForKey(graphic, keys_[index]);
    if (const char* name = graphic.className(); name != lastClassName_) {
        lastClassName_ = name;
        // For a class not met before, the search ends at classNames_.size(), which is just the row
        // about to be appended. lastClass_ is therefore right in both cases.
        lastClass_ = std::find(classNames_.begin(), classNames_.end(), name) - classNames_.begin();
        if (lastClass_ == classNames_.size()) {
            const ZDGraphicPropertyTable& table = ZDGraphicPropertyTable::tableForGraphic(graphic);
            classNames_.push_back(name);
            for (std::string_view key : keys_) descriptors_.push_back(table.descriptorForKey(key));
        }
    }
    // The rows lie one after another: with 3 keys, key 2 of the second class is at 1 * 3 + 2 = 5.
    const ZDGraphicPropertyDescriptor* d = descriptors_[lastClass_ * keys_.size() + index];
    if (d && (!d->applies || d->applies(graphic))) {
        fnd::Value v = d->get(graphic);
        ZDPropertyValue out{ZDPropertyValue::State::Value, v, {}};
        out.first = std::move(v);
        return out;
    }
    // Without the key: none, or what a group's members answer.
    return graphic.isGroup() ? valueForKey(graphic, keys_[index]) : ZDPropertyValue::notApplicable();
}

void setReadsThroughPropertyLayer(bool on) { throughPropertyLayer = on; }

// The by-value `fallback` doubles as the result, overwritten when the conversion succeeds. It
// reads `first` and not `value`, so a mixed read still gives the first graphic's number. The typed
// readers below work the same way.
double firstReal(const ZDPropertyValue& v, double fallback) {
    ZDPropertyValues::realFrom(v.first, fallback);
    return fallback;
}

int firstInt(const ZDPropertyValue& v, int fallback) {
    ZDPropertyValues::intFrom(v.first, fallback);
    return fallback;
}

bool firstBool(const ZDPropertyValue& v, bool fallback) {
    ZDPropertyValues::boolFrom(v.first, fallback);
    return fallback;
}

std::optional<draw::Color> firstColor(const ZDPropertyValue& v) {
    draw::Color c;
    if (!ZDPropertyValues::colorFrom(v.first, c)) return std::nullopt;
    return c;
}

draw::Point firstPoint(const ZDPropertyValue& v, draw::Point fallback) {
    ZDPropertyValues::pointFrom(v.first, fallback);
    return fallback;
}

draw::Size firstSize(const ZDPropertyValue& v, draw::Size fallback) {
    ZDPropertyValues::sizeFrom(v.first, fallback);
    return fallback;
}

bool write(ZDDisclosableInspector& pane, const std::vector<std::shared_ptr<Graphic>>& graphics,
           const KeyValues& values, const std::string& undoName, kit::Control* control) {
    std::size_t count = 0;
    // The block runs once: the layer writes all the graphics with one notice per key.
    pane.applyBlock(
        [&](Graphic& g, std::size_t, bool& stop) {
            // `g` serves only to reach the undo manager; each call writes the whole list. `count`
            // adds up what the calls report over all the keys.
            for (const auto& [key, value] : values) count += setValueForKey(graphics, value, key, g.undoManager(), {});
            // Without this the whole list would be written again for each further graphic.
            stop = true;
        },
        graphics, undoName, control);
    return count > 0;
}

bool write(ZDDisclosableInspector& pane, const KeyValues& values, const std::string& undoName, kit::Control* control) {
    return write(pane, pane.editableGraphics(), values, undoName, control);
}

static void addLeaves(const std::shared_ptr<Graphic>& g, std::vector<std::shared_ptr<Graphic>>& out) {
    if (!g->isGroup()) {
        out.push_back(g);
        return;
    }
    // The cast is unchecked, so isGroup() must be true only for a Group. Members are added depth
    // first, and a group without members adds nothing.
    for (const auto& m : static_cast<const Group&>(*g).graphics()) addLeaves(m, out);
}

std::vector<std::shared_ptr<Graphic>> leafGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<std::shared_ptr<Graphic>> out;
    out.reserve(graphics.size());
    for (const auto& g : graphics) addLeaves(g, out);
    return out;
}

bool writeEach(ZDDisclosableInspector& pane, std::string_view key, const ValueChange& change,
               const std::string& undoName, kit::Control* control) {
    return writeEach(pane, key, change, {}, undoName, control);
}

// Groups are opened into their members first, so `change` works from one graphic's own value and
// not from a group's combined answer.
bool writeEach(ZDDisclosableInspector& pane, std::string_view key, const ValueChange& change, const KeyValues& alongside,
               const std::string& undoName, kit::Control* control) {
    std::size_t count = 0;
    pane.applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            const ZDPropertyValue current = valueForKey(g, key);
            if (!current.isApplicable()) return;
            const fnd::Value v = change(g, current);
            if (v.isNull()) return;
            // When the main key is not taken, the graphic is left out entirely: `alongside` is not
            // set on it and it does not count towards the result.
            if (!setValueForKey(g, v, key, g.undoManager())) return;
            for (const auto& [k, value] : alongside) setValueForKey(g, value, k, g.undoManager());
            ++count;
        },
        leafGraphics(pane.editableGraphics()), undoName, control);
    return count > 0;
}

}  // namespace ZDStylePanes
