#include "tools/common/headless_demo.h"

#include <cstdlib>

namespace tools {

void PreferHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Nothing is played; a real audio output would only be probed for.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

HeadlessDemo::~HeadlessDemo() {
    if (started_) EndDemo(demo_);
    if (displayTried_) CloseDisplay();
}

bool HeadlessDemo::Start(const char* clipPath, std::string* error) {
    if (displayTried_) {
        *error = "the demo was started already";
        return false;
    }
    displayTried_ = true;
    if (!OpenDemoDisplay(error)) return false;
    StartDemo(demo_, clipPath);
    started_ = true;
    return true;
}

}  // namespace tools
