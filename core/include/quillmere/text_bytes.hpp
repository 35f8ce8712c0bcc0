// A buffer of bytes sized without being cleared, in which the core holds the
// bytes of a text (a file's, or what an export writes).
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillmere {

// An allocator whose containers leave new elements uninitialised: a buffer
// sized for bytes that are written over at once (a file read straight into
// it) is not cleared first, so each of its pages is written once, not twice.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The bytes of a text: a buffer that is sized without being cleared.
using TextBytes = std::vector<char, UninitialisedAllocator<char>>;

}  // namespace quillmere
