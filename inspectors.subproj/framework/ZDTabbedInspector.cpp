/*
 * Keeps a strip of inspector tabs in three forms: the identifiers in tabs_, one layout dictionary
 * per tab in tabDictionaries_, and the live groups, made from those dictionaries when first asked
 * for. To add or remove a tab, the groups are first written back into the dictionaries, the
 * dictionaries are changed, and rebuildGroups() then fits the groups to them, reusing panes
 * already made. A set to inspect goes through takeSet(), is kept in lastSet_ and is passed to the
 * selected and pinned groups, so a tab shown later can catch up. Changes to what is shown end in
 * layoutSelectedTabs(), which calls the view through onLayout.
 */
#include "inspectors.subproj/framework/ZDTabbedInspector.h"

#include <algorithm>
#include <map>
#include <set>

#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "ZorvFoundation/ZFPreference.h"

namespace cfg = ZDInspectorConfiguration;

const std::vector<std::string>& ZDTabbedInspector::defaultTabIdentifiers() {
    static const std::vector<std::string> tabs{"Object", "Type", "Properties", "Canvas", "Document"};
    return tabs;
}

namespace {
// Strips in existence (main thread only).
std::set<const ZDTabbedInspector*>& liveStrips() {
    // Made on first call, so it exists before the first strip registers itself, even one built
    // during static initialisation.
    static std::set<const ZDTabbedInspector*> strips;
    return strips;
}
}  // namespace

// Compares the address only and never follows the pointer, so it may be asked about a strip that
// has already been destroyed. Deferred work checks here before it uses its strip.
bool ZDTabbedInspector::isLive(const ZDTabbedInspector* strip) { return liveStrips().count(strip) != 0; }

ZDTabbedInspector::ZDTabbedInspector() : ZDTabbedInspector(defaultTabIdentifiers()) {}

// The dictionaries made here name no panes. An empty list gives a strip with no tabs and no
// selection, which makeWithDictionary() starts from and then fills.
ZDTabbedInspector::ZDTabbedInspector(std::vector<std::string> tabIdentifiers) : tabs_(std::move(tabIdentifiers)) {
    liveStrips().insert(this);
    if (!tabs_.empty()) selected_ = {tabs_.front()};
    for (const auto& t : tabs_) {
        fnd::Value tab{fnd::Dictionary{}};
        tab.set("class", "ZDContainingInspector");
        tab.set("identifier", t);
        tabDictionaries_.push_back(std::move(tab));
    }
}

// Faults in the layout as a whole return null and set error, when given. A single tab that cannot
// be built is only logged and skipped, and the call fails for that reason only when no tab is
// left.
std::unique_ptr<ZDTabbedInspector> ZDTabbedInspector::makeWithDictionary(const fnd::Value& d, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::unique_ptr<ZDTabbedInspector>();
    };
    if (!d.isDictionary()) return fail("not a dictionary");
    if (d["class"].stringValue() != "ZDTabbedInspector") return fail("unknown class \"" + d["class"].stringValue() + "\"");
    if (!d["tabs"].isArray()) return fail("\"tabs\" is not a list");
    if (d.contains("identifier") && !d["identifier"].isString()) return fail("\"identifier\" is not a string");
    if (d.contains("height") && !d["height"].isNumber() && !d["height"].isString()) return fail("\"height\" is not a number");

    auto t = std::make_unique<ZDTabbedInspector>(std::vector<std::string>{});
    t->identifier_ = d["identifier"].stringValue();
    t->label_ = d["label"].stringValue();
    std::vector<std::string> skippedPanes;
    std::vector<std::string> visibleTabs, pinnedTabs;
    for (const auto& tab : d["tabs"].arrayValue()) {
        const std::string cls = tab["class"].stringValue();
        if (!tab.isDictionary() || cls != "ZDContainingInspector" || !tab["identifier"].isString() ||
            tab["identifier"].stringValue().empty() || (tab.contains("subInspectors") && !tab["subInspectors"].isArray())) {
            fnd::logf("Inspector tab skipped in \"%s\": class \"%s\" with identifier \"%s\" cannot be built",
                      t->identifier_.c_str(), cls.c_str(), tab["identifier"].stringValue().c_str());
            continue;
        }
        const std::string id = cfg::canonicalTabIdentifier(tab["identifier"].stringValue());
        // Checked after the identifier is made canonical, so an old and a new name for the same
        // tab count as duplicates. The first one wins and the later one is dropped with its panes.
        if (std::find(t->tabs_.begin(), t->tabs_.end(), id) != t->tabs_.end()) continue;
        // Panes of unregistered classes are only collected for the log line below; their entries
        // stay in the tab's dictionary.
        for (const auto& pane : tab["subInspectors"].arrayValue())
            if (!ZIInspector::isRegisteredInspectorClass(pane["class"].stringValue()))
                skippedPanes.push_back(pane["identifier"].isString() ? pane["identifier"].stringValue()
                                                                     : pane["class"].stringValue());
        t->tabs_.push_back(id);
        fnd::Value named = tab;
        // A tab saved under an older name reads as the tab of today's layout, panes and all.
        if (id != tab["identifier"].stringValue()) {
            named.set("identifier", id);
            // The label follows the new name only where it merely repeated the old identifier; a
            // label of its own is kept.
            if (tab["label"].stringValue() == tab["identifier"].stringValue()) named.set("label", id);
        }
        fnd::Array panes;
        for (const auto& pane : named["subInspectors"].arrayValue()) {
            fnd::Value p = pane;
            if (p["identifier"].isString()) p.set("identifier", cfg::canonicalPaneIdentifier(p["identifier"].stringValue()));
            panes.push_back(std::move(p));
        }
        // Written back only where the key was present, so a tab saved without a pane list does not
        // gain an empty one.
        if (named.contains("subInspectors")) named.set("subInspectors", fnd::Value(std::move(panes)));
        // The tab's state is the strip's: read here, written afresh by configuration().
        if (cfg::flag(tab["visible"], false)) visibleTabs.push_back(id);
        if (cfg::flag(tab["pinned"], false)) pinnedTabs.push_back(id);
        named.remove("visible");
        named.remove("pinned");
        t->tabDictionaries_.push_back(std::move(named));
    }
    if (!skippedPanes.empty()) {
        std::string names;
        for (const auto& p : skippedPanes) names += (names.empty() ? "" : ", ") + p;
        // One line per layout for the process, however often it is built.
        static std::set<std::string> logged;
        // The key joins the layout's identifier and the skipped names, so the same layout is
        // logged again if a different list of panes is missing.
        if (logged.insert(t->identifier_ + "\n" + names).second)
            fnd::logf("Inspector panes not built yet, left out of \"%s\": %s", t->identifier_.c_str(), names.c_str());
    }
    if (t->tabs_.empty()) return fail("no tab can be built");
    const fnd::Value& h = d["height"];
    // Text that is no number reads as 0 and leaves the height at its default. "250" gives 250, and
    // 250000 is cut to 100000; the limit is applied while the value is still a long long, before
    // it is narrowed to int.
    const long long height = h.isString() ? std::atoll(h.stringValue().c_str()) : h.integerValue(0);
    if (height > 0) t->height_ = int(std::min<long long>(height, 100000));
    t->autoSelection_ = cfg::flag(d["auto-selection"], false);
    for (const auto& p : d["pinned"].arrayValue())
        if (p.isString() && std::find(t->tabs_.begin(), t->tabs_.end(), cfg::canonicalTabIdentifier(p.stringValue())) !=
                                t->tabs_.end())
            t->pinned_.push_back(cfg::canonicalTabIdentifier(p.stringValue()));
    // Pinned tabs may come from the layout's own list or from a flag on the tab, as
    // configuration() writes both. Flagged tabs are added only when the list did not name them
    // already.
    for (const auto& p : pinnedTabs)
        if (std::find(t->pinned_.begin(), t->pinned_.end(), p) == t->pinned_.end()) t->pinned_.push_back(p);
    // The saved selection, else the first tab.
    t->selected_ = visibleTabs.empty() ? std::vector<std::string>{t->tabs_.front()} : visibleTabs;
    // The layout is kept as it was read, because configuration() starts from it: entries this
    // class does not handle survive a load and save.
    t->loaded_ = d;
    return t;
}

// Tries the tab's own label, then the stencil group's fixed name, then the panes, and last the
// identifier. It reads groups_ directly and not groups(), so asking for a name does not make the
// groups.
std::string ZDTabbedInspector::displayNameForTab(const std::string& identifier) const {
    for (const auto& tab : tabDictionaries_)
        if (tab["identifier"].stringValue() == identifier) {
            if (tab["label"].isString() && !tab["label"].stringValue().empty())
                return fnd::localizedString(tab["label"].stringValue());
            // The tab is known but has no label: the search ends and the names further down are
            // tried.
            break;
        }
    if (identifier == StencilInspectorGroupIdentifier) return fnd::localizedString("Stencils");
    // A group names itself after its panes (one pane: that pane's name);
    // its identifier is no name for people.
    for (const auto& g : groups_) {
        if (g->identifier() != identifier || g->inspectors().empty()) continue;
        std::string name = g->displayName();
        // A group that answers with its own identifier has no better name to give, so the pane
        // names are joined below.
        if (name != g->identifier()) return name;
        // A group of the user's own making has no name: its panes' names.
        name.clear();
        for (const auto& pane : g->inspectors()) name += (name.empty() ? "" : ", ") + pane->displayName();
        return name;
    }
    return fnd::localizedString(identifier);
}

// The strip takes a tab's name only when exactly one tab is selected and it still exists; with two
// selected, the strip's label or the general name is used.
std::string ZDTabbedInspector::displayName() const {
    if (identifier_ != StencilInspectorGroupIdentifier && selected_.size() == 1 &&
        std::find(tabs_.begin(), tabs_.end(), selected_.front()) != tabs_.end())
        return displayNameForTab(selected_.front());
    if (!label_.empty()) return fnd::localizedString(label_);
    return fnd::localizedString("Inspector");
}

std::string ZDTabbedInspector::windowTitle(int hoveredColumn) const {
    const std::string name = displayName();
    if (tabs_.size() < 2) return name;
    // A hovered tab takes the place of the list of shown tabs. With Type selected and the pointer
    // over column 0, Object, the title is "Type: Object". A negative column, or one past the last
    // tab, counts as no hover.
    if (hoveredColumn >= 0 && std::size_t(hoveredColumn) < tabs_.size())
        return name + ": " + displayNameForTab(tabs_[std::size_t(hoveredColumn)]);
    std::string on;
    for (const auto& t : tabs_)
        if (std::find(selected_.begin(), selected_.end(), t) != selected_.end() ||
            std::find(pinned_.begin(), pinned_.end(), t) != pinned_.end())
            on += displayNameForTab(t) + " ";
    return on.empty() ? name : name + ": " + on;
}

// Both lists replace the old ones outright. Names are not checked against tabs_; one that matches
// no tab simply shows no group. Choosing tabs also ends the stencil browser's turn in the strip.
void ZDTabbedInspector::setSelectedTabIdentifiers(std::vector<std::string> selected, std::vector<std::string> pinned) {
    for (auto& s : selected) s = cfg::canonicalTabIdentifier(s);
    for (auto& p : pinned) p = cfg::canonicalTabIdentifier(p);
    selected_ = std::move(selected);
    pinned_ = std::move(pinned);
    showingStencils_ = false;
    // A tab shown now shows the current selection at once.
    if (groupsMade_) inspectShownGroups();
    // Comes after the inspection, so the groups already have their objects when the view is laid
    // out.
    layoutSelectedTabs();
}

// Selects this one tab and unpins all others. An index past the end does nothing.
void ZDTabbedInspector::selectTabAtIndex(std::size_t index) {
    if (index < tabs_.size()) setSelectedTabIdentifiers({tabs_[index]}, {});
}

// Only records the list: neither lastSet_ nor the groups are touched. Clearing inspectedFromSet_
// keeps inspectedObjects() from replacing this list with the last set's graphics.
void ZDTabbedInspector::inspectSet(std::vector<std::shared_ptr<Graphic>> objects) {
    inspected_ = std::move(objects);
    inspectedFromSet_ = false;
    hasSet_ = true;
    ++inspectCount_;
}

// Groups are shared and can outlive the strip, so each is invalidated here and not just released.
ZDTabbedInspector::~ZDTabbedInspector() {
    liveStrips().erase(this);
    for (auto& g : groups_) g->invalidate();
}

// Copies the set, since the strip keeps it after the call. Callers that already share one avoid
// the copy through the other overload.
bool ZDTabbedInspector::inspectSet(const ZDShownObjectSet& set) {
    return inspectSet(std::make_shared<const ZDShownObjectSet>(set));
}

namespace {
// The same objects in the same order; knobs have no identity to compare, so
// a set holding any is always new.
bool sameObjects(const ZDShownObjectSet& a, const ZDShownObjectSet& b) {
    if (a.count() != b.count()) return false;
    const auto& x = a.allObjects();
    const auto& y = b.allObjects();
    // Position counts: {A, B} against {B, A} is a different set. Two empty sets are the same.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].identity != y[i].identity || !x[i].identity) return false;
    return true;
}
}  // namespace

bool ZDTabbedInspector::inspectSet(std::shared_ptr<const ZDShownObjectSet> set) {
    return takeSet(std::move(set), false);
}

bool ZDTabbedInspector::inspectSetInStages(std::shared_ptr<const ZDShownObjectSet> set) {
    return takeSet(std::move(set), true);
}

// Returns true when the set was taken as new, and false for null or for the same objects as last
// time. inspectCount_ goes up for a repeated set too. After emptyGraphicsUntilInspected() even the
// same set is passed on, because the groups have let go of their graphics.
bool ZDTabbedInspector::takeSet(std::shared_ptr<const ZDShownObjectSet> set, bool inStages) {
    if (!set) return false;
    hasSet_ = true;
    ++inspectCount_;
    if (!emptied_ && lastSet_ && sameObjects(*lastSet_, *set)) return false;
    // Must be cleared before inspectShownGroups(), which would otherwise empty the groups again
    // and return without passing the set on.
    emptied_ = false;
    // A large set before goes on the next turn, after the display pass that
    // shows the change (the set of nothing after Escape).
    if (lastSet_ && lastSet_->count() >= ZDContainingInspector::ReleasedLaterCount) {
        std::shared_ptr<const ZDShownObjectSet> before = std::move(lastSet_);
        // The block does nothing itself; its capture holds the old set until the next turn.
        fnd::RunLoop::main().performOnNextTurn([before] {});
    }
    lastSet_ = std::move(set);
    inspected_.clear();
    // The list of graphics is not made here but when inspectedObjects() is first asked, so a
    // change of selection does not pay for a list that may go unread.
    inspectedFromSet_ = true;
    inspectShownGroups(inStages);
    return true;
}

// Turns the last set into a list once and then answers from the stored one. The reference is to a
// member that the next set clears or replaces, so copy the list to keep it longer.
const std::vector<std::shared_ptr<Graphic>>& ZDTabbedInspector::inspectedObjects() const {
    if (inspectedFromSet_) {
        inspected_ = lastSet_ ? lastSet_->graphics() : std::vector<std::shared_ptr<Graphic>>{};
        inspectedFromSet_ = false;
    }
    return inspected_;
}

// The strip stays emptied until takeSet() or inspectNothing(), so tabs selected meanwhile come up
// empty as well. The stencil group shows no selection and is passed over.
void ZDTabbedInspector::emptyGraphicsUntilInspected() {
    emptied_ = true;
    for (ZDContainingInspector* g : shownGroups())
        if (g->identifier() != StencilInspectorGroupIdentifier) g->emptyGraphicsUntilInspected();
}

// Compares in place, skipping entries that are not graphics. A set of graphic A, a knob and
// graphic B matches {A, B}; it fails against {A} when B is reached, and against {A, B, C} at the
// end, where i is 2 and not 3. With no set, only an empty list matches.
bool ZDTabbedInspector::lastSetHasGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    if (!lastSet_) return graphics.empty();
    std::size_t i = 0;
    for (const auto& e : lastSet_->allObjects()) {
        if (ZDShownObjectSet::kindOf(e) != ZDShownObjectSet::Kind::Graphic) continue;
        if (i == graphics.size() || e.identity != graphics[i].get()) return false;
        ++i;
    }
    return i == graphics.size();
}

// Passes the last set to the shown groups again, whether or not they have seen it. Without a set
// it does nothing, so groups are not made just for this.
void ZDTabbedInspector::inspectShownGroups(bool inStages) {
    if (!lastSet_) return;
    if (emptied_) {
        // A group shown while the strip waits for its next set shows no
        // graphic of the last (the selection before).
        for (ZDContainingInspector* g : shownGroups())
            if (g->identifier() != StencilInspectorGroupIdentifier && !g->isEmptiedUntilInspected())
                g->emptyGraphicsUntilInspected();
        return;
    }
    ++groupInspections_;
    for (ZDContainingInspector* g : shownGroups()) {
        if (g->identifier() == StencilInspectorGroupIdentifier) continue;
        g->setReadOnly(readOnly_);
        if (inStages) g->inspectObjectsInStages(lastSet_);
        else g->inspectObjects(*lastSet_);
    }
}

// Hidden groups are not told of the change; they are given the whole set again when their tab is
// selected.
void ZDTabbedInspector::setNeedsUpdate(int changeCodes) {
    for (ZDContainingInspector* g : shownGroups()) g->setNeedsUpdate(changeCodes);
}

void ZDTabbedInspector::setNeedsUpdateInStages(int changeCodes) {
    for (ZDContainingInspector* g : shownGroups()) g->setNeedsUpdateInStages(changeCodes);
}

const std::vector<std::shared_ptr<ZDContainingInspector>>& ZDTabbedInspector::groups() {
    if (!groupsMade_) rebuildGroups();
    return groups_;
}

// Fits the groups to tabDictionaries_, which decides the tabs, their order and their panes.
// Anything moved in the live groups since must be written back with syncTabDictionaries() first,
// or the older layout is applied over it.
void ZDTabbedInspector::rebuildGroups() {
    // Set before any work, so that a call to groups() during the rebuild does not start another
    // one.
    groupsMade_ = true;
    std::vector<std::shared_ptr<ZDContainingInspector>> old = std::move(groups_);
    groups_.clear();
    // Panes already made move to the group the layout now puts them in: those
    // going to another tab are taken out first, so that no group drops one
    // before its new group takes it.
    std::map<std::string, std::string> tabOfPane;
    // emplace keeps the first entry, so a pane listed under two tabs belongs to the earlier tab.
    for (const auto& tab : tabDictionaries_)
        for (const auto& pane : tab["subInspectors"].arrayValue())
            tabOfPane.emplace(pane["identifier"].stringValue(), tab["identifier"].stringValue());
    std::map<std::string, std::shared_ptr<ZIInspector>> moving;
    for (auto& g : old) {
        // Identifiers are gathered first because removing a pane changes the list being walked. A
        // pane that no tab names is not moved; its group's loadConfiguration() deals with it.
        std::vector<std::string> leaving;
        for (const auto& p : g->inspectors())
            if (auto it = tabOfPane.find(p->identifier()); it != tabOfPane.end() && it->second != g->identifier())
                leaving.push_back(p->identifier());
        for (const auto& id : leaving) moving[id] = g->removeInspectorWithIdentifier(id);
    }
    // Hands each moved pane out once, then forgets it, so two groups cannot both get it. Null
    // means that no pane of that name is on the move.
    auto elsewhere = [&moving](const std::string& pane) -> std::shared_ptr<ZIInspector> {
        auto it = moving.find(pane);
        if (it == moving.end()) return nullptr;
        auto found = std::move(it->second);
        moving.erase(it);
        return found;
    };
    for (const auto& tab : tabDictionaries_) {
        const std::string id = tab["identifier"].stringValue();
        std::shared_ptr<ZDContainingInspector> group;
        // Moving the match out leaves a null in old, which is how the last loop tells the groups
        // no longer wanted from those reused.
        for (auto& g : old)
            if (g && g->identifier() == id) group = std::move(g);
        if (group) group->loadConfiguration(tab, elsewhere);
        else {
            // The group is made empty, then takes its panes as a loaded layout
            // would: panes kept from the old groups are taken over, not made twice.
            fnd::Value base = tab;
            base.set("subInspectors", fnd::Value(fnd::Array{}));
            group = ZDContainingInspector::fromDictionary(base);
            // A tab whose group cannot be made has none in groups_, so look groups up by
            // identifier and not by the tab's index.
            if (!group) continue;
            group->loadConfiguration(tab, elsewhere);
        }
        group->setTabbedInspector(this);
        groups_.push_back(std::move(group));
    }
    for (auto& g : old)
        if (g) g->invalidate();
}

ZDContainingInspector* ZDTabbedInspector::groupWithIdentifier(const std::string& identifier) {
    for (const auto& g : groups())
        if (g->identifier() == identifier) return g.get();
    return nullptr;
}

// The result follows the order of the groups, not of selection: with Type selected and Object
// pinned, Object comes first. A tab both selected and pinned is listed once.
std::vector<ZDContainingInspector*> ZDTabbedInspector::shownGroups() {
    std::vector<ZDContainingInspector*> out;
    for (const auto& g : groups()) {
        const std::string& id = g->identifier();
        if (std::find(selected_.begin(), selected_.end(), id) != selected_.end() ||
            std::find(pinned_.begin(), pinned_.end(), id) != pinned_.end())
            out.push_back(g.get());
    }
    return out;
}

// The caller becomes the pane's holder. The group stays even when this was its last pane;
// removeEmptyTab() is the separate step that takes it away.
std::shared_ptr<ZIInspector> ZDTabbedInspector::takeInspector(const std::string& pane) {
    for (const auto& g : groups())
        if (g->inspectorWithIdentifier(pane)) return g->removeInspectorWithIdentifier(pane);
    return nullptr;
}

void ZDTabbedInspector::syncTabDictionaries() {
    // The groups as they are now (panes moved by drags included), so that a
    // rebuild keeps them.
    if (!groupsMade_) return;
    fnd::Array tabs;
    for (const auto& g : groups_) tabs.push_back(g->configuration());
    tabDictionaries_ = std::move(tabs);
}

// Returns the new tab's identifier, or an empty string for a null pane. The tab is not selected
// here; that is left to the caller.
std::string ZDTabbedInspector::addTabWithInspector(std::shared_ptr<ZIInspector> pane) {
    if (!pane) return {};
    // Makes the groups if need be, since syncTabDictionaries() does nothing without them. The sync
    // must come before the new entry is added, because it replaces the whole list of dictionaries.
    groups();
    syncTabDictionaries();
    // An identifier of its own, after the tabs there are; the tab is named after the pane.
    std::string id;
    // The empty id forces a first pass. With custom1 taken, the first pass makes custom1, finds it
    // in tabs_, and the second settles on custom2.
    for (int n = 1; id.empty() || std::find(tabs_.begin(), tabs_.end(), id) != tabs_.end(); ++n)
        id = "com.zorvworks.ZorvDravel.inspectorGroup.custom" + std::to_string(n);
    tabDictionaries_.push_back(fnd::dict({{"class", "ZDContainingInspector"},
                                          {"bundle", "mainBundle"},
                                          {"identifier", id},
                                          {"label", pane->displayName()},
                                          {"subInspectors", fnd::Value(fnd::Array{})}}));
    tabs_.push_back(id);
    rebuildGroups();
    // The pane goes in live after the rebuild; the notification that follows writes it into the
    // tab's dictionary.
    if (ZDContainingInspector* group = groupWithIdentifier(id)) group->addInspector(std::move(pane));
    postConfigurationChangeNotification();
    layoutSelectedTabs();
    return id;
}

// Refuses an unknown tab and one that still has panes, so no pane is lost through it.
bool ZDTabbedInspector::removeEmptyTab(const std::string& identifier) {
    ZDContainingInspector* group = groupWithIdentifier(identifier);
    if (!group || !group->inspectors().empty()) return false;
    syncTabDictionaries();
    tabs_.erase(std::find(tabs_.begin(), tabs_.end(), identifier));
    fnd::Array kept;
    for (const auto& tab : tabDictionaries_)
        if (tab["identifier"].stringValue() != identifier) kept.push_back(tab);
    tabDictionaries_ = std::move(kept);
    std::erase(selected_, identifier);
    std::erase(pinned_, identifier);
    // Losing the only selected tab moves the selection to the first one left, so the strip does
    // not go blank while it has tabs.
    if (selected_.empty() && !tabs_.empty()) selected_ = {tabs_.front()};
    rebuildGroups();
    if (groupsMade_) inspectShownGroups();
    postConfigurationChangeNotification();
    layoutSelectedTabs();
    if (tabs_.empty() && !embedded_) {
        // A floating window with nothing left in it closes; the sidebar's
        // strip stays, empty. On the next turn: the caller may still be
        // using the strip.
        fnd::RunLoop::main().performOnNextTurn([this] {
            // By the next turn the strip may be gone or may have been given a tab again, so both
            // are checked. isLive() comes first because tabs_ can be read only on a living strip.
            if (isLive(this) && tabs_.empty())
                ZDInspectorRegistry::inspectorRegistryForMainWindow()->removeTabbedInspector(this);
        });
    }
    return true;
}

void ZDTabbedInspector::setActiveDrag(bool on) {
    if (activeDrag_ == on) return;
    activeDrag_ = on;
    layoutSelectedTabs();
}

// A floating strip with a single tab hides its buttons, but shows them during a drag so that there
// is something to drop on.
bool ZDTabbedInspector::buttonsShouldShow() const {
    return embedded_ || activeDrag_ || tabIdentifiers().size() > 1;
}

// The count goes up even when no view is listening.
void ZDTabbedInspector::layoutSelectedTabs() {
    ++layouts_;
    if (onLayout) onLayout();
}

// ---- the stencil tab

namespace {
constexpr const char* StencilDisplayKey = "StencilBrowserDisplayPreference";
// Any value other than this one and the next shows the stencil browser neither in the strip nor in
// the floating window.
constexpr long StencilsInTheInspectors = 2;
constexpr long StencilsInAFloatingWindow = 1;

std::shared_ptr<ZFPreference> stencilDisplayPreference() { return ZFPreference::preferenceForKey(StencilDisplayKey); }
}  // namespace

// Only an embedded strip follows the stencil preference. The observer captures this, so its token
// is a member and is dropped before a new one is taken.
void ZDTabbedInspector::setEmbedded(bool on) {
    if (embedded_ == on) return;
    embedded_ = on;
    stencilPreferenceToken_.reset();
    if (on)
        stencilPreferenceToken_ = ZFPreference::addObserverForPreference(
            stencilDisplayPreference(), [this](ZFPreference&) { viewPreferenceChanged(); });
}

bool ZDTabbedInspector::showsStencilTabButton() const {
    return embedded_ && stencilDisplayPreference()->integerValue() == StencilsInTheInspectors;
}

// The selected tabs are left as they are; the next setSelectedTabIdentifiers() brings the tabs
// back.
void ZDTabbedInspector::openStencilBrowser() {
    showingStencils_ = true;
    ++stencilBrowserOpens_;
    layoutSelectedTabs();
}

void ZDTabbedInspector::viewPreferenceChanged() {
    if (!embedded_ || invalid_) return;
    const long value = long(stencilDisplayPreference()->integerValue());
    if (value != StencilsInTheInspectors) {
        // The button goes, and the browser with it: the first tab shows.
        showingStencils_ = false;
        // Selecting a tab lays the strip out by itself; a strip without tabs has nothing to select
        // and must ask for the layout.
        if (!tabs_.empty()) selectTabAtIndex(0);
        else layoutSelectedTabs();
        // Called after the layout, when the view has already been told to show the tabs in place
        // of the browser.
        if (onReleaseStencilBrowser) onReleaseStencilBrowser();
    } else if (!showingStencils_) {
        openStencilBrowser();
    } else {
        layoutSelectedTabs();  // the button shows
    }
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    if (value == StencilsInAFloatingWindow) registry->openMainFloatingStencilWindow();
    else registry->closeMainFloatingStencilWindow();
}

// A listener that changes the layout while being notified comes back here and is turned away by
// posting_, which prevents an endless round. The dictionaries are synced first, so that the
// configuration sent shows the panes where they are now.
void ZDTabbedInspector::postConfigurationChangeNotification() {
    if (posting_) return;
    posting_ = true;
    syncTabDictionaries();
    auto& center = fnd::NotificationCenter::defaultCenter();
    if (embedded_) center.post(InfoConfigurationNotification, this, configuration());
    else center.post(FloatingInfoConfigurationNotification, this);
    posting_ = false;
}

// Forgets the set without telling the groups. As lastSet_ is then null, the next set counts as new
// even if it holds the same objects.
void ZDTabbedInspector::inspectNothing() {
    emptied_ = false;
    inspected_.clear();
    inspectedFromSet_ = false;
    lastSet_.reset();
    hasSet_ = false;
    ++inspectCount_;
}

// Reads the dictionaries and not the live groups, so panes moved since the last sync do not
// appear. The label is not written here and comes through from loaded_.
fnd::Value ZDTabbedInspector::configuration() const {
    fnd::Value d = loaded_.isDictionary() ? loaded_ : fnd::Value(fnd::Dictionary{});
    d.set("class", "ZDTabbedInspector");
    d.set("bundle", "mainBundle");
    if (!identifier_.empty()) d.set("identifier", identifier_);
    // Each tab notes whether it is selected or pinned, so a relaunch shows the same tabs.
    fnd::Array tabs;
    for (fnd::Value tab : tabDictionaries_) {
        const std::string& id = tab["identifier"].stringValue();
        // Old flags are removed first, since only "YES" is ever written: a tab no longer selected
        // or pinned has no entry.
        tab.remove("visible");
        tab.remove("pinned");
        if (std::find(selected_.begin(), selected_.end(), id) != selected_.end()) tab.set("visible", "YES");
        if (std::find(pinned_.begin(), pinned_.end(), id) != pinned_.end()) tab.set("pinned", "YES");
        tabs.push_back(std::move(tab));
    }
    d.set("tabs", fnd::Value(std::move(tabs)));
    fnd::Array pinned;
    for (const auto& p : pinned_) pinned.emplace_back(p);
    d.set("pinned", fnd::Value(std::move(pinned)));
    d.set("auto-selection", cfg::flagValue(autoSelection_));
    d.set("height", (long long)height_);
    return d;
}

void ZDTabbedInspector::loadConfiguration(const fnd::Value& configuration, bool updateSelection) {
    // An empty layout is a workspace without a sidebar: no tabs. One that
    // cannot be built leaves the tabs as they are.
    if (!configuration.isDictionary()) return;
    // The strip's own layout coming back (the registry passes every change to every sidebar).
    if (!configuration.empty() && groupsMade_ && configuration == this->configuration()) return;
    if (configuration.empty()) {
        tabs_.clear();
        tabDictionaries_.clear();
        selected_.clear();
        pinned_.clear();
        // Replaces the old layout too, or configuration() would bring back its entries.
        loaded_ = configuration;
        if (groupsMade_) rebuildGroups();
        layoutSelectedTabs();
        return;
    }
    std::string error;
    // Builds the layout in a strip of its own first, so a failure leaves this one untouched. That
    // strip makes no groups; only its read values are taken over.
    std::unique_ptr<ZDTabbedInspector> made = makeWithDictionary(configuration, &error);
    if (!made) {
        fnd::logf("Inspector layout \"%s\" not used: %s", configuration["identifier"].stringValue().c_str(),
                  error.c_str());
        return;
    }
    const std::vector<std::string> selected = selected_;
    identifier_ = made->identifier_;
    tabs_ = made->tabs_;
    tabDictionaries_ = made->tabDictionaries_;
    label_ = made->label_;
    height_ = made->height_;
    autoSelection_ = made->autoSelection_;
    pinned_ = made->pinned_;
    loaded_ = configuration;
    // The selection stays where its tabs remain.
    std::vector<std::string> kept;
    for (const auto& s : selected)
        if (std::find(tabs_.begin(), tabs_.end(), s) != tabs_.end()) kept.push_back(s);
    // With Type and Canvas selected and a new layout of Object and Type, Type alone stays
    // selected. If none remain, or updateSelection is set, the layout's own selection is used.
    // Pinned tabs come from the new layout in either case.
    selected_ = (updateSelection || kept.empty()) ? made->selected_ : kept;
    if (groupsMade_) {
        // Must follow the change of tabDictionaries_; panes that the new layout still names are
        // carried over and not made again.
        rebuildGroups();
        // Groups made by the new layout show what the strip inspects.
        inspectShownGroups();
    }
    layoutSelectedTabs();
}
