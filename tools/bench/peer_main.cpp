// cube_peer: the benchmark's reference, our own program written for it:
// the demo's work done the straightforward way, with SDL2, OpenGL 3.3 and
// FFmpeg and none of our engine. It opens a 640 x 480 window, plays a clip
// file on the six faces of a turning textured cube (no light, no text: the
// demo's cube shows its texture at full brightness, so the picture is the
// same but for the frame-rate text), advances half a clip frame a pass and
// decodes a new frame only when the frame number changes (the next one by
// one decode step, back to the start by a seek), converting it with
// libswscale to BGRA and uploading it into one texture made once. Culling is
// off and the depth test on, as the demo's device states have them.
//
// cube_peer FILE [--passes N] [--rounds R]
// prints "cube_peer: P passes/s, cpu C us/pass, private M MiB" (medians of the
// rounds; C: processor time of all its threads; private memory as /proc tells
// it after the passes). Without --passes it runs until its window is closed
// or Escape is pressed. Under SDL's
// offscreen driver every pass waits for the rasteriser (glFinish), as
// cube_bench does there. Not installed; built with cube_bench.
#include <SDL2/SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "tools/bench/process_cpu.h"
#include "tools/bench/process_memory.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

#define GL_FUNCTIONS(X)                                                                                        \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                                 \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                   \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                     \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                       \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                           \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                             \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                             \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                       \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                       \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)

#define DECLARE(type, name) type p_##name = nullptr;
GL_FUNCTIONS(DECLARE)
#undef DECLARE

bool LoadGl() {
#define LOAD(type, name) p_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
    GL_FUNCTIONS(LOAD)
#undef LOAD
#define CHECK(type, name) &&p_##name
    return true GL_FUNCTIONS(CHECK);
#undef CHECK
}

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
uniform mat4 transform;
out vec2 texCoord;
void main() { gl_Position = transform * vec4(position, 1.0); texCoord = uv; })";

const char* const kFragmentShader = R"(#version 330 core
in vec2 texCoord;
uniform sampler2D picture;
out vec4 colour;
void main() { colour = texture(picture, texCoord); })";

// The unit cube, four corners a face, each face showing the whole picture.
std::vector<float> CubeVertices() {
    const float faces[6][4][3] = {
        {{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}},
        {{.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {.5f, .5f, -.5f}},
        {{-.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {-.5f, .5f, -.5f}},
        {{.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {.5f, .5f, .5f}},
        {{-.5f, .5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}},
        {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {-.5f, -.5f, .5f}},
    };
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    std::vector<float> vertices;
    for (const auto& face : faces)
        for (int c : corners) vertices.insert(vertices.end(), {face[c][0], face[c][1], face[c][2], uv[c][0], uv[c][1]});
    return vertices;
}

struct Matrix {
    float m[16];  // column-major, as GL takes it
};

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r.m[col * 4 + row] += a.m[k * 4 + row] * b.m[col * 4 + k];
    return r;
}

Matrix Rotation(float angle, int axis) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    r.m[a * 4 + a] = c, r.m[a * 4 + b] = s, r.m[b * 4 + a] = -s, r.m[b * 4 + b] = c;
    return r;
}

// 45 degrees, 4:3, the cube 3 units away.
Matrix Transform(float angle) {
    const float f = 1.0f / std::tan(float(M_PI) / 8), near = 1.0f, far = 100.0f;
    Matrix projection{{f * 3 / 4, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1, 0, 0,
                       2 * far * near / (near - far), 0}};
    Matrix view{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -3, 1}};
    Matrix model = Multiply(Rotation(angle, 0), Multiply(Rotation(angle, 1), Rotation(angle, 2)));
    return Multiply(projection, Multiply(view, model));
}

// The clip: libavformat reads it, libavcodec decodes it, libswscale turns
// each picture into BGRA for the texture.
class Clip {
public:
    ~Clip() {
        sws_freeContext(scaler_);
        av_frame_free(&picture_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    bool Open(const char* path) {
        if (avformat_open_input(&format_, path, nullptr, nullptr) != 0) return false;
        if (avformat_find_stream_info(format_, nullptr) < 0) return false;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) return false;
        const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec_ = avcodec_alloc_context3(decoder);
        if (!decoder || !codec_ || avcodec_parameters_to_context(codec_, parameters) < 0) return false;
        if (avcodec_open2(codec_, decoder, nullptr) != 0) return false;
        packet_ = av_packet_alloc();
        picture_ = av_frame_alloc();
        width_ = parameters->width;
        height_ = parameters->height;
        length_ = int(format_->streams[stream_]->nb_frames);
        bgra_.resize(std::size_t(width_) * height_ * 4);
        return packet_ && picture_ && length_ > 0;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    int length() const { return length_; }
    const std::uint8_t* Pixels() const { return bgra_.data(); }

    // Decodes up to frame n (the next one, or from the start after a seek
    // back) and converts it; false when it cannot.
    bool ShowFrame(int n) {
        if (n < decoded_) {
            av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(codec_);
            decoded_ = -1;
            ended_ = false;
        }
        while (decoded_ < n) {
            if (!NextPicture()) return false;
            ++decoded_;
        }
        if (!scaler_)
            scaler_ = sws_getContext(width_, height_, AVPixelFormat(picture_->format), width_, height_, AV_PIX_FMT_BGRA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::uint8_t* planes[1] = {bgra_.data()};
        const int strides[1] = {width_ * 4};
        return scaler_ && sws_scale(scaler_, picture_->data, picture_->linesize, 0, height_, planes, strides) > 0;
    }

private:
    bool NextPicture() {
        for (;;) {
            if (avcodec_receive_frame(codec_, picture_) == 0) return true;
            if (ended_) return false;
            if (av_read_frame(format_, packet_) < 0) {
                ended_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* picture_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1, width_ = 0, height_ = 0, length_ = 0, decoded_ = -1;
    bool ended_ = false;
    std::vector<std::uint8_t> bgra_;
};

GLuint Program() {
    auto shader = [](GLenum type, const char* source) {
        const GLuint made = p_glCreateShader(type);
        p_glShaderSource(made, 1, &source, nullptr);
        p_glCompileShader(made);
        return made;
    };
    const GLuint program = p_glCreateProgram();
    p_glAttachShader(program, shader(GL_VERTEX_SHADER, kVertexShader));
    p_glAttachShader(program, shader(GL_FRAGMENT_SHADER, kFragmentShader));
    p_glLinkProgram(program);
    return program;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "cube_peer: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: cube_peer FILE [--passes N] [--rounds R]");
    long passes = 0;
    int rounds = 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--passes") == 0) passes = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    Clip clip;
    if (!clip.Open(argv[1])) return Fail(std::string("cannot play ") + argv[1]);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("cube_peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return Fail(SDL_GetError());
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || !LoadGl()) return Fail("no OpenGL 3.3 core context");
    SDL_GL_SetSwapInterval(passes > 0 ? 0 : 1);
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool finish = driver && std::strcmp(driver, "offscreen") == 0;

    const GLuint program = Program();
    p_glUseProgram(program);
    const GLint transform = p_glGetUniformLocation(program, "transform");
    GLuint vertexArray = 0, buffer = 0;
    p_glGenVertexArrays(1, &vertexArray);
    p_glBindVertexArray(vertexArray);
    p_glGenBuffers(1, &buffer);
    p_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::vector<float> vertices = CubeVertices();
    p_glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    p_glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    p_glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                            reinterpret_cast<const void*>(3 * sizeof(float)));
    p_glEnableVertexAttribArray(0);
    p_glEnableVertexAttribArray(1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, clip.width(), clip.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);

    float position = 0, angle = 0;
    int shown = -1;
    auto pass = [&]() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return false;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return false;
        }
        position += 0.5f;
        if (position > float(clip.length())) position = 0;
        const int wanted = std::min(int(std::nearbyint(position)), clip.length() - 1);
        if (wanted != shown && clip.ShowFrame(wanted)) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, clip.width(), clip.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                            clip.Pixels());
            shown = wanted;
        }
        angle += 0.1f * float(M_PI) / 180 * 6;
        const Matrix m = Transform(angle);
        p_glUniformMatrix4fv(transform, 1, GL_FALSE, m.m);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 36);
        SDL_GL_SwapWindow(window);
        if (finish) glFinish();
        return true;
    };

    if (passes <= 0) {
        while (pass()) {
        }
    } else {
        for (int i = 0; i < 30; ++i) pass();  // warm-up, as cube_bench has
        std::vector<double> rates, cpu;
        for (int round = 0; round < rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuBefore = bench::ProcessCpuSeconds();
            for (long i = 0; i < passes; ++i) pass();
            cpu.push_back((bench::ProcessCpuSeconds() - cpuBefore) / double(passes));
            rates.push_back(passes / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(rates.begin(), rates.end());
        std::sort(cpu.begin(), cpu.end());
        bench::ProcessMemory memory;
        bench::ReadProcessMemory(&memory);
        std::printf("cube_peer: %.1f passes/s, cpu %.1f us/pass, private %.1f MiB\n", rates[rates.size() / 2],
                    cpu[cpu.size() / 2] * 1e6, memory.anonymousMiB);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
