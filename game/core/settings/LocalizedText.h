#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/core/settings/ParameterDetails.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Label.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Hushling::Localization {

class LocalizationManager;

// Keeps a label showing the text of its key in the chosen language: redraws whenever a table changes, and once
// before its first frame. The label is `uiText`, or the label of the same object when none is set. The manager
// it reads is its runtime's (each simulated client keeps its own language); until one exists it checks once per
// frame. Main thread only.
class LocalizedText : public Engine::Component {
public:
    std::string localizationKey;
    std::string defaultText;

    void Fields(Engine::FieldVisitor& visitor) override;

    void SetLocalizedText(std::string key);
    void SetLocalizedText(std::string key, std::span<const std::string> parameters);
    void SetLocalizedText(std::string key, std::span<const ParameterDetails> details);
    void SetDefaultText(std::string text);
    void SetUItext(Platform::Ui::Label* label) { uiText = label; }
    Platform::Ui::Label* UiText() const { return uiText.Get(); }
    void Redraw();

    // The runtime's shared manager (null until its LocalizedController exists).
    static LocalizationManager* Manager(Engine::Runtime& runtime);
    static void SetManager(Engine::Runtime& runtime, LocalizationManager* manager);
    // Clears the runtime's manager when it is `manager`.
    static void ClearManager(Engine::Runtime& runtime, LocalizationManager* manager);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Routine WaitForManager();
    void Subscribe(LocalizationManager* manager);

    Engine::Ref<Platform::Ui::Label> uiText;
    std::optional<std::vector<ParameterDetails>> cachedParamDetails;
    Engine::Event<>::Connection subscription;
};

}  // namespace Korvel::Hushling::Localization
