/*
 * Shows the stroke of the inspected graphics in a set of controls and writes the user's changes
 * back to them. loadView loads the view and then runs awakeFromNib, which fills the menus, sets
 * the scale of the width field and subscribes to preference and colour changes. From then on
 * update reads the stroke keys and decides which controls are visible, enabled and filled, while
 * the actions write new key values under an undo name. Some actions depend on what update left
 * behind: the visible plastic controls choose the second colour, and shownStepperValue_ tells a
 * real stepper click from an idle one.
 */
#include "DravelShapes/ModelNotifications.h"
#include "inspectors.subproj/object/ZDIStroke.h"

#include <algorithm>
#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Stepper.h"
#include "kit/SystemColors.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"

using namespace ZDStylePanes;
namespace K = ZDPropertyKey;

ZDIStroke::ZDIStroke(const fnd::Value& d) : ZDIPlastic(d) {}
ZDIStroke::~ZDIStroke() = default;

std::string ZDIStroke::displayName() const { return paneTitle(dictionary(), "Stroke"); }

// Controls name their actions by string, so these strings tie a control to its method and must
// change together with the names the controls use. The table extends the one of ZDIPlastic and is
// built once, on the first call.
const kit::ActionTable& ZDIStroke::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDIStroke>(
        ZDIPlastic::actionTable(),
        {{"lineColorWellAction:", &ZDIStroke::lineColorWellAction},
         {"gapColorWellAction:", &ZDIStroke::gapColorWellAction},
         {"lineWidthStepperAction:", &ZDIStroke::lineWidthStepperAction},
         {"lineWidthSliderAction:", &ZDIStroke::lineWidthSliderAction},
         {"lineWidthFormCellAction:", &ZDIStroke::lineWidthFormCellAction},
         {"lineWidthButtonsAction:", &ZDIStroke::lineWidthButtonsAction},
         {"linePatternPopUpButtonAction:", &ZDIStroke::linePatternPopUpButtonAction},
         {"lineJointSegmentedConrolAction:", &ZDIStroke::lineJointSegmentedConrolAction},
         {"lineCapSegmentedControlAction:", &ZDIStroke::lineCapSegmentedControlAction},
         {"doubleLinePopUpAction:", &ZDIStroke::doubleLinePopUpAction},
         {"swapColorsAction:", &ZDIStroke::swapColorsAction}});
    return table;
}

std::unique_ptr<kit::View> ZDIStroke::loadView() {
    // The base class has to load the view first: awakeFromNib works on the outlets and passes over
    // those that are null.
    auto v = ZDIPlastic::loadView();
    awakeFromNib();
    return v;
}

// ---- codes and encodings

int ZDIStroke::strokeTypeForStyle(const StrokeStyleElement& s) { return s.strokeKind(); }

// The stepper's places are the widths 0.25 i, 0.5 i, i, 2 i, 3 i ...; a
// width shows at the place nearest to it, so that a click up always leads
// to a wider place and a click down to a narrower one.
double ZDIStroke::stepperValueForWidth(double w, double i) {
    // With i = 1, widths up to 0.25 give -2, widths up to 0.5 give -1, 1 gives 0 and 3 gives 2. A
    // larger width between places is rounded: 2.4 gives 1, the place of width 2. The two small
    // places need their own tests because the formula knows only whole multiples of i.
    if (w <= 0.25 * i) return -2;
    if (w <= 0.5 * i) return -1;
    return std::nearbyint(w / i) - 1;
}

double ZDIStroke::widthForStepperValue(double v, double i) {
    // Turns a place back into its width. The formula holds from 0 up, so 0 gives i and 3 gives 4
    // i; at -1 it would give a width of 0 and at -2 a negative one, hence the two cases.
    if (v == -2) return 0.25 * i;
    if (v == -1) return 0.5 * i;
    return (v + 1) * i;
}

double ZDIStroke::steppedWidth(double w, double i, bool up) {
    // Up goes to the next place strictly above w, so a width that is already on a place moves on:
    // with i = 1, 2 gives floor(3) = 3, and 2.5 gives floor(3.5) = 3 as well.
    if (up) {
        if (w < 0.25 * i) return 0.25 * i;
        if (w < 0.5 * i) return 0.5 * i;
        if (w < i) return i;
        return std::floor((w + i) / i) * i;
    }
    // Down mirrors this: with i = 1, 3 gives ceil(2) = 2 and 2.5 gives ceil(1.5) = 2. From i
    // itself the formula would reach 0, so widths at or under i go through 0.5 i and 0.25 i
    // instead.
    if (w > i) return std::ceil((w - i) / i) * i;
    if (w > 0.5 * i) return 0.5 * i;
    if (w > 0.25 * i) return 0.25 * i;
    return w;  // at or under the smallest step: a step down never widens
}

double ZDIStroke::stepperIncrement() const {
    // The step of the unit the width field shows: a point while it shows
    // points, else the canvas unit's own step.
    if (lineWidthTextField && lineWidthTextField->currentScale()) {
        const double s = lineWidthTextField->stepSize(false);
        // A step that is zero, negative or not finite is passed over in favour of the canvas
        // scale, and after that of 1. The result is therefore positive and finite, which
        // stepperValueForWidth and steppedWidth need because they divide by it.
        if (s > 0 && std::isfinite(s)) return s;
    }
    ZDContainingInspector* g = containingInspector();
    ZDModel* m = g ? g->graphModel() : nullptr;
    const double i = m && m->displayScale() ? m->displayScale()->stepperIncrement() : 1.0;
    return i > 0 && std::isfinite(i) ? i : 1.0;
}

// ---- set-up

void ZDIStroke::awakeFromNib() {
    // The colour list is given to the pop-ups once, guarded by the flag. The rest of the method
    // runs on each call, which is why the pattern menu is emptied before it is filled.
    if (lineColorPopUp && !loadedPopUp_) {
        const auto list = accentColorsAndNames();
        lineColorPopUp->setAvailableColorsAndNames(list);
        if (gapColorPopUp) gapColorPopUp->setAvailableColorsAndNames(list);
        loadedPopUp_ = true;
    }
    if (lineWidthTextField) {
        lineWidthTextField->allowNegativeNumbers(false);
        lineWidthTextField->allowZero(true);
    }
    if (linePatternPopUpButton) {
        // The dash pictures show at their own 50 x 12 points, not squeezed into an icon square.
        linePatternPopUpButton->setImageSize({50, 12});
        linePatternPopUpButton->removeAllItems();
        // An item's place in the menu is its pattern code: update selects by it and
        // linePatternPopUpButtonAction writes it, so the items must stay in code order with
        // nothing put between them. The titles a, b, c and so on also form the names under which
        // the pictures are registered.
        for (int i = 0; i < StrokeStyleElement::numberOfLinePatterns(); ++i) {
            const std::string title(1, char('a' + i));
            linePatternPopUpButton->addItemWithTitle(title);
            const std::string name = "ZDStrokeDash-" + title;
            if (!kit::ImageRegistry::shared().imageNamed(name)) {
                // The drawing block can run after the loop has moved on, so it holds its own copy
                // of i.
                auto image = kit::Image::fromDrawing(name, {50, 12}, [i](draw::Context& ctx, const draw::Rect&) {
                    draw::BezierPath path;
                    path.moveTo({0, 5.5});
                    path.lineTo({50, 5.5});
                    path.setLineWidth(1);
                    path.setLineDash(StrokeStyleElement::dashPatternForCode(i, 1), 0);
                    ctx.stroke(path, draw::Color::controlTextColor());
                });
                image->setTemplate(true);
                kit::ImageRegistry::shared().registerImage(image);
            }
        }
        // This looks the pictures up by item title, so it has to follow the loop that adds the
        // items and registers the pictures.
        showPatternImages();
        appearanceObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
            kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) { showPatternImages(); });
    }
    updateStrokeWidthScale();
    preferenceObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        UseCanvasScaleForStrokeDidChangeNotification, nullptr, [this](const fnd::Notification&) {
            // The scale comes first: update takes both the stepper's increment and the text of the
            // width from the field's current scale.
            updateStrokeWidthScale();
            runUpdate();
        });
}

void ZDIStroke::updateStrokeWidthScale() {
    if (!lineWidthTextField) return;
    if (fnd::UserDefaults::standardUserDefaults().boolForKey(UseCanvasUnitsForStrokeKey)) {
        ZDContainingInspector* g = containingInspector();
        ZDModel* m = g ? g->graphModel() : nullptr;
        // Without a model or a canvas scale the field keeps what it has, which may be no scale at
        // all; update tries again as long as that is so.
        if (m && m->displayScale()) lineWidthTextField->setScale(m->displayScale());
        return;
    }
    auto points = std::make_shared<ZDScale>();
    (void)points->setScaleString("1pt=1pt", nullptr);
    lineWidthTextField->setScale(points);
}

void ZDIStroke::showPatternImages() {
    if (!linePatternPopUpButton) return;
    kit::Image::RenderOptions options;
    options.size = {50, 12};
    options.scale = 2.0;
    // Tinted: the pictures are cached per colour, so light and dark each get their own.
    options.tint = draw::Color::controlTextColor();
    for (std::size_t i = 0; i < linePatternPopUpButton->numberOfItems(); ++i)
        if (kit::MenuItem* item = linePatternPopUpButton->itemAtIndex(long(i)))
            item->setImage(kit::ImageRegistry::shared().render("ZDStrokeDash-" + item->title(), options));
}

// Asks the editable graphics, whereas update shows the inspected ones.
bool ZDIStroke::skipIfNotEnabled() const { return !read(editableGraphics(), K::StrokeType).isApplicable(); }

void ZDIStroke::setPlasticHidden(bool hidden) {
    ZDIPlastic::setPlasticHidden(hidden);
    // Cap, join and dash pattern take turns with the plastic controls: they show while the plastic
    // ones are hidden. Hiding the plastic controls in update is thus also what brings these three
    // back.
    for (kit::View* v : std::initializer_list<kit::View*>{lineCapSegmentedControl, lineJointSegmentedControl,
                                                          linePatternPopUpButton})
        if (v) v->setHidden(!hidden);
}

// No separate flag is kept for the plastic state: the visibility of this button decides which
// second colour gapColorWellAction and swapColorsAction work on. Without the button the answer is
// false, so they use the gap colour.
bool ZDIStroke::plasticShown() const { return plasticCurveButton && !plasticCurveButton->isHidden(); }

// ---- display

bool ZDIStroke::showsChanges(int changeCodes) const { return (changeCodes & ~GraphicChangeGeometry) != 0; }

void ZDIStroke::update() {
    const auto& graphics = inspectedGraphics();
    // The keys the pane shows, read in one walk over the graphics.
    const std::vector<ZDPropertyValue> values = readKeys(
        graphics, {K::StrokeType, K::StrokeWidth, K::StrokePattern, K::LineJoin, K::LineCap, K::StrokeColor});
    // The values come in the order of the keys above and are picked by position: 0 the kind, 1 the
    // width, 2 the pattern, 3 the join, 4 the cap and 5 the colour. A new key belongs at the end
    // of the list, or these positions shift.
    const ZDPropertyValue& type = values[0];
    auto enable = [](kit::Control* c, bool on) {
        if (c) c->setEnabled(on);
    };
    auto deselectAll = [](kit::SegmentedControl* s) {
        if (!s) return;
        for (int i = 0; i < s->segmentCount(); ++i) s->setSelected(false, i);
    };

    // There is no stroke kind to show, so the controls are blanked and the method ends before the
    // code that reads widths, codes and colours out of the values.
    if (!type.isApplicable()) {
        if (strokeThicknessImage) strokeThicknessImage->setHidden(false);
        if (gapColorPopUp) {
            gapColorPopUp->setEnabled(false);
            gapColorPopUp->setHidden(true);
        }
        if (lineColorPopUp) {
            lineColorPopUp->setEnabled(false);
            setColorForColorPopUp(lightGrey(), lineColorPopUp);
        }
        enable(lineWidthTitleButton, false);
        if (lineWidthTextField) {
            lineWidthTextField->setStringValue("");
            lineWidthTextField->setEnabled(false);
        }
        enable(lineWidthStepper, false);
        if (linePatternPopUpButton) {
            linePatternPopUpButton->selectItemAtIndex(0);
            linePatternPopUpButton->setEnabled(false);
            showEmptyTitle(linePatternPopUpButton);
        }
        for (kit::SegmentedControl* s : {lineJointSegmentedControl, lineCapSegmentedControl}) {
            deselectAll(s);
            enable(s, false);
        }
        // Nothing is stroked: the kind pop-up keeps no graphic's kind.
        enable(doubleLinePopUpButton, false);
        showEmptyTitle(doubleLinePopUpButton);
        setPlasticHidden(true);
        if (swapColorsButton) swapColorsButton->setHidden(true);
        return;
    }

    const int t1 = firstInt(type);
    const bool mixedType = type.isMixed();
    // The kinds seen, and where the strokes' owners are, graphic by graphic.
    bool seen[7] = {};
    // artboard holds until one stroked graphic lies outside an artboard layer, so it needs all of
    // them, while shaped needs just one. Graphics without a stroke kind are passed over before
    // either is touched.
    bool artboard = true, shaped = false;
    KeyReader kinds({K::StrokeType});
    for (const auto& g : leafGraphics(graphics)) {
        const ZDPropertyValue kind = kinds(*g, 0);
        if (!kind.isApplicable()) continue;
        const int t = firstInt(kind);
        if (t >= 0 && t < 7) seen[t] = true;
        const ZDLayer* layer = g->layer();
        if (!(layer && layer->isArtboardLayer())) artboard = false;
        shaped |= g->isShapedGraphic();
    }
    const ZDPropertyValue &width = values[1], &pattern = values[2], &join = values[3], &cap = values[4];
    const double firstWidth = firstReal(width);
    const bool mixedWidth = width.isMixed(), mixedPattern = pattern.isMixed(), mixedJoin = join.isMixed(),
               mixedCap = cap.isMixed();

    if (doubleLinePopUpButton) {
        doubleLinePopUpButton->setEnabled(true);
        // Kinds 5 and 6 are offered as soon as one of the stroked graphics is a shape, even if
        // others are not.
        setItemHidden(doubleLinePopUpButton, 5, !shaped);
        setItemHidden(doubleLinePopUpButton, 6, !shaped);
    }
    // When the kinds differ, t stays the first graphic's kind. The test further down therefore
    // asks for mixedType as well: a selection with kinds 0 and 1 keeps its width and colour
    // controls enabled even if the first graphic has kind 0.
    int t = t1;
    if (mixedType) {
        showEmptyTitle(doubleLinePopUpButton);
        setItemStates(doubleLinePopUpButton, seen, 7, true);
        if (gapColorPopUp) {
            gapColorPopUp->setEnabled(false);
            gapColorPopUp->setHidden(true);
        }
        if (swapColorsButton) swapColorsButton->setHidden(true);
        setPlasticHidden(true);
    } else {
        // Strokes on artboards show as single whatever drawn kind is stored: a stored 4 shows as
        // 1, so no gap or plastic control appears, and 0 stays 0. The kind pop-up is disabled for
        // them too.
        t = (artboard && t1 > 0) ? 1 : t1;
        if (doubleLinePopUpButton) {
            doubleLinePopUpButton->selectItemWithTag(t);
            doubleLinePopUpButton->setEnabled(!artboard);
            setItemStates(doubleLinePopUpButton, seen, 7, false);
        }
        // Double and plastic strokes have a second colour and share one pop-up for it: the gap
        // colour for 2, the highlight for 4. Here it is only made visible; the branch for drawn
        // strokes below enables it if it is not hidden.
        if (t == 2 || t == 4) {
            if (gapColorPopUp) gapColorPopUp->setHidden(false);
            if (swapColorsButton) swapColorsButton->setHidden(false);
            if (t == 2) {
                setColorForColorPopUp(firstColor(read(graphics, K::StrokeGapColor)), gapColorPopUp);
                if (gapColorPopUp) gapColorPopUp->setToolTip(toolTip("Gap color"));
                if (swapColorsButton) swapColorsButton->setToolTip(toolTip("Swap stroke and gap colors"));
            }
        } else {
            if (gapColorPopUp) {
                gapColorPopUp->setEnabled(false);
                gapColorPopUp->setHidden(true);
            }
            if (swapColorsButton) swapColorsButton->setHidden(true);
        }
        setPlasticHidden(t != 4);
        if (t == 4) {
            setColorForColorPopUp(firstColor(read(graphics, K::StrokePlasticHighlightColor)), gapColorPopUp);
            updateStrokePlastic(graphics);
            if (gapColorPopUp) gapColorPopUp->setToolTip(toolTip("Highlight color"));
            if (swapColorsButton) swapColorsButton->setToolTip(toolTip("Swap stroke and highlight colors"));
        }
    }

    // A field that got no scale at set-up is given one now, before the lines below use it for the
    // increment and the text.
    if (lineWidthTextField && !lineWidthTextField->currentScale()) updateStrokeWidthScale();
    enable(lineWidthTitleButton, true);

    if (mixedType || t != 0) {
        enable(lineWidthTextField, !artboard);
        if (strokeThicknessImage) strokeThicknessImage->setHidden(false);
        enable(lineWidthTitleButton, true);
        if (lineWidthStepper) {
            lineWidthStepper->setEnabled(true);
            // The place is remembered for lineWidthSliderAction. With an increment of 1, a width
            // of 0.1 shows at -2; if a click leaves the stepper there, the equal values stop the
            // action, which would otherwise widen the stroke to 0.25.
            shownStepperValue_ = stepperValueForWidth(firstWidth, stepperIncrement());
            lineWidthStepper->setDoubleValue(shownStepperValue_);
        }
        // Text that is still being typed is left alone, so an update in the middle of an edit does
        // not wipe it.
        if (lineWidthTextField && !lineWidthTextField->hasUncommittedEdits()) {
            if (mixedWidth) lineWidthTextField->setStringValue("--");
            else {
                lineWidthTextField->setDoubleValue(firstWidth);
                // The field rounds to its usual smallest step; a width it would
                // show as another (an imported hairline of 0.005 pt as "0 pt")
                // is shown as stored.
                const ZDScale* scale = lineWidthTextField->currentScale();
                if (scale && firstWidth > 0 && std::isfinite(firstWidth) &&
                    lineWidthTextField->doubleValue() != firstWidth)
                    lineWidthTextField->setStringValue(scale->unitStringForValue(firstWidth, firstWidth, true));
            }
        }
        if (linePatternPopUpButton) {
            linePatternPopUpButton->setEnabled(true);
            if (mixedPattern) showEmptyTitle(linePatternPopUpButton);
            else linePatternPopUpButton->selectItemAtIndex(firstInt(pattern));
        }
        if (lineJointSegmentedControl) {
            lineJointSegmentedControl->setEnabled(true);
            if (mixedJoin) deselectAll(lineJointSegmentedControl);
            else lineJointSegmentedControl->selectSegmentWithTag(firstInt(join));
        }
        if (lineCapSegmentedControl) {
            lineCapSegmentedControl->setEnabled(true);
            if (mixedCap) deselectAll(lineCapSegmentedControl);
            else lineCapSegmentedControl->selectSegmentWithTag(firstInt(cap));
        }
        enable(lineColorPopUp, true);
        if (gapColorPopUp && !gapColorPopUp->isHidden()) gapColorPopUp->setEnabled(true);
        setColorForColorPopUp(firstColor(values[5]), lineColorPopUp);
    } else {
        // Kind 0 turns off the controls that describe the line, but the kind pop-up keeps the
        // state set above, so outside artboards a stroke can be switched on again from it.
        if (lineWidthTextField) {
            lineWidthTextField->setStringValue("");
            lineWidthTextField->setEnabled(false);
        }
        enable(lineWidthTitleButton, false);
        enable(lineWidthStepper, false);
        if (linePatternPopUpButton) {
            linePatternPopUpButton->setEnabled(false);
            showEmptyTitle(linePatternPopUpButton);
        }
        enable(lineJointSegmentedControl, false);
        enable(lineCapSegmentedControl, false);
        if (lineColorPopUp) {
            lineColorPopUp->setEnabled(false);
            setColorForColorPopUp(lightGrey(), lineColorPopUp);
        }
    }
}

// ---- actions

void ZDIStroke::lineColorWellAction(kit::Object* sender) {
    auto* p = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
    if (!p) return;
    write(*this, {{K::StrokeColor, ZDPropertyValues::colorValue(p->selectedColor())}}, undoString("Set Stroke Color"), p);
}

void ZDIStroke::gapColorWellAction(kit::Object* sender) {
    auto* p = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
    if (!p) return;
    // The gap colour of strokes with a gap, or the highlight of plastic strokes.
    const bool plastic = plasticShown();
    const fnd::Value colour = ZDPropertyValues::colorValue(p->selectedColor());
    // Each graphic is tested by itself, because a selection can hold strokes that do not use this
    // colour. Those get an empty value instead of the colour, for example a graphic whose gap
    // width is 0.
    writeEach(
        *this, plastic ? K::StrokePlasticHighlightColor : K::StrokeGapColor,
        [&](const Graphic& g, const ZDPropertyValue&) {
            const bool takes = plastic ? firstBool(valueForKey(g, K::StrokePlastic))
                                       : firstReal(valueForKey(g, K::StrokeGapWidth)) > 0;
            return takes ? colour : fnd::Value();
        },
        undoString("Set Color"), p);
}

void ZDIStroke::lineWidthStepperAction(kit::Object* sender) {
    auto* c = ZDStylePanes::asControl(sender);
    const bool up = c && c->tag() > 0;
    // One increment serves the whole selection: with 1, a click up takes widths of 1 and 2.5 to 2
    // and 3. The sign of the sender's tag gives the direction.
    const double i = stepperIncrement();
    // Each width steps from its own.
    writeEach(
        *this, K::StrokeWidth,
        [&](const Graphic&, const ZDPropertyValue& current) { return fnd::Value(steppedWidth(firstReal(current), i, up)); },
        undoString("Set Line Width"), lineWidthTextField);
}

void ZDIStroke::lineWidthSliderAction(kit::Object* sender) {
    auto* c = ZDStylePanes::asControl(sender);
    if (!c) return;
    // A click at the stepper's lower end leaves it where it was: nothing to do.
    if (c == lineWidthStepper && c->doubleValue() == shownStepperValue_) return;
    // Unlike lineWidthStepperAction, this gives all graphics the same width: with an increment of
    // 0.5, a value of 3 becomes 4 * 0.5 = 2.
    const double w = widthForStepperValue(c->doubleValue(), stepperIncrement());
    write(*this, {{K::StrokeWidth, fnd::Value(w)}}, undoString("Set Line Width"), c);
    if (lineWidthTextField) lineWidthTextField->setDoubleValue(w);
}

void ZDIStroke::lineWidthFormCellAction(kit::Object* sender) {
    auto* field = dynamic_cast<UnitTextField*>(sender);
    // The "--" that update shows for mixed widths is not a width, so committing the field with it
    // still there changes nothing. The same goes for an empty field, and for a number for which
    // typedWidthInRange returns no value.
    if (!field || isMixedOrEmpty(field->stringValue())) return;
    const auto w = typedWidthInRange(*this, field->doubleValue());
    if (w) write(*this, {{K::StrokeWidth, fnd::Value(*w)}}, undoString("Set Line Width"), field);
}

void ZDIStroke::lineWidthButtonsAction(kit::Object* sender) {
    auto* c = ZDStylePanes::asControl(sender);
    if (!c) return;
    // The tag is an exponent of two: -1 gives a width of 0.5, 0 gives 1 and 3 gives 8.
    write(*this, {{K::StrokeWidth, fnd::Value(std::pow(2.0, double(c->tag())))}}, undoString("Set Line Width"), c);
}

void ZDIStroke::linePatternPopUpButtonAction(kit::Object* sender) {
    auto* p = dynamic_cast<kit::PopUpButton*>(sender);
    if (!p || p->indexOfSelectedItem() < 0) return;
    write(*this, {{K::StrokePattern, fnd::Value(int(p->indexOfSelectedItem()))}}, undoString("Set Line Dash Pattern"), p);
}

void ZDIStroke::lineJointSegmentedConrolAction(kit::Object* sender) {
    auto* s = dynamic_cast<kit::SegmentedControl*>(sender);
    // The segment's index is written as the join code, while update selects by tag, so each
    // segment's tag has to equal its index. With no segment selected, as update leaves it for
    // mixed joins, nothing is written.
    if (!s || s->selectedSegment() < 0 || s->selectedSegment() > 2) return;
    write(*this, {{K::LineJoin, fnd::Value(int(s->selectedSegment()))}}, undoString("Set Stroke Corner Style"), s);
}

void ZDIStroke::lineCapSegmentedControlAction(kit::Object* sender) {
    auto* s = dynamic_cast<kit::SegmentedControl*>(sender);
    // The same agreement of index and tag holds for the cap codes 0 to 2.
    if (!s || s->selectedSegment() < 0 || s->selectedSegment() > 2) return;
    write(*this, {{K::LineCap, fnd::Value(int(s->selectedSegment()))}}, undoString("Set Stroke End Style"), s);
}

void ZDIStroke::doubleLinePopUpAction(kit::Object* sender) {
    auto* p = dynamic_cast<kit::PopUpButton*>(sender);
    const long tag = selectedTag(p);
    // The tags are the kind codes themselves, the same 0 to 6 that update counts in seen.
    if (tag < 0 || tag > 6) return;
    // Inside and outside strokes need a closed outline: lines keep theirs (the key refuses them).
    write(*this, {{K::StrokeType, fnd::Value(int(tag))}}, undoString("Stroke"), p);
}

// Each stroke swaps its own two colours (patterns included: the colour keys
// carry them): its colour and its gap colour of a double stroke, or its
// highlight when the plastic controls show. A single stroke keeps its own.
void ZDIStroke::swapColorsAction(kit::Object* sender) {
    const bool plastic = plasticShown();
    const std::string_view other = plastic ? K::StrokePlasticHighlightColor : K::StrokeGapColor;
    applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            if (!g.strokeStyle()) return;
            // The gap test is a negated "greater than", so a gap width that is not a number counts
            // as no gap too.
            if (plastic ? !firstBool(valueForKey(g, K::StrokePlastic)) : !(firstReal(valueForKey(g, K::StrokeGapWidth)) > 0))
                return;
            // Both colours are read before either is written; if the stroke colour were read after
            // the first write, both keys would end up with the same colour. If one of the two does
            // not apply, the graphic is left as it is.
            const ZDPropertyValue colour = valueForKey(g, K::StrokeColor), second = valueForKey(g, other);
            if (!colour.isApplicable() || !second.isApplicable()) return;
            setValueForKey(g, second.first, K::StrokeColor, g.undoManager());
            setValueForKey(g, colour.first, other, g.undoManager());
        },
        undoString("Swap colors"), ZDStylePanes::asControl(sender));
}
