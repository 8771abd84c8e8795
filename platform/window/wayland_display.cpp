/*
 * Checks, on a connection of its own, whether a Wayland compositor offers the globals SDL needs,
 * and later reports why SDL's own connection broke. CheckCompositor resolves the socket as
 * libwayland would and lists the globals through OnGlobal during one roundtrip. Missing then words
 * what is absent. WatchConnection stores SDL's wl_display in one shared Watch. Failure reads its
 * error lazily and keeps the first text it finds.
 */
#include "platform/window/wayland_display.h"

#include <errno.h>
#include <sys/stat.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::window::wayland {
namespace {

// The globals SDL's Wayland driver cannot start without.
struct Globals {
    bool compositor = false;
    bool seat = false;
    bool shell = false;  // xdg_wm_base: toplevel windows
};

// libwayland calls this once per global the compositor announces, during the roundtrip in
// CheckCompositor; other interfaces are ignored.
void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    const std::string_view name(interface);
    if (name == "wl_compositor") globals->compositor = true;
    if (name == "wl_seat") globals->seat = true;
    if (name == "xdg_wm_base") globals->shell = true;
}

// The registry is destroyed right after the one roundtrip, so removals never matter.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// With no seat and no shell, the result is "no seat (wl_seat: keyboard and pointer), no
// xdg_wm_base (application windows)". It is empty when all three globals were seen.
std::string Missing(const Globals& globals) {
    std::string missing;
    auto add = [&missing](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    if (!globals.seat) add("no seat (wl_seat: keyboard and pointer)");
    if (!globals.compositor) add("no wl_compositor");
    if (!globals.shell) add("no xdg_wm_base (application windows)");
    return missing;
}

struct Watch {
    wl_display* display = nullptr;
    std::string failure;
};

Watch& TheWatch() {
    static Watch watch;
    return watch;
}

// EPROTO means the compositor ended the connection with a protocol error, whose interface and code
// libwayland keeps. Any other value is an errno.
std::string DescribeError(wl_display* display, int error) {
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        return "the Wayland compositor \"" + DisplayName() + "\" ended the connection for a protocol error (" +
               (interface ? interface->name : "unknown interface") + " error " + std::to_string(code) + ")";
    }
    return "the connection to the Wayland compositor \"" + DisplayName() + "\" broke (" + std::strerror(error) + ")";
}

}  // namespace

std::string DisplayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

CompositorCheck CheckCompositor() {
    CompositorCheck check;
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) return check;
    // Where libwayland would connect; no socket there, nothing to ask (and
    // no complaint of libwayland's about a missing XDG_RUNTIME_DIR).
    const std::string name = DisplayName();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative name such as "wayland-1" needs an absolute XDG_RUNTIME_DIR. If it is unset, empty
    // or relative, nothing is asked and found stays false.
    if (name[0] != '/' && (runtime == nullptr || *runtime != '/')) return check;
    struct stat socket {};
    const std::string path = name[0] == '/' ? name : std::string(runtime) + "/" + name;
    if (stat(path.c_str(), &socket) != 0 || !S_ISSOCK(socket.st_mode)) return check;
    // Null makes libwayland resolve the same environment the path above was built from.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return check;
    check.found = true;
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The globals arrive during this roundtrip. A negative result means the connection failed
    // before the compositor answered.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        check.problem = "closed the connection at once";
    else if (const std::string missing = Missing(globals); !missing.empty())
        check.problem = "offers " + missing + ", which SDL needs";
    return check;
}

void WatchConnection(wl_display* display) {
    // Null, as for a window on another display, leaves an earlier watch in place.
    if (display != nullptr) TheWatch().display = display;
}

const std::string& Failure() {
    Watch& watch = TheWatch();
    // A broken connection stays broken: once told, the text stays.
    if (watch.failure.empty() && watch.display != nullptr) {
        if (const int error = wl_display_get_error(watch.display); error != 0)
            watch.failure = DescribeError(watch.display, error);
    }
    return watch.failure;
}

}  // namespace platform::window::wayland
