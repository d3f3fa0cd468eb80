#pragma once
// kit::TextMovement: how a text editing session ended (the platform's raw
// values, as the end-of-editing notices carry them). Usable both as a type
// and as plain int constants.

namespace kit {

class TextMovement {
public:
    static constexpr int Other = 0;
    static constexpr int Return = 0x10;
    static constexpr int Tab = 0x11;
    static constexpr int Backtab = 0x12;
    static constexpr int Cancel = 0x17;

    constexpr TextMovement(int value = Other) : value_(value) {}
    constexpr operator int() const { return value_; }

private:
    int value_;
};

}  // namespace kit
