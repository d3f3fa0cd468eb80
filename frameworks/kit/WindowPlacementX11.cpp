#include "kit/WindowPlacementX11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kit::x11 {

namespace {

xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}

xcb_atom_t frameExtentsAtom(xcb_connection_t* c) {
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom != XCB_ATOM_NONE) return atom;
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (r) atom = r->atom;
    std::free(r);
    return atom;
}

class FramingFilter : public QAbstractNativeEventFilter {
public:
    explicit FramingFilter(std::function<void(unsigned long)> framed) : framed_(std::move(framed)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        switch (e->response_type & ~0x80) {
        case XCB_MAP_NOTIFY: framed_(reinterpret_cast<xcb_map_notify_event_t*>(e)->window); break;
        case XCB_REPARENT_NOTIFY: framed_(reinterpret_cast<xcb_reparent_notify_event_t*>(e)->window); break;
        case XCB_EXPOSE: framed_(reinterpret_cast<xcb_expose_event_t*>(e)->window); break;
        case XCB_CONFIGURE_NOTIFY: framed_(reinterpret_cast<xcb_configure_notify_event_t*>(e)->window); break;
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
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
    width = g->width;
    height = g->height;
    std::free(g);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(window), root, 0, 0), nullptr);
    if (!t) return false;
    x = t->dst_x;
    y = t->dst_y;
    std::free(t);
    return true;
}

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

void dropTransientFor(unsigned long window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    xcb_delete_property(c, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(c);
}

bool isAvailable() { return connection() != nullptr; }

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
