#pragma once
// ZDNotesAddButtonCell: the light grey 1-point frame drawn round the notes
// pane's add button. It lies behind the button, one point larger on each side.

#include "draw/Color.h"
#include "kit/View.h"

class ZDNotesAddButtonCell : public kit::View {
public:
    // Framed round a button of that frame (in the same superview).
    explicit ZDNotesAddButtonCell(const draw::Rect& buttonFrame);
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    static draw::Color frameColor();
};
