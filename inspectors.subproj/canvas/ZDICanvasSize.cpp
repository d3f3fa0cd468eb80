/*
 * Builds the body of the canvas size pane, fills its controls from the models and writes edits
 * back. registerPane() makes the pane and its body known by name, makeBody() creates the controls
 * and ties each action to a handler, and update() copies model state into them. Handlers for size,
 * growth, paper and zoom loop over the writable models, while those for sizing mode, padding,
 * empty space and page breaks change the current one. The control pointers stay null until
 * makeBody() has run, so update() does nothing before that. A flag held by fromControl() keeps
 * update() from running while the responder changes.
 */
#include "inspectors.subproj/canvas/ZDICanvasSize.h"

#include <cmath>
#include <cstdlib>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvInspector/ZIInspector.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"

namespace {
// Either bit of a pair makes that dimension follow from growth, so the pair is tested and cleared
// as one: typing a width clears left and right together and leaves up and down alone.
constexpr int WidthBits = ZDAutosizeRight | ZDAutosizeLeft;
constexpr int HeightBits = ZDAutosizeUp | ZDAutosizeDown;

// A mixed box counts as on, since the test is for anything other than Off. A sender that is null
// or not a control gives false.
bool isOn(kit::Object* sender) {
    auto* c = dynamic_cast<kit::Control*>(sender);
    return c && c->state() != kit::ControlState::Off;
}

kit::ControlState onOff(bool on) { return on ? kit::ControlState::On : kit::ControlState::Off; }
}  // namespace

ZDICanvasSize::ZDICanvasSize(const fnd::Value& d) : ZDDisclosableInspector(d) {
    setInspectorType(CanvasPane);
    // The token is kept in a member rather than a local, so the observation is held as long as the
    // pane and not just for the constructor.
    unitObserver_ = zdpane::refreshOnUnitChanges(*this);
}
ZDICanvasSize::~ZDICanvasSize() = default;

void ZDICanvasSize::registerPane() {
    ZIInspector::registerInspectorClass("ZDICanvasSize",
                                        [](const fnd::Value& d) { return std::make_shared<ZDICanvasSize>(d); });
    // The key has to equal what nibName() returns, as that is the name the pane asks for. An owner
    // of another class gets no view instead of a wrong cast.
    registerNib("CanvasSize-6", [](ZDDisclosableInspector& owner) {
        auto* pane = dynamic_cast<ZDICanvasSize*>(&owner);
        return pane ? pane->makeBody() : nullptr;
    });
}

// Width through orientation go into one container, 150 high at y 34, so that showSizeControls()
// can hide them together. The rows after it start at y 190 and are placed one by one in the outer
// view, because they have to move up when the container is hidden. The members set here are plain
// pointers to views that the view tree owns.
std::unique_ptr<kit::View> ZDICanvasSize::makeBody() {
    auto v = zdpane::body(268);
    canvasSizingMode = v->addSubview(std::make_unique<kit::SegmentedControl>(draw::Rect{12, 6, 274, 24}, 3));
    const char* modes[] = {"Fixed", "Fit Graphics", "Unbounded"};
    for (int i = 0; i < 3; ++i) {
        canvasSizingMode->setLabel(fnd::localizedString(modes[i]), i);
        // Each tag equals the segment's index and also the model's sizing mode: 0 fixed, 1 fitted
        // to the graphics, 2 unbounded. update() and setCanvasSizingModeAction() rely on this
        // match.
        canvasSizingMode->setTag(i, i);
    }
    actions_.wire(canvasSizingMode,
                  "setCanvasSizingModeAction:", [this](kit::Object* s) { setCanvasSizingModeAction(s); });

    auto controls = zdpane::body(150);
    controls->setFrame({0, 34, 296, 150});
    kit::View& c = *controls;
    zdpane::label(c, {12, 4, 50, 20}, fnd::localizedString("Width:"));
    widthField = c.addSubview(std::make_unique<ZDPageUnitTextField>(draw::Rect{64, 2, 90, 22}));
    zdpane::label(c, {12, 32, 50, 20}, fnd::localizedString("Height:"));
    heightField = c.addSubview(std::make_unique<ZDPageUnitTextField>(draw::Rect{64, 30, 90, 22}));
    for (ZDPageUnitTextField* f : {widthField, heightField}) {
        f->setUsePaperUnits(true);
        // A canvas side must be larger than zero, and setSize() checks this again for each model.
        // The padding field further down does accept zero.
        f->allowZero(false);
        f->allowNegativeNumbers(false);
        actions_.wire(f, "setSize:", [this](kit::Object* s) { setSize(s); });
    }
    // The growth directions around the size, as arrows around a square.
    auto grow = [&](draw::Rect r, const char* title, const char* tip) {
        auto* b = zdpane::button(c, r, title);
        // The arrows must hold their pressed state, because sizeToFit() reads all four of them to
        // build the mask and does not look at which one was clicked.
        b->setButtonType(kit::ButtonType::PushOnPushOff);
        b->setToolTip(fnd::localizedString(tip));
        actions_.wire(b, "sizeToFit:", [this](kit::Object* s) { sizeToFit(s); });
        return b;
    };
    resizeUpwardsButton = grow({210, 0, 28, 20}, "\u2191", "Grows upwards");
    resizeLeftwardsButton = grow({178, 20, 28, 20}, "\u2190", "Grows leftwards");
    // Not made with grow(): this button has an action of its own and holds no state. What it does
    // next is worked out from the four arrows.
    fourWayResizeButton = zdpane::button(c, {210, 20, 28, 20}, "\u2022");
    fourWayResizeButton->setToolTip(fnd::localizedString("Grow in every direction"));
    actions_.wire(fourWayResizeButton,
                  "toggleAutosizeInAllDirections:", [this](kit::Object* s) { toggleAutosizeInAllDirections(s); });
    resizeRightwardsButton = grow({242, 20, 28, 20}, "\u2192", "Grows rightwards");
    resizeDownwardsButton = grow({210, 40, 28, 20}, "\u2193", "Grows downwards");

    canvasSizeIntegralPaperSizeButton =
        zdpane::checkbox(c, {12, 62, 274, 20}, fnd::localizedString("Size in whole pages"));
    actions_.wire(canvasSizeIntegralPaperSizeButton, "canvasSizeIntegralPaperSizeButtonAction:",
                  [this](kit::Object* s) { canvasSizeIntegralPaperSizeButtonAction(s); });
    printOnOnePageButton = zdpane::checkbox(c, {12, 86, 274, 20}, fnd::localizedString("Print on one page"));
    actions_.wire(printOnOnePageButton,
                  "printOnOnePageButtonAction:", [this](kit::Object* s) { printOnOnePageButtonAction(s); });
    orientationLabelTextField = zdpane::label(c, {12, 114, 80, 20}, fnd::localizedString("Orientation:"));
    orientationPopUpButton = c.addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{94, 112, 192, 24}));
    orientationPopUpButton->addItemWithTitle(fnd::localizedString("Portrait"));
    // The tags 0 and 1 are handed to setPageOrientation() unchanged, and update() selects the item
    // by the same number, so they must agree with the model's values.
    orientationPopUpButton->lastItem()->setTag(0);
    orientationPopUpButton->addItemWithTitle(fnd::localizedString("Landscape"));
    orientationPopUpButton->lastItem()->setTag(1);
    actions_.wire(orientationPopUpButton, "setOrientation:", [this](kit::Object* s) { setOrientation(s); });
    // Moving the pointer hands the container to the outer view but does not move the view object,
    // so the reference c and the control pointers taken above remain valid.
    canvasSizeControls = v->addSubview(std::move(controls));

    // The padding row and the empty space row sit at the same place. update() shows padding for
    // mode 1 and empty space for mode 2, so at most one of them is visible after it has set them.
    paddingLabel = zdpane::label(*v, {12, 244, 80, 20}, fnd::localizedString("Padding:"));
    paddingTextField = v->addSubview(std::make_unique<ZDPageUnitTextField>(draw::Rect{104, 242, 90, 22}));
    paddingTextField->setUsePaperUnits(true);
    paddingTextField->allowZero(true);
    paddingTextField->allowNegativeNumbers(false);
    actions_.wire(paddingTextField, "setPaddingAction:", [this](kit::Object* s) { setPaddingAction(s); });
    voidLabel_ = zdpane::label(*v, {12, 244, 80, 20}, fnd::localizedString("Empty space:"));
    voidPercentageTextField = v->addSubview(std::make_unique<ZDTextField>(draw::Rect{104, 242, 92, 22}));
    voidPercentageTextField->setMinimumValue(0);
    voidPercentageTextField->setMaximumValue(100);
    voidPercentageTextField->setIncrement(1);
    voidPercentageTextField->setToolTip(
        fnd::localizedString("Empty space around the drawing, in percent of the window"));
    actions_.wire(voidPercentageTextField, "setVoidPercentage:", [this](kit::Object* s) { setVoidPercentage(s); });

    showPageBreaks = zdpane::checkbox(*v, {12, 190, 140, 20}, fnd::localizedString("Show page breaks"));
    actions_.wire(showPageBreaks, "showPageBreaksAction:", [this](kit::Object* s) { showPageBreaksAction(s); });
    zoomLabel = zdpane::label(*v, {12, 216, 80, 20}, fnd::localizedString("Zoom basis:"));
    zoomPopUpButton = v->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{94, 214, 192, 24}));
    zoomPopUpButton->addItemWithTitle(fnd::localizedString("Screen points"));
    zoomPopUpButton->lastItem()->setTag(0);
    zoomPopUpButton->addItemWithTitle(fnd::localizedString("Paper size"));
    zoomPopUpButton->lastItem()->setTag(1);
    actions_.wire(zoomPopUpButton, "setBaseZoom:", [this](kit::Object* s) { setBaseZoom(s); });
    return v;
}

// Changing the key window or first responder can lead back into update(), which would overwrite
// the control the user has just changed before its handler has read it. The flag blocks that for
// the length of this one call; it is down again when the handler starts writing to the models. A
// sender that is not a control is passed on as null.
void ZDICanvasSize::fromControl(kit::Object* sender) {
    ignoreUpdate_ = true;
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    ignoreUpdate_ = false;
}

// ---- showing

void ZDICanvasSize::update() {
    // widthField stands for the whole body here: it is null until makeBody() has run, and none of
    // the controls used below exist before then.
    if (ignoreUpdate_ || !widthField) return;
    const std::vector<ZDModel*> models = zdpane::writableModels(*this);
    ZDModel* current = zdpane::writableCurrentModel(*this);
    const bool any = !models.empty();
    // The zoom pop-up is missing from this list because it depends on the current model alone and
    // is set at the end. The arrows are handled apart too, since they are also disabled when the
    // canvases differ.
    for (kit::Control* c : std::initializer_list<kit::Control*>{
             widthField, heightField, canvasSizeIntegralPaperSizeButton, printOnOnePageButton, orientationPopUpButton,
             canvasSizingMode, showPageBreaks, paddingTextField, voidPercentageTextField, orientationLabelTextField,
             paddingLabel, fourWayResizeButton})
        c->setEnabled(any);
    kit::Button* grow[] = {resizeUpwardsButton, resizeRightwardsButton, resizeDownwardsButton, resizeLeftwardsButton};
    const int bitsOf[] = {ZDAutosizeUp, ZDAutosizeRight, ZDAutosizeDown, ZDAutosizeLeft};
    if (!any) {
        widthField->setStringValue("");
        heightField->setStringValue("");
        canvasSizeIntegralPaperSizeButton->setState(kit::ControlState::Off);
        printOnOnePageButton->setState(kit::ControlState::Off);
        orientationPopUpButton->selectItemAtIndex(0);
        for (kit::Button* b : grow) b->setEnabled(false);
    } else {
        // The first model is the reference: its values are the ones shown, and each m flag records
        // whether some later model differs from it.
        const ZDModel& first = *models.front();
        const int bits = first.autosizingBehavior();
        const bool pages = first.canvasSizeIsMeasuredInPages();
        const draw::Rect r = first.finiteCanvasRect();
        bool mBits = false, mOne = false, mPages = false, mW = false, mH = false, allPages = pages;
        for (std::size_t i = 1; i < models.size(); ++i) {
            const ZDModel& o = *models[i];
            mBits |= o.autosizingBehavior() != bits;
            mOne |= o.printCanvasOnOnePage() != first.printCanvasOnOnePage();
            mPages |= o.canvasSizeIsMeasuredInPages() != pages;
            allPages &= o.canvasSizeIsMeasuredInPages();
            const draw::Rect orr = o.finiteCanvasRect();
            // Two canvases measured in pages are compared by page count, so 2 pages across on
            // narrow paper and 2 pages across on wide paper count as equal. If either is not
            // measured in pages, the sizes themselves are compared.
            if (pages && o.canvasSizeIsMeasuredInPages()) {
                mW |= o.horizontalPages() != first.horizontalPages();
                mH |= o.verticalPages() != first.verticalPages();
            } else {
                mW |= orr.width() != r.width();
                mH |= orr.height() != r.height();
            }
        }
        // When the canvases grow in different directions the arrows are disabled and keep the
        // state they had, as no single state would be true for the whole selection.
        for (int i = 0; i < 4; ++i) {
            grow[i]->setEnabled(!mBits);
            if (mBits) continue;
            const bool on = (bits & bitsOf[i]) != 0;
            grow[i]->setState(onOff(on));
        }
        // showState() gets -1 for a mixed selection, otherwise the shared value as 0 or 1.
        zdpane::showState(printOnOnePageButton, mOne ? -1 : first.printCanvasOnOnePage());
        zdpane::showState(canvasSizeIntegralPaperSizeButton, mPages ? -1 : pages);
        const bool derivedW = bits & WidthBits, derivedH = bits & HeightBits;
        // The order of the tests matters. Text the user is still typing is left alone, then a
        // mixed selection wins over a value, then a page count given as text wins over points. A
        // derived size, one that follows from the growth directions, is drawn in the disabled
        // style, yet the field can still be edited: setSize() clears the growth bits of that side.
        auto show = [&](ZDPageUnitTextField* f, bool mixed, bool derived, const std::string& text, double points) {
            if (f->hasUncommittedEdits()) return;
            if (mixed)
                f->setStringValue(UnitTextField::MixedValues);
            else if (!text.empty())
                derived ? f->setDisabledColoredStringValue(text) : f->setStringValue(text);
            else
                derived ? f->setDisabledColoredDoubleValue(points) : f->setDoubleValue(points);
        };
        // The fields count pages when all the canvases are measured in pages. One that is not sets
        // mPages, or is itself the first model, and then the fields show distances in the first
        // model's display scale.
        if (!pages || mPages || !allPages) {
            for (ZDPageUnitTextField* f : {widthField, heightField}) {
                f->setUsePages(false);
                f->setScale(first.displayScale());
            }
            show(widthField, mW, derivedW, {}, r.width());
            show(heightField, mH, derivedH, {}, r.height());
        } else {
            for (ZDPageUnitTextField* f : {widthField, heightField}) {
                f->setUsePages(true);
                f->setScale(nullptr);
            }
            // The trailing 0 is not displayed, because show() looks at the points argument just
            // when the text is empty.
            show(widthField, mW, derivedW, ZDModel::pageCountString(first.horizontalPages()), 0);
            show(heightField, mH, derivedH, ZDModel::pageCountString(first.verticalPages()), 0);
        }
    }
    // From here the current model supplies the values, not the first of the selection, matching
    // the handlers that write to it alone.
    if (current && any) {
        orientationPopUpButton->selectItemWithTag(current->pageOrientation());
        const int mode = current->canvasSizingMode();
        canvasSizingMode->selectSegmentWithTag(mode == 2 ? 2 : mode == 1 ? 1 : 0);
        showSizeControls(mode != 2);
        // Padding applies where the canvas is fitted to the graphics and its size is not rounded
        // to whole pages, so it needs mode 1 and a first model that is not measured in pages.
        const bool padding = mode == 1 && !models.front()->canvasSizeIsMeasuredInPages();
        paddingTextField->setHidden(!padding);
        paddingLabel->setHidden(!padding);
        voidPercentageTextField->setHidden(mode != 2);
        voidLabel_->setHidden(mode != 2);
        showPageBreaks->setState(onOff(current->portfolio() && current->portfolio()->pageBreaksVisible()));
        paddingTextField->setUsePages(false);
        paddingTextField->setScale(models.front()->displayScale());
        if (!paddingTextField->hasUncommittedEdits()) paddingTextField->setDoubleValue(current->autosizingMargin());
    }
    // Zoom basis and empty space are read from the containing inspector's model instead of the
    // writable current one. They can therefore still be shown when nothing may be edited, while
    // the pop-up is then disabled. A fraction of 0.25 appears as 25%.
    const ZDContainingInspector* g = containingInspector();
    if (ZDModel* shown = g ? g->graphModel() : nullptr) {
        zoomPopUpButton->selectItemWithTag(shown->zoomWYSIWYG());
        if (!voidPercentageTextField->hasUncommittedEdits())
            voidPercentageTextField->setStringValue(
                fnd::Value(std::round(shown->visibleVoidAsAPercentageOfViewportSize() * 100)).debugDescription() + "%");
    }
    zoomPopUpButton->setEnabled(current != nullptr);
}

void ZDICanvasSize::showSizeControls(bool shown) {
    canvasSizeControls->setHidden(!shown);
    // The rows move by a difference and not to fixed places, so doing this twice for one state
    // would shift them twice. sizeControlsShown_ starts out true, which matches the layout
    // makeBody() creates.
    if (shown == sizeControlsShown_) return;
    sizeControlsShown_ = shown;
    // Hiding gives -150 with the container's height: the page break row goes from y 190 to 40 and
    // a body 268 high becomes 118. Showing adds the same 150 back.
    const double dy = shown ? canvasSizeControls->frame().size.height : -canvasSizeControls->frame().size.height;
    for (kit::View* row : std::initializer_list<kit::View*>{showPageBreaks, zoomLabel, zoomPopUpButton, paddingLabel,
                                                             paddingTextField, voidLabel_, voidPercentageTextField}) {
        draw::Rect f = row->frame();
        f.origin.y += dy;
        row->setFrame(f);
    }
    kit::View* body = contentView();
    if (!body) return;
    // Worked out before the disclosure view is resized and applied after it, so the body ends at
    // its former height plus dy even if resizing the enclosing view has stretched it meanwhile.
    const draw::Size bodySize{body->frame().size.width, body->frame().size.height + dy};
    if (ZDDisclosableView* v = disclosableView()) {
        const bool open = isExpanded();
        draw::Size e = v->expandedSize();
        // The stored expanded height changes even while the pane is closed, so that it opens at
        // the right height later. The visible frame is changed just when the pane is open,
        // otherwise a closed pane would grow or shrink on screen.
        e.height += dy;
        v->setExpandedSize(e);
        if (open) v->setFrameSize({v->frame().size.width, v->frame().size.height + dy});
    }
    body->setFrameSize(bodySize);
    // Comes last, since the other panes can be placed correctly only once this one has its final
    // height.
    if (ZDContainingInspector* g = containingInspector()) g->layoutInspectorViews();
}

// ---- size

void ZDICanvasSize::setSize(kit::Object* sender) {
    auto* field = dynamic_cast<ZDPageUnitTextField*>(sender);
    if (!field) return;
    const std::string text = field->stringValue();
    if (text.empty() || text == UnitTextField::MixedValues) return update();
    const bool widthSent = field == widthField;
    const std::string one = fnd::localizedString("page"), many = fnd::localizedString("pages");
    // The localized words are looked up anywhere in the text. The plural is tested too because in
    // some languages it does not contain the singular.
    const bool namesPages = text.find(one) != std::string::npos || text.find(many) != std::string::npos;
    const double distance = namesPages ? 0 : field->doubleValue();
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The number is bare when strtod() read something and nothing but spaces follows, so "3 "
    // passes while "3 cm" and an empty parse do not.
    bool bareNumber = end != text.c_str();
    for (const char* p = end; bareNumber && p && *p; ++p) bareNumber = *p == ' ';
    // A bare whole number is a page count where the field counts pages or reads
    // no distance.
    const bool pageCount =
        bareNumber && std::floor(number) == number && number >= 1 && (distance == 0 || field->usePages());
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        um = m->undoManager();
        const draw::Rect r = m->finiteCanvasRect();
        // Growth is switched off for the typed side alone. Otherwise that size would still be one
        // derived from the graphics and not the one entered.
        const int bits = m->autosizingBehavior() & ~(widthSent ? WidthBits : HeightBits);
        if (m->canvasSizeIsMeasuredInPages() && (namesPages || pageCount)) {
            // Written as a negated comparison so that NaN, which strtod() accepts as text, is
            // refused along with 0 and negative numbers.
            if (!(number >= 1) || !std::isfinite(number)) {
                zdpane::beep();
                return update();
            }
            // The cap keeps the conversion to int in range, and a fraction is cut off: "2.5 pages"
            // gives 2 on a canvas measured in pages. The count for the other side is passed back
            // unchanged.
            const int count = int(std::min(number, 10000.0));
            m->setAutosizingBehavior(bits, um);
            if (widthSent)
                m->setHorizontalPages(count, m->verticalPages(), um);
            else
                m->setHorizontalPages(m->horizontalPages(), count, um);
            m->printInfoChanged();
            continue;
        }
        double w = r.width(), h = r.height();
        if (namesPages) {
            // Fractions are allowed here, because the canvas is not measured in pages: "1.5 pages"
            // on paper 600 wide gives a width of 900.
            if (!(number > 0) || !(number <= 1e10)) {
                zdpane::beep();
                return update();
            }
            (widthSent ? w : h) = number * (widthSent ? m->pageSize().width : m->pageSize().height);
        } else {
            if (!(distance > 0) || !std::isfinite(distance) || distance > 1e10) {
                zdpane::beep();
                return update();
            }
            (widthSent ? w : h) = distance;
        }
        m->setAutosizingBehavior(bits, um);
        // A distance need not be a whole number of pages, so page measurement is switched off
        // before the new size is set.
        if (m->canvasSizeIsMeasuredInPages()) m->setCanvasSizeIsMeasuredInPages(false, um);
        m->setCanvasSize({w, h}, um);
        m->printInfoChanged();
    }
    update();
    zdpane::nameUndo(*this, "Resize Canvas", um);
}

// Replaces the whole mask of each canvas, so directions not in bits are switched off. The undo
// manager kept for the name is that of the last model in the loop.
void ZDICanvasSize::setInspectedModelsResizingBehavior(int bits) {
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        m->setAutosizingBehavior(bits, um = m->undoManager());
        m->printInfoChanged();
    }
    zdpane::nameUndo(*this, "Size to Fit", um);
}

void ZDICanvasSize::sizeToFit(kit::Object* sender) {
    fromControl(sender);
    int bits = 0;
    // The mask comes from the state of all four arrows, so up and left pressed give ZDAutosizeUp |
    // ZDAutosizeLeft, and none pressed gives 0, no growth. This also lets
    // toggleAutosizeInAllDirections() pass through here after it has set the arrows itself.
    if (resizeUpwardsButton->state() == kit::ControlState::On) bits |= ZDAutosizeUp;
    if (resizeRightwardsButton->state() == kit::ControlState::On) bits |= ZDAutosizeRight;
    if (resizeDownwardsButton->state() == kit::ControlState::On) bits |= ZDAutosizeDown;
    if (resizeLeftwardsButton->state() == kit::ControlState::On) bits |= ZDAutosizeLeft;
    setInspectedModelsResizingBehavior(bits);
    update();
}

// Anything short of four pressed arrows turns into all four, and four pressed arrows turn into
// none. With just up pressed, the first click gives every direction and the second gives no
// growth. The states have to be set before sizeToFit(), which reads them.
void ZDICanvasSize::toggleAutosizeInAllDirections(kit::Object* sender) {
    kit::Button* all[] = {resizeUpwardsButton, resizeRightwardsButton, resizeDownwardsButton, resizeLeftwardsButton};
    bool allOn = true;
    for (kit::Button* b : all) allOn &= b->state() == kit::ControlState::On;
    for (kit::Button* b : all) b->setState(onOff(!allOn));
    sizeToFit(sender);
}

void ZDICanvasSize::canvasSizeIntegralPaperSizeButtonAction(kit::Object* sender) {
    fromControl(sender);
    const bool on = isOn(sender);
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        m->setCanvasSizeIsMeasuredInPages(on, um = m->undoManager());
        m->printInfoChanged();
    }
    zdpane::nameUndo(*this, "Canvas fits Paper", um);
    // Needed because the width and height fields may have to switch between page counts and
    // distances, and the padding row may have to appear or go.
    update();
}

void ZDICanvasSize::printOnOnePageButtonAction(kit::Object* sender) {
    fromControl(sender);
    const bool on = isOn(sender);
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) m->setPrintCanvasOnOnePage(on, um = m->undoManager());
    zdpane::nameUndo(*this, "Page Printing", um);
}

void ZDICanvasSize::setOrientation(kit::Object* sender) {
    fromControl(sender);
    kit::MenuItem* item = orientationPopUpButton->selectedItem();
    if (!item) return;
    bool changed = false;
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        // Canvases that already have the orientation are skipped, and the undo step is named only
        // if one was changed, so choosing the current item again leaves undo untouched.
        if (m->pageOrientation() == int(item->tag())) continue;
        changed = true;
        m->setPageOrientation(int(item->tag()), um = m->undoManager());
        m->printInfoChanged();
    }
    if (changed) zdpane::nameUndo(*this, "Orientation", um);
}

void ZDICanvasSize::setBaseZoom(kit::Object* sender) {
    fromControl(sender);
    kit::MenuItem* item = zoomPopUpButton->selectedItem();
    if (!item) return;
    bool changed = false;
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        // Follows the same rule as setOrientation(): no change, no undo name. The tag, 0 for
        // screen points and 1 for paper size, is stored as it is.
        if (m->zoomWYSIWYG() == int(item->tag())) continue;
        changed = true;
        m->setZoomWYSIWYG(int(item->tag()), um = m->undoManager());
    }
    if (changed) zdpane::nameUndo(*this, "Zoom Basis", um);
}

// The text is parsed with strtod(), which stops at the percent sign that update() appends, so
// "25%" is stored as 0.25. Values above 100 become 1.0. Text without a number and negative values
// are dropped, and update() puts the model's value back.
void ZDICanvasSize::setVoidPercentage(kit::Object*) {
    ZDModel* m = zdpane::writableCurrentModel(*this);
    const std::string text = voidPercentageTextField->stringValue();
    if (!m || text.empty() || text == UnitTextField::MixedValues) return update();
    char* end = nullptr;
    const double percent = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(percent) || percent < 0) return update();
    m->setVisibleVoidAsAPercentageOfViewportSize(std::min(percent, 100.0) / 100, m->undoManager());
    m->postModelChangeNotification();
}

void ZDICanvasSize::showPageBreaksAction(kit::Object* sender) {
    ZDModel* m = zdpane::writableCurrentModel(*this);
    if (!m || !m->portfolio()) return;
    // Page break display belongs to the portfolio, not to the single canvas, though the change is
    // recorded with the undo manager of the current model.
    m->portfolio()->setPageBreaksVisible(isOn(sender), m->undoManager());
}

void ZDICanvasSize::setCanvasSizingModeAction(kit::Object*) {
    ZDModel* m = zdpane::writableCurrentModel(*this);
    if (!m) return;
    const long tag = canvasSizingMode->tagForSegment(canvasSizingMode->selectedSegment());
    m->setCanvasSizingMode(tag == 2 ? 2 : tag == 1 ? 1 : 0, m->undoManager());
    // A new mode changes which rows are visible and how high the pane is, and update() does this
    // through showSizeControls().
    update();
}

void ZDICanvasSize::setPaddingAction(kit::Object*) {
    ZDModel* m = zdpane::writableCurrentModel(*this);
    const std::string text = paddingTextField->stringValue();
    if (!m || text.empty()) return update();
    const double points = paddingTextField->doubleValue();
    // Refuses NaN as well as negative and infinite values, and update() then restores the model's
    // margin.
    if (!(points >= 0) || !std::isfinite(points)) return update();
    // The margin is a whole number of points, so 12.6 is stored as 13. The limit of a million is
    // applied before rounding so that the result fits an int.
    m->setAutosizingMargin(int(std::lround(std::min(points, 1e6))), m->undoManager());
}
