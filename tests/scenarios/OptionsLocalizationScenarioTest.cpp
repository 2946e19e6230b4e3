// The game booted from its boot scene in an empty data folder: the options reach the engine, the sound layer and
// the labels of its screens, survive a second run and a crash in the middle of a save.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../app/AppTestSupport.h"
#include "game/core/app/GameStateController.h"
#include "game/core/settings/LocalizedController.h"
#include "game/core/settings/LocalizedText.h"
#include "game/core/settings/OptionSettingController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundController.h"
#include "game/core/sound/SoundID.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/sound/library/EngineSoundPlayer.h"
#include "game/core/sound/library/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/QualitySettings.h"
#include "platform/engine/Screen.h"

namespace {

namespace Engine = Korvel::Engine;
namespace Hs = Korvel::Hushling;
using AppTest::GameStateType;
using Hs::Settings::OptionSettingController;
using Korvel::Platform::Storage::WriteStage;
using Korvel::Utilities::SharedContext;

// One run of the game over the data folder `home` keeps between runs.
struct GameRun {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.echoLog = false}};
    // Declared after the runtime it refers to, so it is constructed second and destroyed first.
    Engine::Runtime::Scope scope{runtime};
    // Empty means no crash, because an empty optional equals no stage. The write callback reads
    // this field at each call, so a test can arm the crash in the middle of a run.
    std::optional<WriteStage> crashAt;

    // The preferences file is set before the boot scene is requested, so the boot finds it in
    // place. The load is only started here; the frames come from RunUntil. The callback captures
    // this, so a run has to stay where it was built.
    explicit GameRun(const std::filesystem::path& preferences) {
        Korvel::Platform::Storage::AtomicWriteOptions writes;
        writes.crashAt = [this](WriteStage stage) { return crashAt == stage; };
        Hs::Settings::PlayerPrefs::UseFile(preferences, std::move(writes));
        runtime.Scenes().LoadSceneAsync("InitialLoading");
    }
    Hs::MainGame::GameController* Root() const { return SharedContext::Get<Hs::MainGame::GameController>(); }
    // Null while there is no game controller, so a predicate can poll it from the first frame on.
    OptionSettingController* Options() const { return Root() ? Root()->GetOptionSettingController() : nullptr; }
    // Real time passes too (a millisecond a frame), for the services' answers.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        // done() is asked before each frame and once more for the result, so a predicate with a
        // side effect runs again after it has succeeded. The default limit of 3000 frames is 50
        // seconds of game time.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The login scene (no stored user) is loaded, with its labels.
    bool ReachesLoginOrMenu() {
        int seen = 0;  // one frame more, so the new scene's components have started
        // When state and labels first fit, seen becomes 1 and the answer is still false, so
        // another frame is stepped; at the next check it becomes 2 and the wait ends. The count
        // stands last in the condition, so it does not move while an earlier part is false.
        // Without a controller the state is empty and equals neither value.
        return RunUntil([&] {
            auto state = Root() ? Root()->CurrentStateType() : std::nullopt;
            return (state == static_cast<int>(GameStateType::Login) ||
                    state == static_cast<int>(GameStateType::MainMenu)) &&
                   runtime.FindObjectsOfType<Hs::Localization::LocalizedText>(true).size() >= 3 && ++seen > 1;
        });
    }
    bool OptionsApplied() {
        return RunUntil([&] { return Options() != nullptr && Options()->HasAppliedSettings(); });
    }
    Korvel::Platform::Audio::AudioSource* VoiceOf(const std::string& handle) {
        auto* sounds = SharedContext::Get<Hs::Sound::SoundController>();
        auto* player = dynamic_cast<Korvel::Sound::EngineSoundPlayer*>(sounds->Manager()->Player());
        Korvel::Platform::Audio::AudioSource* voice = nullptr;
        // The play id is looked up again before each frame, since a sound may get its voice some
        // frames after it was requested. After 30 frames without one the result is null, which the
        // caller has to check.
        RunUntil([&] {
            int32_t id = sounds->PlayIDOf(handle);
            voice = Korvel::Sound::SoundManager::IsPlayID(id) ? player->VoiceOf(id) : nullptr;
            return voice != nullptr;
        }, 30);
        return voice;
    }
    float GroupVolume(const Hs::Sound::GameSoundGroupID& group) {
        return SharedContext::Get<Hs::Sound::SoundController>()->GetVolume(&group);
    }
    // Every localized label of the loaded scenes shows the text of its key in `language`'s built-in table.
    void ExpectLabelsIn(const std::string& language) {
        auto texts = runtime.FindObjectsOfType<Hs::Localization::LocalizedText>(true);
        ASSERT_GE(texts.size(), 3u) << "the loading label and the two login labels";
        auto* manager = SharedContext::Get<Hs::Localization::LocalizationManager>();
        ASSERT_NE(manager, nullptr);
        // The expected texts come from the manager's current table and not from `language`, so
        // this check is what ties the comparison below to the language asked for.
        ASSERT_EQ(manager->LatestSetLanguage(), language);
        for (auto* text : texts) {
            ASSERT_NE(text->UiText(), nullptr) << text->localizationKey;
            const auto* fallback = manager->FallbackData();
            ASSERT_NE(fallback, nullptr);
            auto it = fallback->find(text->localizationKey);
            ASSERT_NE(it, fallback->end()) << text->localizationKey;
            EXPECT_EQ(text->UiText()->text(), it->second) << text->localizationKey << " in " << language;
        }
    }
};

// XDG_DATA_HOME has to be set before the call, which is why the test creates its TempHome first.
std::filesystem::path PreferencesFile() {
    return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "hushling" / "preferences.json";
}

// With exceptions switched off, a missing or broken file gives a discarded JSON value instead of a
// throw from the parser.
nlohmann::json ReadPreferences() {
    std::ifstream in(PreferencesFile());
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// The two runs stand in separate blocks, so the first is destroyed before the second boots, while
// the data folder outlives both.
TEST(OptionsAndLocalizationScenario, TheGameAppliesSavesAndRestoresThePlayersOptions) {
    AppTest::TempHome home;
    {
        GameRun run(PreferencesFile());
        ASSERT_TRUE(run.ReachesLoginOrMenu());
        ASSERT_TRUE(run.OptionsApplied());
        auto& screen = Engine::ScreenState::Of(run.runtime);
        EXPECT_EQ(Engine::QualitySettings::Of(run.runtime).GetQualityLevel(), 1);
        // The cast drops the fraction: a native size of 1920 by 1080 gives 1536 by 864. The file
        // checked below stores this choice as resolution 2.
        EXPECT_EQ(screen.width, static_cast<int>(screen.nativeWidth * 0.8f));
        EXPECT_EQ(screen.height, static_cast<int>(screen.nativeHeight * 0.8f));
        EXPECT_EQ(run.runtime.targetFrameRate, 60);
        EXPECT_FLOAT_EQ(run.GroupVolume(Hs::Sound::GameSoundGroupID::Music), 0.8f);
        EXPECT_FLOAT_EQ(run.GroupVolume(Hs::Sound::GameSoundGroupID::SoundFX), 0.8f);
        auto file = ReadPreferences();
        EXPECT_EQ(file["language"], "EN");
        EXPECT_EQ(file["graphic"], 2);
        EXPECT_EQ(file["resolution"], 2);
        EXPECT_EQ(file["fps"], 60);
        run.ExpectLabelsIn("EN");

        auto* options = run.Options();
        int changes = 0;
        options->OnLanguageChanged.Subscribe(&changes, [&](const std::string&) { ++changes; });
        options->SetLanguage("TH");
        // The predicate never holds, so exactly two frames pass for the labels to follow the new
        // language, and the result is of no interest.
        run.RunUntil([] { return false; }, 2);
        EXPECT_EQ(changes, 1);
        run.ExpectLabelsIn("TH");

        std::string music = run.Root()->GetStateController()->MainMenuBgmId;
        auto* musicVoice = run.VoiceOf(music);
        auto* effectVoice = run.VoiceOf(Hs::Sound::SoundPlayerHelper::Play(&Hs::Sound::SoundID::SFX_Mockup_RadarSonar));
        ASSERT_NE(musicVoice, nullptr);
        ASSERT_NE(effectVoice, nullptr);
        EXPECT_GT(musicVoice->volume(), 0.0f);
        // Taken before the music is switched off, to show that the effect keeps its volume; the
        // later check against zero keeps two silent readings from passing as equal.
        float effectVolume = effectVoice->volume();
        options->SetBgmEnable(false);
        EXPECT_EQ(musicVoice->volume(), 0.0f);
        EXPECT_FLOAT_EQ(effectVoice->volume(), effectVolume);
        EXPECT_GT(effectVolume, 0.0f);

        // The process dies while the next change is being saved: the file on disk stays the earlier one.
        run.crashAt = WriteStage::Synced;
        // The crash is armed only after the music change was saved, so the file holds bgmEnable 0
        // together with the old graphic 2.
        options->SetGraphic(Hs::Settings::GraphicSetting::High);
        EXPECT_EQ(ReadPreferences()["graphic"], 2);
        EXPECT_EQ(ReadPreferences()["bgmEnable"], 0);
    }
    {
        GameRun again(PreferencesFile());
        // Only five frames are allowed, so the language is checked early in the boot, before the
        // login or menu state is awaited.
        ASSERT_TRUE(again.RunUntil([] { return SharedContext::Get<Hs::Localization::LocalizedController>(); }, 5));
        auto* localized = SharedContext::Get<Hs::Localization::LocalizedController>();
        EXPECT_EQ(localized->LatestSetLanguage(), "TH") << "the first table drawn is already Thai";
        ASSERT_TRUE(again.ReachesLoginOrMenu());
        ASSERT_TRUE(again.OptionsApplied());
        again.ExpectLabelsIn("TH");
        EXPECT_FALSE(again.Options()->IsBgmEnable());
        EXPECT_EQ(again.GroupVolume(Hs::Sound::GameSoundGroupID::Music), 0.0f);
        EXPECT_FLOAT_EQ(again.GroupVolume(Hs::Sound::GameSoundGroupID::SoundFX), 0.8f);
        // Level 1 belongs to the stored graphic 2, as in the first run.
        EXPECT_EQ(Engine::QualitySettings::Of(again.runtime).GetQualityLevel(), 1) << "the crashed save is not seen";
    }
}

}  // namespace
