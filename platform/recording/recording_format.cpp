// Text forms of the values the recording backend logs, and the log queries.
#include <cstdio>

#include "platform/recording/recording_device.h"

namespace platform::recording {

// Keeps, in log order, each call whose name (the text before its first '(') equals one of names. A
// call with no '(' is compared whole, because find gives npos and substr then takes the full
// string. The break keeps a call from being added twice when names repeats an entry.
std::vector<std::string> CallLog::Only(std::initializer_list<const char*> names) const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        const std::string name = call.substr(0, call.find('('));
        for (const char* wanted : names) {
            if (name == wanted) {
                out.push_back(call);
                break;
            }
        }
    }
    return out;
}

// Returns the calls from the first one that starts with prefix through the end of the log, that
// call included, or an empty list when none matches. An empty prefix matches the first call, so
// the result is the whole log.
std::vector<std::string> CallLog::From(const std::string& prefix) const {
    for (auto it = calls.begin(); it != calls.end(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0) return {it, calls.end()};
    return {};
}

std::string Format(float value) {
    char text[32];
    // Nine significant digits are enough to tell any two floats apart. For example, 0.1f prints as
    // "0.100000001" and 1.0f prints as "1".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Rows are separated by "; " and columns by a space. The identity matrix prints as "[1 0 0 0; 0 1
// 0 0; 0 0 1 0; 0 0 0 1]".
std::string Format(const D3DMATRIX& m) {
    std::string out = "[";
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            out += Format(m.m[row][col]);
            if (col < 3) out += ' ';
        }
        out += row < 3 ? "; " : "]";
    }
    return out;
}

std::string Format(const D3DVECTOR& v) { return "(" + Format(v.x) + ", " + Format(v.y) + ", " + Format(v.z) + ")"; }

std::string Format(const D3DCOLORVALUE& c) {
    return "(" + Format(c.r) + ", " + Format(c.g) + ", " + Format(c.b) + ", " + Format(c.a) + ")";
}

std::string Format(const D3DLIGHT9& light) {
    return "type=" + std::to_string(light.Type) + " pos=" + Format(light.Position) + " dir=" +
           Format(light.Direction) + " diffuse=" + Format(light.Diffuse);
}

std::string Format(const D3DMATERIAL9& material) {
    return "diffuse=" + Format(material.Diffuse) + " ambient=" + Format(material.Ambient) +
           " specular=" + Format(material.Specular) + " emissive=" + Format(material.Emissive) +
           " power=" + Format(material.Power);
}

std::string Format(const D3DPRESENT_PARAMETERS& p) {
    // hDeviceWindow is logged only as "window" or "null", so the text does not change with the
    // handle's value.
    auto n = [](auto value) { return std::to_string(value); };
    return "(" + n(p.BackBufferWidth) + "x" + n(p.BackBufferHeight) + " fmt=" + n(p.BackBufferFormat) +
           " count=" + n(p.BackBufferCount) + " ms=" + n(p.MultiSampleType) + "/" + n(p.MultiSampleQuality) +
           " swap=" + n(p.SwapEffect) + " window=" + (p.hDeviceWindow ? "window" : "null") +
           " windowed=" + n(p.Windowed) + " depth=" + n(p.EnableAutoDepthStencil) + "/" +
           n(p.AutoDepthStencilFormat) + " flags=" + n(p.Flags) + " refresh=" + n(p.FullScreen_RefreshRateInHz) +
           " interval=" + n(p.PresentationInterval) + ")";
}

}  // namespace platform::recording
