#pragma once
// ZFPreference: one user default as an object, with typed values, its
// registered default and observers called on every change of its value.
// ZFPreferenceWrapper: typed access to the user defaults and the registry of
// preference objects (one per key).
//
// Both stand on fnd::UserDefaults: the shared wrapper uses the standard
// defaults; tests make a wrapper over defaults of their own.
//
// Values may be read from any thread (the preference objects are made once
// and kept by the wrapper; making them is thread-safe). Changing values and
// observing are for the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ObserverToken.h"
#include "foundation/Value.h"

namespace fnd {
class UserDefaults;
}

class ZFPreferenceWrapper;

class ZFPreference {
public:
    using Observer = std::function<void(ZFPreference& preference)>;

    // The preference of key in the shared wrapper (made on first use).
    static std::shared_ptr<ZFPreference> preferenceForKey(std::string_view key);
    // Registers defaultValue as the key's registered default, then answers the preference.
    static std::shared_ptr<ZFPreference> preferenceForKey(std::string_view key, const fnd::Value& defaultValue);
    // Every key for which a preference object was made in the shared wrapper.
    static std::set<std::string> registeredKeys();

    // Calls observer's action on every change of preference's value (the
    // action is the message the observer receives).
    static void addObserver(const void* observer, std::function<void()> action,
                            const std::shared_ptr<ZFPreference>& preference);
    static void removeObserver(const void* observer, const std::shared_ptr<ZFPreference>& preference);
    // Calls block with the preference after each change; the token removes it.
    [[nodiscard]] static fnd::ObserverToken addObserverForPreference(const std::shared_ptr<ZFPreference>& preference,
                                                                     Observer block);

    const std::string& key() const { return key_; }

    // The stored value, or the registered default when none is stored.
    fnd::Value objectValue() const;
    // Stores value (null removes the stored value, leaving the default).
    void setObjectValue(const fnd::Value& value);
    fnd::Value defaultObjectValue() const;
    // Removes the stored value so the registered default applies again.
    void restoreDefaultValue();
    // True when a value is stored and it differs from the default.
    bool hasNonDefaultValue() const;

    bool boolValue() const;
    std::int64_t integerValue() const;
    int intValue() const { return static_cast<int>(integerValue()); }
    double doubleValue() const;
    std::string stringValue() const;
    fnd::Array arrayValue() const;
    fnd::Dictionary dictionaryValue() const;
    void setBoolValue(bool v) { setObjectValue(fnd::Value(v)); }
    void setIntegerValue(std::int64_t v) { setObjectValue(fnd::Value(static_cast<long long>(v))); }
    void setDoubleValue(double v) { setObjectValue(fnd::Value(v)); }
    void setStringValue(std::string_view v) { setObjectValue(fnd::Value(v)); }

    ZFPreferenceWrapper& wrapper() const { return *wrapper_; }

    ZFPreference(ZFPreferenceWrapper& wrapper, std::string key);  // made by ZFPreferenceWrapper
    ~ZFPreference();

private:
    friend class ZFPreferenceWrapper;
    void valueChanged();

    ZFPreferenceWrapper* wrapper_;
    std::string key_;
    struct ObserverEntry {
        std::uint64_t id;
        const void* owner;  // null for block observers
        Observer fn;
    };
    std::vector<ObserverEntry> observers_;
    std::uint64_t nextObserverId_ = 1;
    std::shared_ptr<bool> alive_;
    fnd::ObserverToken defaultsToken_;
};

class ZFPreferenceWrapper {
public:
    // A wrapper over defaults (not owned; must outlive the wrapper).
    explicit ZFPreferenceWrapper(fnd::UserDefaults& defaults);
    ~ZFPreferenceWrapper();
    ZFPreferenceWrapper(const ZFPreferenceWrapper&) = delete;
    ZFPreferenceWrapper& operator=(const ZFPreferenceWrapper&) = delete;

    // The wrapper over the standard user defaults.
    static ZFPreferenceWrapper& sharedPreferenceWrapper();

    fnd::UserDefaults& defaults() const { return *defaults_; }

    std::shared_ptr<ZFPreference> preferenceForKey(std::string_view key);
    std::shared_ptr<ZFPreference> preferenceForKey(std::string_view key, const fnd::Value& defaultValue);
    std::set<std::string> registeredKeys() const;

    fnd::Value objectForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const;
    fnd::Array arrayForKey(std::string_view key) const;
    fnd::Dictionary dictionaryForKey(std::string_view key) const;

    void setObject(std::string_view key, const fnd::Value& value);
    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void removeObjectForKey(std::string_view key);
    // Removes the key's stored value (its registered default applies).
    void restoreDefaultValue(std::string_view key) { removeObjectForKey(key); }

private:
    fnd::UserDefaults* defaults_;
    mutable std::mutex mutex_;  // guards preferences_
    std::vector<std::shared_ptr<ZFPreference>> preferences_;
};
