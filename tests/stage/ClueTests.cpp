/*
 * Runs one client's ClueController against a fake environment: tests feed it records together with
 * the actor that sent them, then read back markers, events and broadcasts. The environment's
 * callbacks read the fixture's fields at each call, so a test can change who the client is midway.
 * Markers come from coroutines that build plain objects and can be made to fail or wait, so tests
 * run a frame before they count what a record created. The fake broadcast only stores records, so
 * nothing returns to the controller until a test delivers it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "game/stage/clues/BaseMarker.h"
#include "game/stage/clues/ClueController.h"
#include "game/stage/clues/IClueMarkerHandler.h"
#include "game/stage/clues/IClueNotifier.h"
#include "game/stage/clues/MarkerGenerator.h"
#include "game/stage/clues/StaticMarker.h"
#include "game/stage/clues/TraceMarker.h"
#include "platform/render/ParticleSystem.h"
#include "tests/stage/StageTestWorld.h"

namespace {

using namespace Korvel::Hushling;
using namespace StageTest;
using GameMode::ActionOrigin;
using GameMode::ClueActionData;
using GameMode::ClueMode;
using GameMode::MarkerData;
using GameMode::MarkerType;
using Stage::BaseMarker;
using Stage::ClueController;
using Team::PlayerTeam;
using Utilities::Guid;

// With `clue` false it is left out of the day two record, yet a trace marker can still follow it.
struct Notifier final : Engine::Component, Stage::IClueNotifier {
    std::string id;
    bool clue = true;
    std::string GetID() const override { return id; }
    Vector3 GetPosition() const override { return transform().position(); }
    Engine::Transform* GetTransform() const override { return &transform(); }
    bool IsClue() const override { return clue; }
};

// Stands for whatever walks into a static marker; with `affects` false the marker takes no notice
// of it.
struct MarkerHandler final : Engine::Component, Stage::IClueMarkerHandler {
    bool affects = true;
    bool IsAffectWithMarker() const override { return affects; }
};

// Makes a marker object as the catalogue's templates do: the marker, a particle system, a trigger helper.
Engine::Task<Engine::Ref<BaseMarker>> MakeMarker(std::string name) {
    // The name decides the type: "StaticMarker" gives a static marker with its trigger helper,
    // other names a trace marker. `name` is taken by value, so the coroutine owns it even if it
    // outlives the caller's string.
    auto* object = Engine::GameObject::Create(name);
    auto* particles = object->AddComponent<Korvel::Platform::Render::ParticleSystem>();
    // A short lifetime lets the particles run out well within the 120 frames that the clearing
    // test allows for the object to go.
    particles->startLifetime = Korvel::Platform::Render::MinMaxValue{0.1f};
    BaseMarker* marker = nullptr;
    if (name == "StaticMarker") {
        auto* helper = object->AddComponent<Utilities::ColliderTrigger3DHelper>();
        auto* made = object->AddComponent<Stage::StaticMarker>();
        made->colliderHelper.Reset(helper);
        marker = made;
    } else {
        marker = object->AddComponent<Stage::TraceMarker>();
    }
    marker->particle.Reset(particles);
    co_return Engine::Ref<BaseMarker>(marker);
}

// The actor is what `isClientOf` compares with the owner's actor number. The master flag is
// separate from it: a trace record is judged by that flag, a static one by its owner.
ActionOrigin From(int actor, bool master = false) {
    return ActionOrigin{ActionOrigin::Channel::Event, actor, master};
}

// One client's clue controller: who it is, what it sent, what it raised. Player "seeker1" is actor 1 and the
// master; "seeker2" actor 2; "hider1" actor 3.
struct ClueWorld : World {
    std::string me = "hider1";
    PlayerTeam team = PlayerTeam::Hider;
    std::optional<std::string> firstSeeker = "seeker1";
    std::map<std::string, int> actors = {{"seeker1", 1}, {"seeker2", 2}, {"hider1", 3}};
    std::vector<ClueActionData> sent;
    std::vector<std::pair<bool, size_t>> started;
    std::vector<Guid> destroyed;
    int ended = 0;
    int failAt = -1;  // the n-th copy (from 0) comes back empty
    int made = 0;
    std::vector<Engine::Ref<BaseMarker>> copies;
    // Declared last so that it is destroyed first, while the fields its callbacks read are still
    // alive.
    std::unique_ptr<ClueController> clues;

    ClueWorld() {
        ClueController::Environment env;
        // The callbacks capture `this` and read the fields anew each time, which lets the day two
        // test switch `me` after construction. It also ties them to this object's address, so a
        // world must not be moved.
        env.localPlayerId = [this] { return me; };
        env.localPlayerTeam = [this] { return team; };
        env.firstSeekerId = [this] { return firstSeeker; };
        env.broadcast = [this](const ClueActionData& data) {
            sent.push_back(data);
            return true;
        };
        env.isClientOf = [this](const std::string& owner, const ActionOrigin& origin) {
            // An owner who is not in `actors` has no client, so no sender passes for it. With
            // "seeker1" as owner, actor 1 passes and actor 2 does not.
            auto it = actors.find(owner);
            return it != actors.end() && it->second == origin.senderActor;
        };
        env.runtime = &runtime;
        auto generator = std::make_unique<Stage::MarkerGenerator>([this](const std::string& name) {
            // The counter goes up with each request, whether it succeeds or not, and starts at 0,
            // so the default failAt of -1 never matches.
            return failAt == made++ ? Failed() : Track(MakeMarker(name));
        });
        clues = std::make_unique<ClueController>(std::move(env), std::move(generator));
        clues->ClueStarted.Subscribe(this, [this](bool arrow, const std::vector<BaseMarker*>& markers) {
            started.emplace_back(arrow, markers.size());
        });
        clues->ClueDestroyed.Subscribe(this, [this](const Guid& id) { destroyed.push_back(id); });
        clues->ClueEnded.Subscribe(this, [this] { ++ended; });
    }
    // Failure is a task that finishes normally with an empty reference, so the controller has to
    // test the result and cannot rely on an exception.
    static Engine::Task<Engine::Ref<BaseMarker>> Failed() { co_return Engine::Ref<BaseMarker>(); }
    // Owns the inner task while it waits for it, then notes the marker. The stored references turn
    // empty once a marker is destroyed, which is what Alive counts.
    Engine::Task<Engine::Ref<BaseMarker>> Track(Engine::Task<Engine::Ref<BaseMarker>> making) {
        auto marker = co_await making;
        copies.push_back(marker);
        co_return marker;
    }
    Notifier* AddNotifier(const std::string& id, Vector3 at, bool clue = true) {
        auto* n = Child(nullptr, id, at)->AddComponent<Notifier>();
        n->id = id;
        n->clue = clue;
        return n;
    }
    // Gives each marker its own ID, position and target, so that tests can tell them apart: marker
    // 0 is at (0, 0, 1) for "hider1", marker 1 at (1, 0, 1) for "hider2". An empty source means
    // that the owner is the source; trace tests pass a booster's ID instead.
    static ClueActionData Record(ClueMode mode, MarkerType type, const std::string& owner, size_t markers = 2,
                                 const std::string& source = "") {
        ClueActionData data(GameMode::NewRecord{});
        data.Mode = mode;
        data.Type = type;
        data.OwnerId = owner;
        data.SourceId = source.empty() ? owner : source;
        for (size_t i = 0; i < markers; ++i)
            data.MarkerDataList.push_back(
                MarkerData{Guid::NewGuid(), Vector3(float(i), 0, 1), "hider" + std::to_string(i + 1)});
        return data;
    }
    // Carries over the owner, the source and one marker ID. Position and target stay empty and the
    // type keeps its default, since a Destroy names its marker by ID alone.
    static ClueActionData DestroyOf(const ClueActionData& activate, size_t index = 0) {
        ClueActionData data(GameMode::NewRecord{});
        data.Mode = ClueMode::Destroy;
        data.OwnerId = activate.OwnerId;
        data.SourceId = activate.SourceId;
        data.MarkerDataList.push_back(MarkerData{activate.MarkerDataList[index].ID, {}, ""});
        return data;
    }
    // The markers still in the scene (destroy lands at the end of a frame).
    size_t Alive() {
        size_t n = 0;
        for (auto& c : copies)
            n += c ? 1 : 0;
        return n;
    }
};

TEST(Clues, VisibilityByLocalPlayerAndKind) {
    struct Case {
        const char* who;
        std::string me;
        PlayerTeam team;
        bool shown;
        bool arrow;
    };
    // The owner of the record is "seeker1" throughout. The owner's client shows the markers with
    // the arrow flag, a hider's client shows them without it, and anyone else on the seeker team
    // gets neither markers nor the event.
    const std::vector<Case> cases = {
        {"owner seeker", "seeker1", PlayerTeam::Seeker, true, true},
        {"other seeker", "seeker2", PlayerTeam::Seeker, false, false},
        {"hider", "hider1", PlayerTeam::Hider, true, false},
        {"ghost", "hider2", PlayerTeam::Seeker, false, false},
    };
    for (const Case& c : cases)
        for (MarkerType type : {MarkerType::Static, MarkerType::Trace}) {
            SCOPED_TRACE(std::string(c.who) + (type == MarkerType::Static ? " static" : " trace"));
            ClueWorld w;
            w.me = c.me;
            w.team = c.team;
            // Actor 1 is both the owner's client and the master, so one sender is valid for both
            // kinds: static records need the owner's client, trace records the master.
            w.clues->OnClueActionReceived(ClueWorld::Record(ClueMode::Activate, type, "seeker1"), From(1, true));
            w.Frames(1);
            EXPECT_EQ(w.clues->MarkerCount(), c.shown ? 2u : 0u);
            if (c.shown) {
                ASSERT_EQ(w.started.size(), 1u);
                EXPECT_EQ(w.started[0], std::make_pair(c.arrow, size_t{2}));
            } else {
                EXPECT_TRUE(w.started.empty());
            }
        }
}

TEST(Clues, AStaticMarkerIsPlacedAndClearedByAFirstTeamSeekerOnly) {
    ClueWorld w;
    w.me = "seeker1";
    w.team = PlayerTeam::Seeker;
    const auto activate = ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1");
    w.clues->OnClueActionReceived(activate, From(1, true));
    w.Frames(1);
    // Asks for the second marker, so a lookup that merely returned the first one would fail the
    // position check below.
    auto markers = w.clues->GetMarkersById({activate.MarkerDataList[1].ID});
    ASSERT_EQ(markers.size(), 1u);
    auto* marker = dynamic_cast<Stage::StaticMarker*>(markers[0]);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetPosition(), activate.MarkerDataList[1].Position);

    auto* ghost = World::Child(nullptr, "Ghost")->AddComponent<MarkerHandler>();
    ghost->affects = false;
    marker->OnTriggerEntered(ghost->gameObject());
    EXPECT_TRUE(w.sent.empty()) << "a ghost does not clear it";

    auto* seeker = World::Child(nullptr, "Seeker")->AddComponent<MarkerHandler>();
    marker->OnTriggerEntered(seeker->gameObject());
    // The fake broadcast only keeps this Destroy, so the test hands it to the controller itself
    // further down.
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(w.sent[0].Mode, ClueMode::Destroy);
    EXPECT_EQ(w.sent[0].Type, MarkerType::Any);
    ASSERT_EQ(w.sent[0].MarkerDataList.size(), 1u);
    EXPECT_EQ(w.sent[0].MarkerDataList[0].ID, marker->ID);
    EXPECT_EQ(w.sent[0].MarkerDataList[0].TargetId, "");

    // Two seekers at once: two Destroys; the second finds nothing.
    w.clues->OnClueActionReceived(w.sent[0], From(1));
    w.clues->OnClueActionReceived(w.sent[0], From(1));
    // One entry after two deliveries: a repeated Destroy raises no second event and does not touch
    // the remaining marker.
    EXPECT_EQ(w.destroyed, std::vector<Guid>{activate.MarkerDataList[1].ID});
    // The controller forgets the marker at once, while its object stays in the scene until the
    // particles have ended. That is why the count is read here and the object is waited for below.
    EXPECT_EQ(w.clues->MarkerCount(), 1u);
    EXPECT_TRUE(w.FramesUntil([&] { return w.Alive() == 1; }, 120)) << "the particles end, then the object goes";
}

TEST(Clues, OnAnotherClientTheMarkerSendsNothing) {
    ClueWorld w;  // a hider
    w.clues->OnClueActionReceived(ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1", 1),
                                  From(1, true));
    w.Frames(1);
    auto* marker = dynamic_cast<Stage::StaticMarker*>(w.copies.at(0).Get());
    ASSERT_NE(marker, nullptr);
    // The same entry makes the owner's client send a Destroy. If this client sent one too, each
    // client showing the marker would report a single entry again.
    marker->OnTriggerEntered(World::Child(nullptr, "Seeker")->AddComponent<MarkerHandler>()->gameObject());
    EXPECT_TRUE(w.sent.empty());
}

TEST(Clues, ATeamChangeDropsTheMarkersAndTellsOnlyTheOwner) {
    for (bool owner : {true, false}) {
        ClueWorld w;
        w.me = owner ? "seeker1" : "hider1";
        w.team = owner ? PlayerTeam::Seeker : PlayerTeam::Hider;
        w.clues->OnClueActionReceived(ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1"),
                                      From(1, true));
        w.Frames(1);
        ASSERT_EQ(w.clues->MarkerCount(), 2u);
        w.clues->OnLocalPlayerTeamChanged(!owner);
        EXPECT_EQ(w.clues->MarkerCount(), 0u);
        // The markers are gone on both clients without a frame in between, but ClueDestroyed is
        // raised for each of the two only where the local player owns them. Nothing is broadcast,
        // since each client drops its own copies.
        EXPECT_EQ(w.destroyed.size(), owner ? 2u : 0u);
        EXPECT_TRUE(w.sent.empty());
    }
}

TEST(Clues, DayTwoSendsOneStaticClueFromTheFirstSeekersClientOnly) {
    ClueWorld w;
    w.me = "seeker1";
    w.team = PlayerTeam::Seeker;
    w.clues->OnDay2StateStated();
    EXPECT_TRUE(w.sent.empty()) << "no notifier, no event";

    w.AddNotifier("hider1", {1, 0, 2});
    w.AddNotifier("decoy7", {3, 0, 4});
    w.AddNotifier("caught", {5, 0, 6}, false);
    w.clues->OnDay2StateStated();
    // Two of the three notifiers are clues, so one record carries two markers, in the order the
    // notifiers were added. "caught" is left out.
    ASSERT_EQ(w.sent.size(), 1u);
    const auto& data = w.sent[0];
    EXPECT_EQ(data.Mode, ClueMode::Activate);
    EXPECT_EQ(data.Type, MarkerType::Static);
    EXPECT_EQ(data.OwnerId, "seeker1");
    EXPECT_EQ(data.SourceId, "seeker1");
    ASSERT_EQ(data.MarkerDataList.size(), 2u);
    EXPECT_EQ(data.MarkerDataList[0].TargetId, "hider1");
    EXPECT_EQ(data.MarkerDataList[1].Position, Vector3(3, 0, 4));
    EXPECT_NE(data.MarkerDataList[0].ID, data.MarkerDataList[1].ID);

    // This client is still on the seeker team but no longer matches `firstSeekerId`, so the number
    // of sent records stays at one.
    w.me = "seeker2";
    w.clues->OnDay2StateStated();
    EXPECT_EQ(w.sent.size(), 1u);
}

TEST(Clues, TraceMarkersFollowTheirTargetsAndAMissingTargetStaysPut) {
    ClueWorld w;
    auto* a = w.AddNotifier("hider1", {1, 0, 1});
    auto* b = w.AddNotifier("hider2", {2, 0, 2}, false);  // followed though no longer a clue
    auto data = ClueWorld::Record(ClueMode::Activate, MarkerType::Trace, "seeker1", 3, "booster-1");
    // No notifier has this ID, so the third marker has nothing to follow. Its position is set
    // apart from the others to show that it keeps the one from the record.
    data.MarkerDataList[2].TargetId = "left";
    data.MarkerDataList[2].Position = Vector3(9, 0, 9);
    w.clues->OnClueActionReceived(data, From(1, true));
    w.Frames(1);
    ASSERT_EQ(w.clues->MarkerCount(), 3u);
    a->transform().SetPosition({5, 0, 5});
    b->transform().SetPosition({6, 0, 6});
    // The first frame let the markers be created; this one lets them take over the positions their
    // targets have just moved to.
    w.Frames(1);
    auto markers = w.clues->GetMarkersById({data.MarkerDataList[0].ID, data.MarkerDataList[1].ID,
                                            data.MarkerDataList[2].ID});
    ASSERT_EQ(markers.size(), 3u);
    // The index checks rely on the lookup returning the markers in the order in which the IDs were
    // asked for.
    EXPECT_EQ(markers[0]->GetPosition(), Vector3(5, 0, 5));
    EXPECT_EQ(markers[1]->GetPosition(), Vector3(6, 0, 6));
    EXPECT_EQ(markers[2]->GetPosition(), Vector3(9, 0, 9));
    EXPECT_TRUE(w.log.Contains("target 'left' not found"));

    // The booster's end clears its own trace on this client, without an event.
    w.clues->DestroyTraceMarker("seeker1", "other-booster");
    // A matching owner is not enough: the source has to match too, so the end of one booster
    // leaves the trace of another in place.
    EXPECT_EQ(w.clues->MarkerCount(), 3u);
    w.clues->DestroyTraceMarker("seeker1", "booster-1");
    EXPECT_EQ(w.clues->MarkerCount(), 0u);
    EXPECT_TRUE(w.sent.empty());
}

TEST(Clues, EndClueDisposesEveryMarker) {
    ClueWorld w;
    w.clues->OnClueActionReceived(ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1", 3),
                                  From(1, true));
    w.Frames(1);
    w.clues->OnGameplayFinished();
    EXPECT_EQ(w.ended, 1);
    EXPECT_EQ(w.clues->MarkerCount(), 0u);
    // One frame is much shorter than the 0.1 s particle lifetime, so this path, unlike a Destroy
    // record, does not wait for the particles before the objects go.
    w.Frames(1);
    EXPECT_EQ(w.Alive(), 0u);
}

TEST(Clues, RecordsFromTheWrongSenderOrMalformedAreRefused) {
    auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<ClueActionData()> record;
        ActionOrigin origin;
    };
    // A static record has to come from its owner's own client, and even the master may not send it
    // for someone else. A trace record has to come from the master, and even its owner may not
    // send it otherwise: "seeker2" is actor 2 in the third case and is still refused. The
    // remaining cases have a valid sender, so only their content can be the reason.
    const std::vector<Case> cases = {
        {"static from another seeker",
         [] { return ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1"); }, From(2, false)},
        {"static from the master for another owner",
         [] { return ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker2"); }, From(1, true)},
        {"trace from a client that is not master",
         [] { return ClueWorld::Record(ClueMode::Activate, MarkerType::Trace, "seeker2"); }, From(2, false)},
        {"unknown type", [] { return ClueWorld::Record(ClueMode::Activate, MarkerType::Any, "seeker1"); },
         From(1, true)},
        {"empty id",
         [] {
             auto d = ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1");
             // The second marker is still well formed, yet the count below has to be zero: one bad
             // entry refuses the whole record.
             d.MarkerDataList[0].ID = Guid();
             return d;
         },
         From(1, true)},
        {"position not finite",
         [nan] {
             auto d = ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1");
             // The bad value sits in the second marker, so the whole list has to be checked before
             // the first marker is made.
             d.MarkerDataList[1].Position.y = nan;
             return d;
         },
         From(1, true)},
        {"65 markers", [] { return ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1", 65); },
         From(1, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClueWorld w;
        w.clues->OnClueActionReceived(c.record(), c.origin);
        w.Frames(1);
        EXPECT_EQ(w.clues->MarkerCount(), 0u);
        EXPECT_TRUE(w.log.Contains("refused")) << "logged with the sender";
    }

    // A Destroy from anyone but the owner's client leaves the marker.
    ClueWorld w;
    // The refused cases each had a world of their own; this one starts with two accepted markers,
    // so a wrong Destroy has something to remove.
    const auto activate = ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1");
    w.clues->OnClueActionReceived(activate, From(1, true));
    w.Frames(1);
    w.clues->OnClueActionReceived(ClueWorld::DestroyOf(activate), From(3));
    EXPECT_EQ(w.clues->MarkerCount(), 2u);
    EXPECT_TRUE(w.log.Contains("from actor 3 refused"));
    // The sender is the owner's client but not flagged as master, so a Destroy depends on the
    // owner alone.
    w.clues->OnClueActionReceived(ClueWorld::DestroyOf(activate), From(1));
    EXPECT_EQ(w.clues->MarkerCount(), 1u);
}

TEST(Clues, ADestroyBeforeItsMarkersLandStopsThemWhenTheyDo) {
    ClueWorld w;
    // Keeps the creation open until the test completes it, so that the Destroy can arrive in
    // between. The generator refers to it by reference, so it is declared before the controller
    // and outlives it.
    Engine::TaskCompletionSource<Engine::Ref<BaseMarker>> pending;
    auto generator = std::make_unique<Stage::MarkerGenerator>([&](const std::string&) { return pending.GetTask(); });
    ClueController::Environment env;
    env.localPlayerId = [] { return std::string("hider1"); };
    env.localPlayerTeam = [] { return PlayerTeam::Hider; };
    // Accepts any sender, so the outcome depends only on the order of arrival. The broadcast and
    // first seeker callbacks stay unset, which fits only a path that does not need them.
    env.isClientOf = [](const std::string&, const ActionOrigin&) { return true; };
    env.runtime = &w.runtime;
    ClueController clues(std::move(env), std::move(generator));
    const auto activate = ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1", 1);
    clues.OnClueActionReceived(activate, From(1, true));
    clues.OnClueActionReceived(ClueWorld::DestroyOf(activate), From(1));
    auto* object = Engine::GameObject::Create("StaticMarker");
    auto* marker = object->AddComponent<Stage::StaticMarker>();
    const Engine::Ref<BaseMarker> landed(marker);
    pending.TrySetResult(landed);
    w.Frames(2);
    // A zero count alone would also fit a marker that never registered and stayed behind in the
    // scene. The empty reference below shows that the object is really gone.
    EXPECT_EQ(clues.MarkerCount(), 0u);
    EXPECT_FALSE(landed) << "stopped when it registered";
}

TEST(Clues, ACreationThatFailsPartWayDestroysTheCopiesItMade) {
    ClueWorld w;
    // Requests 0 and 1 succeed and the third comes back empty, which leaves two finished markers
    // to clean up.
    w.failAt = 2;
    w.clues->OnClueActionReceived(ClueWorld::Record(ClueMode::Activate, MarkerType::Static, "seeker1", 3),
                                  From(1, true));
    w.Frames(2);
    // The failed request bypasses Track, so only the two finished copies are listed here.
    // ClueStarted stays silent, as an incomplete set never counts as a clue.
    EXPECT_EQ(w.copies.size(), 2u);
    EXPECT_EQ(w.Alive(), 0u);
    EXPECT_EQ(w.clues->MarkerCount(), 0u);
    EXPECT_TRUE(w.started.empty());
}

}  // namespace
