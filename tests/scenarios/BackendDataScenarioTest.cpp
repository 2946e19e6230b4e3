// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "game/backend/lootbox/LootBoxController.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/ConnectionIdSource.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/network/requests/CreateTokenBackendRequest.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/Runtime.h"
#include "services/stack/ServiceStack.h"

namespace {

namespace NB = Korvel::Hushling::NetworkBackend;
using Korvel::Generic::NetworkBackend::BackendAccessSettings;
using Korvel::Generic::NetworkBackend::NetworkBackendManager;
using Korvel::Hushling::Currency::CurrencyId;
using Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController;
using Korvel::Utilities::SharedContext;

// Calls the listener before GetConnectionId returns, so there is no pending lookup and cancelling
// has nothing to do. The id is made up and belongs to no hub connection, so a test that needs an
// open one has to ask the SignalR controller instead.
class FixedConnectionId final : public Korvel::Generic::NetworkBackend::IConnectionIdSource {
public:
    void GetConnectionId(const void*, Listener listener) override { listener("connection-1"); }
    void CancelGetConnectionId(const void*) override {}
};

// The payload type of a request, taken from its answer: the optional Data is dereferenced in an
// unevaluated context, and the reference and const are stripped. An answer whose Data is
// std::optional<PlayerModel> gives PlayerModel, so Send needs no second template argument.
template <class R>
using PayloadOf = std::remove_cvref_t<decltype(*std::declval<typename R::Answer>().Data)>;

// What one request's callback saw.
template <class T>
struct Outcome {
    // Set for an accepted, a refused and an unreadable answer alike, so a wait on it ends in all
    // three cases. It stays false only when no callback came in time.
    bool finished = false;
    // Read and accepted by the backend (IsSuccess).
    bool success = false;
    // Empty when no answer could be read. Once one was read it holds a value even on success, at
    // least the single space that joins code and text.
    std::optional<std::string> errorCode;
    // Can be empty although success is true: looking up an unknown social login is accepted and
    // carries no player.
    std::optional<T> data;
};

// The game booted from its boot scene against a stack that refuses a request without a "client_version" header
// (the token check refuses one without the bearer header), so every accepted request carried both.
class BackendDataScenario : public ::testing::Test {
protected:
    // Reads minimumClientVersion when SetUp runs, so a derived fixture can still change it in its
    // constructor.
    Korvel::Services::Stack::ServiceStackSettings Settings() const {
        Korvel::Services::Stack::ServiceStackSettings settings;
        settings.startRoomServer = false;
        settings.minimumClientVersion = minimumClientVersion;
        settings.logger = [](auto, std::string_view) {};
        return settings;
    }

    // The order matters: the stack's address is known only once it has started, and it must be set
    // before the boot scene loads because the start-up requests go to it. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override {
        std::string error;
        auto settings = Settings();
        stack = std::make_unique<Korvel::Services::Stack::ServiceStack>(settings);
        ASSERT_TRUE(stack->Start(&error)) << error;
        ASSERT_TRUE(RemoteConfigController::SetServicesAddress(stack->Addresses().backendBaseUrl, error)) << error;
        runtime.Scenes().LoadSceneAsync("InitialLoading");
        // Real time bounds the wait (the start-up requests are answered by the stack's own threads), not a frame count.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Two things are awaited: the manager appearing in the shared context, then its game
        // config, which arrives with a later answer. The manager starts as null, so at least one
        // frame is stepped.
        while ((manager == nullptr || manager->GameConfig() == nullptr) && std::chrono::steady_clock::now() < until) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Looked up again after each frame because boot registers it at some point during
            // these steps.
            manager = SharedContext::Get<NetworkBackendManager>();
        }
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->GameConfig(), nullptr) << "the environment record reaches the manager";
        manager->SetConnectionIdSource(connectionIds);
        // The token is static state shared by the whole process, so the value found here is put
        // back in TearDown; otherwise one test's sign-in would leak into the next.
        previousToken = BackendAccessSettings::Token();
    }
    void TearDown() override {
        std::string ignored;
        RemoteConfigController::SetServicesAddress("", ignored);
        BackendAccessSettings::SetToken(previousToken);
    }

    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the loop, so a result from the last step still counts. It may therefore run again
    // after first being true and must tolerate that. Each round sleeps at least 1 ms but advances
    // the game by 1/60 s: 5 real seconds are at most 5000 rounds, about 83 s of game time.
    bool StepUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Sends one request through the game's queue and waits for its callback.
    template <class R, class... Args>
    Outcome<PayloadOf<R>> Send(Args&&... args) {
        // Shared with the callback because an answer may arrive after the wait below gave up and
        // this call returned; a captured local would be dangling by then. The caller gets a copy,
        // which a late answer can't change.
        auto outcome = std::make_shared<Outcome<PayloadOf<R>>>();
        // The callback is passed after the forwarded arguments, so a request used with Send must
        // take it as its last constructor parameter.
        auto request = std::make_shared<R>(std::forward<Args>(args)...,
                                           [outcome](bool success, const typename R::Answer* answer) {
                                               outcome->finished = true;
                                               // The callback's own flag tells whether an answer
                                               // was read, while IsSuccess inside it tells whether
                                               // the backend accepted the request. A refusal
                                               // therefore still fills errorCode, and an unreadable
                                               // answer leaves it empty.
                                               if (success && answer != nullptr) {
                                                   outcome->success = answer->IsSuccess;
                                                   // The code comes first and the text follows after a
                                                   // space, so a test can compare the leading
                                                   // characters with a known code and still print the
                                                   // full reason.
                                                   outcome->errorCode =
                                                       answer->ErrorCode.value_or("") + " " + answer->Error.value_or("");
                                                   outcome->data = answer->Data;
                                               }
                                           });
        request->RequestToBackend();
        // A timeout leaves success false, which a test expecting a refusal would take for one;
        // this check makes the missing answer a failure of its own. It is an EXPECT because ASSERT
        // can't be used in a function that returns a value.
        EXPECT_TRUE(StepUntil([&] { return outcome->finished; })) << request->RequestName() << " got no answer";
        return *outcome;
    }

    // The player as the backend keeps it, read through the game's request.
    std::string Stored(const std::string& playerId) {
        // Goes out with the token set at that moment, so a test that swapped the token must
        // restore it before calling this.
        auto got = Send<NB::GetPlayerByIdBackendRequest>(playerId);
        EXPECT_TRUE(got.success);
        return got.data ? Dump(*got.data) : std::string();
    }
    static std::string Dump(const NB::PlayerModel& player);

    // Gets a token, registers with it, then hands the player to the game's user data manager as a
    // sign-in would. The token must be set before registering, since that request carries it.
    // Failures are recorded with EXPECT, and a missing player gives an empty id, so callers assert
    // that the id is not empty before going on.
    std::string SignInGuest() {
        auto token = Send<NB::CreateTokenBackendRequest>();
        EXPECT_TRUE(token.success);
        EXPECT_TRUE(token.data && token.data->Token && !token.data->Token->empty());
        BackendAccessSettings::SetToken(token.data && token.data->Token ? *token.data->Token : "");
        auto registered = Send<NB::RegisterBackendRequest>("guest-scenario-1");
        EXPECT_TRUE(registered.success) << registered.errorCode.value_or("");
        if (!registered.data || !registered.data->Id)
            return {};
        auto* users = SharedContext::Get<Korvel::Hushling::UserData::UserDataManager>();
        EXPECT_NE(users, nullptr);
        if (users != nullptr) {
            // Wraps the registered player in the answer type the manager takes. Only Data is
            // filled; the other fields keep their defaults.
            Korvel::Generic::NetworkBackend::EventResponseModel<NB::PlayerModel> answer;
            answer.Data = registered.data;
            users->OnUserSignedIn(answer);
        }
        return *registered.data->Id;
    }

    // Low enough for the game's own version to be served. It goes into the stack's settings in
    // SetUp, so changing it in a test body has no effect.
    std::string minimumClientVersion = "0.0.1";
    // Declared before the runtime and so destroyed after it: the game shuts down while the stack
    // that answers it still exists.
    std::unique_ptr<Korvel::Services::Stack::ServiceStack> stack;
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    // Refers to the runtime, so it must be declared after it and be destroyed before it.
    Korvel::Engine::Runtime::Scope scope{runtime};
    // Not owned: it points at the manager that the running game put in the shared context.
    NetworkBackendManager* manager = nullptr;
    std::shared_ptr<FixedConnectionId> connectionIds = std::make_shared<FixedConnectionId>();
    std::string previousToken;
};

// Flattens the compared parts of a player into one line, with "|" between id, name, wallets,
// inventory, presets and tutorials, so a failed comparison prints both states. A field left out
// here can change unnoticed by the tests that compare dumps. The text also depends on the maps'
// iteration order, which must be the same for two reads of the same player.
std::string BackendDataScenario::Dump(const NB::PlayerModel& player) {
    std::string text = player.Id.value_or("") + "|" + player.Name.value_or("") + "|";
    // The keys are pointers to currency ids, hence the arrow. Absent wallets and empty ones give
    // the same text.
    if (player.Wallets)
        for (const auto& [currency, amount] : *player.Wallets)
            text += std::string(currency->Value()) + "=" + std::to_string(amount) + ",";
    text += "|";
    for (const auto& [id, item] : player.InventoryItems)
        text += id + "x" + std::to_string(item.Amount) + ",";
    text += "|";
    // An empty socket is written as "-", so clearing one shows up as a change: socket value 3 goes
    // from "3=some_item," to "3=-,".
    for (const auto& [number, preset] : player.Equipments.EquipmentPresets) {
        text += number + ":";
        for (const auto& [socket, id] : preset.EquipmentSockets)
            text += std::to_string(static_cast<int>(socket)) + "=" + id.value_or("-") + ",";
    }
    text += "|";
    // Only the number of steps in a group is written, for example "tutorial_hub:2,". Replacing one
    // step id by another would not show here.
    if (player.Tutorials)
        for (const auto& [group, ids] : *player.Tutorials)
            text += group + ":" + std::to_string(ids.size()) + ",";
    return text;
}

// One player goes through the steps in sequence, and later steps build on earlier ones. Changes
// made through the game's own objects are checked against a fresh read from the backend.
TEST_F(BackendDataScenario, GuestPlaysThroughTheGameQueue) {
    const std::string id = SignInGuest();
    ASSERT_FALSE(id.empty());
    auto* users = SharedContext::Get<Korvel::Hushling::UserData::UserDataManager>();
    ASSERT_TRUE(users != nullptr && users->VeriftyPlayerData());
    auto& user = *users->UserData();

    // Empty until the callback runs, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> renamed;
    user.UpdatePlayerName("ScenarioFox", [&](bool ok) { renamed = ok; });
    ASSERT_TRUE(StepUntil([&] { return renamed.has_value(); }));
    EXPECT_TRUE(*renamed);

    // Read after the rename, and also the baseline for the gold check after the loot box, so
    // nothing in between may spend or earn gold.
    auto before = Send<NB::GetPlayerByIdBackendRequest>(id);
    ASSERT_TRUE(before.success && before.data);
    EXPECT_EQ(before.data->Name, "ScenarioFox");
    ASSERT_FALSE(before.data->InventoryItems.empty());

    // Equip an owned equipment item into its socket of the first preset.
    std::string owned;
    // Keeps the first equipment item in map order; the emptiness test stops later ones from
    // replacing it.
    for (const auto& [itemId, item] : before.data->InventoryItems)
        if (item.Type == NB::RewardTypeEnum::Equipment && owned.empty())
            owned = itemId;
    ASSERT_FALSE(owned.empty());
    // The socket an item fits is not derived from the item but found by looking where the stored
    // presets already hold it. An empty socket compares unequal to the id. If the item is in no
    // preset, the test stops at the assertion below.
    std::optional<NB::EquipmentSocketTypeEnum> socket;
    for (const auto& [number, preset] : before.data->Equipments.EquipmentPresets)
        for (const auto& [s, equipped] : preset.EquipmentSockets)
            if (equipped == owned)
                socket = s;
    ASSERT_TRUE(socket.has_value()) << owned << " is in a default socket";
    auto equipped = Send<NB::EquipEquipmentBackendRequest>(id, "2", *socket, owned);
    EXPECT_TRUE(equipped.success) << equipped.errorCode.value_or("");
    ASSERT_TRUE(equipped.data);
    const auto& presets = equipped.data->EquippedEquipment.EquipmentPresets;
    ASSERT_TRUE(presets.Contains("2"));
    // Points into the answer held by `equipped`, which must stay alive while the slot is read.
    const auto* slot = presets.Find("2")->EquipmentSockets.Find(*socket);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, owned);

    // A loot box: the wallet becomes the backend's answer.
    auto* gameData = SharedContext::Get<Korvel::Hushling::GameData::GameDataManager>();
    ASSERT_NE(gameData, nullptr);
    Korvel::Hushling::LootBox::LootBoxController loot{gameData, users};
    // As with the rename, the value appears only when the controller reports that opening has
    // finished, so it can serve as the wait condition.
    std::optional<bool> opened;
    loot.OnOpenLootBoxFinished.Subscribe(this, [&](bool ok) { opened = ok; });
    ASSERT_TRUE(loot.CanOpen("lootbox_starter_gold"));
    loot.Open("lootbox_starter_gold");
    ASSERT_TRUE(StepUntil([&] { return opened.has_value(); }));
    EXPECT_TRUE(*opened);
    auto afterLoot = Send<NB::GetPlayerByIdBackendRequest>(id);
    ASSERT_TRUE(afterLoot.data && afterLoot.data->Wallets);
    // Compares each currency the backend stores with the game's wallet, so a reward or cost
    // applied on one side only is caught.
    for (const auto& [currency, amount] : *afterLoot.data->Wallets)
        EXPECT_EQ(user.PlayerWallet->GetPlayerCurrency(*currency), amount) << currency->Value();
    // Opening the box costs 300 gold: a player who had 1000 before must have 700 now. A starter
    // box that also paid out gold would break this sum.
    EXPECT_EQ(user.PlayerWallet->GetPlayerCurrency(CurrencyId::Gold),
              before.data->Wallets->at(&CurrencyId::Gold) - 300);

    auto tutorial = Send<Korvel::Hushling::NetworkRequest::UpdateTutorialBackendRequest>(
        id, "tutorial_hub", std::vector<std::string>{"step_1", "step_2"});
    EXPECT_TRUE(tutorial.success) << tutorial.errorCode.value_or("");
    auto afterTutorial = Send<NB::GetPlayerByIdBackendRequest>(id);
    ASSERT_TRUE(afterTutorial.data && afterTutorial.data->Tutorials);
    const auto* steps = afterTutorial.data->Tutorials->Find("tutorial_hub");
    ASSERT_NE(steps, nullptr);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(*steps, (std::vector<std::string>{"step_1", "step_2"}));

    // A room, its match started and the sender's report, the whole table of a one-player match, accepted once:
    // the same report again gets the same answer, another one is refused.
    auto room = Send<NB::CreateRoomBackendRequest>(id, "", "map_01", "char_01");
    ASSERT_TRUE(room.success && room.data && room.data->Id) << room.errorCode.value_or("");
    auto match = Send<NB::StartMatchBackendRequest>(id, *room.data->Id, "round-1");
    ASSERT_TRUE(match.success && match.data && match.data->Id) << match.errorCode.value_or("");
    NB::ScoreForValidation score;
    // With one participant, sender, best scorer and seeker are all the same player.
    score.SenderId = id;
    score.MatchId = *match.data->Id;
    score.Score = 30;  // the seeker's points when time ran out, and 10 + 30 / 10 gold
    score.Result = NB::ScoreForValidation::MatchResulEnum::Lose;
    score.BestScoreId = id;
    score.SeekerNode.PlayerId = id;
    score.SeekerNode.PlayerName = "Host";
    score.SeekerNode.Score = 30;
    score.SeekerNode.Gold = 13;
    auto report = Send<NB::SendScoreForValidationBackendRequest>(id, score);
    EXPECT_TRUE(report.success) << report.errorCode.value_or("");
    auto second = Send<NB::SendScoreForValidationBackendRequest>(id, score);
    EXPECT_TRUE(second.success) << "a repeat gets the first answer";
    // Changes one field and leaves the rest, so the refusal comes from the report differing from
    // the accepted one and not from a bad match or sender.
    score.equippedBoosterId = "booster_scanner_01";
    auto other = Send<NB::SendScoreForValidationBackendRequest>(id, score);
    EXPECT_FALSE(other.success) << "one report per participant";
}

// Requests the backend must refuse, each leaving the stored player as it was.
TEST_F(BackendDataScenario, ForgedAndMalformedRequestsChangeNothing) {
    const std::string id = SignInGuest();
    ASSERT_FALSE(id.empty());
    // Taken once before the cases run; each of them is compared with this same text.
    const std::string stored = Stored(id);
    // Kept because the first case overwrites the token, and the reads that follow need the valid
    // one.
    const std::string token = BackendAccessSettings::Token();

    // The requests are stored as functions rather than sent while the table is built, so the
    // player can be read back after each one.
    struct Case {
        const char* name;
        std::function<bool()> send;  // whether the request was accepted
    };
    const Case cases[] = {
        {"forged token",
         [&] {
             BackendAccessSettings::SetToken("forged");
             const bool ok = Send<NB::UpdatePlayerNameBackendRequest>(id, "Forger").success;
             // Restored before returning, because the loop reads the player right after this case
             // and that read would otherwise be refused as well.
             BackendAccessSettings::SetToken(token);
             return ok;
         }},
        {"name too long", [&] { return Send<NB::UpdatePlayerNameBackendRequest>(id, std::string(80, 'n')).success; }},
        {"item not owned",
         [&] {
             return Send<NB::EquipEquipmentBackendRequest>(id, "1", NB::EquipmentSocketTypeEnum::Weapon, "not_owned")
                 .success;
         }},
        {"unknown loot box", [&] { return Send<NB::OpenLootBoxBackendRequest>("no_such_box", id).success; }},
        {"loot box for nobody", [&] { return Send<NB::OpenLootBoxBackendRequest>("lootbox_starter_gold", "nobody").success; }},
        {"tutorial ids not an array",
         [&] {
             return Send<Korvel::Hushling::NetworkRequest::UpdateTutorialBackendRequest>(
                        id, "tutorial_hub", std::vector<std::string>{std::string(70, 'x')})
                 .success;
         }},
        {"report for no match",
         [&] {
             // Sender and seeker are the real player, which leaves the match id as the unknown
             // part.
             NB::ScoreForValidation score;
             score.SenderId = id;
             score.MatchId = "no-such-match";
             score.SeekerNode.PlayerId = id;
             return Send<NB::SendScoreForValidationBackendRequest>(id, score).success;
         }},
    };
    // The baseline is not renewed between cases, so if one changes the player, the later ones fail
    // too; the first name reported is the one to look at. EXPECT lets the remaining cases run.
    for (const auto& c : cases) {
        EXPECT_FALSE(c.send()) << c.name;
        EXPECT_EQ(Stored(id), stored) << c.name;
    }
}

// Social logins (ids from outside, so with characters a query must encode), several sockets at once, the
// equipment read, rooms and a reroll: what the two halves must agree on beyond the guest's path.
TEST_F(BackendDataScenario, SocialEquipmentAndRoomRequestsAgree) {
    const std::string id = SignInGuest();
    ASSERT_FALSE(id.empty());
    // Sent unencoded in a query, "&c=d/%e?f" would split off as a parameter of its own and "+"
    // could be read as a space. Comparing the stored id with this exact text below also catches
    // encoding it twice.
    const std::string socialId = "a+b&c=d/%e?f";

    // Must come before the binding, while no player has this login yet.
    auto unknown = Send<NB::CheckExistPlayerBackendRequest>(socialId, "google");
    EXPECT_TRUE(unknown.success) << unknown.errorCode.value_or("");
    EXPECT_FALSE(unknown.data.has_value()) << "the no-player form";
    auto bound = Send<NB::BindSocialWithBackendRequest>(id, socialId, "google");
    EXPECT_TRUE(bound.success) << bound.errorCode.value_or("");
    auto found = Send<NB::GetPlayerBySocialBackendRequest>(socialId, "google");
    ASSERT_TRUE(found.success && found.data) << found.errorCode.value_or("");
    EXPECT_EQ(found.data->Id, id);
    ASSERT_TRUE(found.data->SocialLogins && found.data->SocialLogins->size() == 1);
    EXPECT_EQ(found.data->SocialLogins->front().Id, socialId);
    auto exists = Send<NB::CheckExistPlayerBackendRequest>(socialId, "google");
    ASSERT_TRUE(exists.success && exists.data);
    EXPECT_EQ(exists.data->Id, id);
    // This second player is also the one who joins and leaves the room further down.
    auto second = Send<NB::RegisterWithSocialBackendRequest>("guest-scenario-2", "other/id", "apple");
    EXPECT_TRUE(second.success && second.data) << second.errorCode.value_or("");

    auto player = Send<NB::GetPlayerByIdBackendRequest>(id);
    ASSERT_TRUE(player.data);
    std::vector<NB::EquipmentSocketTypeEnum> sockets;
    std::vector<std::string> items;
    // Takes up to two filled sockets of preset "1". Sockets and items are parallel lists, with the
    // item at an index belonging to the socket at the same index, so both are appended together.
    for (const auto& [number, preset] : player.data->Equipments.EquipmentPresets)
        if (number == "1")
            for (const auto& [socket, item] : preset.EquipmentSockets)
                if (item && sockets.size() < 2) {
                    sockets.push_back(socket);
                    items.push_back(*item);
                }
    ASSERT_EQ(sockets.size(), 2u);
    // The same equipment is sent twice, first with no favourites and then with one, so both an
    // empty and a filled list make the round trip.
    for (const auto& favourites : {std::vector<std::string>{}, std::vector<std::string>{items[0]}}) {
        auto many = Send<NB::EquipMultipleEquipmentBackendRequest>(id, "1", sockets, items, "1", favourites);
        EXPECT_TRUE(many.success) << many.errorCode.value_or("") << " favourites " << favourites.size();
        auto read = Send<NB::GetEquipmentBackendRequest>(id);
        ASSERT_TRUE(read.success && read.data) << read.errorCode.value_or("");
        // A preset without an entry and one with an empty list both count as having no favourites.
        const auto* list = read.data->FavoriteEquipments.Find("1");
        EXPECT_EQ(list != nullptr ? *list : std::vector<std::string>{}, favourites);
    }

    auto room = Send<NB::CreateRoomBackendRequest>(id, "pw", "map_01", "char_01");
    ASSERT_TRUE(room.success && room.data && room.data->Id) << room.errorCode.value_or("");
    const std::string other = second.data && second.data->Id ? *second.data->Id : "";
    auto joined = Send<NB::JoinRoomBackendRequest>(other, *room.data->Id, "pw");
    EXPECT_TRUE(joined.success) << joined.errorCode.value_or("");
    auto alive = Send<NB::SyncAliveBackendRequest>(std::vector<std::string>{id, other}, id, "Host", *room.data->Id,
                                                   "char_01", "map_01", std::optional<std::string>("pw"), false);
    EXPECT_TRUE(alive.success) << alive.errorCode.value_or("");
    EXPECT_TRUE(room.data->CreatedDate.has_value()) << "the backend's date-time reads";
    auto list = Send<NB::GetRoomListBackendRequest>(0, 10);
    EXPECT_TRUE(list.success) << list.errorCode.value_or("");
    // Started after the second player joined, since the participants checked below come from the
    // room as the match answer reports it.
    auto match = Send<NB::StartMatchBackendRequest>(id, *room.data->Id, "round-1");
    ASSERT_TRUE(match.success && match.data && match.data->Id) << match.errorCode.value_or("");
    EXPECT_TRUE(match.data->CreatedDate.has_value());
    ASSERT_TRUE(match.data->Room && match.data->Room->Participants);
    EXPECT_TRUE(match.data->Room->Participants->Contains(other));
    auto reroll = Send<NB::RerollHidingObjectBackendRequest>(id, *match.data->Id, "round-1");
    EXPECT_TRUE(reroll.success && reroll.data && reroll.data->Wallets) << reroll.errorCode.value_or("");
    auto left = Send<NB::LeaveRoomBackendRequest>(other, *room.data->Id);
    EXPECT_TRUE(left.success) << left.errorCode.value_or("");
    // Values past 256 characters go out as multipart forms.
    std::vector<std::string> checkpoints;
    // Ten ids of 12 characters and twenty of 13 make 380 characters even without separators, well
    // past the 256 limit.
    for (int i = 0; i < 30; ++i)
        checkpoints.push_back("checkpoint_" + std::to_string(i));
    auto tutorial = Send<Korvel::Hushling::NetworkRequest::UpdateTutorialBackendRequest>(id, "tutorial_long", checkpoints);
    EXPECT_TRUE(tutorial.success) << tutorial.errorCode.value_or("");
    // The other player, who left, has no node; the first seeker's is the blank node the game writes then, and the
    // host's own report is the table's one node, its majority.
    NB::ScoreForValidation score;
    score.SenderId = id;
    score.MatchId = *match.data->Id;
    score.Score = 120;  // a hider free at the end, and 10 + 120 / 10 gold
    score.Result = NB::ScoreForValidation::MatchResulEnum::Win;
    score.BestScoreId = id;
    Korvel::Hushling::Gameplay::ResultPlayerNode hider;
    hider.PlayerId = id;
    hider.PlayerName = std::string(64, 'H');
    hider.Score = 120;
    hider.IsPlayerWin = true;
    hider.Gold = 22;
    // The list takes a copy, so the node must be completely filled before this line.
    score.HiderNodeList.push_back(hider);
    auto report = Send<NB::SendScoreForValidationBackendRequest>(id, score);
    EXPECT_TRUE(report.success) << report.errorCode.value_or("");
    ASSERT_TRUE(report.data && report.data->HiderNodeList && report.data->HiderNodeList->size() == 1);
    EXPECT_EQ(report.data->HiderNodeList->front().PlayerId, id);

    // Comes last because the match, the reroll and the report all refer to this room or its match.
    auto deleted = Send<NB::DeleteRoomBackendRequest>(id, *room.data->Id);
    EXPECT_TRUE(deleted.success) << deleted.errorCode.value_or("");
}

// The remaining catalogue requests the game builds, each accepted by the backend.
TEST_F(BackendDataScenario, RemainingCatalogueRequestsAreAccepted) {
    const std::string id = SignInGuest();
    ASSERT_FALSE(id.empty());
    const std::string base = manager->BaseBackendAPIUri();
    auto verified = Send<NB::VerifyTokenBackendRequest>(base);
    EXPECT_TRUE(verified.success) << verified.errorCode.value_or("");
    // The backend accepts only a connection the hub has open: the game's own.
    std::string hubId;
    // The condition itself fills hubId, so once the wait succeeds the id is ready for the request
    // below.
    ASSERT_TRUE(StepUntil([&] { return manager->SignalRController()->TryGetConnectionId(hubId); }));
    auto signalR = Send<NB::UpdateSignalRBackendRequest>(id, hubId);
    EXPECT_TRUE(signalR.success) << signalR.errorCode.value_or("");
    // Differs from the accepted request only in the connection id, which was never opened on the
    // hub.
    EXPECT_FALSE(Send<NB::UpdateSignalRBackendRequest>(id, "connection-2").success);
    auto room = Send<NB::CreateRoomBackendRequest>(id, "", "map_01", "char_01");
    ASSERT_TRUE(room.success && room.data && room.data->Id) << room.errorCode.value_or("");
    auto migrated = Send<NB::MigrateHostBackendRequest>(id, *room.data->Id, "char_01");
    EXPECT_TRUE(migrated.success) << migrated.errorCode.value_or("");
    // Kept for the end because the requests above need the player to exist. The token stays set,
    // so the read that follows is made as before and fails because the player is gone.
    auto deleted = Send<NB::DeleteUserBackendRequest>(id);
    EXPECT_TRUE(deleted.success) << deleted.errorCode.value_or("");
    auto gone = Send<NB::GetPlayerByIdBackendRequest>(id);
    EXPECT_FALSE(gone.success) << "a deleted player is unknown";
}

// A backend that serves no client this old answers every request, the token request too, with "1000007".
class BackendDataScenarioOldClient : public BackendDataScenario {
protected:
    // Set in the constructor because the test framework calls SetUp after construction, and SetUp
    // copies the value into the stack's settings.
    BackendDataScenarioOldClient() { minimumClientVersion = "999999"; }
};

// Sends the token request directly instead of signing in, as signing in expects that request to
// succeed.
TEST_F(BackendDataScenarioOldClient, ClientVersionHeaderIsRead) {
    auto token = Send<NB::CreateTokenBackendRequest>();
    EXPECT_FALSE(token.success);
    // Compares the seven characters before the joining space, so the message text may change
    // freely. An unreadable answer would give an empty string and fail here, which sets a version
    // refusal apart from a broken connection.
    EXPECT_EQ(token.errorCode.value_or("").substr(0, 7), "1000007");
}

}  // namespace
