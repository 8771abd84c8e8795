// SDL subsystem ownership shared by the input and sound objects of this
// folder (and the reference counting they all use).
#pragma once

#include <SDL2/SDL.h>

#include "platform/ref_counted.h"

namespace platform::input {

// One reference to an SDL subsystem: SDL counts initialisations, so each
// object that needs a subsystem holds its own and gives it back when it goes.
class SdlSubsystem {
public:
    explicit SdlSubsystem(Uint32 flags) : flags_(flags), started_(SDL_InitSubSystem(flags) == 0) {}
    ~SdlSubsystem() {
        if (started_) SDL_QuitSubSystem(flags_);
    }
    SdlSubsystem(const SdlSubsystem&) = delete;
    SdlSubsystem& operator=(const SdlSubsystem&) = delete;

    bool started() const { return started_; }

private:
    Uint32 flags_;
    bool started_;
};

}  // namespace platform::input
