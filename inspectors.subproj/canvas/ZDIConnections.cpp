/*
 * Shows and edits how the selected lines, groups and magnetic graphics may connect, and the layout
 * settings that go with them. makeView() builds two tabs, for lines and for objects, with a row
 * for layout settings beneath, and its controls send named actions to the table filled in the
 * constructor. update() folds the editable selection into on, off or mixed states and picks the
 * tab. The connection handlers change graphics through applyBlock() with an undo name. The rank
 * and line length handlers write to LayoutSettings instead, and then lay the canvas out again if
 * automatic layout is on.
 */
#include "inspectors.subproj/canvas/ZDIConnections.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "foundation/Strings.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

namespace {

std::string localized(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

// A value over several graphics: unset, one shared value, or mixed.
struct Tri {
    bool any = false, mixed = false, value = false;
    // The first value becomes the reference and mixed is never taken back: on, off, on stays
    // mixed. With nothing added, state() gives Off.
    void add(bool v) {
        if (!any) {
            any = true;
            value = v;
        } else if (v != value) {
            mixed = true;
        }
    }
    kit::ControlState state() const {
        return mixed ? kit::ControlState::Mixed : value ? kit::ControlState::On : kit::ControlState::Off;
    }
};

}  // namespace

// Tags 9 to 13 stand for 1 to 5 magnets, so the count is the tag minus 8, which
// magnetPopUpAction() uses for its arithmetic. Tags not listed here, such as 6, 7 or a negative
// one, give an empty name.
std::string ZDImageNameForMagnets(int tag) {
    switch (tag) {
    case 0: return "Magnets-noneTemplate";
    case 1: return "NSMagnetsTemplate";        // north and south
    case 2: return "EWMagnetsTemplate";        // east and west
    case 3: return "NSEWMagnetsTemplate";      // the middles of the four sides
    case 4: return "NeNwSeSwMagnetsTemplate";  // the four corners
    case 5: return "8magnetsTemplate";         // sides and corners
    case 8: return "VertexMagnetsTemplate";
    case 9: return "1MagnetTemplate";
    case 10: return "2MagnetsTemplate";
    case 11: return "3MagnetsTemplate";
    case 12: return "4MagnetsTemplate";
    case 13: return "5MagnetsTemplate";
    default: return {};
    }
}

// An empty name gives null without asking the registry; makeView() uses that to leave an item
// without an image.
std::shared_ptr<const kit::Image> ZDImageForMagnets(int tag) {
    const std::string name = ZDImageNameForMagnets(tag);
    return name.empty() ? nullptr : kit::ImageRegistry::shared().imageNamed(name);
}

ZDIConnections::ZDIConnections(const fnd::Value& dictionary) : ZDDisclosableInspector(dictionary) {
    setGraphicInspectorFilter(SelectedGraphicsWithoutGroupContents);
    // The names are the link to the controls: makeView() gives each control one of these strings
    // as its action, so both places have to be changed together.
    actions_.addAction("lineConnectCheckboxAction:",
                 [this](kit::Object* s) { checkbox(s, &ZDIConnections::lineConnectCheckboxAction); });
    actions_.addAction("labelConnectCheckboxAction:",
                 [this](kit::Object* s) { checkbox(s, &ZDIConnections::labelConnectCheckboxAction); });
    actions_.addAction("connectionsCheckboxAction:",
                 [this](kit::Object* s) { checkbox(s, &ZDIConnections::connectionsCheckboxAction); });
    actions_.addAction("linePathLayout:", [this](kit::Object* s) { checkbox(s, &ZDIConnections::linePathLayout); });
    // Both radio buttons send this action, and the sender tells which one was clicked. Anything
    // other than toGroup_ means the members.
    actions_.addAction("groupConnectMatrixAction:", [this](kit::Object* s) { groupConnectAction(s == toGroup_); });
    actions_.addAction("rankMatrixAction:", [this](kit::Object*) { rankMatrixAction(rank_->indexOfSelectedItem()); });
    actions_.addAction("neatoDefaultLineLengthCheckboxAction:", [this](kit::Object*) {
        neatoDefaultLineLengthCheckboxAction(lineDefault_->state() != kit::ControlState::Off);
    });
    actions_.addAction("neatoIndividualLineLengthAction:",
                 [this](kit::Object*) { neatoIndividualLineLengthAction(lineLength_->doubleValue()); });
    actions_.addAction("magnetPopUpAction:", [this](kit::Object*) {
        const kit::MenuItem* item = magnets_->selectedItem();
        if (!item) return;
        // The held keys are taken from the event being handled, since the action brings just its
        // sender. Without an event both count as not held.
        const kit::Event* e = kit::Application::shared().currentEvent();
        const unsigned flags = e ? e->modifierFlags : 0;
        magnetPopUpAction(item->tag(), (flags & kit::EventModifierFlags::Option) != 0,
                          (flags & kit::EventModifierFlags::Shift) != 0);
    });
}

ZDIConnections::~ZDIConnections() {
    // Views that outlive the pane send it nothing.
    if (!isViewLoaded()) return;
    // The target of these controls is actions_, a member that is destroyed with the pane, so a
    // view that lives on must not keep pointing to it.
    for (kit::Control* c : subControlsForView(contentView())) c->setTarget(nullptr);
}

// A label in the pane's dictionary takes the place of the localized default.
std::string ZDIConnections::displayName() const {
    const std::string label = dictionary()["label"].stringValue();
    return label.empty() ? localized("Connections") : label;
}

// Turns a click into the bool that the handler passed as action expects, so that four checkbox
// handlers need no code for reading a control. A sender that is not a button is ignored.
void ZDIConnections::checkbox(kit::Object* sender, void (ZDIConnections::*action)(bool)) {
    auto* box = dynamic_cast<kit::Button*>(sender);
    if (!box) return;
    // A click on a mixed box turns it on.
    (this->*action)(box->state() != kit::ControlState::Off);
}

// The two tabs have the same frame, 116 high, and take turns through showTab(). The layout
// settings below them belong to the root view and so stay in place whichever tab is up.
std::unique_ptr<kit::View> ZDIConnections::makeView(ZDIConnections& pane) {
    const double W = 296;
    auto root = std::make_unique<ZDPaneBodyView>(draw::Rect{0, 0, W, 176});
    for (int t = 0; t < 2; ++t) pane.tabs_[t] = root->addSubview(std::make_unique<ZDPaneBodyView>(draw::Rect{0, 0, W, 116}));
    auto box = [&pane, W](kit::View& in, double y, const char* title, const char* action) {
        auto b = kit::Button::checkbox({10, y, W - 20, 20}, localized(title));
        // Mixed has to be allowed so that update() can show a selection whose graphics disagree.
        b->setAllowsMixedState(true);
        b->setTarget(&pane.actions_);
        b->setAction(action);
        return in.addSubview(std::move(b));
    };
    kit::View& lines = *pane.tabs_[LinesTab];
    pane.lineConnect_ = box(lines, 8, "Lines can be connected", "lineConnectCheckboxAction:");
    pane.labelConnect_ = box(lines, 32, "Shapes can become labels of lines", "labelConnectCheckboxAction:");
    pane.toLines_ = box(lines, 56, "Other lines can connect to lines", "connectionsCheckboxAction:");
    pane.pathLayout_ = box(lines, 80, "Use the new line path layout", "linePathLayout:");
    kit::View& objects = *pane.tabs_[ObjectsTab];
    // Shares its action with the box on the lines tab. The handler does not depend on which of the
    // two was clicked.
    pane.toObjects_ = box(objects, 8, "Lines can connect to objects", "connectionsCheckboxAction:");
    objects.addSubview(kit::TextField::labelWithString({10, 36, 70, 20}, localized("Magnets:")));
    auto magnets = std::make_unique<kit::PopUpButton>(draw::Rect{84, 32, W - 94, 26});
    const struct {
        long tag;
        const char* title;
    } items[] = {{0, "No Magnets"},       {1, "Top and Bottom"},    {2, "Left and Right"}, {3, "Side Magnets"},
                 {4, "Corner Magnets"},   {5, "Side and Corner Magnets"},    {8, "On Every Vertex"}, {9, "1 Magnet"},
                 {10, "2 Magnets"},       {11, "3 Magnets"},        {12, "4 Magnets"},     {13, "5 Magnets"},
                 {DisabledMagnetTag, "Shift adds, Option removes"}, {CustomMagnetTag, "Custom magnets"}};
    for (const auto& it : items) {
        magnets->addItemWithTitle(localized(it.title));
        kit::MenuItem* m = magnets->lastItem();
        m->setTag(it.tag);
        // Items with a negative tag are messages and not choices, and magnetPopUpAction() ignores
        // such tags as well. The custom item is hidden until update() needs it to describe the
        // selection.
        if (it.tag < 0) m->setEnabled(false);
        if (it.tag == CustomMagnetTag) m->setHidden(true);
        if (ZDImageForMagnets(int(it.tag)))
            m->setImage(kit::ImageRegistry::shared().render(ZDImageNameForMagnets(int(it.tag)), {16, 16}, 2.0));
    }
    magnets->setTarget(&pane.actions_);
    magnets->setAction("magnetPopUpAction:");
    pane.magnets_ = objects.addSubview(std::move(magnets));
    auto radio = [&pane, &objects, W](double y, const char* title) {
        auto b = kit::Button::radioButton({10, y, W - 20, 20}, localized(title));
        b->setAllowsMixedState(true);
        b->setTarget(&pane.actions_);
        b->setAction("groupConnectMatrixAction:");
        return objects.addSubview(std::move(b));
    };
    pane.toGroup_ = radio(66, "Lines connect to the group");
    pane.toMembers_ = radio(90, "Lines connect to the group's members");
    // Layout settings, shown for the canvas's engine (dot: ranks; neato: line lengths).
    pane.rankLabel_ = root->addSubview(kit::TextField::labelWithString({10, 124, 70, 20}, localized("Rank:")));
    auto rank = std::make_unique<kit::PopUpButton>(draw::Rect{84, 120, W - 94, 24});
    rank->setTarget(&pane.actions_);
    rank->setAction("rankMatrixAction:");
    pane.rank_ = root->addSubview(std::move(rank));
    // The plain list without the mixed item; updateRank() rebuilds it when the selection calls for
    // one.
    pane.setRankItems(false);
    pane.lineLabel_ = root->addSubview(kit::TextField::labelWithString({10, 124, 90, 20}, localized("Line length:")));
    pane.lineDefault_ = box(*root, 148, "Use the layout's line length", "neatoDefaultLineLengthCheckboxAction:");
    auto slider = std::make_unique<kit::Slider>(draw::Rect{104, 122, W - 114, 20});
    // The slider works in points while the layout stores lengths divided by 72, so 18 to 576
    // stands for 0.25 to 8 in the settings.
    slider->setMinValue(18);
    slider->setMaxValue(576);
    slider->setTarget(&pane.actions_);
    slider->setAction("neatoIndividualLineLengthAction:");
    pane.lineLength_ = root->addSubview(std::move(slider));
    // The rank row and the line length rows share one place: both stay
    // hidden until a refresh shows the ones the canvas's engine uses.
    for (kit::View* v : std::initializer_list<kit::View*>{pane.rankLabel_, pane.rank_, pane.lineLabel_,
                                                          pane.lineDefault_, pane.lineLength_})
        v->setHidden(true);
    pane.showTab(LinesTab);
    return root;
}

// Tabs that have not been built yet are skipped. The number is remembered in tab_ even then.
void ZDIConnections::showTab(int tab) {
    tab_ = tab;
    for (int t = 0; t < 2; ++t)
        if (tabs_[t]) tabs_[t]->setHidden(t != tab);
}

void ZDIConnections::update() {
    // The controls are made together in makeView(), so one null pointer tells that none of them
    // exist yet.
    if (!lineConnect_) return;
    updateRank();
    updateLineLength();
    // One Tri for each question the boxes ask. toObjects collects answers from magnetic graphics
    // and groups alike, while onlyGroup is fed by groups alone.
    Tri toLines, toBeMade, labels, newLayout, onlyGroup, toObjects;
    bool magnetsMixed = false, anyMagnetic = false;
    int tag = 0;
    std::size_t lineCount = 0, groupCount = 0, magneticCount = 0;
    std::size_t connectableCount = 0;
    for (const auto& g : editableGraphics()) {
        // Magnetic graphics are neither lines nor groups: one virtual call
        // spares the casts for most graphics.
        if (g->isMagneticGraphic()) {
            // The unchecked cast relies on isMagneticGraphic() being true for nothing but a
            // ZDMagneticGraphic. A new kind of graphic that answers true must derive from that
            // class.
            auto* m = static_cast<ZDMagneticGraphic*>(g.get());
            ++magneticCount;
            ++connectableCount;
            toObjects.add(m->allowConnections());
            // A graphic without magnets has the empty pattern, however it got there.
            const int own = m->magnets().empty() ? 0 : m->magnetTag();
            // The first magnetic graphic sets the tag to compare with. It cannot be recognised by
            // the tag's value, because 0 is a real pattern, hence the separate flag.
            if (!anyMagnetic) tag = own;
            else if (own != tag) magnetsMixed = true;
            anyMagnetic = true;
        } else if (auto* line = dynamic_cast<LineGraphic*>(g.get())) {
            ++lineCount;
            toLines.add(line->allowConnections());
            toBeMade.add(line->allowConnectionsToBeMade());
            labels.add(line->allowShapesToBecomeLabels());
            // Negated because the box asks for the new layout while the line stores whether it
            // uses the old one.
            newLayout.add(!line->useOldBezierPathLayout());
        } else if (auto* group = dynamic_cast<Group*>(g.get())) {
            // Lines connect to a group too (as a whole or to its members).
            ++groupCount;
            ++connectableCount;
            onlyGroup.add(group->onlyConnectToTheGroup());
            toObjects.add(group->allowConnections());
        }
    }
    // Nothing to show: the pane as it first came, every box off.
    if (lineCount && !connectableCount) showTab(LinesTab);
    else if (connectableCount && !lineCount) showTab(ObjectsTab);
    else if (!lineCount && !connectableCount) showTab(LinesTab);
    // When lines and objects are selected together, none of the tests above applies and the tab
    // last shown stays. Each tab's boxes are still filled from their own kind of graphic.
    for (kit::Button* b : {lineConnect_, labelConnect_, toLines_, pathLayout_}) b->setEnabled(lineCount > 0);
    toObjects_->setEnabled(connectableCount > 0);
    if (lineCount) {
        lineConnect_->setState(toBeMade.state());
        labelConnect_->setState(labels.state());
        toLines_->setState(toLines.state());
        pathLayout_->setState(newLayout.state());
    } else {
        for (kit::Button* b : {lineConnect_, labelConnect_, toLines_, pathLayout_}) b->setState(kit::ControlState::Off);
    }
    toObjects_->setState(connectableCount ? toObjects.state() : kit::ControlState::Off);
    // True if at least one object allows connections: either they disagree, or the shared value is
    // on. Where no object can be connected to, the group buttons and the magnets have no effect to
    // offer and are disabled.
    const bool connectable = connectableCount && (toObjects.mixed || toObjects.value);
    toGroup_->setEnabled(groupCount && connectable);
    toMembers_->setEnabled(groupCount && connectable);
    if (!groupCount) {
        toGroup_->setState(kit::ControlState::Off);
        toMembers_->setState(kit::ControlState::Off);
    } else if (onlyGroup.mixed) {
        // The two buttons answer one question, so a mixed selection shows on both. Otherwise
        // exactly one of them is on.
        toGroup_->setState(kit::ControlState::Mixed);
        toMembers_->setState(kit::ControlState::Mixed);
    } else {
        toGroup_->setState(onlyGroup.value ? kit::ControlState::On : kit::ControlState::Off);
        toMembers_->setState(onlyGroup.value ? kit::ControlState::Off : kit::ControlState::On);
    }
    const long custom = magnets_->indexOfItemWithTag(CustomMagnetTag);
    kit::MenuItem* customItem = custom >= 0 ? magnets_->itemAtIndex(custom) : nullptr;
    if (!magneticCount || !connectable) {
        // Groups without any magnetic graphic also end here, since magnets are set on magnetic
        // graphics alone.
        magnets_->selectItemWithTag(0);
        magnets_->setEnabled(false);
        return;
    }
    magnets_->setEnabled(true);
    // A tag the pop-up does not list (an own pattern, or more magnets than
    // it offers) shows as custom.
    const bool listed = tag >= 0 && magnets_->indexOfItemWithTag(tag) >= 0;
    // The one hidden item serves both cases and gets its title to match. For example, a shared tag
    // of 14 is not in the list and shows as custom, while tags 1 and 2 in one selection show as
    // mixed. The item must be made visible before it is selected.
    if (magnetsMixed || !listed) {
        if (customItem) {
            customItem->setTitle(localized(magnetsMixed ? "Mixed magnets" : "Custom magnets"));
            customItem->setEnabled(true);
            customItem->setHidden(false);
        }
        magnets_->selectItemWithTag(CustomMagnetTag);
    } else {
        if (customItem) {
            // Hidden again once the selection has a listed pattern, so that it does not remain in
            // the menu as if it could be picked.
            customItem->setEnabled(false);
            customItem->setHidden(true);
        }
        magnets_->selectItemWithTag(tag);
    }
}

void ZDIConnections::lineConnectCheckboxAction(bool on) {
    applyBlock(
        [on](Graphic& g, std::size_t, bool&) {
            // Graphics in the selection that are not lines are passed over, so a mixed selection
            // is no obstacle.
            if (dynamic_cast<LineGraphic*>(&g)) g.setAllowConnectionsToBeMade(on, g.undoManager());
        },
        undoString(on ? "Allow Connections" : "Disallow Connections"), lineConnect_);
}

void ZDIConnections::labelConnectCheckboxAction(bool on) {
    applyBlock(
        [on](Graphic& g, std::size_t, bool&) {
            // The setter is reached through the cast pointer, because only lines have shapes as
            // labels; other graphics stay as they are.
            if (auto* line = dynamic_cast<LineGraphic*>(&g)) line->setAllowShapesToBecomeLabels(on, g.undoManager());
        },
        undoString(on ? "Allow Shape Labels" : "Disallow Shape Labels"), labelConnect_);
}

void ZDIConnections::linePathLayout(bool on) {
    applyBlock(
        [on](Graphic& g, std::size_t, bool&) {
            // Stored the other way round: a ticked box clears the old layout flag, which mirrors
            // the negation in update().
            if (auto* line = dynamic_cast<LineGraphic*>(&g)) line->setUseOldBezierPathLayout(!on, g.undoManager());
        },
        undoString(on ? "Use new line path layout" : "Use old line path layout"), pathLayout_);
}

void ZDIConnections::connectionsCheckboxAction(bool on) {
    // Has no test for the kind of graphic. With lines and objects selected together, either box
    // therefore changes both kinds.
    applyBlock([on](Graphic& g, std::size_t, bool&) { g.setAllowConnections(on, g.undoManager()); },
               undoString(on ? "Allow Connections" : "Disallow Connections"), toObjects_);
}

void ZDIConnections::groupConnectAction(bool toGroup) {
    applyBlock(
        [toGroup](Graphic& g, std::size_t, bool&) {
            // Applies to the groups in the selection. True makes lines connect to the group as a
            // whole, false lets them connect to its members.
            if (auto* group = dynamic_cast<Group*>(&g)) group->setOnlyConnectToTheGroup(toGroup, g.undoManager());
        },
        undoString("Group Connection Behavior"), toGroup_);
}

// Three kinds of tag take different paths. Up to 5 the pattern is the same for any shape and its
// points are worked out once, before the loop. From 8 on the points depend on the graphic, so each
// one is asked for its own. From 9 on, with Shift or Option held, the chosen count is added to or
// taken from what the graphic has.
void ZDIConnections::magnetPopUpAction(long tag, bool option, bool shift) {
    if (tag < 0) return;
    const int t = int(tag);
    const std::vector<draw::Point> cardinal =
        t <= 5 ? ZDMagneticGraphic::cardinalMagnetsForTag(t) : std::vector<draw::Point>{};
    applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            auto* m = dynamic_cast<ZDMagneticGraphic*>(&g);
            if (!m) return;
            // A count of magnets with Shift or Option held adds to or takes
            // from the graphic's own count.
            if (t >= 9 && (shift || option) && m->magnetTag() >= 9) {
                // t - 8 is the chosen count. A graphic with two magnets has tag 10: Shift with "3
                // Magnets" (11) gives 10 + 3 = 13, five magnets, and Option with "1 Magnet" (9)
                // gives 10 - 1 = 9, one magnet. Shift wins when both keys are held.
                const int next = shift ? m->magnetTag() + (t - 8) : m->magnetTag() - (t - 8);
                // A result of 8 or less means that no magnets are left; it must not reach
                // magnetsWithTag(), where 8 would mean one on every vertex. Both flags are false
                // because adding or removing has already been done in next.
                m->setNewMagnets(next <= 8 ? std::vector<draw::Point>{} : m->magnetsWithTag(next), false, false,
                                 g.undoManager());
                return;
            }
            std::vector<draw::Point> magnets = t >= 8 ? m->magnetsWithTag(t) : cardinal;
            // Here the held keys are passed on with the points, since patterns such as sides or
            // corners cannot be combined by counting.
            m->setNewMagnets(std::move(magnets), shift, option, g.undoManager());
        },
        undoString("Magnet Change"), magnets_);
}

// ---- layout settings

namespace {

// The result holds plain pointers that keep nothing alive. It is meant for use within one call,
// while the canvas still owns the graphics.
std::vector<Graphic*> magneticOf(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<Graphic*> out;
    for (const auto& g : graphics)
        if (g->isMagneticGraphic()) out.push_back(g.get());
    return out;
}

// Asks the graphic itself instead of casting to LineGraphic as update() does, and the pointers are
// as short-lived as those from magneticOf().
std::vector<Graphic*> linesOf(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<Graphic*> out;
    for (const auto& g : graphics)
        if (g->isConsideredALine()) out.push_back(g.get());
    return out;
}

}  // namespace

// The mixed item goes first and moves the four ranks down by one, so an index means different
// things in the two lists while the tags 0 to 3 stay the same. The old selection is lost with the
// items, so callers have to select again.
void ZDIConnections::setRankItems(bool withMixed) {
    rank_->removeAllItems();
    if (withMixed) {
        rank_->addItemWithTitle(localized("Mixed Rank"));
        rank_->lastItem()->setTag(MixedRankTag);
    }
    long tag = 0;
    for (const char* title : {"Any Rank", "Minimum Rank", "Maximum Rank", "Same Rank"}) {
        rank_->addItemWithTitle(localized(title));
        rank_->lastItem()->setTag(tag++);
    }
}

void ZDIConnections::updateRank() {
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    // Ranks mean something to the dot engine alone; with any other engine, or no model, the row is
    // hidden and nothing more is read.
    const bool dot = model && model->layoutInfo().layoutEngine() == "dot";
    rank_->setHidden(!dot);
    rankLabel_->setHidden(!dot);
    if (!dot) return;
    LayoutSettings settings(*model);
    const auto graphics = magneticOf(editableGraphics());
    bool mixed = false;
    int shared = 0;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const int r = settings.rankForGraphic(*graphics[i]);
        if (i == 0) shared = r;
        else if (r != shared) mixed = true;
    }
    setRankItems(mixed && !graphics.empty());
    if (graphics.empty()) {
        rank_->setEnabled(false);
        // With no magnetic graphic there is no rank to show, so the pop-up is left without a
        // selection and not on "Any Rank", which would look like a setting.
        rank_->selectItemAtIndex(-1);
        rankLabel_->setEnabled(false);
        return;
    }
    rank_->setEnabled(true);
    rankLabel_->setEnabled(true);
    if (mixed) {
        rank_->selectItemWithTag(MixedRankTag);
    } else {
        // Here the list has no mixed item, so positions 0 to 3 are the ranks in order. Any value
        // other than the three named ones is a shared rank and selects the last item.
        rank_->selectItemAtIndex(shared == LayoutInfo::AnyRank ? 0 : shared == LayoutInfo::MinRank ? 1
                                 : shared == LayoutInfo::MaxRank                               ? 2
                                                                                               : 3);
    }
    // "Same Rank" is last with or without the mixed item, so it is found from the end. It needs at
    // least two graphics to have a meaning.
    const long same = rank_->numberOfItems() - 1;
    if (kit::MenuItem* item = rank_->itemAtIndex(same)) item->setEnabled(graphics.size() >= 2);
}

// Takes the position in the list as it is shown, which may begin with the mixed item. That item is
// removed once a real rank is chosen, since the selection will then agree.
void ZDIConnections::rankMatrixAction(long index) {
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    if (!model || index < 0) return;
    if (const long mixedAt = rank_->indexOfItemWithTag(MixedRankTag); mixedAt >= 0) {
        if (index == mixedAt) return;  // choosing the mixed item changes nothing
        // With the mixed item at 0, "Minimum Rank" is at 2; lowering the index to 1 gives its
        // place in the list without that item. This has to come before setRankItems(), which
        // throws the old list away.
        if (index > mixedAt) --index;
        setRankItems(false);
        rank_->selectItemAtIndex(index);
    }
    const auto graphics = magneticOf(editableGraphics());
    if (graphics.empty()) return;
    LayoutSettings settings(*model);
    fnd::UndoManager* um = model->undoManager();
    switch (index) {
    case 0: settings.makeGraphicsAnyRank(graphics, um); break;
    case 1: settings.makeGraphicsMinRank(graphics, um); break;
    case 2: settings.makeGraphicsMaxRank(graphics, um); break;
    default: settings.makeGraphicsSameRank(graphics, um); break;
    }
    // The layout runs after the ranks are stored so that it can use them.
    layOutIfAutomatic();
    updateKeyWindowAndFirstResponder(rank_);
}

void ZDIConnections::updateLineLength() {
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    const bool neato = model && model->layoutInfo().layoutEngine() == "neato";
    for (kit::View* v : std::initializer_list<kit::View*>{lineDefault_, lineLabel_, lineLength_}) v->setHidden(!neato);
    if (!neato) return;
    LayoutSettings settings(*model);
    const auto lines = linesOf(editableGraphics());
    // Starts with the model's own line length, which is what the slider shows if there is no line
    // or the first one has no length of its own.
    double shown = model->layoutInfo().lineLengthConstant();
    bool firstDefault = true, mixed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<double> own = settings.lineLengthForLine(*lines[i]);
        if (i == 0) {
            firstDefault = !own;
            if (own) shown = *own;
        } else if (own.has_value() == firstDefault) {
            mixed = true;
        }
    }
    const bool any = !lines.empty();
    lineDefault_->setEnabled(any);
    lineDefault_->setState(!any ? kit::ControlState::Off
                           : mixed ? kit::ControlState::Mixed
                           : firstDefault ? kit::ControlState::On
                                          : kit::ControlState::Off);
    lineLabel_->setEnabled(any);
    // The slider is usable as soon as at least one line has its own length. While they all use the
    // default it shows that value but cannot be moved.
    lineLength_->setEnabled(any && (!firstDefault || mixed));
    lineLength_->setDoubleValue(shown * 72);
}

void ZDIConnections::neatoDefaultLineLengthCheckboxAction(bool useDefault) {
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    if (!model) return;
    LayoutSettings settings(*model);
    const auto lines = linesOf(editableGraphics());
    if (lines.empty()) return;
    // Clearing the box gives each line a copy of the present default as its own length. Nothing
    // changes on the canvas at first, but the slider can then set the lines apart from it. Ticking
    // the box removes their own lengths.
    settings.setLineLength(lines, useDefault ? std::nullopt : std::optional<double>(model->layoutInfo().lineLengthConstant()),
                           model->undoManager());
    // Refreshes the pane so that the slider is enabled or disabled to match the new setting.
    runUpdate();
    layOutIfAutomatic();
}

void ZDIConnections::neatoIndividualLineLengthAction(double points) {
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    if (!model) return;
    const auto lines = linesOf(editableGraphics());
    if (lines.empty()) return;
    // Converts the slider's points back to the stored unit, so 144 is saved as 2. All selected
    // lines get this length, including those that used the default.
    LayoutSettings(*model).setLineLength(lines, points / 72, model->undoManager());
    layOutIfAutomatic();
}

void ZDIConnections::layOutIfAutomatic() {
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    // Without automatic layout the new setting is just stored, and the graphics stay where they
    // are.
    if (model && model->layoutInfo().autoLayout() == LayoutInfo::AutoLayoutOn) LayoutManager::layoutModel(*model);
}
