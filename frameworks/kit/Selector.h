#pragma once
// kit::Selector: the name of a message (an action such as "copy:" or
// "delete:"), interned so that copies and comparisons are a pointer's cost.
//
// Two selectors made from equal strings are the same selector. The empty
// selector (default-constructed) names no message and is false in a test.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kit {

class Selector {
public:
    Selector() noexcept = default;
    Selector(std::string_view name);
    Selector(const char* name) : Selector(std::string_view(name ? name : "")) {}
    Selector(const std::string& name) : Selector(std::string_view(name)) {}

    const std::string& name() const noexcept;
    const char* c_str() const noexcept { return name().c_str(); }
    bool isNull() const noexcept { return name_ == nullptr; }
    explicit operator bool() const noexcept { return name_ != nullptr; }

    bool operator==(const Selector& o) const noexcept { return name_ == o.name_; }
    bool operator!=(const Selector& o) const noexcept { return name_ != o.name_; }
    // Ordered by name, so ordered containers list selectors stably.
    bool operator<(const Selector& o) const noexcept { return name() < o.name(); }

    std::size_t hash() const noexcept { return std::hash<const void*>()(name_); }

private:
    const std::string* name_ = nullptr;  // interned, lives for the process
};

}  // namespace kit

template <>
struct std::hash<kit::Selector> {
    std::size_t operator()(const kit::Selector& s) const noexcept { return s.hash(); }
};
