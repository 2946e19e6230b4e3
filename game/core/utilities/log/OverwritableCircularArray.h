#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace Korvel::Utilities::Log {

// A ring of the latest `capacity` items: enqueueing into a full ring drops the oldest. Items sit at their counter
// modulo the capacity, so before the enqueue counter would wrap (where 2^32 modulo a capacity that is no power of
// two would jump) both counters move down by the same multiple of the capacity, which keeps every slot and the
// count. Capacities are at most 2^30, so after that move the counters stand far below the wrap. Not thread-safe.
template <class T>
class OverwritableCircularArray {
public:
    static constexpr uint32_t kMaxCapacity = uint32_t(1) << 30;

    explicit OverwritableCircularArray(uint32_t capacity)
        : data(std::clamp<uint32_t>(capacity, 1, kMaxCapacity)), capacity(static_cast<uint32_t>(data.size())) {}

    void Enqueue(T item) {
        data[enqueueIndex % capacity] = std::move(item);
        if (enqueueIndex == std::numeric_limits<uint32_t>::max())
            Rebase();
        ++enqueueIndex;
        if (enqueueIndex - dequeueIndex > capacity)
            ++dequeueIndex;
    }
    std::optional<T> Dequeue() {
        if (Count() == 0)
            return std::nullopt;
        T item = std::move(data[dequeueIndex % capacity]);
        ++dequeueIndex;
        return item;
    }
    uint32_t Count() const { return enqueueIndex - dequeueIndex; }
    uint32_t Capacity() const { return capacity; }
    // Oldest first.
    std::vector<T> ToVector() const {
        std::vector<T> items;
        for (uint32_t i = dequeueIndex; i != enqueueIndex; ++i)
            items.push_back(data[i % capacity]);
        return items;
    }
    // For tests of the wrap-around: both counters start at `start`.
    void ResetCounters(uint32_t start) { enqueueIndex = dequeueIndex = start; }

private:
    // dequeueIndex <= enqueueIndex always holds (only Enqueue can pass the wrap, and it rebases first).
    void Rebase() {
        uint32_t shift = dequeueIndex - dequeueIndex % capacity;
        enqueueIndex -= shift;
        dequeueIndex -= shift;
    }

    std::vector<T> data;
    uint32_t capacity;
    uint32_t enqueueIndex = 0;
    uint32_t dequeueIndex = 0;
};

}  // namespace Korvel::Utilities::Log
