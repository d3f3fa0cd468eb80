#include "app/ZDToolTips.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "draw/AttributedString.h"
#include "foundation/RunLoop.h"

namespace {

std::string trimmed(const std::string& s) {
    const char* space = " \t\r\n";
    auto b = s.find_first_not_of(space);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// Two columns: keys right-aligned to the longest key, then the values.
std::string userDataTable(const fnd::Value& data) {
    std::size_t width = 0;
    for (const auto& [key, value] : data.dictionaryValue()) width = std::max(width, key.size());
    std::string out;
    for (const auto& [key, value] : data.dictionaryValue()) {
        if (!out.empty()) out += "\n";
        std::string text = value.isString() ? value.stringValue() : value.debugDescription();
        if (value.isArray()) {
            text.clear();
            for (const auto& e : value.arrayValue()) text += (text.empty() ? "" : ", ") + (e.isString() ? e.stringValue() : e.debugDescription());
        }
        out += std::string(width - key.size(), ' ') + key + "  " + text;
    }
    return out;
}

}  // namespace

ZDToolTips::ZDToolTips() = default;

ZDToolTips::~ZDToolTips() {
    if (timer_) timer_->invalidate();
}

void ZDToolTips::enableToolTips() {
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

std::string ZDToolTips::noteText(const Graphic& graphic) {
    std::string text = graphic.notes() ? graphic.notes()->string() : std::string();
    const fnd::Value& data = graphic.userData();
    if (data.isDictionary() && !data.empty()) {
        if (trimmed(text).empty()) {
            text = userDataTable(data);
        } else {
            while (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) text += "\n";
            text += userDataTable(data);
        }
    }
    if (trimmed(text).empty()) return {};
    auto last = text.find_last_not_of("\r\n");
    return text.substr(0, last + 1);
}

void ZDToolTips::checkToolTips() {
    Source* source = provider_ ? provider_() : nullptr;
    if (source && check(*source)) return;
    if (source) source->hideTip();
    state_ = state_ == Disabled ? Disabled : Idle;
}

bool ZDToolTips::showNotes(Source& source, const std::shared_ptr<Graphic>& graphic, draw::Point screenPoint) {
    if (!graphic) return false;
    // No pop-up over the group whose text is being edited.
    if (const Graphic* edited = source.editedGraphicAncestor(); edited && edited == graphic->greatestAncestor())
        return false;
    const std::string text = noteText(*graphic);
    if (text.empty()) return false;
    source.showTip(text, screenPoint);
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
        if (point->x == lastLocation_.x && point->y == lastLocation_.y)
            state_ = showNotes(source, source.graphicUnderPoint(*point), screen) ? Showing : Idle;
        else
            lastLocation_ = *point;
        break;
    case Showing: {
        auto graphic = source.graphicUnderPoint(*point);
        if (graphic == lastGraphic_) break;
        source.hideTip();
        if (!showNotes(source, graphic, screen)) state_ = Missed;
        break;
    }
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
