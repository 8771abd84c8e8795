// The window library's titles on a private Xvfb: Windows-1252 text shown
// in both name properties, whatever its characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/window.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros stay out of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The type WM_NAME is stored as, by name.
std::string LegacyTitleEncoding(Display* display, unsigned long window) {
    XTextProperty property{};
    if (!XGetTextProperty(display, window, &property, XA_WM_NAME)) return "none";
    char* name = XGetAtomName(display, property.encoding);
    const std::string encoding = name ? name : "?";
    if (name) XFree(name);
    if (property.value) XFree(property.value);
    return encoding;
}

TEST(WindowTitle, GoesToBothNamePropertiesInTheirEncodings) {
    test_support::XServer server;
    ASSERT_TRUE(server.running()) << server.error();
    server.UseForThisProcess();
    struct Case {
        const char* cp1252;
        std::string utf8;
        const char* legacyEncoding;  // ISO 8859-1 where every character fits
    };
    const Case cases[] = {
        {"3D Darstellung eine W\xFCrfels", "3D Darstellung eine W\xC3\xBCrfels", "STRING"},
        {"Preis: 5 \x80", "Preis: 5 \xE2\x82\xAC", "COMPOUND_TEXT"},  // the euro sign is not in ISO 8859-1
    };
    HWND window = OpenWindow(320, 200, WS_OVERLAPPEDWINDOW, true, 0, 0, "");
    ASSERT_NE(window, nullptr) << WindowErrorText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        SetWindowTextA(window, c.cp1252);
        const auto found = test_support::FindWindowByTitle(server.display(), c.utf8, std::chrono::seconds(10));
        ASSERT_TRUE(found.has_value()) << "_NET_WM_NAME is not the title in UTF-8";
        EXPECT_EQ(test_support::LegacyWindowTitle(server.display(), *found), c.utf8);
        EXPECT_EQ(LegacyTitleEncoding(server.display(), *found), c.legacyEncoding);
    }
    ShutdownWindows();
}

}  // namespace
