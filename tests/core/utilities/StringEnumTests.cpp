/*
 * Covers an enum with string values whose members are static objects, so a value is a pointer to
 * one of them and null means no member. Text, JSON and the Serializable holder all resolve to
 * those same addresses, which is why the checks compare pointers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/core/utilities/ItemRarity.h"
#include "game/core/utilities/KVStringEnumConverter.h"

using Korvel::Hushling::Item::ItemRarity;
using Korvel::Utilities::KVStringEnumBase;

namespace {

TEST(StringEnum, FromStringIsExactAndCaseSensitive) {
    struct Case {
        const char* text;
        const ItemRarity* expected;
    };
    const Case cases[] = {
        {"rare", &ItemRarity::Rare}, {"legendary", &ItemRarity::Legendary},
        {"Rare", nullptr},           {"", nullptr},
        {"unknown", nullptr},        {"rare ", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemRarity::FromString(c.text), c.expected) << c.text;
        // The same lookup with the type chosen at run time; a type that is no string enum, such as
        // int further down, gives null.
        EXPECT_EQ(KVStringEnumBase::FromString(typeid(ItemRarity), c.text), c.expected) << c.text;
    }
    // The member's text is "rare" but its localization key is "Rare"; the two must not be swapped.
    EXPECT_EQ(ItemRarity::Rare.LocalizedKey(), "Rare");
    EXPECT_EQ(ItemRarity::Epic.ToString(), "ItemRarity.epic");
    ASSERT_EQ(ItemRarity::Members().size(), 4u);
    EXPECT_EQ(ItemRarity::Members()[0], &ItemRarity::Basic);
    EXPECT_EQ(ItemRarity::Members()[3], &ItemRarity::Legendary);
    EXPECT_EQ(KVStringEnumBase::FromString(typeid(int), "rare"), nullptr);
}

TEST(StringEnum, JsonIsThePlainValueAndUnknownReadsAsNoMember) {
    struct Record {
        const ItemRarity* rarity = nullptr;
    };
    nlohmann::json written = static_cast<const ItemRarity*>(&ItemRarity::Legendary);
    EXPECT_EQ(written.dump(), "\"legendary\"");
    EXPECT_EQ(nlohmann::json(static_cast<const ItemRarity*>(nullptr)).dump(), "null");
    EXPECT_EQ(nlohmann::json("unknown").get<const ItemRarity*>(), nullptr);
    EXPECT_EQ(nlohmann::json(nullptr).get<const ItemRarity*>(), nullptr);
    EXPECT_EQ(nlohmann::json("epic").get<const ItemRarity*>(), &ItemRarity::Epic);
    // Unknown text and null read as no member, while a number is the wrong kind of JSON value and
    // throws.
    EXPECT_THROW(nlohmann::json(3).get<const ItemRarity*>(), nlohmann::json::type_error);
}

TEST(StringEnum, HolderResolvesAgainAfterItsTextChanges) {
    ItemRarity::Serializable holder = &ItemRarity::Rare;
    EXPECT_EQ(holder.ToEnum(), &ItemRarity::Rare);
    EXPECT_TRUE(holder == &ItemRarity::Rare);
    holder.SetStringValue("epic");
    EXPECT_EQ(holder.ToEnum(), &ItemRarity::Epic);
    const ItemRarity* member = holder;
    EXPECT_EQ(member, &ItemRarity::Epic);
    // The holder keeps text that names no member: ToEnum gives null, yet the JSON at the end still
    // writes "nothing".
    holder.SetStringValue("nothing");
    EXPECT_EQ(holder.ToEnum(), nullptr);

    ItemRarity::Serializable empty;
    EXPECT_FALSE(empty == static_cast<const ItemRarity*>(nullptr)) << "a null holder equals nothing";
    EXPECT_EQ(empty.GetHashCode(), 0u);
    EXPECT_TRUE(ItemRarity::Serializable(&ItemRarity::Basic).Equals(&ItemRarity::Basic));
    // A holder made from a member equals one made from that member's text.
    EXPECT_TRUE(ItemRarity::Serializable(&ItemRarity::Basic).Equals(ItemRarity::Serializable(std::string("basic"))));
    EXPECT_EQ(nlohmann::json(holder).dump(), "\"nothing\"");
}

}  // namespace
