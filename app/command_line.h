// The demo's command line: no argument runs the demo; --help and --version
// say what it is; anything else is refused.
#pragma once

#include <optional>

// Reads the arguments. Returns the exit code when the program is to end
// now (0 after the usage or the version on stdout, 2 after a refusal on
// stderr); nothing when the demo is to run.
std::optional<int> HandleCommandLine(int argc, char** argv);
