/*
 * Stores the outcome in a variant whose index says whether it succeeded, so testing and reading
 * look at the same state. Callers check ok() first, then read the value or the error. The void
 * form has no value to store and keeps a flag beside its Error instead.
 */
#pragma once
// fnd::Result<T>: a value or the Error that kept it from being made.

#include <cassert>
#include <utility>
#include <variant>

#include "foundation/Error.h"

namespace fnd {

template <class T>
class [[nodiscard]] Result {
public:
    // Choosing the slot by index keeps success and failure apart even when T itself converts to
    // Error.
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // With asserts compiled out, std::get still throws std::bad_variant_access on a failed result.
    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { assert(!ok()); return std::get<1>(v_); }
    // Copies the stored value, because the result is const.
    T valueOr(T def) const { return ok() ? std::get<0>(v_) : std::move(def); }

private:
    std::variant<T, Error> v_;
};

// Result of an operation that yields nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}
    bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    const Error& error() const { assert(failed_); return error_; }

private:
    bool failed_ = false;
    Error error_;
};

using Status = Result<void>;

}  // namespace fnd
