/*
 * Tests the options controller together with the systems it drives: screen, quality level, frame
 * rate, sound volume, language and the preference file. OptionsWorld sets these up, starts the
 * controller with chosen game data defaults and counts file writes or makes one crash. Stored
 * values are read first, bad ones give way to the defaults, and the result is applied by a routine
 * that waits for the game data, so frames must run before checking. After that, setters change
 * engine and file directly. The last test covers the quality table and screen size limits alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SettingsTestSupport.h"
#include "game/core/settings/OptionSettingController.h"
#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundID.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/sound/library/EngineSoundPlayer.h"
#include "game/core/sound/library/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/QualitySettings.h"
#include "platform/engine/Screen.h"

namespace {

using namespace SettingsTest;
using namespace Korvel::Hushling::Settings;
using Korvel::Hushling::GameData::GameDataManager;
using Korvel::Hushling::Sound::GameSoundGroupID;
using Korvel::Hushling::Sound::SoundController;
using Korvel::Hushling::Sound::SoundID;
using Korvel::Hushling::Sound::SoundPlayerHelper;
using Korvel::Hushling::Utilities::CoroutineHelper;
using Korvel::Platform::Storage::WriteStage;

// The options over a fresh (or given) preference file, with the shared routine runner, the sound controller,
// the localization and game data whose three defaults the test names.
struct OptionsWorld : LocalizationWorld {
    // These members are set in the order written, after the base world and before the constructor
    // body. The routine runner and sound controller therefore exist before the options that use
    // them.
    CoroutineHelper* helper = Make<CoroutineHelper>("CoroutineHelper");
    SoundController* sound = MakeSound();
    GameDataManager* data = Make<GameDataManager>("GameDataManager");
    std::unique_ptr<OptionSettingController> options;
    int saves = 0;  // whole writes of the preference file
    // Empty means that writes finish normally; a stage makes a write stop there.
    std::optional<WriteStage> crashAt;

    explicit OptionsWorld(const std::string& preferences = "") : LocalizationWorld(preferences) {
        Korvel::Platform::Storage::AtomicWriteOptions writes;
        // Called as a write moves through its stages. Counting at PartlyWritten gives one per
        // write, including writes that are then made to crash. An empty crashAt compares unequal
        // to each stage, so nothing stops by default. The function captures this and must not be
        // used after the world is gone.
        writes.crashAt = [this](WriteStage stage) {
            if (stage == WriteStage::PartlyWritten)
                ++saves;
            return crashAt == stage;
        };
        UsePreferences(std::move(writes));
        document = R"({"g": {"k": {"EN": "english", "TH": "thai"}}})";
        Boot();
    }
    SoundController* MakeSound() {
        auto* made = Make<SoundController>("SoundController");
        made->Init();
        return made;
    }
    // Initialises the game data with these defaults and starts the options; `frames` lets the routine run.
    OptionSettingController& Start(const std::string& graphic, const std::string& resolution, const std::string& fps,
                                   int frames = 2) {
        // Local configuration is chosen before loading, and ParseDocument then supplies the three
        // defaults under test.
        data->isForceUsingLocalConfig = true;
        data->LoadRemoteGameConfig();
        nlohmann::json doc = {{"game_info",
                               {{"default_graphic_setting", graphic},
                                {"default_resolution_setting", resolution},
                                {"default_fps_setting", fps}}}};
        EXPECT_TRUE(data->ParseDocument(doc.dump()));
        // A test may create the options earlier to watch them wait for the game data; that
        // controller is then kept.
        if (!options)
            options = std::make_unique<OptionSettingController>(data);
        Frames(frames);
        return *options;
    }
    Engine::ScreenState& Screen() { return Engine::ScreenState::Of(runtime); }
    int QualityLevel() { return Engine::QualitySettings::Of(runtime).GetQualityLevel(); }
    float Volume(const GameSoundGroupID& group) { return sound->GetVolume(&group); }
    // Parsing without exceptions gives a discarded value for broken text, so a bad file shows as a
    // failed comparison.
    nlohmann::json File() { return nlohmann::json::parse(dir.Read("preferences.json"), nullptr, false); }
};

TEST(OptionSettingController, AFreshStoreTakesTheGameDataDefaultsAndAppliesEveryOption) {
    OptionsWorld w;
    w.Screen().nativeWidth = 1920;
    w.Screen().nativeHeight = 1080;
    // Created before the game data has loaded, so the routine has to wait. During the three frames
    // it must neither apply nor write anything.
    w.options = std::make_unique<OptionSettingController>(w.data);
    w.Frames(3);
    EXPECT_FALSE(w.options->HasAppliedSettings()) << "nothing before the game data is initialised";
    EXPECT_FALSE(std::filesystem::exists(w.dir.path / "preferences.json"));
    auto& options = w.Start("high", "Low", "60");
    // Levels count from 0 while the setting counts from 1, so High is stored as 3 and applied as
    // level 2.
    EXPECT_EQ(w.QualityLevel(), 2);
    // Changing the level here leaves the costly part for later, whereas a direct SetQualityLevel
    // call with true leaves nothing pending.
    EXPECT_TRUE(Engine::QualitySettings::Of(w.runtime).ExpensiveChangesPending());
    EXPECT_EQ(Engine::MaterialQualitySettings::Of(w.runtime).Keyword(), "MATERIAL_QUALITY_HIGH");
    // Low scales the native size by 0.67: 1920 gives 1286.4 and 1080 gives 723.6. The fractions
    // are cut off, not rounded, so the height is 723, while the log shows the unrounded sizes.
    EXPECT_EQ(w.Screen().width, 1286);
    EXPECT_EQ(w.Screen().height, 723);
    EXPECT_TRUE(w.Screen().fullScreen);
    EXPECT_TRUE(w.Logged("Set resolution to: 1286.4x723.6"));
    EXPECT_TRUE(w.Logged("Set Graphic quality level to: 2"));
    EXPECT_TRUE(w.Logged("CurrentFrameRate: 60"));
    EXPECT_EQ(w.runtime.targetFrameRate, 60);
    EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::Music), 0.8f);
    EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::SoundFX), 0.8f);
    EXPECT_EQ(options.AppliedLanguage(), "EN");
    auto file = w.File();
    EXPECT_EQ(file["language"], "EN");
    EXPECT_EQ(file["graphic"], 3);
    EXPECT_EQ(file["resolution"], 1);
    EXPECT_EQ(file["fps"], 60);
    EXPECT_FALSE(file.contains("bgmVolume")) << "the sound options are not written by the first apply";
}

TEST(OptionSettingController, GameDataDefaultsAreNamesInAnyCaseOrMemberNumbers) {
    struct Case {
        const char* text;
        GraphicSetting graphic;
    };
    // None, 0, 7, an unknown word and empty text all end at Medium. Names match in any case and
    // "3" is read as the member number of High.
    const Case cases[] = {{"None", GraphicSetting::Medium}, {"foo", GraphicSetting::Medium},
                          {"0", GraphicSetting::Medium},    {"", GraphicSetting::Medium},
                          {"7", GraphicSetting::Medium},    {"HIGH", GraphicSetting::High},
                          {"3", GraphicSetting::High},      {"low", GraphicSetting::Low}};
    for (const auto& c : cases) {
        OptionsWorld w;
        auto& options = w.Start(c.text, c.text, "45");
        EXPECT_EQ(options.DefaultGraphicSetting(), c.graphic) << c.text;
        // The same text is given as the resolution default, and the two enums share their numbers
        // for these members, so one expected value serves both.
        EXPECT_EQ(static_cast<int>(options.DefaultResolutionSetting()), static_cast<int>(c.graphic)) << c.text;
        EXPECT_EQ(options.DefaultFrameRateCap(), FrameRateSetting::Low) << "45 names no frame rate";
        // Low, Medium and High map to levels 0, 1 and 2.
        EXPECT_EQ(w.QualityLevel(), static_cast<int>(c.graphic) - 1) << c.text;
        EXPECT_EQ(w.runtime.targetFrameRate, 30);
    }
}

TEST(OptionSettingController, ASetterEqualToTheAppliedValueTouchesNeitherEngineNorStore) {
    OptionsWorld w;
    auto& options = w.Start("Medium", "Medium", "High");
    // Counted after the start, whose own writes are of no interest here.
    int saves = w.saves;
    options.SetGraphic(GraphicSetting::Low);
    EXPECT_EQ(w.QualityLevel(), 0);
    EXPECT_EQ(w.saves, saves + 1);
    // The level is now 2 while the options still hold Low. If the repeated setter reached the
    // engine, the level would drop to 0, so staying at 2 proves that it returned early.
    Engine::QualitySettings::Of(w.runtime).SetQualityLevel(2, true);  // moved behind the options' back
    options.SetGraphic(GraphicSetting::Low);
    // Medium, High and EN are the values applied at the start, so these calls repeat them as well.
    options.SetResolution(ResolutionSetting::Medium);
    options.SetFps(FrameRateSetting::High);
    options.SetLanguage("EN");
    EXPECT_EQ(w.QualityLevel(), 2) << "the repeated setter did not reach the engine";
    EXPECT_EQ(w.saves, saves + 1) << "nor the store";
}

TEST(OptionSettingController, SwitchesCountOnlyWhenExactlyOneAndRestoreTheVolume) {
    // The music switch holds 2, which is neither off nor on, and reads as off. The effects switch
    // holds 1 and lets its volume of 0.3 through.
    OptionsWorld w(R"({"bgmEnable": 2, "sfxEnable": 1, "bgmVolume": 0.5, "sfxVolume": 0.3})");
    auto& options = w.Start("Medium", "Medium", "High");
    EXPECT_FALSE(options.IsBgmEnable());
    EXPECT_EQ(w.Volume(GameSoundGroupID::Music), 0.0f);
    EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::SoundFX), 0.3f);
    options.SetBgmEnable(true);
    EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::Music), 0.5f);
    // Switching off silences the group without touching the stored volume, which is what lets
    // switching on bring 0.5 back.
    options.SetBgmEnable(false);
    EXPECT_EQ(w.Volume(GameSoundGroupID::Music), 0.0f);
    EXPECT_FLOAT_EQ(options.GetBgmVolume(), 0.5f) << "the stored volume stays";
    // A volume set while the switch is off is stored but not heard. The group stays at 0 until the
    // switch goes on, and then takes 0.25 and not the earlier 0.5.
    options.SetBgmVolume(0.25f);
    EXPECT_EQ(w.Volume(GameSoundGroupID::Music), 0.0f) << "still off";
    options.SetBgmEnable(true);
    EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::Music), 0.25f);
    EXPECT_EQ(w.File()["bgmEnable"], 1);
}

TEST(OptionSettingController, APlayingMusicVoiceFollowsTheOptions) {
    OptionsWorld w;
    auto& options = w.Start("Medium", "Medium", "High");
    std::string music = SoundPlayerHelper::Play(&SoundID::BGM_GameplayNight);
    auto* player = dynamic_cast<Korvel::Sound::EngineSoundPlayer*>(w.sound->Manager()->Player());
    ASSERT_NE(player, nullptr);
    Korvel::Platform::Audio::AudioSource* voice = nullptr;
    // The voice need not exist right after Play, so up to ten frames are run until the sound has a
    // valid play id and the player has a voice for it. The bound keeps a sound that never starts
    // from hanging the test.
    for (int i = 0; i < 10 && voice == nullptr; ++i) {
        w.Frames(1);
        int32_t id = w.sound->PlayIDOf(music);
        voice = Korvel::Sound::SoundManager::IsPlayID(id) ? player->VoiceOf(id) : nullptr;
    }
    ASSERT_NE(voice, nullptr);
    // The starting volume is measured, not assumed, and the later checks compare with it. It must
    // be above zero, or silence could not be told from playing.
    float playing = voice->volume();
    EXPECT_GT(playing, 0.0f);
    options.SetBgmEnable(false);
    EXPECT_EQ(voice->volume(), 0.0f);
    options.SetBgmEnable(true);
    EXPECT_FLOAT_EQ(voice->volume(), playing);
    options.SetSfxEnable(false);
    EXPECT_FLOAT_EQ(voice->volume(), playing) << "the effects switch leaves the music";
}

TEST(OptionSettingController, StoredValuesOutOfRangeOrOfTheWrongTypeReadAsTheirDefaults) {
    struct Case {
        const char* preferences;
        int quality, width, fps;
        float music;
        const char* language;
    };
    // Medium is level 1 and 0.8 of a width of 1920, which is 1536. Numbers outside the options,
    // fractions and texts fall back to the default of that option alone. Volumes are treated
    // differently: a number out of range is clamped, so 1.5 gives 1 and -0.5 gives 0, and a text
    // gives the default 0.8.
    const Case cases[] = {
        {R"({"graphic": 7, "resolution": 7, "fps": 0})", 1, 1536, 60, 0.8f, "EN"},
        {R"({"graphic": 0, "resolution": -1, "fps": 45})", 1, 1536, 60, 0.8f, "EN"},
        {R"({"graphic": "High", "resolution": 2.5, "fps": "60", "bgmVolume": "loud"})", 1, 1536, 60, 0.8f, "EN"},
        {R"({"graphic": 1, "resolution": 3, "fps": 30, "bgmVolume": 1.5})", 0, 1920, 30, 1.0f, "EN"},
        {R"({"bgmVolume": -0.5, "language": "XX"})", 1, 1536, 60, 0.0f, "EN"},
        {R"({"language": "TH"})", 1, 1536, 60, 0.8f, "TH"},
    };
    for (const auto& c : cases) {
        OptionsWorld w(c.preferences);
        auto& options = w.Start("Medium", "Medium", "High");
        EXPECT_EQ(w.QualityLevel(), c.quality) << c.preferences;
        EXPECT_EQ(w.Screen().width, c.width) << c.preferences;
        EXPECT_EQ(w.runtime.targetFrameRate, c.fps) << c.preferences;
        EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::Music), c.music) << c.preferences;
        EXPECT_EQ(options.AppliedLanguage(), c.language) << c.preferences;
        // The options and the localization controller read the language separately and have to
        // agree on it.
        EXPECT_EQ(w.controller->LatestSetLanguage(), c.language) << c.preferences;
    }
    OptionsWorld clamped(R"({"bgmVolume": 1.5})");
    clamped.Start("Medium", "Medium", "High");
    // Clamping happens on reading and is not written back, so the start does not rewrite the
    // player's value.
    EXPECT_FLOAT_EQ(clamped.File()["bgmVolume"].get<float>(), 1.5f) << "the stored volume is left as it was";
}

TEST(OptionSettingController, SettersRefuseValuesThatAreNoOptions) {
    OptionsWorld w;
    auto& options = w.Start("Medium", "Medium", "High");
    int saves = w.saves;
    // The casts make enum values with no named member, as a bad number from elsewhere would. The
    // setter has to check the value itself, since the type does not keep such numbers out.
    options.SetResolution(static_cast<ResolutionSetting>(7));
    options.SetGraphic(GraphicSetting::None);
    options.SetFps(FrameRateSetting::None);
    options.SetFps(static_cast<FrameRateSetting>(45));
    EXPECT_EQ(w.Screen().width, 1536);
    EXPECT_EQ(w.QualityLevel(), 1);
    EXPECT_EQ(w.runtime.targetFrameRate, 60);
    // The refusals come before the save, so the file is not written either.
    EXPECT_EQ(w.saves, saves);
    EXPECT_TRUE(w.Logged("resolution 7 is no option"));
}

TEST(OptionSettingController, SoundSettersBeforeTheFirstApplyMakeTheirRecordsFirst) {
    OptionsWorld w(R"({"sfxVolume": 0.4})");
    w.data->isForceUsingLocalConfig = false;
    w.options = std::make_unique<OptionSettingController>(w.data);  // the game data never initialises
    // Sound setters do not wait for the first apply. They must load or create the stored values
    // themselves, which is why the effects volume of 0.4 from the file survives being switched off
    // and on below.
    w.options->SetBgmVolume(0.6f);
    w.options->SetSfxEnable(false);
    EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::Music), 0.6f);
    EXPECT_EQ(w.Volume(GameSoundGroupID::SoundFX), 0.0f);
    w.options->SetSfxEnable(true);
    EXPECT_FLOAT_EQ(w.Volume(GameSoundGroupID::SoundFX), 0.4f);
    w.options.reset();  // stops its routine, which would otherwise wait on a freed controller
    // Frames after the reset give a routine that was still running the chance to show itself.
    w.Frames(2);
}

TEST(OptionSettingController, ALanguageChangeReloadsBothTablesAndIsRaisedOnce) {
    OptionsWorld w;
    auto& options = w.Start("Medium", "Medium", "High");
    std::vector<std::string> changes;
    // The address of the list serves as the subscriber's identity, and the function appends each
    // code it is given.
    options.OnLanguageChanged.Subscribe(&changes, [&](const std::string& code) { changes.push_back(code); });
    options.SetLanguage(std::string(LanguageConstance::TH));
    // The second call equals the applied language, so the list keeps a single entry.
    options.SetLanguage(std::string(LanguageConstance::TH));
    EXPECT_EQ(changes, std::vector<std::string>{"TH"});
    // The key k exists in the download only and the loading text comes from the built-in table, so
    // the two lookups together show that both tables changed.
    EXPECT_EQ(w.controller->Manager()->GetLocalizedString("k", std::nullopt), "thai");
    EXPECT_EQ(w.controller->Manager()->GetLocalizedString("loading-screen/loading", std::nullopt), "กำลังโหลด...");
    EXPECT_EQ(w.File()["language"], "TH");
}

TEST(OptionSettingController, ACrashAtAnyStageOfASaveKeepsTheOldFileWhole) {
    for (WriteStage stage : {WriteStage::PartlyWritten, WriteStage::Written, WriteStage::Synced}) {
        // Declared outside the inner block because the file must outlast the first world and its
        // directory.
        TempDir kept;
        {
            OptionsWorld w;
            auto& options = w.Start("Medium", "Medium", "High");
            options.SetGraphic(GraphicSetting::High);
            // High has been saved by now, so the file holds graphic 3. The crashing write of Low
            // must leave exactly these bytes.
            std::string before = w.dir.Read("preferences.json");
            w.crashAt = stage;
            options.SetGraphic(GraphicSetting::Low);
            EXPECT_EQ(w.dir.Read("preferences.json"), before) << static_cast<int>(stage);
            EXPECT_EQ(w.File()["graphic"], 3);
            // Writes work normally again before the file is copied for the second run.
            w.crashAt.reset();
            std::filesystem::copy_file(w.dir.path / "preferences.json", kept.path / "preferences.json");
        }
        // The next run reads each option at its old value.
        OptionsWorld next(kept.Read("preferences.json"));
        next.Start("Medium", "Medium", "High");
        EXPECT_EQ(next.QualityLevel(), 2) << static_cast<int>(stage);
    }
}

TEST(OptionSettingController, ADamagedFileIsSetAsideAndTheDefaultsApply) {
    // Graphic 1 and fps 30 stand before the damage, yet they are not salvaged: a file that does
    // not parse is dropped as a whole. Level 1 and 60 below are the game data defaults and differ
    // from both values.
    OptionsWorld w("{\"graphic\": 1, \"fps\": 30, broken");
    auto& options = w.Start("Medium", "Medium", "High");
    EXPECT_EQ(w.QualityLevel(), 1);
    EXPECT_EQ(w.runtime.targetFrameRate, 60);
    EXPECT_EQ(options.GetGraphicSetting(), GraphicSetting::Medium);
    bool setAside = false;
    // The name of the set-aside file continues after this prefix, so the directory is searched for
    // the prefix and not for one exact name.
    for (const auto& entry : std::filesystem::directory_iterator(w.dir.path))
        setAside |= entry.path().filename().string().rfind("preferences.json.corrupt-", 0) == 0;
    EXPECT_TRUE(setAside);
    EXPECT_EQ(w.File()["graphic"], 2) << "the defaults were written over a fresh file";
}

TEST(QualitySettings, ReadsTheTableAndRefusesLevelsOutsideIt) {
    World w;
    auto& quality = Engine::QualitySettings::Of(w.runtime);
    ASSERT_EQ(quality.Levels().size(), 3u);
    EXPECT_EQ(quality.Levels()[2].name, "High");
    // Three levels make 0 to 2 the valid range, so 3 and -1 test just past both ends.
    EXPECT_FALSE(quality.SetQualityLevel(3, false));
    EXPECT_FALSE(quality.SetQualityLevel(-1, false));
    EXPECT_TRUE(quality.SetQualityLevel(0, true));
    EXPECT_FALSE(quality.ExpensiveChangesPending());
    std::string error;
    // A table without levels and a root that is not an object are both refused, and the three
    // loaded levels stay in use.
    EXPECT_FALSE(quality.LoadTable(R"({"levels": []})", error));
    EXPECT_FALSE(quality.LoadTable("[1]", error));
    EXPECT_EQ(quality.Levels().size(), 3u);
    // A width of zero is refused even though the height is usable.
    EXPECT_FALSE(Engine::ScreenState::Of(w.runtime).SetResolution(0, 10, true));
}

}  // namespace
