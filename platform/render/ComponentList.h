#pragma once

#include <cstddef>
#include <vector>

namespace Korvel::Platform::Render {

// Components of one kind that a per-frame pass visits, in the order they joined. Removal during a pass leaves a
// hole that the next Compact closes, so the pass's indices stay valid. Main thread only.
template <class T>
class ComponentList {
public:
    void Add(T* item) {
        for (T* existing : items)
            if (existing == item)
                return;
        items.push_back(item);
    }
    void Remove(T* item) {
        for (T*& existing : items)
            if (existing == item) {
                existing = nullptr;
                holes = true;
            }
        if (!passing)
            Compact();
    }
    void Compact() {
        if (!holes)
            return;
        std::erase(items, nullptr);
        holes = false;
    }
    // Visits the members present when the pass starts; members that join during it wait for the next pass.
    template <class F>
    void ForEach(F&& visit) {
        bool outer = !passing;
        passing = true;
        size_t count = items.size();
        for (size_t i = 0; i < count; ++i)
            if (T* item = items[i])
                visit(item);
        if (outer) {
            passing = false;
            Compact();
        }
    }
    const std::vector<T*>& All() const { return items; }

private:
    std::vector<T*> items;
    bool holes = false;
    bool passing = false;
};

}  // namespace Korvel::Platform::Render
