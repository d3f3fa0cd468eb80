#pragma once
// fnd::NotificationCenter: broadcasts named notifications to observers.
//
// A notification has a name, an object (the sender, compared by identity
// only, never dereferenced) and a user-information dictionary. Observers
// filter by name and/or object; an empty name or a null object matches any.
//
// Posting is synchronous and re-entrant: an observer may post, add or remove
// observers. Observers added while a notification is being delivered are not
// called for it; an observer removed during delivery is not called afterwards
// (not even for the notification being delivered). Registration is
// thread-safe; observers run on the posting thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ObserverToken.h"
#include "foundation/Value.h"

namespace fnd {

struct Notification {
    std::string name;
    const void* object = nullptr;  // identity of the sender; may be null
    Value userInfo;                // a dictionary, or null when none

    // The user-information entry under key (null when missing).
    const Value& info(std::string_view key) const { return userInfo[key]; }
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // Calls callback for every posted notification whose name equals name
    // (any name when empty) and whose object is object (any object when null).
    // The observer stays registered while the token lives.
    [[nodiscard]] ObserverToken addObserver(std::string_view name, const void* object, Callback callback);

    // Like addObserver, but tied to an owner identity instead of a token: the
    // observer stays until removeObserver(owner) (or the centre dies).
    void addObserver(const void* owner, std::string_view name, const void* object, Callback callback);
    // Removes every observer registered for owner (with the owner form above).
    void removeObserver(const void* owner);
    // Removes the owner's observers for name (any when empty) and object (any when null).
    void removeObserver(const void* owner, std::string_view name, const void* object);

    void post(const Notification& notification);
    void post(std::string_view name, const void* object = nullptr, Value userInfo = {});

    // Number of registered observers (for diagnostics and tests).
    std::size_t observerCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace fnd
