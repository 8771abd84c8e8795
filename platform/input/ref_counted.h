// Reference counting and SDL subsystem ownership shared by the input and
// sound objects of this folder.
#pragma once

#include <SDL2/SDL.h>

namespace platform::input {

// Implements IUnknown's counting for one interface: an object starts with
// one reference, held by whoever created it, and deletes itself when the
// last one is released.
template <class Interface>
class RefCounted : public Interface {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    unsigned long AddRef() override { return ++references_; }
    unsigned long Release() override {
        const unsigned long left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    unsigned long references_ = 1;
};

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
