#pragma once
// kit::Storyboard: the factories that build a window's or a pane's controller,
// registered under a storyboard name and a controller identifier.
//
// Interface files of the platform become C++ code: the application registers
// one factory per (storyboard, identifier) at start-up, and code that would
// load "ZDDocument" / "Dravel Window Controller" asks the registry. A factory
// registered again under the same pair replaces the earlier one.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/Responder.h"

namespace kit {

class Storyboard {
public:
    using Factory = std::function<std::unique_ptr<Responder>()>;

    static void registerController(std::string_view storyboard, std::string_view identifier, Factory factory);
    static bool hasController(std::string_view storyboard, std::string_view identifier);
    // A new controller, or null when nothing is registered under the pair or
    // the factory made nothing.
    static std::unique_ptr<Responder> instantiateController(std::string_view storyboard, std::string_view identifier);

    // The same, answered as T; null when the controller made is no T.
    template <class T>
    static std::unique_ptr<T> instantiate(std::string_view storyboard, std::string_view identifier) {
        auto made = instantiateController(storyboard, identifier);
        if (auto* t = dynamic_cast<T*>(made.get())) {
            made.release();
            return std::unique_ptr<T>(t);
        }
        return nullptr;
    }
};

}  // namespace kit
