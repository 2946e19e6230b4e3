#pragma once

namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Hushling::UserData {
class UserDataManager;
class UserDataModel;
}  // namespace Korvel::Hushling::UserData

namespace Korvel::Hushling::Equipment {

// The player's loadouts. It records its set-up; it resolves no presets into items.
class EquipmentManager {
public:
    EquipmentManager(GameData::GameDataManager* gameData, UserData::UserDataManager* userData)
        : gameDataManager(gameData), userDataManager(userData) {}
    void Setup(UserData::UserDataModel* userData) { setupWith = userData; }
    void Dispose() { setupWith = nullptr; }
    UserData::UserDataModel* SetupWith() const { return setupWith; }

private:
    GameData::GameDataManager* gameDataManager;
    UserData::UserDataManager* userDataManager;
    UserData::UserDataModel* setupWith = nullptr;
};

}  // namespace Korvel::Hushling::Equipment
