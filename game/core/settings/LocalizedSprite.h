#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Hushling::Localization {

class LocalizationManager;

// Shows the picture of the chosen language on an image: `spritesList[i]` for the language `languagesList[i]`,
// the image's own picture (taken when the component is created) for a language without one. Same life cycle as
// LocalizedText, with its own per-runtime manager. Main thread only.
class LocalizedSprite : public Engine::Component {
public:
    std::vector<std::string> languagesList{"EN", "TH", "KR", "CN", "JP"};
    // Sprite names ("<atlas address>/<sprite name>"), in the order of languagesList.
    std::vector<std::string> spritesList;

    void Fields(Engine::FieldVisitor& visitor) override;
    void Redraw();
    const std::string& DefaultSprite() const { return defaultSprite; }

    static LocalizationManager* Manager(Engine::Runtime& runtime);
    static void SetManager(Engine::Runtime& runtime, LocalizationManager* manager);
    static void ClearManager(Engine::Runtime& runtime, LocalizationManager* manager);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Routine WaitForManager();
    void Subscribe(LocalizationManager* manager);

    Engine::Ref<Platform::Ui::Image> image;
    std::string defaultSprite;
    Engine::Event<>::Connection subscription;
};

}  // namespace Korvel::Hushling::Localization
