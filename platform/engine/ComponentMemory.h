#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace Korvel::Engine {

// Memory for components: blocks of one size are carved from shared chunks in the order they are asked for, so
// the components a scene makes one after another lie side by side and a frame pass walks them in order instead
// of hopping between their game objects. Thread-safe. Sanitized builds take every block from the heap, so the
// address sanitizer sees each one freed.
namespace ComponentMemory {
void* Allocate(std::size_t size);
void Free(void* block, std::size_t size) noexcept;
}  // namespace ComponentMemory

// Hands ComponentMemory to std::allocate_shared (the component and its control block in one block).
template <class T>
struct ComponentAllocator {
    using value_type = T;
    ComponentAllocator() = default;
    template <class U>
    ComponentAllocator(const ComponentAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n != 1 || alignof(T) > alignof(std::max_align_t))
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(ComponentMemory::Allocate(sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1 || alignof(T) > alignof(std::max_align_t)) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        ComponentMemory::Free(p, sizeof(T));
    }
    template <class U>
    bool operator==(const ComponentAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace Korvel::Engine
