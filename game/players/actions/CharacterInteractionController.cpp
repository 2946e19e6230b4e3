/*
 * Drives one player's actions through a shared pattern: an entry method sets the state flags and
 * any cool-down, starts a routine in that action's slot, and the routine waits out the configured
 * time before calling ActionComplete. The matching end method then settles model, flags and
 * clocks, stops the slot and raises its event. Guards read those same flags and clocks, so an
 * entry method assumes its guard has already passed and does not test it again. Network decisions
 * taken on the way are queued by Defer and sent by the next UpdateLogic. Init must run first to
 * supply the clock, master test, player lookup and durations, and Dispose shuts the queue and the
 * routines down.
 */
#include "game/players/actions/CharacterInteractionController.h"

#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/ActionConfig.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/rules/HidingObjectController.h"
#include "game/match/rules/TeamController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/animation/CharacterAnimationController.h"
#include "game/players/builder/PlayerTeamHelper.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputController.h"
#include "game/players/model/CharacterModelController.h"
#include "game/players/model/CharacterVfxController.h"
#include "game/players/stats/CharacterStatsTracker.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/stage/boosters/BoosterType.h"
#include "game/stage/controller/StageController.h"
#include "game/stage/environment/DayCycleController.h"
#include "game/match/mode/GameModeEnvironment.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Players {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;

namespace {

GameInput::InputController* Input() {
    return SharedContext::Get<GameInput::InputController>();
}

}  // namespace

// Stopping a live routine goes through playerController, so the player has to be still valid while
// this destructor runs.
CharacterInteractionController::~CharacterInteractionController() {
    Dispose();
}

void CharacterInteractionController::Init(PlayerController* /*player*/,
                                          Gameplay::GameplayController* gameplay) {
    // Clearing the flag lets Defer, Play and UpdateLogic work again, so a disposed controller can
    // be initialised a second time.
    isDisposed = false;
    gameplayController.Reset(gameplay);
    match = MatchLink{};
    if (gameplay != nullptr) {
        // Each closure below keeps its own copy of this Ref and tests Get() on every call, so once
        // the gameplay controller is gone they fall back to a default instead of using a stale
        // pointer.
        Engine::Ref<Gameplay::GameplayController> live(gameplay);
        match.gameTime = [live] {
            // The time stays 0 when there is no gameplay or mode controller, or when
            // TryGetGameTime leaves it untouched.
            float now = 0;
            if (auto* g = live.Get())
                if (auto* modes = g->GetGameModeController())
                    modes->TryGetGameTime(now);
            return now;
        };
        match.isMasterClient = [live] {
            auto* g = live.Get();
            auto* modes = g != nullptr ? g->GetGameModeController() : nullptr;
            // Without a mode controller the client counts as master, so decisions are still made
            // when nobody else could make them.
            return modes == nullptr || modes->IsMasterClient();
        };
        match.findPlayer = [live](const std::string& id) -> PlayerController* {
            auto* g = live.Get();
            auto* group = g != nullptr ? g->GetPlayerGroupController() : nullptr;
            return group != nullptr ? group->GetPlayer(id) : nullptr;
        };
        match.boosters = [live]() -> Booster::BoosterController* {
            auto* g = live.Get();
            return g != nullptr ? g->GetBoosterController() : nullptr;
        };
    }
    // The gameplay controller's data wins; the shared one is only the fallback. With neither, the
    // durations keep the values they had, which are zero on a first Init.
    GameData::GameDataManager* data = gameplay != nullptr ? gameplay->GetGameDataManager() : nullptr;
    if (data == nullptr)
        data = SharedContext::Get<GameData::GameDataManager>();
    if (data != nullptr) {
        const GameData::ActionConfig& config = data->GetActionConfigData();
        catchTimeout = config.CatchTimeout;
        transTimeout = config.TransTimeout;
        boostTimeout = config.BoostTimeout;
        reviveTimeout = config.ReviveTimeout;
        respawnTimeout = config.RespawnTimeout;
        respawnDuration = config.RespawnDuration;
        respawnDelay = config.RespawnDelay;
        transDelay = config.TransDelay;
    }
    // A gameplay controller decides this value alone, even when it returns 0; the game data is
    // asked only without one. Zero or less is then replaced by the default, because Reviving_
    // would otherwise give up on the team change as soon as its animation time is over.
    verifyTimeout = gameplay != nullptr ? gameplay->VerifyPropertyTimeout()
                    : data != nullptr   ? data->GetVerifyPhotonPropertyTimeout()
                                        : 0.0f;
    if (verifyTimeout <= 0)
        verifyTimeout = GameMode::kDefaultVerifyPhotonPropertyTimeout;
    ResetClocks();
    // CanBoost stays false from here until UpdateCurrentBooster has found a booster.
    currentBooster = nullptr;
}

// Caches the booster for CanBoost, StartDelayBooster and Boost, so a team change without this call
// leaves the old team's booster in use. The amount is discarded here because CanBoost asks the
// player for the current count. A player without a team gets no booster.
void CharacterInteractionController::UpdateCurrentBooster() {
    const Team::PlayerTeam team = playerController.CurrentPlayerTeam();
    int amount = 0;
    currentBooster =
        team != Team::PlayerTeam::None ? playerController.GetCurrentBooster(team == Team::PlayerTeam::Seeker, amount)
                                       : nullptr;
}

// Can be called repeatedly: the queue is then empty and every slot holds an empty handle, which
// Stop ignores. Flags other than isRespawning keep their values.
void CharacterInteractionController::Dispose() {
    deferred.clear();
    isRespawning = false;
    ResetClocks();
    for (int slot = 0; slot < SlotCount; ++slot)
        Stop(static_cast<RoutineSlot>(slot));
    isDisposed = true;
}

// Sends are kept in call order. After Dispose they are dropped silently, so callers need no check
// of their own.
void CharacterInteractionController::Defer(std::function<void()> send) {
    if (!isDisposed)
        deferred.push_back(std::move(send));
}

void CharacterInteractionController::UpdateLogic() {
    if (isDisposed || deferred.empty())
        return;
    // The queue is swapped out before anything runs, because a send may call Defer again.
    // Appending to the vector being walked could invalidate the loop; this way the new entry waits
    // for the next UpdateLogic.
    std::vector<std::function<void()>> sending;
    sending.swap(deferred);
    for (auto& send : sending) {
        // A send can lead to Dispose, which clears only the member queue and not this local batch,
        // so the rest of the batch has to be abandoned here.
        if (isDisposed)
            return;
        send();
    }
}

// --- Collaborators ---

float CharacterInteractionController::Now() const {
    return match.gameTime ? match.gameTime() : 0.0f;
}

bool CharacterInteractionController::IsMaster() const {
    return !match.isMasterClient || match.isMasterClient();
}

// The player's own id is answered without the match link, so a lookup of oneself works even when
// no other player can be found.
PlayerController* CharacterInteractionController::FindPlayer(const std::string& playerId) const {
    if (playerId == playerController.PlayerID())
        return &playerController;
    return match.findPlayer ? match.findPlayer(playerId) : nullptr;
}

Gameplay::GameplayController* CharacterInteractionController::Gameplay() const {
    return gameplayController.Get();
}

Booster::BoosterController* CharacterInteractionController::Boosters() const {
    return match.boosters ? match.boosters() : nullptr;
}

// The raw pointer is owned by the equipment preset, so fetch it again after a wait instead of
// keeping it. Null means no preset or no weapon, which callers treat as zero cool-down, delay and
// damage.
const GameData::WeaponData* CharacterInteractionController::EquippedWeapon() const {
    const auto& preset = playerController.EquipmentPreset();
    return preset != nullptr ? preset->Weapon().get() : nullptr;
}

// A slot holds at most one routine: starting an action again first stops its earlier run, so an
// old wait cannot complete the new action. The old run is stopped even if the new one is then
// refused.
void CharacterInteractionController::Play(RoutineSlot slot, Engine::Routine routine) {
    Stop(slot);
    if (isDisposed || playerController.IsDestroyed())
        return;
    if (auto* helper = Utilities::CoroutineHelper::Get())
        routines[slot] = helper->Play(std::move(routine), &playerController);
    else
        routines[slot] = playerController.StartCoroutine(std::move(routine));
}

void CharacterInteractionController::Stop(RoutineSlot slot) {
    // The slot is emptied before the routine is stopped, so a nested or repeated Stop for the same
    // slot finds nothing to do.
    Engine::RoutineHandle handle = std::exchange(routines[slot], Engine::RoutineHandle{});
    if (!handle || playerController.IsDestroyed())
        return;
    if (auto* helper = Utilities::CoroutineHelper::Get())
        helper->Stop(handle, &playerController);
    else
        playerController.StopCoroutine(handle);
}

// --- Guards ---

bool CharacterInteractionController::CanTrans() const {
    // With a transform started at match time 30 and a transDelay of 2, this is false until 32. The
    // "never" value is so low that adding the delay leaves it far below any match time, so the
    // first transform passes.
    return !isDying && !isInteracting && Now() >= currentTransTime + transDelay;
}

bool CharacterInteractionController::CanSelect() const {
    return !isDying;
}

// The cool-down comes from the weapon equipped now, not the one used for the last catch, so a
// change of weapon changes the remaining wait at once.
bool CharacterInteractionController::CanCatch() const {
    if (isDying || isInteracting || !(playerController.IsSeeker() || playerController.IsGhost()))
        return false;
    const GameData::WeaponData* weapon = EquippedWeapon();
    return Now() >= currentCatchingTime + (weapon != nullptr ? weapon->Cooldown : 0.0f);
}

// A missing status controller does not protect a hider: it counts as not immortal.
bool CharacterInteractionController::CanHit() const {
    const StatusController* status = playerController.GetStatusController();
    return !isDying && (status == nullptr || !status->IsImmortal()) && playerController.IsHider();
}

bool CharacterInteractionController::CanDead() const {
    const StatusController* status = playerController.GetStatusController();
    return status != nullptr && status->IsPlayerDead();
}

bool CharacterInteractionController::CanBoost() const {
    if (isDying || isInteracting || currentBooster == nullptr)
        return false;
    // Both conditions are needed: the cool-down has to be over and at least one use left. A use at
    // 50 with a cool-down of 10 blocks boosting until 60, however many uses remain.
    return Now() >= currentBoostingTime + currentBooster->Cooldown && playerController.GetCurrentBoosterAmount() > 0;
}

bool CharacterInteractionController::CanRevive() const {
    return !isDying && !isReviving && playerController.IsGhost();
}

// --- Cool-downs ---

void CharacterInteractionController::ResetClocks() {
    currentTransTime = defaultStartTime;
    currentCatchingTime = defaultStartTime;
    currentBoostingTime = defaultStartTime;
}

void CharacterInteractionController::StartDelayTrans() {
    currentTransTime = Now();
    StartDelayTransAction.Invoke(transDelay);
}

void CharacterInteractionController::StartDelayCatch() {
    currentCatchingTime = Now();
    const GameData::WeaponData* weapon = EquippedWeapon();
    StartDelayCatchAction.Invoke(weapon != nullptr ? weapon->Cooldown : 0.0f);
}

// Must run while currentBooster is still the booster being used, since its cool-down is what
// listeners are told. One use is spent here and the result of that reduction is reported, so
// calling this twice costs two uses.
void CharacterInteractionController::StartDelayBooster() {
    currentBoostingTime = Now();
    StartDelayBoostAction.Invoke(currentBooster != nullptr ? currentBooster->Cooldown : 0.0f);
    BoosterAmountUpdated.Invoke(playerController.ReduceBoosterAmount(1));
}

void CharacterInteractionController::ActionComplete() {
    // Cleared before the state change, so that code run by the change already sees the player as
    // free.
    isInteracting = false;
    if (auto* actions = playerController.ActionStateController())
        actions->ChangeState(static_cast<int>(GameInput::ActionInputType::Ready));
}

// --- Transform ---

void CharacterInteractionController::Trans(bool isHidingObject, bool isStartDelay) {
    isInteracting = true;
    // The old form is read before it is overwritten; only the comparison tells Transforming_
    // whether there is a change to animate. Asking a prop to become a prop plays nothing but still
    // holds the player for transTimeout.
    const bool wasHidingObject = isTransToHidingObject;
    isTransToHidingObject = isHidingObject;
    if (isStartDelay)
        StartDelayTrans();
    Play(Transforming, Transforming_(wasHidingObject != isHidingObject));
    playerController.StatsTracker().TrackHiderTransformCount();
}

Engine::Routine CharacterInteractionController::Transforming_(bool formChanged) {
    if (formChanged)
        if (auto* animation = playerController.AnimationController()) {
            if (isTransToHidingObject)
                animation->PlayTransToObj();
            else
                animation->PlayTransToCharacter();
        }
    co_await Engine::WaitForSeconds{transTimeout};
    ActionComplete();
}

// The visible model is swapped here and not in Trans, so the old form stays on screen while the
// transform animation plays. The flag read is the latest one requested.
void CharacterInteractionController::EndTrans() {
    if (isTransToHidingObject) {
        if (auto* model = playerController.ModelController())
            model->ShowHidingObject();
    } else {
        playerController.ShowCharacter();
    }
    Stop(Transforming);
    TransCompleted.Invoke();
}

// --- Select ---

void CharacterInteractionController::SelectHidingObject(const std::string& hidingObjectId, bool isAutoSelect) {
    const bool isOwner = playerController.IsLocalPlayer();
    auto* gameplay = Gameplay();
    auto* choices = gameplay != nullptr ? gameplay->GetHidingObjectController() : nullptr;
    std::shared_ptr<const GameData::HidingObjectData> data;
    // The owner's pick is registered with the hiding object controller, while the other clients
    // only look up the data to load the same model. An unknown id or a missing controller leaves
    // data null; the error is logged and the rest of the method still runs.
    if (choices != nullptr)
        data = isOwner ? choices->SelectHidingObject(hidingObjectId, isAutoSelect)
                       : choices->GetHidingObjectData(hidingObjectId);
    if (data != nullptr) {
        if (auto* model = playerController.ModelController())
            model->LoadHidingObject(data->HidingObjectPrefabName());
    } else {
        DebugLogHelper::LogError(DebugLogHelper::Format(
            "CharacterInteractionController", "SelectHidingObject",
            "player '" + playerController.PlayerID() + "' picked '" + hidingObjectId + "', which is no hiding object"));
    }
    // Forgets the last transform, so the one requested below is not held back by transDelay.
    currentTransTime = defaultStartTime;
    // Only the owner asks for the transform; if every client did, the same request would go out
    // once per client.
    if (isOwner)
        Defer([id = playerController.PlayerID()] {
            if (auto* input = Input())
                input->Trans(id, false, false);
        });
    playerController.StatsTracker().TrackHiderObjectSelect(hidingObjectId);
}

void CharacterInteractionController::EndSelection() {
    SelectCompleted.Invoke();
}

// --- Catch ---

void CharacterInteractionController::Catch() {
    isInteracting = true;
    StartDelayCatch();
    auto* collision = playerController.CollisionController();
    if (collision != nullptr)
        collision->ActivateHitbox();
    // A hit box that never comes alive must not hold the catcher for good: it would have come within the
    // weapon's delay.
    const GameData::WeaponData* weapon = EquippedWeapon();
    // With a weapon delay of 0.3 and a catchTimeout of 1.0 both routines wait at most 1.3 seconds
    // for the hit box.
    const float hitboxWait = (weapon != nullptr ? weapon->Delay : 0.0f) + catchTimeout;
    Play(Catching, Catching_(hitboxWait));
    // Verification has its own slot because it may have to outlast the catch: EndCatch stops only
    // Catching, and hits made late in the swing are still checked.
    Play(Verifying, Verifying_(hitboxWait));
    playerController.StatsTracker().TrackSeekerCatchCount();
}

Engine::Routine CharacterInteractionController::Catching_(float hitboxWait) {
    const float start = Engine::Time::time();
    if (auto* animation = playerController.AnimationController())
        animation->PlayCatch();
    auto* self = this;
    auto live = [self] {
        auto* collision = self->playerController.CollisionController();
        return collision != nullptr && collision->HaveHitboxInList();
    };
    // Measured from the start of the routine, before the animation call, so the wait and the rest
    // below share one origin.
    const float deadline = start + hitboxWait;
    co_await Engine::WaitUntil{[live, deadline] { return live() || Engine::Time::time() >= deadline; }};
    if (!live())
        DebugLogHelper::LogWarning(DebugLogHelper::Format(
            "CharacterInteractionController", "Catch",
            "player '" + playerController.PlayerID() + "': the weapon's hit box never came alive; the catch ends"));
    // Only the unused part of catchTimeout is waited. With a timeout of 1.0 and a hit box alive
    // after 0.4, 0.6 remains; one that came after 1.2 leaves nothing, and the catch completes at
    // once.
    const float rest = catchTimeout - (Engine::Time::time() - start);
    if (rest > 0)
        co_await Engine::WaitForSeconds{rest};
    ActionComplete();
}

// Runs on every client and reads master status every frame, so a client that becomes master during the swing
// verifies its remainder; a client that is not master holds nothing it could report later.
Engine::Routine CharacterInteractionController::Verifying_(float hitboxWait) {
    auto* self = this;
    // The collision controller is fetched again after every suspension, since it may have gone in
    // the meantime; a null ends the verification quietly.
    auto collision = [self] { return self->playerController.CollisionController(); };
    const float deadline = Engine::Time::time() + hitboxWait;
    // First phase: wait for the hit box to come alive. That test precedes the deadline test, so a
    // hit box appearing on the very last frame still counts.
    while (true) {
        auto* box = collision();
        if (box == nullptr)
            co_return;
        if (box->HaveHitboxInList())
            break;
        if (!IsMaster())
            box->ClearAllHiderInHitbox();
        if (Engine::Time::time() >= deadline) {
            box->ClearAllHiderInHitbox();
            co_return;
        }
        co_await Engine::NextFrame{};
    }
    // Second phase: runs while the hit box is alive or hiders are still recorded, so contacts left
    // over from its final frame are validated before the loop ends.
    while (true) {
        auto* box = collision();
        if (box == nullptr)
            co_return;
        if (!box->HaveHitboxInList() && !box->HaveHiderInHitbox())
            break;
        if (IsMaster()) {
            std::vector<std::string> hiders;
            if (box->TryGetHidersInHitbox(hiders))
                ValidateCatching(hiders);
        } else {
            box->ClearAllHiderInHitbox();
        }
        co_await Engine::NextFrame{};
    }
    if (auto* box = collision())
        box->ClearAllHiderInHitbox();
}

// Ids without a player and players that cannot be hit at this moment are skipped one by one,
// without holding up the rest; an empty list does nothing.
void CharacterInteractionController::ValidateCatching(const std::vector<std::string>& hiderIds) {
    if (!IsMaster())
        return;
    auto* input = Input();
    if (input == nullptr)
        return;
    for (const std::string& id : hiderIds) {
        PlayerController* hider = FindPlayer(id);
        // Sent at once and not through Defer: the verification routine calls this from its own
        // frame, not while a record is being applied, so there is no causing record to overtake.
        if (hider != nullptr && hider->IsHitAble())
            input->Hit(id, playerController.PlayerID());
    }
}

// The flag is cleared here as well because the state can be left before Catching_ reaches
// ActionComplete, and stopping that routine means it never will.
void CharacterInteractionController::EndCatch() {
    isInteracting = false;
    Stop(Catching);
    CatchCompleted.Invoke();
}

// --- Hit ---

void CharacterInteractionController::Hit(const std::string& killerId) {
    PlayerController* killer = FindPlayer(killerId);
    if (killer == nullptr) {
        DebugLogHelper::LogWarning(DebugLogHelper::Format(
            "CharacterInteractionController", "Hit",
            "player '" + playerController.PlayerID() + "' hit by '" + killerId + "', who is no player: no damage"));
        ActionComplete();
        return;
    }
    // Started before ValidateHitting, which may complete the action and so leave the state;
    // started afterwards, the routine would run in a slot that had already been ended.
    Play(Hitting, Hitting_(killer->EquipmentPreset()));
    ValidateHitting(killerId);
    // The killer is looked up again because applying the hit may have changed who is present. The
    // success counts for any hit by a known player, including one absorbed by a second wind.
    if (PlayerController* still = FindPlayer(killerId))
        still->StatsTracker().TrackSeekerCatchSuccessCount();
}

// The preset is taken as a shared pointer by value, so the weapon and its sound stay alive for the
// routine even if the killer leaves or changes equipment.
Engine::Routine CharacterInteractionController::Hitting_(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    if (auto* vfx = playerController.VfxController())
        vfx->SetKillerEquipment(preset);
    const GameData::WeaponData* weapon = preset != nullptr ? preset->Weapon().get() : nullptr;
    if (weapon != nullptr && weapon->SfxHit != nullptr)
        Sound::SoundPlayerHelper::Play(weapon->SfxHit);
    co_await Engine::NextFrame{};
}

// Has three outcomes: a second wind absorbs the hit, the player survives and returns to Ready, or
// the player dies and stays locked until Dead runs. Every client works out the outcome, but only
// the master queues what follows from it.
void CharacterInteractionController::ValidateHitting(const std::string& killerId) {
    int amount = 0;
    auto booster =
        playerController.GetCurrentBooster(playerController.CurrentPlayerTeam() == Team::PlayerTeam::Seeker, amount);
    StatusController* status = playerController.GetStatusController();
    if (booster != nullptr && playerController.IsBoostAble() && playerController.IsActivated() &&
        booster->Type == &Booster::BoosterType::SecondWind) {
        // Immortality is set on every client right away, so CanHit already refuses further hits
        // before the master's booster record arrives. No hit points are taken on this path.
        if (status != nullptr)
            status->SetImmortal(true);
        if (IsMaster())
            Defer([this, id = playerController.PlayerID(), boosterId = booster->ID] {
                if (auto* boosters = Boosters())
                    boosters->InputBooster(id, boosterId);
            });
        return;
    }
    PlayerController* killer = FindPlayer(killerId);
    const auto& preset = killer != nullptr ? killer->EquipmentPreset() : nullptr;
    const GameData::WeaponData* weapon = preset != nullptr ? preset->Weapon().get() : nullptr;
    // Damage is handed over negated: a weapon with 40 damage passes -40, and a missing killer,
    // preset or weapon passes zero.
    if (status != nullptr)
        status->SetPlayerHP(-(weapon != nullptr ? weapon->Damage : 0.0f));
    // Without a status controller nobody can be found dead, so such a player counts as having
    // survived.
    if (status == nullptr || !status->IsPlayerDead()) {
        ActionComplete();
        return;
    }
    const bool master = IsMaster();
    if (killer != nullptr && killer->IsRevivAble()) {
        isInteracting = true;
        // Queued ahead of the death below, and the queue keeps its order, so the killer's revival
        // goes out before the victim's death.
        if (master)
            Defer([killerId] {
                if (auto* input = Input())
                    input->Revive(killerId);
            });
    }
    // Keeps the dying player from starting another action in the gap until the Dead record is
    // applied, which clears the flag again.
    isInteracting = true;
    if (master)
        Defer([id = playerController.PlayerID(), killerId] {
            if (auto* input = Input())
                input->Dead(id, killerId);
        });
}

void CharacterInteractionController::EndHit() {
    Stop(Hitting);
    HitCompleted.Invoke();
}

// --- Dead ---

void CharacterInteractionController::Dead(const std::string& killerId) {
    // From here the guards for transforming, selecting, catching, being hit, boosting and reviving
    // all refuse; CanRespawn is the one this flag opens. It stays set until EndRespawn.
    isDying = true;
    isInteracting = false;
    if (playerController.IsLocalPlayer())
        if (auto* gameplay = Gameplay())
            if (auto* choices = gameplay->GetHidingObjectController())
                choices->EndSelection();
    PlayerController* killer = FindPlayer(killerId);
    if (killer == nullptr)
        DebugLogHelper::LogWarning(DebugLogHelper::Format(
            "CharacterInteractionController", "Dead",
            "player '" + playerController.PlayerID() + "' killed by '" + killerId + "', who is no player"));
    // Unlike Hit, an unknown killer does not cancel anything: the death goes ahead with a null
    // preset.
    Play(Dying, Dying_(killer != nullptr ? killer->EquipmentPreset() : nullptr));
    if (IsMaster())
        Defer([id = playerController.PlayerID()] {
            if (auto* input = Input())
                input->Respawn(id);
        });
}

Engine::Routine CharacterInteractionController::Dying_(std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    if (auto* animation = playerController.AnimationController())
        animation->PlayDead(preset);
    co_await Engine::NextFrame{};
}

void CharacterInteractionController::EndDead() {
    // The team change is queued when the death state is left, after Dead has queued the respawn.
    // The queue is a member that Dispose empties, so a pending send holding this is dropped with
    // the controller.
    if (IsMaster())
        Defer([this] { SwitchPlayerTeam(playerController.PlayerID(), Team::PlayerTeam::None); });
    Stop(Dying);
    DeadCompleted.Invoke();
}

// --- Respawn ---

void CharacterInteractionController::Respawn() {
    // A player who died as a prop comes back as a character, so the next Trans compares against
    // the right form.
    isTransToHidingObject = false;
    if (playerController.IsLocalPlayer()) {
        auto* teams = playerController.TeamController();
        // The last surviving hider gets no respawn countdown event; without a team controller the
        // event is raised. The respawn routine below starts in either case.
        if (teams == nullptr || !teams->IsLastSurviveHider(playerController.PlayerID()))
            StartRespawnPlayer.Invoke(respawnDuration, respawnDelay);
    }
    Play(Respawning, Respawning_());
}

Engine::Routine CharacterInteractionController::Respawning_() {
    isRespawning = true;
    // With a duration of 3 and a delay of 2, the animation, ghost sign and day cycle view change
    // after 5 seconds, and the player is released respawnTimeout later.
    co_await Engine::WaitForSeconds{respawnDuration + respawnDelay};
    if (auto* animation = playerController.AnimationController())
        animation->PlayRespawn();
    if (auto* model = playerController.ModelController())
        model->ShowGhostSign(playerController.IsGhost());
    SwitchCycle();
    co_await Engine::WaitForSeconds{respawnTimeout};
    // isRespawning is still set during this call, so an EndRespawn reached through the state
    // change sees a respawn in progress.
    ActionComplete();
    isRespawning = false;
}

void CharacterInteractionController::EndRespawn() {
    isDying = false;
    if (auto* status = playerController.GetStatusController())
        status->ResetPlayerHP();
    playerController.ShowCharacter();
    ResetClocks();
    // Still set if the state is left before Respawning_ reaches its last line, including through
    // its own ActionComplete. The ghost view is then forced instead of derived from the team; it
    // has to happen before the flag is cleared below.
    if (isRespawning)
        SwitchCycle(Team::PlayerRole::Ghost);
    Stop(Respawning);
    isRespawning = false;
    RespawnCompleted.Invoke();
}

// --- Boost ---

void CharacterInteractionController::Boost(const std::string& /*boosterId*/, const Utilities::Guid& actionId) {
    isInteracting = true;
    StartDelayBooster();
    if (auto* boosters = Boosters())
        boosters->ActivateBooster(actionId, &playerController, currentBooster);
    const bool isPassive = currentBooster != nullptr && currentBooster->Type != nullptr && currentBooster->Type->IsPassive();
    Play(Boosting, Boosting_(isPassive));
    playerController.StatsTracker().TrackBoosterCount();
}

Engine::Routine CharacterInteractionController::Boosting_(bool isPassive) {
    // A passive booster plays no animation but holds the player for the same boostTimeout.
    if (!isPassive)
        if (auto* animation = playerController.AnimationController())
            animation->PlayBoost();
    co_await Engine::WaitForSeconds{boostTimeout};
    ActionComplete();
}

void CharacterInteractionController::EndBoost() {
    Stop(Boosting);
    BoostCompleted.Invoke();
}

// --- Revive ---

void CharacterInteractionController::Revive() {
    isInteracting = true;
    isTransToHidingObject = false;
    // Makes CanRevive refuse a second revival while this one runs; EndRevive clears it.
    isReviving = true;
    if (IsMaster())
        Defer([this] { SwitchPlayerTeam(playerController.PlayerID(), Team::PlayerTeam::Hider); });
    Play(Reviving, Reviving_());
}

Engine::Routine CharacterInteractionController::Reviving_() {
    if (auto* animation = playerController.AnimationController())
        animation->PlayRevive();
    co_await Engine::WaitForSeconds{reviveTimeout};
    // The team change comes from the master; one that never arrives must not hold the player for good.
    const float deadline = Engine::Time::time() + verifyTimeout;
    auto* self = this;
    // Ends at once if the team changed during the animation. With a reviveTimeout of 2 and a
    // verifyTimeout of 5, the player is released after 7 seconds at the latest.
    co_await Engine::WaitUntil{
        [self, deadline] { return self->playerController.IsHider() || Engine::Time::time() >= deadline; }};
    if (!playerController.IsHider())
        DebugLogHelper::LogWarning(DebugLogHelper::Format(
            "CharacterInteractionController", "Revive",
            "player '" + playerController.PlayerID() + "': the hider team never arrived; the revival ends"));
    ActionComplete();
}

// Ghost sign and day cycle view follow the team held at this moment, so after a team change that
// never arrived the player still shows as a ghost. The clocks are reset so that cool-downs from
// before the revival do not carry over.
void CharacterInteractionController::EndRevive() {
    isReviving = false;
    if (auto* model = playerController.ModelController())
        model->ShowGhostSign(playerController.IsGhost());
    SwitchCycle();
    ResetClocks();
    Stop(Reviving);
    ReviveCompleted.Invoke();
}

// --- Day cycle and teams ---

void CharacterInteractionController::SwitchCycle() {
    SwitchCycle(Character::PlayerTeamHelper::GetPlayerRole(playerController.CurrentPlayerTeam(), playerController.IsGhost()));
}

void CharacterInteractionController::SwitchCycle(Team::PlayerRole role) {
    // Any missing link in the chain makes this a no-op. The cycle's current state is passed back
    // unchanged, so the time of day stays and only the role's view of it is refreshed.
    auto* gameplay = Gameplay();
    auto* stage = gameplay != nullptr ? gameplay->GetStageController() : nullptr;
    auto* cycle = stage != nullptr ? stage->GetDayCycleController() : nullptr;
    if (cycle != nullptr)
        cycle->UpdateCycle(cycle->CurrentState(), playerController.IsLocalPlayer(), role);
}

void CharacterInteractionController::SwitchPlayerTeam(const std::string& playerId, Team::PlayerTeam newTeam) {
    // Tested again because the call is usually queued: a client that was master when it decided
    // may have lost that role by the time the send runs, and the change is then dropped.
    if (!IsMaster())
        return;
    auto* teams = playerController.TeamController();
    if (teams == nullptr)
        return;
    if (newTeam != Team::PlayerTeam::None)
        teams->SetPlayerTeam(playerId, newTeam);
    else
        teams->SwitchPlayerTeam(playerId);
}

}  // namespace Korvel::Hushling::Players
