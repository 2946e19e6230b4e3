/*
 * Runs the sound manager with its engine player against silent clips of known length and checks
 * which plays are counted, what their voices do and what is reported back. Library builds the
 * configuration and installs the player, tests start plays through the manager or through a source
 * component, and the results are read from the lists of playing ids and from the player's voices.
 * Time moves in the steps given to Frame and Frames, so fades and natural ends need frames, while
 * limits, plain stops and volume changes are checked straight after the call. Each Library starts
 * its ids at 0, which is why exact ids can be expected.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "GameSoundTestSupport.h"
#include "game/core/sound/library/EngineSoundSource.h"

using namespace GameSoundTest;
namespace Engine = Korvel::Engine;
using Ks::MaxClipMode;
using Ks::SoundManager;

namespace {
// A configuration in code: the SFX group holds UI (limit and mode per test) and Effect (room for many); BGM holds
// Music. Clips are silent and of known length.
struct Library : World {
    std::shared_ptr<Hs::GameSoundConfig> config = std::make_shared<Hs::GameSoundConfig>();
    SoundManager* manager = nullptr;

    // The type and group objects are copied into the lists that hold them, so every field has to
    // be set before its list is assigned. A later change to ui or sfx would not reach the
    // configuration.
    Library(int32_t uiLimit = 3, MaxClipMode uiMode = MaxClipMode::StopOldest) {
        Hs::GameEngineSoundGroup sfx;
        sfx.groupID = &Hs::GameSoundGroupID::SoundFX;
        Hs::GameEngineSoundType ui;
        ui.type = &Hs::GameSoundTypeID::UI;
        ui.maxClip = uiLimit;
        ui.maxClipMode = uiMode;
        Hs::GameEngineSoundType effect;
        effect.type = &Hs::GameSoundTypeID::Effect;
        // Far above what a test here starts, so an effect play is not stopped or refused for lack
        // of room and serves as a plain id consumer.
        effect.maxClip = 100;
        sfx.types = {ui, effect};
        Hs::GameEngineSoundGroup bgm;
        bgm.groupID = &Hs::GameSoundGroupID::Music;
        Hs::GameEngineSoundType music;
        music.type = &Hs::GameSoundTypeID::Music;
        bgm.types = {music};
        config->groups = {sfx, bgm};
        manager = SoundManager::GetManager();
        // The player refers back to the manager, and its ownership moves into it. Player()
        // therefore has to ask the manager for it.
        manager->Init(std::make_unique<Ks::EngineSoundPlayer>(*manager), config, nullptr);
    }
    // Relies on the constructor having installed an EngineSoundPlayer. With another kind of player
    // the cast would give null and the dereference would be undefined.
    Ks::EngineSoundPlayer& Player() const { return *dynamic_cast<Ks::EngineSoundPlayer*>(manager->Player()); }
    // The clip has one channel at 22050 samples per second, and the sample count is cut to a whole
    // number: 0.1 s gives 2205 samples, 0.05 s gives 1102.
    static std::shared_ptr<const Hs::GameEngineSoundReference> Sound(const Hs::GameSoundTypeID* type,
                                                                     double seconds = 1.0, float multiplier = 1.0f) {
        auto sound = std::make_shared<Hs::GameEngineSoundReference>();
        sound->soundTypeID = type;
        sound->volumeMultiplier = multiplier;
        sound->SetClip(
            Korvel::Platform::Audio::AudioClip::Create("tone", static_cast<int64_t>(seconds * 22050), 1, 22050));
        return sound;
    }
    int32_t PlayUI() { return manager->Play(Sound(&Hs::GameSoundTypeID::UI), false); }
    int32_t PlayEffect() { return manager->Play(Sound(&Hs::GameSoundTypeID::Effect), false); }
    // Ids stand in the order the plays started, oldest first, which the expected lists below
    // depend on.
    const std::vector<int32_t>& UIPlays() const { return manager->PlayingIDs(&Hs::GameSoundTypeID::UI); }
};
}  // namespace

// Zero and negative limits act as a limit of one, neither as silence nor as no limit. The second
// play starts and pushes out the first, as StopOldest asks.
TEST(SoundLibrary, ALimitBelowTwoAllowsOnePlayAtATime) {
    for (int32_t limit : {0, 1, -3}) {
        Library lib(limit, MaxClipMode::StopOldest);
        int32_t first = lib.PlayUI();
        int32_t second = lib.PlayUI();
        EXPECT_EQ(lib.UIPlays(), (std::vector<int32_t>{second})) << "limit " << limit;
        EXPECT_FALSE(lib.manager->IsCounted(first)) << "limit " << limit;
    }
}

TEST(SoundLibrary, AFullTypeStopsItsOldestOrLatestPlayOrRefusesTheNewOne) {
    struct Case {
        MaxClipMode mode;
        std::vector<int32_t> after;
        int32_t result;
    };
    // The type is full with 4, 7 and 9 when one more UI play comes. StopOldest drops 4, StopLatest
    // drops 9, and both append the new id 10; DontPlay leaves the list alone.
    const Case cases[] = {
        {MaxClipMode::StopOldest, {7, 9, 10}, 10},
        {MaxClipMode::StopLatest, {4, 7, 10}, 10},
        {MaxClipMode::DontPlay, {4, 7, 9}, SoundManager::kRefusedPlayID},
    };
    for (const Case& c : cases) {
        Library lib(3, c.mode);
        std::vector<int32_t> ui;
        // Ids are shared by all types, so the effect plays in between leave gaps in the UI ids.
        // With gaps, an id cannot be mistaken for a position in the list. The cast to void gives
        // both branches of the conditional the same type.
        for (int32_t i = 0; i < 10; ++i)
            (i == 4 || i == 7 || i == 9) ? ui.push_back(lib.PlayUI()) : void(lib.PlayEffect());
        ASSERT_EQ(ui, (std::vector<int32_t>{4, 7, 9}));
        EXPECT_EQ(lib.PlayUI(), c.result);
        EXPECT_EQ(lib.UIPlays(), c.after) << static_cast<int>(c.mode);
        EXPECT_EQ(lib.PlayEffect(), c.result == SoundManager::kRefusedPlayID ? 10 : 11)
            << "a refusal uses no id; the next accepted play takes the next free one";
    }
}

// Covers three causes of failure: a type that no configured group holds, a sound without a clip,
// and no sound at all. They share one result, and none of them uses up an id.
TEST(SoundLibrary, AFailedPlayGivesAValueNoRealPlayCanHave) {
    Library lib;
    int32_t unconfigured = lib.manager->Play(Library::Sound(&Hs::GameSoundTypeID::CharacterAction), false);
    auto noClip = std::make_shared<Hs::GameEngineSoundReference>();
    noClip->soundTypeID = &Hs::GameSoundTypeID::UI;
    int32_t silent = lib.manager->Play(noClip, false);
    int32_t none = lib.manager->Play(nullptr, false);
    for (int32_t failed : {unconfigured, silent, none}) {
        EXPECT_EQ(failed, SoundManager::kFailedPlayID);
        EXPECT_FALSE(SoundManager::IsPlayID(failed));
    }
    EXPECT_TRUE(lib.UIPlays().empty()) << "a play the player could not start is not counted";
    EXPECT_EQ(lib.PlayUI(), 0) << "the first accepted play of the run still gets 0";
}

// Room may be made only once the new play is known to start. If the manager stopped the old play
// first, a failed start would leave the type silent, which a limit of one makes visible in both
// stopping modes.
TEST(SoundLibrary, AFullTypeKeepsItsPlaysWhenTheNewPlayCannotStart) {
    for (MaxClipMode mode : {MaxClipMode::StopOldest, MaxClipMode::StopLatest}) {
        Library lib(1, mode);
        int32_t playing = lib.PlayUI();
        auto noClip = std::make_shared<Hs::GameEngineSoundReference>();
        noClip->soundTypeID = &Hs::GameSoundTypeID::UI;
        EXPECT_EQ(lib.manager->Play(noClip, false), SoundManager::kFailedPlayID);
        // The second way to fail: the sound itself is fine, but the source it should play at has
        // already been destroyed.
        Engine::GameObject* emitter = Engine::GameObject::Create("Emitter");
        auto* gone = emitter->AddComponent<Ks::EngineSoundSource>();
        Engine::Object::Destroy(emitter);
        EXPECT_EQ(lib.manager->PlayAt(Library::Sound(&Hs::GameSoundTypeID::UI), false, gone),
                  SoundManager::kFailedPlayID);
        EXPECT_EQ(lib.UIPlays(), (std::vector<int32_t>{playing})) << static_cast<int>(mode);
        ASSERT_NE(lib.Player().VoiceOf(playing), nullptr);
        EXPECT_TRUE(lib.Player().VoiceOf(playing)->isPlaying()) << static_cast<int>(mode);
    }
}

// A voice's volume is its sound's multiplier times the volume of its group, so the effect ends at
// 0.5 * 0.4 = 0.2 while the music, in the other group, stays at 1.
TEST(SoundLibrary, GroupVolumesScaleEveryVoiceAndAnUnchangedValueRaisesNothing) {
    Library lib;
    int changes = 0;
    auto connection = lib.manager->VolumeChanged.Connect([&] { ++changes; });
    int32_t effect = lib.manager->Play(Library::Sound(&Hs::GameSoundTypeID::Effect, 1.0, 0.5f), false);
    int32_t music = lib.manager->Play(Library::Sound(&Hs::GameSoundTypeID::Music), true);
    // Groups start at full volume, so this sets the value already held and must not raise
    // VolumeChanged.
    lib.manager->SetVolume(&Hs::GameSoundGroupID::SoundFX, 1.0f);
    EXPECT_EQ(changes, 0);
    lib.manager->SetVolume(&Hs::GameSoundGroupID::SoundFX, 0.4f);
    EXPECT_EQ(changes, 1);
    EXPECT_FLOAT_EQ(lib.Player().VoiceOf(effect)->volume(), 0.2f);
    EXPECT_FLOAT_EQ(lib.Player().VoiceOf(music)->volume(), 1.0f);
    lib.manager->SetVolume(&Hs::GameSoundGroupID::Music, 0.0f);
    EXPECT_FLOAT_EQ(lib.Player().VoiceOf(music)->volume(), 0.0f) << "a running play follows its group at once";
    EXPECT_FLOAT_EQ(lib.Player().VoiceOf(effect)->volume(), 0.2f);
}

TEST(SoundLibrary, FadesBlendLinearlyEndExactlyAndAZeroFadeCallsBackAtOnce) {
    Library lib;
    // Five seconds outlast the 2.5 s of frames below, so the clip cannot end in the middle of the
    // fade.
    int32_t play = lib.manager->Play(Library::Sound(&Hs::GameSoundTypeID::Effect, 5.0), false);
    bool done = false;
    lib.manager->FadeVolume(play, 0.5f, 2.0f, [&] { done = true; });
    // One second of a two-second fade from 1 to 0.5 is halfway, 0.75. A frame moves the value by
    // 0.0625, so the tolerance of 0.04 does not hide a fade that is a whole frame off.
    lib.Frames(4, 0.25);
    EXPECT_NEAR(lib.Player().VolumeMultiplierOf(play), 0.75f, 0.04f);
    EXPECT_FALSE(done);
    // These frames run to 2.5 s, past the end of the fade. Without a clamp the line would go on to
    // 0.375; the value has to stop at exactly 0.5.
    lib.Frames(6, 0.25);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(lib.Player().VolumeMultiplierOf(play), 0.5f);
    EXPECT_FLOAT_EQ(lib.Player().VoiceOf(play)->volume(), 0.5f);

    bool instant = false;
    // No frame runs before the checks, so both the callback and the new volume must come from
    // within this call.
    lib.manager->FadeVolume(play, 0.1f, 0.0f, [&] { instant = true; });
    EXPECT_TRUE(instant);
    EXPECT_FLOAT_EQ(lib.Player().VolumeMultiplierOf(play), 0.1f);
}

TEST(SoundLibrary, AFadingStopKeepsThePlayCountedUntilItEndsAndAPlainStopCutsItShort) {
    Library lib;
    int32_t fading = lib.PlayUI();
    lib.manager->Stop(fading, true, 1.0f);
    // Half a second into a one-second fade the play still sounds, so it still takes up room in its
    // type.
    lib.Frames(2, 0.25);
    EXPECT_TRUE(lib.manager->IsCounted(fading));
    EXPECT_TRUE(lib.Player().IsFading(fading));
    lib.Frames(4, 0.25);
    EXPECT_FALSE(lib.manager->IsCounted(fading)) << "the fade ended and stopped the play";

    int32_t cut = lib.PlayUI();
    std::vector<int32_t> ended;
    // Connected after the first play has ended, so the list can hold only reports about the second
    // one.
    auto connection = lib.manager->SoundEnded.Connect([&](int32_t id) { ended.push_back(id); });
    lib.manager->Stop(cut, true, 1.0f);
    lib.Frame(0.25);
    // The plain stop has to cancel the running fade too. It takes effect in the call, without
    // waiting for a frame.
    lib.manager->Stop(cut, false, 0.0f);
    EXPECT_FALSE(lib.manager->IsCounted(cut));
    EXPECT_FALSE(lib.Player().IsFading(cut));
    // Runs well past the 0.75 s the fade had left. A fade that survived would stop the play again
    // and put a second entry in the list.
    lib.Frames(6, 0.25);
    EXPECT_EQ(ended, (std::vector<int32_t>{cut})) << "ended once, the stopped fade never fires";
}

TEST(SoundLibrary, PitchRanges) {
    struct Case {
        float minPitch, maxPitch;
    };
    Library lib;
    // A range of 0 to 0 gives the normal pitch 1, not a pitch of 0, and a range of 1 to 1 gives
    // exactly 1 with no rounding.
    for (Case c : {Case{0, 0}, Case{1, 1}}) {
        Hs::GameEngineSoundType type;
        type.minPitch = c.minPitch;
        type.maxPitch = c.maxPitch;
        EXPECT_EQ(type.GetRandomPitch(), 1.0f);
    }
    Hs::GameEngineSoundType ranged;
    ranged.minPitch = 0.9f;
    ranged.maxPitch = 1.1f;
    bool varied = false;
    for (int i = 0; i < 50; ++i) {
        float pitch = ranged.GetRandomPitch();
        EXPECT_GE(pitch, 0.9f);
        EXPECT_LE(pitch, 1.1f);
        // Staying inside the bounds is not enough, as a constant 1 would pass too. At least one of
        // the 50 draws has to differ from 1.
        varied |= pitch != 1.0f;
    }
    EXPECT_TRUE(varied);
}

TEST(SoundLibrary, ANaturalEndIsReportedTheNextFrameAndItsVoiceIsReused) {
    Library lib;
    std::vector<int32_t> ended;
    auto connection = lib.manager->SoundEnded.Connect([&](int32_t id) { ended.push_back(id); });
    int32_t play = lib.manager->Play(Library::Sound(&Hs::GameSoundTypeID::UI, 0.1), false);
    // Looked up while the play still runs, so that the voice can be compared with that of the next
    // play.
    Korvel::Platform::Audio::AudioSource* voice = lib.Player().VoiceOf(play);
    lib.Frame(0.05);
    EXPECT_TRUE(ended.empty());
    lib.Frame(0.05);  // the voice went silent in this frame's audio step; the checker saw it in its update
    EXPECT_EQ(ended, (std::vector<int32_t>{play}));
    EXPECT_TRUE(lib.UIPlays().empty());
    EXPECT_EQ(lib.Player().IdleVoiceCount(), 1u);
    int32_t next = lib.PlayUI();
    EXPECT_EQ(lib.Player().VoiceOf(next), voice) << "a warm queue makes no new voice";
}

TEST(SoundLibrary, AVoiceDestroyedWhilePlayingStopsCountingAgainstItsType) {
    // With a limit of one and DontPlay, a play that stayed counted after its voice was gone would
    // block the type for good, and the last check would get a refusal.
    Library lib(1, MaxClipMode::DontPlay);
    Engine::GameObject* emitter = Engine::GameObject::Create("Emitter");
    auto* source = emitter->AddComponent<Ks::EngineSoundSource>();
    std::vector<int32_t> ended;
    auto connection = lib.manager->SoundEnded.Connect([&](int32_t id) { ended.push_back(id); });
    // The ten-second clip cannot end by itself in the frames below, so the reported end can come
    // only from the destroyed voice.
    int32_t play = source->Play(Library::Sound(&Hs::GameSoundTypeID::UI, 10.0), true);
    ASSERT_TRUE(SoundManager::IsPlayID(play));
    EXPECT_EQ(source->PlayingSounds().count(play), 1u);
    EXPECT_FLOAT_EQ(lib.Player().VoiceOf(play)->spatialBlend(), 1.0f);
    EXPECT_EQ(lib.Player().VoiceOf(play)->gameObject(), emitter) << "3D plays use the source's own voices";
    EXPECT_EQ(lib.PlayUI(), SoundManager::kRefusedPlayID);

    Engine::Object::Destroy(emitter);  // without stopAllOnDestroy: its voice goes while it plays
    lib.Frames(2);
    EXPECT_TRUE(lib.Logged("Sound in sources is null, this should be handled"));
    EXPECT_EQ(ended, (std::vector<int32_t>{play}));
    EXPECT_FALSE(lib.manager->IsCounted(play));
    EXPECT_EQ(lib.Player().PlayingCount(), 0u);
    EXPECT_TRUE(SoundManager::IsPlayID(lib.PlayUI())) << "the type may sound again";
}

TEST(SoundLibrary, SourcesForgetEndedPlaysAndCanStopEverythingWhenDestroyed) {
    Library lib;
    Engine::GameObject* emitter = Engine::GameObject::Create("Emitter");
    auto* source = emitter->AddComponent<Ks::EngineSoundSource>();
    source->stopAllOnDestroy = true;
    int32_t shortPlay = source->Play(Library::Sound(&Hs::GameSoundTypeID::Effect, 0.05), false);
    int32_t longPlay = source->Play(Library::Sound(&Hs::GameSoundTypeID::Effect, 10.0), false);
    // Three frames make 0.15 s: enough for the short clip to end and be reported a frame later,
    // while the long one plays on.
    lib.Frames(3, 0.05);
    EXPECT_EQ(source->PlayingSounds(), (std::set<int32_t>{longPlay})) << shortPlay << " ended by itself";
    EXPECT_EQ(source->IdleVoiceCount(), 1u) << "the ended play's voice went back to its source";
    // With stopAllOnDestroy set, the source stops its remaining play itself, so after one frame
    // nothing is counted or playing.
    Engine::Object::Destroy(emitter);
    lib.Frame();
    EXPECT_FALSE(lib.manager->IsCounted(longPlay));
    EXPECT_EQ(lib.Player().PlayingCount(), 0u);

    Engine::GameObject* flat = Engine::GameObject::Create("Flat");
    auto* flatSource = flat->AddComponent<Ks::EngineSoundSource>();
    flatSource->is2D = true;
    int32_t flatPlay = flatSource->Play(Library::Sound(&Hs::GameSoundTypeID::Effect), false);
    EXPECT_FLOAT_EQ(lib.Player().VoiceOf(flatPlay)->spatialBlend(), 0.0f) << "a 2D source plays on the player";
}
