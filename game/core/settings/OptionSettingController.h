#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/settings/OptionSettingTypes.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Engine {
class Runtime;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::Sound {
class SoundController;
class GameSoundGroupID;
}  // namespace Korvel::Hushling::Sound
namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}

namespace Korvel::Hushling::Settings {

// The player's options (language, graphics quality, render resolution, frame-rate cap, music and effects switches
// and volumes): each kept in the preference store, saved at once when it changes, and applied to the engine, the
// localization and the sound layer. Nothing is applied until the game data is initialised; then the game data's
// defaults for graphics, resolution and frame rate replace the built-in ones and every option is applied once.
//
// Values read from the store are checked before use: graphics and resolution outside Low..High and a frame rate
// other than 30 or 60 read as their default (logged); volumes are clamped to 0..1 when applied, the stored value
// staying as it is; a language that is no document code reads as "EN". The root owns it; built on the main
// thread with the shared CoroutineHelper registered.
class OptionSettingController {
public:
    static constexpr float defaultSoundVolume = 0.8f;
    static constexpr std::string_view defaultLanguage = "EN";

    static constexpr std::string_view languageKey = "language";
    static constexpr std::string_view graphicKey = "graphic";
    static constexpr std::string_view resolutionKey = "resolution";
    static constexpr std::string_view fpsKey = "fps";
    static constexpr std::string_view bgmEnableKey = "bgmEnable";
    static constexpr std::string_view bgmVolumeKey = "bgmVolume";
    static constexpr std::string_view sfxEnableKey = "sfxEnable";
    static constexpr std::string_view sfxVolumeKey = "sfxVolume";

    explicit OptionSettingController(GameData::GameDataManager* gameDataManager);
    ~OptionSettingController();
    OptionSettingController(const OptionSettingController&) = delete;
    OptionSettingController& operator=(const OptionSettingController&) = delete;

    Engine::Event<const std::string&> OnLanguageChanged;

    std::string GetLanguageSetting() const;
    GraphicSetting GetGraphicSetting() const;
    ResolutionSetting GetResolutionSetting() const;
    FrameRateSetting GetFpsSetting() const;
    bool IsBgmEnable() const;
    float GetBgmVolume() const;
    bool IsSfxEnable() const;
    float GetSfxVolume() const;

    void SetLanguage(const std::string& code);
    void SetGraphic(GraphicSetting setting);
    void SetResolution(ResolutionSetting setting);
    void SetFps(FrameRateSetting setting);
    void SetBgmVolume(float volume);
    void SetSfxVolume(float volume);
    void SetBgmEnable(bool enable);
    void SetSfxEnable(bool enable);

    // Language, graphics, resolution, frame rate, sound, in this order, each from its getter.
    void UpdateSetting();
    void UpdateLanguage();
    void UpdateGraphic();
    void UpdateResolution();
    void UpdateFps();
    void UpdateSound();

    // Inspection.
    GraphicSetting DefaultGraphicSetting() const { return defaultGraphicSetting; }
    ResolutionSetting DefaultResolutionSetting() const { return defaultResolutionSetting; }
    FrameRateSetting DefaultFrameRateCap() const { return defaultFrameRateCap; }
    bool HasAppliedSettings() const { return graphicSetting != GraphicSetting::None; }
    const std::string& AppliedLanguage() const { return language; }

private:
    Engine::Routine DoStartup();
    void ApplyGameDataDefaults();
    void EnsureSoundSettings();
    void ApplySound(const Sound::GameSoundGroupID* group, const SoundSettings& setting);
    Sound::SoundController* Sounds();

    GraphicSetting defaultGraphicSetting = GraphicSetting::Medium;
    ResolutionSetting defaultResolutionSetting = ResolutionSetting::Medium;
    FrameRateSetting defaultFrameRateCap = FrameRateSetting::Low;
    const Sound::GameSoundGroupID* bgmId;
    const Sound::GameSoundGroupID* sfxId;
    GraphicSetting graphicSetting = GraphicSetting::None;
    ResolutionSetting resolutionSetting = ResolutionSetting::None;
    FrameRateSetting frameRateCap = FrameRateSetting::None;
    std::string language;  // empty: none applied yet
    std::optional<SoundSettings> bgmSetting;
    std::optional<SoundSettings> sfxSetting;
    Engine::Ref<Sound::SoundController> soundController;
    const std::map<ResolutionSetting, float> resMultipliersDict{
        {ResolutionSetting::Low, 0.67f}, {ResolutionSetting::Medium, 0.8f}, {ResolutionSetting::High, 1.0f}};
    Engine::RoutineHandle startupRoutine;
    Engine::Ref<Utilities::CoroutineHelper> coroutineHelper;
    Engine::Ref<GameData::GameDataManager> gameDataManager;
    Engine::Runtime* runtime;
};

}  // namespace Korvel::Hushling::Settings
