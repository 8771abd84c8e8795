// Time to the first frame on screen, as a person sees it: from starting a
// program to the moment its window, read back from the X server, first shows
// something that is not black around its centre (the demo's cube, the
// reference's cube).
//
// What it does: notes the top-level windows that exist, starts the program
// (its output goes to /dev/null), polls the X server every millisecond for a
// new viewable window of at least 64 x 64 pixels with a pixel that is not
// black in a grid around its centre, then ends the program (SIGTERM) and
// waits for it.
//
// What it does NOT do: tell a window's background from a picture: the X
// server must paint new windows black (a black root window, Xvfb -br).
#pragma once

#include <string>

namespace bench {

// Milliseconds, or -1 with *error when the program could not be started, no
// such window appeared within 20 s, or there is no display.
double MillisecondsToFirstFrame(char** argv, std::string* error);

}  // namespace bench
