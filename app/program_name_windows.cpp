/*
 * Builds the name once from the executable's path, without directory and ".exe"; an empty result
 * gives "cube_demo".
 */
#include "app/program_name.h"

#include <windows.h>

#include <string>

const char* ProgramName() {
    static const std::string name = [] {
        char path[MAX_PATH] = "";
        const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        // A cut-short path (length MAX_PATH) counts as empty.
        std::string file(path, length < MAX_PATH ? length : 0);
        file = file.substr(file.find_last_of("\\/") + 1);
        if (file.size() > 4 && _stricmp(file.c_str() + file.size() - 4, ".exe") == 0) file.resize(file.size() - 4);
        return file.empty() ? std::string("cube_demo") : file;
    }();
    return name.c_str();
}
