/*
 * Delivers notifications synchronously to observers kept in one list per name plus one list for
 * observers of every name. post copies the matching entries under the mutex and calls them after
 * releasing it, so a callback can post, add or remove without deadlock. Both forms of removal, by
 * token and by owner, end in State::removeIf, which flags entries so that a delivery already under
 * way skips them.
 */
#include "foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace fnd {

namespace {

struct Entry {
    std::uint64_t id;
    std::string name;
    const void* object;
    // Null for observers held by a token.
    const void* owner;
    NotificationCenter::Callback callback;
    // Atomic because post reads it without the mutex, on entries it copied before the removal.
    std::atomic<bool> removed{false};
};

}  // namespace

struct NotificationCenter::State {
    mutable std::mutex mutex;
    // The observers of each name, and those of every name, each list in the
    // order they were added (their ids rise): a notice posted for each of
    // thousands of graphics looks at the observers of its name alone.
    std::unordered_map<std::string, std::vector<std::shared_ptr<Entry>>> byName;
    std::vector<std::shared_ptr<Entry>> anyName;
    std::uint64_t nextId = 1;

    std::uint64_t add(std::string_view name, const void* object, const void* owner, Callback cb) {
        auto e = std::make_shared<Entry>();
        e->name = std::string(name);
        e->object = object;
        e->owner = owner;
        e->callback = std::move(cb);
        std::lock_guard lock(mutex);
        // Numbering and insertion share one lock, so ids rise within each list. The merge in post
        // depends on that.
        e->id = nextId++;
        if (e->name.empty()) anyName.push_back(e);
        else byName[e->name].push_back(e);
        return e->id;
    }

    // pred runs with the mutex held, so it must not call back into the centre.
    template <class Pred>
    void removeIf(Pred pred) {
        // The callbacks are destroyed outside the lock: a callback's captures
        // may own tokens that unregister from this centre.
        std::vector<std::shared_ptr<Entry>> gone;
        {
            std::lock_guard lock(mutex);
            auto sweep = [&](std::vector<std::shared_ptr<Entry>>& entries) {
                // Stable, so the survivors stay sorted by id: removing 2 and 4 from 1, 2, 3, 4
                // leaves 1, 3 in front and the removed entries at the tail.
                auto it = std::stable_partition(entries.begin(), entries.end(),
                                                [&](const std::shared_ptr<Entry>& e) { return !pred(*e); });
                for (auto j = it; j != entries.end(); ++j) {
                    (*j)->removed.store(true);
                    gone.push_back(std::move(*j));
                }
                entries.erase(it, entries.end());
            };
            sweep(anyName);
            for (auto it = byName.begin(); it != byName.end();) {
                sweep(it->second);
                // Dropping emptied lists keeps the map from growing with names no longer observed.
                // erase gives the next iterator, since the old one is invalid.
                if (it->second.empty()) it = byName.erase(it);
                else ++it;
            }
        }
    }

    // Takes no lock itself; the caller must hold the mutex.
    std::size_t count() const {
        std::size_t n = anyName.size();
        for (const auto& [name, entries] : byName) n += entries.size();
        return n;
    }
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}
NotificationCenter::~NotificationCenter() {
    // Flags every entry, so a post still running on its own reference to the state calls no
    // further observers.
    state_->removeIf([](const Entry&) { return true; });
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter;  // lives to the end of the process
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string_view name, const void* object, Callback callback) {
    std::uint64_t id = state_->add(name, object, nullptr, std::move(callback));
    // Weak, so a token does not prolong the state's life and its remover does nothing once the
    // state is gone.
    std::weak_ptr<State> weak = state_;
    return ObserverToken([weak, id] {
        if (auto s = weak.lock()) s->removeIf([id](const Entry& e) { return e.id == id; });
    });
}

void NotificationCenter::addObserver(const void* owner, std::string_view name, const void* object, Callback callback) {
    state_->add(name, object, owner, std::move(callback));
}

void NotificationCenter::removeObserver(const void* owner) {
    // Token observers are stored with a null owner, so a null here would match and remove all of
    // them.
    if (!owner) return;
    state_->removeIf([owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name, const void* object) {
    if (!owner) return;
    state_->removeIf([&](const Entry& e) {
        // An observer of every name has an empty stored name, so it goes only when the name given
        // here is empty too.
        return e.owner == owner && (name.empty() || e.name == name) && (!object || e.object == object);
    });
}

void NotificationCenter::post(const Notification& n) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(state_->mutex);
        static const std::vector<std::shared_ptr<Entry>> none;
        // find does not create a list for a name nobody observes. A notification with an empty
        // name reaches only the observers of every name.
        const auto found = n.name.empty() ? state_->byName.end() : state_->byName.find(n.name);
        const std::vector<std::shared_ptr<Entry>>& named = found == state_->byName.end() ? none : found->second;
        const std::vector<std::shared_ptr<Entry>>& any = state_->anyName;
        // The two lists merged by id: the observers in the order they were added.
        auto a = named.begin(), b = any.begin();
        auto take = [&](const std::shared_ptr<Entry>& e) {
            if (!e->object || e->object == n.object) matching.push_back(e);
        };
        while (a != named.end() || b != any.end()) {
            // Takes the lower id first: named ids 1, 4 and any-name ids 2, 3 are visited as 1, 2,
            // 3, 4. When one list runs out, the rest of the other follows.
            if (b == any.end() || (a != named.end() && (*a)->id < (*b)->id)) take(*a++);
            else take(*b++);
        }
    }
    // Keep the state alive in case an observer destroys this centre.
    auto keep = state_;
    for (const auto& e : matching) {
        // Tested just before each call, because an earlier callback in this same loop may have
        // removed the entry.
        if (e->removed.load()) continue;
        e->callback(n);
    }
}

void NotificationCenter::post(std::string_view name, const void* object, Value userInfo) {
    post(Notification{std::string(name), object, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->count();
}

}  // namespace fnd
