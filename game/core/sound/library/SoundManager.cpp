/*
 * Turns play requests into counted play ids and keeps each sound type within its limit. A request
 * is checked, makes room if its type is full, is started on the player and only then entered in
 * two tables that must agree: the ids per type, oldest first, and the type per id. Apart from a
 * new Init, ids leave the tables through OnSoundEnded, which the player's SoundEnded event calls.
 * Init has to come before the first play, since it supplies both the player and the type tables.
 */
#include "game/core/sound/library/SoundManager.h"

#include <stdexcept>

#include "game/core/sound/library/SoundPlayer.h"
#include "game/core/utilities/SafeInvoke.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Sound {

using ::Korvel::Utilities::SafeInvoke;
using ::Korvel::Utilities::SharedContext;

namespace {
// Owns the run's manager; the registry never owns.
struct SoundManagerSlot {
    std::unique_ptr<SoundManager> manager;
};

const std::vector<int32_t> noPlays;
}  // namespace

SoundManager::~SoundManager() {
    player.reset();  // its destructor unsubscribes from this manager's events
}

// A manager already in the registry wins. Otherwise the runtime's slot supplies one, and a manager
// the slot already holds is registered again with its state intact. Null when no runtime is
// current.
SoundManager* SoundManager::GetManager() {
    if (SoundManager* registered = SharedContext::Get<SoundManager>())
        return registered;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        return nullptr;
    auto& slot = runtime->Extension<SoundManagerSlot>();
    if (!slot.manager)
        slot.manager = std::make_unique<SoundManager>();
    SharedContext::Add<SoundManager>(slot.manager.get());
    return slot.manager.get();
}

void SoundManager::Init(std::unique_ptr<SoundPlayer> newPlayer, std::shared_ptr<const SoundConfig> newConfig,
                        LoadSoundAsset loader) {
    // The old player goes while the old tables still stand, so any ends it raises on the way out
    // can be matched to their types.
    player.reset();
    config = std::move(newConfig);
    InitLookup();
    player = std::move(newPlayer);
    if (player)
        player->SoundEnded.Subscribe(this, &SoundManager::OnSoundEnded);
    loadSoundAsset = std::move(loader);
}

// The tables hold raw pointers into the configuration, so they are rebuilt with it. Group volumes
// and nextPlayID are left alone and carry over.
void SoundManager::InitLookup() {
    groupByGroupID.clear();
    typeByTypeID.clear();
    groupByTypeID.clear();
    playingIDsByTypeID.clear();
    playingTypeIDByPlayID.clear();
    if (!config)
        return;
    for (const SoundGroup* group : config->GetSoundGroups()) {
        if (group == nullptr || group->GroupIDContainer() == nullptr)
            continue;
        groupByGroupID[group->GroupIDContainer()] = group;
        for (const SoundType* type : group->Types()) {
            if (type == nullptr || type->TypeIDContainer() == nullptr)
                continue;
            typeByTypeID[type->TypeIDContainer()] = type;
            groupByTypeID[type->TypeIDContainer()] = group;
            // Creates the empty entry that InternalPlay requires of a configured type.
            playingIDsByTypeID[type->TypeIDContainer()].clear();
        }
    }
}

void SoundManager::SetVolume(const IContainSoundGroupID* groupID, float volume) {
    // An unset group already counts as 1, so setting it to 1 stores nothing.
    if (GetVolume(groupID) == volume)
        return;
    groupVolumeByGroupID[groupID] = volume;
    VolumeChanged.Invoke();
}

float SoundManager::GetVolume(const IContainSoundGroupID* groupID) const {
    auto it = groupVolumeByGroupID.find(groupID);
    return it != groupVolumeByGroupID.end() ? it->second : defaultVolume;
}

const SoundType* SoundManager::GetSoundType(const IContainSoundTypeID* typeID) const {
    auto it = typeByTypeID.find(typeID);
    return it != typeByTypeID.end() ? it->second : nullptr;
}

const SoundGroup* SoundManager::GetSoundGroup(const IContainSoundTypeID* typeID) const {
    auto it = groupByTypeID.find(typeID);
    return it != groupByTypeID.end() ? it->second : nullptr;
}

const std::vector<int32_t>& SoundManager::PlayingIDs(const IContainSoundTypeID* typeID) const {
    auto it = playingIDsByTypeID.find(typeID);
    return it != playingIDsByTypeID.end() ? it->second : noPlays;
}

int32_t SoundManager::Play(const std::shared_ptr<const SoundReference>& sound, bool isLoop, float volumeMultiplier) {
    return SafeInvoke::InvokeWithResult([&] { return InternalPlay(sound, isLoop, nullptr, volumeMultiplier); },
                                        kFailedPlayID);
}

int32_t SoundManager::PlayAt(const std::shared_ptr<const SoundReference>& sound, bool isLoop, SoundSource* source,
                             float volumeMultiplier) {
    return SafeInvoke::InvokeWithResult(
        [&] {
            // InternalPlay takes a null source to mean a 2D play, so it has to be caught here.
            if (source == nullptr)
                throw std::invalid_argument("PlayAt needs a sound source");
            return InternalPlay(sound, isLoop, source, volumeMultiplier);
        },
        kFailedPlayID);
}

int32_t SoundManager::InternalPlay(const std::shared_ptr<const SoundReference>& sound, bool isLoop, SoundSource* source,
                                   float volumeMultiplier) {
    if (!sound)
        throw std::invalid_argument("no sound to play");
    if (!player)
        throw std::logic_error("the sound manager has no player; Init it first");
    const IContainSoundTypeID* typeID = sound->SoundTypeIDContainer();
    const SoundType* type = GetSoundType(typeID);
    auto plays = playingIDsByTypeID.find(typeID);
    if (type == nullptr || plays == playingIDsByTypeID.end())
        throw std::runtime_error("the sound type '" + std::string(typeID ? typeID->GetSoundTypeID() : "(none)") +
                                 "' is not configured");
    // Asked first: a play that cannot start must not cost a playing sound its place.
    player->CheckPlayable(sound, source);
    bool refused = false;
    MakeRoom(plays->second, *type, refused);
    if (refused)
        return kRefusedPlayID;

    // The id is used up only after the player has started the play; if the player throws, nothing
    // is counted and the next play gets this id.
    int32_t playID = nextPlayID;
    // A reference at 0.5 played with 0.8 reaches the player as 0.4; the group volume is not
    // included.
    float multiplier = sound->volumeMultiplier * volumeMultiplier;
    if (source != nullptr)
        player->PlayAt(sound, isLoop, multiplier, playID, source);
    else
        player->Play(sound, isLoop, multiplier, playID);
    // Looked up again: the player's stops may have run end steps that touched the table.
    playingIDsByTypeID[typeID].push_back(playID);
    playingTypeIDByPlayID[playID] = typeID;
    // Ids stay non-negative, so they never meet the refusal and failure values.
    nextPlayID = nextPlayID == std::numeric_limits<int32_t>::max() ? 0 : nextPlayID + 1;
    return playID;
}

// Stops at most one play, which is enough because each request adds one. With a limit of 3 and
// plays 4, 5, 6, StopOldest stops 4 and StopLatest stops 6. The list is never empty past the first
// check, as MaxClips is at least 1.
void SoundManager::MakeRoom(std::vector<int32_t>& plays, const SoundType& type, bool& refused) {
    if (static_cast<int64_t>(plays.size()) < type.MaxClips())
        return;
    int32_t victim;
    switch (type.maxClipMode) {
        case MaxClipMode::DontPlay:
            refused = true;
            return;
        case MaxClipMode::StopLatest:
            victim = plays.back();
            break;
        case MaxClipMode::StopOldest:
            victim = plays.front();
            break;
        default:
            return;
    }
    // Stopped without a fade, because a fading play stays counted until it is silent and the type
    // would still be full.
    player->Stop(victim, false, 0.0f);
    // A play whose voice is gone cannot be stopped through the player; forget it here so the limit holds.
    if (playingTypeIDByPlayID.contains(victim))
        OnSoundEnded(victim);
}

void SoundManager::Stop(int32_t playID, bool isFadeOut, float fadingTime) {
    SafeInvoke::Invoke([&] {
        if (player)
            player->Stop(playID, isFadeOut, fadingTime);
    });
}

void SoundManager::Stop(const IContainSoundTypeID* typeID, bool isFadeOut, float fadingTime) {
    auto it = playingIDsByTypeID.find(typeID);
    if (it == playingIDsByTypeID.end())
        return;
    // Copied, since each stop may erase its id from the live list through OnSoundEnded.
    std::vector<int32_t> plays = it->second;
    for (int32_t playID : plays)
        Stop(playID, isFadeOut, fadingTime);
}

void SoundManager::Stop(const IContainSoundGroupID* groupID, bool isFadeOut, float fadingTime) {
    auto it = groupByGroupID.find(groupID);
    if (it == groupByGroupID.end())
        return;
    for (const SoundType* type : it->second->Types())
        if (type != nullptr)
            Stop(type->TypeIDContainer(), isFadeOut, fadingTime);
}

void SoundManager::StopAll() {
    // Ids are gathered first so that the loop does not walk a table that a listener could rebuild
    // through Init.
    std::vector<const IContainSoundTypeID*> types;
    for (auto& [typeID, type] : typeByTypeID)
        types.push_back(typeID);
    for (const IContainSoundTypeID* typeID : types)
        Stop(typeID, false, 0.0f);
}

void SoundManager::FadeVolume(int32_t playID, float volumeMultiplier, float time, std::function<void()> callback) {
    if (player)
        player->FadeVolume(playID, volumeMultiplier, time, std::move(callback));
}

// Reached from the player's event and from MakeRoom. An id no longer in the table is ignored, so
// an end reported twice raises SoundEnded once.
void SoundManager::OnSoundEnded(int32_t playID) {
    auto it = playingTypeIDByPlayID.find(playID);
    if (it == playingTypeIDByPlayID.end())
        return;
    if (auto plays = playingIDsByTypeID.find(it->second); plays != playingIDsByTypeID.end())
        std::erase(plays->second, playID);
    // Both tables drop the id before listeners are told, so a listener sees the play as uncounted
    // and can start another in its place.
    playingTypeIDByPlayID.erase(it);
    SoundEnded.Invoke(playID);
}

}  // namespace Korvel::Sound
