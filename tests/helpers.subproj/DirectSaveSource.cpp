/*
 * Plays the source of an X drag from start to finish on one private connection, so that a test can
 * watch how another window takes a promised file. The drop function creates a source window, puts
 * the file name on it and owns the drag selection, then looks for a window under the point that
 * takes drags. From there the answers drive it: a status message brings the drop, a selection
 * request brings the file's writing, and a finished message ends the loop. The small helpers above
 * it wrap single requests and free each reply they receive.
 */
#include "tests/helpers.subproj/DirectSaveSource.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// Creates the atom when the server does not know the name yet (the 0 for only-if-exists), so the
// result is XCB_ATOM_NONE just when the request itself fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

bool hasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    // The server reports type None for a property the window lacks, so asking for one 4-byte unit
    // is enough to tell.
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool has = r && r->type != XCB_ATOM_NONE;
    std::free(r);
    return has;
}

std::string stringProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    // The length counts 4-byte units: at most 16384 bytes are read. A property of another format
    // than 8 bits, or a failed request, gives an empty string.
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    std::string s;
    if (r && r->format == 8)
        s.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return s;
}

// The window under the point that takes drags (its XdndAware property), through the window manager's frames.
xcb_window_t awareWindowAt(xcb_connection_t* c, xcb_window_t root, int x, int y, xcb_atom_t aware) {
    xcb_window_t w = root;
    for (int depth = 0; depth < 16; ++depth) {
        // The point is given in root coordinates each time, and the server names the child of w
        // that holds it. So each turn goes one level deeper, from a frame to the client window
        // inside it; the root itself is not tested, and 16 levels bound the walk.
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, w, x, y), nullptr);
        const xcb_window_t child = t ? t->child : xcb_window_t(XCB_WINDOW_NONE);
        std::free(t);
        if (child == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
        if (hasProperty(c, child, aware)) return child;
        w = child;
    }
    return XCB_WINDOW_NONE;
}

void sendMessage(xcb_connection_t* c, xcb_window_t to, xcb_atom_t type, const uint32_t (&data)[5]) {
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = to;
    e.type = type;
    for (int i = 0; i < 5; ++i) e.data.data32[i] = data[i];
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

std::string percentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Needs two characters after the sign: "a%20b" becomes "a b", while the cut-off "a%2" is
        // copied as it stands. The loop's own step passes the sign, the 2 added here its digits.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// A failed connection or no drag-taking window at the point returns the default result at once,
// without waiting for the timeout.
DirectSaveDrop dropPromisedFile(const std::string& display, int x, int y, const std::string& fileName,
                                const std::string& bytes, double timeoutSeconds) {
    DirectSaveDrop result;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) return result;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t selection = atom(c, "XdndSelection"), aware = atom(c, "XdndAware"),
                     enter = atom(c, "XdndEnter"), position = atom(c, "XdndPosition"), status = atom(c, "XdndStatus"),
                     drop = atom(c, "XdndDrop"), finished = atom(c, "XdndFinished"), copy = atom(c, "XdndActionCopy"),
                     promise = atom(c, "XdndDirectSave0"), textPlain = atom(c, "text/plain");
    const xcb_window_t source = xcb_generate_id(c);
    // Never mapped: the window serves as the address for the destination's answers and as the
    // holder of the name and the selection.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // The file's proposed name, on the source window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, promise, textPlain, 8, uint32_t(fileName.size()),
                        fileName.data());
    // Owning the selection routes the destination's conversion requests to this connection, so it
    // must happen before the drop.
    xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);
    xcb_flush(c);
    const xcb_window_t target = awareWindowAt(c, screen->root, x, y, aware);
    if (target == XCB_WINDOW_NONE) {
        xcb_disconnect(c);
        return result;
    }
    // The protocol version sits in the top byte. The low bit left clear says that the offered
    // types, at most three, are in the message itself; here one is.
    sendMessage(c, target, enter, {source, 5u << 24, promise, 0, 0});
    // The point is packed into one word: x 300 and y 150 give 300 * 65536 + 150 = 19660950.
    sendMessage(c, target, position, {source, 0, uint32_t(x) << 16 | uint32_t(y), XCB_CURRENT_TIME, copy});
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool dropped = false;
    while (!result.finished && std::chrono::steady_clock::now() < until) {
        // Null means no event yet, but also a connection that broke, so the time limit is what
        // ends the loop then.
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Events sent by another client carry the top bit, as the destination's messages do;
        // without the mask they would match no kind below.
        const int kind = e->response_type & ~0x80;
        if (kind == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (m->type == status) {
                result.entered = m->data.data32[1] & 1;
                // The destination may send several status messages; the drop goes out once.
                if (!dropped) {
                    dropped = true;
                    sendMessage(c, target, drop, {source, 0, XCB_CURRENT_TIME, 0, 0});
                }
            } else if (m->type == finished) {
                result.finished = true;
            }
        } else if (kind == XCB_SELECTION_REQUEST) {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            // None as the property tells the requestor that the conversion was refused, which is
            // the answer for any other target.
            xcb_atom_t answered = XCB_ATOM_NONE;
            if (r->target == promise) {
                // The destination put the file's address on the source window.
                result.askedFor = stringProperty(c, source, promise);
                std::string path = result.askedFor;
                if (path.rfind("file://", 0) == 0) {
                    const auto slash = path.find('/', 7);
                    path = slash == std::string::npos ? std::string() : percentDecoded(path.substr(slash));
                }
                char reply = 'E';  // "S" once the file is written, "E" otherwise
                if (!path.empty()) {
                    // The stream closes at the end of this block, before the reply is set, so the
                    // destination is not told "S" while bytes are still buffered here.
                    std::ofstream out(path, std::ios::binary);
                    out << bytes;
                    if (out.good()) {
                        result.writtenPath = path;
                        reply = 'S';
                    }
                }
                // The reply must be on the requestor's window before the notify event below, which
                // tells it to read the property.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_STRING, 8,
                                    1, &reply);
                answered = r->property;
            }
            xcb_selection_notify_event_t n;
            std::memset(&n, 0, sizeof n);
            n.response_type = XCB_SELECTION_NOTIFY;
            n.time = r->time;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            n.property = answered;
            xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
            xcb_flush(c);
        }
        // The event came from malloc, and m and r point into it, so it is freed after the last use
        // of either.
        std::free(e);
    }
    xcb_disconnect(c);
    return result;
}
