#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/utilities/OrderedMap.h"

namespace {

using Korvel::Hushling::Utilities::OrderedMap;

// A key that counts how often keys are compared for equality, to tell an indexed map from a searching one.
struct CountedKey {
    int value = 0;
    static inline long comparisons = 0;
    friend bool operator==(const CountedKey& a, const CountedKey& b) {
        ++comparisons;
        return a.value == b.value;
    }
};

}  // namespace

template <>
struct std::hash<CountedKey> {
    size_t operator()(const CountedKey& key) const noexcept { return std::hash<int>()(key.value); }
};

namespace {

template <class K, class V>
std::vector<K> Keys(const OrderedMap<K, V>& map) {
    std::vector<K> keys;
    for (const auto& [key, value] : map)
        keys.push_back(key);
    return keys;
}

TEST(OrderedMap, KeepsInsertionOrderThroughResetsAndErasesAndFindsEveryKeyAfterwards) {
    OrderedMap<std::string, int> map;
    for (const char* key : {"d", "b", "a", "c", "e"})
        map.Set(key, static_cast<int>(map.size()));
    map.Set("b", 10);  // keeps its place
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"d", "b", "a", "c", "e"}));
    EXPECT_TRUE(map.Erase("b"));
    EXPECT_FALSE(map.Erase("b"));
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"d", "a", "c", "e"}));
    // The entries after an erased one moved up; each is still found under its own key.
    EXPECT_EQ(*map.Find("d"), 0);
    EXPECT_EQ(*map.Find("a"), 2);
    EXPECT_EQ(*map.Find("c"), 3);
    EXPECT_EQ(*map.Find("e"), 4);
    EXPECT_EQ(map.Find("b"), nullptr);
    map["b"] = 5;
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"d", "a", "c", "e", "b"}));

    OrderedMap<std::string, int> same;
    for (const auto& [key, value] : map)
        same.Set(key, value);
    EXPECT_EQ(same, map);
    same.Erase("d");
    same.Set("d", 0);
    EXPECT_NE(same, map) << "the same entries in another order";
    map.Clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.Find("a"), nullptr);
}

TEST(OrderedMap, InsertsAndLookupsDoNotSearchTheEarlierEntries) {
    const int count = 4000;
    OrderedMap<CountedKey, int> map;
    CountedKey::comparisons = 0;
    for (int i = 0; i < count; ++i)
        map.Set(CountedKey{i}, i);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(*map.Find(CountedKey{i}), i);
    // A searching map compares about count^2 / 2 keys here (eight million); an index a few per operation.
    EXPECT_LT(CountedKey::comparisons, 20L * count);
}

}  // namespace
