/*
 * Checks the components that game objects use to make and hear sound: the source that plays by
 * sound id or name, the add-on that runs a playlist through it, the button source and the listener
 * controller. A play is known by a string handle, and an empty handle means nothing was started.
 * SourceWorld puts a source on an emitter; an add-on placed on the same object drives that source,
 * and Record follows the source's latest handle frame by frame to see what was played and when.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSoundTestSupport.h"
#include "game/core/sound/ButtonSoundSource.h"
#include "game/core/sound/GameEngineSoundSource.h"
#include "game/core/sound/GameEngineSoundSourceAddOn.h"
#include "game/core/sound/SoundListenerController.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/Time.h"

using namespace GameSoundTest;
namespace Engine = Korvel::Engine;
using Hs::SoundID;
using Hs::SoundPlayerHelper;
using AddOn = Hs::GameEngineSoundSourceAddOn;

namespace {
// Members are initialized in order after the base, so the world exists before the emitter is made,
// and the emitter before its source.
struct SourceWorld : GameWorld {
    Engine::GameObject* emitter = Engine::GameObject::Create("Emitter");
    Hs::GameEngineSoundSource* source = emitter->AddComponent<Hs::GameEngineSoundSource>();

    // The clip each new play of the source starts with, frame by frame.
    std::vector<std::string> Record(int frames, std::vector<float>* startTimes = nullptr) {
        std::vector<std::string> clips;
        // Starts empty on each call, so a play that already sounds when Record begins is recorded
        // as its first entry.
        std::string last;
        for (int i = 0; i < frames; ++i) {
            Frame();
            const std::string& handle = source->PlaySoundID();
            auto* voice = VoiceOf(handle);
            // A handle can exist before its voice, as the clip may still be loading. It is
            // remembered only once a voice is seen, so a waiting play is looked at again next
            // frame, and its start time is when it sounds, not when it was asked for.
            if (handle != last && voice != nullptr) {
                clips.push_back(voice->clip()->name());
                if (startTimes != nullptr)
                    startTimes->push_back(Engine::Time::time());
                last = handle;
            }
        }
        return clips;
    }
    // The add-on starts by itself in a later frame, so callers can still set the repeat amount or
    // the delays on the returned pointer. The option is a set of flags that can be combined.
    AddOn* MakeAddOn(std::vector<std::string> sounds, int32_t option) {
        auto* addOn = emitter->AddComponent<AddOn>();
        addOn->soundList = std::move(sounds);
        addOn->option = option;
        addOn->playOnStart = true;
        return addOn;
    }
};
}  // namespace

// The source remembers only its latest handle. AvailablePlay refuses while that play lasts and
// leaves the handle alone; Play replaces it, so Stop reaches the second play and the first runs
// on.
TEST(GameEngineSoundSource, AvailablePlayWaitsForTheLastPlayWhilePlayStartsAnother) {
    SourceWorld w;
    w.source->SetSound(&SoundID::SFX_UILobbyPlayerJoin);
    std::string first = w.source->Play();
    ASSERT_TRUE(w.Started(first));
    EXPECT_FLOAT_EQ(w.VoiceOf(first)->spatialBlend(), 1.0f) << "3D at the source";
    EXPECT_EQ(w.source->AvailablePlay(), "");
    EXPECT_EQ(w.source->PlaySoundID(), first);
    std::string second = w.source->Play(&SoundID::SFX_UILobbyPlayerLeave);
    EXPECT_NE(second, first);
    EXPECT_TRUE(SoundPlayerHelper::IsPlaying(first)) << "the first still sounds, unreachable through Stop()";
    w.source->Stop();
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(second));
    w.Frames(30);
    EXPECT_NE(w.source->AvailablePlay(), "") << "once the last play has ended";
}

TEST(GameEngineSoundSource, AMutedSourceAndAnUnknownNamePlayNothing) {
    SourceWorld w;
    w.source->mute = true;
    EXPECT_EQ(w.source->Play(&SoundID::SFX_UIButtonClick), "");
    EXPECT_EQ(w.source->AvailablePlay(&SoundID::SFX_UIButtonClick), "");
    // PlayByName is checked through PlaySoundID, which stays empty when nothing was started.
    w.source->PlayByName("SFX_UIButtonClick");
    EXPECT_EQ(w.source->PlaySoundID(), "");
    w.source->mute = false;
    w.source->PlayByName("SFX_Nothing");
    EXPECT_TRUE(w.Logged("Cannot found : SFX_Nothing at Emitter"));
    EXPECT_EQ(w.source->PlaySoundID(), "");
    w.source->PlayByName("SFX_UIButtonClick");
    EXPECT_TRUE(SoundPlayerHelper::IsPlaying(w.source->PlaySoundID()));

    // No sound is set on this button, so a click has to fall back to the click sound.
    auto* button = Engine::GameObject::Create("Button")->AddComponent<Hs::ButtonSoundSource>();
    button->OnPointerClick();
    ASSERT_TRUE(w.Started(button->PlaySoundID()));
    EXPECT_EQ(w.VoiceOf(button->PlaySoundID())->clip()->name(), "sounds/click");
}

TEST(GameEngineSoundSourceAddOn, OrderModeCyclesThePlaylistAndRestartsAtItsFirstEntry) {
    SourceWorld w;
    AddOn* addOn =
        w.MakeAddOn({"SFX_UIButtonClick", "SFX_UILobbyPlayerJoin", "SFX_UILobbyPlayerLeave"}, AddOn::PlayRepeat);
    auto clips = w.Record(60);
    // Five plays of a three-entry list show the wrap: the fourth play is entry 0 again and the
    // fifth is entry 1.
    ASSERT_GE(clips.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(clips.begin(), clips.begin() + 5),
              (std::vector<std::string>{"sounds/click", "sounds/player-join", "sounds/player-leave", "sounds/click",
                                        "sounds/player-join"}));
    addOn->Stop();
    EXPECT_FALSE(SoundPlayerHelper::IsPlaying(w.source->PlaySoundID())) << "stopping the add-on stops its sound";
    // Play begins the list anew. Had it carried on after five plays, the next clip would be
    // player-leave.
    addOn->Play();
    auto restarted = w.Record(5);
    ASSERT_FALSE(restarted.empty());
    EXPECT_EQ(restarted.front(), "sounds/click");
}

TEST(GameEngineSoundSourceAddOn, ASpecificAmountPlaysThatManyTimesThenEnds) {
    SourceWorld w;
    w.MakeAddOn({"SFX_UIButtonClick"}, AddOn::PlaySpecificAmount)->repeatAmount = 3;
    // The frames leave ample room for a fourth play, so exactly three shows that the add-on ended
    // and was not merely cut off.
    EXPECT_EQ(w.Record(120).size(), 3u);
}

TEST(GameEngineSoundSourceAddOn, BothDelayFlagsWaitTwicePerCycle) {
    SourceWorld w;
    AddOn* addOn =
        w.MakeAddOn({"SFX_UIButtonClick"}, AddOn::DelayBeforePlay | AddOn::DelayAfterPlay | AddOn::PlayRepeat);
    // Equal bounds take the chance out of the delay, so each wait is 0.5 s.
    addOn->minDelayDuration = addOn->maxDelayDuration = 0.5f;
    std::vector<float> starts;
    w.Record(200, &starts);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_GE(starts[0], 0.5f) << "a delay before the first play (then the clip's load)";
    // Rules out both waits coming before the first play, which would put its start at 1 s or
    // later.
    EXPECT_LT(starts[0], 0.6f);
    // A cycle: the delay after the play, the delay before the next, and the 0.12 s click between them.
    EXPECT_NEAR(starts[1] - starts[0], 1.12f, 0.06f);
}

TEST(GameEngineSoundSourceAddOn, EmptyOrSilentPlaylistsTakeAFramePerCycle) {
    SourceWorld w;
    AddOn* empty = w.MakeAddOn({}, AddOn::PlayRepeat);
    w.Frames(5);  // an empty list in order mode chooses nothing and divides by nothing
    EXPECT_TRUE(empty->IsPlaying());
    // Both add-ons share one source, so the first has to stop before the second is tried.
    empty->Stop();

    w.source->mute = true;
    AddOn* muted = w.MakeAddOn({"SFX_UIButtonClick"}, AddOn::PlayRepeat);
    w.Frames(5);  // would spin inside one frame if a cycle could end without waiting
    // IsPlaying tells of the running playlist, not of a sound: it holds although the muted source
    // starts nothing.
    EXPECT_TRUE(muted->IsPlaying());
    EXPECT_EQ(w.Player()->PlayingCount(), 0u);
}

TEST(SoundListenerController, FollowsItsOwnerButNeverTurns) {
    World w;
    Engine::GameObject* player = Engine::GameObject::Create("Player");
    player->transform().SetLocalEulerAngles(Engine::Vector3(0, 30, 0));
    Engine::GameObject* ears = Engine::GameObject::Create("Ears", &player->transform());
    auto* listener = ears->AddComponent<Hs::SoundListenerController>();
    listener->offset = Engine::Vector3(0, 15, 0);
    listener->Init(player);
    listener->TurnOnListener();
    ASSERT_NE(ears->GetComponent<Korvel::Platform::Audio::AudioListener>(), nullptr);
    // Taken after Init and TurnOnListener, so it is the world rotation the listener has to keep
    // from then on.
    Engine::Vector3 start = ears->transform().eulerAngles();
    // As a child, the listener would turn by the same 90 degrees as its parent. The frame that
    // follows lets the controller undo this, while the move to x = 5 has to carry over.
    player->transform().SetLocalEulerAngles(Engine::Vector3(0, 120, 0));
    player->transform().SetPosition(Engine::Vector3(5, 0, 0));
    w.Frame();
    EXPECT_NEAR(Engine::Vector3::Distance(ears->transform().eulerAngles(), start), 0.0f, 1e-3f);
    EXPECT_NEAR(Engine::Vector3::Distance(ears->transform().position(), Engine::Vector3(5, 0, 0)), 0.0f, 1e-4f);
    listener->TurnOffListener();
    // Turning off disables the listener component but leaves it on the object.
    EXPECT_FALSE(ears->GetComponent<Korvel::Platform::Audio::AudioListener>()->enabled());
}
