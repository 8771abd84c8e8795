// cube_bench: how fast the demo's main loop runs headless with the real clock
// and vsync off, where a pass goes, and what its video step costs, beside
// the limits of this machine measured in the same run (cube_bench --help).
#include <GL/gl.h>
#include <sys/resource.h>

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
#include "tools/common/headless_demo.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "cube_bench";

// Targets this machine (Mesa llvmpipe, 2 cores, vsync off) is held to.
constexpr double kLoopShareTarget = 0.60;     // demo passes/s over presentation limit
constexpr double kPeakRssTargetMiB = 100.0;
constexpr double kVideoDecodeFactor = 1.5;    // ShowVideoFrame <= 1.5 x decode + one upload
constexpr double kCachedSpeedupTarget = 50.0;  // over a fresh decoder per pass

constexpr int kWarmUpPasses = 30;
constexpr int kDemoCycle = 751;  // passes in which the demo's clip comes round again

const char* const kUsage =
    "Usage: cube_bench [--passes N] [--rounds R] [--only loop|video]\n"
    "Runs the cube demo headless (SDL offscreen driver, real clock, vsync off)\n"
    "and prints, with the targets beside them:\n"
    "  loop:  passes per second of the demo's main loop and the time of each\n"
    "         step of a pass (window poll, video frame, render, present); the\n"
    "         presentation limit (clear and present only, same context); the\n"
    "         decode limit (libavcodec alone); their ratios; peak RSS;\n"
    "  video: decode-only cost per frame, one texture upload, ShowVideoFrame\n"
    "         per pass over a full clip cycle of 751 passes, and the same\n"
    "         frames with a fresh decoder per pass (seek to the key frame,\n"
    "         decode forward: the cost of caching nothing).\n"
    "  --passes N   demo and presentation passes per round (default 751)\n"
    "  --rounds R   rounds; figures are medians over them (default 5)\n"
    "  --only S     run only the loop or only the video part\n"
    "Exit status: 0 measured (targets missed or not); 1 cannot run; 2 wrong\n"
    "command line.\n";

struct Options {
    int passes = kDemoCycle;
    int rounds = 5;
    bool loop = true;
    bool video = true;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Resident memory now, split into the process's own (anonymous) pages and
// pages of mapped files (the GL driver's and LLVM's libraries, mostly);
// false where /proc does not tell.
bool ResidentSplitMiB(double* anonymous, double* fileBacked) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    int found = 0;
    while (std::fgets(line, sizeof line, status)) {
        long kib = 0;
        if (std::sscanf(line, "RssAnon: %ld kB", &kib) == 1) *anonymous = kib / 1024.0, ++found;
        if (std::sscanf(line, "RssFile: %ld kB", &kib) == 1) *fileBacked = kib / 1024.0, ++found;
    }
    std::fclose(status);
    return found == 2;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

bool ParseInt(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!*text || *end || parsed < low || parsed > high) return false;
    *value = int(parsed);
    return true;
}

int ParseOptions(int argc, char** argv, Options* options) {
    // Every option but --help takes one value: step over both.
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (name == "--passes") {
            ok = ok && ParseInt(value, 1, 1000000, &options->passes);
        } else if (name == "--rounds") {
            ok = ok && ParseInt(value, 1, 1000, &options->rounds);
        } else if (name == "--only") {
            ok = ok && (std::strcmp(value, "loop") == 0 || std::strcmp(value, "video") == 0);
            if (ok) options->loop = std::strcmp(value, "loop") == 0, options->video = !options->loop;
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

// ------------------------------------------------------------ the loop

// Adds up the time of each step of the passes it watches.
class StepTimer final : public DemoStepObserver {
public:
    static constexpr int kSteps = 5;  // DemoStep's values

    void PassStarts() { last_ = Clock::now(); }
    void StepDone(DemoStep step) override {
        const Clock::time_point now = Clock::now();
        total_[int(step)] += now - last_;
        last_ = now;
    }
    double SecondsIn(DemoStep step) const { return Seconds(total_[int(step)]); }

private:
    Clock::time_point last_;
    std::array<Clock::duration, kSteps> total_{};
};

struct LoopRound {
    double passesPerSecond = 0;
    double poll = 0, video = 0, render = 0, present = 0;  // seconds a pass
};

bool RunDemoPasses(Demo& demo, int passes, LoopRound* round) {
    StepTimer timer;
    const Clock::time_point start = Clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        timer.PassStarts();
        if (!DemoPass(demo, &timer)) return false;
    }
    const double seconds = Seconds(Clock::now() - start);
    round->passesPerSecond = passes / seconds;
    round->poll = timer.SecondsIn(DemoStep::Input) / passes;
    round->video = timer.SecondsIn(DemoStep::Video) / passes;
    round->render = (timer.SecondsIn(DemoStep::Scene) + timer.SecondsIn(DemoStep::Render)) / passes;
    round->present = timer.SecondsIn(DemoStep::Present) / passes;
    return true;
}

// The same context doing nothing but clearing and presenting the back buffer.
double PresentOnlyPassesPerSecond(int passes) {
    IDirect3DDevice9* device = EngineState.Device;
    const Clock::time_point start = Clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, EngineState.ClearColor, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return passes / Seconds(Clock::now() - start);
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

struct Counts {
    double draws, stateChanges, textureUploads;
};

Counts CountsPerPass(const platform::gl::Counters& before, const platform::gl::Counters& after, int passes) {
    return {double(after.draws - before.draws) / passes, double(after.stateChanges - before.stateChanges) / passes,
            double(after.textureUploads - before.textureUploads) / passes};
}

bool LoopBenchmark(Demo& demo, const Options& options, double decodePerFrame) {
    LoopRound warmUp;
    if (!RunDemoPasses(demo, kWarmUpPasses, &warmUp)) return false;
    PresentOnlyPassesPerSecond(kWarmUpPasses);

    const platform::gl::Counters* counters = platform::gl::CountersOf(EngineState.Device);
    std::vector<double> demoRate, presentRate, poll, video, render, present, share;
    Counts perPass{};
    for (int round = 0; round < options.rounds; ++round) {
        LoopRound r;
        const platform::gl::Counters before = counters ? *counters : platform::gl::Counters{};
        if (!RunDemoPasses(demo, options.passes, &r)) return false;
        if (counters && round == 0) perPass = CountsPerPass(before, *counters, options.passes);
        const double limit = PresentOnlyPassesPerSecond(options.passes);
        demoRate.push_back(r.passesPerSecond);
        presentRate.push_back(limit);
        share.push_back(r.passesPerSecond / limit);
        poll.push_back(r.poll), video.push_back(r.video), render.push_back(r.render), present.push_back(r.present);
    }
    const double rss = PeakRssMiB();
    const double demoMedian = Median(demoRate), limitMedian = Median(presentRate), shareMedian = Median(share);
    const double us = 1e6;

    std::printf("Frame loop (%d rounds of %d passes; medians)\n", options.rounds, options.passes);
    std::printf("  demo loop              %8.1f passes/s   (%.0f us a pass)\n", demoMedian, us / demoMedian);
    std::printf("    window poll          %8.1f us\n", Median(poll) * us);
    std::printf("    video frame          %8.1f us   (ShowVideoFrame: decode + texture)\n", Median(video) * us);
    std::printf("    render               %8.1f us   (scene steps and RenderFrame: draw calls issued)\n",
                Median(render) * us);
    std::printf("    present              %8.1f us   (PresentFrame: the rasteriser finishes the frame here)\n",
                Median(present) * us);
    if (counters)
        std::printf("    sent to GL           %8.1f draws, %.1f state changes, %.1f texture uploads a pass\n",
                    perPass.draws, perPass.stateChanges, perPass.textureUploads);
    std::printf("  presentation limit     %8.1f passes/s   (clear + present 640 x 480, same context)\n", limitMedian);
    std::printf("  decode limit           %8.1f frames/s   (libavcodec alone, clip in order)\n", 1.0 / decodePerFrame);
    std::printf("  demo / presentation    %8.2f            target >= %.2f   %s\n", shareMedian, kLoopShareTarget,
                Verdict(shareMedian >= kLoopShareTarget));
    std::printf("  video a pass / decode a frame %5.2f\n", Median(video) / decodePerFrame);
    std::printf("  peak RSS               %8.1f MiB        target <= %.0f MiB   %s\n", rss, kPeakRssTargetMiB,
                Verdict(rss <= kPeakRssTargetMiB));
    double anonymous = 0, fileBacked = 0;
    if (ResidentSplitMiB(&anonymous, &fileBacked))
        std::printf("    resident now         %8.1f MiB own (heap, stacks, GL buffers) + %.1f MiB mapped files\n",
                    anonymous, fileBacked);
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

// Seconds for one 128 x 128 managed texture made from a DIB (and released).
double TextureUploadSeconds(const std::vector<std::uint8_t>& dib, int repeats) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; ++i) UploadTexture(dib);
    return Seconds(Clock::now() - start) / repeats;
}

// ShowVideoFrame through the demo's own clip step, over one clip cycle.
double ClipPassSeconds(Demo& demo) {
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
        const int n = std::clamp(wanted, 0, clip.Count() - 1);
        bench::Decoder decoder;
        if (!decoder.Open(clip.Parameters(), error)) return 0;
        for (int i = clip.KeyFrameAtOrBefore(n); i <= n; ++i, ++decoded) decoder.Decode(clip.Packet(i));
        decoder.Decode(nullptr);
        if (!bench::PictureToDib(decoder.Picture(), &dib)) continue;
        UploadTexture(dib);
    }
    *decodesPerPass = double(decoded) / double(frames.size());
    return Seconds(Clock::now() - start) / double(frames.size());
}

bool VideoBenchmark(Demo& demo, const bench::ClipPackets& clip, const Options& options, double decodePerFrame,
                    std::string* error) {
    bench::Decoder decoder;
    if (!decoder.Open(clip.Parameters(), error)) return false;
    decoder.Decode(clip.Packet(0));
    decoder.Decode(nullptr);
    std::vector<std::uint8_t> dib;
    if (!bench::PictureToDib(decoder.Picture(), &dib)) {
        *error = "cannot convert the clip's first picture";
        return false;
    }
    std::vector<double> upload, show;
    for (int round = 0; round < options.rounds; ++round) {
        upload.push_back(TextureUploadSeconds(dib, 200));
        show.push_back(ClipPassSeconds(demo));
    }
    double decodesPerPass = 0;
    const double fresh = FreshDecoderSeconds(clip, DemoFrameSchedule(demo.clip.length, kDemoCycle), &decodesPerPass,
                                             error);
    if (fresh <= 0) return false;
    const double us = 1e6, uploadMedian = Median(upload), showMedian = Median(show);
    const double budget = kVideoDecodeFactor * decodePerFrame + uploadMedian;

    std::printf("Video (%d rounds; medians)\n", options.rounds);
    std::printf("  decode only            %8.1f us a frame (libavcodec alone: the limit)\n", decodePerFrame * us);
    std::printf("  texture upload         %8.1f us         (128 x 128 DIB to a managed texture)\n",
                uploadMedian * us);
    std::printf("  ShowVideoFrame         %8.1f us a pass  (demo clip step over %d passes)\n", showMedian * us,
                kDemoCycle);
    std::printf("                                           target <= %.1f x decode + upload = %.1f us   %s\n",
                kVideoDecodeFactor, budget * us, Verdict(showMedian <= budget));
    std::printf("  fresh decoder a pass   %8.1f us a pass  (%.1f frames decoded a pass from the key frame)\n",
                fresh * us, decodesPerPass);
    std::printf("  cached / fresh         %8.1f x faster   target >= %.0f x   %s\n", fresh / showMedian,
                kCachedSpeedupTarget, Verdict(fresh / showMedian >= kCachedSpeedupTarget));
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int exitCode = ParseOptions(argc, argv, &options); exitCode >= 0) return exitCode;

    tools::PreferHeadlessDrivers();
    setenv("CUBE_SWAP_INTERVAL", "0", 1);  // vsync off: the loop runs as fast as it can
    tools::HeadlessDemo headless;
    std::string error;
    if (!headless.Start(nullptr, &error)) return Fail("cannot open the display: " + error);
    Demo& demo = headless.demo();
    if (demo.clip.stream == nullptr)
        return Fail("the embedded clip cannot be played (is avifil32.so beside the program?)");

    // The demo removed its unpacked clip once the stream was open: the
    // decode-only figures read a copy of their own.
    bench::ClipPackets clip;
    ClipFile copy = UnpackClipCopy(EmbeddedClipData(), EmbeddedClipSize());
    const bool loaded = !copy.path.empty() && clip.Load(copy.path, &error);
    RemoveClip(copy);
    if (!loaded) return Fail(error.empty() ? "cannot unpack the clip" : error);
    const double decodePerFrame = DecodeOnlySecondsPerFrame(clip, options.rounds, &error);
    if (decodePerFrame <= 0) return Fail(error);

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::printf("cube_bench: %s, SDL video driver %s, vsync off\n", renderer ? renderer : "unknown renderer",
                driver ? driver : "default");
    if (options.loop && !LoopBenchmark(demo, options, decodePerFrame))
        return Fail("the demo was asked to end during the benchmark");
    if (options.video && !VideoBenchmark(demo, clip, options, decodePerFrame, &error)) return Fail(error);
    return 0;
}
