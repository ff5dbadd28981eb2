// Starts a program and prints, in milliseconds, how long its window of the given title took to
// become viewable on the X display. It waits on the server's notifications instead of polling, so
// the measurement costs the program under test no processor time.
//
// Usage: window_shown TITLE PROGRAM [ARGUMENTS...]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string property_text(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       std::size_t(xcb_get_property_value_length(reply.get())));
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_shown TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "window_shown: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t net_wm_name = atom(c, "_NET_WM_NAME");
    const std::uint32_t root_events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &root_events);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the selection is in force

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (child < 0) return 2;

    // Windows made at the top level since the start: the program's window is one of them; once the
    // window manager has framed it, it is viewable when both it and its frame are mapped.
    std::vector<xcb_window_t> candidates;
    const auto shown = [&] {
        for (xcb_window_t window : candidates) {
            if (!viewable(c, window)) continue;
            std::string name = property_text(c, window, net_wm_name);
            if (name.empty()) name = property_text(c, window, XCB_ATOM_WM_NAME);
            if (name == title) return true;
        }
        return false;
    };
    int status = 1;
    pollfd server{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
            std::fprintf(stderr, "window_shown: no window in 30 s\n");
            break;
        }
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) break;
            if (waitpid(child, nullptr, WNOHANG) == child) {
                std::fprintf(stderr, "window_shown: %s ended before its window showed\n", argv[2]);
                return 1;
            }
            poll(&server, 1, 100);
            continue;
        }
        const auto arrived = std::chrono::steady_clock::now();
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root) {
                const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, created->window, XCB_CW_EVENT_MASK, &events);
                candidates.push_back(created->window);
            }
        }
        std::free(event);
        // The window became viewable with the last map the server reported, not when this process
        // got round to asking.
        if (type == XCB_MAP_NOTIFY && shown()) {
            const std::chrono::duration<double, std::milli> took = arrived - start;
            std::printf("%.3f\n", took.count());
            status = 0;
            break;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    xcb_disconnect(c);
    return status;
}
