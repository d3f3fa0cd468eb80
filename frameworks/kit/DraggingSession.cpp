#include "kit/DraggingSession.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "draw/Image.h"
#include "kit/DragQt.h"
#include "kit/Event.h"
#include "kit/FilePromise.h"
#include "kit/Pasteboard.h"
#include "kit/PasteboardQt.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

namespace {

// Shared by sessions started here and drags from other programs, so their numbers do not collide.
// It is incremented before use: the first drag gets 1, and 0 stays the value of a session or Info
// that has no number yet.
long sequenceCounter = 0;
// The slot owns a reference, so a headless session stays open even if the caller drops the pointer
// it got from beginDraggingSession.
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
    std::weak_ptr<DraggingSession> session;  // a drag of this program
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
    // What the target last answered, cut down to info.mask; drop refuses when it is None.
    DragOperation last = DragOperationNone;
    Info info;

    // Leaving is reported to the old target before entering is reported to the new one. A view
    // gets draggingEntered on the first move over it and draggingUpdated on later ones. The answer
    // is cut to the operations the source offers: a view answering Copy and Move (17) to a mask of
    // Copy (1) leaves 1.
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
    // Returns the target's last answer, which may still hold several operations, so callers pass
    // it through single. Without a target or an allowed operation the view just gets
    // draggingExited.
    DragOperation drop() {
        if (!target || last == DragOperationNone) {
            exit();
            return DragOperationNone;
        }
        View* v = target;
        // Cleared before the view is called, so a later exit on this tracker does not message it
        // again.
        target = nullptr;
        // A refusal in prepareForDragOperation skips performDragOperation. Either refusal ends
        // with draggingExited in place of concludeDragOperation.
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
    // The order of this list is the preference, not the bit values: Move and Generic together (20)
    // give Move, and DragOperationEvery gives Copy.
    for (DragOperation o : {DragOperationCopy, DragOperationMove, DragOperationLink, DragOperationGeneric,
                            DragOperationPrivate, DragOperationDelete})
        if (op & o) return o;
    return DragOperationNone;
}

// Generic travels as a Qt copy. Private and Delete have no counterpart here, so a mask of just
// those two yields no action.
Qt::DropActions qtActions(DragOperation mask) {
    Qt::DropActions a;
    if (mask & (DragOperationCopy | DragOperationGeneric)) a |= Qt::CopyAction;
    if (mask & DragOperationMove) a |= Qt::MoveAction;
    if (mask & DragOperationLink) a |= Qt::LinkAction;
    return a;
}

// A drop's state over window: the session's source, sequence and mask for a
// drag of this program (session), a new sequence for one from elsewhere.
DropTracker makeTracker(Window& window, Pasteboard& pasteboard, DragOperation mask,
                        const std::shared_ptr<DraggingSession>& session) {
    DropTracker t;
    t.window = &window;
    t.info.pasteboard = &pasteboard;
    t.info.mask = mask;
    if (session) {
        t.info.session = session;
        t.info.source = session->sourceView();
        t.info.sequence = session->draggingSequenceNumber();
        if (session->source())
            t.info.mask &= session->source()->sourceOperationMaskForDraggingContext(*session,
                                                                                    DraggingContext::WithinApplication);
    } else {
        t.info.sequence = ++sequenceCounter;
    }
    return t;
}

// Where a drag's picture goes: the items' frames that have images, in window
// points, and the scale that keeps a very large drag on screen.
struct PictureLayout {
    draw::Rect all;
    double scale = 1;
    int width = 1, height = 1;  // pixels
};

std::optional<PictureLayout> pictureLayout(View& view, const std::vector<DraggingItem>& items) {
    draw::Rect all;
    bool any = false;
    for (const auto& item : items) {
        if (!item.image) continue;
        draw::Rect r = view.convertRectToView(item.draggingFrame, nullptr);
        all = any ? draw::unionRect(all, r) : r;
        any = true;
    }
    if (!any) return std::nullopt;
    all = draw::integralRect(all);
    if (all.isEmpty()) return std::nullopt;
    // A very large drag (many items far apart) is shown smaller.
    const double limit = 1024, s = std::min(1.0, limit / std::max(all.size.width, all.size.height));
    return PictureLayout{all, s, std::max(1, int(std::lround(all.size.width * s))),
                         std::max(1, int(std::lround(all.size.height * s)))};
}

// The pointer's place in the picture: pixels from its top left.
draw::Point hotspotOf(const PictureLayout& layout, draw::Point locationInWindow) {
    return {(locationInWindow.x - layout.all.minX()) * layout.scale,
            (layout.all.maxY() - locationInWindow.y) * layout.scale};
}

// The picture of a drag of this program in a window of its own that follows
// the pointer, so that a destination can hide it while it draws the dragged
// things itself: Qt's own drag picture cannot be hidden once the drag runs.
// The window takes no input, so the drag looks for its target beneath it.
class PictureWindow : public QWidget {
public:
    PictureWindow(QPixmap pixmap, QPoint hotspot)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint),
          pixmap_(std::move(pixmap)), hotspot_(hotspot) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("dragPicture"));
        setFixedSize(pixmap_.size());
        // The drag finds its target under the pointer's pixel: the picture
        // leaves that pixel out (the pointer covers it).
        const QBitmap mask = pixmap_.mask();
        QRegion shape = mask.isNull() ? QRegion(pixmap_.rect()) : QRegion(mask);
        setMask(shape.subtracted(QRegion(hotspot_.x(), hotspot_.y(), 1, 1)));
        follow(QCursor::pos());
    }
    void follow(QPoint global) { move(global - hotspot_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, pixmap_);
    }
    // Sees the drag's pointer moves before the drag itself takes them.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove) follow(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        return false;
    }

private:
    QPixmap pixmap_;
    QPoint hotspot_;
};

// Whether a Qt drag runs (its loop is inside beginDraggingSession).
bool& qtDragRunning() {
    static bool running = false;
    return running;
}

PictureWindow*& pictureWindow() {
    static PictureWindow* w = nullptr;
    return w;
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

// The session does not own this pasteboard. It is the named drag pasteboard that trackerFor also
// fills for drags from other programs.
Pasteboard& DraggingSession::draggingPasteboard() const { return Pasteboard::withName(PasteboardNameDrag); }

void DraggingSession::end(draw::Point screenPoint, DragOperation op) {
    if (done_) return;
    // Set before the callbacks, so a second end, even one made from inside them, returns at once.
    done_ = true;
    operation_ = op;
    // The slot is emptied before the source and handler run, so they see no drag in progress. The
    // check leaves the slot alone if it already holds another session.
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
    if (auto layout = pictureLayout(view, s->items_)) {
        const draw::Point hot = hotspotOf(*layout, event.locationInWindow);
        s->pictureFromPointer_ = draw::Rect(-hot.x, hot.y - layout->height, layout->width, layout->height);
    }
    current() = s;
    if (source) source->draggingSessionWillBegin(*s, screen);
    if (qtbridge::isHeadless() || !view.window() || !view.window()->nativeWindow()) return s;

    // A real drag: Qt runs it to the end here.
    const DragOperation inside = source ? source->sourceOperationMaskForDraggingContext(*s, DraggingContext::WithinApplication)
                                        : DragOperationCopy;
    auto* widget = static_cast<QWidget*>(view.window()->nativeWindow());
    auto* drag = new QDrag(widget);
    drag->setMimeData(static_cast<QMimeData*>(pasteboardqt::makeMimeData(pb)));
    draw::Point hotspot;
    std::unique_ptr<PictureWindow> shown;
    if (auto picture = dragqt::dragImage(view, s->items_, event.locationInWindow, &hotspot)) {
        draw::BitmapView px = picture->bitmap();
        QImage img(px.data, px.width, px.height, px.stride, QImage::Format_ARGB32_Premultiplied);
        shown = std::make_unique<PictureWindow>(QPixmap::fromImage(img.copy()),
                                                QPoint(int(std::lround(hotspot.x)), int(std::lround(hotspot.y))));
        pictureWindow() = shown.get();
        shown->show();
        // Once the drag runs: its event filter is in place, so this one comes first.
        QTimer::singleShot(0, shown.get(), [w = shown.get()] { QCoreApplication::instance()->installEventFilter(w); });
        // Qt's picture: one clear pixel under the pointer.
        QPixmap clear(1, 1);
        clear.fill(Qt::transparent);
        drag->setPixmap(clear);
        drag->setHotSpot(QPoint(0, 0));
    }
    // Cancelled already (while it was being set up): no drag to run.
    if (s->hasEnded()) {
        delete drag;
        return s;
    }
    qtDragRunning() = true;
    Qt::DropAction done = drag->exec(qtActions(inside ? inside : DragOperationCopy));
    qtDragRunning() = false;
    pictureWindow() = nullptr;
    shown.reset();
    if (!s->hasEnded()) s->end(Application::shared().mouseLocation(), fromQt(done));
    return s;
}

DraggingSession* currentDraggingSession() { return current().get(); }

std::optional<draw::Rect> draggedImageFrame(const DraggingInfo& info) {
    const auto* ours = dynamic_cast<const Info*>(&info);
    auto s = ours ? ours->session.lock() : nullptr;
    if (!s || !s->pictureFromPointer_) return std::nullopt;
    const draw::Rect& r = *s->pictureFromPointer_;
    return draw::Rect(ours->location.x + r.x(), ours->location.y + r.y(), r.width(), r.height());
}

void setDraggedImageHidden(const DraggingInfo& info, bool hidden) {
    const auto* ours = dynamic_cast<const Info*>(&info);
    auto s = ours ? ours->session.lock() : nullptr;
    if (!s || s->pictureHidden_ == hidden) return;
    s->pictureHidden_ = hidden;
    if (PictureWindow* w = pictureWindow(); w && s == current()) w->setVisible(!hidden);
}
void cancelDraggingSession() {
    if (auto s = current()) s->end(Application::shared().mouseLocation(), DragOperationNone);
    // A Qt drag still running ends too: its loop returns to beginDraggingSession.
    if (qtDragRunning()) QDrag::cancel();
}

namespace testing {

namespace {
DropTracker trackerFor(Window& window, Pasteboard& pasteboard, DragOperation mask) {
    return makeTracker(window, pasteboard, mask, current());
}
}  // namespace

// The tracker is fresh, so the target gets draggingEntered without draggingUpdated before the
// drop. The open session, if there is one, is ended even when the drop was refused.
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
    // The first move produces draggingEntered, so a second one is needed to reach draggingUpdated;
    // its answer is the one returned.
    op = t.move(point);  // an update at the same place
    t.exit();
    return op;
}

}  // namespace testing

// ---- drops from Qt ------------------------------------------------------------------

namespace dragqt {

namespace {

// One Qt drag over each window at a time.
std::map<Window*, DropTracker>& trackers() {
    static std::map<Window*, DropTracker> t;
    return t;
}

// Wider than the reverse mapping in qtActions: one Qt action stands for two operations here, so a
// source offering Copy reaches the destination as Copy and Generic (5).
DragOperation maskFromQt(Qt::DropActions a) {
    DragOperation m = DragOperationNone;
    if (a & Qt::CopyAction) m |= DragOperationCopy | DragOperationGeneric;
    if (a & Qt::MoveAction) m |= DragOperationMove | DragOperationPrivate;
    if (a & Qt::LinkAction) m |= DragOperationLink;
    return m;
}

Qt::DropAction actionFor(DragOperation op, Qt::DropActions possible) {
    op = single(op);
    Qt::DropAction a = op == DragOperationMove || op == DragOperationPrivate ? Qt::MoveAction
                       : op == DragOperationLink                          ? Qt::LinkAction
                       : op == DragOperationNone                          ? Qt::IgnoreAction
                                                                          : Qt::CopyAction;
    if (a != Qt::IgnoreAction && !(possible & a)) {
        // The destination allowed several: take one the source offers.
        for (Qt::DropAction alt : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
            if ((possible & alt) && (maskFromQt(alt) & op)) return alt;
        return Qt::IgnoreAction;
    }
    return a;
}

// A drop from this program's own drag carries the session's pasteboard; one
// from elsewhere fills the drag pasteboard with what the drag holds.
DropTracker& trackerFor(Window& window, QDropEvent* e) {
    auto& map = trackers();
    auto it = map.find(&window);
    if (it != map.end()) return it->second;
    Pasteboard& pb = Pasteboard::withName(PasteboardNameDrag);
    auto s = current();
    const bool internal = s && e->source();
    if (!internal) {
        pasteboardqt::loadMimeData(pb, e->mimeData());
        if (auto name = promisedFileName(e->mimeData())) pb.setData(*name, PasteboardTypeFilePromise);
    }
    DropTracker t = makeTracker(window, pb, maskFromQt(e->possibleActions()), internal ? s : nullptr);
    return map.emplace(&window, t).first->second;
}

// Whether v (not dereferenced) is still a view of the tree under root: a
// view may go away while a drag is over it.
bool inTree(View* root, const View* v) {
    if (!root) return false;
    if (root == v) return true;
    for (auto& s : root->subviews())
        if (inTree(s.get(), v)) return true;
    return false;
}

}  // namespace

bool handleEvent(Window& window, void* qevent, int height) {
    auto* ev = static_cast<QEvent*>(qevent);
    if (auto it = trackers().find(&window); it != trackers().end() && it->second.target &&
                                            !inTree(window.contentView(), it->second.target))
        it->second.target = nullptr;
    switch (ev->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(ev);
        if (ev->type() == QEvent::DragEnter) trackers().erase(&window);  // a new drag
        DropTracker& t = trackerFor(window, e);
        const QPointF p = e->position();
        DragOperation op = t.move(draw::Point(p.x(), height - p.y()));
        Qt::DropAction a = actionFor(op, e->possibleActions());
        if (a == Qt::IgnoreAction) {
            // Entering is always accepted, so that later moves still arrive.
            if (ev->type() == QEvent::DragEnter) e->acceptProposedAction();
            e->setDropAction(Qt::IgnoreAction);
            if (ev->type() == QEvent::DragMove) e->ignore();
        } else {
            e->setDropAction(a);
            e->accept();
        }
        // A drag of this program holds kit's loop: what the destination
        // shows of the drag is drawn here, at each step.
        window.displayIfNeeded();
        return true;
    }
    case QEvent::DragLeave: {
        auto it = trackers().find(&window);
        if (it != trackers().end()) {
            it->second.exit();
            trackers().erase(it);
        }
        ev->accept();
        window.displayIfNeeded();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(ev);
        DropTracker& t = trackerFor(window, e);
        const QPointF p = e->position();
        const draw::Point at(p.x(), height - p.y());
        if (t.target == nullptr || t.info.location != at) t.move(at);
        // Files another program promises are asked for while its drop is handled.
        const bool foreign = !(current() && e->source());
        if (foreign) setLiveForeignDrop(e->mimeData());
        DragOperation op = single(t.drop());
        if (foreign) setLiveForeignDrop(nullptr);
        trackers().erase(&window);
        Qt::DropAction a = actionFor(op, e->possibleActions());
        if (auto s = current(); s && e->source()) s->end(window.convertPointToScreen(at), op);
        if (a == Qt::IgnoreAction) {
            e->setDropAction(Qt::IgnoreAction);
            e->ignore();
        } else {
            e->setDropAction(a);
            e->accept();
        }
        return true;
    }
    default:
        return false;
    }
}

std::shared_ptr<const draw::Image> dragImage(View& view, const std::vector<DraggingItem>& items,
                                             draw::Point locationInWindow, draw::Point* hotspot) {
    const auto layout = pictureLayout(view, items);
    if (!layout) return nullptr;
    const draw::Rect all = layout->all;
    const double s = layout->scale;
    const int W = layout->width, H = layout->height;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(surface);
    for (const auto& item : items) {
        if (!item.image) continue;
        draw::Rect r = view.convertRectToView(item.draggingFrame, nullptr);
        if (r.isEmpty() || item.image->size().width <= 0 || item.image->size().height <= 0) continue;
        auto bitmap = item.image->rasterize(std::max(r.size.width * s / item.image->size().width, 1e-3));
        if (!bitmap) continue;
        const draw::Image& b = **bitmap;
        cairo_save(cr);
        cairo_translate(cr, (r.minX() - all.minX()) * s, (all.maxY() - r.maxY()) * s);
        cairo_scale(cr, r.size.width * s / b.pixelWidth(), r.size.height * s / b.pixelHeight());
        cairo_set_source_surface(cr, b.cairoSurface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    if (hotspot) *hotspot = hotspotOf(*layout, locationInWindow);
    auto img = draw::Image::fromCairoSurface(surface);
    cairo_surface_destroy(surface);
    if (!img) return nullptr;
    return *img;
}

namespace testing {

// The event is sent synchronously, so the MIME data can live on the stack and the answer can be
// read from the event afterwards. No QDrag is behind it, so trackerFor treats it as a drag from
// another program and loads its data.
DragOperation sendDragEvent(Window& window, DragEventKind kind, draw::Point p,
                            const std::vector<std::pair<std::string, std::string>>& data, DragOperation mask) {
    if (!window.nativeWindow()) return DragOperationNone;
    auto* widget = static_cast<QWidget*>(qtbridge::contentWidget(window.nativeWindow()));
    QMimeData mime;
    for (const auto& [type, bytes] : data)
        mime.setData(QString::fromStdString(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    Qt::DropActions actions;
    if (mask & (DragOperationCopy | DragOperationGeneric)) actions |= Qt::CopyAction;
    if (mask & DragOperationMove) actions |= Qt::MoveAction;
    if (mask & DragOperationLink) actions |= Qt::LinkAction;
    const QPointF at(p.x, widget->height() - p.y);
    auto answer = [](QDropEvent& e) { return e.isAccepted() ? fromQt(e.dropAction()) : DragOperationNone; };
    switch (kind) {
    case DragEventKind::Enter: {
        QDragEnterEvent e(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
        return answer(e);
    }
    case DragEventKind::Move: {
        QDragMoveEvent e(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
        return answer(e);
    }
    case DragEventKind::Leave: {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(widget, &e);
        return DragOperationNone;
    }
    case DragEventKind::Drop: {
        // Takes the unrounded point, unlike enter and move. After a move to x 10.4, seen as 10, a
        // drop at 10.4 counts as a new place and handleEvent moves the tracker once more.
        QDropEvent e(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
        return answer(e);
    }
    }
    return DragOperationNone;
}

}  // namespace testing

}  // namespace dragqt

}  // namespace kit
