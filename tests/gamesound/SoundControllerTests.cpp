/*
 * Checks how sound configuration is parsed and how plays behave from request to end. A play
 * request returns a string handle at once, while the clip may still be loading; the controller
 * later ties the handle to a play ID, and the player ties that ID to a voice. Tests therefore step
 * frames between asking for a sound and looking at its voice. The static helper is given no
 * controller and finds the current one itself, so each test builds its own world first, and one
 * test covers having no controller at all.
 */
#include <gtest/gtest.h>

#include <set>

#include "GameSoundTestSupport.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "platform/assets/AssetSystem.h"
#include "platform/audio/AudioMixer.h"

using namespace GameSoundTest;
namespace Engine = Korvel::Engine;
using Hs::SoundID;
using Hs::SoundPlayerHelper;

TEST(SoundConfiguration, TheShippedConfigurationGivesEverySoundIdACataloguedClip) {
    World w;
    std::vector<std::string> problems;
    auto config = Hs::GameSoundConfig::FromFile(std::string(HUSHLING_DATA_DIR) + "/sound-config.json", problems);
    ASSERT_NE(config, nullptr);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::set<const SoundID*> listed;
    auto& assets = Korvel::Platform::Assets::AssetSystem::Of(w.runtime);
    for (const auto& entry : config->soundReferenceList) {
        listed.insert(entry.id);
        const auto* location = assets.Locate(entry.assetReference.Text());
        ASSERT_NE(location, nullptr) << entry.assetReference.Text();
        EXPECT_EQ(location->type, Korvel::Platform::Assets::AssetType::Audio);
        EXPECT_NE(config->FindType(entry.soundTypeID), nullptr);
    }
    // Works in both directions: a member without a sound entry fails, and so does an entry for
    // None, the one member that must stay unlisted.
    for (const SoundID* id : SoundID::Members())
        EXPECT_EQ(listed.contains(id), id != &SoundID::None) << id->Value();
    ASSERT_NE(config->mixer, nullptr);
    EXPECT_NE(config->mixer->FindGroup("UI"), nullptr);
}

TEST(SoundConfiguration, BadPartsAreReportedAndSkippedAndTheRestKept) {
    std::vector<std::string> problems;
    // Eleven parts are bad. Four are types: mode 7, the name Nope, the second UI, and a minimum
    // pitch above the maximum. Two are groups: the ID Loud and the plain string. Five are sounds:
    // the repeated click, the unknown ID, the path that climbs out of the data, the None entry,
    // and the phase change, whose Effect type was itself dropped above. One group, one type and
    // one sound survive.
    auto config = Hs::GameSoundConfig::FromJson(R"({
        "mixer": {"groups": [{"name": "SFX", "parent": "Master"}]},
        "groups": [
          {"group_id": "SFX", "mixer_group": "SFX", "types": [
            {"type": "UI", "max_clip": 2, "max_clip_mode": 1},
            {"type": "Effect", "max_clip_mode": 7},
            {"type": "Nope"},
            {"type": "UI"},
            {"type": "CharacterAction", "min_pitch": 2, "max_pitch": 1}]},
          {"group_id": "Loud"},
          "not a group"],
        "sounds": [
          {"id": "SFX_UIButtonClick", "clip": "sounds/click", "type": "UI"},
          {"id": "SFX_UIButtonClick", "clip": "sounds/click", "type": "UI"},
          {"id": "NoSuchSound", "clip": "sounds/click", "type": "UI"},
          {"id": "SFX_Walk", "clip": "../../etc/passwd", "type": "UI"},
          {"id": "SFX_UIPhaseChange", "clip": "sounds/phase-change", "type": "Effect"},
          {"id": "None", "clip": "sounds/click", "type": "UI"}]
    })",
                                                problems);
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->groups.size(), 1u);
    ASSERT_EQ(config->groups[0].types.size(), 1u);
    EXPECT_EQ(config->groups[0].types[0].maxClipMode, Ks::MaxClipMode::StopLatest);
    ASSERT_EQ(config->soundReferenceList.size(), 1u);
    EXPECT_EQ(config->soundReferenceList[0].id, &SoundID::SFX_UIButtonClick);
    EXPECT_EQ(problems.size(), 11u);
    std::vector<std::string> none;
    // JSON that cannot be parsed at all gives no configuration, unlike a bad part, and counts as a
    // single problem.
    EXPECT_EQ(Hs::GameSoundConfig::FromJson("[1, 2", none), nullptr);
    EXPECT_EQ(none.size(), 1u);
}

TEST(SoundController, AHandlePlaysFromPlayUntilItsSoundEndsOrItIsStopped) {
    GameWorld w;
    std::string music = SoundPlayerHelper::Play(&SoundID::BGM_MainGame_MainMenu);
    EXPECT_EQ(music.size(), 36u);
    EXPECT_TRUE(SoundPlayerHelper::IsPlaying(music)) << "playing while its clip loads";
    ASSERT_TRUE(w.Started(music));
    // Taken before the stop, so the source itself can still be asked whether it sounds once the
    // handle has ended.
    Korvel::Platform::Audio::AudioSource* voice = w.VoiceOf(music);
    EXPECT_TRUE(voice->loop);
    w.Frames(120);
    EXPECT_TRUE(SoundPlayerHelper::IsPlaying(music)) << "music loops";
    SoundPlayerHelper::Stop(music);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(music));
    EXPECT_FALSE(voice->isPlaying());

    std::string click = SoundPlayerHelper::Play(&SoundID::SFX_UIButtonClick);
    ASSERT_TRUE(w.Started(click));
    // Twelve frames at 1/60 s are 0.2 s, which is past the end of the clip.
    w.Frames(12);  // the click lasts 0.12 s
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(click)) << "ended by itself";

    std::string fading = SoundPlayerHelper::Play(&SoundID::BGM_GameplayDay);
    ASSERT_TRUE(w.Started(fading));
    voice = w.VoiceOf(fading);
    // The handle and the voice part ways here: the handle ends at once, while the voice runs on
    // through the half-second fade. The 40 frames below are about 0.67 s, enough for the fade to
    // finish.
    SoundPlayerHelper::Stop(fading, true, 0.5f);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(fading)) << "not playing from the stop on, also while it fades";
    EXPECT_TRUE(voice->isPlaying());
    w.Frames(40);
    EXPECT_FALSE(voice->isPlaying());
}

TEST(SoundController, StopAndFadeWhileLoading) {
    GameWorld w;
    std::string stopped = SoundPlayerHelper::Play(&SoundID::SFX_CatchingEffect_Thunder);
    SoundPlayerHelper::Stop(stopped);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(stopped));
    // Gives the pending load time to finish, so a play that ignored the stop would show up in the
    // count.
    w.Frames(5);
    EXPECT_EQ(w.Player()->PlayingCount(), 0u) << "a handle stopped while loading never sounds";

    std::string quiet = SoundPlayerHelper::Play(&SoundID::SFX_CatchingEffect_Jackpot);
    // The fade is requested before any voice exists. Its five seconds are not played out once the
    // sound starts: the voice begins at the target multiplier of 0.3 with no fade running.
    w.controller->FadeVolumn(quiet, 0.3f, 5.0f);
    ASSERT_TRUE(w.Started(quiet));
    int32_t playID = w.controller->PlayIDOf(quiet);
    EXPECT_FLOAT_EQ(w.Player()->VolumeMultiplierOf(playID), 0.3f) << "applied in full at the start";
    EXPECT_FALSE(w.Player()->IsFading(playID));
}

TEST(SoundController, PlaysOfOneClipShareItsLoadAndReleaseLoadsAgain) {
    GameWorld w;
    // Read after the controller is set up, so files read during its initialisation do not count
    // towards the differences below.
    int before = w.FilesRead();
    std::string a = SoundPlayerHelper::Play(&SoundID::SFX_Mockup_RadarSonar);
    std::string b = SoundPlayerHelper::Play(&SoundID::SFX_Mockup_RadarSonar);
    ASSERT_TRUE(w.Started(a) && w.Started(b));
    EXPECT_NE(w.controller->PlayIDOf(a), w.controller->PlayIDOf(b));
    EXPECT_EQ(w.FilesRead(), before + 1) << "loaded once";
    std::string cached = SoundPlayerHelper::Play(&SoundID::SFX_Mockup_RadarSonar);
    // No frame is stepped between Play and this check, so the voice can only have been started by
    // the Play call itself.
    EXPECT_NE(w.VoiceOf(cached), nullptr) << "a loaded sound starts inside Play";

    // Ends the running plays and also drops the loaded clip, which is why the next play reads the
    // file a second time.
    w.controller->Release();
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(a));
    EXPECT_EQ(w.Player()->PlayingCount(), 0u);
    std::string again = SoundPlayerHelper::Play(&SoundID::SFX_Mockup_RadarSonar);
    ASSERT_TRUE(w.Started(again));
    EXPECT_EQ(w.FilesRead(), before + 2) << "after Release the clip loads again";
}

TEST(SoundController, GroupVolumesReachRunningPlays) {
    GameWorld w;
    std::string music = SoundPlayerHelper::Play(&SoundID::BGM_GameplayNight);
    ASSERT_TRUE(w.Started(music));
    EXPECT_GT(w.VoiceOf(music)->volume(), 0.0f);
    // Applies to a voice that is already running, not just to later plays, and leaves the other
    // group's volume at 1.
    w.controller->SetVolume(&Hs::GameSoundGroupID::Music, 0.0f);
    EXPECT_EQ(w.VoiceOf(music)->volume(), 0.0f);
    EXPECT_EQ(w.controller->GetVolume(&Hs::GameSoundGroupID::Music), 0.0f);
    EXPECT_EQ(w.controller->GetVolume(&Hs::GameSoundGroupID::SoundFX), 1.0f);
    // This overload takes a group instead of a handle and ends the plays that belong to it.
    SoundPlayerHelper::Stop(&Hs::GameSoundGroupID::Music, false, 0.0f);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(music));
}

TEST(SoundController, HandlesOfPlaysThatNeverStartEndOnceTheLoaderHasAnswered) {
    GameWorld w;
    // No clip: None, and a name that is no SoundID.
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(SoundPlayerHelper::Play(&SoundID::None)));
    // An unknown name still yields a handle of normal length, so the caller learns that nothing
    // plays from IsPlaying and not from an empty string.
    std::string unknown = SoundPlayerHelper::Play("SFX_NoSuchSound", nullptr);
    EXPECT_EQ(unknown.size(), 36u);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(unknown));

    // Refused: footsteps allow four at a time and refuse a fifth.
    std::vector<std::string> steps;
    for (int i = 0; i < 5; ++i)
        steps.push_back(SoundPlayerHelper::Play(&SoundID::SFX_Walk));
    // Three frames let the loader answer for all five requests while the four accepted footsteps
    // are still sounding; the 20 frames further down let those run out.
    w.Frames(3);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SoundPlayerHelper::IsPlaying(steps[i])) << i;
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(steps[4])) << "a refused play has ended, not started forever";
    w.Frames(20);
    for (const auto& step : steps)
        EXPECT_FALSE(SoundPlayerHelper::IsPlaying(step));
}

TEST(SoundController, AHandleWhoseRoutineCannotStartIsNotPlaying) {
    GameWorld w;
    using Korvel::Hushling::Utilities::CoroutineHelper;
    // GameWorld has no shared routine runner, so this one becomes the instance that
    // CoroutineHelper::Get returns.
    auto* helper = Engine::GameObject::Create("CoroutineHelper")->AddComponent<CoroutineHelper>();
    ASSERT_EQ(CoroutineHelper::Get(), helper);
    std::string started = SoundPlayerHelper::Play(&SoundID::SFX_CatchingEffect_Thunder);
    ASSERT_TRUE(w.Started(started));
    helper->Dispose();  // the shared runner shuts down and starts no more routines
    // Uses a sound this world has not loaded yet, because a loaded one would start inside Play.
    // The handle must read as not playing straight away, and its play ID stays at the not-started
    // value.
    std::string refused = SoundPlayerHelper::Play(&SoundID::SFX_UIButtonClick);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(refused));
    w.Frames(5);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(refused));
    EXPECT_EQ(w.controller->PlayIDOf(refused), Hs::SoundProcess::kNotStarted);
}

TEST(SoundController, AFailedPlayNeverSharesAHandleWithTheFirstRealPlay) {
    World w;
    // A sound whose type no group configures: the library fails the play.
    auto config = std::make_shared<Hs::GameSoundConfig>();
    // Only the UI type is configured. The flashbang entry below names the Effect type, so its play
    // fails although its sound is listed.
    Hs::GameEngineSoundGroup sfx;
    sfx.groupID = &Hs::GameSoundGroupID::SoundFX;
    Hs::GameEngineSoundType ui;
    ui.type = &Hs::GameSoundTypeID::UI;
    ui.maxClip = 4;
    sfx.types = {ui};
    config->groups = {sfx};
    config->soundReferenceList = {
        {&SoundID::SFX_Mockup_Flashbang, Korvel::AssetManagement::AssetKey("sounds/flashbang"),
         &Hs::GameSoundTypeID::Effect, false, 1.0f},
        {&SoundID::SFX_UIButtonClick, Korvel::AssetManagement::AssetKey("sounds/click"), &Hs::GameSoundTypeID::UI,
         false, 1.0f},
    };
    auto* controller = Engine::GameObject::Create("Sound")->AddComponent<Hs::SoundController>();
    controller->Init(config);
    std::string failed = SoundPlayerHelper::Play(&SoundID::SFX_Mockup_Flashbang);
    w.Frames(3);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(failed)) << "a failed play has ended";
    std::string real = SoundPlayerHelper::Play(&SoundID::SFX_UIButtonClick);
    w.Frames(3);
    // Zero is a real play ID, so a failed play must not be recorded under it. If it were, the
    // failed handle would appear to be playing again as soon as this sound took ID 0.
    EXPECT_EQ(controller->PlayIDOf(real), 0) << "the first real play of the run";
    EXPECT_TRUE(SoundPlayerHelper::IsPlaying(real));
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(failed));
    // With the three frames above this makes 15 frames, or 0.25 s, longer than the 0.12 s click.
    w.Frames(12);
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(real)) << "it ends as itself, not as the failed play";
}

TEST(SoundPlayerHelper, WithoutAControllerPlaysNothing) {
    World w;
    // With no controller the handle is empty, and IsPlaying accepts that empty handle and answers
    // false, so callers need no check of their own.
    EXPECT_EQ(SoundPlayerHelper::Play(&SoundID::SFX_UIButtonClick), "");
    EXPECT_EQ(SoundPlayerHelper::Play("SFX_UIButtonClick", nullptr), "");
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(""));
    // Has no expectation of its own: the point is that stopping an unknown handle without a
    // controller simply returns.
    SoundPlayerHelper::Stop("anything");
}
