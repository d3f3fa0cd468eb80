// The canvas text editor's links (Ctrl+click opens one) and its light or
// dark appearance after the ground under the text.

#include "canvas/GraphTextView.h"

#include <cctype>

#include "DravelShapes/LinkWindowController.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "draw/TextLayout.h"
#include "kit/Event.h"

namespace {

// Whether the link starts with a URL scheme ("https:", "mailto:", "x-foo+bar:").
bool namesScheme(const std::string& link) {
    const std::size_t colon = link.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(link[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(link[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Whether the link is an address relative to the document ("www.example.org",
// "notes/plan.html"): nothing an address cannot hold, and no colon before
// its first slash, which would make the part before it a scheme.
bool isRelativeAddress(const std::string& link) {
    if (link.empty()) return false;
    for (const char ch : link) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    const std::size_t colon = link.find(':');
    return colon == std::string::npos || link.find_first_of("/?#") < colon;
}

// The colour of a fill that draws; none otherwise.
std::optional<draw::Color> drawnFillColor(const Graphic* g) {
    if (!g) return std::nullopt;
    auto fill = g->fillStyle();
    if (!fill || !fill->draws()) return std::nullopt;
    return fill->color();
}

}  // namespace

// ---- links

void GraphTextView::mouseDown(const kit::Event& e) {
    if (e.has(kit::EventModifierFlags::Command) && delegate()) {
        std::size_t index = 0;
        if (std::optional<std::string> link = linkAtPoint(e.locationInWindow, &index)) {
            clickedOnLink(*link, index);
            return;
        }
    }
    kit::TextView::mouseDown(e);
}

std::optional<std::string> GraphTextView::linkAtPoint(draw::Point pointInWindow, std::size_t* characterIndex) const {
    if (!delegate()) return std::nullopt;
    const auto toLayout = layoutToViewTransform().inverted();
    if (!toLayout) return std::nullopt;
    const draw::Point p = toLayout->transformPoint(convertPointFromView(pointInWindow, nullptr));
    const draw::TextLayout& l = layout();
    const draw::AttributedString& s = attributedString();
    // The nearest caret has the character under the point on one side of it.
    const std::size_t caret = l.characterIndexForPoint(p);
    for (std::size_t ch : {caret, caret > 0 ? l.previousCaretIndex(caret) : caret}) {
        if (ch >= s.length()) continue;
        const std::size_t next = std::max(ch + 1, l.nextCaretIndex(ch));
        for (const draw::Rect& r : l.selectionRects({ch, next - ch})) {
            if (!draw::pointInRect(p, r)) continue;
            const std::optional<std::string>& link = s.attributesAtIndex(ch).link;
            if (!link || link->empty()) return std::nullopt;
            if (characterIndex) *characterIndex = ch;
            return link;
        }
    }
    return std::nullopt;
}

void GraphTextView::clickedOnLink(const std::string& link, std::size_t) {
    // Text that is no address is no link to follow.
    if (!namesScheme(link) && !isRelativeAddress(link)) return;
    // The document window decides what opens at once and what asks first,
    // and says when the desktop could not open it. An address without a
    // scheme is taken from the document's folder, as an action's is.
    LinkWindowController* controller =
        canvasView_ && canvasView_->window() ? canvasView_->windowServices().links : nullptr;
    if (controller)
        controller->openLinkURL(ZDResolveLinkURL(link, controller->linkBaseURL()));
}

// ---- appearance

bool GraphTextView::textIsOnDarkGround(const TextArea& text) {
    const SolidGraphic* graphic = text.graphic();
    std::optional<draw::Color> ground = drawnFillColor(graphic);
    if (!ground && graphic)
        if (ZDModel* model = graphic->model()) ground = drawnFillColor(model->canvasBackgroundGraphic().get());
    // Nothing drawn under the text: the white sheet.
    return ground && !ground->isLight();
}

draw::Color GraphTextView::selectionHighlightColor(bool focused) const {
    if (!darkAppearance_) return kit::TextView::selectionHighlightColor(focused);
    // Deep enough that light text keeps standing out on it.
    return focused ? draw::Color::deviceRGB(0.25, 0.39, 0.55) : draw::Color::deviceGray(0.33);
}
