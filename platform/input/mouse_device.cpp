// The mouse: the global pointer position turned into relative motion, read
// from the X server where the window is on X11 (x11_pointer_state.h), else
// from SDL.
#include <cstdint>
#include <memory>

#include <SDL2/SDL.h>

#include "platform/input/input_device.h"
#include "platform/input/x11_pointer_state.h"
#include "platform/window/sdl_window.h"

namespace platform::input {
namespace {

// A wheel notch, in the units relative wheel motion is counted in.
constexpr LONG kWheelStep = 120;

class Mouse final : public InputDevice {
public:
    Mouse() : InputDevice(c_dfDIMouse) {}
    ~Mouse() override { StopWheelWatch(); }

    bool HasDisplay() const { return video_.started(); }

private:
    HRESULT Configure(HWND window, DWORD) override {
        server_ = X11PointerState::ForWindow(platform::window::SdlWindowOf(window));
        return S_OK;
    }

    void Start() override {
        std::uint32_t buttons = 0;
        ReadPointer(&lastX_, &lastY_, &buttons);
        wheel_ = 0;
        StartWheelWatch();
    }

    void Stop() override { StopWheelWatch(); }

    // Where the server says the pointer is; where SDL says, off X11. After
    // a broken connection the pointer stays where it was last seen.
    void ReadPointer(int* x, int* y, std::uint32_t* buttons) {
        if (!server_) {
            *buttons = SDL_GetGlobalMouseState(x, y);
        } else if (!server_->Read(x, y, buttons)) {
            *x = lastX_;
            *y = lastY_;
            *buttons = 0;
        }
    }

    void Read(void* data) override {
        int x = 0;
        int y = 0;
        std::uint32_t buttons = 0;
        ReadPointer(&x, &y, &buttons);
        auto* state = static_cast<DIMOUSESTATE*>(data);
        state->lX = x - lastX_;
        state->lY = y - lastY_;
        state->lZ = wheel_;
        const Uint32 masks[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
        for (int i = 0; i < 4; ++i) state->rgbButtons[i] = (buttons & masks[i]) ? 0x80 : 0;
        lastX_ = x;
        lastY_ = y;
        wheel_ = 0;
    }

    // The wheel has no state to ask for, only events; a watch sees them as
    // SDL queues them, whoever later takes them off the queue.
    static int SDLCALL WatchWheel(void* self, SDL_Event* event) {
        if (event->type == SDL_MOUSEWHEEL) {
            const LONG notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
            static_cast<Mouse*>(self)->wheel_ += notches * kWheelStep;
        }
        return 1;
    }
    void StartWheelWatch() {
        if (!watching_) SDL_AddEventWatch(WatchWheel, this);
        watching_ = true;
    }
    void StopWheelWatch() {
        if (watching_) SDL_DelEventWatch(WatchWheel, this);
        watching_ = false;
    }

    SdlSubsystem video_{SDL_INIT_VIDEO};
    std::unique_ptr<X11PointerState> server_;
    int lastX_ = 0;
    int lastY_ = 0;
    LONG wheel_ = 0;
    bool watching_ = false;
};

}  // namespace

IDirectInputDevice8A* CreateMouse() {
    auto mouse = std::make_unique<Mouse>();
    if (!mouse->HasDisplay()) return nullptr;
    return mouse.release();
}

}  // namespace platform::input
