#include "platform/gl/gl_read_back.h"

namespace platform::gl {

bool ReadBackQueue::Start(GlStateCache& cache, BackBuffer& backBuffer) {
    if (pending_.size() >= kDepth || !backBuffer.Exists()) return false;
    Copy copy;
    if (!idle_.empty()) {
        copy = std::move(idle_.back());
        idle_.pop_back();
    } else {
        copy.buffer.Reset(GenBuffer());
    }
    const auto width = static_cast<GLsizei>(backBuffer.Width()), height = static_cast<GLsizei>(backBuffer.Height());
    const auto bytes = static_cast<GLsizeiptr>(width) * height * 4;
    GL_CALL(glBindBuffer(GL_PIXEL_PACK_BUFFER, copy.buffer.Get()));
    if (copy.width != width || copy.height != height)
        GL_CALL(glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ));
    copy.width = width;
    copy.height = height;
    copy.topRowFirst = backBuffer.TopRowFirst();
    // In the window this reads GL_BACK, the picture not yet swapped.
    cache.BindFramebuffer(backBuffer.Framebuffer());
    // Reading pixels in the order they are kept is a plain copy; any other
    // order converts each one. Window systems keep a window's pixels as
    // 32-bit words 0xAARRGGBB (B, G, R, A in memory), and Mesa keeps a
    // GL_RGBA8 renderbuffer as R, G, B, A. (GL's "fastest read format"
    // query says GL_RGBA for both on desktop GL.)
    copy.bgra = backBuffer.InWindow();
    GL_CALL(glReadPixels(0, 0, width, height, copy.bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    GL_CALL(glBindBuffer(GL_PIXEL_PACK_BUFFER, 0));
    pending_.push_back(std::move(copy));
    return true;
}

bool ReadBackQueue::Take(const std::function<void(const BackBufferRows&)>& use) {
    if (pending_.empty()) return false;
    Copy copy = std::move(pending_.front());
    pending_.pop_front();
    GL_CALL(glBindBuffer(GL_PIXEL_PACK_BUFFER, copy.buffer.Get()));
    const auto rowBytes = static_cast<std::ptrdiff_t>(copy.width) * 4;
    const auto* mapped = static_cast<const std::uint8_t*>(glMapBufferRange(
        GL_PIXEL_PACK_BUFFER, 0, rowBytes * copy.height, GL_MAP_READ_BIT));
    if (mapped != nullptr) {
        BackBufferRows rows{mapped, rowBytes, copy.width, copy.height, copy.bgra};
        if (!copy.topRowFirst) {
            rows.top = mapped + rowBytes * (copy.height - 1);
            rows.stride = -rowBytes;
        }
        use(rows);
        GL_CALL(glUnmapBuffer(GL_PIXEL_PACK_BUFFER));
    }
    GL_CALL(glBindBuffer(GL_PIXEL_PACK_BUFFER, 0));
    idle_.push_back(std::move(copy));
    return mapped != nullptr;
}

void ReadBackQueue::Drop(bool contextAlive) {
    auto forget = [contextAlive](Copy& copy) {
        if (!contextAlive) copy.buffer.Abandon();
    };
    for (Copy& copy : pending_) forget(copy);
    for (Copy& copy : idle_) forget(copy);
    pending_.clear();
    idle_.clear();
}

}  // namespace platform::gl
