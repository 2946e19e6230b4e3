/*
 * Loads the player's options from PlayerPrefs, applies them to the engine, localization and sound,
 * and saves changes back. The constructor starts a routine that waits for the game data, takes its
 * defaults and then applies everything through UpdateSetting. Language, graphics, resolution and
 * frame rate each pass from a checking getter to a setter that ignores a value already applied.
 * Sound differs: its settings are cached on first use and sent to the sound controller on every
 * call.
 */
#include "game/core/settings/OptionSettingController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/core/settings/LocalizationDocument.h"
#include "game/core/settings/LocalizationHelper.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/sound/GameSoundIDs.h"
#include "game/core/sound/SoundController.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/QualitySettings.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Screen.h"

namespace Korvel::Hushling::Settings {

using Utilities::DebugLogHelper;

namespace {
constexpr const char* kLog = "OptionSettingController: ";

// The shortest text that reads back as the same float ("1286.4", "1536").
std::string FloatText(float value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string is built from the range up to end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

// Reads an enum option from the store. A missing key yields the fallback and passes the check
// quietly; a stored value that is no option, None included, is logged and replaced. For the frame
// rate, a stored 45 gives the default, 30 unless the game data changed it.
template <class E>
E StoredOrDefault(std::string_view key, E fallback, const char* what) {
    int stored = PlayerPrefs::GetInt(key, static_cast<int>(fallback));
    if (IsSettingMember<E>(stored))
        return static_cast<E>(stored);
    DebugLogHelper::LogError(std::string(kLog) + "the stored " + what + " " + std::to_string(stored) +
                             " is no option; using the default " + std::to_string(static_cast<int>(fallback)));
    return fallback;
}

// Overwrites target only with a real option, so the built-in default survives bad data. For the
// frame rate, "high" and "60" both give High. Empty text and "None" are ignored silently, while a
// word such as "Ultra" is logged.
template <class E>
void ReadDefault(const std::string& text, E& target, const char* what) {
    std::optional<E> parsed = ParseSetting<E>(text);
    if (parsed && *parsed != E::None) {
        target = *parsed;
        return;
    }
    if (!parsed && !text.empty())
        DebugLogHelper::LogWarning(std::string(kLog) + "the game data's default " + what + " \"" + text +
                                   "\" names no option; keeping " + std::to_string(static_cast<int>(target)));
}

// Clamping alone would let NaN through, so non-finite volumes become the default 0.8 first. A
// volume of 1.5 becomes 1.0.
float Applicable(float volume) {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : OptionSettingController::defaultSoundVolume;
}
}  // namespace

OptionSettingController::OptionSettingController(GameData::GameDataManager* gameDataManager)
    : bgmId(&Sound::GameSoundGroupID::Music),
      sfxId(&Sound::GameSoundGroupID::SoundFX),
      soundController(::Korvel::Utilities::SharedContext::Get<Sound::SoundController>()),
      coroutineHelper(Utilities::CoroutineHelper::Get()),
      gameDataManager(gameDataManager),
      runtime(Engine::Runtime::Current()) {
    // Started in the body, when every member the routine uses has been initialised. The handle is
    // kept so that the destructor can stop it.
    if (auto* helper = coroutineHelper.Get())
        startupRoutine = helper->Restart(startupRoutine, DoStartup());
    else
        DebugLogHelper::LogError(std::string(kLog) + "no CoroutineHelper; the options are not applied");
}

OptionSettingController::~OptionSettingController() {
    // The routine refers to this controller: it must not outlive it.
    if (auto* helper = coroutineHelper.Get())
        helper->Stop(startupRoutine);
}

Engine::Routine OptionSettingController::DoStartup() {
    while (true) {
        // Fetched anew each frame, since the reference may be empty now or become so during the
        // wait.
        auto* data = gameDataManager.Get();
        if (data != nullptr && data->IsInitialized())
            break;
        co_await Engine::NextFrame{};
    }
    // Has to precede UpdateSetting, whose getters fall back on these defaults and whose setters
    // then save the result. A default applied this way is in the store from then on, so a later
    // change in the game data no longer affects that player.
    ApplyGameDataDefaults();
    UpdateSetting();
}

// Uses gameDataManager without a null check; DoStartup calls it right after checking, with no
// suspension between.
void OptionSettingController::ApplyGameDataDefaults() {
    const auto& config = gameDataManager->GetGameConfig();
    ReadDefault(config.DefaultGraphicSetting, defaultGraphicSetting, "graphics");
    ReadDefault(config.DefaultResolutionSetting, defaultResolutionSetting, "resolution");
    ReadDefault(config.DefaultFpsCapSetting, defaultFrameRateCap, "frame rate");
}

// --- getters ---

std::string OptionSettingController::GetLanguageSetting() const {
    std::string stored = PlayerPrefs::GetString(languageKey, defaultLanguage);
    // Checked here because SetLanguage accepts any code it is given.
    if (Localization::LanguageContentModel::IsLanguage(stored))
        return stored;
    DebugLogHelper::LogError(std::string(kLog) + "the stored language \"" + stored +
                             "\" is not one of EN, TH, CN, JP, KR; using \"EN\"");
    return std::string(defaultLanguage);
}
GraphicSetting OptionSettingController::GetGraphicSetting() const {
    return StoredOrDefault(graphicKey, defaultGraphicSetting, "graphics");
}
ResolutionSetting OptionSettingController::GetResolutionSetting() const {
    return StoredOrDefault(resolutionKey, defaultResolutionSetting, "resolution");
}
FrameRateSetting OptionSettingController::GetFpsSetting() const {
    return StoredOrDefault(fpsKey, defaultFrameRateCap, "frame rate");
}
bool OptionSettingController::IsBgmEnable() const {
    // A missing entry counts as on; once stored, only exactly 1 does.
    return PlayerPrefs::GetInt(bgmEnableKey, 1) == 1;
}
float OptionSettingController::GetBgmVolume() const {
    // Returns the stored number unclamped; limits are applied only on the way to the sound
    // controller.
    return PlayerPrefs::GetFloat(bgmVolumeKey, defaultSoundVolume);
}
bool OptionSettingController::IsSfxEnable() const {
    return PlayerPrefs::GetInt(sfxEnableKey, 1) == 1;
}
float OptionSettingController::GetSfxVolume() const {
    return PlayerPrefs::GetFloat(sfxVolumeKey, defaultSoundVolume);
}

// --- setters ---

void OptionSettingController::SetLanguage(const std::string& code) {
    if (code == language)
        return;
    // Recorded before the event fires, so a listener that sets the same code again returns at once
    // instead of recursing. Saving and the localization call also come before the event, so
    // listeners run after both.
    language = code;
    PlayerPrefs::SetString(languageKey, code);
    Localization::LocalizationHelper::SetLanguage(code);
    OnLanguageChanged.Invoke(code);
}

void OptionSettingController::SetGraphic(GraphicSetting setting) {
    if (setting == graphicSetting)
        return;
    int value = static_cast<int>(setting);
    // Rejects None and values cast from outside the enum before anything is stored or applied.
    if (!IsSettingMember<GraphicSetting>(value)) {
        DebugLogHelper::LogError(std::string(kLog) + "graphics " + std::to_string(value) + " is no option");
        return;
    }
    graphicSetting = setting;
    // Without a runtime the engine calls are skipped, but the choice is still remembered and
    // saved.
    if (runtime != nullptr) {
        // Quality levels count from 0 while the options count from 1: Low (1) becomes level 0 and
        // High (3) level 2.
        Engine::QualitySettings::Of(*runtime).SetQualityLevel(value - 1, false);
        auto& material = Engine::MaterialQualitySettings::Of(*runtime);
        switch (setting) {
            case GraphicSetting::Low:
                material.SetGlobalShaderKeywords(Engine::MaterialQuality::Low);
                break;
            case GraphicSetting::Medium:
                material.SetGlobalShaderKeywords(Engine::MaterialQuality::Medium);
                break;
            case GraphicSetting::High:
                material.SetGlobalShaderKeywords(Engine::MaterialQuality::High);
                break;
            // Can't be reached, as the check above refuses None; it keeps the switch complete.
            case GraphicSetting::None:
                break;
        }
    }
    DebugLogHelper::Log("Set Graphic quality level to: " + std::to_string(value - 1));
    PlayerPrefs::SetInt(graphicKey, value);
}

void OptionSettingController::SetResolution(ResolutionSetting setting) {
    if (setting == resolutionSetting)
        return;
    // The multiplier table doubles as the range check: None and unknown values have no entry.
    auto factor = resMultipliersDict.find(setting);
    if (factor == resMultipliersDict.end()) {
        DebugLogHelper::LogError(std::string(kLog) + "resolution " + std::to_string(static_cast<int>(setting)) +
                                 " is no option");
        return;
    }
    resolutionSetting = setting;
    if (runtime != nullptr) {
        auto& screen = Engine::ScreenState::Of(*runtime);
        // Scales the native size, not the current one, so repeated changes don't compound. On a
        // 1920x1080 screen, Low gives 1286.4x723.6, which the casts below cut to 1286x723, while
        // the log shows the fractions. Going from Medium to Low still gives 1286, not 67% of 1536.
        float width = static_cast<float>(screen.nativeWidth) * factor->second;
        float height = static_cast<float>(screen.nativeHeight) * factor->second;
        screen.SetResolution(static_cast<int>(width), static_cast<int>(height), true);
        DebugLogHelper::Log("Set resolution to: " + FloatText(width) + "x" + FloatText(height));
    }
    PlayerPrefs::SetInt(resolutionKey, static_cast<int>(setting));
}

void OptionSettingController::SetFps(FrameRateSetting setting) {
    if (setting == frameRateCap)
        return;
    int value = static_cast<int>(setting);
    if (!IsSettingMember<FrameRateSetting>(value)) {
        DebugLogHelper::LogError(std::string(kLog) + "frame rate " + std::to_string(value) + " is no option");
        return;
    }
    frameRateCap = setting;
    // The enum value is passed on directly, so a new member must have its real frame rate as its
    // value.
    if (runtime != nullptr)
        runtime->targetFrameRate = value;
    DebugLogHelper::Log("CurrentFrameRate: " + std::to_string(value));
    PlayerPrefs::SetInt(fpsKey, value);
}

void OptionSettingController::SetBgmVolume(float volume) {
    // Needed before the dereference below: the optional is empty until first use. It also loads
    // the stored on/off switch, so changing the volume doesn't reset it.
    EnsureSoundSettings();
    bgmSetting->Volume = volume;
    ApplySound(bgmId, *bgmSetting);
    PlayerPrefs::SetFloat(bgmVolumeKey, volume);
}

void OptionSettingController::SetSfxVolume(float volume) {
    EnsureSoundSettings();
    sfxSetting->Volume = volume;
    ApplySound(sfxId, *sfxSetting);
    // Saves the volume as given, even if ApplySound sent a clamped one.
    PlayerPrefs::SetFloat(sfxVolumeKey, volume);
}

void OptionSettingController::SetBgmEnable(bool enable) {
    EnsureSoundSettings();
    // Volume is left untouched, so switching off and on again brings back the earlier level.
    bgmSetting->IsEnable = enable;
    ApplySound(bgmId, *bgmSetting);
    PlayerPrefs::SetInt(bgmEnableKey, enable ? 1 : 0);
}

void OptionSettingController::SetSfxEnable(bool enable) {
    EnsureSoundSettings();
    sfxSetting->IsEnable = enable;
    ApplySound(sfxId, *sfxSetting);
    PlayerPrefs::SetInt(sfxEnableKey, enable ? 1 : 0);
}

// --- applying ---

void OptionSettingController::UpdateSetting() {
    UpdateLanguage();
    UpdateGraphic();
    UpdateResolution();
    UpdateFps();
    UpdateSound();
}
void OptionSettingController::UpdateLanguage() {
    SetLanguage(GetLanguageSetting());
}
void OptionSettingController::UpdateGraphic() {
    SetGraphic(GetGraphicSetting());
}
void OptionSettingController::UpdateResolution() {
    SetResolution(GetResolutionSetting());
}
void OptionSettingController::UpdateFps() {
    SetFps(GetFpsSetting());
}
void OptionSettingController::UpdateSound() {
    // Reads the store only the first time. Later calls send the cached settings, so a value
    // written straight to PlayerPrefs after that isn't picked up here.
    EnsureSoundSettings();
    ApplySound(bgmId, *bgmSetting);
    ApplySound(sfxId, *sfxSetting);
}

void OptionSettingController::EnsureSoundSettings() {
    // Each channel is filled only while empty, so a value set during this session is never
    // overwritten from the store.
    if (!bgmSetting)
        bgmSetting = SoundSettings{IsBgmEnable(), GetBgmVolume()};
    if (!sfxSetting)
        sfxSetting = SoundSettings{IsSfxEnable(), GetSfxVolume()};
}

// Looks the controller up again whenever the reference is empty, which covers one registered after
// this object was built. May still return null.
Sound::SoundController* OptionSettingController::Sounds() {
    if (!soundController)
        soundController = ::Korvel::Utilities::SharedContext::Get<Sound::SoundController>();
    return soundController.Get();
}

// A disabled channel is sent as volume 0, with the setting itself unchanged: 0.6 switched off
// sends 0, and switched on again sends 0.6. Without a sound controller nothing is sent, but the
// callers still cache and save the value.
void OptionSettingController::ApplySound(const Sound::GameSoundGroupID* group, const SoundSettings& setting) {
    if (auto* sounds = Sounds())
        sounds->SetVolume(group, setting.IsEnable ? Applicable(setting.Volume) : 0.0f);
}

}  // namespace Korvel::Hushling::Settings
