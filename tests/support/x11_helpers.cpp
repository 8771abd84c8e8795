/*
 * Implements the test helpers over one Xlib connection: finding a window by title with a
 * depth-first walk of the whole window tree, reading titles, frame extents, geometry and pixels,
 * sending close requests, and faking input through XTest. Reads and searches run inside
 * IgnoringErrors, which syncs, swaps in a handler that drops X errors, runs the work and syncs
 * again, so a window that vanishes mid-search makes the helper return nothing. Typed property
 * reads go through ReadProperty. Each XTest helper checks for the extension first and syncs
 * afterwards. FocusWindow maps a window and waits for MapNotify before it takes the focus.
 */
#include "tests/support/x11_helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/support/x11_property.h"

#include <thread>

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Drops every X error; it is installed only while IgnoringErrors runs its work.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Runs work with X errors ignored. Xlib's default handler ends the
// process, and windows may vanish between two requests of a search.
template <class Work>
auto IgnoringErrors(Display* display, Work work) {
    // This first sync sends errors from earlier, unrelated requests to the previous handler, not
    // to IgnoreError.
    XSync(display, False);
    auto* previous = XSetErrorHandler(IgnoreError);
    auto result = work();
    // This second sync makes the work's own errors arrive while IgnoreError is still installed.
    // Restoring the handler first would hand them to the previous one.
    XSync(display, False);
    XSetErrorHandler(previous);
    return result;
}

// Nothing when _NET_WM_NAME is absent or its type is not UTF8_STRING.
std::optional<std::string> ReadUtf8Name(Display* display, Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto name = ReadProperty<char>(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 4096);
    if (!name) return std::nullopt;
    return std::string(name->begin(), name->end());
}

// XGetTextProperty returns zero when WM_NAME is missing. The null check also rejects a property
// that came back with no value.
std::optional<std::string> ReadLegacyName(Display* display, Window window) {
    XTextProperty property{};
    if (!XGetTextProperty(display, window, &property, XA_WM_NAME) || property.value == nullptr)
        return std::nullopt;
    std::optional<std::string> title;
    const Atom compound = XInternAtom(display, "COMPOUND_TEXT", False);
    char** list = nullptr;
    int count = 0;
    // Only 8-bit STRING or COMPOUND_TEXT is converted, and only the first string of the resulting
    // list is kept.
    if ((property.encoding == XA_STRING || property.encoding == compound) && property.format == 8 &&
        Xutf8TextPropertyToTextList(display, &property, &list, &count) == Success && count >= 1) {
        title.emplace(list[0]);
    }
    // Both buffers are freed on every path after XGetTextProperty succeeded, including a failed
    // conversion.
    if (list) XFreeStringList(list);
    XFree(property.value);
    return title;
}

// IsViewable needs the window and all of its ancestors to be mapped, so a client inside an
// unmapped frame does not count.
bool IsShown(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Children are visited in the order XQueryTree returns them, and the search descends into a child
// before it tries the next sibling.
std::optional<Window> SearchTree(Display* display, Window under, const std::string& title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    // The search stops as soon as a match is found at this level or below it.
    for (unsigned i = 0; i < count && !found; ++i) {
        // A window with the right title that is not shown does not match. The else branch still
        // searches its subtree.
        if (ReadUtf8Name(display, children[i]) == title && IsShown(display, children[i]))
            found = children[i];
        else
            found = SearchTree(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// Only tests that the extension is present; the reported version is discarded.
bool HasXTest(Display* display) {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor);
}

bool FakeKey(Display* display, XKeySym keysym, bool down) {
    if (!HasXTest(display)) return false;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    // A zero keycode means no key in the current keymap produces the keysym.
    if (keycode == 0) return false;
    XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

}  // namespace

std::optional<XWindowId> FindWindowByTitle(Display* display, const std::string& utf8Title,
                                           std::chrono::milliseconds timeout) {
    // Polls every 20 ms, and each pass searches again from the root. The deadline is checked after
    // the search, so a zero timeout still gives one full search.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const Window root = DefaultRootWindow(display);
        auto found = IgnoringErrors(display, [&] { return SearchTree(display, root, utf8Title); });
        if (found || Clock::now() >= deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<std::string> WindowTitle(Display* display, XWindowId window) {
    return IgnoringErrors(display, [&] { return ReadUtf8Name(display, window); });
}

std::optional<std::string> LegacyWindowTitle(Display* display, XWindowId window) {
    return IgnoringErrors(display, [&] { return ReadLegacyName(display, window); });
}

std::optional<FrameExtents> GetFrameExtents(Display* display, XWindowId window) {
    return IgnoringErrors(display, [&]() -> std::optional<FrameExtents> {
        const auto v = ReadProperty<long>(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False),
                                          XA_CARDINAL, 4);
        // The four values are left, right, top and bottom, in the order _NET_FRAME_EXTENTS stores
        // them. A shorter property gives nothing.
        if (!v || v->size() != 4) return std::nullopt;
        return FrameExtents{int((*v)[0]), int((*v)[1]), int((*v)[2]), int((*v)[3])};
    });
}

std::optional<ClientArea> GetClientArea(Display* display, XWindowId window) {
    return IgnoringErrors(display, [&]() -> std::optional<ClientArea> {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
        int x = 0;
        int y = 0;
        Window child = 0;
        // Translating (0, 0) to the root gives the client's absolute corner, including any offset
        // from a frame it has been reparented into.
        if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) return std::nullopt;
        return ClientArea{x, y, attributes.width, attributes.height};
    });
}

ScreenSize GetScreenSize(Display* display) {
    const int screen = DefaultScreen(display);
    return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

std::optional<WindowPicture> ReadWindowPicture(Display* display, XWindowId window) {
    const auto area = GetClientArea(display, window);
    // A window with no area gives nothing before XGetImage is asked for it.
    if (!area || area->width <= 0 || area->height <= 0) return std::nullopt;
    XImage* image = IgnoringErrors(display, [&] {
        return XGetImage(display, window, 0, 0, unsigned(area->width), unsigned(area->height), AllPlanes, ZPixmap);
    });
    if (image == nullptr) return std::nullopt;
    // Each channel where its mask says, scaled to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        while (mask && !(mask & 1)) mask >>= 1, pixel >>= 1;
        // Shifts the mask down to its lowest bit, then scales the channel to 0..255. For example,
        // mask 0xF800 becomes 0x1F after 11 shifts, and a channel value of 0x10 gives 0x10*255/31
        // = 131. With a mask of 0xFF the channel value is unchanged.
        return std::uint32_t(mask ? (pixel & mask) * 255 / mask : 0);
    };
    WindowPicture picture{area->width, area->height, {}};
    picture.pixels.reserve(std::size_t(area->width) * area->height);
    for (int y = 0; y < area->height; ++y)
        for (int x = 0; x < area->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Packs the three channels as 0x00RRGGBB. Alpha and unused bits are left out.
            picture.pixels.push_back(channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                                     channel(pixel, image->blue_mask));
        }
    // The image is destroyed only after every pixel has been copied out.
    XDestroyImage(image);
    return picture;
}

bool SendCloseRequest(Display* display, XWindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // This is the WM_DELETE_WINDOW protocol: data.l[0] names the protocol and data.l[1] carries
    // the timestamp.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. True only
    // means the request was sent, not that the client closed.
    return IgnoringErrors(display, [&] { return XSendEvent(display, window, False, NoEventMask, &event) != 0; });
}

bool PressKey(Display* display, XKeySym keysym) { return FakeKey(display, keysym, true); }
bool ReleaseKey(Display* display, XKeySym keysym) { return FakeKey(display, keysym, false); }

bool MovePointer(Display* display, int x, int y) {
    if (!HasXTest(display)) return false;
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    return true;
}

bool FloodPointerMotion(Display* display, int x, int y, int count) {
    if (!HasXTest(display)) return false;
    // i % 101 steps x from x to x+100 and then wraps back, so with count 3 the positions are x,
    // x+1, x+2. There is a single sync after the whole loop.
    for (int i = 0; i < count; ++i) XTestFakeMotionEvent(display, DefaultScreen(display), x + i % 101, y, CurrentTime);
    XSync(display, False);
    return true;
}

bool AnyClientSelectsPointerMotion(Display* display, XWindowId window) {
    XWindowAttributes attributes{};
    // all_event_masks is the union of what every client selected on the window, this connection
    // included.
    return XGetWindowAttributes(display, window, &attributes) &&
           (attributes.all_event_masks & (PointerMotionMask | ButtonMotionMask)) != 0;
}

bool DestroyWindow(Display* display, XWindowId window) {
    // An error from a window that is already gone is swallowed, so the result is always true.
    return IgnoringErrors(display, [&] {
        XDestroyWindow(display, window);
        return true;
    });
}

bool SetPointerButton(Display* display, unsigned button, bool down) {
    if (!HasXTest(display)) return false;
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

FocusWindow::FocusWindow(Display* display) : display_(display) {
    const Window root = DefaultRootWindow(display);
    // A 200x150 window at the root's corner with no border and a zero background pixel.
    window_ = XCreateSimpleWindow(display, root, 0, 0, 200, 150, 0, 0, 0);
    XStoreName(display, window_, "focus holder");
    // Structure events must be selected before mapping, or the MapNotify would never be delivered
    // to this connection.
    XSelectInput(display, window_, StructureNotifyMask);
    XMapWindow(display, window_);
    // The focus can only go to a mapped window: wait for the map.
    XEvent event;
    // XWindowEvent blocks, and it skips other structure events such as ConfigureNotify until the
    // MapNotify arrives.
    do XWindowEvent(display, window_, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    // If the window stops being viewable, the focus reverts to PointerRoot.
    XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

FocusWindow::~FocusWindow() {
    // The sync makes sure the window is gone before the caller's next step.
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

bool FocusWindow::HasFocus() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // True only when the focus is exactly this window, not a child of it and not PointerRoot.
    return focus == window_;
}

}  // namespace test_support
