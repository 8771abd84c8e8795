// Which file a name leads to: its volume and its index on the volume, the
// pair that names one file on Windows as device and inode do elsewhere.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win_types.h"

namespace platform::win32 {

struct FileIdentity {
    std::uint32_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file.
std::optional<FileIdentity> IdentityOf(HANDLE file);
// The identity of the regular file a name leads to now, without following a
// link at its end; empty when there is none.
std::optional<FileIdentity> IdentityOfName(const char* path);

}  // namespace platform::win32
