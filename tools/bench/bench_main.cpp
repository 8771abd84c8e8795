// cube_bench: how fast the demo's main loop runs with the real clock and
// vsync off, measured against references that do not go through our device
// (a bare clear + swap of a window of the same size, libavcodec alone), in
// one run, with the targets printed beside the figures (cube_bench --help).
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/gl/gl_device.h"
#include "tools/bench/clip_decoding.h"
#include "tools/bench/first_frame.h"
#include "tools/bench/process_cpu.h"
#include "tools/bench/presentation_floor.h"
#include "tools/bench/process_memory.h"
#include "platform/window/sdl_window.h"
#include "tools/common/headless_demo.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "cube_bench";

// Targets (Mesa llvmpipe, 2 cores, vsync off), as fractions of the
// presentation floor measured in the same run.
constexpr double kDeviceFloorTarget = 0.90;  // the device's Clear + Present
// The demo loop must reach this share of the floor's passes a second: with a floor of 1000
// passes/s it needs at least 300.
constexpr double kLoopFloorTarget = 0.30;    // the demo's whole pass
// Compared with the anonymous private memory read after the untimed clip cycle in LoopBenchmark.
constexpr double kPrivateMemoryTargetMiB = 32.0;
// For example, decode at 200 us a frame plus an upload at 100 us gives a budget of 1.5 x 300 = 450
// us a pass.
constexpr double kVideoBudgetFactor = 1.5;     // ShowVideoFrame <= 1.5 x (decode + one upload)
// Checked as the fresh decoder's seconds a pass divided by ShowVideoFrame's seconds a pass in
// VideoBenchmark.
constexpr double kCachedSpeedupTarget = 50.0;  // over a fresh decoder per pass

// Run untimed before any measurement: by the demo and by the device's Clear + Present, then again
// by the floor once its window exists, and by the demo in BriefLoop.
constexpr int kWarmUpPasses = 30;
// The three loops take turns in blocks this long, so that a machine whose
// speed drifts (others build on it) drifts under all three alike.
constexpr int kBlockPasses = 25;
// Also the default --passes, the length of the untimed cycle whose GL counts are printed, and the
// passes ClipPassSeconds and DemoFrameSchedule cover.
constexpr int kDemoCycle = 751;  // passes in which the demo's clip comes round again
// The floor window's size, and the demo window's rectangle handed to the floor when the engine's
// window has no SDL window.
constexpr int kWidth = 640, kHeight = 480;

const char* const kUsage =
    "Usage: cube_bench [--passes N] [--rounds R] [--only loop|video] [--clip FILE] [--brief]\n"
    "       cube_bench --first-frame PROGRAM [ARGUMENTS...]\n"
    "Runs the cube demo with the real clock and vsync off, on the SDL video\n"
    "driver of the environment (x11 when DISPLAY is set, else offscreen; the\n"
    "driver is printed), and prints, with the targets beside them:\n"
    "  loop:  the presentation floor (a bare clear + swap of a 640 x 480\n"
    "         window, SDL and GL alone); the device's own Clear + Present and\n"
    "         the demo's main loop as fractions of it, rounds interleaved;\n"
    "         where a pass goes (window poll, video frame, scene and render,\n"
    "         present) and what reaches GL in it; the decode limit\n"
    "         (libavcodec alone); private and peak memory;\n"
    "  video: decode-only cost per frame, one texture upload, ShowVideoFrame\n"
    "         per pass over a full clip cycle of 751 passes, and the same\n"
    "         frames with a fresh decoder per pass (seek to the key frame,\n"
    "         decode forward: the cost of caching nothing).\n"
    "Under the offscreen driver a swap does not wait for the rasteriser: every\n"
    "pass then finishes the frame before it is timed, and the floor is not a\n"
    "window's.\n"
    "  --passes N   passes per round and measurement (default 751)\n"
    "  --rounds R   rounds; figures are medians over them (default 5)\n"
    "  --only S     run only the loop or only the video part\n"
    "  --clip FILE  play this AVI file instead of the embedded clip (the decode\n"
    "               limit is then that file's)\n"
    "  --brief      only the demo loop, R rounds of N passes, and one line:\n"
    "               \"cube_bench: P passes/s, cpu C us/pass, private M MiB, decode D\n"
    "               frames/s\" (C: processor time of all the process's threads)\n"
    "  --first-frame PROGRAM ARGUMENTS...\n"
    "               starts the program and prints the milliseconds until its\n"
    "               window first shows something that is not black around its\n"
    "               centre, read from the X server (DISPLAY; a black root\n"
    "               window, as scripts/bench --xvfb has); the program is then\n"
    "               ended\n"
    "Exit status: 0 measured (targets missed or not); 1 cannot run; 2 wrong\n"
    "command line.\n";

// Filled by ParseOptions; --only leaves exactly one of loop and video true, otherwise both parts
// run.
struct Options {
    int passes = kDemoCycle;
    int rounds = 5;
    bool loop = true;
    bool video = true;
    std::string clip;  // empty: the embedded clip
    bool brief = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes its values by copy because it sorts them. An even count averages the two middle values:
// {1, 3, 5, 7} gives (3 + 5) / 2 = 4. An empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The whole text must be a base-10 number within [low, high]: an empty text fails on !*text, "12x"
// fails because end stops at 'x', and "0" with low 1 fails on the range.
bool ParseInt(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!*text || *end || parsed < low || parsed > high) return false;
    *value = int(parsed);
    return true;
}

// Returns -1 to go on running, 0 after printing the usage, and 2 for a wrong command line; main
// returns any value of 0 or more as the exit status.
int ParseOptions(int argc, char** argv, Options* options) {
    // Every option but --help and --brief takes one value: step over both.
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (name == "--brief") {
            options->brief = true;
            // With the loop's i += 2, this --i moves on by one argument only, since --brief takes
            // no value.
            --i;
            continue;
        }
        // A missing last value leaves value null and ok false. Every branch below tests ok before
        // it reads value, so strcmp never sees a null pointer.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (name == "--passes") {
            ok = ok && ParseInt(value, 1, 1000000, &options->passes);
        } else if (name == "--rounds") {
            ok = ok && ParseInt(value, 1, 1000, &options->rounds);
        } else if (name == "--only") {
            ok = ok && (std::strcmp(value, "loop") == 0 || std::strcmp(value, "video") == 0);
            // The comma expression sets both flags: "loop" gives loop true and video false,
            // "video" the reverse.
            if (ok) options->loop = std::strcmp(value, "loop") == 0, options->video = !options->loop;
        } else if (name == "--clip") {
            if (ok) options->clip = value;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", kProgram, name.c_str(), kProgram);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "%s: bad or missing value for %s\nTry '%s --help'.\n", kProgram, name.c_str(),
                         kProgram);
            return 2;
        }
    }
    return -1;
}

// The environment's driver: what SDL_VIDEODRIVER names, else x11 where a
// display is set, else the offscreen driver. Nothing is played.
void ChooseDrivers() {
    const char* display = std::getenv("DISPLAY");
    // An overwrite flag of 0 keeps any SDL_VIDEODRIVER or SDL_AUDIODRIVER already in the
    // environment. DISPLAY set to an empty string counts as no display.
    setenv("SDL_VIDEODRIVER", display && *display ? "x11" : "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// ------------------------------------------------------------ the loop

// Adds up the time of each step of the passes it watches. finish: wait for
// the rasteriser at the end of the present step.
class StepTimer final : public DemoStepObserver {
public:
    // total_ is indexed by int(step), so every DemoStep value must be below this count.
    static constexpr int kSteps = 5;  // DemoStep's values

    explicit StepTimer(bool finish) : finish_(finish) {}
    // Must be called before each pass. Otherwise the pass's first step would also count the time
    // spent since the previous pass ended, such as the device and floor blocks that RunRound runs
    // in between.
    void PassStarts() { last_ = Clock::now(); }
    // Each step is charged from the end of the previous step, or from PassStarts, until now. With
    // finish, glFinish runs before the clock is read, so the rasteriser's work lands in the
    // present step.
    void StepDone(DemoStep step) override {
        if (step == DemoStep::Present && finish_) glFinish();
        const Clock::time_point now = Clock::now();
        total_[int(step)] += now - last_;
        last_ = now;
    }
    double SecondsIn(DemoStep step) const { return Seconds(total_[int(step)]); }
    // Sums every step, which gives the time spent inside the watched passes only, not the time
    // between them.
    double SecondsInAll() const {
        Clock::duration all{};
        for (const auto& step : total_) all += step;
        return Seconds(all);
    }

private:
    bool finish_;
    Clock::time_point last_;
    std::array<Clock::duration, kSteps> total_{};
};

// The timer keeps adding up across calls. The run stops at the first pass that DemoPass refuses,
// which callers report as the loop not being measurable.
bool RunDemoPasses(Demo& demo, int passes, StepTimer* timer) {
    for (int pass = 0; pass < passes; ++pass) {
        timer->PassStarts();
        if (!DemoPass(demo, timer)) return false;
    }
    return true;
}

// The device the engine made, doing nothing but Clear and Present; seconds.
double DeviceClearPresent(int passes, bool finish) {
    // Uses the device that the engine made for the running demo, clearing colour and depth with
    // the engine's own clear colour and depth 1, with no scene drawn.
    IDirect3DDevice9* device = EngineState.Device;
    const Clock::time_point start = Clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, EngineState.ClearColor, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        if (finish) glFinish();
    }
    return Seconds(Clock::now() - start);
}

struct LoopRound {
    double floor = 0, device = 0, demo = 0;  // passes a second
    double poll = 0, video = 0, render = 0, present = 0;  // seconds a demo pass
};

// passes of each of the three loops, taking turns block by block.
bool RunRound(Demo& demo, bench::PresentationFloor& floor, int passes, bool finish, LoopRound* round) {
    StepTimer timer(finish);
    double floorSeconds = 0, deviceSeconds = 0;
    for (int done = 0; done < passes; done += kBlockPasses) {
        const int block = std::min(kBlockPasses, passes - done);
        if (!RunDemoPasses(demo, block, &timer)) return false;
        deviceSeconds += DeviceClearPresent(block, finish);
        floorSeconds += floor.Seconds(block, finish);
    }
    round->floor = passes / floorSeconds;
    round->device = passes / deviceSeconds;
    round->demo = passes / timer.SecondsInAll();
    round->poll = timer.SecondsIn(DemoStep::Input) / passes;
    round->video = timer.SecondsIn(DemoStep::Video) / passes;
    round->render = (timer.SecondsIn(DemoStep::Scene) + timer.SecondsIn(DemoStep::Render)) / passes;
    round->present = timer.SecondsIn(DemoStep::Present) / passes;
    return true;
}

// Seconds a frame for libavcodec decoding the whole clip in order.
double DecodeOnlySecondsPerFrame(const bench::ClipPackets& clip, int rounds, std::string* error) {
    std::vector<double> perFrame;
    for (int round = 0; round < rounds; ++round) {
        bench::Decoder decoder;
        if (!decoder.Open(clip.Parameters(), error)) return 0;
        int pictures = 0;
        const Clock::time_point start = Clock::now();
        for (int n = 0; n < clip.Count(); ++n) pictures += decoder.Decode(clip.Packet(n));
        pictures += decoder.Decode(nullptr);
        const double seconds = Seconds(Clock::now() - start);
        if (pictures == 0) {
            *error = "libavcodec decodes no picture of the clip";
            return 0;
        }
        perFrame.push_back(seconds / pictures);
    }
    return Median(perFrame);
}

// What reached GL, a pass.
void PrintCountsPerPass(const platform::gl::Counters& before, const platform::gl::Counters& after, int passes) {
    auto per = [passes](std::uint64_t a, std::uint64_t b) { return double(b - a) / passes; };
    std::printf("    sent to GL a pass    %.1f draws, %.1f state changes, %.1f uniform uploads,\n",
                per(before.draws, after.draws), per(before.stateChanges, after.stateChanges),
                per(before.uniformUploads, after.uniformUploads));
    std::printf("                         %.2f texture uploads (%.1f KiB), %.1f buffer uploads (%.1f KiB), %.2f blits\n",
                per(before.textureUploads, after.textureUploads),
                per(before.textureUploadBytes, after.textureUploadBytes) / 1024,
                per(before.bufferUploads, after.bufferUploads),
                per(before.bufferUploadBytes, after.bufferUploadBytes) / 1024, per(before.blits, after.blits));
}

void PrintMemory(const bench::ProcessMemory& memory) {
    std::printf("Memory (after one clip cycle, before the floor's window is made)\n");
    std::printf("  private (anonymous)    %8.1f MiB        target <= %.0f MiB   %s\n", memory.anonymousMiB,
                kPrivateMemoryTargetMiB, Verdict(memory.anonymousMiB <= kPrivateMemoryTargetMiB));
    std::printf("  peak RSS               %8.1f MiB        no target: %.1f MiB of what is resident now are mapped\n"
                "                                           files (Mesa's and LLVM's libraries, shared)\n",
                memory.peakMiB, memory.fileMiB);
}

// The order matters. First the warm-up, then the GL counters and memory read over an untimed clip
// cycle before the floor's window exists, then the floor opened beside the demo's window and
// warmed up, then the timed rounds. The shares are taken within each round before the median, so
// they are not ratios of the median rates.
bool LoopBenchmark(Demo& demo, const Options& options, bool finish, double decodePerFrame) {
    // A warm-up, then one clip cycle, untimed, for what reaches GL and the
    // memory: every frame decoded once, every program variant built, the
    // heap at its working size.
    StepTimer untimed(finish);
    if (!RunDemoPasses(demo, kWarmUpPasses, &untimed)) return false;
    DeviceClearPresent(kWarmUpPasses, finish);
    // Read through the pointer, so the after snapshot sees the cycle's updates. With no counters,
    // both snapshots are zero and the GL line is left out.
    const platform::gl::Counters* counters = platform::gl::CountersOf(EngineState.Device);
    const platform::gl::Counters before = counters ? *counters : platform::gl::Counters{};
    if (!RunDemoPasses(demo, kDemoCycle, &untimed)) return false;
    const platform::gl::Counters after = counters ? *counters : platform::gl::Counters{};
    bench::ProcessMemory memory;
    const bool memoryKnown = bench::ReadProcessMemory(&memory);

    bench::PresentationFloor floor;
    std::string error;
    SDL_Rect demoWindow{0, 0, kWidth, kHeight};
    if (SDL_Window* window = platform::window::SdlWindowOf(EngineState.DisplayWindow)) {
        SDL_GetWindowPosition(window, &demoWindow.x, &demoWindow.y);
        SDL_GetWindowSize(window, &demoWindow.w, &demoWindow.h);
    }
    if (!floor.Open(kWidth, kHeight, demoWindow, &error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return false;
    }
    // The overlap note is printed only for a real window; with finish, each pass waits for the
    // rasteriser anyway.
    if (!floor.Apart() && !finish)
        std::printf("  The screen has no room for the floor's window beside the demo's: they overlap, and the\n"
                    "  one on top is spared part of its copies (scripts/bench --xvfb gives a screen with room).\n");
    floor.Seconds(kWarmUpPasses, finish);

    std::vector<double> floorRate, deviceRate, demoRate, deviceShare, demoShare, poll, video, render, present;
    for (int round = 0; round < options.rounds; ++round) {
        LoopRound r;
        if (!RunRound(demo, floor, options.passes, finish, &r)) return false;
        floorRate.push_back(r.floor);
        deviceRate.push_back(r.device);
        demoRate.push_back(r.demo);
        deviceShare.push_back(r.device / r.floor);
        demoShare.push_back(r.demo / r.floor);
        // These are per-pass seconds, turned into microseconds after their medians are taken.
        poll.push_back(r.poll), video.push_back(r.video), render.push_back(r.render), present.push_back(r.present);
    }
    const double us = 1e6;
    const double floorMedian = Median(floorRate), deviceMedian = Median(deviceRate), demoMedian = Median(demoRate);
    const double deviceShareMedian = Median(deviceShare), demoShareMedian = Median(demoShare);

    std::printf("Frame loop (%d round%s of %d passes, interleaved; medians, fractions taken within each round)\n",
                options.rounds, options.rounds == 1 ? "" : "s", options.passes);
    std::printf("  presentation floor     %8.1f passes/s   (%.0f us; bare glClear + swap, %d x %d window)\n",
                floorMedian, us / floorMedian, kWidth, kHeight);
    std::printf("  device Clear + Present %8.1f passes/s   %.2f of the floor   target >= %.2f   %s\n", deviceMedian,
                deviceShareMedian, kDeviceFloorTarget, Verdict(deviceShareMedian >= kDeviceFloorTarget));
    std::printf("  demo loop              %8.1f passes/s   %.2f of the floor   target >= %.2f   %s\n", demoMedian,
                demoShareMedian, kLoopFloorTarget, Verdict(demoShareMedian >= kLoopFloorTarget));
    std::printf("    a pass               %8.1f us\n", us / demoMedian);
    std::printf("    window poll          %8.1f us\n", Median(poll) * us);
    std::printf("    video frame          %8.1f us   (ShowVideoFrame: decode + texture)\n", Median(video) * us);
    std::printf("    scene + render       %8.1f us   (text queued, cube turned, RenderFrame: draw calls issued)\n",
                Median(render) * us);
    std::printf("    present              %8.1f us   (PresentFrame: the rasteriser finishes the frame here)\n",
                Median(present) * us);
    if (counters) PrintCountsPerPass(before, after, kDemoCycle);
    std::printf("  decode limit           %8.1f frames/s   (%.1f us a frame; libavcodec alone, clip in order)\n",
                1.0 / decodePerFrame, decodePerFrame * us);
    if (memoryKnown) PrintMemory(memory);
    return true;
}

struct BriefFigures {
    double passesPerSecond = 0, cpuPerPass = 0, privateMiB = 0;
};

// The demo loop alone, rounds of passes, for scripts/bench's table: passes
// a second, processor time a pass, and private memory right after them.
bool BriefLoop(Demo& demo, const Options& options, bool finish, BriefFigures* figures) {
    StepTimer untimed(finish);
    if (!RunDemoPasses(demo, kWarmUpPasses, &untimed)) return false;
    std::vector<double> rates, cpu;
    for (int round = 0; round < options.rounds; ++round) {
        StepTimer timer(finish);
        const double cpuBefore = bench::ProcessCpuSeconds();
        if (!RunDemoPasses(demo, options.passes, &timer)) return false;
        cpu.push_back((bench::ProcessCpuSeconds() - cpuBefore) / options.passes);
        rates.push_back(options.passes / timer.SecondsInAll());
    }
    bench::ProcessMemory memory;
    bench::ReadProcessMemory(&memory);
    *figures = {Median(rates), Median(cpu), memory.anonymousMiB};
    return true;
}

// ----------------------------------------------------------- the video

// The frame numbers the demo asks for in one cycle from the start: half a
// frame a pass, rounded half to even, back to 0 once past the length.
std::vector<int> DemoFrameSchedule(int length, int passes) {
    std::vector<int> frames;
    float frame = 0.0f;
    for (int pass = 0; pass < passes; ++pass) {
        frame = frame + 0.5f;
        if (double(frame) > double(length)) frame = 0.0f;
        frames.push_back(int(std::nearbyint(frame)));
    }
    return frames;
}

// Makes a managed texture from a DIB the way the engine's video step does,
// and releases it.
void UploadTexture(const std::vector<std::uint8_t>& dib) {
    IDirect3DTexture9* texture = nullptr;
    if (D3DXCreateTextureFromFileInMemoryEx(EngineState.Device, dib.data(), UINT(dib.size()), D3DX_DEFAULT,
                                            D3DX_DEFAULT, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                            D3DX_DEFAULT, 0, nullptr, nullptr, &texture) == S_OK &&
        texture)
        texture->Release();
}

// Seconds for one managed texture made from a DIB (and released), two
// different pictures in turn, so that every one is really uploaded.
double TextureUploadSeconds(const std::vector<std::uint8_t> (&dibs)[2], int repeats) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; ++i) UploadTexture(dibs[i % 2]);
    return Seconds(Clock::now() - start) / repeats;
}

// ShowVideoFrame through the demo's own clip step, over one clip cycle.
double ClipPassSeconds(Demo& demo) {
    // Restarting at frame 0 makes every round step through the same frames, which are those
    // DemoFrameSchedule lists for the fresh decoder.
    demo.clip.frame = 0.0f;
    const Clock::time_point start = Clock::now();
    for (int pass = 0; pass < kDemoCycle; ++pass) ClipPass(demo.clip);
    return Seconds(Clock::now() - start) / kDemoCycle;
}

// The same frames as a design that keeps nothing: a new decoder each pass,
// decoding from the key frame at or before the frame, then the conversion
// and the texture.
double FreshDecoderSeconds(const bench::ClipPackets& clip, const std::vector<int>& frames, double* decodesPerPass,
                           std::string* error) {
    long decoded = 0;
    std::vector<std::uint8_t> dib;
    const Clock::time_point start = Clock::now();
    for (int wanted : frames) {
        // The clamp keeps the index within the clip's packets, because the schedule can ask for
        // the frame equal to the length.
        const int n = std::clamp(wanted, 0, clip.Count() - 1);
        bench::Decoder decoder;
        if (!decoder.Open(clip.Parameters(), error)) return 0;
        // With a key frame at 10 and frame 13 wanted, packets 10 to 13 are decoded, and all 4 are
        // counted as decodes.
        for (int i = clip.KeyFrameAtOrBefore(n); i <= n; ++i, ++decoded) decoder.Decode(clip.Packet(i));
        decoder.Decode(nullptr);
        // A picture that cannot be converted skips the upload, but its decoding time still counts
        // in the average.
        if (!bench::PictureToDib(decoder.Picture(), &dib)) continue;
        UploadTexture(dib);
    }
    *decodesPerPass = double(decoded) / double(frames.size());
    return Seconds(Clock::now() - start) / double(frames.size());
}

// The clip's first two pictures as DIBs.
bool FirstTwoDibs(const bench::ClipPackets& clip, std::vector<std::uint8_t> (&dibs)[2], std::string* error) {
    bench::Decoder decoder;
    if (!decoder.Open(clip.Parameters(), error)) return false;
    int made = 0;
    // Stops as soon as two pictures are converted. If only one comes from the packets, a final
    // call with no packet may give the second, which goes into dibs[made].
    for (int n = 0; n < clip.Count() && made < 2; ++n)
        if (decoder.Decode(clip.Packet(n)) > 0 && bench::PictureToDib(decoder.Picture(), &dibs[made])) ++made;
    if (made < 2 && decoder.Decode(nullptr) > 0 && bench::PictureToDib(decoder.Picture(), &dibs[made])) ++made;
    if (made == 2) return true;
    *error = "cannot convert two pictures of the clip";
    return false;
}

// Each round measures the upload and then ShowVideoFrame. The fresh decoder runs once over the
// whole schedule, and the cached figure must fit the budget and beat the fresh one by the target
// factor.
bool VideoBenchmark(Demo& demo, const bench::ClipPackets& clip, const Options& options, double decodePerFrame,
                    std::string* error) {
    std::vector<std::uint8_t> dibs[2];
    if (!FirstTwoDibs(clip, dibs, error)) return false;
    std::vector<double> upload, show;
    for (int round = 0; round < options.rounds; ++round) {
        upload.push_back(TextureUploadSeconds(dibs, 200));
        show.push_back(ClipPassSeconds(demo));
    }
    double decodesPerPass = 0;
    const double fresh = FreshDecoderSeconds(clip, DemoFrameSchedule(demo.clip.length, kDemoCycle), &decodesPerPass,
                                             error);
    // FreshDecoderSeconds gives 0 only when a decoder fails to open, and error then says why.
    if (fresh <= 0) return false;
    const double us = 1e6, uploadMedian = Median(upload), showMedian = Median(show);
    const double budget = kVideoBudgetFactor * (decodePerFrame + uploadMedian);

    std::printf("Video (%d round%s; medians)\n", options.rounds, options.rounds == 1 ? "" : "s");
    std::printf("  decode only            %8.1f us a frame (libavcodec alone: the limit)\n", decodePerFrame * us);
    std::printf("  texture upload         %8.1f us         (a 128 x 128 DIB to a managed texture)\n",
                uploadMedian * us);
    std::printf("  ShowVideoFrame         %8.1f us a pass  (demo clip step over %d passes)\n", showMedian * us,
                kDemoCycle);
    std::printf("                                           target <= %.1f x (decode + upload) = %.1f us   %s\n",
                kVideoBudgetFactor, budget * us, Verdict(showMedian <= budget));
    std::printf("  fresh decoder a pass   %8.1f us a pass  (%.1f frames decoded a pass from the key frame)\n",
                fresh * us, decodesPerPass);
    std::printf("  cached / fresh         %8.1f x faster   target >= %.0f x   %s\n", fresh / showMedian,
                kCachedSpeedupTarget, Verdict(fresh / showMedian >= kCachedSpeedupTarget));
    return true;
}

// Exit status 1 is the usage's "cannot run".
int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs a program after --first-frame. "--first-frame" alone falls through to ParseOptions,
    // which rejects it as an unknown option with status 2.
    if (argc >= 3 && std::strcmp(argv[1], "--first-frame") == 0) {
        std::string error;
        const double milliseconds = bench::MillisecondsToFirstFrame(argv + 2, &error);
        if (milliseconds < 0) return Fail(error);
        std::printf("cube_bench: first frame after %.1f ms\n", milliseconds);
        return 0;
    }
    Options options;
    if (const int exitCode = ParseOptions(argc, argv, &options); exitCode >= 0) return exitCode;

    ChooseDrivers();
    // An overwrite flag of 1 forces vsync off even when the environment sets CUBE_SWAP_INTERVAL.
    setenv("CUBE_SWAP_INTERVAL", "0", 1);  // vsync off: the loop runs as fast as it can
    tools::HeadlessDemo running;
    std::string error;
    // A null path makes the demo play its embedded clip.
    const char* clipPath = options.clip.empty() ? nullptr : options.clip.c_str();
    if (!running.Start(clipPath, &error)) return Fail("cannot open the display: " + error);
    Demo& demo = running.demo();
    if (demo.clip.stream == nullptr)
        return Fail(clipPath ? "cannot play " + options.clip + ": " + GetVideoErrorText()
                             : "the embedded clip cannot be played (is avifil32.so beside the program?)");

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* driver = SDL_GetCurrentVideoDriver();
    // The offscreen driver decides finish for every loop that follows: each pass then calls
    // glFinish before it is timed.
    const bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    // The brief loop's memory is read before the decode limit is measured:
    // the clip's packets and the decoders made for that are not the demo's.
    BriefFigures brief;
    if (options.brief && !BriefLoop(demo, options, offscreen, &brief)) return Fail("the loop could not be measured");

    // The demo removed its unpacked clip once the stream was open: the
    // decode-only figures read a copy of their own.
    bench::ClipPackets clip;
    bool loaded = false;
    if (clipPath) {
        loaded = clip.Load(options.clip, &error);
    } else {
        // The copy is removed right after loading, whether or not the load worked. An empty path
        // counts as a failed unpack, with no error text of its own.
        ClipFile copy = UnpackClipCopy(EmbeddedClipData(), EmbeddedClipSize());
        loaded = !copy.path.empty() && clip.Load(copy.path, &error);
        RemoveClip(copy);
    }
    if (!loaded) return Fail(error.empty() ? "cannot unpack the clip" : error);
    const double decodePerFrame = DecodeOnlySecondsPerFrame(clip, options.rounds, &error);
    if (decodePerFrame <= 0) return Fail(error);

    // Brief mode prints its one line and skips both the loop and the video parts.
    if (options.brief) {
        std::printf("cube_bench: %.1f passes/s, cpu %.1f us/pass, private %.1f MiB, decode %.1f frames/s\n",
                    brief.passesPerSecond, brief.cpuPerPass * 1e6, brief.privateMiB, 1.0 / decodePerFrame);
        return 0;
    }
    std::printf("cube_bench: %s, SDL video driver %s, vsync off\n", renderer ? renderer : "unknown renderer",
                driver ? driver : "unknown");
    if (offscreen)
        std::printf("  The offscreen driver's swap does not wait for the rasteriser: every pass below finishes\n"
                    "  its frame (glFinish) before it is timed, and the floor is not comparable to a window's.\n"
                    "  Run under X (DISPLAY set, e.g. scripts/bench --xvfb) for the figures the targets mean.\n");
    // The loop runs before the video part, which uses the same demo. ClipPassSeconds resets the
    // clip frame, so what the loop played does not change the frames measured.
    if (options.loop && !LoopBenchmark(demo, options, offscreen, decodePerFrame))
        return Fail("the loop could not be measured (the demo was asked to end, or no floor window)");
    if (options.video && !VideoBenchmark(demo, clip, options, decodePerFrame, &error)) return Fail(error);
    return 0;
}
