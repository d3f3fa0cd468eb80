#pragma once
// fnd::UserDefaults: the user's settings.
//
// Two domains are searched in order: the application domain (what the user
// or the program set; persisted) and the registration domain (defaults the
// program registers at start-up; never persisted). The application domain is
// one XML property list file, written atomically by synchronize(). Changes
// mark the defaults unsaved; they are written by synchronize(), by the
// destructor, and, when autosaving is on (the standard defaults), in the next
// turn of the main run loop.
//
// The standard defaults live in $XDG_CONFIG_HOME/zorvdravel/ (~/.config when
// unset) as "com.zorvworks.zorvdravel.plist". Tests make their own instance
// on a path of their own.
//
// Key observers are called after a change of the key's effective value:
// setting, removing, or registering a different default for a key with no
// value of its own. Setting a key to its current value calls nobody.
//
// Reading is thread-safe (an export on the operation queue reads settings);
// writing, registering and observing are for the main thread. Observers run
// on the thread that made the change.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ObserverToken.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

namespace fnd {

inline constexpr const char* UserDefaultsDidChangeNotification = "UserDefaultsDidChangeNotification";

class UserDefaults {
public:
    // Defaults whose application domain is the file at path (created on the
    // first synchronize; read now when it exists). An empty path keeps the
    // application domain in memory only.
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    static UserDefaults& standardUserDefaults();
    // "$XDG_CONFIG_HOME/zorvdravel/com.zorvworks.zorvdravel.plist".
    static std::string standardLocation();
    static constexpr const char* kApplicationIdentifier = "com.zorvworks.zorvdravel";

    const std::string& path() const;
    // The error of the last read or write of the file (ok when none).
    const Status& lastStatus() const;

    // ---- registration domain
    // Adds (replacing per key) registered defaults; dictionary values only.
    void registerDefaults(const Value& dictionary);
    void registerDefaults(const Dictionary& dictionary);
    Value registeredDefault(std::string_view key) const;
    Dictionary registrationDomain() const;
    Dictionary applicationDomain() const;
    // True when the application domain has a value of its own for key.
    bool hasApplicationValue(std::string_view key) const;

    // ---- reading (application domain, then registration domain)
    Value objectForKey(std::string_view key) const;  // null when neither has it
    // Numbers convert; strings "YES"/"true"/"1" read as true and numeric
    // strings as numbers, as the platform's defaults do.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const;      // "" unless a string (numbers format)
    Array arrayForKey(std::string_view key) const;             // empty unless an array
    Dictionary dictionaryForKey(std::string_view key) const;   // empty unless a dictionary

    // ---- writing (application domain)
    // A null value removes the key.
    void setObject(std::string_view key, const Value& value);
    void setBool(std::string_view key, bool value) { setObject(key, Value(value)); }
    void setInteger(std::string_view key, std::int64_t value) { setObject(key, Value(static_cast<long long>(value))); }
    void setDouble(std::string_view key, double value) { setObject(key, Value(value)); }
    void setString(std::string_view key, std::string_view value) { setObject(key, Value(value)); }
    void removeObjectForKey(std::string_view key);

    // ---- persistence
    // Writes the application domain when it has unsaved changes.
    Status synchronize();
    bool hasUnsavedChanges() const;
    // Writes unsaved changes in the next turn of the main run loop after a change.
    void setAutosaves(bool on);

    // ---- observers
    // Calls fn(key) after each change of key's effective value (any key when
    // key is empty). Every change also posts UserDefaultsDidChangeNotification
    // on the default centre with this object and {"key": key}.
    [[nodiscard]] ObserverToken addObserver(std::string_view key, std::function<void(const std::string& key)> fn);

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

}  // namespace fnd
