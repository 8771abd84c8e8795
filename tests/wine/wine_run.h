// Windows programs of the Windows build (scripts/build-windows) run under
// Wine, as a Linux test starts them: in the test run's Wine prefix, on the
// test's X server, in a directory of the test's choosing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/hardening/program_run.h"
#include "tests/support/child_process.h"

namespace wine {

// The Windows build tree (its bin/ and package/), the Wine prefix and
// Wine's programs, as CMake found them.
std::filesystem::path WindowsBuild();
std::string WinePath();

// Options for a Windows program on displayName; WINEPREFIX, WINEDEBUG=-all
// and DISPLAY set, extra beside them.
hardening::RunOptions Options(const std::string& displayName, const std::filesystem::path& directory,
                              const test_support::ChildProcess::Environment& extra = {});

// {wine, program, arguments...}.
std::vector<std::string> Command(const std::filesystem::path& program, const std::vector<std::string>& arguments = {});

// Ends every process of the prefix (Wine's desktop process, bound to the X
// server of the test that started it, among them) and waits until they are
// gone. Call it before the test's X server stops.
void EndPrefixProcesses();

}  // namespace wine
