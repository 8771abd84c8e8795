// The fixed identities of the DirectInput interface: device and interface
// GUIDs and the three predefined data formats.
#include "platform/dinput.h"

namespace {

// The formats differ in dwDataSize (and the joystick in reporting absolute
// axes); devices compare all fields, so a copy of a format is accepted too.
constexpr DWORD kObjectFormatSize = 24;
constexpr DWORD kRelativeAxes = 2;
constexpr DWORD kAbsoluteAxes = 1;

}  // namespace

const DIDATAFORMAT c_dfDIKeyboard{sizeof(DIDATAFORMAT), kObjectFormatSize, kRelativeAxes, 256};
const DIDATAFORMAT c_dfDIMouse{sizeof(DIDATAFORMAT), kObjectFormatSize, kRelativeAxes, sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick{sizeof(DIDATAFORMAT), kObjectFormatSize, kAbsoluteAxes, sizeof(DIJOYSTATE)};

const GUID GUID_SysMouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Joystick{0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput8A{0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

static_assert(sizeof(DIMOUSESTATE) == 16 && sizeof(DIJOYSTATE) == 80);
