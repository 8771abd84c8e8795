/*
 * Runs programs for the hardening tests through a /bin/sh wrapper that sends stderr, and stdout
 * when a path is given, to files, unsets the chosen variables and, for a root caller, drops to
 * user 65534 through setpriv. RunProgram uses its own TempDir for both files, waits for the child
 * and reads them back before the directory is removed.
 */
#include "tests/hardening/program_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/system.h"

namespace hardening {

namespace fs = std::filesystem;

TempDir::TempDir() {
    char pattern[] = "/tmp/cube-hardening-XXXXXX";
    // On failure path_ stays empty, so the destructor does nothing and paths built on it are
    // relative.
    if (mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    // mkdtemp makes the directory 0700; group and others gain read and search so a child run as
    // nobody can reach files inside.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    // A directory made read-only by a test must be writable again to be emptied.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string ProgramPath(const std::string& name) { return std::string(ProgramDirectory()) + "/" + name; }

namespace {

// sh keeps stderr (and stdout, when asked) in files, takes variables away,
// then runs the program (through setpriv when it is to run unprivileged).
std::vector<std::string> Wrapped(const std::vector<std::string>& argv, const RunOptions& options,
                                 const std::string& errorsPath, const std::string& outputPath) {
    std::string script;
    for (const std::string& name : options.unset) script += "unset " + name + "; ";
    // In the script $0 is errorsPath and $1 outputPath; for example {"a","b"} with no output path
    // becomes sh -c "shift; exec \"$@\" 2>\"$0\"" err "" a b, where shift drops the empty $1.
    script += outputPath.empty() ? "shift; exec \"$@\" 2>\"$0\"" : "out=$1; shift; exec \"$@\" 2>\"$0\" >\"$out\"";
    std::vector<std::string> wrapped{"/bin/sh", "-c", script, errorsPath, outputPath};
    // Only a root caller switches user; otherwise the program runs as the caller even when
    // unprivileged is set.
    if (options.unprivileged && geteuid() == 0)
        wrapped.insert(wrapped.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

}  // namespace

bool StartProgram(test_support::ChildProcess& child, const std::vector<std::string>& argv,
                  const RunOptions& options, const std::string& errorsPath, const std::string& outputPath) {
    return child.Start(Wrapped(argv, options, errorsPath, outputPath), options.set, options.directory.string());
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
    TempDir logs;
    const std::string errorsPath = (logs / "stderr").string(), outputPath = (logs / "stdout").string();
    ProgramRun run;
    test_support::ChildProcess child;
    if (!StartProgram(child, argv, options, errorsPath, outputPath)) return run;
    run.outcome = child.Wait(options.timeout);
    // Read only after Wait, so the child has finished writing both files; logs and its files go
    // when run is returned.
    run.errors = ReadFile(errorsPath);
    run.output = ReadFile(outputPath);
    return run;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace hardening
