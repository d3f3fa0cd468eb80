#pragma once
// fnd::ObserverToken: keeps one registration (a notification observer, a
// run-loop turn observer, a user-defaults key observer ...) alive.
//
// Destroying or reset()ting the token removes the registration. Tokens are
// movable, not copyable. A token may outlive what it registered with: the
// remover it holds only refers to shared state, never to a dead object.

#include <functional>
#include <utility>

namespace fnd {

class ObserverToken {
public:
    ObserverToken() = default;
    // The remover runs once, when the token is reset or destroyed.
    explicit ObserverToken(std::function<void()> remover) : remover_(std::move(remover)) {}
    ObserverToken(ObserverToken&& o) noexcept : remover_(std::exchange(o.remover_, nullptr)) {}
    ObserverToken& operator=(ObserverToken&& o) noexcept {
        if (this != &o) {
            reset();
            remover_ = std::exchange(o.remover_, nullptr);
        }
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }

    // Removes the registration now (nothing when already removed).
    void reset() {
        if (auto r = std::exchange(remover_, nullptr)) r();
    }
    // Gives up ownership: the registration stays for the lifetime of what it
    // registered with.
    void release() { remover_ = nullptr; }
    bool isActive() const { return static_cast<bool>(remover_); }
    explicit operator bool() const { return isActive(); }

private:
    std::function<void()> remover_;
};

}  // namespace fnd
