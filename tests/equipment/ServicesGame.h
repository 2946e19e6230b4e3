#pragma once

// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/ConnectionIdSource.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/network/requests/CreateTokenBackendRequest.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/players/builder/PlayerShowcaseController.h"
#include "game/players/equipment/EquipmentManager.h"
#include "game/ui/mainmenu/UIMainController.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/PlayerStore.h"
#include "services/stack/ServiceStack.h"
#include "tests/app/AppTestSupport.h"

// The game booted from its boot scene against the local service stack started in-process, its backend database
// in a folder that outlives one run (so a second run on the same folders sees what the first one saved). The
// caller keeps the game's own data folder (an AppTest::TempHome) alive around it.
namespace EquipmentTest {

namespace NB = Korvel::Hushling::NetworkBackend;
namespace fs = std::filesystem;
using Korvel::Utilities::SharedContext;

class FixedConnectionId final : public Korvel::Generic::NetworkBackend::IConnectionIdSource {
public:
    void GetConnectionId(const void*, Listener listener) override { listener("connection-1"); }
    void CancelGetConnectionId(const void*) override {}
};

// A backend database folder shared by the runs of one test.
struct DataFolder {
    fs::path path = fs::temp_directory_path() /
                    ("hushling-equipment-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    DataFolder() { fs::remove_all(path); }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    static inline int counter = 0;
};

class ServicesGame {
public:
    explicit ServicesGame(const fs::path& databaseFolder) {
        settings.startRoomServer = false;
        settings.dataFolder = databaseFolder.string();
        settings.logger = [](auto, std::string_view) {};
        stack = std::make_unique<Korvel::Services::Stack::ServiceStack>(settings);
        std::string error;
        started = stack->Start(&error);
        EXPECT_TRUE(started) << error;
        EXPECT_TRUE(Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController::SetServicesAddress(
            stack->Addresses().backendBaseUrl, error))
            << error;
        previousToken = Korvel::Generic::NetworkBackend::BackendAccessSettings::Token();
        runtime.Scenes().LoadSceneAsync("InitialLoading");
        // Real time bounds the wait (the start-up requests are answered by the stack's own threads), not a frame count.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((manager == nullptr || manager->GameConfig() == nullptr) && std::chrono::steady_clock::now() < until) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            manager = SharedContext::Get<Korvel::Generic::NetworkBackend::NetworkBackendManager>();
        }
        EXPECT_TRUE(manager != nullptr && manager->GameConfig() != nullptr) << "the game reaches the backend";
        if (manager != nullptr)
            manager->SetConnectionIdSource(connectionIds);
        if (auto* root = Root())
            root->GetErrorMessageController()->OnShowErrorMessage.Subscribe(
                this, [this](const Korvel::Hushling::ErrorMessage::ErrorMessageDetails& details) {
                    errors.push_back(details.errorCode);
                });
    }
    ~ServicesGame() {
        if (auto* root = Root())
            root->GetErrorMessageController()->OnShowErrorMessage.Unsubscribe(this);
        std::string ignored;
        Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController::SetServicesAddress("", ignored);
        Korvel::Generic::NetworkBackend::BackendAccessSettings::SetToken(previousToken);
    }

    static Korvel::Hushling::MainGame::GameController* Root() {
        return SharedContext::Get<Korvel::Hushling::MainGame::GameController>();
    }
    Korvel::Hushling::Equipment::EquipmentManager& Equipment() { return *Root()->GetEquipmentManager(); }
    Korvel::Hushling::UserData::UserDataModel* User() {
        auto* users = SharedContext::Get<Korvel::Hushling::UserData::UserDataManager>();
        return users != nullptr ? users->UserData() : nullptr;
    }

    bool StepUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            runtime.StepFor(1, 1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Signs the guest in through the game's queue (read back when the backend knows it, else registered) and
    // hands the answer to the root, as the sign-in manager does.
    bool SignInGuest(const std::string& guestId) {
        std::optional<NB::PlayerModel> player;
        bool done = false;
        auto token = std::make_shared<NB::CreateTokenBackendRequest>(
            [&](bool ok, const NB::CreateTokenBackendRequest::Answer* answer) {
                done = true;
                if (ok && answer && answer->IsSuccess && answer->Data && answer->Data->Token)
                    Korvel::Generic::NetworkBackend::BackendAccessSettings::SetToken(*answer->Data->Token);
            });
        token->RequestToBackend();
        if (!StepUntil([&] { return done; }))
            return false;
        // A known guest is read back; a new one is registered (a taken id would get a fresh one).
        done = false;
        auto read = std::make_shared<NB::GetPlayerByIdBackendRequest>(
            guestId, [&](bool ok, const NB::GetPlayerByIdBackendRequest::Answer* answer) {
                done = true;
                if (ok && answer && answer->IsSuccess && answer->Data)
                    player = answer->Data;
            });
        read->RequestToBackend();
        if (!StepUntil([&] { return done; }))
            return false;
        if (!player) {
            done = false;
            auto registered = std::make_shared<NB::RegisterBackendRequest>(
                guestId, [&](bool ok, const NB::RegisterBackendRequest::Answer* answer) {
                    done = true;
                    if (ok && answer && answer->IsSuccess && answer->Data)
                        player = answer->Data;
                });
            registered->RequestToBackend();
            if (!StepUntil([&] { return done; }))
                return false;
        }
        if (!player)
            return false;
        Root()->OnUserSignedIn(*player);
        return User() != nullptr;
    }

    // Items owned from now on, written straight into the backend's tables (what a shop or a loot box would do)
    // while the backend is stopped; it comes back on the same port, so the game goes on as before.
    bool Grant(const std::string& playerId, const std::vector<std::string>& itemIds) {
        const uint16_t port = stack->Addresses().backendPort;
        stack->Stop();
        bool granted = WriteItems(fs::path(settings.dataFolder), playerId, itemIds);
        settings.backendPort = port;
        stack = std::make_unique<Korvel::Services::Stack::ServiceStack>(settings);
        std::string error;
        EXPECT_TRUE(stack->Start(&error)) << error;
        return granted;
    }
    static bool WriteItems(const fs::path& databaseFolder, const std::string& playerId,
                           const std::vector<std::string>& itemIds) {
        namespace Backend = Korvel::Services::Backend;
        std::string error;
        auto database = Backend::BackendDatabase::Open(databaseFolder.string(), error);
        if (!database) {
            ADD_FAILURE() << error;
            return false;
        }
        Backend::Transaction transaction(*database);
        for (const auto& id : itemIds)
            if (!Backend::PlayerStore::AddItem(*database, playerId, id, Backend::kRewardEquipment, 1))
                return false;
        return transaction.Commit();
    }

    // The main menu entered the way the flow enters it.
    bool EnterMainMenu() {
        Root()->GetStateController()->ChangeState(
            static_cast<int>(Korvel::Hushling::MainGame::GameStateType::MainMenu));
        return StepUntil([&] { return MainPage() != nullptr; });
    }
    Korvel::Hushling::UI::UIMainController* MainPage() const {
        for (auto* go : runtime.AllGameObjects())
            if (auto* page = go->GetComponent<Korvel::Hushling::UI::UIMainController>())
                return page;
        return nullptr;
    }
    // Waits until the main page's figure stands and no build runs.
    Korvel::Hushling::Character::PlayerShowcaseController* Figure() {
        StepUntil([&] {
            auto* page = MainPage();
            return page != nullptr && page->PlayerCharacter() != nullptr && !page->IsBuildingCharacter();
        });
        auto* page = MainPage();
        return page != nullptr ? page->PlayerCharacter() : nullptr;
    }

    Korvel::Services::Stack::ServiceStackSettings settings;
    std::unique_ptr<Korvel::Services::Stack::ServiceStack> stack;
    bool started = false;
    Korvel::Engine::Runtime runtime{
        nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    Korvel::Generic::NetworkBackend::NetworkBackendManager* manager = nullptr;
    std::shared_ptr<FixedConnectionId> connectionIds = std::make_shared<FixedConnectionId>();
    std::vector<std::string> errors;

private:
    std::string previousToken;
};

}  // namespace EquipmentTest
