#include "platform/engine/ComponentMemory.h"

#include <mutex>

namespace Korvel::Engine::ComponentMemory {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = alignof(std::max_align_t);
constexpr std::size_t kLargestPooled = 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Blocks of one size: freed ones are reused first (last freed, first reused), then the current chunk is carved.
struct SizeClass {
    FreeBlock* freed = nullptr;
    char* carve = nullptr;
    char* carveEnd = nullptr;
};

// Chunks live as long as the process: freed blocks return to their class, not to the heap.
struct Pool {
    std::mutex mutex;
    SizeClass classes[kLargestPooled / kGranule + 1];
};

Pool& ThePool() {
    // Never destroyed: components may be released by static destructors in any order.
    static Pool* pool = new Pool();
    return *pool;
}

std::size_t Rounded(std::size_t size) {
    return (size + kGranule - 1) / kGranule * kGranule;
}

}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t rounded = Rounded(size);
    if (!kPooled || rounded > kLargestPooled)
        return ::operator new(size);
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    SizeClass& sizeClass = pool.classes[rounded / kGranule];
    if (FreeBlock* block = sizeClass.freed) {
        sizeClass.freed = block->next;
        return block;
    }
    if (sizeClass.carve == nullptr || sizeClass.carveEnd - sizeClass.carve < static_cast<std::ptrdiff_t>(rounded)) {
        char* chunk = static_cast<char*>(::operator new(kChunkBytes));
        sizeClass.carve = chunk;
        sizeClass.carveEnd = chunk + kChunkBytes;
    }
    void* block = sizeClass.carve;
    sizeClass.carve += rounded;
    return block;
}

void Free(void* block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    const std::size_t rounded = Rounded(size);
    if (!kPooled || rounded > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    SizeClass& sizeClass = pool.classes[rounded / kGranule];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = sizeClass.freed;
    sizeClass.freed = freed;
}

}  // namespace Korvel::Engine::ComponentMemory
