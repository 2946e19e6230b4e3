/*
 * Checks how voices move through their clips as frames are stepped, and what they hand to the
 * output. World joins a runtime, its audio engine and a clip of one second, which lasts 64 frames
 * at pitch 1. The tests start, pause, disable or destroy sources and compare the state and play
 * head just before and just after the frame in which a change is due. RecordingOutput stands in
 * for a device and keeps the voices of each rendered slice.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Platform::Audio;
using namespace Korvel::Engine;

namespace {
// Frames of 1/64 s: binary fractions, so play heads add up without rounding.
constexpr double frame = 1.0 / 64;

// The order of the members matters: scope and audio are made from runtime, so it has to be
// declared before them and is destroyed after them.
struct World {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    AudioEngine& audio = AudioEngine::Of(runtime);
    // One second at 22050 Hz.
    std::shared_ptr<const AudioClip> second = AudioClip::Create("second", 22050, 1, 22050);

    AudioSource* Source(const char* name = "Source") {
        auto* source = GameObject::Create(name)->AddComponent<AudioSource>();
        source->SetClip(second);
        return source;
    }
    void Frames(int n) { runtime.StepFor(n, frame); }
};
}  // namespace

TEST(VoiceTiming, NonLoopingVoiceStopsExactlyWhenLengthOverPitchHasElapsed) {
    struct Case {
        float pitch;
        int framesToEnd;
    };
    // The clip's 64 frames divided by the pitch: 32 at double speed and 128 at half speed.
    for (Case c : {Case{1.0f, 64}, Case{2.0f, 32}, Case{0.5f, 128}}) {
        World w;
        // A frame has already run when the source starts, so its timing must count from Play and
        // not from the start of the runtime.
        w.Frames(1);
        AudioSource* source = w.Source();
        source->SetPitch(c.pitch);
        source->Play();
        EXPECT_TRUE(source->isPlaying());
        // One frame short of the end the voice still plays. At pitch 2 that is after 31 frames,
        // with the head at 62/64 s.
        w.Frames(c.framesToEnd - 1);
        EXPECT_TRUE(source->isPlaying()) << "pitch " << c.pitch;
        EXPECT_DOUBLE_EQ(source->timeAsDouble(), (c.framesToEnd - 1) * frame * c.pitch);
        w.Frames(1);
        EXPECT_FALSE(source->isPlaying()) << "pitch " << c.pitch;
        EXPECT_EQ(source->playState(), VoiceState::Stopped);
        EXPECT_EQ(source->time(), 0.0f) << "a finished voice is back at the start";
    }
}

TEST(VoiceTiming, LoopWrapsAndTimeSamplesFollow) {
    World w;
    AudioSource* source = w.Source();
    source->loop = true;
    source->Play();
    w.Frames(16);
    // 16 frames are a quarter of a second, or 5512.5 samples; the integer division expects the
    // fraction to be cut off, giving 5512.
    EXPECT_EQ(source->timeSamples(), 22050 / 4);
    // Makes 96 frames in all, or 1.5 s, so the head has wrapped once and stands at 0.5 s.
    w.Frames(64 + 16);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->timeAsDouble(), 0.5);
    EXPECT_EQ(source->timeSamples(), 11025);
    // Starts 110 samples, about 5 ms, before the end. A frame of about 15.6 ms passes the end, and
    // the head lands about 10.6 ms into the clip.
    source->SetTimeSamples(22050 - 110);
    w.Frames(1);
    EXPECT_NEAR(source->timeAsDouble(), frame - 110.0 / 22050, 1e-9) << "the wrap keeps the overshoot";
}

TEST(VoiceTiming, PauseHoldsThePlayHeadAndDelayedPlayWaitsItsDelay) {
    World w;
    AudioSource* paused = w.Source("Paused");
    AudioSource* delayed = w.Source("Delayed");
    paused->Play();
    delayed->PlayDelayed(0.25);
    // 16 frames are exactly the delay of 0.25 s, so the delayed voice is due to begin but its head
    // has not moved yet.
    w.Frames(16);
    EXPECT_DOUBLE_EQ(paused->timeAsDouble(), 0.25);
    EXPECT_TRUE(delayed->isPlaying()) << "a voice waiting out its delay counts as playing";
    EXPECT_EQ(delayed->time(), 0.0f);

    paused->Pause();
    EXPECT_FALSE(paused->isPlaying());
    w.Frames(100);
    EXPECT_EQ(paused->playState(), VoiceState::Paused);
    EXPECT_DOUBLE_EQ(paused->timeAsDouble(), 0.25);
    EXPECT_FALSE(delayed->isPlaying()) << "0.25 s of delay and 1 s of clip are over";

    paused->UnPause();
    // The paused voice had played 16 of its 64 frames, so 47 more leave it one frame short of the
    // end.
    w.Frames(47);
    EXPECT_TRUE(paused->isPlaying());
    w.Frames(1);
    EXPECT_FALSE(paused->isPlaying());

    AudioSource* exact = w.Source("Exact");
    exact->PlayDelayed(0.25);
    // The delay takes 16 frames and the clip 64, so the voice must still play after 79 frames and
    // stop on the 80th.
    w.Frames(16 + 63);
    EXPECT_TRUE(exact->isPlaying());
    w.Frames(1);
    EXPECT_FALSE(exact->isPlaying());
}

TEST(VoiceTiming, AudioRunsOnRealTimeNotTheScaledClock) {
    World w;
    AudioSource* source = w.Source();
    source->Play();
    // The scaled clock stands still from here on, yet 64 frames must still play the clip to its
    // end.
    Time::SetTimeScale(0.0f);
    w.Frames(64);
    EXPECT_FALSE(source->isPlaying());
    w.audio.paused = true;
    // Play is accepted while the engine is paused: the source counts as playing, but its head
    // stays at 0 for longer than the whole clip lasts.
    source->Play();
    w.Frames(100);
    EXPECT_TRUE(source->isPlaying()) << "a paused mixer holds every voice";
    EXPECT_EQ(source->time(), 0.0f);
}

TEST(VoiceLifecycle, SourcesStopWhenDisabledAndLeaveTheMixerWhenDestroyed) {
    World w;
    AudioSource* source = w.Source();
    // A source counts as a voice before Play is called; PlayingCount, checked at the end, is the
    // number that play.
    EXPECT_EQ(w.audio.VoiceCount(), 1u);
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying()) << "playOnAwake plays again on enable";
    // Without playOnAwake, switching the object off and on leaves the source silent, which also
    // shows that deactivating the object had stopped it.
    source->playOnAwake = false;
    source->gameObject()->SetActive(false);
    source->gameObject()->SetActive(true);
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    Object::Destroy(source->gameObject());
    EXPECT_EQ(w.audio.VoiceCount(), 1u) << "destroy is deferred";
    w.Frames(1);
    EXPECT_EQ(w.audio.VoiceCount(), 0u);
    EXPECT_EQ(w.audio.PlayingCount(), 0u);
}

TEST(VoiceLifecycle, PlayWithoutAClipAndChangingTheClipStop) {
    World w;
    AudioSource* source = w.Source();
    source->SetClip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    source->SetClip(w.second);
    source->Play();
    // A new clip stops the voice instead of carrying the old play head over.
    source->SetClip(AudioClip::Create("other", 100, 1, 22050));
    EXPECT_FALSE(source->isPlaying());
}

namespace {
// The span only refers to the caller's voices, so they are copied to remain readable after Render
// returns. Each call adds one slice.
struct RecordingOutput : AudioOutput {
    std::vector<std::vector<VoiceMix>> slices;
    void Render(double, std::span<const VoiceMix> voices) override {
        slices.emplace_back(voices.begin(), voices.end());
    }
};
}  // namespace

TEST(VoiceOutput, EachFrameRendersTheStretchEveryVoicePlayed) {
    World w;
    // Without a listener the gain would be 0, and the 0.5 expected below would not come out.
    GameObject::Create("Ears")->AddComponent<AudioListener>();
    auto output = std::make_shared<RecordingOutput>();
    w.audio.SetOutput(output);
    AudioSource* source = w.Source();
    source->loop = true;
    source->SetVolume(0.5f);
    // Half a frame before the end, so one frame carries the loop over its end and half a frame
    // into the next round. The stretch then ends at an earlier time than it starts, and wrapped is
    // what marks this as a lap.
    source->SetTime(1.0 - frame / 2);
    source->Play();
    w.Frames(1);
    ASSERT_EQ(output->slices.size(), 1u);
    ASSERT_EQ(output->slices[0].size(), 1u);
    const VoiceMix& mix = output->slices[0][0];
    EXPECT_EQ(mix.clip, w.second.get());
    EXPECT_DOUBLE_EQ(mix.from, 1.0 - frame / 2);
    EXPECT_DOUBLE_EQ(mix.to, frame / 2);
    EXPECT_TRUE(mix.wrapped);
    EXPECT_FLOAT_EQ(mix.gain, 0.5f);
}
