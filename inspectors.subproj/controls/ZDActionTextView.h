#pragma once
// ZDActionTextView: the script field of the action inspector, a plain-text
// view in a monospace font: Enter (the keypad's) checks the script with
// checkTarget's checkScript:, inserting nothing; Option-Return (Alt+Return)
// inserts the continuation mark U+00AC and a line break.

#include "kit/TextView.h"

class ZDActionTextView : public kit::TextView {
public:
    explicit ZDActionTextView(const draw::Rect& frame = {0, 0, 240, 80});
    ~ZDActionTextView() override;

    kit::Responder* checkTarget() const { return checkTarget_; }
    void setCheckTarget(kit::Responder* target) { checkTarget_ = target; }  // non-owning

    void keyDown(const kit::Event& e) override;

private:
    kit::Responder* checkTarget_ = nullptr;
};
