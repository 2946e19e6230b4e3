// A language switch as the player makes it: the built-in document converted for the new language and 1,000
// labels redrawn; and a plain lookup.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/core/settings/LocalizationDocument.h"
#include "game/core/settings/LocalizationHelper.h"
#include "game/core/settings/LocalizedController.h"
#include "game/core/settings/LocalizedText.h"
#include "game/core/settings/PlayerPrefs.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Label.h"

namespace {

namespace Engine = Korvel::Engine;
namespace Loc = Korvel::Hushling::Localization;

// Opened in binary so the bytes reach the converter as they are stored, with no newline
// translation. A file that can't be opened gives an empty string rather than an exception.
std::string ReadDocument() {
    std::ifstream in(std::string(HUSHLING_DATA_DIR) + "/localizations.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Member order matters here: the scope and the log capture are built from the runtime, so they
// come after it and are destroyed before it. The controller and label pointers are plain
// references to components and are not deleted here.
struct Fixture {
    // The process id keeps two runs at the same time from sharing, and deleting, one folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("hushling-localization-bench-" + std::to_string(::getpid()));
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};
    std::string document = ReadDocument();
    Loc::LocalizedController* controller = nullptr;
    std::vector<std::string> keys;
    std::vector<Korvel::Platform::Ui::Label*> labels;

    explicit Fixture(int labelCount) {
        std::filesystem::create_directories(folder);
        // Set before the controller exists, so preferences used from here on go to the temporary
        // folder.
        Korvel::Hushling::Settings::PlayerPrefs::UseFile(folder / "preferences.json");
        auto* object = Engine::GameObject::Create("LocalizedController");
        // Kept inactive until the document source is set, so the component has its source by the
        // time it is activated.
        object->SetActive(false);
        controller = object->AddComponent<Loc::LocalizedController>();
        // The text is delivered inside the call, with no waiting. The lambda holds this, so the
        // fixture must stay at the same address while the controller can call it.
        controller->SetDocumentSource([this](std::function<void(const std::string&)> deliver) { deliver(document); });
        object->SetActive(true);
        // Needs the fallback table to be loaded already, which is why it follows the activation.
        for (const auto& [key, text] : *controller->Manager()->FallbackData())
            keys.push_back(key);
        for (int i = 0; i < labelCount; ++i) {
            auto* labelObject = Engine::GameObject::Create("Label");
            auto* label = labelObject->AddComponent<Korvel::Platform::Ui::Label>();
            // Keys repeat when there are fewer keys than labels: with 300 keys, label 300 takes
            // key 0 again. At least one key is needed as soon as a label is asked for.
            labelObject->AddComponent<Loc::LocalizedText>()->SetLocalizedText(keys[static_cast<size_t>(i) % keys.size()]);
            labels.push_back(label);
        }
        // Stepped here so that the labels' first frame work stays out of the timed loops.
        runtime.StepFor(1, 1.0 / 60);
    }
    ~Fixture() {
        // The error code overload reports failure without throwing, as an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The built-in document converted for one language and installed: 1,000 labels redraw.
void BM_LanguageSwitch(benchmark::State& state) {
    Fixture f(1000);
    const char* languages[] = {"TH", "EN"};
    size_t turn = 0;
    for (auto _ : state) {
        Loc::LocalizationTable table;
        std::string error;
        // Even turns take TH and odd turns EN, so each pass installs a different language from the
        // last. The table is new on each pass because the next line moves it away.
        Loc::LocalizationDocument::JsonToLocalDictionary(f.document, languages[turn++ % 2], table, error);
        f.controller->Manager()->SetFallback(std::move(table));
    }
    benchmark::DoNotOptimize(f.labels.front()->text());
    state.counters["keys"] = static_cast<double>(f.keys.size());
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond);

// The whole switch the options make: both tables loaded, so the document is converted and the labels redrawn twice.
void BM_LanguageSwitchBothTables(benchmark::State& state) {
    Fixture f(1000);
    const char* languages[] = {"TH", "EN"};
    size_t turn = 0;
    for (auto _ : state)
        Loc::LocalizationHelper::SetLanguage(languages[turn++ % 2]);
    benchmark::DoNotOptimize(f.labels.front()->text());
}
BENCHMARK(BM_LanguageSwitchBothTables)->Unit(benchmark::kMillisecond);

void BM_PlainLookup(benchmark::State& state) {
    // No labels, so the language change below has none of the fixture's labels to redraw.
    Fixture f(0);
    Loc::LocalizationHelper::SetLanguage("TH");
    auto* manager = f.controller->Manager();
    size_t i = 0;
    for (auto _ : state) {
        // Walks the keys in order and wraps at the end, so the time is spread over the whole table
        // instead of one entry.
        std::string text = manager->GetLocalizedString(f.keys[i++ % f.keys.size()], std::nullopt);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_PlainLookup);

}  // namespace

BENCHMARK_MAIN();
