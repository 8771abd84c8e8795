#include <array>
#include <string>

#include "engine/core/engine_state.h"
#include "platform/system/cp1252.h"

namespace {

// Holds the state without a destructor that would end it at exit.
union EngineStorage {
    EngineStorage() : state{} {}
    ~EngineStorage() {}
    EngineRecord state;
};
EngineStorage engineStorage;

}  // namespace

EngineRecord& EngineState = engineStorage.state;

namespace {
// Codes 0 to 21 have texts of their own; any other number the general one.
constexpr int kNumberedTexts = 21;
constexpr const char* kGeneralText = " Allgemeiner 3D Device Fehler";
}  // namespace

const char* StatusText(StatusCode code) {
    // Windows-1252 texts; \374 is "ü", \366 is "ö" (octal, so a following
    // letter cannot extend the escape).
    static const char* const kTexts[] = {
        "Kein Fehler aufgetreten",
        "#1 Alles Okay",
        "#2 Directx Device kann nicht erzeugt werden, DX9 fehlt",
        "#3 16bit z-buffer funktioniert nicht",
        "#4 back buffer Format kann nicht erzeugt werden",
        "#5 display adapter kann nicht initialisiert werden",
        "#6 Directx9 kann nicht initialisiert werden",
        "#7 Mode match kann nicht initialisiert werden",
        "#8 Farbtiefe kann nicht gesetzt werden",
        "#9 SetCooperativeLevel konnte nicht exclusive erfolgen",
        "#10 Standard Font konnte nicht erzeugt werden",
        "#11 GetDeviceCaps Fehler, Grafikadapter kann kein VERTEXPROCESSING",
        "#12 hwnd ist schon initalisiert",
        "#13 DirectSound kann nicht  initialisiert werden",
        "#14 Wave Header f\374r DirectSound ist fehlerhaft",
        "#15 Wave Datei f\374r DirectSound konnte nicht ge\366ffnet werden",
        "#16 Texturshader konnte nicht erstellt werden: \n",
        "#17 Shader konnte nicht erstellt werden: \n",
        "#18 Grafik konnte nicht geladen werden",
        "#19 Grafik konnte nicht gespeichert werden",
        "#20 Objekt konnte nicht geladen werden",
        "#21 Objekt konnte nicht gespeichert werden",
    };
    static_assert(sizeof kTexts / sizeof kTexts[0] == kNumberedTexts + 1);
    if (code >= 0 && code <= kNumberedTexts) return kTexts[code];
    return kGeneralText;
}

const char* StatusTextUtf8(StatusCode code) {
    // Converted once each, the general text in the last place; the texts
    // live as long as the program, as StatusText's do.
    static const auto kUtf8 = [] {
        std::array<std::string, kNumberedTexts + 2> texts;
        for (int i = 0; i <= kNumberedTexts; ++i) texts[i] = platform::Cp1252ToUtf8(StatusText(i));
        texts.back() = platform::Cp1252ToUtf8(kGeneralText);
        return texts;
    }();
    if (code >= 0 && code <= kNumberedTexts) return kUtf8[code].c_str();
    return kUtf8.back().c_str();
}
