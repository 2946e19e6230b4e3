// The whole game-data document through GameDataManager: a document it applies is written back element by element,
// a new manager applies that text to the same elements, and writing those gives the same text. The typed queries
// run over every applied document.
#include "tests/fuzz/GameDataElements.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/GameObject.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/GameRuntime.h"

namespace {

using Korvel::Fuzz::Check;
using Korvel::Hushling::GameData::GameDataManager;
using Korvel::Hushling::Json::GameDataJson;

// The applied elements as one document, and which elements were applied.
std::string WriteBack(const GameDataManager& manager, std::vector<bool>& applied) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    applied.clear();
    Korvel::Fuzz::ForEachElement(manager.Document(), [&](std::string_view name, const auto& slot) {
        applied.push_back(slot != nullptr);
        if (slot == nullptr)
            return;
        nlohmann::ordered_json element;
        std::string error;
        Check(GameDataJson::TryWrite(*slot, element, error), "gamedata_document",
              "an applied element does not write: " + std::string(name) + ": " + error);
        document[std::string(name)] = std::move(element);
    });
    return document.dump();
}

void Query(const GameDataManager& manager) {
    manager.GetRoomListHowmany();
    manager.GetRoomSyncAliveTimeInterval();
    manager.GetGameplayPhaseDuration(1);
    manager.GetFinishGameplayDuration();
    manager.GetAllWeapon();
    manager.GetAllCatchingEffect();
    manager.GetHidingObjectData();
    manager.GetAllSkinSet();
    manager.GetAllEquipmentsToOrderNumber();
    manager.GetAllActiveLoadingFactData();
    manager.VerifyName("Player1");
    manager.GetUrl("terms_url_en");
    manager.GetTutorialDialogs("starter_tutorial");
    std::vector<std::shared_ptr<const Korvel::Hushling::GameData::HidingObjectData>> choices;
    manager.TryDrawHidingObjectChoices(manager.GetKeysOfHidingObjectData(), 3, choices);
}

struct Manager {
    Korvel::Engine::GameObject* object = Korvel::Engine::GameObject::Create("GameDataManager");
    GameDataManager* manager = object->AddComponent<GameDataManager>();
    // The frame after the destroy lets the runtime drop the object, so that nothing piles up between inputs.
    ~Manager() {
        Korvel::Fuzz::GameRuntime().DestroyImmediate(object);
        Korvel::Fuzz::GameRuntime().Step();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Korvel::Fuzz::GameRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(Korvel::Fuzz::AsText(data, size));
    Manager first;
    if (!first.manager->ParseDocument(input))
        return 0;
    Query(*first.manager);
    std::vector<bool> appliedFirst;
    const std::string text = WriteBack(*first.manager, appliedFirst);

    Manager second;
    Check(second.manager->ParseDocument(text), "gamedata_document", "the written document is refused", text);
    std::vector<bool> appliedSecond;
    const std::string again = WriteBack(*second.manager, appliedSecond);
    Check(appliedSecond == appliedFirst, "gamedata_document", "the written document applies other elements", text,
          again);
    Check(again == text, "gamedata_document", "the second document differs", text, again);
    return 0;
}
