// Checks that a file is the demo's clip as assets/make_clip.sh promises it:
// a RIFF AVI whose first stream is XVID video, 128 x 128 at 15 frames per
// second, exactly 375 video chunks, none empty, key-frame flags in the index
// exactly on the chunks that hold an MPEG-4 I-VOP, an MP3 audio stream, a
// size of 1.3 to 1.5 MB, and every frame n showing the number n when decoded
// by the AVI module. Prints what it found; exit status 0 when all holds.
//
// Usage: avi_clip_check FILE
#include "platform/avifile/riff_reader.h"
#include "tests/avifile/avi_module.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr DWORD kXvid = MakeFourCC('X', 'V', 'I', 'D');
constexpr DWORD kAudio = MakeFourCC('a', 'u', 'd', 's');
constexpr WORD kMp3Tag = 0x55;
constexpr std::size_t kFrames = 375;

int failures = 0;

void Expect(bool holds, const std::string& what) {
    if (!holds) {
        ++failures;
        std::fprintf(stderr, "avi_clip_check: %s\n", what.c_str());
    }
}

// The coding type of the first VOP in a chunk: 0 I, 1 P, 2 B, 3 S; -1 none.
int VopType(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 4 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6) return data[i + 4] >> 6;
    return -1;
}

void CheckLayout(const std::vector<std::uint8_t>& bytes, const platform::avi::AviLayout& layout) {
    Expect(bytes.size() >= 1'300'000 && bytes.size() <= 1'500'000,
           "size " + std::to_string(bytes.size()) + " outside 1,300,000..1,500,000 bytes");
    bool mp3 = false;
    for (const auto& stream : layout.streams) mp3 |= stream.type == kAudio && stream.format_tag == kMp3Tag;
    Expect(mp3, "no MP3 audio stream");
    Expect(layout.has_index, "no idx1 index");
    if (!layout.video) return Expect(false, "no video stream");

    const platform::avi::VideoTrack& video = *layout.video;
    Expect(video.handler == kXvid && video.format.biCompression == kXvid, "video fourcc is not XVID");
    Expect(video.format.biWidth == 128 && video.format.biHeight == 128, "video is not 128 x 128");
    Expect(video.scale != 0 && video.rate == 15 * video.scale, "video rate is not 15 frames per second");
    Expect(video.indexed, "the index lists no video chunk");
    Expect(video.chunks.size() == kFrames, std::to_string(video.chunks.size()) + " video chunks, not 375");

    int keys = 0;
    for (std::size_t n = 0; n < video.chunks.size(); ++n) {
        const auto& chunk = video.chunks[n];
        const std::string at = "chunk " + std::to_string(n);
        Expect(chunk.size > 0, at + " is empty");
        Expect(chunk.readable, at + " lies outside the file");
        if (!chunk.readable) continue;
        const int type = VopType(bytes.data() + chunk.offset, chunk.size);
        Expect(type >= 0 && type != 2, at + " holds no I- or P-VOP");
        Expect(chunk.key == (type == 0), at + (chunk.key ? " is flagged key but holds no I-VOP"
                                                         : " holds an I-VOP but is not flagged key"));
        keys += chunk.key ? 1 : 0;
    }
    Expect(!video.chunks.empty() && video.chunks[0].key, "frame 0 is not a key frame");
    std::printf("avi_clip_check: %zu bytes, %zu video chunks, %d key frames\n", bytes.size(), video.chunks.size(),
                keys);
}

void CheckPictures(const char* path) {
    AviModule avi;
    if (!avi.ok()) return Expect(false, "cannot load avifil32.so: " + avi.error());
    AviClip clip(avi, path);
    if (!clip.ok()) return Expect(false, "the AVI module cannot open the video stream");
    Expect(avi.AVIStreamLength(clip.stream) == LONG(kFrames), "stream length is not 375");
    PGETFRAME frames = avi.AVIStreamGetFrameOpen(clip.stream, nullptr);
    if (!frames) return Expect(false, "no decompressor for the video stream");
    int wrong = 0;
    for (LONG n = 0; n < LONG(kFrames); ++n) {
        const int number = clip.Read(frames, n);
        if (number != n && wrong++ < 5)
            Expect(false, "frame " + std::to_string(n) + " shows " + std::to_string(number));
    }
    Expect(wrong == 0, std::to_string(wrong) + " frames show a wrong number");
    avi.AVIStreamGetFrameClose(frames);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: avi_clip_check FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto layout = platform::avi::ReadAviLayout(bytes);
    if (!in || !layout) {
        std::fprintf(stderr, "avi_clip_check: %s is not a readable AVI file\n", argv[1]);
        return 1;
    }
    CheckLayout(bytes, *layout);
    CheckPictures(argv[1]);
    std::printf("avi_clip_check: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
