// Copies of the back buffer that do not hold up the frame that drew them.
//
// Start asks GL to copy the back buffer into the next of a few pixel buffer
// objects and returns at once: the software rasteriser does the copy when
// it has finished the frame, while the caller goes on with the next one.
// Take waits for the oldest copy still outstanding and hands out its rows.
// Copies come out in the order they were started.
//
// What it does NOT do: keep copies across a lost context (Drop forgets
// them), turn rows or swap channels: GL's row 0 comes first in memory, which
// is the bottom row unless the back buffer is drawn top row first, and the
// channels come in the order the back buffer keeps them (RGBA or BGRA); the
// rows handed out say which way they run and which order they have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/gl/gl_back_buffer.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/gl_objects.h"
#include "platform/gl/gl_state_cache.h"

namespace platform::gl {

class ReadBackQueue {
public:
    // At most this many copies are outstanding; Start fails beyond it.
    static constexpr std::size_t kDepth = 3;

    bool Start(GlStateCache& cache, BackBuffer& backBuffer);
    // False when none is outstanding.
    bool Take(const std::function<void(const BackBufferRows&)>& use);
    std::size_t Outstanding() const { return pending_.size(); }
    // contextAlive: delete the buffers; otherwise just forget them.
    void Drop(bool contextAlive);

private:
    struct Copy {
        BufferName buffer;
        int width = 0, height = 0;
        bool topRowFirst = false;
        bool bgra = false;
    };
    std::deque<Copy> pending_;
    std::vector<Copy> idle_;
};

}  // namespace platform::gl
