/*
 * Checks what the endpoint requests would send and when they enter the manager's queue, without
 * sending anything. Most requests are built and turned into an HTTP request straight away by
 * CreateRequest. Those that carry a connection id first register a listener with the hub, are
 * queued when Connect delivers the id, and can build their final address or form from then on.
 * World supplies the manager, the scripted hub and the captured log, and applies no configuration,
 * so queued requests stay where the tests can count them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/network/NetworkBackendSample.h"
#include "tests/backend_data/BackendDataTestSupport.h"

namespace {

using namespace Korvel::Hushling::NetworkBackend;
using Korvel::Hushling::NetworkRequest::UpdateTutorialBackendRequest;
using Korvel::Platform::Http::FormField;
using Korvel::Platform::Http::HttpMethod;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The generic pointer parameter lets this one callback fit requests with different answer types.
constexpr auto kIgnore = [](bool, const auto*) {};

// Flattens the form into name and value pairs in sending order. A map would lose the order and any
// repeated name, and both belong to what the tests compare.
Fields FormOf(const Korvel::Platform::Http::HttpRequest& request) {
    Fields fields;
    for (const auto& field : request.form)
        fields.emplace_back(field.name, field.value);
    return fields;
}

// One row of the endpoint table: how to make a request and what it must turn into.
struct BuildCase {
    const char* name;
    // A factory rather than a finished request, so that each request is created inside the loop,
    // under its own trace name.
    std::function<std::shared_ptr<EndpointRequestCore>()> make;
    HttpMethod method;
    std::string address;  // after the base address
    // The expected fields in exact order; empty for the GET rows, whose arguments stand in the
    // address.
    Fields form;
};

TEST(BackendRequests, EachEndpointBuildsItsMethodAddressAndOrderedFields) {
    BackendDataTest::World world;
    ScoreForValidation score;
    score.SenderId = "p1";
    // Two rows share /api/Match/end and differ just in their fields: score validation sends the
    // serialized score as Data, while end match sends HasWon, Score and Id. Arguments in a GET
    // address are percent-escaped, so the player "p 1" becomes PlayerId=p%201. Booleans are
    // written "True" and "False" with a capital letter.
    const BuildCase cases[] = {
        {"update_name", [] { return std::make_shared<UpdatePlayerNameBackendRequest>("p1", "Ann", kIgnore); },
         HttpMethod::Post, "/api/Player/update_name", {{"Id", "p1"}, {"Name", "Ann"}}},
        {"bind_social",
         [] { return std::make_shared<BindSocialWithBackendRequest>("p1", "s9", "google", kIgnore); },
         HttpMethod::Post, "/api/Player/bind_social", {{"Id", "p1"}, {"SocialId", "s9"}, {"Social", "google"}}},
        {"update_signalr", [] { return std::make_shared<UpdateSignalRBackendRequest>("p1", "c7", kIgnore); },
         HttpMethod::Post, "/api/Player/update_signalr", {{"Id", "p1"}, {"ConnectionId", "c7"}}},
        {"delete", [] { return std::make_shared<DeleteUserBackendRequest>("p1", kIgnore); }, HttpMethod::Post,
         "/api/Player/delete", {{"Id", "p1"}}},
        {"create room",
         [] { return std::make_shared<CreateRoomBackendRequest>("p1", "pw", "map", "char", kIgnore); },
         HttpMethod::Post, "/api/Room/create",
         {{"PlayerId", "p1"}, {"Password", "pw"}, {"MapId", "map"}, {"CharacterId", "char"}}},
        {"join room", [] { return std::make_shared<JoinRoomBackendRequest>("p1", "ABC123", "pw", kIgnore); },
         HttpMethod::Post, "/api/Room/join", {{"PlayerId", "p1"}, {"Id", "ABC123"}, {"Password", "pw"}}},
        {"leave room", [] { return std::make_shared<LeaveRoomBackendRequest>("p1", "ABC123", kIgnore); },
         HttpMethod::Post, "/api/Room/leave", {{"PlayerId", "p1"}, {"Id", "ABC123"}}},
        {"delete room", [] { return std::make_shared<DeleteRoomBackendRequest>("p1", "ABC123", kIgnore); },
         HttpMethod::Post, "/api/Room/delete", {{"PlayerId", "p1"}, {"Id", "ABC123"}}},
        {"sync_alive of a started match",
         [] {
             // The player ids are joined with commas into one field, "p1,p2". A missing password
             // is still sent, as an empty field, so the number of fields does not depend on it.
             return std::make_shared<SyncAliveBackendRequest>(std::vector<std::string>{"p1", "p2"}, "p1", "Ann",
                                                              "ABC123", "char", "map", std::nullopt, true, kIgnore);
         },
         HttpMethod::Post, "/api/Room/sync_alive",
         {{"PlayerIds", "p1,p2"},
          {"Id", "ABC123"},
          {"HostId", "p1"},
          {"HostName", "Ann"},
          {"CharacterId", "char"},
          {"MapId", "map"},
          {"Password", ""},
          {"IsMatchStarted", "True"}}},
        {"migrate", [] { return std::make_shared<MigrateHostBackendRequest>("p1", "ABC123", "char", kIgnore); },
         HttpMethod::Post, "/api/Room/migrate", {{"PlayerId", "p1"}, {"Id", "ABC123"}, {"CharacterId", "char"}}},
        {"room list", [] { return std::make_shared<GetRoomListBackendRequest>(3, 10, kIgnore); }, HttpMethod::Get,
         "/api/Room/list?MasterLevel=3&Howmany=10", {}},
        {"start match", [] { return std::make_shared<StartMatchBackendRequest>("p1", "ABC123", "rd", kIgnore); },
         HttpMethod::Post, "/api/Match/start", {{"PlayerId", "p1"}, {"RoomId", "ABC123"}, {"RavoduzazId", "rd"}}},
        {"score validation",
         [score] { return std::make_shared<SendScoreForValidationBackendRequest>("p1", score, kIgnore); },
         HttpMethod::Post, "/api/Match/end", {{"PlayerId", "p1"}, {"Data", score.Serialize()}}},
        {"end match", [] { return std::make_shared<EndMatchBackendRequest>("p1", false, 12, "m1", kIgnore); },
         HttpMethod::Post, "/api/Match/end", {{"PlayerId", "p1"}, {"HasWon", "False"}, {"Score", "12"}, {"Id", "m1"}}},
        {"reroll", [] { return std::make_shared<RerollHidingObjectBackendRequest>("p1", "m1", "rd", kIgnore); },
         HttpMethod::Post, "/api/Reroll/hiding_object", {{"PlayerId", "p1"}, {"MatchId", "m1"}, {"RavoduzazId", "rd"}}},
        {"get equipment", [] { return std::make_shared<GetEquipmentBackendRequest>("p 1", kIgnore); },
         HttpMethod::Get, "/api/Equipment/get?PlayerId=p%201", {}},
        {"equip",
         [] {
             // The socket is sent by number, not by name: LowerBody becomes "3".
             return std::make_shared<EquipEquipmentBackendRequest>("p1", "1", EquipmentSocketTypeEnum::LowerBody,
                                                                   "lb", kIgnore);
         },
         HttpMethod::Post, "/api/Equipment/equip",
         {{"PlayerId", "p1"}, {"PresetNumberStr", "1"}, {"SocketType", "3"}, {"Id", "lb"}}},
        {"equip_multiple",
         [] {
             // Sockets and ids are parallel lists joined with commas: "0,1" with "w1,h2" puts w1
             // in Weapon and h2 in Hat, so both must keep the same order and length. The empty
             // favorite list goes out as an empty field instead of being left out.
             return std::make_shared<EquipMultipleEquipmentBackendRequest>(
                 "p1", "1", std::vector{EquipmentSocketTypeEnum::Weapon, EquipmentSocketTypeEnum::Hat},
                 std::vector<std::string>{"w1", "h2"}, "1", std::vector<std::string>{}, kIgnore);
         },
         HttpMethod::Post, "/api/Equipment/equip_multiple",
         {{"PlayerId", "p1"},
          {"PresetNumberStr", "1"},
          {"SocketTypes", "0,1"},
          {"Ids", "w1,h2"},
          {"FavoriteNumberStr", "1"},
          {"FavoriteIds", ""}}},
        {"open loot box", [] { return std::make_shared<OpenLootBoxBackendRequest>("box", "p1", kIgnore); },
         HttpMethod::Post, "/api/LootBox/open", {{"Id", "box"}, {"PlayerId", "p1"}}},
        {"tutorial",
         [] {
             // Unlike the comma-joined lists of the other endpoints, the tutorial ids are one JSON
             // array in text form, ["a","b"].
             return std::make_shared<UpdateTutorialBackendRequest>("p1", "starter", std::vector<std::string>{"a", "b"},
                                                                   kIgnore);
         },
         HttpMethod::Post, "/api/Tutorial/Update", {{"PlayerId", "p1"}, {"GroupId", "starter"}, {"Ids", R"(["a","b"])"}}},
        {"player info sample", [] { return std::make_shared<GetPlayerInfoBackendRequest>("p1", kIgnore); },
         HttpMethod::Get, "/api/player/get?id=p1", {}},
        {"verify token", [] { return std::make_shared<VerifyTokenBackendRequest>("http://tokens", kIgnore); },
         HttpMethod::Get, "http://tokens/api/auth/verify-token-player", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = c.make();
        // CreateRequest is called without RequestToBackend, so the manager's queue plays no part
        // in this test.
        auto http = request->CreateRequest();
        EXPECT_EQ(http.method, c.method);
        EXPECT_EQ(http.url, c.address);
        EXPECT_EQ(FormOf(http), c.form);
        EXPECT_TRUE(http.query.empty()) << "GET arguments are part of the address";
    }
}

// Takes five requests through the states before and after the hub's answer. The arguments hold a
// space, an ampersand and a slash to show where escaping happens and where it does not.
TEST(BackendRequests, ConnectionIdRequestsWaitForTheHubAndSendItLast) {
    BackendDataTest::World world;
    auto bySocial = std::make_shared<GetPlayerBySocialBackendRequest>("s9", "x", kIgnore);
    auto registerGuest = std::make_shared<RegisterBackendRequest>("g1", kIgnore);
    auto withSocial = std::make_shared<RegisterWithSocialBackendRequest>("g1", "s&9", "google", kIgnore);
    auto exists = std::make_shared<CheckExistPlayerBackendRequest>("s 9", "apple", kIgnore);
    auto byId = std::make_shared<GetPlayerByIdBackendRequest>("p1", kIgnore);
    // Going through the common base class lets one loop drive all five, while the typed pointers
    // stay available for the checks below.
    for (auto request : std::initializer_list<std::shared_ptr<EndpointRequestCore>>{bySocial, registerGuest,
                                                                                     withSocial, exists, byId}) {
        // With no id at hand this just leaves a listener with the hub. Waiting and requesting are
        // separate states, and a request must not be in both.
        request->RequestToBackend();
        EXPECT_TRUE(request->IsWaitingForConnectionId()) << request->RequestName();
        EXPECT_FALSE(request->IsRequesting()) << request->RequestName() << " is not queued before the id";
    }
    // The hub keeps one listener per owner, so five requests make five entries.
    EXPECT_EQ(world.hub->WaitingCount(), 5u);
    // Connect calls the listeners before it returns, so the addresses and forms can be read at
    // once, with no frame stepped.
    world.hub->Connect("c/7");
    // In an address the id is escaped, "c/7" becoming c%2F7, and it comes after the other
    // arguments.
    EXPECT_EQ(bySocial->Uri(), "/api/Player/get_by_social?SocialId=s9&Social=x&ConnectionId=c%2F7");
    EXPECT_EQ(exists->Uri(), "/api/Player/exist_with_social?SocialId=s%209&Social=apple&ConnectionId=c%2F7");
    EXPECT_EQ(byId->Uri(), "/api/Player/get?Id=p1&ConnectionId=c%2F7");
    // Form fields hold the raw values: "c/7" and "s&9" stay unescaped at this stage.
    EXPECT_EQ(FormOf(registerGuest->CreateRequest()), (Fields{{"Id", "g1"}, {"ConnectionId", "c/7"}}));
    EXPECT_EQ(FormOf(withSocial->CreateRequest()),
              (Fields{{"Id", "g1"}, {"SocialId", "s&9"}, {"Social", "google"}, {"ConnectionId", "c/7"}}));
    // Nothing is sent without a configuration, so the requests are still pending and IsRequesting
    // stays true.
    for (auto request : std::initializer_list<std::shared_ptr<EndpointRequestCore>>{bySocial, registerGuest,
                                                                                     withSocial, exists, byId})
        EXPECT_TRUE(request->IsRequesting()) << request->RequestName() << " is queued once the id came";
}

TEST(BackendRequests, CancelledWhileWaitingForTheHubIsNeverSent) {
    BackendDataTest::World world;
    auto request = std::make_shared<GetPlayerByIdBackendRequest>("p1", kIgnore);
    request->RequestToBackend();
    // Cancelling has to reach the hub as well as the request; a listener left behind would queue
    // the request when the id arrives.
    request->CancelTheRequest();
    EXPECT_EQ(world.hub->WaitingCount(), 0u) << "the listener is withdrawn";
    // The id comes after the cancellation and must find nobody to call.
    world.hub->Connect("c7");
    EXPECT_FALSE(request->IsRequesting());
    EXPECT_EQ(world.manager->QueuedCount(), 0u);

    // A request that is dropped while waiting leaves no listener behind.
    std::make_shared<GetPlayerByIdBackendRequest>("p2", kIgnore)->RequestToBackend();
    // The temporary pointer was the last owner, so the request died at the end of the statement
    // above. This holds just as long as the listener does not itself keep the request alive.
    EXPECT_EQ(world.hub->WaitingCount(), 0u);
}

TEST(BackendRequests, WithoutAHubAConnectionIdRequestIsRefused) {
    BackendDataTest::World world;
    // The world's pointer must be the last one that owns the hub. If the manager shared ownership,
    // the source would live on and the request would wait instead of being refused.
    world.hub.reset();
    auto request = std::make_shared<RegisterBackendRequest>("g1", kIgnore);
    request->RequestToBackend();
    // Refusal leaves the request in neither state, so it can't hang waiting for an id that will
    // never come.
    EXPECT_FALSE(request->IsWaitingForConnectionId());
    EXPECT_FALSE(request->IsRequesting());
    EXPECT_TRUE(world.Logged("no connection-id source to wait for. RequestName: register"));
}

TEST(BackendRequests, LongFormValuesGoOutAsMultipart) {
    BackendDataTest::World world;
    ScoreForValidation score;
    // A 300-character sender id makes the serialized score, and with it the Data field, at least
    // that long.
    score.SenderId = std::string(300, 'p');
    auto longScore = std::make_shared<SendScoreForValidationBackendRequest>("p1", score, kIgnore)->CreateRequest();
    EXPECT_EQ(Korvel::Platform::Http::ResolveFormEncoding(longScore), Korvel::Platform::Http::FormEncoding::Multipart);
    // The counterpart: short values stay URL-encoded, so the choice follows the form's content and
    // not the endpoint.
    auto shortName = std::make_shared<UpdatePlayerNameBackendRequest>("p1", "Ann", kIgnore)->CreateRequest();
    EXPECT_EQ(Korvel::Platform::Http::ResolveFormEncoding(shortName), Korvel::Platform::Http::FormEncoding::UrlEncoded);
    // Making the score request also logs the size of its data string.
    EXPECT_TRUE(world.Logged("Data string for score validation byte count: "));
}

}  // namespace

namespace Korvel::Hushling::NetworkBackend {
namespace {

// Runs the sample's two senders, then calls its answer handler directly with the outcomes it has
// to tell apart.
TEST(BackendRequests, TheDeveloperSampleCancelsWhatItSendsAndLogsBothKindsOfFailure) {
    BackendDataTest::World world;
    NetworkBackendSample sample;
    sample.HowToMake_POST_Request_To_Backend();
    sample.HowToMake_GET_Request_To_Backend();
    EXPECT_EQ(world.manager->QueuedCount(), 0u) << "both requests are cancelled right after sending";

    // The first flag says whether the network part worked, the second whether the backend accepted
    // the request. (false, false) is logged as a network error, and (true, false) as a backend
    // error with the message appended. (true, true) is the success case.
    NetworkBackendSample::OnSampleAnswer(false, false, "");
    NetworkBackendSample::OnSampleAnswer(true, false, "no such player");
    NetworkBackendSample::OnSampleAnswer(true, true, "");
    EXPECT_TRUE(world.Logged("Network error, fail to register a player to the backend because of the network error."));
    EXPECT_TRUE(world.Logged("Backend error, the backend has failed to process the request. Error message: no such player"));
}

}  // namespace
}  // namespace Korvel::Hushling::NetworkBackend
