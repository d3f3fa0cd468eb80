#include "kit/DraggingSession.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/PasteboardQt.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

namespace {

long sequenceCounter = 0;
std::shared_ptr<DraggingSession>& current() {
    static std::shared_ptr<DraggingSession> s;
    return s;
}

class Info : public DraggingInfo {
public:
    draw::Point location;
    Pasteboard* pasteboard = nullptr;
    DragOperation mask = DragOperationNone;
    View* source = nullptr;
    long sequence = 0;
    draw::Point draggingLocation() const override { return location; }
    Pasteboard* draggingPasteboard() const override { return pasteboard; }
    DragOperation draggingSourceOperationMask() const override { return mask; }
    View* draggingSource() const override { return source; }
    long draggingSequenceNumber() const override { return sequence; }
};

bool accepts(View* v, Pasteboard& pb) {
    const auto& reg = v->registeredDraggedTypes();
    return !reg.empty() && !pb.availableTypeFromArray(reg).empty();
}

// The destination under point: the deepest view there that registered one of
// the pasteboard's types, or its nearest such superview.
View* destinationAt(Window& window, draw::Point point, Pasteboard& pb) {
    View* content = window.contentView();
    if (!content) return nullptr;
    for (View* v = content->hitTest(point); v; v = v->superview())
        if (accepts(v, pb)) return v;
    return nullptr;
}

// One drag over one window: tracks the view the pointer is over.
struct DropTracker {
    Window* window = nullptr;
    View* target = nullptr;
    DragOperation last = DragOperationNone;
    Info info;

    DragOperation move(draw::Point point) {
        info.location = point;
        View* v = destinationAt(*window, point, *info.pasteboard);
        if (v != target) {
            if (target) target->draggingExited(&info);
            target = v;
            last = target ? target->draggingEntered(info) : DragOperationNone;
            return last &= info.mask;
        }
        if (target) last = target->draggingUpdated(info) & info.mask;
        return last;
    }
    void exit() {
        if (target) target->draggingExited(&info);
        target = nullptr;
        last = DragOperationNone;
    }
    DragOperation drop() {
        if (!target || last == DragOperationNone) {
            exit();
            return DragOperationNone;
        }
        View* v = target;
        target = nullptr;
        if (!v->prepareForDragOperation(info) || !v->performDragOperation(info)) {
            v->draggingExited(&info);
            return DragOperationNone;
        }
        v->concludeDragOperation(&info);
        return last;
    }
};

// The operation a drop performs, when the destination answered several.
DragOperation single(DragOperation op) {
    for (DragOperation o : {DragOperationCopy, DragOperationMove, DragOperationLink, DragOperationGeneric,
                            DragOperationPrivate, DragOperationDelete})
        if (op & o) return o;
    return DragOperationNone;
}

Qt::DropActions qtActions(DragOperation mask) {
    Qt::DropActions a;
    if (mask & (DragOperationCopy | DragOperationGeneric)) a |= Qt::CopyAction;
    if (mask & DragOperationMove) a |= Qt::MoveAction;
    if (mask & DragOperationLink) a |= Qt::LinkAction;
    return a;
}

DragOperation fromQt(Qt::DropAction a) {
    switch (a) {
        case Qt::CopyAction: return DragOperationCopy;
        case Qt::MoveAction: return DragOperationMove;
        case Qt::LinkAction: return DragOperationLink;
        default: return DragOperationNone;
    }
}

}  // namespace

Pasteboard& DraggingSession::draggingPasteboard() const { return Pasteboard::withName(PasteboardNameDrag); }

void DraggingSession::end(draw::Point screenPoint, DragOperation op) {
    if (done_) return;
    done_ = true;
    operation_ = op;
    if (current().get() == this) current().reset();
    if (source_) source_->draggingSessionEnded(*this, screenPoint, op);
    if (ended_) ended_(op);
}

std::shared_ptr<DraggingSession> beginDraggingSession(View& view, std::vector<DraggingItem> items, const Event& event,
                                                      DraggingSource* source) {
    if (current()) current()->end(Application::shared().mouseLocation(), DragOperationNone);
    auto s = std::make_shared<DraggingSession>();
    s->items_ = std::move(items);
    s->source_ = source;
    s->view_ = &view;
    s->sequence_ = ++sequenceCounter;
    Pasteboard& pb = s->draggingPasteboard();
    std::vector<std::string> types;
    for (auto& item : s->items_)
        for (auto& [type, data] : item.pasteboardData)
            if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    pb.declareTypes(types, nullptr);
    for (auto& item : s->items_)
        for (auto& [type, data] : item.pasteboardData)
            if (!pb.dataForType(type)) pb.setData(data, type);
    draw::Point screen = view.window() ? view.window()->convertPointToScreen(event.locationInWindow)
                                       : event.locationInWindow;
    current() = s;
    if (source) source->draggingSessionWillBegin(*s, screen);
    if (qtbridge::isHeadless() || !view.window() || !view.window()->nativeWindow()) return s;

    // A real drag: Qt runs it to the end here.
    const DragOperation inside = source ? source->sourceOperationMaskForDraggingContext(*s, DraggingContext::WithinApplication)
                                        : DragOperationCopy;
    auto* widget = static_cast<QWidget*>(view.window()->nativeWindow());
    auto* drag = new QDrag(widget);
    drag->setMimeData(static_cast<QMimeData*>(pasteboardqt::makeMimeData(pb)));
    Qt::DropAction done = drag->exec(qtActions(inside ? inside : DragOperationCopy));
    if (!s->hasEnded()) s->end(Application::shared().mouseLocation(), fromQt(done));
    return s;
}

DraggingSession* currentDraggingSession() { return current().get(); }
void cancelDraggingSession() {
    if (auto s = current()) s->end(Application::shared().mouseLocation(), DragOperationNone);
}

namespace testing {

namespace {
DropTracker trackerFor(Window& window, Pasteboard& pasteboard, DragOperation mask) {
    DropTracker t;
    t.window = &window;
    t.info.pasteboard = &pasteboard;
    t.info.mask = mask;
    if (auto s = current()) {
        t.info.source = s->sourceView();
        t.info.sequence = s->draggingSequenceNumber();
        if (s->source())
            t.info.mask &= s->source()->sourceOperationMaskForDraggingContext(*s, DraggingContext::WithinApplication);
    } else {
        t.info.sequence = ++sequenceCounter;
    }
    return t;
}
}  // namespace

DragOperation simulateDrop(Window& window, draw::Point point, Pasteboard& pasteboard, DragOperation mask) {
    DropTracker t = trackerFor(window, pasteboard, mask);
    t.move(point);
    DragOperation op = single(t.drop());
    if (auto s = current()) s->end(window.convertPointToScreen(point), op);
    return op;
}

DragOperation simulateDragOver(Window& window, draw::Point point, Pasteboard& pasteboard, DragOperation mask) {
    DropTracker t = trackerFor(window, pasteboard, mask);
    DragOperation op = t.move(point);
    op = t.move(point);  // an update at the same place
    t.exit();
    return op;
}

}  // namespace testing

}  // namespace kit
