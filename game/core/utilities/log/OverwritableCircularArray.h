#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Korvel::Utilities::Log {

// A ring of the latest `capacity` items: enqueueing into a full ring drops the oldest. The counters are unsigned
// and only their difference is used, so they may wrap around without ever overflowing into undefined behaviour.
// Not thread-safe.
template <class T>
class OverwritableCircularArray {
public:
    explicit OverwritableCircularArray(uint32_t capacity) : data(capacity == 0 ? 1 : capacity), capacity(data.size()) {}

    void Enqueue(T item) {
        data[enqueueIndex % capacity] = std::move(item);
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
    std::vector<T> data;
    uint32_t capacity;
    uint32_t enqueueIndex = 0;
    uint32_t dequeueIndex = 0;
};

}  // namespace Korvel::Utilities::Log
