/*
 * Coalesces calls to the next run loop turn through one list of pending requests. Queuing adds an
 * entry and hands the run loop a closure; when that runs, it finds its entry by id, removes it and
 * calls fn. Cancelling only removes the entry, so the closure still runs but does nothing.
 */
#include "ZorvFoundation/ZFQueueSelectorOnce.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Pending {
    const void* receiver;
    std::string selector;
    fnd::PerformArgument argument;
    // Owned by the queued call: when the run loop drops the call without
    // running it, the request stops counting as pending.
    std::weak_ptr<int> alive;
    // Tells apart requests with equal receiver, selector and argument made at different times.
    std::uint64_t id;
};

std::vector<Pending>& pending() {
    static std::vector<Pending>* list = new std::vector<Pending>;
    return *list;
}

std::uint64_t nextId = 1;

// Drops the requests whose queued call is gone, then answers the index of
// the equal pending request, or -1.
std::ptrdiff_t findPending(const void* receiver, std::string_view selector, const fnd::PerformArgument& argument) {
    auto& list = pending();
    std::erase_if(list, [](const Pending& p) { return p.alive.expired(); });
    auto it = std::find_if(list.begin(), list.end(), [&](const Pending& p) {
        return p.receiver == receiver && p.selector == selector && p.argument == argument;
    });
    // The index holds only until the list next changes, so callers use it at once.
    return it == list.end() ? -1 : it - list.begin();
}

}  // namespace

bool queueSelectorOnce(const void* receiver, std::string_view selector, std::function<void()> fn) {
    return queueSelectorOnce(receiver, selector, fnd::PerformArgument(), std::move(fn));
}

bool queueSelectorOnce(const void* receiver, std::string_view selector, const fnd::PerformArgument& argument,
                       std::function<void()> fn) {
    if (findPending(receiver, selector, argument) >= 0) return false;
    // After this function returns, only the queued closure owns this, so the entry's weak pointer
    // expires when the closure is destroyed.
    auto alive = std::make_shared<int>(0);
    std::uint64_t id = nextId++;
    pending().push_back({receiver, std::string(selector), argument, alive, id});
    fnd::RunLoop::main().performOnNextTurn([alive, id, fn = std::move(fn)] {
        auto& list = pending();
        // Looked up by id, not by receiver and selector: if request 1 is cancelled and an equal
        // request 2 is queued in the same turn, the first closure finds nothing and only the
        // second runs fn.
        auto it = std::find_if(list.begin(), list.end(), [id](const Pending& p) { return p.id == id; });
        if (it == list.end()) return;  // cancelled
        list.erase(it);                // a request made while fn runs queues it again
        if (fn) fn();
    });
    return true;
}

bool queueSelectorOnce(const std::weak_ptr<const void>& receiver, std::string_view selector,
                       const fnd::PerformArgument& argument, std::function<void()> fn) {
    auto strong = receiver.lock();
    // False here means the receiver is already gone, not that an equal request is pending.
    if (!strong) return false;
    // Captures the weak pointer, not strong, so a queued request does not keep the receiver alive.
    return queueSelectorOnce(strong.get(), selector, argument, [receiver, fn = std::move(fn)] {
        if (!receiver.expired() && fn) fn();
    });
}

bool isSelectorQueued(const void* receiver, std::string_view selector, const fnd::PerformArgument& argument) {
    return findPending(receiver, selector, argument) >= 0;
}

void cancelQueuedSelector(const void* receiver, std::string_view selector, const fnd::PerformArgument& argument) {
    auto i = findPending(receiver, selector, argument);
    if (i >= 0) pending().erase(pending().begin() + i);
}

void cancelQueuedSelectors(const void* receiver) {
    std::erase_if(pending(), [receiver](const Pending& p) { return p.receiver == receiver; });
}
