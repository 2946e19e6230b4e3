/*
 * Supplies the records that the codec tests write and read, and one filled sample. Each record
 * lists its fields in a Members template, which passes every field by reference with its JSON name
 * to a visitor, so the same list serves reading and writing. The concrete records also carry the
 * type name that goes into "$type". The two actions derive from a common base, so they can be read
 * through a base pointer.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/utilities/DateTime.h"
#include "game/core/utilities/Guid.h"
#include "game/core/utilities/ItemRarity.h"
#include "game/core/utilities/OrderedMap.h"
#include "platform/engine/Math.h"

// Records shaped like the match protocol's, for the codec tests.
namespace JsonTest {

using Korvel::Hushling::Item::ItemRarity;
using Korvel::Hushling::Utilities::DateTime;
using Korvel::Hushling::Utilities::Guid;
using Korvel::Hushling::Utilities::OrderedMap;

// Stands in the JSON as its number, so Seeker is written as 2.
enum class Team : int32_t { None = 0, Hider = 1, Seeker = 2 };

struct Marker {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Clue.MarkerData";
    Guid ID;
    Korvel::Engine::Vector3 Position;
    std::string TargetId;
    template <class V>
    void Members(V& v) {
        v("ID", ID);
        v("Position", Position);
        v("TargetId", TargetId);
    }
    // Lets the tests compare whole marker lists. Positions are compared exactly, without a
    // tolerance.
    friend bool operator==(const Marker& a, const Marker& b) {
        return a.ID == b.ID && a.Position.x == b.Position.x && a.Position.y == b.Position.y &&
               a.Position.z == b.Position.z && a.TargetId == b.TargetId;
    }
};

// The virtual destructor lets a std::unique_ptr to this base delete a derived action, and it makes
// dynamic_cast possible. There is no type name here, since documents name one of the derived
// types.
struct BaseAction {
    virtual ~BaseAction() = default;
    Guid ID;
    DateTime Time;
    template <class V>
    void Members(V& v) {
        v("ID", ID);
        v("Time", Time);
    }
};

struct ClueAction : BaseAction {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.ClueActionData";
    int32_t Mode = 0;
    Team Type = Team::None;
    std::vector<Marker> MarkerDataList;
    std::string OwnerId;
    float Timestamp = 0;
    template <class V>
    void Members(V& v) {
        // Visiting the base first puts ID and Time ahead of the record's own members; the tests
        // expect "ID" straight after "$type".
        BaseAction::Members(v);
        v("Mode", Mode);
        v("Type", Type);
        v("MarkerDataList", MarkerDataList);
        v("OwnerId", OwnerId);
        v("Timestamp", Timestamp);
    }
};

struct AssignTeam : BaseAction {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameMode.AssignTeamActionData";
    OrderedMap<std::string, Team> NewPlayerTeamById;
    std::map<std::string, Team> OldPlayerTeamById;
    // Points at a shared constant such as ItemRarity::Epic and owns nothing.
    const ItemRarity* Rarity = nullptr;
    std::optional<double> Score;
    std::vector<int64_t> Counts;
    template <class V>
    void Members(V& v) {
        BaseAction::Members(v);
        v("NewPlayerTeamById", NewPlayerTeamById);
        v("OldPlayerTeamById", OldPlayerTeamById);
        v("Rarity", Rarity);
        v("Score", Score);
        v("Counts", Counts);
    }
};

inline ClueAction SampleClue() {
    ClueAction clue;
    // The parse results are dereferenced unchecked, so these literals must stay valid.
    clue.ID = *Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    clue.Time = *DateTime::Parse("2024-05-01T19:04:05.1234560+07:00");
    clue.Mode = 1;
    clue.Type = Team::Seeker;
    clue.OwnerId = "owner";
    clue.Timestamp = 12.1f;
    Marker a;
    a.ID = *Guid::Parse("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    a.Position = {1.5f, 0.0f, -2.25f};
    a.TargetId = "p1";
    Marker b = a;
    b.ID = *Guid::Parse("e7b3a5d2-0c4f-4a57-9d3c-5f0a2b8c9d10");
    b.TargetId = "p2";
    clue.MarkerDataList = {a, b};
    return clue;
}

}  // namespace JsonTest
