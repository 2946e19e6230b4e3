/*
 * Gives settings tests a runtime they step by hand, a preferences file in a private folder, and a
 * localization document they supply themselves. Setup follows the member order: the folder exists
 * first, then the runtime and its scope, and last the preferences are pointed at the folder. The
 * localization world puts a queue between a controller's request and the test's answer, so a test
 * can look at the state while a document is still outstanding.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/settings/LocalizedController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/sound/SoundController.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace SettingsTest {

namespace fs = std::filesystem;
namespace Engine = Korvel::Engine;
namespace Loc = Korvel::Hushling::Localization;

// A folder of its own for one test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id separates test programs running side by side and the counter separates
        // folders within one process: the second folder of process 812 ends in "812-1".
        static int counter = 0;
        path = fs::temp_directory_path() /
               ("hushling-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by a killed run could have this name; clearing
        // it makes the test start empty.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error code, a failed removal does not throw, which out of a destructor would end
        // the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // A missing file reads as an empty string, so the result cannot tell the two apart.
    std::string Read(const std::string& name) const {
        std::ifstream in(path / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces earlier content; the temporary stream closes at the end of the statement, so the
    // text is written out before this returns.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
};

// A runtime on a manual clock over the game's data, with its log captured and its preferences in a private file.
struct World {
    // Declared first so that it is destroyed last, after the runtime.
    TempDir dir;
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};

    explicit World(const std::string& preferences = "") {
        // With no text the file is not created at all, which is the state of a first start.
        if (!preferences.empty())
            dir.Write("preferences.json", preferences);
        UsePreferences();
    }
    void UsePreferences(Korvel::Platform::Storage::AtomicWriteOptions options = {}) {
        Korvel::Hushling::Settings::PlayerPrefs::UseFile(dir.path / "preferences.json", std::move(options));
    }
    void Frames(int n = 1) { runtime.StepFor(n, 1.0 / 60); }
    bool Logged(std::string_view text) const { return log.Contains(text); }
    // Counts log entries, not occurrences: an entry holding the text twice adds one.
    size_t CountLines(std::string_view text) const {
        size_t n = 0;
        for (const auto& entry : log.Entries())
            if (entry.message.find(text) != std::string::npos)
                ++n;
        return n;
    }

    template <class T>
    T* Make(const std::string& name) {
        return Engine::GameObject::Create(name)->AddComponent<T>();
    }
};

// A localization controller whose downloaded document is handed over by the test, at once or later.
struct LocalizationWorld : World {
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> pending;
    std::string document;  // answered at once when `deferred` is off
    bool deferred = false;
    int requests = 0;
    Loc::LocalizedController* controller = nullptr;

    explicit LocalizationWorld(const std::string& preferences = "") : World(preferences) {}

    Loc::LocalizedController* Boot() {
        auto* object = Engine::GameObject::Create("LocalizedController");
        // Kept inactive until the document source is set, so that activation finds the source in
        // place.
        object->SetActive(false);
        controller = object->AddComponent<Loc::LocalizedController>();
        controller->SetDocumentSource([this](std::function<void(const std::string&)> deliver) {
            ++requests;
            // Stores the language that was current at the time of the request, so a test can see
            // which language an outstanding answer belongs to.
            if (deferred)
                pending.emplace_back(controller->LatestSetLanguage(), std::move(deliver));
            else
                deliver(document);
        });
        object->SetActive(true);
        return controller;
    }
    // Answers the oldest request; one must be pending. The entry is removed before the callback
    // runs, because the callback may cause a new request that appends to the same vector.
    void Answer(const std::string& text) {
        auto [language, deliver] = std::move(pending.front());
        pending.erase(pending.begin());
        deliver(text);
    }
};

}  // namespace SettingsTest
