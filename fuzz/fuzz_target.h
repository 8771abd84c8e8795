// The libFuzzer side of a target: a broken check from an entry is a crash,
// with its text, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline void CrashOnProblem(const std::string& problem) {
    if (problem.empty()) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", problem.c_str());
    std::abort();
}

}  // namespace fuzz
