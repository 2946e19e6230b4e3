#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvel::Hushling::Utilities {

// A map that iterates in insertion order, for tables whose order the game relies on (team tables, "first entry"
// queries). A hash index beside the order makes lookups and inserts constant time on average, so a table read
// from a peer costs linear time whatever its size; erasing is linear (the index of the later entries shifts) and
// keeps the order of the rest. Re-setting a key keeps its place. Keys must not be changed through iterators.
template <class K, class V>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> list) {
        for (const auto& [key, value] : list)
            Set(key, value);
    }

    V* Find(const K& key) {
        auto it = index.find(key);
        return it != index.end() ? &entries[it->second].second : nullptr;
    }
    const V* Find(const K& key) const {
        auto it = index.find(key);
        return it != index.end() ? &entries[it->second].second : nullptr;
    }
    bool Contains(const K& key) const { return index.contains(key); }
    // Inserts a default value at the end when the key is new.
    V& operator[](const K& key) {
        auto [it, inserted] = index.try_emplace(key, entries.size());
        if (inserted)
            entries.emplace_back(key, V{});
        return entries[it->second].second;
    }
    void Set(const K& key, V value) { (*this)[key] = std::move(value); }
    bool Erase(const K& key) {
        auto it = index.find(key);
        if (it == index.end())
            return false;
        size_t position = it->second;
        index.erase(it);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
        for (size_t i = position; i < entries.size(); ++i)
            index[entries[i].first] = i;
        return true;
    }
    void Clear() {
        entries.clear();
        index.clear();
    }
    void Reserve(size_t count) {
        entries.reserve(count);
        index.reserve(count);
    }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

    // Equal entries in the same order; the index follows from them.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries == b.entries; }

private:
    std::vector<value_type> entries;
    std::unordered_map<K, size_t> index;  // key -> position in entries
};

}  // namespace Korvel::Hushling::Utilities
