#pragma once
// ZDNotesTextView: a notes text view that shows "Click to add a note" while
// it is empty and not being edited (always, when it is not editable).

#include "kit/TextView.h"

class ZDNotesTextView : public kit::TextView {
public:
    explicit ZDNotesTextView(const draw::Rect& frame = {0, 0, 240, 80});

    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const kit::Event& e) override;
    void viewWillDraw() override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    bool isShowingClickString() const { return showing_; }
    // Whether the placeholder shows now.
    bool wantsClickString() const;

private:
    bool showing_ = true;
};
