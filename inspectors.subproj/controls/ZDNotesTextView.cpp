/*
 * Draws a centred placeholder over the text view. viewWillDraw copies the answer of
 * wantsClickString into a flag, and drawRect reads only that flag, so a change of focus or text
 * shows once viewWillDraw has run.
 */
#include "inspectors.subproj/controls/ZDNotesTextView.h"

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"
#include "kit/Window.h"

ZDNotesTextView::ZDNotesTextView(const draw::Rect& frame) : kit::TextView(frame) {}

void ZDNotesTextView::mouseDown(const kit::Event& e) {
    if (kit::Window* w = window()) w->makeKeyAndOrderFront(nullptr);
    kit::TextView::mouseDown(e);
    // The inherited handling may have begun editing, so the flag is brought up to date before the
    // redraw.
    viewWillDraw();
    setNeedsDisplay(true);
}

bool ZDNotesTextView::wantsClickString() const {
    if (!isEditable()) return true;
    const bool editing = window() && window()->firstResponder() == this;
    return !editing && string().empty();
}

void ZDNotesTextView::viewWillDraw() {
    const bool wanted = wantsClickString();
    if (wanted == showing_) return;
    showing_ = wanted;
    setNeedsDisplay(true);
}

void ZDNotesTextView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    kit::TextView::drawRect(dirty, context);
    if (!showing_) return;
    // Made at each drawing: the secondary label colour is the current
    // appearance's (light and dark differ).
    draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
    attrs.font = draw::Font::systemFont(12);
    attrs.foregroundColor = draw::Color::secondaryLabelColor();
    const draw::AttributedString text(fnd::localizedString("Click to add a note"), attrs);
    const draw::Rect b = bounds();
    const draw::Size size = draw::TextLayout::sizeToFit(text);
    draw::TextLayout layout(text, size.width + 1);
    // In a view of 240 by 80, a text of 110 by 16 starts at (65, 32). A text wider than the view
    // gets a negative start and sticks out equally on both sides.
    context.drawTextLayout(layout, {b.origin.x + (b.size.width - size.width) / 2,
                                    b.origin.y + (b.size.height - size.height) / 2});
}
