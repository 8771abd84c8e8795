#include "platform/window/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/window/display_lost.h"

namespace platform::window::x11 {
namespace {

using Clock = std::chrono::steady_clock;

struct ConnectionState {
    bool handlersInstalled = false;
    std::vector<Display*> watched;
    std::string failure;
};

ConnectionState& State() {
    static ConnectionState state;
    return state;
}

bool IsWatched(Display* display) {
    const auto& watched = State().watched;
    return std::find(watched.begin(), watched.end(), display) != watched.end();
}

void RecordFailure(std::string what) {
    if (State().failure.empty()) State().failure = std::move(what);
}

// An X error that nobody trapped: Xlib's default prints it and exits. Here
// it is recorded; the program ends in order at its next poll. Only local
// lookups happen here: a handler must not send requests.
int OnXError(Display* display, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    char where[96];
    std::snprintf(where, sizeof where, " (request %u.%u, resource 0x%lx)", unsigned(error->request_code),
                  unsigned(error->minor_code), static_cast<unsigned long>(error->resourceid));
    RecordFailure(std::string("the X server refused a request: ") + text + where);
    return 0;
}

// The connection broke. While the program starts up, it ends here and now
// (display_lost.h): SDL and the GL driver are in the middle of making the
// window. Later Xlib calls the connection's exit handler: ours returns, so
// the call that noticed fails and the program goes on to end in order. A
// connection we do not watch still gets Xlib's exit; say why first.
int OnXIOError(Display* display) {
    const char* name = DisplayString(display);
    RecordFailure(std::string("the connection to the X server \"") + (name ? name : "") + "\" broke");
    if (StartingUp()) EndForLostDisplay(State().failure.c_str());
    if (!IsWatched(display)) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, State().failure.c_str());
    return 0;
}

void OnXIOErrorExit(Display*, void*) {}

int trappedError = 0;

int TrapError(Display*, XErrorEvent* error) {
    trappedError = error->error_code;
    return 0;
}

// Runs work with X errors caught instead of handled (a window may be gone
// between two requests); true when none came.
template <class Work>
bool WithoutErrors(Display* display, Work work) {
    XSync(display, False);  // errors of earlier requests are not ours to catch
    trappedError = 0;
    XErrorHandler previous = XSetErrorHandler(TrapError);
    work();
    XSync(display, False);
    XSetErrorHandler(previous);
    return trappedError == 0;
}

Atom AtomOf(Display* display, const char* name) { return XInternAtom(display, name, False); }

// A 32-bit property of the given type: its items, or nothing.
std::optional<std::vector<long>> ReadLongs(Display* display, WindowId window, const char* property, Atom type,
                                           long maxItems) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<long>> items;
    const bool read = WithoutErrors(display, [&] {
        XGetWindowProperty(display, window, AtomOf(display, property), 0, maxItems, False, type, &actualType, &format,
                           &count, &after, &data);
    });
    if (read && data && actualType == type && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items out as longs
        items.emplace(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

std::optional<Frame> ReadFrameProperty(Display* display, WindowId window) {
    const auto values = ReadLongs(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (!values || values->size() != 4) return std::nullopt;
    for (long v : *values)
        if (v < 0 || v > 4096) return std::nullopt;
    return Frame{int((*values)[0]), int((*values)[1]), int((*values)[2]), int((*values)[3])};
}

// Whether an EWMH window manager runs and lists the given feature. Its check
// window names itself; a stale one left by a manager that ended does not.
bool WindowManagerOffers(Display* display, const char* feature) {
    const WindowId root = DefaultRootWindow(display);
    const auto check = ReadLongs(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    if (!check || check->size() != 1) return false;
    const auto self = ReadLongs(display, WindowId((*check)[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    if (!self || self->size() != 1 || (*self)[0] != (*check)[0]) return false;
    const auto supported = ReadLongs(display, root, "_NET_SUPPORTED", XA_ATOM, 4096);
    const long wanted = long(AtomOf(display, feature));
    return supported && std::find(supported->begin(), supported->end(), wanted) != supported->end();
}

// The window manager's window that holds this one: the ancestor just below
// the root; the window itself when it has no frame.
WindowId TopLevelOf(Display* display, WindowId window) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// Takes one XInput2 event out of what this client selected on a window.
void UnselectXiEvent(Display* display, WindowId window, int event) {
    int count = 0;
    XIEventMask* masks = XIGetSelectedEvents(display, window, &count);
    if (masks == nullptr) return;
    for (int i = 0; i < count; ++i)
        if (masks[i].mask_len > event / 8) XIClearMask(masks[i].mask, event);
    XISelectEvents(display, window, masks, count);
    XFree(masks);
}

}  // namespace

void CatchConnectionLoss() {
    ConnectionState& state = State();
    if (state.handlersInstalled) return;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    state.handlersInstalled = true;
}

void WatchConnection(Display* display) {
    if (display == nullptr) return;
    CatchConnectionLoss();
    ConnectionState& state = State();
    if (IsWatched(display)) return;
    XSetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
    state.watched.push_back(display);
}

const std::string& Failure() { return State().failure; }

void IgnorePointerMotion(Display* display, WindowId window) {
    constexpr long kMotion = PointerMotionMask | PointerMotionHintMask | ButtonMotionMask | Button1MotionMask |
                             Button2MotionMask | Button3MotionMask | Button4MotionMask | Button5MotionMask;
    WithoutErrors(display, [&] {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes))
            XSelectInput(display, window, attributes.your_event_mask & ~kMotion);
        // SDL asks for motion through XInput2 as well: on the window, and
        // raw motion on the root window (for a relative mouse mode, unused
        // here), which is every motion anywhere on the screen.
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
        UnselectXiEvent(display, window, XI_Motion);
        UnselectXiEvent(display, DefaultRootWindow(display), XI_RawMotion);
    });
}

void SetLegacyTitle(Display* display, WindowId window, const std::string& utf8) {
    // XStdICCTextStyle gives STRING when every character is in ISO 8859-1,
    // COMPOUND_TEXT otherwise; characters neither can carry become '?'.
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) < Success) return;
    XSetTextProperty(display, window, &property, XA_WM_NAME);
    XFree(property.value);
    XFlush(display);
}

std::optional<Frame> RequestFrameExtents(Display* display, WindowId window, std::chrono::milliseconds timeout) {
    if (!WindowManagerOffers(display, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = AtomOf(display, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(display);
    // The answer is a property on the window; SDL takes the window's events,
    // so look at the property rather than wait for its notification.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto frame = ReadFrameProperty(display, window)) return frame;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<Frame> FrameExtents(Display* display, WindowId window) {
    if (auto frame = ReadFrameProperty(display, window)) return frame;
    std::optional<Frame> frame;
    WithoutErrors(display, [&] {
        const WindowId top = TopLevelOf(display, window);
        if (top == window) return;
        XWindowAttributes outer{}, inner{};
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(display, top, &outer) || !XGetWindowAttributes(display, window, &inner) ||
            !XTranslateCoordinates(display, window, outer.root, 0, 0, &x, &y, &child))
            return;
        const int outerWidth = outer.width + 2 * outer.border_width;
        const int outerHeight = outer.height + 2 * outer.border_width;
        frame = Frame{x - outer.x, outer.x + outerWidth - (x + inner.width), y - outer.y,
                      outer.y + outerHeight - (y + inner.height)};
    });
    return frame;
}

void MoveOuterCorner(Display* display, WindowId window, int x, int y) {
    XMoveWindow(display, window, x, y);
    XFlush(display);
}

bool WindowExists(Display* display, WindowId window) {
    XWindowAttributes attributes{};
    return WithoutErrors(display, [&] { XGetWindowAttributes(display, window, &attributes); });
}

}  // namespace platform::window::x11
