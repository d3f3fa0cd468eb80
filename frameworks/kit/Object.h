#pragma once
// kit::Object: the common root of kit's objects that can be the sender of an
// action or the target of a message (responders, menu items, toolbar items,
// documents). It only gives them a virtual destructor, so a receiver can
// find out what sent an action with dynamic_cast.

namespace kit {

class Object {
public:
    virtual ~Object() = default;
};

}  // namespace kit
