/*
 * Shows and edits the line properties of the selected graphics: line type, head and tail ends with
 * their scales, hops and label clipping, plus commands that reverse lines or drop extra points.
 * The nib factory at the end builds the controls, ties them to the action table by selector and
 * calls awakeFromNib. From then on update reads property values from the inspected graphics into
 * the controls, while the value actions read their control and write back by property key with an
 * undo name. The two end pop-ups start empty and are filled by the first update that finds an
 * applicable line type.
 */
#include "inspectors.subproj/object/ZDILine.h"

#include <cmath>
#include <cstdlib>

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "draw/Context.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDPaneBody.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Stepper.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"

using namespace ZDStylePanes;
namespace K = ZDPropertyKey;

namespace {
// Shown in a scale field when the selected lines differ. scaleFieldAction compares against the
// same text, so committing an untouched field leaves the differing scales alone.
const char* const MixedValues = "--";

void showPopUp(kit::PopUpButton* p, bool mixed, long index) {
    if (p) p->selectItemAtIndex(mixed ? -1 : index);
}

// Turns a scale factor into percent text, rounded to three decimals so that single-precision noise
// stays out of the field. The minimum scale, 0.1f widened, is about 10.00000015 percent: times
// 1000 and rounded it is 10000, which prints as 10.
std::string percentText(double scale) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", std::round(scale * 100 * 1000) / 1000);
    return buf;
}
}  // namespace

ZDILine::ZDILine(const fnd::Value& d) : ZDICorner(d) {
    setInspectorType(GraphicPane);
    setGraphicInspectorFilter(LineGraphics);
}

std::string ZDILine::displayName() const {
    return dictionary()["label"].isString() ? dictionary()["label"].stringValue() : std::string("Line");
}

// The table is built once, on top of the corner pane's own actions. Its names must match the
// selector strings used in registerLineNibs, because the controls name their actions by those
// strings.
const kit::ActionTable& ZDILine::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDILine>(
        ZDICorner::actionTable(),
        {{"linePopUpAction:", &ZDILine::linePopUpAction},
         {"headPopUpAction:", &ZDILine::headPopUpAction},
         {"tailPopUpAction:", &ZDILine::tailPopUpAction},
         {"headScaleFieldAction:", &ZDILine::headScaleFieldAction},
         {"tailScaleFieldAction:", &ZDILine::tailScaleFieldAction},
         {"headScaleStepperAction:", &ZDILine::headScaleStepperAction},
         {"tailScaleStepperAction:", &ZDILine::tailScaleStepperAction},
         {"hopTypeAction:", &ZDILine::hopTypeAction},
         {"labelsClipDrawingAction:", &ZDILine::labelsClipDrawingAction},
         {"reverseAction:", &ZDILine::reverseAction},
         {"removeMidpointsAction:", &ZDILine::removeMidpointsAction}});
    return table;
}

// Must run after the nib has set the outlets and given the hop items their tags: items with
// negative tags are headings and are disabled here. The pictures are rendered again when the
// system colours change because showLineEndImages applies the tint when it renders them.
void ZDILine::awakeFromNib() {
    appearanceObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) { showLineEndImages(); });
    if (hopTypePopUp)
        for (std::size_t i = 0; i < hopTypePopUp->numberOfItems(); ++i)
            if (kit::MenuItem* item = hopTypePopUp->itemAtIndex(long(i)); item && item->tag() < 0) item->setEnabled(false);
    ZDICorner::awakeFromNib();
}

// Ends are matched by name, so a different object for the same end is still found. Position 0
// belongs to the entry for no end, so the third end of the list gives 3, and a null or unlisted
// end gives 0.
long ZDILine::indexForLineEnd(const std::shared_ptr<const LineEnd>& end) {
    if (!end) return 0;
    const auto& all = LineEnd::allLineEnds();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] && all[i]->lineEndName() == end->lineEndName()) return long(i) + 1;
    return 0;
}

// The ends the pop-ups list after "none", in order.
static std::vector<std::shared_ptr<const LineEnd>> listedLineEnds() {
    std::vector<std::shared_ptr<const LineEnd>> out;
    const std::size_t n = LineEnd::allLineEnds().size();
    for (std::size_t t = 0; t <= n; ++t)
        if (auto end = LineEnd::lineEndForType(int(t))) out.push_back(std::move(end));
    return out;
}

// Fills both end pop-ups from scratch: the entry for no end first, then one entry for each listed
// end. Removing the items also drops the selection, so update calls this before it selects
// anything.
void ZDILine::reloadLineEndMatrices() {
    for (kit::PopUpButton* p : {headPopUp, tailPopUp}) {
        if (!p) continue;
        p->setImageSize({48, 14});
        p->removeAllItems();
        p->addItemWithTitle(LineEnd::defaultLocalizedLineEndName());
        for (const auto& end : listedLineEnds()) p->addItemWithTitle(end->localizedLineEndName());
    }
    showLineEndImages();
}

void ZDILine::showLineEndImages() {
    const auto ends = listedLineEnds();
    kit::Image::RenderOptions options;
    options.size = {48, 14};
    options.scale = 2.0;
    // The model draws its pictures in black: tinted, each appearance has its own ink.
    options.tint = draw::Color::controlTextColor();
    for (kit::PopUpButton* p : {headPopUp, tailPopUp}) {
        if (!p) continue;
        const bool head = p == headPopUp;
        // The second bound keeps ends[i - 1] inside the list when a pop-up holds more items. An
        // empty pop-up is passed over, so this may run before the first fill.
        for (std::size_t i = 0; i < p->numberOfItems() && i <= ends.size(); ++i) {
            const std::shared_ptr<const LineEnd> end = i == 0 ? nullptr : ends[i - 1];
            const std::string name =
                std::string("ZDLineEnd-") + (head ? "head-" : "tail-") + (end ? end->lineEndName() : std::string());
            auto& registry = kit::ImageRegistry::shared();
            // Each picture is registered once under a name made of side and end, and later calls
            // only render it again with the current tint. The drawing block holds its own
            // reference to the end, so the end stays alive until the block is done with it.
            if (!registry.imageNamed(name)) {
                auto image = kit::Image::fromDrawing(name, {48, 14}, [end, head](draw::Context& c, const draw::Rect& r) {
                    if (auto picture = LineEnd::imageForArrowType(end, head)) c.drawImage(*picture, r);
                });
                image->setTemplate(true);
                registry.registerImage(image);
            }
            p->itemAtIndex(long(i))->setImage(registry.render(name, options));
        }
    }
}

// Each property is read once for the whole selection; the result tells whether it applies, whether
// it is mixed, and its first value. Whether the line type applies decides for nearly all the
// controls, but removing points has its own test. Nothing is done before the nib has set
// linePopUp.
void ZDILine::update() {
    if (!linePopUp) return;
    const auto& graphics = inspectedGraphics();
    bool canRemove = false;
    for (const auto& g : graphics)
        if (g->isLineGraphic() && static_cast<const LineGraphic&>(*g).canRemoveExtraPoints()) {
            canRemove = true;
            break;
        }
    const ZDPropertyValue type = read(graphics, K::LineType), headEnd = read(graphics, K::HeadArrow),
                          tailEnd = read(graphics, K::TailArrow), headScaleValue = read(graphics, K::HeadScale),
                          tailScaleValue = read(graphics, K::TailScale), hopValue = read(graphics, K::HopType),
                          clipValue = read(graphics, K::LabelsClipDrawing);
    const bool found = type.isApplicable();
    const int lineType = firstInt(type), hop = firstInt(hopValue);
    auto endNamed = [](const ZDPropertyValue& v) -> std::shared_ptr<const LineEnd> {
        if (!v.first.isString() || v.first.stringValue().empty()) return nullptr;
        return LineEnd::lineEndWithName(v.first.stringValue());
    };
    const std::shared_ptr<const LineEnd> head = endNamed(headEnd), tail = endNamed(tailEnd);
    const double headScale = firstReal(headScaleValue, 1), tailScale = firstReal(tailScaleValue, 1);
    const bool clip = firstBool(clipValue);
    const bool mType = type.isMixed(), mHead = headEnd.isMixed(), mTail = tailEnd.isMixed(),
               mHS = headScaleValue.isMixed(), mTS = tailScaleValue.isMixed(), mHop = hopValue.isMixed(),
               mClip = clipValue.isMixed();
    // The list type is spelled out because the outlets have different pointer types and need a
    // common one.
    for (kit::Control* c : std::initializer_list<kit::Control*>{headScaleStepper, tailScaleStepper, headScaleField,
                                                                tailScaleField, linePopUp, tailPopUp, headPopUp,
                                                                reverseButton, hopTypePopUp, labelsClipDrawingPopUp})
        if (c) c->setEnabled(found);
    if (removeMidpointsButton) removeMidpointsButton->setEnabled(canRemove);
    if (!found) {
        for (kit::PopUpButton* p : {linePopUp, tailPopUp, headPopUp, hopTypePopUp, labelsClipDrawingPopUp})
            if (p) p->selectItemAtIndex(-1);
        if (headScaleField) headScaleField->setStringValue("");
        if (tailScaleField) tailScaleField->setStringValue("");
    } else {
        // The head pop-up's count stands for both, since a reload fills both. The nib leaves them
        // empty, so the first pass reloads here, and this must come before the selections below
        // because a reload removes the items.
        if (headPopUp && headPopUp->numberOfItems() != LineEnd::allLineEnds().size() + 1) reloadLineEndMatrices();
        showPopUp(linePopUp, mType, lineType);
        showPopUp(headPopUp, mHead, indexForLineEnd(head));
        showPopUp(tailPopUp, mTail, indexForLineEnd(tail));
        if (headScaleStepper) headScaleStepper->setDoubleValue(headScale);
        if (tailScaleStepper) tailScaleStepper->setDoubleValue(tailScale);
        if (headScaleField) headScaleField->setStringValue(mHS ? MixedValues : percentText(headScale));
        if (tailScaleField) tailScaleField->setStringValue(mTS ? MixedValues : percentText(tailScale));
        if (hopTypePopUp) {
            if (mHop) hopTypePopUp->selectItemAtIndex(-1);
            else hopTypePopUp->selectItemWithTag(hop);
        }
        if (labelsClipDrawingPopUp) {
            if (mClip) labelsClipDrawingPopUp->selectItemAtIndex(-1);
            else labelsClipDrawingPopUp->selectItemWithTag(clip ? 1 : 0);
        }
    }
    if (hopLinesTitle) hopLinesTitle->setEnabled(found);
    if (labelsClipDrawingTitle) labelsClipDrawingTitle->setEnabled(found);
    ZDICorner::update();
}

// ---- actions

void ZDILine::linePopUpAction(kit::Object*) {
    // The item's position is itself the stored line type, so the titles in the nib must keep their
    // order: Straight is 0 and Bezier is 3. Without a selection, as after mixed values, nothing is
    // written.
    const long index = linePopUp ? linePopUp->indexOfSelectedItem() : -1;
    if (index < 0) return;
    write(*this, {{K::LineType, fnd::Value(int(index))}}, undoString("Set Line"), linePopUp);
}

// Undoes the shift made by indexForLineEnd: entry 0 is no end, and entry 3 takes element 2 of the
// list. An entry beyond the list is ignored.
void ZDILine::setArrowType(kit::PopUpButton* popUp, bool isTail) {
    const long i = popUp ? popUp->indexOfSelectedItem() : -1;
    if (i < 0) return;
    std::shared_ptr<const LineEnd> chosen;
    if (i > 0) {
        const auto& all = LineEnd::allLineEnds();
        if (std::size_t(i - 1) >= all.size()) return;
        chosen = all[std::size_t(i - 1)];
    }
    // No end is the empty name.
    const std::string name = chosen ? chosen->lineEndName() : std::string();
    write(*this, {{isTail ? K::TailArrow : K::HeadArrow, fnd::Value(name)}}, undoString("Set Line End"), popUp);
}

void ZDILine::headPopUpAction(kit::Object*) { setArrowType(headPopUp, false); }
void ZDILine::tailPopUpAction(kit::Object*) { setArrowType(tailPopUp, true); }

// Typed text is a percentage, stored as a factor and clamped: 150 becomes 1.5, while 5 becomes
// 0.05 and is raised to about 0.1. strtod stops at the first character it cannot use, so 150% is
// accepted as well.
void ZDILine::scaleFieldAction(kit::TextField* field, bool tail) {
    if (!field) return;
    const std::string text = field->stringValue();
    if (text == MixedValues) return;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Text without a leading number is refused, and so are words such as inf or nan, which strtod
    // accepts. The update puts the current scale back in the field.
    if (end == text.c_str() || !std::isfinite(v)) {
        kit::Application::shared().beep();
        runUpdate();
        return;
    }
    v /= 100;
    if (v < MinimumEndScale) v = MinimumEndScale;
    if (v > MaximumEndScale) v = MaximumEndScale;
    write(*this, {{tail ? K::TailScale : K::HeadScale, fnd::Value(v)}}, undoString("Line End Scale"), field);
    runUpdate();
}

void ZDILine::headScaleFieldAction(kit::Object*) { scaleFieldAction(headScaleField, false); }
void ZDILine::tailScaleFieldAction(kit::Object*) { scaleFieldAction(tailScaleField, true); }

// The stepper holds a factor, not a percentage, within the range set in the nib. With Command down
// both ends get the stepper's own value in one write: stepping a head from 2 to 2.1 also sets a
// tail of 1 to 2.1.
void ZDILine::scaleStepperAction(kit::Stepper* stepper, bool tail) {
    if (!stepper) return;
    const double v = stepper->doubleValue();
    const kit::Event* e = kit::Application::shared().currentEvent();
    // Command steps both ends.
    const bool both = e && e->has(kit::EventModifierFlags::Command);
    KeyValues values;
    if (tail || both) values.emplace_back(K::TailScale, fnd::Value(v));
    if (!tail || both) values.emplace_back(K::HeadScale, fnd::Value(v));
    write(*this, values, undoString("Line End Scale"), stepper);
    runUpdate();
}

void ZDILine::headScaleStepperAction(kit::Object*) { scaleStepperAction(headScaleStepper, false); }
void ZDILine::tailScaleStepperAction(kit::Object*) { scaleStepperAction(tailScaleStepper, true); }

void ZDILine::hopTypeAction(kit::Object*) {
    kit::MenuItem* item = hopTypePopUp ? hopTypePopUp->selectedItem() : nullptr;
    if (!item || !StrokeStyleElement::isValidHopType(int(item->tag()))) return;
    write(*this, {{K::HopType, fnd::Value(int(item->tag()))}}, undoString("Line Hop Type"), hopTypePopUp);
}

void ZDILine::labelsClipDrawingAction(kit::Object*) {
    kit::MenuItem* item = labelsClipDrawingPopUp ? labelsClipDrawingPopUp->selectedItem() : nullptr;
    if (!item) return;
    write(*this, {{K::LabelsClipDrawing, fnd::Value(item->tag() != 0)}}, undoString("Labels Clip Line Drawing"),
          labelsClipDrawingPopUp);
}

// Reversing and removing points are commands on the lines, not values.
namespace {
// Wraps a line command as a block for applyBlock that skips graphics that are not lines. The
// command is captured by value because the returned block outlives this call.
template <class F>
ZDDisclosableInspector::ApplyBlock onLines(F f) {
    return [f](Graphic& g, std::size_t, bool&) {
        if (g.isLineGraphic()) f(static_cast<LineGraphic&>(g), g.undoManager());
    };
}
}  // namespace

void ZDILine::reverseAction(kit::Object*) {
    applyBlock(onLines([](LineGraphic& l, fnd::UndoManager* um) { l.reverseLine(um); }), undoString("Reverse Line"),
               reverseButton);
    runUpdate();
}

void ZDILine::removeMidpointsAction(kit::Object*) {
    applyBlock(onLines([](LineGraphic& l, fnd::UndoManager* um) { l.removeExtraPoints(um); }), undoString("Remove Points"),
               removeMidpointsButton);
    runUpdate();
}

// ---- the nib "Line-6"

namespace {
// Hands the view to the body, which owns it from then on, and returns a plain pointer of the
// original type for the outlet. The outlets must not be used once the body is gone.
template <class T>
T* put(kit::View& body, std::unique_ptr<T> v) {
    return static_cast<T*>(body.addSubview(std::move(v)));
}
}  // namespace

void registerLineNibs() {
    ZDDisclosableInspector::registerNib("Line-6", [](ZDDisclosableInspector& owner) {
        auto& pane = dynamic_cast<ZDILine&>(owner);
        auto body = std::make_unique<ZDPaneBody>(draw::Rect{0, 0, 296, 186});
        auto popUp = [&](draw::Rect r, const char* action) {
            auto* p = put(*body, std::make_unique<kit::PopUpButton>(r));
            p->setTarget(&pane);
            p->setAction(kit::Selector(action));
            return p;
        };
        pane.linePopUp = popUp({8, 8, 140, 24}, "linePopUpAction:");
        pane.linePopUp->addItemsWithTitles({"Straight", "Curved", "Orthogonal", "Bezier"});
        pane.linePopUp->setToolTip("Line type");
        pane.reverseButton = put(*body, std::make_unique<kit::Button>(draw::Rect{154, 8, 134, 24}, "Reverse"));
        pane.reverseButton->setTarget(&pane);
        pane.reverseButton->setAction(kit::Selector("reverseAction:"));
        pane.reverseButton->setToolTip("Swap the head and the tail");

        pane.tailPopUp = popUp({8, 40, 140, 24}, "tailPopUpAction:");
        pane.tailPopUp->setToolTip("Tail end");
        pane.headPopUp = popUp({154, 40, 134, 24}, "headPopUpAction:");
        pane.headPopUp->setToolTip("Head end");
        auto scaleField = [&](draw::Rect r, const char* action) {
            auto* f = put(*body, std::make_unique<kit::TextField>(r));
            f->setTarget(&pane);
            f->setAction(kit::Selector(action));
            f->setToolTip("End scale (%)");
            return f;
        };
        auto stepper = [&](draw::Rect r, const char* action) {
            auto* s = put(*body, std::make_unique<kit::Stepper>(r));
            s->setMinValue(0.1);
            s->setMaxValue(10);
            s->setIncrement(0.1);
            s->setTarget(&pane);
            s->setAction(kit::Selector(action));
            return s;
        };
        pane.tailScaleField = scaleField({8, 70, 60, 22}, "tailScaleFieldAction:");
        pane.tailScaleStepper = stepper({70, 70, 16, 22}, "tailScaleStepperAction:");
        pane.headScaleField = scaleField({154, 70, 60, 22}, "headScaleFieldAction:");
        pane.headScaleStepper = stepper({216, 70, 16, 22}, "headScaleStepperAction:");

        pane.hopLinesTitle = put(*body, kit::TextField::labelWithString({8, 102, 60, 18}, "Hops"));
        pane.hopTypePopUp = popUp({70, 98, 218, 24}, "hopTypeAction:");
        struct Hop {
            const char* title;
            long tag;
        } hops[] = {{"None", 0},
                    {"Over the lines beneath:", -1},
                    {"Round", 1},
                    {"Square", 2},
                    {"Gap", 3},
                    {"Pointed", 4},
                    {"Over every line:", -1},
                    {"Round, every line", 100},
                    {"Square, every line", 101},
                    {"Gap, every line", 102},
                    {"Pointed, every line", 103},
                    {"On the other side:", -1},
                    {"Round, other side", 104},
                    {"Square, other side", 105},
                    {"Pointed, other side", 106}};
        // Tags carry the stored type because positions do not match it: "Round, every line" is the
        // eighth item and has tag 100. The headings have -1, which awakeFromNib uses to disable
        // them.
        for (const Hop& h : hops) {
            pane.hopTypePopUp->addItemWithTitle(h.title);
            pane.hopTypePopUp->lastItem()->setTag(h.tag);
        }
        pane.labelsClipDrawingTitle = put(*body, kit::TextField::labelWithString({8, 132, 120, 18}, "Labels cut the line"));
        pane.labelsClipDrawingPopUp = popUp({134, 128, 154, 24}, "labelsClipDrawingAction:");
        pane.labelsClipDrawingPopUp->addItemsWithTitles({"No", "Yes"});
        // update selects tag 1 for yes, and the action takes a nonzero tag as true.
        pane.labelsClipDrawingPopUp->itemAtIndex(1)->setTag(1);
        pane.removeMidpointsButton = put(*body, std::make_unique<kit::Button>(draw::Rect{154, 158, 134, 24}, "Remove Points"));
        pane.removeMidpointsButton->setTarget(&pane);
        pane.removeMidpointsButton->setAction(kit::Selector("removeMidpointsAction:"));
        pane.removeMidpointsButton->setToolTip("Remove points that do not bend the line");
        pane.addCornerControls(*body, 158);
        // Comes last because it walks the hop items and their tags, then passes on to the corner
        // pane, whose controls were added just above.
        pane.awakeFromNib();
        return body;
    });
}
