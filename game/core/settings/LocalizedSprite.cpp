/*
 * Swaps the sprite of an image to match the current language. Awake records the image's starting
 * sprite as the fallback and subscribes to the runtime's LocalizationManager, or starts a routine
 * that polls for one. From then on Start, the routine and the manager's update event all end in
 * Redraw, which derives the sprite from the two parallel lists each time.
 */
#include "game/core/settings/LocalizedSprite.h"

#include <algorithm>

#include "game/core/settings/LocalizationManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Localization::LocalizedSprite,
                            "Korvel.Hushling.Localization.LocalizedSprite")

namespace Korvel::Hushling::Localization {

namespace {
struct SpriteManagerSlot {
    LocalizationManager* manager = nullptr;
};
}  // namespace

LocalizationManager* LocalizedSprite::Manager(Engine::Runtime& runtime) {
    return runtime.Extension<SpriteManagerSlot>().manager;
}
void LocalizedSprite::SetManager(Engine::Runtime& runtime, LocalizationManager* manager) {
    runtime.Extension<SpriteManagerSlot>().manager = manager;
}
// Clears the slot only if it still holds this manager, so one that goes away late can't remove a
// successor already set in its place.
void LocalizedSprite::ClearManager(Engine::Runtime& runtime, LocalizationManager* manager) {
    auto& slot = runtime.Extension<SpriteManagerSlot>();
    if (slot.manager == manager)
        slot.manager = nullptr;
}

void LocalizedSprite::Fields(Engine::FieldVisitor& v) {
    v("languagesList", languagesList);
    v("spritesList", spritesList);
}

void LocalizedSprite::Awake() {
    image = GetComponent<Platform::Ui::Image>();
    // Must be read before the first Redraw; afterwards the image may already show a language's
    // sprite, and the fallback would be wrong.
    if (auto* shown = image.Get())
        defaultSprite = shown->spriteName();
    if (auto* manager = Manager(*GetRuntime()))
        Subscribe(manager);
    else
        StartCoroutine(WaitForManager());
}

Engine::Routine LocalizedSprite::WaitForManager() {
    while (Manager(*GetRuntime()) == nullptr)
        co_await Engine::NextFrame{};
    Subscribe(Manager(*GetRuntime()));
    // Start may have run while there was no manager and drawn nothing, so the routine draws once
    // itself.
    Redraw();
}

void LocalizedSprite::Subscribe(LocalizationManager* manager) {
    // Called only while this component lives: from its Destroy call on, the id check fails.
    Engine::Ref<LocalizedSprite> self(this);
    subscription = manager->ConnectDataUpdated([self] {
        if (auto* alive = self.Get())
            alive->Redraw();
    });
}

void LocalizedSprite::Start() {
    Redraw();
}

void LocalizedSprite::OnDestroy() {
    subscription.Release();
}

void LocalizedSprite::Redraw() {
    LocalizationManager* manager = GetRuntime() != nullptr ? Manager(*GetRuntime()) : nullptr;
    Platform::Ui::Image* shown = image.Get();
    if (manager == nullptr || shown == nullptr)
        return;
    std::string language = manager->LatestSetLanguage();
    auto it = std::find(languagesList.begin(), languagesList.end(), language);
    auto index = static_cast<size_t>(it - languagesList.begin());
    // With the default list, "KR" gives index 2: three or more sprites yield spritesList[2], but
    // two yield the default, as does a language not in the list.
    const std::string& wanted = it != languagesList.end() && index < spritesList.size() ? spritesList[index]
                                                                                         : defaultSprite;
    if (shown->spriteName() != wanted)
        shown->SetSprite(wanted);
}

}  // namespace Korvel::Hushling::Localization
