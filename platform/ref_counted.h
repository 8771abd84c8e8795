// Reference counting for the platform's objects, and an owning pointer to
// them. Not thread-safe, like the objects themselves.
#pragma once

#include <utility>

namespace platform {

// Implements IUnknown's counting for one interface: an object starts with
// one reference, held by whoever created it, and deletes itself when the
// last one is released.
template <class Interface>
class RefCounted : public Interface {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    unsigned long AddRef() override { return ++references_; }
    unsigned long Release() override {
        const unsigned long left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    unsigned long references_ = 1;
};

// Holds one reference and releases it when it goes. Adopt() takes over a
// reference the caller already owns (what Create* hands out); Share() adds
// one of its own.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            Reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }

    static ComRef Adopt(T* ptr) {
        ComRef ref;
        ref.ptr_ = ptr;
        return ref;
    }
    static ComRef Share(T* ptr) {
        if (ptr != nullptr) ptr->AddRef();
        return Adopt(ptr);
    }

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    // Releases what is held and hands out the slot for a Create* call.
    T** Put() {
        Reset();
        return &ptr_;
    }
    void Reset() {
        if (ptr_ != nullptr) std::exchange(ptr_, nullptr)->Release();
    }

private:
    T* ptr_ = nullptr;
};

}  // namespace platform
