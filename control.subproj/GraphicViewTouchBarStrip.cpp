/*
 * Shows a canvas view's touch bar items as a row of controls inside the document window.
 * touchBar() makes the bar lazily for the current canvas and rebuilds it when the canvas changes;
 * its change callback runs reload(), which borrows the items' views, places them in an HFillView
 * and hands them back before the next rebuild. An open popover replaces the row's content until it
 * is dismissed. Visibility and the user's chosen items live in the user defaults, and a shared
 * notification tells the strips to read them again. The customization sheet at the end writes that
 * choice.
 */
#include "control.subproj/GraphicViewTouchBarStrip.h"

#include <algorithm>

#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "helpers.subproj/GraphicViewTouchBar.h"
#include "inspectors.subproj/controls/HFillView.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/TouchBarItems.h"
#include "kit/Window.h"

namespace {

// Posted in two forms: bare when the strip is turned on or off, and with "customized" set to true
// after the sheet stored or removed a choice.
constexpr const char* ShownDidChangeNotification = "ZDTouchBarShownDidChange";
constexpr double ItemHeight = 30;

// A stretching space of the row.
class FlexibleSpace : public kit::View {
public:
    // Starts one point wide, matching the one point reload() reserves for it. The width-sizable
    // mask is what sets it apart from hosted items, which have flexible margins but a fixed width.
    FlexibleSpace() : kit::View(draw::Rect{0, 2, 1, ItemHeight}) {
        setAutoresizingMask(WidthSizable | HFillView::MinXMargin | HFillView::MaxXMargin);
    }
};

}  // namespace

// The key is built here for both the reader in installCustomizationStore() and the writer in
// customizeStrip(); the two must agree or a saved choice is not found.
std::string GraphicViewTouchBarStrip::customizationKey(const std::string& customizationIdentifier) {
    return "ZDTouchBarItems " + customizationIdentifier;
}

void GraphicViewTouchBarStrip::installCustomizationStore() {
    kit::TouchBar::setCustomizationStore([](const std::string& id) -> std::optional<std::vector<std::string>> {
        const fnd::Value chosen = fnd::UserDefaults::standardUserDefaults().objectForKey(customizationKey(id));
        // No stored array means no choice was made, which is answered differently from a stored
        // empty array: that one returns an empty list, the result of unticking every item. Entries
        // that are not strings are dropped.
        if (!chosen.isArray()) return std::nullopt;
        std::vector<std::string> ids;
        for (const fnd::Value& v : chosen.arrayValue())
            if (v.isString()) ids.push_back(v.stringValue());
        return ids;
    });
}

void GraphicViewTouchBarStrip::install() {
    installCustomizationStore();
    // The 600 point width is only a starting value; the strip's width-sizable mask lets its parent
    // stretch it.
    ZDTouchBarStrip::setMaker([](DravelWindowController& controller) -> std::unique_ptr<ZDTouchBarStrip> {
        return std::make_unique<GraphicViewTouchBarStrip>(draw::Rect{0, 0, 600, ZDTouchBarStrip::Height}, &controller);
    });
}

bool GraphicViewTouchBarStrip::isTouchBarShown() {
    return fnd::UserDefaults::standardUserDefaults().boolForKey(ShowTouchBarKey);
}

void GraphicViewTouchBarStrip::setTouchBarShown(bool on) {
    // The default is written before the post because observers take the new state from the
    // defaults, not from the notification.
    fnd::UserDefaults::standardUserDefaults().setBool(ShowTouchBarKey, on);
    fnd::NotificationCenter::defaultCenter().post(ShownDidChangeNotification);
}

GraphicViewTouchBarStrip::GraphicViewTouchBarStrip(const draw::Rect& frame, DravelWindowController* controller)
    : ZDTouchBarStrip(frame), controller_(controller) {
    setAutoresizingMask(WidthSizable);
    auto row = std::make_unique<HFillView>(draw::Rect{0, 0, frame.size.width, frame.size.height});
    row->setAutoresizingMask(WidthSizable | HeightSizable);
    row_ = addSubview(std::move(row));
    fnd::NotificationCenter& centre = fnd::NotificationCenter::defaultCenter();
    // followShownSetting() returns early when visibility is unchanged, as it is after a
    // customization, so the items need their own refresh here. A hidden strip skips it and catches
    // up when it is shown.
    centre.addObserver(this, ShownDidChangeNotification, nullptr, [this](const fnd::Notification& n) {
        followShownSetting();
        if (n.info("customized").boolValue(false) && !isHidden()) windowSelectionDidChange();
    });
    centre.addObserver(this, fnd::UndoManagerDidCloseUndoGroupNotification, nullptr, [this](const fnd::Notification& n) {
        // Testing touchBar_ first means an undo group never causes a bar to be made. The
        // comparison with the canvas's own undo manager filters out groups closed in other
        // documents.
        GraphicView* gv = touchBar_ ? canvasView() : nullptr;
        if (!gv || !n.object || n.object != gv->undoManager()) return;
        // A selection made in the group comes first: the bar refreshes for it.
        if (controller_ && !isHidden()) controller_->inspectorCoordinator().updateTouchBarStripForSelection();
        // The bar is tested again because the coordinator call above runs outside code in between.
        // This update also reaches a bar whose strip is hidden.
        if (touchBar_) touchBar_->updateTouchBarForUndoGroupClose();
    });
    setHidden(!isTouchBarShown());
}

// For a strip without a window controller: canvasView() then falls back to view_. The cast is
// needed because a plain nullptr would match both constructors equally well.
GraphicViewTouchBarStrip::GraphicViewTouchBarStrip(const draw::Rect& frame, GraphicView* view)
    : GraphicViewTouchBarStrip(frame, static_cast<DravelWindowController*>(nullptr)) {
    view_ = view;
}

GraphicViewTouchBarStrip::~GraphicViewTouchBarStrip() {
    // Observers go first so that no notification reaches a half-destroyed strip. The two calls
    // after it need touchBar_ and its items still alive, which holds because members are destroyed
    // after this body.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    // The items (and their views) go with the bar; take ours back first.
    returnHostedViews();
    forgetPopoverHosting();
}

// Popover items made for the bar may outlive the strip in nothing but
// their bar, which goes with the strip; they stop asking it all the same.
void GraphicViewTouchBarStrip::forgetPopoverHosting() {
    // The items are looked up in the bar's cache, and a popover whose host is some other object
    // keeps that host.
    if (!touchBar_) return;
    for (const char* id : {ChangeShapeTouchBarItemIdentifier, RotateTouchBarItemIdentifier, ResizeTouchBarItemIdentifier,
                           ChooseStencilTouchBarItemIdentifier})
        if (auto* popover = dynamic_cast<kit::TouchBarPopoverItem*>(touchBar_->cachedItem(id)))
            if (popover->popoverHost() == this) popover->setPopoverHost(nullptr);
}

const kit::ActionTable& GraphicViewTouchBarStrip::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<GraphicViewTouchBarStrip>(
        ZDTouchBarStrip::actionTable(), {{"chooseShapeFromStencil:", &GraphicViewTouchBarStrip::chooseShapeFromStencil},
                                         {"closeTouchBarPopover:", &GraphicViewTouchBarStrip::closePopover}});
    return table;
}

// The controller's answer is asked for afresh each time, since its canvas may be replaced;
// touchBar() detects that by comparing with view_.
GraphicView* GraphicViewTouchBarStrip::canvasView() const {
    if (controller_) return controller_->graphicView();
    return view_;
}

GraphicViewTouchBar* GraphicViewTouchBarStrip::touchBar() {
    GraphicView* gv = canvasView();
    if (!gv) return nullptr;
    // With a controller, view_ records which canvas the present bar was made for. On a change, the
    // borrowed views go back and the popover hosts are cleared while the old bar still exists, and
    // popover_ is reset because it may point to one of the old bar's items.
    if (!touchBar_ || view_ != gv) {
        returnHostedViews();
        forgetPopoverHosting();
        popover_ = nullptr;
        view_ = gv;
        touchBar_ = std::make_unique<GraphicViewTouchBar>(*gv);
        touchBar_->setTouchBarDidChange([this] { reload(); });
    }
    return touchBar_.get();
}

void GraphicViewTouchBarStrip::followShownSetting() {
    const bool shown = isTouchBarShown();
    // Compares wanted with actual visibility: wanted true and isHidden() false gives true == true,
    // so nothing is done.
    if (shown == !isHidden()) return;
    setHidden(!shown);
    // Must follow setHidden(), because windowSelectionDidChange() ignores a hidden strip. The
    // parent then lays out its subviews again although its own size is the same, as the strip now
    // takes up or frees space.
    if (shown) windowSelectionDidChange();
    if (kit::View* parent = superview()) parent->resizeSubviewsWithOldSize(parent->frame().size);
}

void GraphicViewTouchBarStrip::windowSelectionDidChange() {
    if (isHidden()) return;
    if (GraphicViewTouchBar* bar = touchBar()) bar->updateTouchBarForSelectionChange();
}

void GraphicViewTouchBarStrip::presentationModeDidChange() {
    // Done before the hidden test, so that a popover is closed on a mode change even while the
    // strip is not showing.
    if (popover_) popover_->dismissPopover(nullptr);
    if (isHidden()) return;
    if (GraphicViewTouchBar* bar = touchBar()) bar->updateTouchBarForPresentationChange();
}

void GraphicViewTouchBarStrip::modifierFlagsChanged(const kit::Event& e) {
    if (isHidden()) return;
    if (GraphicViewTouchBar* bar = touchBar()) bar->updateTouchBarForFlagsChange(e);
}

// ---- the row

void GraphicViewTouchBarStrip::returnHostedViews() {
    // Ownership goes full circle: hostItem() took the view from its item, the row held it, and
    // removeFromSuperview() gives it back for the item to keep.
    for (auto& [item, view] : hosted_) {
        if (!item || !view) continue;
        std::unique_ptr<kit::View> back = view->removeFromSuperview();
        item->returnHostedView(std::move(back));
    }
    hosted_.clear();
    // What remains are the row's own views, the flexible spaces and the close button. The removed
    // pointer is discarded, which destroys them, so borrowed views must have left before this loop
    // and close_ must be cleared after it.
    if (row_)
        while (!row_->subviews().empty()) row_->subviews().back()->removeFromSuperview();
    close_ = nullptr;
}

void GraphicViewTouchBarStrip::hostItem(const std::shared_ptr<kit::TouchBarItem>& item, double& x,
                                        std::vector<kit::View*>& optional) {
    if (!item) return;
    // A group adds no view of its own; its members are placed one by one in the same row, sharing
    // x and the optional list through the references.
    if (auto* group = dynamic_cast<kit::GroupTouchBarItem*>(item.get())) {
        for (const auto& member : group->groupItems()) hostItem(member, x, optional);
        return;
    }
    if (!item->view()) return;
    // Taking the view transfers ownership, so one item cannot be hosted in two places at once.
    std::unique_ptr<kit::View> view = item->takeViewForHosting();
    if (!view) return;  // shown elsewhere already
    if (auto* popover = dynamic_cast<kit::TouchBarPopoverItem*>(item.get())) popover->setPopoverHost(this);
    draw::Rect f = view->frame();
    f.origin = {x, 2};
    f.size.height = ItemHeight;
    view->setFrame(f);
    view->setAutoresizingMask(HFillView::MinXMargin | HFillView::MaxXMargin);
    view->setHidden(false);
    // Advances the start of the next view: items 60 and 40 points wide begin at 0 and 60, and x
    // ends at 100. These are starting positions, with layoutRow() tiling the row afterwards.
    x += f.size.width;
    kit::View* hosted = row_->addSubview(std::move(view));
    hosted_.emplace_back(item, hosted);
    optional.push_back(hosted);
}

void GraphicViewTouchBarStrip::reload() {
    // Views go back before anything else, since the new bar may hold the same items and their
    // views could not be taken while still hosted.
    returnHostedViews();
    shownIds_.clear();
    // Called before popover_ is read, because touchBar() clears popover_ when the canvas has
    // changed.
    GraphicViewTouchBar* supplier = touchBar();
    // An open popover's bar wins over the canvas's bar. With neither, the row stays empty.
    kit::TouchBar* bar = popover_ ? &popover_->popoverTouchBar() : supplier ? supplier->currentTouchBar() : nullptr;
    if (!bar) return;
    double x = 0;
    std::vector<kit::View*> optional;
    if (popover_) {
        auto close = std::make_unique<kit::Button>(draw::Rect{x, 2, 40, ItemHeight}, "\u2715");
        close->setTarget(this);
        close->setAction(kit::Selector("closeTouchBarPopover:"));
        close->setToolTip("Close");
        // Escape closes the popover wherever the focus is in the window.
        close->setKeyEquivalent("\x1b");
        close->setAutoresizingMask(HFillView::MinXMargin | HFillView::MaxXMargin);
        close_ = row_->addSubview(std::move(close));
        x += 40;
    }
    for (const std::string& id : bar->itemIdentifiers()) {
        // Records the identifier even when no view can be hosted for it, so this list may be
        // longer than hosted_.
        shownIds_.push_back(id);
        if (id == kit::TouchBarItemIdentifierFlexibleSpace) {
            auto space = std::make_unique<FlexibleSpace>();
            space->setFrameOrigin({x, 2});
            x += 1;
            row_->addSubview(std::move(space));
            continue;
        }
        hostItem(bar->itemForIdentifier(id), x, optional);
    }
    // The last item is the first to go when the window is narrow.
    std::reverse(optional.begin(), optional.end());
    // The row is built in code, so no nib loading makes this call; it comes after all subviews are
    // in place. Spaces and the close button are absent from the optional list: hosted A, B, C
    // arrive as C, B, A.
    row_->awakeFromNib();
    row_->setOptionalSubviews(optional);
    layoutRow();
}

void GraphicViewTouchBarStrip::layoutRow() {
    if (!row_) return;
    row_->setFrame({0, 0, bounds().size.width, bounds().size.height});
    row_->tile();
    setNeedsDisplay(true);
}

void GraphicViewTouchBarStrip::setFrame(const draw::Rect& frame) {
    // The base class must take the new frame first, as layoutRow() sizes the row from bounds().
    ZDTouchBarStrip::setFrame(frame);
    layoutRow();
}

void GraphicViewTouchBarStrip::drawRect(const draw::Rect&, draw::Context& context) {
    // Fills the whole bounds whatever part is dirty, then draws the one-point line on top so the
    // background does not cover it.
    const draw::Rect b = bounds();
    context.setFillColor(draw::Color::windowBackgroundColor());
    context.fillRect(b);
    context.setFillColor(draw::Color::separatorColor());
    context.fillRect({b.origin.x, b.origin.y, b.size.width, 1});
}

// ---- popovers

void GraphicViewTouchBarStrip::showPopoverBar(kit::TouchBarPopoverItem& item) {
    // Showing the open popover again would only rebuild the same row.
    if (popover_ == &item) return;
    if (popover_) popover_->dismissPopover(nullptr);
    // Set before reload(), which picks its bar from popover_. The strip then becomes first
    // responder so that keyDown() receives Escape.
    popover_ = &item;
    reload();
    if (kit::Window* w = window()) w->makeFirstResponder(this);
}

void GraphicViewTouchBarStrip::dismissPopoverBar(kit::TouchBarPopoverItem& item) {
    // A dismissal from an item that is no longer the open one is ignored, so it cannot close its
    // successor.
    if (popover_ != &item) return;
    popover_ = nullptr;
    reload();
    // Focus returns to the canvas only if the strip still holds it; a field the user has since
    // moved to keeps it.
    if (kit::Window* w = window(); w && w->firstResponder() == this)
        if (GraphicView* gv = canvasView()) w->makeFirstResponder(gv);
}

void GraphicViewTouchBarStrip::closePopover(kit::Object*) {
    if (popover_) popover_->dismissPopover(nullptr);
}

void GraphicViewTouchBarStrip::keyDown(const kit::Event& e) {
    if (popover_ && e.firstCharacterIgnoringModifiers() == U'\x1b') {
        closePopover(nullptr);
        return;
    }
    ZDTouchBarStrip::keyDown(e);
}

void GraphicViewTouchBarStrip::chooseShapeFromStencil(kit::Object*) {
    GraphicViewTouchBar* bar = touchBar();
    if (!bar) return;
    // Turning the setting on makes followShownSetting() reveal the strip, so the popover has a
    // visible row to open in.
    if (isHidden()) setTouchBarShown(true);
    kit::TouchBar* current = bar->currentTouchBar() ? bar->currentTouchBar() : bar->makeTouchBar();
    // Asks the supplier for the item directly instead of searching the shown row, where the user
    // may have left it out. Such an item has not passed through hostItem(), hence the host is set
    // here.
    auto item = bar->touchBarMakeItemForIdentifier(*current, ChooseStencilTouchBarItemIdentifier);
    if (auto* popover = dynamic_cast<kit::TouchBarPopoverItem*>(item.get())) {
        popover->setPopoverHost(this);
        popover->showPopover(this);
    }
}

std::shared_ptr<kit::Menu> GraphicViewTouchBarStrip::stripMenu() {
    auto menu = std::make_shared<kit::Menu>("Touch Bar");
    auto stencil = std::make_shared<kit::MenuItem>("Choose Shape from Stencil", kit::Selector("chooseShapeFromStencil:"));
    stencil->setTarget(this);
    menu->addItem(stencil);
    auto customize = std::make_shared<kit::MenuItem>("Customize Touch Bar\u2026", kit::Selector("customizeTouchBar:"));
    menu->addItem(customize);
    return menu;
}

void GraphicViewTouchBarStrip::rightMouseDown(const kit::Event& e) {
    auto menu = stripMenu();
    kit::Menu::popUpContextMenu(*menu, e, this);
}

// ---- customisation

namespace {

// The sheet's list: a check box per allowed item, in the order chosen, each
// with a button that moves it up one place.
class CustomizationList : public kit::View {
public:
    struct Row {
        std::string identifier, label;
        bool shown = false;
    };
    CustomizationList(std::vector<Row> rows) : kit::View(draw::Rect{0, 0, 320, 0}), rows_(std::move(rows)) { build(); }
    // With y growing downwards, row 0 sits at the top.
    bool isFlipped() const override { return true; }
    // The check boxes hold the current ticks until this call copies them into rows_, so read the
    // rows through it and not from the member.
    const std::vector<Row>& rows() {
        for (std::size_t i = 0; i < rows_.size() && i < boxes_.size(); ++i)
            rows_[i].shown = boxes_[i]->state() == kit::ControlState::On;
        return rows_;
    }
    void moveUp(kit::Object* sender) {
        // Saves the ticks before the swap, or apply() would overwrite them with old ones.
        rows();
        auto* b = dynamic_cast<kit::Control*>(sender);
        // The tag is a position, not an item, so the buttons stay put while labels and ticks move:
        // tag 2 turns A, B, C into A, C, B. A sender that is no control counts as 0 and is refused
        // like the top row.
        const long i = b ? b->tag() : 0;
        if (i <= 0 || i >= long(rows_.size())) return;
        std::swap(rows_[std::size_t(i)], rows_[std::size_t(i - 1)]);
        apply();
    }
    // The sheet's buttons: their tags are the responses.
    std::function<void(long)> finish;
    void buttonChosen(kit::Object* sender) {
        auto* b = dynamic_cast<kit::Control*>(sender);
        if (finish && b) finish(b->tag());
    }
    void cancelOperation(kit::Object*) {
        if (finish) finish(Cancel);
    }
    // The same numbers serve as button tags and as the sheet's responses.
    static constexpr long Done = 1, Cancel = 0, Restore = 2;
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable table = kit::ActionTable::of<CustomizationList>(
            kit::View::actionTable(), {{"moveItemUp:", &CustomizationList::moveUp},
                                       {"customizationButton:", &CustomizationList::buttonChosen},
                                       {"cancelOperation:", &CustomizationList::cancelOperation}});
        return table;
    }

private:
    void build() {
        const double h = 24;
        setFrameSize({320, h * double(rows_.size())});
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            auto box = kit::Button::checkbox(draw::Rect{0, h * double(i), 250, h}, rows_[i].label);
            boxes_.push_back(addSubview(std::move(box)));
            auto up = std::make_unique<kit::Button>(draw::Rect{260, h * double(i), 56, h}, "\u2191");
            up->setTarget(this);
            up->setAction(kit::Selector("moveItemUp:"));
            up->setTag(long(i));
            up->setToolTip("Move Up");
            up->setEnabled(i > 0);
            addSubview(std::move(up));
        }
        apply();
    }
    // The reverse of rows(): pushes labels and ticks from rows_ into the existing boxes, which are
    // never reordered themselves.
    void apply() {
        for (std::size_t i = 0; i < rows_.size() && i < boxes_.size(); ++i) {
            boxes_[i]->setTitle(rows_[i].label);
            boxes_[i]->setState(rows_[i].shown ? kit::ControlState::On : kit::ControlState::Off);
        }
    }
    std::vector<Row> rows_;
    std::vector<kit::Button*> boxes_;
};

std::string labelFor(kit::TouchBar& bar, const std::string& id) {
    if (id == kit::TouchBarItemIdentifierFlexibleSpace) return "Flexible Space";
    auto item = bar.itemForIdentifier(id);
    // An item that cannot be made, or has no label, is listed by its bare identifier.
    return item && !item->customizationLabel().empty() ? item->customizationLabel() : id;
}

}  // namespace

void GraphicViewTouchBarStrip::customizeStrip() {
    GraphicViewTouchBar* supplier = touchBar();
    kit::TouchBar* bar = supplier ? supplier->currentTouchBar() : nullptr;
    // Without a customization identifier there is no key to store a choice under.
    if (!bar || bar->customizationIdentifier().empty()) return;
    if (popover_) popover_->dismissPopover(nullptr);
    // The shown items first, in their order, then the other allowed ones.
    std::vector<CustomizationList::Row> rows;
    const auto shown = bar->itemIdentifiers();
    // With F for a flexible space, shown F, A, B, F and allowed A, B, C, F give the rows A and B
    // ticked, then C unticked.
    for (const auto& id : shown)
        if (std::find(bar->customizationAllowedItemIdentifiers().begin(), bar->customizationAllowedItemIdentifiers().end(),
                      id) != bar->customizationAllowedItemIdentifiers().end() &&
            id != kit::TouchBarItemIdentifierFlexibleSpace)
            rows.push_back({id, labelFor(*bar, id), true});
    for (const auto& id : bar->customizationAllowedItemIdentifiers()) {
        if (id == kit::TouchBarItemIdentifierFlexibleSpace) continue;
        if (std::none_of(rows.begin(), rows.end(), [&](const auto& r) { return r.identifier == id; }))
            rows.push_back({id, labelFor(*bar, id), false});
    }
    kit::Window* parent = window();
    // A window that already has a sheet keeps it, and this request is dropped.
    if (!parent || parent->attachedSheet()) return;
    const std::string key = customizationKey(bar->customizationIdentifier());
    // Noted now, since the list leaves flexible spaces out. Continuing the example, unticking B
    // and choosing Done stores F, A, F.
    const bool flexibleEnds = !shown.empty() && shown.front() == kit::TouchBarItemIdentifierFlexibleSpace;

    // The sheet: the list at the top, Restore Defaults, Cancel and Done below.
    auto list = std::make_unique<CustomizationList>(std::move(rows));
    const double listHeight = list->frame().size.height;
    // Three rows of 24 make a list 72 high and a sheet 136 high: the list starts at 54, above the
    // buttons, and ends at 126, leaving 10 at the top. The width is 320 plus 10 on either side.
    const draw::Size size{340, listHeight + 64};
    auto content = std::make_unique<kit::View>(draw::Rect{{0, 0}, size});
    list->setFrameOrigin({10, 54});
    CustomizationList* listView = content->addSubview(std::move(list));
    struct Choice {
        const char* title;
        long tag;
        double x, width;
    };
    for (const Choice& c : {Choice{"Restore Defaults", CustomizationList::Restore, 10, 130},
                            Choice{"Cancel", CustomizationList::Cancel, 170, 75},
                            Choice{"Done", CustomizationList::Done, 255, 75}}) {
        auto button = std::make_unique<kit::Button>(draw::Rect{c.x, 12, c.width, 28}, c.title);
        button->setTarget(listView);
        button->setAction(kit::Selector("customizationButton:"));
        button->setTag(c.tag);
        if (c.tag == CustomizationList::Done) button->setKeyEquivalent("\r");
        if (c.tag == CustomizationList::Cancel) button->setKeyEquivalent("\x1b");
        content->addSubview(std::move(button));
    }
    auto sheet = std::make_shared<kit::Window>(draw::Rect{{0, 0}, size},
                                               kit::WindowStyle::Titled | kit::WindowStyle::DocModal);
    sheet->setTitle("Customize Touch Bar");
    sheet->setContentMinSize(size);
    sheet->setContentSize(size);
    sheet->setContentView(std::move(content));
    // Captures the sheet as a raw pointer because the sheet owns the content, the list and so this
    // function; a shared pointer would form a cycle and keep the window alive for good.
    listView->finish = [parent, sheet = sheet.get()](long response) { parent->endSheet(sheet, response); };
    // This handler's shared pointer keeps the sheet, and with it listView, alive until the
    // response is dealt with.
    parent->beginSheet(sheet.get(), [sheet, listView, key, flexibleEnds](kit::ModalResponse response) {
        sheet->orderOut();
        fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
        if (response == CustomizationList::Restore) {
            // With the key gone, the store answers that there is no choice, unlike Done with
            // nothing ticked, which stores an array.
            defaults.removeObjectForKey(key);
        } else if (response == CustomizationList::Done) {
            fnd::Array chosen;
            // Bars whose items sit between flexible spaces keep them round the choice.
            if (flexibleEnds) chosen.emplace_back(std::string(kit::TouchBarItemIdentifierFlexibleSpace));
            for (const auto& row : listView->rows())
                if (row.shown) chosen.emplace_back(row.identifier);
            if (flexibleEnds) chosen.emplace_back(std::string(kit::TouchBarItemIdentifierFlexibleSpace));
            defaults.setObject(key, fnd::Value(std::move(chosen)));
        } else {
            // Cancel leaves the defaults untouched and skips the notification below.
            return;
        }
        // Every window's strip shows the choice.
        fnd::NotificationCenter::defaultCenter().post(ShownDidChangeNotification, nullptr,
                                                      fnd::Value(fnd::Dictionary{{"customized", fnd::Value(true)}}));
    });
}
