/*
 * Decides from the arguments whether the demo runs or the program ends at once. Every argument is
 * checked before any is acted on, so one unknown argument refuses the whole line with exit code 2,
 * even after a valid option. When all are valid, only the first one chooses between the usage text
 * and the version.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

// Printed as it stands with fputs, which adds no newline of its own, so the text carries its final
// one.
constexpr const char* kUsage =
    "Usage: cube_demo [--help | --version]\n"
    "\n"
    "Shows a lit cube turning in a 640 x 480 window, with a short video clip\n"
    "playing on its faces and the frame rate in the upper left corner.\n"
    "Escape or the window's close box ends it, and so do SIGINT, SIGTERM,\n"
    "SIGHUP and SIGQUIT. On X11 Escape works also while another window has\n"
    "the focus; on Wayland, which shows no program the keys typed into other\n"
    "windows, it works while the demo's window has the focus. The clip is\n"
    "unpacked to output.avi in the current directory (to a temporary file\n"
    "when that name is taken or the directory is not writable) and removed\n"
    "again as soon as it is open.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  WAYLAND_DISPLAY     the Wayland compositor to open the window on (the X\n"
    "                      server on DISPLAY comes first when both are set)\n"
    "  DISPLAY             the X server to open the window on\n"
    "  SDL_VIDEODRIVER     the SDL video driver to use; without it, finding no\n"
    "                      display is an error rather than a window nobody sees\n"
    "  TMPDIR              where the clip goes when output.avi cannot be written\n"
    "  CUBE_SWAP_INTERVAL  1: present in step with the display's refresh,\n"
    "                      0: present at once\n"
    "\n"
    "Exit status:\n"
    "  0  ended by Escape, the close box or one of the signals above\n"
    "  1  no display to open, or the display went away while it ran; the\n"
    "     reason is on stderr, and also in a message box when stderr is not\n"
    "     a terminal, a pipe or a file (started from a menu)\n"
    "  2  an argument other than --help or --version\n";

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv) {
    // Only the program's name was given, so the demo runs.
    if (argc < 2) return std::nullopt;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "--version") != 0) {
            std::fprintf(stderr,
                         "cube_demo: unknown argument '%s'\n"
                         "Try 'cube_demo --help' for more information.\n",
                         argv[i]);
            // The refusal comes before anything is written to stdout, so 'cube_demo --help
            // --bogus' prints no usage text.
            return 2;
        }
    }
    // All arguments are known here and the first one decides, so 'cube_demo --version --help'
    // prints the version.
    if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(kUsage, stdout);
    else
        std::printf("cube_demo %s\n", CUBE_DEMO_VERSION);
    return 0;
}
