// cube_capture for Windows: the cube demo run for a number of passes on the
// system's Direct3D 9 in its own window, every pass taking the same fixed
// time, and the back buffer of chosen passes read back through Direct3D and
// written as PNG files with the Windows Imaging Component. The same passes
// as the Linux build's cube_capture, so that the pictures of the two can be
// compared.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo.h"
#include "engine/engine.h"
#include "platform/seams.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/wic_png.h"

namespace {

// Exit codes as the usage text gives them: done, run failed, wrong command line.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;
constexpr const char* kProgram = "cube_capture";

// This build's own help text, without --video and --contact-sheet, which main refuses here.
constexpr const char* kUsage =
    "Usage: cube_capture [OPTION]...\n"
    "Runs the cube demo in its window on the system's Direct3D 9 and writes what\n"
    "it shows as PNG pictures, one for each chosen pass of its main loop.\n"
    "\n"
    "  --frames N        passes to run (default 751: one full cycle of the clip)\n"
    "  --every K         write the picture of every K-th pass (default 1: all)\n"
    "  --out DIR         directory for the pictures, made when missing\n"
    "                    (default .\\capture); files are named pass-NNNNNN.png\n"
    "  --clip FILE       play this AVI file instead of the embedded clip\n"
    "  --fixed-step S    frame time of S seconds for every pass instead of the\n"
    "                    clock, so that every run gives the same pictures\n"
    "                    (default 1/60; 0 stops the cube with its front face to\n"
    "                    the camera)\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 done; 1 the run failed (display, clip, pictures); 2 a wrong\n"
    "command line.\n";

// The engine's clock, replaced: every read is one fixed step later, so every
// pass measures exactly that frame time.
class FixedStepClock {
public:
    // step_ and now_ are static because the clock source is a plain function pointer, so only one
    // FixedStepClock can be in effect at a time; each new one restarts the count at zero.
    explicit FixedStepClock(std::int64_t step) {
        step_ = step;
        now_ = 0;
        platform::SetClockSource(&Read);
    }
    // Hands the engine back its default clock source when Run returns, after the display is
    // closed.
    ~FixedStepClock() { platform::SetClockSource(nullptr); }
    FixedStepClock(const FixedStepClock&) = delete;
    FixedStepClock& operator=(const FixedStepClock&) = delete;

    // Ticks are 100 ns, so 166667 ticks gives about 0.0166667 s.
    float StepSeconds() const { return float(double(step_) * double(1e-7f)); }

private:
    // Adds before returning, so the reads give step, 2 x step, and so on; two reads always differ
    // by exactly one step.
    static std::int64_t Read() { return now_ += step_; }
    static inline std::int64_t step_ = 0;
    static inline std::int64_t now_ = 0;
};

// Reads the back buffer once the frame is rendered, before Present shows it
// (after Present a discarded back buffer holds nothing defined).
class BackBufferReader final : public DemoStepObserver {
public:
    // Called before each pass so that taken_ tells only whether this pass was read.
    void Want(bool wanted) {
        wanted_ = wanted;
        taken_ = false;
    }
    bool Taken() const { return taken_; }
    const std::vector<std::uint8_t>& Rgb() const { return rgb_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Error() const { return error_; }

    void StepDone(DemoStep step) override {
        // Only the Render step of a wanted pass is read, and only while the device is not lost;
        // otherwise taken_ stays false, which Run reports as a pass without a picture.
        if (step != DemoStep::Render || !wanted_ || EngineState.DeviceLost != S_OK) return;
        taken_ = Read(EngineState.Device);
    }

private:
    // A back buffer cannot be locked directly, so its contents are copied into a system-memory
    // surface of the same size and format with GetRenderTargetData, and that copy is converted.
    bool Read(IDirect3DDevice9* device) {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        bool read = false;
        D3DSURFACE_DESC desc{};
        // GetDesc supplies the size and format that the copy surface and Convert both need.
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || FAILED(back->GetDesc(&desc))) {
            error_ = "the back buffer cannot be had";
        } else if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                               &copy, nullptr)) ||
                   FAILED(device->GetRenderTargetData(back, copy))) {
            error_ = "the back buffer cannot be copied to system memory";
        } else {
            read = Convert(copy, desc);
        }
        // Both surfaces are released on every path, including after a failure part way.
        if (copy) copy->Release();
        if (back) back->Release();
        return read;
    }

    // 32-bit pixels are B, G, R, (A or X) in memory; 16-bit ones R5G6B5.
    bool Convert(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc) {
        // Only these three back-buffer formats are converted; any other stops the run with its
        // format number in the message.
        const bool wide = desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8;
        if (!wide && desc.Format != D3DFMT_R5G6B5) {
            error_ = "the back buffer's format " + std::to_string(int(desc.Format)) + " is not read";
            return false;
        }
        D3DLOCKED_RECT locked{};
        if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            error_ = "the copy of the back buffer cannot be locked";
            return false;
        }
        width_ = int(desc.Width);
        height_ = int(desc.Height);
        // rgb_ is reused from pass to pass and resized to the buffer's size.
        rgb_.resize(std::size_t(width_) * std::size_t(height_) * 3);
        std::uint8_t* out = rgb_.data();
        for (int y = 0; y < height_; ++y) {
            // Rows are stepped by Pitch, which can be wider than width times the pixel size.
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
            for (int x = 0; x < width_; ++x, out += 3) {
                if (wide) {
                    out[0] = row[x * 4 + 2];
                    out[1] = row[x * 4 + 1];
                    out[2] = row[x * 4];
                } else {
                    // The 16-bit pixel is read as little-endian from two bytes.
                    const unsigned p = unsigned(row[x * 2]) | unsigned(row[x * 2 + 1]) << 8;
                    // Each field is scaled to 0..255: red 31 gives 255, red 16 gives 16 * 255 / 31
                    // = 131.
                    out[0] = std::uint8_t(((p >> 11) & 31) * 255 / 31);
                    out[1] = std::uint8_t(((p >> 5) & 63) * 255 / 63);
                    out[2] = std::uint8_t((p & 31) * 255 / 31);
                }
            }
        }
        surface->UnlockRect();
        return true;
    }

    bool wanted_ = false;
    bool taken_ = false;
    std::vector<std::uint8_t> rgb_;
    int width_ = 0, height_ = 0;
    std::string error_;
};

// Prints the message on stderr and gives exit status 1, so callers can return its result directly.
int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return kExitFailed;
}

// Pass 42 gives dir + '/pass-000042.png'; 32 bytes hold the nine digits of the largest pass count.
std::string PicturePath(const std::string& dir, long pass) {
    char name[32];
    std::snprintf(name, sizeof name, "/pass-%06ld.png", pass);
    return dir + name;
}

// The clip's texture handle is cast to the engine's Texture and its Direct3D texture taken out, or
// null when there is no texture.
IDirect3DTexture9* ClipTextureObject(const ClipPlayback& clip) {
    const auto* texture = reinterpret_cast<const Texture*>(clip.texture);
    return texture ? texture->texture : nullptr;
}

int Run(const capture::CaptureOptions& options) {
    std::error_code code;
    // create_directories reports no error when the directory already exists, so is_directory
    // confirms the result; u8path treats the name as UTF-8.
    std::filesystem::create_directories(std::filesystem::u8path(options.out), code);
    if (code || !std::filesystem::is_directory(std::filesystem::u8path(options.out), code))
        return Fail("cannot make the output directory '" + options.out + "'");
    // Checked here so that a missing file gives a plain message before any display is opened.
    if (!options.clip.empty() && GetFileAttributesA(options.clip.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Fail("cannot read the clip '" + options.clip + "'");

    // Installed before the display and demo start, so every clock read the engine makes comes from
    // the fixed step.
    FixedStepClock clock(options.stepTicks);
    std::string error;
    if (!OpenDemoDisplay(&error)) {
        CloseDisplay();
        return Fail("cannot open the display: " + error);
    }
    Demo demo{};
    StartDemo(demo, options.clip.empty() ? nullptr : options.clip.c_str());
    // Every way out after StartDemo goes through end, which ends the demo and closes the display
    // before the clock is restored.
    auto end = [&demo](int code) {
        EndDemo(demo);
        CloseDisplay();
        return code;
    };
    if (demo.clip.stream == nullptr && !options.clip.empty())
        return end(Fail("cannot play the clip '" + options.clip + "': " + GetVideoErrorText()));
    // The first pass turns the cube by the frame time of the pass before,
    // which the engine starts at a guess; with a fixed step it is that step.
    EngineState.FrameSeconds = clock.StepSeconds();

    BackBufferReader reader;
    long written = 0;
    for (long pass = 1; pass <= options.frames; ++pass) {
        // With --every 3 pictures come from passes 3, 6, 9 and so on; with 1 from every pass.
        const bool picture = pass % options.every == 0;
        reader.Want(picture);
        // Taken before the pass so that, after pass 1, an unchanged texture object counts as a
        // first clip frame that could not be decoded.
        IDirect3DTexture9* textureBefore = ClipTextureObject(demo.clip);
        if (!DemoPass(demo, &reader)) return end(Fail("the demo was asked to end in pass " + std::to_string(pass)));
        if (pass == 1 && !options.clip.empty() && demo.clip.stream != nullptr &&
            ClipTextureObject(demo.clip) == textureBefore)
            return end(Fail("cannot decode the first frame of '" + options.clip + "': " + GetVideoErrorText()));
        if (!picture) continue;
        // A wanted pass without a picture stops the run; an empty Error means the reader skipped
        // it because the device was lost.
        if (!reader.Taken())
            return end(Fail("pass " + std::to_string(pass) + " gave no picture: " +
                            (reader.Error().empty() ? std::string("the device is lost") : reader.Error())));
        const std::string path = PicturePath(options.out, pass);
        if (!capture::WritePngWic(path, reader.Rgb(), reader.Width(), reader.Height(), &error))
            return end(Fail("cannot write " + path + ": " + error));
        ++written;
    }
    // written counts only pictures actually saved, frames / every in a full run.
    std::printf("%s: %ld passes; %ld pictures in %s/\n", kProgram, options.frames, written, options.out.c_str());
    return end(kExitOk);
}

}  // namespace

// Parse errors and the refused Linux-only options exit with 2; help is answered before version
// when both are given.
int main(int argc, char** argv) {
    capture::CaptureOptions options;
    std::string error;
    if (!capture::ParseCaptureOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, error.c_str(), kProgram);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("%s %s\n", kProgram, CUBE_DEMO_VERSION);
        return kExitOk;
    }
    // These options parse on every build but are refused here before any display or COM is
    // started.
    if (!options.video.empty() || options.contactSheet) {
        std::fprintf(stderr, "%s: --video and --contact-sheet are offered by the Linux build only\n", kProgram);
        return kExitUsage;
    }
    // COM on the main thread, for the imaging component.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return Fail("COM cannot be started");
    // CoUninitialize runs only after Run, once all writing through the imaging component is done.
    const int status = Run(options);
    CoUninitialize();
    return status;
}
