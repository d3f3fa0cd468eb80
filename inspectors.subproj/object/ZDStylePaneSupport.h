#pragma once
// Small helpers the style panes share: showing a colour in a colour pop-up
// without sending its action, the grey of an empty colour pop-up, the
// item states of a pop-up over a set of seen codes, tool tips and the
// undo-name keys.

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DravelShapes/ZDPropertyTable.h"

#include "draw/Color.h"
#include "foundation/Value.h"

class Graphic;
class ZDDisclosableInspector;
class ZUIColorWellPopUpButton;
namespace kit {
class PopUpButton;
class Object;
class Control;
}  // namespace kit

namespace ZDStylePanes {

// The twelve colours the fill pane's colour pop-ups offer, with their names
// (lighter than the pane base's accent colours).
std::vector<std::pair<draw::Color, std::string>> fillColorsAndNames();
// White 0.9, opaque: what a colour pop-up with nothing to show shows.
draw::Color lightGrey();
// Shows the colour (none: leaves the swatch as it is) without sending the action.
void setColorForColorPopUp(const std::optional<draw::Color>& color, ZUIColorWellPopUpButton* popUp);
// Every item tagged 0..count-1: on (or mixed when `mixed`) where seen[tag], off elsewhere.
void setItemStates(kit::PopUpButton* popUp, const bool* seen, int count, bool mixed);
// Shows no selected item: the empty title of mixed values.
void showEmptyTitle(kit::PopUpButton* popUp);
// Hides (or shows) the item with that tag.
void setItemHidden(kit::PopUpButton* popUp, long tag, bool hidden);
// The tag of the selected item; -1 with none.
long selectedTag(const kit::PopUpButton* popUp);
// A tool tip by key from the default string table (the key when missing).
std::string toolTip(const std::string& key);
// A pane's title: its configuration's label, else the given English name from the string table.
std::string paneTitle(const fnd::Value& configuration, const std::string& name);
// The sender as a control (null for other senders).
kit::Control* asControl(kit::Object* sender);
// Whether a field shows the mixed-values text or nothing.
bool isMixedOrEmpty(const std::string& text);
// A typed width kept from 0 to the most a width may be typed: more beeps
// and takes the most, less than 0 takes 0, and either way the pane shows
// its values again. None when it is no number (beeped, values shown again).
std::optional<double> typedWidthInRange(ZDDisclosableInspector& pane, double typed);

// ---- reading and writing through the property layer
// A key over the graphics: common, mixed (with the first graphic's value) or not applicable.
// Over KeptReadsFrom graphics or more, on canvases, the answers are kept
// (the last KeptReadsHeld reads) while no graphic on a canvas changes, and
// a read of the same keys over the same graphics in the same order answers them.
ZDPropertyValue read(const std::vector<std::shared_ptr<Graphic>>& graphics, std::string_view key);
inline constexpr std::size_t KeptReadsFrom = 1000;
inline constexpr std::size_t KeptReadsHeld = 32;
// Several keys over the same graphics in one walk, each graphic read for all
// the keys while it is at hand: the answer for each key (in their order) is
// what read answers for it. The walk ends when every key is mixed.
std::vector<ZDPropertyValue> readKeys(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                      std::initializer_list<std::string_view> keys);
// The same over the owners of styles (the fills or strokes collected from the graphics).
std::vector<ZDPropertyValue> readKeys(const std::vector<const Graphic*>& graphics,
                                      std::initializer_list<std::string_view> keys);

// What the property layer answers for one graphic (valueForKey), for a few
// keys asked graphic by graphic over many graphics: each key's descriptor is
// looked up once for each class met in a row rather than for every graphic.
// The keys must outlive the reader (the property keys are constants).
class KeyReader {
public:
    explicit KeyReader(std::initializer_list<std::string_view> keys);
    // The value of the key at `index` (in the order given) for the graphic.
    ZDPropertyValue operator()(const Graphic& graphic, std::size_t index);

private:
    std::vector<std::string_view> keys_;
    std::vector<const char*> classNames_;                           // the classes met
    std::vector<const ZDGraphicPropertyDescriptor*> descriptors_;  // each class's, key by key
    const char* lastClassName_ = nullptr;
    std::size_t lastClass_ = 0;
};

// Every read above through the property layer itself, key by key and graphic
// by graphic (for checking that the panes show what that shows): on or off.
void setReadsThroughPropertyLayer(bool on);
// The typed first value of a read (the fallback when not applicable or of another kind).
double firstReal(const ZDPropertyValue& v, double fallback = 0);
int firstInt(const ZDPropertyValue& v, int fallback = 0);
bool firstBool(const ZDPropertyValue& v, bool fallback = false);
std::optional<draw::Color> firstColor(const ZDPropertyValue& v);
draw::Point firstPoint(const ZDPropertyValue& v, draw::Point fallback = {0, 0});
draw::Size firstSize(const ZDPropertyValue& v, draw::Size fallback = {0, 0});

using KeyValues = std::vector<std::pair<std::string_view, fnd::Value>>;
// Sets each key in turn on the graphics that have it, as the pane's one step
// named undoName (focus and naming as the pane's applyBlock). Answers whether
// anything was set.
bool write(ZDDisclosableInspector& pane, const std::vector<std::shared_ptr<Graphic>>& graphics,
           const KeyValues& values, const std::string& undoName, kit::Control* control);
// On the pane's editable graphics.
bool write(ZDDisclosableInspector& pane, const KeyValues& values, const std::string& undoName, kit::Control* control);
// The graphics with every group replaced by its members (at any depth), in order.
std::vector<std::shared_ptr<Graphic>> leafGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
// A value worked out from each graphic's own one: `change` answers the new
// value (null: leave that graphic). Over the members of groups, as one step.
using ValueChange = std::function<fnd::Value(const Graphic& graphic, const ZDPropertyValue& current)>;
bool writeEach(ZDDisclosableInspector& pane, std::string_view key, const ValueChange& change,
               const std::string& undoName, kit::Control* control);
// The same, then setting `alongside` on each graphic that took the new value
// (a fill turned on with its parameter changed), in the same step.
bool writeEach(ZDDisclosableInspector& pane, std::string_view key, const ValueChange& change, const KeyValues& alongside,
               const std::string& undoName, kit::Control* control);

}  // namespace ZDStylePanes
