/*
 * Aligns, spaces, distributes and snaps the selected graphics of the inspected canvas. Most
 * actions first offer a menu command to the graphic view that shows this canvas; when there is
 * none, or Option is held, they do the work themselves through AlignHelper or the grid functions.
 * One flag shared by all panes chooses between the selection and the canvas as reference, and it
 * governs which buttons are enabled, their pictures and the commands sent. The layout builder at
 * the end must fill the control pointers before awakeFromNib and update can use them.
 */
#include "inspectors.subproj/object/ZDIAlign.h"

#include <any>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGridFitting.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "draw/Context.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/AlignHelper.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDPaneBody.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/Event.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/SegmentedControl.h"
#include "kit/Window.h"

namespace {
// Shared by all alignment panes of the process and not stored in a document; false means that
// objects align to one another.
bool alignToCanvasFlag = false;

// Pictures of the align and distribute buttons: bars standing on a guide
// line (dashed for the canvas's edge).
void drawAlign(draw::Context& c, const draw::Rect& r, bool column, int where, bool canvas, bool distribute) {
    const draw::Color ink = draw::Color::blackColor();
    const double x0 = r.origin.x, y0 = r.origin.y, w = r.size.width, h = r.size.height;
    if (distribute) {
        // Three bars at equal steps; where plays no part. In an 18 by 18 picture they start at 2,
        // 8 and 14 and are 2 thick, which leaves a margin of 2 at both ends.
        for (int i = 0; i < 3; ++i) {
            if (column) c.fillRect({x0 + 4, y0 + 2 + i * (h - 6) / 2, w - 8, 2}, ink);
            else c.fillRect({x0 + 2 + i * (w - 6) / 2, y0 + 4, 2, h - 8}, ink);
        }
        if (canvas) c.fillRect(column ? draw::Rect{x0, y0, 1, h} : draw::Rect{x0, y0, w, 1}, ink);
        return;
    }
    const double f = where == 0 ? 0 : where == 1 ? 0.5 : 1;
    if (column) {
        // Bars of different widths meeting at the left, centre or right.
        const double gx = x0 + 2 + (w - 4) * f;
        // The guide is centred on gx, which is 2, 9 or 16 at width 18.
        c.fillRect({gx - 0.5, y0 + 1, 1, h - 2}, ink);
        const double widths[] = {w * 0.6, w * 0.35};
        for (int i = 0; i < 2; ++i) {
            const double bw = widths[i];
            // The bar starts at the guide, is centred on it or ends at it. At width 18 the longer
            // bar is 10.8 wide and starts at 2, 3.6 or 5.2.
            const double bx = where == 0 ? gx : where == 1 ? gx - bw / 2 : gx - bw;
            c.fillRect({bx, y0 + 3 + i * (h / 2 - 1), bw, h / 2 - 4}, ink);
        }
    } else {
        // y up in the drawing: the top edge is at the top of the picture.
        const double gy = y0 + h - 2 - (h - 4) * f;
        c.fillRect({x0 + 1, gy - 0.5, w - 2, 1}, ink);
        const double heights[] = {h * 0.6, h * 0.35};
        for (int i = 0; i < 2; ++i) {
            const double bh = heights[i];
            // With y up, the bars hang below the top guide, are centred on the middle one or stand
            // on the bottom one. At height 18 the guide is at 16, 9 or 2, and the taller bar
            // starts at 5.2, 3.6 or 2.
            const double by = where == 0 ? gy - bh : where == 1 ? gy - bh / 2 : gy;
            c.fillRect({x0 + 3 + i * (w / 2 - 1), by, w / 2 - 4, bh}, ink);
        }
    }
    // The comma keeps both fills under the one condition.
    if (canvas) c.fillRect({x0, y0, w, 1}, ink), c.fillRect({x0, y0 + h - 1, w, 1}, ink);
}

// Called at each tooltip update; after the first call it returns at once.
void registerAlignImages() {
    static bool done = false;
    if (done) return;
    done = true;
    struct Picture {
        const char* name;
        bool column;
        int where;
        bool canvas, distribute;
    } pictures[] = {
        {"alignColumnLeftTemplate", true, 0, false, false},     {"alignColumnCenterTemplate", true, 1, false, false},
        {"alignColumnRightTemplate", true, 2, false, false},    {"alignRowTopTemplate", false, 0, false, false},
        {"alignRowCenterTemplate", false, 1, false, false},     {"alignRowBottomTemplate", false, 2, false, false},
        {"alignCanvasColumnLeftTemplate", true, 0, true, false}, {"alignCanvasColumnCenterTemplate", true, 1, true, false},
        {"alignCanvasColumnRightTemplate", true, 2, true, false}, {"alignCanvasRowTopTemplate", false, 0, true, false},
        {"alignCanvasRowCenterTemplate", false, 1, true, false}, {"alignCanvasRowBottomTemplate", false, 2, true, false},
        {"distributeColumnTemplate", true, 0, false, true},     {"distributeRowTemplate", false, 0, false, true},
        {"distributeCanvasColumnTemplate", true, 0, true, true}, {"distributeCanvasRowTemplate", false, 0, true, true},
    };
    for (const Picture& p : pictures) {
        // The entry is captured by copy: the array is local to this function, and the picture may
        // be drawn after it has returned.
        auto image = kit::Image::fromDrawing(p.name, {18, 18}, [p](draw::Context& c, const draw::Rect& r) {
            drawAlign(c, r, p.column, p.where, p.canvas, p.distribute);
        });
        image->setTemplate(true);
        kit::ImageRegistry::shared().registerImage(image);
    }
}
}  // namespace

bool ZDIAlign::alignsToCanvas() { return alignToCanvasFlag; }
// Sets the flag alone; a pane that is already showing follows at its next update.
void ZDIAlign::setAlignsToCanvas(bool on) { alignToCanvasFlag = on; }

// The filter names the same set of graphics that update and the actions read, the selection
// without the contents of groups.
ZDIAlign::ZDIAlign(const fnd::Value& d) : ZDDisclosableInspector(d) {
    setInspectorType(GraphicPane);
    setGraphicInspectorFilter(SelectedGraphicsWithoutGroupContents);
}

// A "label" string in the pane's dictionary wins over the built-in title.
std::string ZDIAlign::displayName() const {
    return dictionary()["label"].isString() ? dictionary()["label"].stringValue() : std::string("Alignment");
}

// Built once and shared by all instances. The keys have to match the strings given to the buttons,
// fields and menu items, since these are tied to the methods by name alone.
const kit::ActionTable& ZDIAlign::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDIAlign>(
        kit::Responder::actionTable(),
        {{"columnSpacingFieldAction:", &ZDIAlign::columnSpacingFieldAction},
         {"rowSpacingFieldAction:", &ZDIAlign::rowSpacingFieldAction},
         {"makeColumn:", &ZDIAlign::makeColumn},
         {"makeRow:", &ZDIAlign::makeRow},
         {"spaceColumn:", &ZDIAlign::spaceColumn},
         {"spaceRow:", &ZDIAlign::spaceRow},
         {"distributeColumn:", &ZDIAlign::distributeColumn},
         {"distributeRow:", &ZDIAlign::distributeRow},
         {"alignColumn:", &ZDIAlign::alignColumn},
         {"alignRow:", &ZDIAlign::alignRow},
         {"alignToGrid:", &ZDIAlign::alignToGrid},
         {"alignCenterToGrid:", &ZDIAlign::alignCenterToGrid},
         {"pageOrCanvasAction:", &ZDIAlign::pageOrCanvasAction},
         {"alignWithOtherReference:", &ZDIAlign::alignWithOtherReference}});
    return table;
}

void ZDIAlign::awakeFromNib() {
    for (UnitTextField* f : {columnSpacingField, rowSpacingField}) {
        // A layout may leave a field out.
        if (!f) continue;
        // Negative gaps let neighbours overlap and zero lets them touch, so both must be accepted.
        f->allowNegativeNumbers(true);
        f->allowZero(true);
        f->setUsePartialDecrements(false);
    }
    installAlignButtonMenus();
}

namespace {
constexpr const char* OtherReferenceAction = "alignWithOtherReference:";
}  // namespace

void ZDIAlign::installAlignButtonMenus() {
    // A right-click reaches the Option-click form where the window manager takes Alt-clicks.
    for (kit::Button* b : {alignColumnLeftButton, alignColumnCenterButton, alignColumnRightButton, alignRowTopButton,
                           alignRowCenterButton, alignRowBottomButton}) {
        if (!b) continue;
        auto menu = std::make_shared<kit::Menu>();
        auto item = menu->addItem(fnd::localizedString("Align to Farthest Object"), kit::Selector(OtherReferenceAction));
        item->setTarget(this);
        // The button travels with the item, because the item's action needs the button's tag and
        // direction. It is stored as exactly kit::Button*, the type the later casts ask for;
        // another pointer type would make them yield null.
        item->setRepresentedObject(b);
        b->setMenu(std::move(menu));
    }
}

// Renames the item each time it is validated, so the title given at installation is just a start.
bool ZDIAlign::validateMenuItem(kit::MenuItem& item) {
    if (item.action() != kit::Selector(OtherReferenceAction)) return kit::Responder::validateMenuItem(item);
    // Named after the reference the preference does not name: the one an Option-click uses.
    const bool bySelectionNormally = alignHelper()->alignBehavior() == 1;
    item.setTitle(fnd::localizedString(bySelectionNormally ? "Align to First Selected Object" : "Align to Farthest Object"));
    // The pointer form of the cast gives null for an item without a button instead of throwing, so
    // both the cast's result and the stored pointer are tested. The item is disabled while
    // aligning to the canvas, where no object serves as reference.
    auto* const* button = std::any_cast<kit::Button*>(&item.representedObject());
    return !alignToCanvasFlag && button && *button;
}

void ZDIAlign::alignWithOtherReference(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    auto* const* button = item ? std::any_cast<kit::Button*>(&item->representedObject()) : nullptr;
    if (!button || !*button || alignToCanvasFlag) return;
    // The direction follows from which button the menu belongs to: one of the three column
    // buttons, or else a row button.
    const bool column = *button == alignColumnLeftButton || *button == alignColumnCenterButton || *button == alignColumnRightButton;
    // While this is set, optionHeld answers true: sendMenuCommand then declines and alignHelper
    // sets the option flag, as for a real Option-click. It has to be cleared afterwards, or later
    // plain clicks would use the other reference too.
    forceOption_ = true;
    // The button is passed on and not the menu item, because alignLine needs a control and its
    // tag.
    alignLine(*button, column);
    forceOption_ = false;
}

bool ZDIAlign::optionHeld() const {
    if (forceOption_) return true;
    // There may be no current event, for example when an action is called from code; that counts
    // as Option not held.
    const kit::Event* e = kit::Application::shared().currentEvent();
    return e && e->has(kit::EventModifierFlags::Option);
}

// Returns a new helper for each use, so an option flag set for one action does not carry over to
// the next.
std::unique_ptr<AlignHelper> ZDIAlign::alignHelper() const {
    auto helper = AlignHelper::alignHelper();
    if (optionHeld()) helper->setOptionFlag(true);
    return helper;
}

// The window's view can show another canvas than the inspected one, and a command sent to it would
// then change the wrong graphics. Null sends the callers to their own way of doing the work.
GraphicView* ZDIAlign::graphicView() const {
    ZDDocumentWindow* own = ownDocumentWindow();
    GraphicView* gv = own ? own->graphicView() : nullptr;
    ZDContainingInspector* g = containingInspector();
    // Only the view that shows the inspected canvas.
    return gv && g && gv->graphModel() == g->graphModel() ? gv : nullptr;
}

// False means that the command was not carried out and the caller must do the work. With Option
// held it declines at once, because the option flag is set on the helper that the caller then
// uses.
bool ZDIAlign::sendMenuCommand(const char* selector, kit::Object* sender) {
    if (optionHeld()) return false;
    GraphicView* gv = graphicView();
    return gv && gv->tryToPerform(kit::Selector(selector), sender);
}

// The common way to the helper when no menu command is used. The align actions pass spacing 0, the
// make and space actions 1 and the distribute actions 2; the actions that choose no alignment pass
// -1. The canvas's undo manager goes along so that the change can be undone. Without a canvas
// nothing happens.
void ZDIAlign::line(bool column, int alignment, int spacing, bool toPage) {
    ZDContainingInspector* g = containingInspector();
    ZDModel* canvas = g ? g->graphModel() : nullptr;
    if (!canvas) return;
    const auto& graphics = g->selectedGraphicsWithoutGroupContents();
    auto helper = alignHelper();
    if (column) helper->makeColumn(alignment, spacing, graphics, canvas, toPage, canvas->undoManager());
    else helper->makeRow(alignment, spacing, graphics, canvas, toPage, canvas->undoManager());
}

// ---- display

void ZDIAlign::update() {
    // This button stands for the whole layout: while it is null, the controls have not been built.
    if (!alignColumnLeftButton) return;
    ZDContainingInspector* g = containingInspector();
    ZDModel* canvas = g ? g->graphModel() : nullptr;
    bool align = false, distribute = false, grid = false;
    // A canvas without a portfolio counts as writable.
    const bool readOnly = canvas && canvas->portfolio() && canvas->portfolio()->readOnly();
    // Without a canvas, or with a read-only one, the three flags stay false and the loops below
    // disable the buttons.
    if (canvas && !readOnly) {
        const auto& graphics = g->selectedGraphicsWithoutGroupContents();
        std::size_t n = AlignHelper::alignableGraphics(graphics).size();
        // One locked graphic is the fixed reference the others align to.
        if (!alignToCanvasFlag && AlignHelper::lockedGraphics(graphics).size() == 1) ++n;
        // Objects need a partner to align with, and at least one between the outer two to be
        // distributed; against the canvas a single object is enough for either.
        align = alignToCanvasFlag ? n > 0 : n > 1;
        distribute = alignToCanvasFlag ? n > 0 : n > 2;
        grid = n > 0;
        updateButtonTooltips();
        for (UnitTextField* f : {columnSpacingField, rowSpacingField}) {
            if (!f) continue;
            // The scale is set before the value, so that the value is entered under the canvas's
            // current scale.
            f->setScale(canvas->displayScale());
            // An update can come while the user is typing; writing the stored gap then would wipe
            // out the entry.
            if (!f->hasUncommittedEdits())
                f->setDoubleValue(f == columnSpacingField ? canvas->spaceBetweenObjectsInColumn() : canvas->spaceBetweenObjectsInRow());
            f->setEnabled(true);
        }
        if (pageOrCanvasAlignSegmentedControl) pageOrCanvasAlignSegmentedControl->setSelectedSegment(alignToCanvasFlag ? 1 : 0);
    }
    for (kit::Button* b : {makeRowButton, makeColumnButton, alignColumnLeftButton, alignColumnCenterButton,
                           alignColumnRightButton, alignRowTopButton, alignRowCenterButton, alignRowBottomButton})
        if (b) b->setEnabled(align);
    for (kit::Button* b : {distributeColumnButton, distributeRowButton})
        if (b) b->setEnabled(distribute);
    for (kit::Button* b : {snapToGridButton, snapToCenterOfGridButton})
        if (b) b->setEnabled(grid);
    // Left enabled even without a canvas, because the choice belongs to the panes and not to a
    // document.
    if (pageOrCanvasAlignSegmentedControl) pageOrCanvasAlignSegmentedControl->setEnabled(true);
}

// The name of the picture last given to the button; empty before the first tooltip update and for
// buttons that have no picture of this kind.
std::string ZDIAlign::imageNameOf(const kit::Button* button) const {
    for (const auto& [b, name] : imageNames_)
        if (b == button) return name;
    return {};
}

void ZDIAlign::updateButtonTooltips() {
    // The pictures have to be registered before they are fetched by name below.
    registerAlignImages();
    struct Entry {
        kit::Button* button;
        const char *canvasImage, *canvasTip, *image, *tip;
    } entries[] = {
        {distributeColumnButton, "distributeCanvasColumnTemplate", "Spread vertically on the canvas", "distributeColumnTemplate",
         "Spread evenly between the top and bottom objects"},
        {distributeRowButton, "distributeCanvasRowTemplate", "Spread horizontally on the canvas", "distributeRowTemplate",
         "Spread evenly between the left and right objects"},
        {alignRowTopButton, "alignCanvasRowTopTemplate", "Align to the top of the canvas", "alignRowTopTemplate", "Align top edges"},
        {alignRowCenterButton, "alignCanvasRowCenterTemplate", "Align to Canvas Vertical Center", "alignRowCenterTemplate",
         "Align centers horizontally"},
        {alignRowBottomButton, "alignCanvasRowBottomTemplate", "Align to the bottom of the canvas", "alignRowBottomTemplate",
         "Align bottom edges"},
        {alignColumnLeftButton, "alignCanvasColumnLeftTemplate", "Align to the left of the canvas", "alignColumnLeftTemplate",
         "Align left edges"},
        {alignColumnCenterButton, "alignCanvasColumnCenterTemplate", "Align to Canvas Horizontal Center",
         "alignColumnCenterTemplate", "Align centers vertically"},
        {alignColumnRightButton, "alignCanvasColumnRightTemplate", "Align to the right of the canvas", "alignColumnRightTemplate",
         "Align right edges"},
    };
    // The list is rebuilt from scratch. Old entries left in front would win in imageNameOf, which
    // returns the first match.
    imageNames_.clear();
    for (const Entry& e : entries) {
        if (!e.button) continue;
        // Picture and tip switch together with the reference, so the same button shows what it
        // will do now.
        const char* image = alignToCanvasFlag ? e.canvasImage : e.image;
        e.button->setImage(paneTemplateImage(image, {18, 18}));
        e.button->setToolTip(alignToCanvasFlag ? e.canvasTip : e.tip);
        imageNames_.emplace_back(e.button, image);
    }
}

// ---- actions

void ZDIAlign::columnSpacingFieldAction(kit::Object*) {
    ZDContainingInspector* g = containingInspector();
    ZDModel* canvas = g ? g->graphModel() : nullptr;
    // The mixed-values text is not a number and must not be stored as a gap. Without a canvas or a
    // field there is likewise nothing to store.
    if (!canvas || !columnSpacingField || columnSpacingField->stringValue() == UnitTextField::MixedValues) return;
    canvas->setSpaceBetweenObjectsInColumn(columnSpacingField->doubleValue(), canvas->undoManager());
}

void ZDIAlign::rowSpacingFieldAction(kit::Object*) {
    ZDContainingInspector* g = containingInspector();
    ZDModel* canvas = g ? g->graphModel() : nullptr;
    // As for the column gap, the mixed-values text is kept out of the canvas.
    if (!canvas || !rowSpacingField || rowSpacingField->stringValue() == UnitTextField::MixedValues) return;
    canvas->setSpaceBetweenObjectsInRow(rowSpacingField->doubleValue(), canvas->undoManager());
}

void ZDIAlign::makeColumn(kit::Object* sender) {
    // A gap still standing in the field is stored first. It is not handed to the helper as an
    // argument, so it must be on the canvas before line runs.
    columnSpacingFieldAction(sender);
    ZDContainingInspector* g = containingInspector();
    // Uses the alignment last stored by alignLine, so objects stacked in a column line up as the
    // user last chose. It goes straight to line, with no menu command tried.
    if (ZDModel* canvas = g ? g->graphModel() : nullptr) line(true, canvas->columnAlignment(), 1, alignToCanvasFlag);
}

void ZDIAlign::makeRow(kit::Object* sender) {
    // The row gap is stored first for the same reason as in makeColumn.
    rowSpacingFieldAction(sender);
    ZDContainingInspector* g = containingInspector();
    if (ZDModel* canvas = g ? g->graphModel() : nullptr) line(false, canvas->rowAlignment(), 1, alignToCanvasFlag);
}

void ZDIAlign::spaceColumn(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    columnSpacingFieldAction(sender);
    // The final false keeps the canvas out of it: this spacing works among the objects whatever
    // the reference flag says.
    if (!sendMenuCommand("offsetVertically:", sender)) line(true, -1, 1, false);
}

void ZDIAlign::spaceRow(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    rowSpacingFieldAction(sender);
    // The horizontal counterpart, again without regard to the canvas flag.
    if (!sendMenuCommand("offsetHorizontally:", sender)) line(false, -1, 1, false);
}

void ZDIAlign::distributeColumn(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    // With the canvas as reference the menu command is not tried and the helper gets the flag.
    // Otherwise the helper steps in just when the command was not carried out.
    if (alignToCanvasFlag || !sendMenuCommand("spreadColumn:", sender)) line(true, -1, 2, alignToCanvasFlag);
}

void ZDIAlign::distributeRow(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    if (alignToCanvasFlag || !sendMenuCommand("spreadRow:", sender)) line(false, -1, 2, alignToCanvasFlag);
}

void ZDIAlign::alignColumn(kit::Object* sender) { alignLine(sender, true); }

void ZDIAlign::alignRow(kit::Object* sender) { alignLine(sender, false); }

// Serves the six align buttons and their context menu. It stores the choice on the canvas, where
// makeColumn and makeRow find it later, and then moves the graphics.
void ZDIAlign::alignLine(kit::Object* sender, bool column) {
    auto* control = dynamic_cast<kit::Control*>(sender);
    updateKeyWindowAndFirstResponder(control);
    ZDContainingInspector* g = containingInspector();
    ZDModel* canvas = g ? g->graphModel() : nullptr;
    if (!canvas || !control) return;
    const int tag = int(control->tag());
    // The tag is used as an index into tables of three and is stored on the canvas, so other
    // values are turned away before either happens.
    if (tag < 0 || tag > 2) return;
    // Has to be worked out before the setter below, after which the old alignment is gone.
    const bool changed = (column ? canvas->columnAlignment() : canvas->rowAlignment()) != tag;
    if (column) canvas->setColumnAlignment(tag, canvas->undoManager());
    else canvas->setRowAlignment(tag, canvas->undoManager());
    static const char* const columnSelection[] = {"alignLeftEdges:", "alignVerticalCenters:", "alignRightEdges:"};
    static const char* const columnCanvas[] = {"alignLeftEdgeToCanvas:", "alignVerticalCentersToCanvas:",
                                               "alignRightEdgeToCanvas:"};
    static const char* const rowSelection[] = {"alignTopEdges:", "alignHorizontalCenters:", "alignBottomEdges:"};
    static const char* const rowCanvas[] = {"alignTopEdgeToCanvas:", "alignHorizontalCentersToCanvas:",
                                            "alignBottomEdgeToCanvas:"};
    // The tag picks the command from the table for the direction and reference: column, canvas and
    // tag 2 give "alignRightEdgeToCanvas:".
    const char* const* commands = column ? (alignToCanvasFlag ? columnCanvas : columnSelection)
                                         : (alignToCanvasFlag ? rowCanvas : rowSelection);
    // The fallback passes spacing 0, so the objects are lined up without a change to their gaps.
    if (!sendMenuCommand(commands[tag], sender))
        line(column, column ? canvas->columnAlignment() : canvas->rowAlignment(), 0, alignToCanvasFlag);
    // The stored alignment changed though nothing moved: the step still has its name.
    fnd::UndoManager* um = canvas->undoManager();
    // A name needs an open undo group to attach to; with none open, or with the alignment
    // unchanged, the naming is skipped.
    if (changed && um && um->groupingLevel() > 0) um->setActionName(undoString(column ? "Align Column" : "Align Row"));
}

void ZDIAlign::alignToGrid(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    // The view's own command is preferred; the direct call below covers a held Option key and a
    // canvas that the window's view does not show.
    if (sendMenuCommand("alignEdgeToGrid:", sender)) return;
    ZDContainingInspector* g = containingInspector();
    if (ZDModel* canvas = g ? g->graphModel() : nullptr)
        adjustGraphicsToGrid(*canvas, g->selectedGraphicsWithoutGroupContents(), true, false, canvas->undoManager());
}

void ZDIAlign::alignCenterToGrid(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    // The command has the same name as this pane's action, but it is addressed to the graphic view
    // and so does not lead back here.
    if (sendMenuCommand("alignCenterToGrid:", sender)) return;
    ZDContainingInspector* g = containingInspector();
    if (ZDModel* canvas = g ? g->graphModel() : nullptr)
        centerGraphicsOnGrid(*canvas, g->selectedGraphicsWithoutGroupContents(), canvas->undoManager());
}

void ZDIAlign::pageOrCanvasAction(kit::Object* sender) {
    // Segment 1 is "Canvas". A sender of another kind leaves the flag as it is, though the update
    // still runs.
    if (auto* seg = dynamic_cast<kit::SegmentedControl*>(sender)) alignToCanvasFlag = seg->selectedSegment() == 1;
    // The flag changes the counts needed to enable the buttons as well as their pictures and tips,
    // so the pane is brought up to date at once.
    runUpdate();
}

// ---- the nib "Align-6"

void registerAlignmentNibs() {
    ZDDisclosableInspector::registerNib("Align-6", [](ZDDisclosableInspector& owner) {
        // An owner of another class makes the reference cast throw.
        auto& pane = dynamic_cast<ZDIAlign&>(owner);
        auto body = std::make_unique<ZDPaneBody>(draw::Rect{0, 0, 296, 132});
        // Makes a button owned by the body and returns a plain pointer for the pane to keep. For
        // the align buttons the tag is the alignment that alignLine reads.
        auto button = [&](draw::Rect r, const char* title, const char* action, long tag, const char* tip) {
            auto* b = static_cast<kit::Button*>(body->addSubview(std::make_unique<kit::Button>(r, title)));
            b->setTarget(&pane);
            b->setAction(kit::Selector(action));
            b->setTag(tag);
            if (tip) b->setToolTip(tip);
            return b;
        };
        auto* seg = static_cast<kit::SegmentedControl*>(body->addSubview(std::make_unique<kit::SegmentedControl>(draw::Rect{8, 8, 280, 24}, 2)));
        // The order of the labels carries meaning: pageOrCanvasAction takes segment 1 for the
        // canvas.
        seg->setLabel("Selection", 0);
        seg->setLabel("Canvas", 1);
        seg->setTarget(&pane);
        seg->setAction(kit::Selector("pageOrCanvasAction:"));
        pane.pageOrCanvasAlignSegmentedControl = seg;
        // The distance from one picture button to the next, 30 wide plus a gap of 4. The column
        // group starts at 8, 42, 76 and 110 and ends at 140, clear of the row group at 150.
        const double s = 34;
        // The picture buttons start without title and tip; updateButtonTooltips supplies picture
        // and tip at the first update with a writable canvas, according to the reference.
        pane.alignColumnLeftButton = button({8, 40, 30, 28}, "", "alignColumn:", 0, nullptr);
        pane.alignColumnCenterButton = button({8 + s, 40, 30, 28}, "", "alignColumn:", 1, nullptr);
        pane.alignColumnRightButton = button({8 + 2 * s, 40, 30, 28}, "", "alignColumn:", 2, nullptr);
        pane.distributeColumnButton = button({8 + 3 * s, 40, 30, 28}, "", "distributeColumn:", 0, nullptr);
        pane.alignRowTopButton = button({150, 40, 30, 28}, "", "alignRow:", 0, nullptr);
        pane.alignRowCenterButton = button({150 + s, 40, 30, 28}, "", "alignRow:", 1, nullptr);
        pane.alignRowBottomButton = button({150 + 2 * s, 40, 30, 28}, "", "alignRow:", 2, nullptr);
        pane.distributeRowButton = button({150 + 3 * s, 40, 30, 28}, "", "distributeRow:", 0, nullptr);
        pane.makeColumnButton = button({8, 74, 70, 24}, "Column", "makeColumn:", 0, "Stack in a column with the gap");
        auto* col = static_cast<UnitTextField*>(body->addSubview(std::make_unique<UnitTextField>(draw::Rect{80, 75, 62, 22})));
        col->setTarget(&pane);
        col->setAction(kit::Selector("columnSpacingFieldAction:"));
        col->setToolTip("Space between objects in a column");
        pane.columnSpacingField = col;
        pane.makeRowButton = button({150, 74, 70, 24}, "Row", "makeRow:", 0, "Place in a row with the gap");
        auto* row = static_cast<UnitTextField*>(body->addSubview(std::make_unique<UnitTextField>(draw::Rect{222, 75, 62, 22})));
        row->setTarget(&pane);
        row->setAction(kit::Selector("rowSpacingFieldAction:"));
        row->setToolTip("Space between objects in a row");
        pane.rowSpacingField = row;
        pane.snapToGridButton = button({8, 104, 134, 24}, "Snap to Grid", "alignToGrid:", 0, "Snap the edges to the grid");
        pane.snapToCenterOfGridButton =
            button({150, 104, 134, 24}, "Center on Grid", "alignCenterToGrid:", 0, "Center on the grid points");
        // Comes after the pointers are set: it configures the two gap fields and gives the align
        // buttons their menus, and it skips those that are null.
        pane.awakeFromNib();
        return body;
    });
}
