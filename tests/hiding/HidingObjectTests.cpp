// The hiding-object choice of the local player in a single-player match of the booted game: offers at each
// preparation phase, picks, rerolls with the backend's answers, and the close of each choice window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/backend/userdata/CurrencyId.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/match/rules/TeamController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/input/InputController.h"
#include "game/players/input/InputData.h"
#include "tests/hiding/HidingTestSupport.h"

namespace {

using namespace HidingTest;

TEST(HidingObjectChoice, TheLocalHiderGetsDistinctOffersThatNeverRepeatTheLastOneOrAPick) {
    HidingMatch m;
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilState(GameplayState::PreDay1));
    ASSERT_TRUE(m.RunUntil([&] { return !m.offers.empty(); }));
    ASSERT_EQ(m.offers.size(), 1u) << "one offer as the preparation phase starts";
    const std::set<std::string> first(m.offers[0].begin(), m.offers[0].end());
    EXPECT_EQ(first.size(), 3u);
    for (const auto& id : first) {
        ASSERT_NE(m.hiding->GetHidingObjectData(id), nullptr);
        EXPECT_TRUE(m.hiding->GetHidingObjectData(id)->IsActive);
    }
    EXPECT_EQ(Ids(m.hiding->HidingObjectChoices()), m.offers[0]);

    // Every new offer (a reroll's) differs from the one before.
    for (int draw = 0; draw < 6; ++draw) {
        m.Redraw();
        ASSERT_EQ(m.offers.back().size(), 3u);
        EXPECT_FALSE(Shares(m.offers.back(), m.offers[m.offers.size() - 2])) << "draw " << draw;
    }
    // A pick leaves the pool for the match, and the hider who picked is not auto-picked when the window closes.
    const std::string picked = m.offers.back()[1];
    ASSERT_NE(m.hiding->SelectHidingObject(picked, false), nullptr);
    EXPECT_EQ(m.hiding->SelectedObjectId(), picked);
    EXPECT_EQ(std::count(m.hiding->Pool().begin(), m.hiding->Pool().end(), picked), 0);
    // The random objects for the decoy come from the pool, which they leave as it was.
    const auto poolBefore = m.hiding->Pool();
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(m.hiding->GetRandomHidingObject()->ID, picked);
    EXPECT_EQ(m.hiding->Pool(), poolBefore);

    // The second preparation phase offers anew, never the pick.
    const size_t before = m.offers.size();
    ASSERT_TRUE(m.RunUntilState(GameplayState::PreNight1));
    ASSERT_TRUE(m.RunUntil([&] { return m.offers.size() > before; }));
    EXPECT_TRUE(m.Selects().empty());
    EXPECT_TRUE(m.hiding->SelectedObjectId().empty()) << "a new window has no pick yet";
    EXPECT_FALSE(Shares(m.offers.back(), m.offers[before - 1]));
    for (int draw = 0; draw < 12; ++draw) {
        m.Redraw();
        EXPECT_EQ(std::count(m.offers.back().begin(), m.offers.back().end(), picked), 0) << "draw " << draw;
        EXPECT_FALSE(Shares(m.offers.back(), m.offers[m.offers.size() - 2])) << "draw " << draw;
    }
}

TEST(HidingObjectChoice, AHiderWhoDidNotPickGetsTheFirstOfferWhenTheWindowClosesAndAStaleCloseIsOnlyLogged) {
    HidingMatch m;
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilState(GameplayState::PreDay1));
    ASSERT_TRUE(m.RunUntil([&] { return !m.offers.empty(); }));
    // A close for a window that is not being closed picks nothing.
    m.hiding->VerifyHidingObject(GameplayState::PreDay1);
    EXPECT_TRUE(m.Selects().empty());

    // The master (single player: this client) publishes the close in the frame the phase ends.
    ASSERT_TRUE(m.RunUntil([&] { return m.gameplay->CurrentStateType() != GameplayState::PreDay1; }));
    EXPECT_EQ(m.hiding->CurrentSelectionState(), GameplayState::PreDay1);
    EXPECT_TRUE(m.hiding->IsVerifyHidingObjectSuccess());
    EXPECT_FALSE(m.hiding->IsWaitingToVerify());
    const auto selects = m.Selects();
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0], std::make_pair(m.offers.back().front(), true));

    // A repeated or late close changes nothing.
    m.hiding->VerifyHidingObject(GameplayState::PreDay1);
    m.hiding->VerifyHidingObject(GameplayState::PreNight1);
    EXPECT_EQ(m.Selects().size(), 1u);
}

TEST(HidingObjectChoice, APickIsReportedToAnalyticsWithItsPhaseAndRerolls) {
    HidingMatch m;
    ASSERT_TRUE(m.Start());
    ASSERT_TRUE(m.RunUntilState(GameplayState::PreDay1));
    ASSERT_TRUE(m.RunUntil([&] { return !m.offers.empty(); }));
    m.Redraw();
    m.Redraw();
    EXPECT_EQ(m.hiding->RerollCount(), 2);
    const std::string id = m.offers.back()[0];
    m.hiding->SelectHidingObject(id, true);
    EXPECT_EQ(m.hiding->RerollCount(), 0);
    const auto& sent = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>()->SentEvents();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back().find("Gameplay_matchAction_RegularMatchObjectSelection"), std::string::npos);
    EXPECT_NE(sent.back().find("playerRole=hider gamePhase=preparation1 rerollCount=2 objectSelect=" + id +
                               " autoPick=true"),
              std::string::npos)
        << sent.back();
    // An id the game data lacks gives no record (and is logged with the player).
    EXPECT_EQ(m.hiding->SelectHidingObject("ho_no_such_object", false), nullptr);
}

TEST(HidingObjectChoice, NoOfferReachesASeekerOrAGhost) {
    {
        HidingMatch seeker(false);
        ASSERT_TRUE(seeker.Start());
        ASSERT_TRUE(seeker.RunUntilState(GameplayState::PlayDay1));
        EXPECT_TRUE(seeker.offers.empty());
        EXPECT_TRUE(seeker.hiding->HidingObjectChoices().empty());
    }
    // A hider caught before the second preparation phase is a ghost by then.
    HidingMatch ghost;
    ASSERT_TRUE(ghost.Start());
    ASSERT_TRUE(ghost.RunUntilState(GameplayState::PlayDay1));
    ASSERT_EQ(ghost.offers.size(), 1u);
    ghost.game.Root()->GetTeamController()->SwitchPlayerTeam("me");
    ASSERT_TRUE(ghost.RunUntil([&] { return ghost.Me()->IsGhost(); }, 60));
    // The last hider gone ends the match, so the next preparation phase's start is raised here.
    ghost.gameplay->PreStateStarted.Invoke();
    EXPECT_EQ(ghost.offers.size(), 1u);
}

// Pools that cannot fill an offer of three without the last offer's objects, or at all.
TEST(HidingObjectChoice, ASmallPoolRefillsFromTheLastOfferButNeverWithAPick) {
    struct Case {
        int active;
        bool pick;
        size_t firstSize, laterSize;
    };
    for (const Case& c : {Case{4, false, 3, 3}, Case{4, true, 3, 3}, Case{3, true, 3, 2}, Case{2, false, 2, 2},
                          Case{1, true, 1, 0}}) {
        SCOPED_TRACE("active " + std::to_string(c.active) + (c.pick ? ", a pick" : ""));
        HidingMatch m(true, Pool(c.active, 2));
        ASSERT_TRUE(m.Start());
        ASSERT_TRUE(m.RunUntilState(GameplayState::PreDay1));
        ASSERT_TRUE(m.RunUntil([&] { return !m.offers.empty(); }));
        ASSERT_EQ(m.offers[0].size(), c.firstSize);
        std::string picked;
        if (c.pick) {
            picked = m.offers[0][0];
            m.hiding->SelectHidingObject(picked, false);
        }
        for (int draw = 0; draw < 6; ++draw) {
            const size_t before = m.offers.size();
            m.Redraw();
            if (c.laterSize == 0) {
                EXPECT_EQ(m.offers.size(), before) << "an empty pool offers nothing";
                EXPECT_TRUE(m.hiding->HidingObjectChoices().empty());
                continue;
            }
            ASSERT_EQ(m.offers.size(), before + 1);
            const auto& offer = m.offers.back();
            EXPECT_EQ(offer.size(), c.laterSize);
            EXPECT_EQ(std::set<std::string>(offer.begin(), offer.end()).size(), offer.size()) << "distinct";
            EXPECT_EQ(std::count(offer.begin(), offer.end(), picked), 0);
            for (const auto& id : offer)
                EXPECT_TRUE(m.hiding->GetHidingObjectData(id)->IsActive);
            // The objects not offered last time are always in the new offer.
            for (const auto& id : m.hiding->Pool()) {
                if (std::find(m.offers[before - 1].begin(), m.offers[before - 1].end(), id) ==
                    m.offers[before - 1].end()) {
                    EXPECT_EQ(std::count(offer.begin(), offer.end(), id), 1) << id;
                }
            }
        }
    }
    // No object at all: nothing offered, nothing auto-picked when the window closes.
    HidingMatch none(true, Pool(0, 2));
    ASSERT_TRUE(none.Start());
    ASSERT_TRUE(none.RunUntilState(GameplayState::PlayDay1));
    EXPECT_TRUE(none.offers.empty());
    EXPECT_TRUE(none.Selects().empty());
    EXPECT_EQ(none.hiding->GetRandomHidingObject(), nullptr);
}

void SignIn(int gold) {
    Korvel::Generic::NetworkBackend::EventResponseModel<NetworkBackend::PlayerModel> player;
    std::string error;
    const std::string json =
        R"({"IsSuccess": true, "Data": {"Id": "me", "Name": "Me", "Wallet": {"Gold": )" + std::to_string(gold) + "}}}";
    ASSERT_TRUE(Json::BackendJson::TryRead(std::string_view(json), player, error)) << error;
    SharedContext::Get<UserData::UserDataManager>()->OnUserSignedIn(player);
}

int Gold() {
    auto* users = SharedContext::Get<UserData::UserDataManager>();
    return users->UserData()->PlayerWallet->GetPlayerCurrency(CurrencyId::Gold);
}

TEST(HidingObjectReroll, EachAnswerOfTheBackendHasItsOutcome) {
    struct Case {
        const char* name;
        bool received;
        const char* answer;
        int failed;  // the failure callback's flag; -1: not called
        bool again;  // success: whether another reroll is possible
        const CurrencyId* currency;
        int cost;
        int gold;  // the wallet's Gold after the answer
    };
    // Answers after which rerolling goes on; then those that end it, each on a fresh match.
    const Case goingOn[] = {
        {"unreadable", false, nullptr, 1, false, nullptr, 0, 500},
        {"envelope failure", true, R"({"IsSuccess": false, "ErrorCode": "9999999"})", 0, false, nullptr, 0, 500},
        {"no reroll made", true, R"({"IsSuccess": true, "Data": {"Wallet": {"Gold": 1}, "IsRerollSuccess": false}})",
         0, false, nullptr, 0, 500},
        {"next is priced", true,
         R"({"IsSuccess": true, "Data": {"Wallet": {"Gold": 450}, "NextRerollNumber": 2, "IsRerollSuccess": true}})",
         -1, true, &CurrencyId::Gold, 100, 450},
        {"next in another currency", true,
         R"({"IsSuccess": true, "Data": {"Wallet": {"Gold": 100}, "NextRerollNumber": 4, "IsRerollSuccess": true}})",
         -1, true, &CurrencyId::Gem, 5, 100},
    };
    const Case ending[] = {
        {"no next number", true, R"({"IsSuccess": true, "Data": {"Wallet": {"Gold": 0}, "IsRerollSuccess": true}})",
         -1, false, &CurrencyId::Gold, 0, 0},
        {"next number 0", true,
         R"({"IsSuccess": true, "Data": {"Wallet": {"Gold": 7}, "NextRerollNumber": 0, "IsRerollSuccess": true}})",
         -1, false, &CurrencyId::Gold, 0, 7},
        {"next number without a price", true,
         R"({"IsSuccess": true, "Data": {"Wallet": {"Gold": 9}, "NextRerollNumber": 9, "IsRerollSuccess": true}})",
         -1, false, &CurrencyId::Gold, 0, 9},
    };
    auto run = [](HidingMatch& m, const Case& c) {
        SCOPED_TRACE(c.name);
        SignIn(500);
        const auto offerBefore = m.offers.back();
        const int rerollsBefore = m.hiding->RerollCount();
        int failed = -1, successes = 0;
        bool again = false;
        const CurrencyId* currency = nullptr;
        int cost = -1;
        HidingObjectController::RerollAnswer answer;
        if (c.answer != nullptr)
            answer = Answer(c.answer);
        m.hiding->OnRerollAnswer(
            c.received, c.received ? &answer : nullptr,
            [&](bool next, const CurrencyId& what, int32_t price) {
                ++successes;
                again = next;
                currency = &what;
                cost = price;
            },
            [&](bool isRequestFailed) { failed = isRequestFailed ? 1 : 0; });
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(Gold(), c.gold);
        if (c.failed >= 0) {
            EXPECT_EQ(successes, 0);
            EXPECT_EQ(m.offers.back(), offerBefore) << "a failed reroll changes nothing";
            EXPECT_EQ(m.hiding->RerollCount(), rerollsBefore);
            EXPECT_TRUE(m.hiding->CanReroll());
            return;
        }
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(again, c.again);
        EXPECT_EQ(currency, c.currency);
        EXPECT_EQ(cost, c.cost);
        EXPECT_FALSE(Shares(m.offers.back(), offerBefore)) << "new choices";
        EXPECT_EQ(m.hiding->RerollCount(), rerollsBefore + 1);
        EXPECT_EQ(m.hiding->CanReroll(), c.again);
    };
    {
        HidingMatch m;
        ASSERT_TRUE(m.Start());
        ASSERT_TRUE(m.RunUntilState(GameplayState::PreDay1));
        ASSERT_TRUE(m.RunUntil([&] { return !m.offers.empty(); }));
        for (const Case& c : goingOn)
            run(m, c);
    }
    for (const Case& c : ending) {
        HidingMatch m;
        ASSERT_TRUE(m.Start());
        ASSERT_TRUE(m.RunUntilState(GameplayState::PreDay1));
        ASSERT_TRUE(m.RunUntil([&] { return !m.offers.empty(); }));
        run(m, c);
        // Rerolling stays off for the match: a further call only logs and calls nothing back.
        int called = 0;
        m.hiding->Reroll([&](bool, const CurrencyId&, int32_t) { ++called; }, [&](bool) { ++called; });
        m.game.Frames(30);
        EXPECT_EQ(called, 0);
    }
}

}  // namespace
