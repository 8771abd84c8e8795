#include <initializer_list>

#include "engine/core/core.h"
#include "platform/window.h"

namespace {

// Walks a list and hands each record to release; the records themselves go
// with the list.
template <class T, class Release>
void ReleaseEach(ObjectList<T>* list, Release release) {
    if (list == nullptr) return;
    list->Rewind();
    for (T* record = list->Advance(); record; record = list->Advance()) release(*record);
}

template <class T>
void ReleaseObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Whether OpenDisplay left anything behind, a failed one included.
bool AnythingMade(const EngineRecord& e) {
    return e.Direct3D || e.Device || e.DisplayWindow || e.DirectInput || e.DirectSound || e.MeshList;
}

}  // namespace

int CloseDisplay() {
    EngineRecord& e = EngineState;
    if (!AnythingMade(e)) return 0;
    const bool wasOpen = DisplayOpen();
    // A display that went away (its connection broke, its window was
    // destroyed) is not talked to again: the device, its context and the
    // window are left to the end of the process, reachable as they are, as
    // the window library leaves its windows. No display opens after it.
    if (*DisplayFailureText() != '\0') {
        ShutdownWindows();
        return wasOpen ? 1 : 0;
    }

    // What was made on the device goes first, while the device and its
    // context still exist; then the device, the input and sound objects and
    // the window.
    ReleaseEach(e.FontList.get(), [](Font& f) {
        ReleaseObject(f.font);
        ReleaseObject(f.sprite);
    });
    ReleaseEach(e.MeshList.get(), [](Mesh& m) { ReleaseObject(m.mesh); });
    ReleaseEach(e.TextureList.get(), [](Texture& t) { ReleaseObject(t.texture); });
    for (IDirectInputDevice8A** device : {&e.Keyboard, &e.Mouse, &e.Joystick}) {
        if (*device) (*device)->Unacquire();
        ReleaseObject(*device);
    }
    ReleaseObject(e.DirectInput);
    ReleaseObject(e.DirectSound);
    ReleaseObject(e.Device);
    ReleaseObject(e.Direct3D);
    if (e.DisplayWindow) DestroyWindow(e.DisplayWindow);
    ShutdownWindows();

    // Every member back to its value at program start: the lists go, and
    // with them every record, removed ones included.
    e = EngineRecord{};
    return wasOpen ? 1 : 0;
}
