/*
 * Reads the saved language and keeps stage results in an ordered map backed by a local JSON file.
 * Saving updates the map first and then writes all of it; loading replaces the map only after a
 * complete read. Load before the first save, or that save overwrites the stored stages with just
 * those in memory.
 */
#include "game/backend/userdata/UserDataLocalModels.h"

#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/LocalFileManager.h"
#include "game/core/utilities/json/JsonCodec.h"

namespace Korvel::Hushling::UserData {

using Utilities::DebugLogHelper;

namespace {
constexpr const char* kEmptyStageId = "UserDataGameProgressionModel: stageID cannot be null or empty.";
}

std::string UserDataGameSettingModel::GetLocalSavedLanguage() {
    if (Settings::PlayerPrefs::HasKey(languageKey))
        return Settings::PlayerPrefs::GetString(languageKey);
    return "EN";
}

bool UserDataGameProgressionModel::TryGetGameStageProgression(const std::string& stageId,
                                                              UserDataGameStageModel& record) const {
    if (stageId.empty()) {
        DebugLogHelper::LogError(kEmptyStageId);
        return false;
    }
    if (const auto* found = stageProgressions.Find(stageId)) {
        record = *found;
        return true;
    }
    record = UserDataGameStageModel{stageId, 0, 0};
    return false;
}

void UserDataGameProgressionModel::SetGameStageProgression(const std::string& stageId, int32_t bestStar,
                                                           int32_t bestScore) {
    if (stageId.empty()) {
        DebugLogHelper::LogError(kEmptyStageId);
        return;
    }
    // Stores the values as given without comparing: 2 stars over an earlier 3 leaves 2, so the
    // caller picks the best. The entry stays in memory even if writing fails below.
    auto& record = stageProgressions[stageId];
    record.StageID = stageId;
    record.BestStar = bestStar;
    record.BestScore = bestScore;
    std::string text, error;
    if (!Json::GameDataJson::TryWrite(stageProgressions, text, error)) {
        DebugLogHelper::LogError("UserDataGameProgressionModel: fail to write the progression. " + error);
        return;
    }
    LocalFile::LocalFileManager::SaveToLocal(text, "", userProgressionLocal);
}

void UserDataGameProgressionModel::SetGameStageProgressionFromLocalData() {
    auto text = LocalFile::LocalFileManager::LoadFromPersistentDataPath(userProgressionLocal);
    // A missing or empty file is no error; the map stays as it is.
    if (!text || text->empty())
        return;
    // Read into a separate map so that a failure halfway cannot damage the current one.
    Utilities::OrderedMap<std::string, UserDataGameStageModel> read;
    std::string error;
    if (!Json::GameDataJson::TryRead(std::string_view(*text), read, error)) {
        DebugLogHelper::LogError("UserDataGameProgressionModel: the progression file does not read. " + error);
        return;
    }
    stageProgressions = std::move(read);
}

}  // namespace Korvel::Hushling::UserData
