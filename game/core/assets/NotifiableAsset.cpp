/*
 * Turns the engine's destroy hook into the Destroyed event, passing the stored address along.
 */
#include "game/core/assets/NotifiableAsset.h"

#include "platform/engine/Log.h"

namespace Korvel::AssetManagement {

void NotifiableAsset::OnDestroy() {
    Engine::Log::Info("OnDestroy");
    Destroyed.Invoke(referenceKey, gameObject());
}

}  // namespace Korvel::AssetManagement
