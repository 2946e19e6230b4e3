#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/utilities/OrderedMap.h"

// Local-only player data: settings defaults and a stage-progression file.
namespace Korvel::Hushling::UserData {

enum class EGraphicSetting : int32_t { Low = 0, High = 1, Ultra = 2 };

class UserDataGameSettingModel {
public:
    static constexpr std::string_view languageKey = "language";

    // The stored "language" preference, else "EN".
    static std::string GetLocalSavedLanguage();

    EGraphicSetting GetGraphicSetting() const { return graphicSetting; }
    void SetGraphicSetting(EGraphicSetting value) { graphicSetting = value; }
    float GetMusicVolume() const { return musicVolume; }
    void SetMusicVolume(float value) { musicVolume = value; }
    float GetSfxVolume() const { return sfxVolume; }
    void SetSfxVolume(float value) { sfxVolume = value; }
    const std::string& GetLanguage() const { return language; }
    void SetLanguage(std::string value) { language = std::move(value); }

private:
    EGraphicSetting graphicSetting = EGraphicSetting::High;
    float musicVolume = 0.8f;
    float sfxVolume = 0.8f;
    std::string language = "EN";
};

struct UserDataGameStageModel {
    std::string StageID;
    int32_t BestStar = 0;
    int32_t BestScore = 0;

    template <class V>
    void Members(V& v) {
        v("StageID", StageID);
        v("BestStar", BestStar);
        v("BestScore", BestScore);
    }
};

// Best results per stage, kept in the persistent file "userProgressionLocal" (written whole, atomically).
class UserDataGameProgressionModel {
public:
    static constexpr std::string_view userProgressionLocal = "userProgressionLocal";

    // False for an empty id (with an error line) or an unknown stage (then `record` is that id with zeros).
    bool TryGetGameStageProgression(const std::string& stageId, UserDataGameStageModel& record) const;
    // Replaces the stage's best values and writes the file; an empty id is refused with an error line.
    void SetGameStageProgression(const std::string& stageId, int32_t bestStar, int32_t bestScore);
    // Replaces the map by the file's content when the file holds a readable one; a broken file is logged and the
    // map is kept.
    void SetGameStageProgressionFromLocalData();

private:
    Utilities::OrderedMap<std::string, UserDataGameStageModel> stageProgressions;
};

}  // namespace Korvel::Hushling::UserData
