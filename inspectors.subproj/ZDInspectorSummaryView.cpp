/*
 * Draws a flat grey panel with two lines of text: the identifier of the first selected tab and a
 * count of the inspected objects. The view keeps only a pointer to the inspector and reads it
 * afresh on each drawing, so a change there shows at the next redraw.
 */
#include "inspectors.subproj/ZDInspectorSummaryView.h"

#include <string>

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/ZDInspectorViewController.h"

ZDInspectorSummaryView::ZDInspectorSummaryView(const draw::Rect& frame, const ZDTabbedInspector* inspector)
    : kit::View(frame), inspector_(inspector) {
    setAutoresizingMask(WidthSizable | HeightSizable);
}

void ZDInspectorSummaryView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, draw::Color::calibratedGray(0.93, 1));
    if (!inspector_) return;
    std::string title = inspector_->selectedTabIdentifiers().empty() ? fnd::localizedString("Inspector")
                                                                      : inspector_->selectedTabIdentifiers().front();
    std::size_t n = inspector_->inspectedObjects().size();
    // Zero and one have strings of their own; other counts go before the plural word, so three
    // objects give "3 graphics".
    std::string detail = n == 0   ? fnd::localizedString("No Selection")
                         : n == 1 ? fnd::localizedString("1 graphic")
                                  : std::to_string(n) + " " + fnd::localizedString("graphics");
    draw::TextAttributes bold = draw::AttributedString::defaultAttributes();
    bold.font = draw::Font::boldSystemFont(13);
    // The 24 points are two side margins of 12: a view 296 wide leaves 272 for text.
    draw::TextLayout head(draw::AttributedString(title, bold), bounds().size.width - 24);
    context.drawTextLayout(head, {12, 12});
    draw::TextAttributes plain = draw::AttributedString::defaultAttributes();
    plain.font = draw::Font::systemFont(11);
    plain.foregroundColor = draw::Color::calibratedGray(0.35, 1);
    draw::TextLayout body(draw::AttributedString(detail, plain), bounds().size.width - 24);
    context.drawTextLayout(body, {12, 36});
}
