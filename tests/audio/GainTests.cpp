/*
 * Checks the factors that decide how loud a source is heard: its own volume, the gain of its mixer
 * group, the distance to the listener and the engine's master volume. Mixer groups and rolloff are
 * first tested alone, without a runtime. The later tests open a Runtime::Scope, build objects in
 * it and ask AudioEngine::EffectiveGain for the product, which is 0 for a muted source or when
 * there is no listener. Values outside their range are expected to be clamped, not refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Rolloff.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Platform::Audio;
using namespace Korvel::Engine;

TEST(MixerGroups, VolumesMultiplyDownTheTreeAndExposedParametersDriveThem) {
    AudioMixer mixer("Main");
    auto music = mixer.AddGroup("Music");
    auto sfx = mixer.AddGroup("SFX");
    // The parent is passed as the group itself. Groups added without one hang under Master, as the
    // path checked below shows.
    auto ui = mixer.AddGroup("UI", sfx);
    ASSERT_TRUE(music && sfx && ui);
    EXPECT_EQ(mixer.AddGroup("Music"), nullptr) << "names are unique";
    EXPECT_EQ(ui->path(), "Master/SFX/UI");
    EXPECT_TRUE(mixer.ExposeVolume("SFXVolume", "SFX"));
    EXPECT_TRUE(mixer.ExposeVolume("MusicVolume", "Music"));
    EXPECT_FALSE(mixer.ExposeVolume("Nothing", "NoSuchGroup"));
    EXPECT_FALSE(mixer.ExposeVolume("SFXVolume", "Music")) << "parameter names are unique";

    struct Case {
        float masterDb, sfxDb, uiDb;
        float uiGain;
    };
    // Decibels add up along the path, so gains multiply: -6.0206 dB is a factor of 0.5, and having
    // it on both Master and SFX gives 0.25. The +20 and -20 of SFX and UI cancel out to 1. The
    // last row is cut from 60 to 20 dB, which is a gain of 10.
    const Case cases[] = {
        {0, 0, 0, 1.0f},    {-6.0206f, 0, 0, 0.5f}, {-6.0206f, -6.0206f, 0, 0.25f},
        {0, 20, -20, 1.0f}, {0, -80, 0, 0.0f},      {0, 0, -200, 0.0f},
        {0, 0, 60, 10.0f},  // clamped to +20 dB
    };
    // Each row sets all three volumes, so nothing carries over from the row before. SFX is set
    // through its exposed parameter and the others directly, which shows that both ways feed the
    // same gain.
    for (const auto& c : cases) {
        mixer.Master()->SetVolumeDecibels(c.masterDb);
        EXPECT_TRUE(mixer.SetFloat("SFXVolume", c.sfxDb));
        ui->SetVolumeDecibels(c.uiDb);
        EXPECT_NEAR(ui->EffectiveGain(), c.uiGain, 1e-4) << c.masterDb << " " << c.sfxDb << " " << c.uiDb;
    }
    float db = 0;
    EXPECT_TRUE(mixer.GetFloat("SFXVolume", db));
    EXPECT_FLOAT_EQ(db, 0.0f);
    // The value is clamped when it is set, so reading it back gives -80 and not -100.
    EXPECT_TRUE(mixer.SetFloat("SFXVolume", -100));
    EXPECT_TRUE(mixer.GetFloat("SFXVolume", db));
    EXPECT_FLOAT_EQ(db, -80.0f);
    // Clearing drops the value that was set through the parameter, and the group reads 0 dB again.
    EXPECT_TRUE(mixer.ClearFloat("SFXVolume"));
    EXPECT_TRUE(mixer.GetFloat("SFXVolume", db));
    EXPECT_FLOAT_EQ(db, 0.0f);
    EXPECT_FALSE(mixer.SetFloat("Unknown", 0));
    // Zero has no finite decibel value, so it maps to the floor of -80. For 0.5 the result is 20 x
    // log10(0.5), about -6.02.
    EXPECT_FLOAT_EQ(LinearToDecibels(0.0f), -80.0f);
    EXPECT_NEAR(LinearToDecibels(0.5f), -6.0206f, 1e-3);
}

TEST(MixerGroups, MixersReadFromJsonAndRefuseBrokenOnes) {
    std::string error;
    // An entry named Master sets the volume of the root group instead of adding a second one. UI
    // names SFX as its parent, which stands before it in the list.
    auto mixer = AudioMixer::FromJson(nlohmann::json::parse(R"({"name": "Main", "groups": [
        {"name": "Master", "volume": -3}, {"name": "SFX"}, {"name": "UI", "parent": "SFX", "volume": -6}],
        "exposed": {"UIVolume": "UI"}})"),
                                      error);
    ASSERT_NE(mixer, nullptr) << error;
    EXPECT_FLOAT_EQ(mixer->Master()->volumeDecibels(), -3.0f);
    float db = 0;
    EXPECT_TRUE(mixer->GetFloat("UIVolume", db));
    EXPECT_FLOAT_EQ(db, -6.0f);
    EXPECT_EQ(mixer->FindGroup("UI")->parent(), mixer->FindGroup("SFX"));

    // Each text is valid JSON that breaks one rule: a top level that is no object, an unknown
    // parent, a repeated name, a missing name, a volume that is text, and a parameter exposed for
    // an unknown group. The reader must return null with a reason, not a partly built mixer.
    for (const char* bad : {R"([])", R"({"groups": [{"name": "UI", "parent": "SFX"}]})",
                            R"({"groups": [{"name": "A"}, {"name": "A"}]})", R"({"groups": [{"volume": 1}]})",
                            R"({"groups": [{"name": "A", "volume": "loud"}]})", R"({"exposed": {"X": "Nope"}})"}) {
        std::string why;
        EXPECT_EQ(AudioMixer::FromJson(nlohmann::json::parse(bad), why), nullptr) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

TEST(DistanceRolloff, AttenuationByModeAndDistance) {
    // The points are (distance, gain) pairs given out of order, so the curve has to order them by
    // distance before it interpolates.
    RolloffCurve curve({{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.2f}});
    struct Case {
        RolloffMode mode;
        float distance, minDistance, maxDistance;
        float gain;
    };
    // Logarithmic is minDistance / distance, so 2 / 4 gives 0.5, and it stays at 1 inside
    // minDistance. Linear is (max - distance) / (max - min), so (11 - 6) / (11 - 1) gives 0.5;
    // with min equal to max that would divide by zero, and the gain at that distance is 1. Custom
    // reads the curve at distance / maxDistance: 25 / 100 lies halfway between the points (0, 1)
    // and (0.5, 0.2), which gives 0.6.
    const Case cases[] = {
        {RolloffMode::Logarithmic, 0.5f, 1, 500, 1.0f},
        {RolloffMode::Logarithmic, 1, 1, 500, 1.0f},
        {RolloffMode::Logarithmic, 10, 1, 500, 0.1f},
        {RolloffMode::Logarithmic, 4, 2, 500, 0.5f},
        {RolloffMode::Logarithmic, 1000, 1, 500, 1.0f / 500},  // held at its maxDistance value
        {RolloffMode::Linear, 1, 1, 11, 1.0f},
        {RolloffMode::Linear, 6, 1, 11, 0.5f},
        {RolloffMode::Linear, 11, 1, 11, 0.0f},
        {RolloffMode::Linear, 50, 1, 11, 0.0f},
        {RolloffMode::Linear, 5, 5, 5, 1.0f},
        {RolloffMode::Custom, 0, 1, 100, 1.0f},
        {RolloffMode::Custom, 25, 1, 100, 0.6f},
        {RolloffMode::Custom, 75, 1, 100, 0.1f},
        {RolloffMode::Custom, 400, 1, 100, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DistanceAttenuation(c.mode, c.distance, c.minDistance, c.maxDistance, curve), c.gain, 1e-5)
            << static_cast<int>(c.mode) << " at " << c.distance;
    // A curve without points leaves the sound unattenuated.
    EXPECT_FLOAT_EQ(RolloffCurve().Evaluate(0.7f), 1.0f);
}

TEST(EffectiveGain, VolumeTimesGroupTimesDistanceToTheListener) {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope(runtime);
    AudioEngine& audio = AudioEngine::Of(runtime);
    AudioMixer mixer;
    auto sfx = mixer.AddGroup("SFX");
    // Makes the group a factor of one half. With the source's own volume of 0.5, the product
    // before distance is 0.25, the base of all the rows below.
    sfx->SetVolumeDecibels(LinearToDecibels(0.5f));

    GameObject* holder = GameObject::Create("Emitter");
    holder->transform().SetPosition(Vector3(10, 0, 0));
    auto* source = holder->AddComponent<AudioSource>();
    source->SetClip(AudioClip::Create("c", 100, 1, 22050));
    source->SetVolume(0.5f);
    source->outputGroup = sfx;
    source->minDistance = 1;
    source->maxDistance = 100;
    EXPECT_FLOAT_EQ(audio.EffectiveGain(*source), 0.0f) << "nothing is heard without a listener";

    GameObject* ears = GameObject::Create("Ears");
    auto* listener = ears->AddComponent<AudioListener>();
    EXPECT_EQ(audio.ActiveListener(), listener);

    struct Case {
        // Moves the distance factor linearly from 1 to the full attenuation: a blend of 0.5 with
        // an attenuation of 0.1 gives 1 + 0.5 x (0.1 - 1) = 0.55.
        float blend;
        RolloffMode mode;
        float gain;
    };
    const Case cases[] = {
        {0.0f, RolloffMode::Logarithmic, 0.25f},            // 2D: no distance term
        {1.0f, RolloffMode::Logarithmic, 0.025f},           // 0.5 x 0.5 x 1/10
        {0.5f, RolloffMode::Logarithmic, 0.25f * 0.55f},    // halfway between 1 and 0.1
        {1.0f, RolloffMode::Linear, 0.25f * (90.0f / 99)},  // (100 - 10) / (100 - 1)
    };
    for (const auto& c : cases) {
        source->SetSpatialBlend(c.blend);
        source->rolloffMode = c.mode;
        EXPECT_NEAR(audio.EffectiveGain(*source), c.gain, 1e-5) << c.blend;
    }

    source->SetSpatialBlend(1.0f);
    source->rolloffMode = RolloffMode::Logarithmic;
    // The distance falls from 10 to 2, so the logarithmic factor becomes 1/2.
    ears->transform().SetPosition(Vector3(8, 0, 0));
    EXPECT_NEAR(audio.EffectiveGain(*source), 0.25f * 0.5f, 1e-5) << "the listener's position counts";
    // Half a unit away is inside minDistance, so the distance factor is 1 and the base of 0.25
    // remains.
    holder->transform().SetPosition(Vector3(8, 0.5f, 0));
    EXPECT_NEAR(audio.EffectiveGain(*source), 0.25f, 1e-5) << "and the source's, read from its object";

    // The engine's master volume comes on top of the mixer's groups and halves the 0.25.
    audio.SetMasterVolume(0.5f);
    EXPECT_NEAR(audio.EffectiveGain(*source), 0.125f, 1e-5);
    source->mute = true;
    EXPECT_FLOAT_EQ(audio.EffectiveGain(*source), 0.0f);
    source->mute = false;

    GameObject* second = GameObject::Create("Second ears");
    auto* other = second->AddComponent<AudioListener>();
    EXPECT_EQ(audio.ActiveListener(), other) << "the most recently enabled listener hears";
    other->SetEnabled(false);
    EXPECT_EQ(audio.ActiveListener(), listener);
    // The other listener is still disabled, so none is left. No frame is stepped before the check,
    // so a listener must stop counting as soon as its object is marked for destruction.
    Object::Destroy(ears);
    EXPECT_EQ(audio.ActiveListener(), nullptr);
}

TEST(EffectiveGain, EditorFieldsAreClampedWhenTheSourceWakes) {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope(runtime);
    std::string error;
    // Three fields are out of range: volume 3 is cut to 1, pitch -9 to -3, and maxDistance 1 is
    // raised to the minDistance of 2. The rolloff mode is given as a number, where 1 is Linear.
    auto tmpl = Template::Parse(R"({"name": "Speaker", "components": [{"type": "Korvel.Platform.Audio.AudioSource",
        "fields": {"volume": 3, "pitch": -9, "spatialBlend": 0.75, "rolloffMode": 1, "minDistance": 2,
                   "maxDistance": 1, "loop": true, "playOnAwake": false}}]})",
                                "Speaker", error);
    ASSERT_NE(tmpl, nullptr) << error;
    GameObject* speaker = Instantiate(*tmpl);
    ASSERT_NE(speaker, nullptr);
    auto* source = speaker->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    EXPECT_FLOAT_EQ(source->pitch(), -3.0f);
    EXPECT_FLOAT_EQ(source->spatialBlend(), 0.75f);
    EXPECT_EQ(source->rolloffMode, RolloffMode::Linear);
    EXPECT_FLOAT_EQ(source->maxDistance, 2.0f);
    EXPECT_TRUE(source->loop);
    EXPECT_FALSE(source->playOnAwake);
}
