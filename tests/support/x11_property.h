// Reads a window property of one type, for the X11 test helpers.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace test_support {

// The property's items when it exists with the type asked for and the format
// of Item: char for 8-bit items, long for 32-bit ones (Xlib hands those out as
// longs). Nothing when it is missing, of another type or format, or the read
// fails.
template <typename Item>
std::optional<std::vector<Item>> ReadProperty(Display* display, Window window, Atom property, Atom type,
                                              long maxItems) {
    static_assert(sizeof(Item) == 1 || sizeof(Item) == sizeof(long));
    constexpr int kFormat = sizeof(Item) == 1 ? 8 : 32;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType, &format, &count, &after,
                           &data) != Success)
        return std::nullopt;
    std::optional<std::vector<Item>> items;
    if (data && actualType == type && format == kFormat) {
        const Item* first = reinterpret_cast<const Item*>(data);
        items.emplace(first, first + count);
    }
    if (data) XFree(data);
    return items;
}

}  // namespace test_support
