/*
 * Runs a small state machine, one step per timer poll, that decides when a graphic's notes pop up,
 * move on or go away. Each poll asks the provider for the source afresh, passes it to check, and
 * hides the tip and falls back to Idle when there is no source or no pointer in view. showNotes is
 * the common gate to the screen: it applies the preferences, builds the text and remembers the
 * graphic that was shown.
 */
#include "app/ZDToolTips.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "ZorvAppKit/ZAAttributedTable.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"

namespace {

std::string trimmed(const std::string& s) {
    const char* space = " \t\r\n";
    auto b = s.find_first_not_of(space);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

}  // namespace

ZDToolTips::ZDToolTips() = default;

ZDToolTips::~ZDToolTips() {
    // The timer's callback holds a plain this, so it must not fire once the object is gone.
    if (timer_) timer_->invalidate();
}

void ZDToolTips::enableToolTips() {
    // A repeated call keeps the running timer and just restarts the states.
    if (!timer_) {
        timer_ = fnd::Timer::create(0.5, true, [this](fnd::Timer&) { checkToolTips(); });
        fnd::RunLoop::main().addTimer(timer_);
    }
    state_ = Idle;
}

void ZDToolTips::disableToolTips() {
    if (Source* source = provider_ ? provider_() : nullptr) source->hideTip();
    if (timer_) timer_->invalidate();
    timer_.reset();
    state_ = Disabled;
}

draw::AttributedString ZDToolTips::noteAttributedText(const Graphic& graphic) {
    draw::AttributedString text = graphic.notes() ? *graphic.notes() : draw::AttributedString();
    const fnd::Value& data = graphic.userData();
    if (data.isDictionary() && !data.empty()) {
        draw::TextAttributes keys;
        draw::ParagraphStyle right;
        right.alignment = draw::TextAlignment::Right;
        keys.paragraphStyle = right;
        const draw::AttributedString table = ZATableFromDict(data, keys, {}, 0);
        if (trimmed(text.string()).empty()) {
            // Notes of nothing but white space give way to the table, with no blank lines above
            // it.
            text = table;
        } else {
            // Tops up the breaks already there: "abc" gets two, "abc\n" one, "abc\n\n" none. The
            // text is not empty here, so length() - 1 is a valid index.
            auto endsWithTwoBreaks = [&] {
                const std::string& plain = text.string();
                return plain.size() >= 2 && plain.compare(plain.size() - 2, 2, "\n\n") == 0;
            };
            while (!endsWithTwoBreaks()) text.append(draw::AttributedString("\n", text.attributesAtIndex(text.length() - 1)));
            text.append(table);
        }
    }
    if (trimmed(text.string()).empty()) return {};
    // Up to and including the last character that is not a line break.
    std::size_t end = text.length();
    // Trailing spaces stay. The end > 0 test matters for notes made up of U+2029 alone, which
    // trimmed does not count as blank.
    while (end > 0 && (text.characterAtIndex(end - 1) == u'\n' || text.characterAtIndex(end - 1) == u'\r' ||
                       text.characterAtIndex(end - 1) == u'\u2029'))
        --end;
    text = text.substring({0, end});
    text.setForegroundColor(draw::Color::calibratedGray(0, 0.85), {0, text.length()});
    return text;
}

void ZDToolTips::checkToolTips() {
    Source* source = provider_ ? provider_() : nullptr;
    if (source && check(*source)) return;
    if (source) source->hideTip();
    // Disabled survives a direct call; only enableToolTips leaves it.
    state_ = state_ == Disabled ? Disabled : Idle;
}

bool ZDToolTips::showNotes(Source& source, const std::shared_ptr<Graphic>& graphic, draw::Point screenPoint) {
    if (!graphic) return false;
    // The General pane's "Show mouse tips" and "Show notes in mouse tips".
    const fnd::Value notesOn = fnd::UserDefaults::standardUserDefaults().objectForKey("ZADisplayNoteMouseTips");
    // A preference never set counts as on, hence the null test before boolForKey.
    if (!ZAMouseTipWindow::mouseTipsAreOn() ||
        !(notesOn.isNull() || fnd::UserDefaults::standardUserDefaults().boolForKey("ZADisplayNoteMouseTips")))
        return false;
    // No pop-up over the group whose text is being edited.
    if (const Graphic* edited = source.editedGraphicAncestor(); edited && edited == graphic->greatestAncestor())
        return false;
    const draw::AttributedString text = noteAttributedText(*graphic);
    if (text.empty()) return false;
    source.showTip(text, screenPoint);
    // Owning the shown graphic keeps its address from being reused, so the pointer comparison in
    // check stays reliable.
    lastGraphic_ = graphic;
    return true;
}

bool ZDToolTips::check(Source& source) {
    std::optional<draw::Point> point = source.pointerInView();
    if (!point) return false;
    const draw::Point screen = source.pointerOnScreen();
    switch (state_) {
    case Idle:
        lastLocation_ = *point;
        state_ = Waiting;
        break;
    case Waiting:
        // A failed try returns to Idle, so the next one comes two polls later.
        if (point->x == lastLocation_.x && point->y == lastLocation_.y)
            state_ = showNotes(source, source.graphicUnderPoint(*point), screen) ? Showing : Idle;
        else
            lastLocation_ = *point;
        break;
    case Showing: {
        auto graphic = source.graphicUnderPoint(*point);
        // Moving within the same graphic leaves the tip where it is.
        if (graphic == lastGraphic_) break;
        source.hideTip();
        if (!showNotes(source, graphic, screen)) state_ = Missed;
        break;
    }
    // One poll of grace: going from A over a gap to B shows B's notes without a new wait; a second
    // miss ends it.
    case Missed:
        if (showNotes(source, source.graphicUnderPoint(*point), screen)) {
            state_ = Showing;
        } else {
            source.hideTip();
            state_ = Idle;
        }
        break;
    default:
        break;
    }
    return true;
}
