#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Korvel::Hushling::Utilities {

// A map that iterates in insertion order, for tables whose order the game relies on (team tables, "first entry"
// queries). Lookups are linear: meant for the small tables of a match. Re-setting a key keeps its place; erasing
// keeps the order of the rest.
template <class K, class V>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    V* Find(const K& key) {
        auto it = Locate(key);
        return it != entries.end() ? &it->second : nullptr;
    }
    const V* Find(const K& key) const {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const value_type& e) { return e.first == key; });
        return it != entries.end() ? &it->second : nullptr;
    }
    bool Contains(const K& key) const { return Find(key) != nullptr; }
    // Inserts a default value at the end when the key is new.
    V& operator[](const K& key) {
        if (V* found = Find(key))
            return *found;
        entries.emplace_back(key, V{});
        return entries.back().second;
    }
    void Set(const K& key, V value) { (*this)[key] = std::move(value); }
    bool Erase(const K& key) {
        auto it = Locate(key);
        if (it == entries.end())
            return false;
        entries.erase(it);
        return true;
    }
    void Clear() { entries.clear(); }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    iterator Locate(const K& key) {
        return std::find_if(entries.begin(), entries.end(), [&](const value_type& e) { return e.first == key; });
    }
    std::vector<value_type> entries;
};

}  // namespace Korvel::Hushling::Utilities
