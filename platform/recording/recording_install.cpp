// Installs the recording backend behind Direct3DCreate9. Kept in its own file
// so that programs using the recording classes directly need not link the
// seams.
#include "platform/recording/recording_device.h"
#include "platform/seams.h"

namespace platform::recording {
namespace {

// The seam is a plain function pointer, so what it makes objects from lives
// here while the backend is installed.
struct Installed {
    std::shared_ptr<CallLog> log;
    Direct3DScript script;
};
Installed* g_installed = nullptr;

IDirect3D9* CreateRecordingDirect3D(UINT) {
    if (!g_installed) return nullptr;
    return new RecordingDirect3D(g_installed->log, g_installed->script);
}

}  // namespace

std::shared_ptr<CallLog> Install(const Direct3DScript& script) {
    Uninstall();
    g_installed = new Installed{std::make_shared<CallLog>(), script};
    SetDirect3DFactory(CreateRecordingDirect3D);
    return g_installed->log;
}

void Uninstall() {
    SetDirect3DFactory(nullptr);
    delete g_installed;
    g_installed = nullptr;
}

}  // namespace platform::recording
