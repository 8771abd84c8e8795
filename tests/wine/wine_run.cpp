/*
 * Builds what the Wine tests need to start a Windows program and to clean up after it. Command
 * puts the Wine program in front of the Windows program and its arguments, and Options gives the
 * matching environment: the test run's prefix, Wine's debug output off, DISPLAY on the test's X
 * server, the caller's extra variables, and the working directory. EndPrefixProcesses asks the
 * prefix's wineserver to kill its processes and then waits until they are gone.
 */
#include "tests/wine/wine_run.h"

#include <cstdlib>

namespace wine {

std::filesystem::path WindowsBuild() { return CUBE_WINDOWS_BUILD; }
std::string WinePath() { return CUBE_WINE; }

hardening::RunOptions Options(const std::string& displayName, const std::filesystem::path& directory,
                              const test_support::ChildProcess::Environment& extra) {
    hardening::RunOptions options;
    options.set = {{"WINEPREFIX", CUBE_WINE_PREFIX}, {"WINEDEBUG", "-all"}, {"DISPLAY", displayName}};
    options.set.insert(options.set.end(), extra.begin(), extra.end());
    // WAYLAND_DISPLAY is removed so that the program sees only the X display named by DISPLAY.
    options.unset = {"WAYLAND_DISPLAY"};
    bool overrides = false;
    // The loop only looks for the name; an extra entry that sets WINEDLLOVERRIDES to an empty
    // value still counts as the test's choice.
    for (const auto& [name, value] : extra) overrides = overrides || name == "WINEDLLOVERRIDES";
    // Wine's own choice of libraries unless the test makes one.
    if (!overrides) options.unset.push_back("WINEDLLOVERRIDES");
    options.directory = directory;
    return options;
}

std::vector<std::string> Command(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{CUBE_WINE, program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

void EndPrefixProcesses() {
    hardening::RunOptions options;
    options.set = {{"WINEPREFIX", CUBE_WINE_PREFIX}};
    // The kill (-k) comes before the wait (-w); waiting alone would block while Wine's desktop
    // process is still alive.
    hardening::RunProgram({CUBE_WINESERVER, "-k"}, options);
    hardening::RunProgram({CUBE_WINESERVER, "-w"}, options);
}

}  // namespace wine
