#include "kit/WindowPlacementX11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kit::x11 {

namespace {

xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_atom_t atom = XCB_ATOM_NONE;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (r) atom = r->atom;
    std::free(r);
    return atom;
}

xcb_atom_t frameExtentsAtom(xcb_connection_t* c) {
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) atom = internAtom(c, "_NET_FRAME_EXTENTS");
    return atom;
}

// The window's _NET_FRAME_EXTENTS (left, right, top, bottom), when set.
bool readFrameExtents(xcb_connection_t* c, xcb_window_t window, int (&extents)[4]) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, frameExtentsAtom(c), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    bool found = false;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        for (int i = 0; i < 4; ++i) extents[i] = int(std::min<uint32_t>(v[i], 1u << 16));
        found = true;
    }
    std::free(r);
    return found;
}

// Whether the running window manager lists the atom among those it supports.
bool windowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
    static xcb_atom_t supportedAtom = XCB_ATOM_NONE;
    if (supportedAtom == XCB_ATOM_NONE) supportedAtom = internAtom(c, "_NET_SUPPORTED");
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supportedAtom, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    if (r && r->format == 32) {
        const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / 4;
        for (int i = 0; i < n && !found; ++i) found = v[i] == atom;
    }
    std::free(r);
    return found;
}

class FramingFilter : public QAbstractNativeEventFilter {
public:
    explicit FramingFilter(std::function<void(unsigned long)> framed) : framed_(std::move(framed)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client. It is masked off so that the configure
        // events a window manager sends itself are matched as well.
        switch (e->response_type & ~0x80) {
        case XCB_MAP_NOTIFY: framed_(reinterpret_cast<xcb_map_notify_event_t*>(e)->window); break;
        case XCB_REPARENT_NOTIFY: framed_(reinterpret_cast<xcb_reparent_notify_event_t*>(e)->window); break;
        case XCB_EXPOSE: framed_(reinterpret_cast<xcb_expose_event_t*>(e)->window); break;
        case XCB_CONFIGURE_NOTIFY: framed_(reinterpret_cast<xcb_configure_notify_event_t*>(e)->window); break;
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            // Other property changes are passed over, as they say nothing about the frame.
            if (xcb_connection_t* c = connection(); c && p->atom == frameExtentsAtom(c)) framed_(p->window);
            break;
        }
        default: break;
        }
        return false;  // Qt handles every event as before
    }

private:
    std::function<void(unsigned long)> framed_;
};

class DestroyFilter : public QAbstractNativeEventFilter {
public:
    explicit DestroyFilter(std::function<void(unsigned long)> destroyed) : destroyed_(std::move(destroyed)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        if ((e->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
        auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
        if (d->event == d->window) destroyed_(d->window);  // the window's own notice, not its parent's
        return false;
    }

private:
    std::function<void(unsigned long)> destroyed_;
};

}  // namespace

bool viewableGeometry(unsigned long window, int& x, int& y, int& width, int& height) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    // Viewable: the window and its frame are mapped, so the window manager
    // has placed the frame (it maps it last).
    const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!mapped) return false;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    if (!g) return false;
    const xcb_window_t root = g->root;
    // The sizes are written before the last request, which can still fail, so the results count
    // only when the function returns true.
    width = g->width;
    height = g->height;
    std::free(g);
    // The window's own corner (0, 0) is translated to the root window. The position in the
    // geometry reply would be relative to the parent, which is the frame once the window is
    // reparented.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(window), root, 0, 0), nullptr);
    if (!t) return false;
    x = t->dst_x;
    y = t->dst_y;
    std::free(t);
    return true;
}

FrameExtents frameExtentsOfNormalWindow(double waitSeconds, int& left, int& right, int& top, int& bottom) {
    xcb_connection_t* c = connection();
    if (!c) return FrameExtents::Unknown;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return FrameExtents::Unknown;
    const xcb_window_t root = screen->root;
    static xcb_atom_t requestAtom = XCB_ATOM_NONE;
    if (requestAtom == XCB_ATOM_NONE) requestAtom = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (requestAtom == XCB_ATOM_NONE || !windowManagerSupports(c, root, requestAtom)) return FrameExtents::Unknown;
    // A window of its own, never mapped, of the normal type and with the
    // usual decorations: the program's own window is not made before Qt
    // shows it (made early, its first sizes would reach the program late).
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t typeAtom = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normalAtom = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    if (typeAtom != XCB_ATOM_NONE && normalAtom != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, typeAtom, XCB_ATOM_ATOM, 32, 1, &normalAtom);
    // The window manager answers by setting _NET_FRAME_EXTENTS on the
    // window, as it would frame it.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = requestAtom;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    int extents[4] = {0, 0, 0, 0};
    bool known = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (!(known = readFrameExtents(c, w, extents)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    xcb_destroy_window(c, w);
    xcb_flush(c);
    if (!known) return FrameExtents::NotAnswered;
    left = extents[0];
    right = extents[1];
    top = extents[2];
    bottom = extents[3];
    return FrameExtents::Known;
}

namespace {

// Whether the X window is one of Qt's windows now (a top-level or a native child).
bool isQtWindow(xcb_window_t id) {
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && xcb_window_t(w->winId()) == id) return true;
    return false;
}

class GoneWindowKeys : public QAbstractNativeEventFilter {
public:
    explicit GoneWindowKeys(std::function<unsigned long()> target) : target_(std::move(target)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        const int kind = e->response_type & ~0x80;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        // A release has the press's layout.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
        if (isQtWindow(key->event)) return false;
        // The server sends the program keys only for its own windows: one
        // Qt no longer has was destroyed since. Qt then hands the key to
        // the window it has the focus on, or to this one.
        if (const unsigned long to = target_()) {
            key->event = xcb_window_t(to);
            key->child = XCB_NONE;
        }
        return false;
    }

private:
    std::function<unsigned long()> target_;
};

}  // namespace

void watchFraming(std::function<void(unsigned long)> framed) {
    // Lives for the process and is never destroyed (it would call into Qt
    // after the application object ended); held here, as the application's
    // list of filters goes with the application object.
    static FramingFilter* filter = nullptr;
    if (filter || !connection()) return;
    filter = new FramingFilter(std::move(framed));
    qGuiApp->installNativeEventFilter(filter);
}

void watchDestroyedWindows(std::function<void(unsigned long)> destroyed) {
    static DestroyFilter* filter = nullptr;  // as the framing filter: lives for the process
    if (filter || !connection()) return;
    filter = new DestroyFilter(std::move(destroyed));
    qGuiApp->installNativeEventFilter(filter);
}

void sendKeysOfGoneWindowsTo(std::function<unsigned long()> target) {
    static GoneWindowKeys* filter = nullptr;  // as the framing filter: lives for the process
    if (filter || !connection()) return;
    filter = new GoneWindowKeys(std::move(target));
    qGuiApp->installNativeEventFilter(filter);
}

void dropTransientFor(unsigned long window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    xcb_delete_property(c, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(c);
}

void handKeyboardOn(unsigned long from, unsigned long to) {
    xcb_connection_t* c = connection();
    if (!c || !from || !to || from == to) return;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!r) return;
    const bool holds = r->focus == xcb_window_t(from);
    std::free(r);
    if (!holds) return;
    // The server's own time: a focus change is never older than the last one.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(to), XCB_CURRENT_TIME);
    xcb_flush(c);
}

bool isAvailable() { return connection() != nullptr; }

void sendRequests() {
    if (xcb_connection_t* c = connection()) xcb_flush(c);
}

bool pointerButtonsDown(unsigned& buttons) {
    xcb_connection_t* c = connection();
    if (!c) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return false;
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    if (!r) return false;
    buttons = ((r->mask & XCB_BUTTON_MASK_1) ? 1u : 0u) | ((r->mask & XCB_BUTTON_MASK_3) ? 2u : 0u) |
              ((r->mask & XCB_BUTTON_MASK_2) ? 4u : 0u);
    std::free(r);
    return true;
}

}  // namespace kit::x11
