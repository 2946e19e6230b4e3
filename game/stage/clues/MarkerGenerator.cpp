/*
 * Turns a list of ids into initialised marker copies through a chain of coroutines. The two typed
 * entry points pick a template name and await CreateMarker, which calls the stored instantiate
 * function once per id, one after another. The result then passes through OfKind, which narrows
 * the base references to the requested type. Failure travels as an empty reference from the
 * factory and as nullopt from there on.
 */
#include "game/stage/clues/MarkerGenerator.h"

#include <exception>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/stage/clues/BaseMarker.h"
#include "game/stage/clues/StaticMarker.h"
#include "game/stage/clues/TraceMarker.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Stage {

namespace {

// Taken by value so that the coroutine frame holds its own copy of the name while it is suspended.
Engine::Task<Engine::Ref<BaseMarker>> InstantiateFromCatalogue(std::string referenceName) {
    auto* assets = ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
    if (assets == nullptr) {
        Engine::Log::Error("[MarkerGenerator] CreateMarker : no asset manager for '" + referenceName + "'");
        co_return Engine::Ref<BaseMarker>();
    }
    auto making = assets->Instantiate<BaseMarker>(AssetManagement::AssetKey(referenceName), nullptr);
    Engine::Ref<BaseMarker> marker;
    try {
        marker = co_await making;
    } catch (const std::exception& error) {
        // A failed load is logged and leaves the reference empty, so CreateMarker has one failure
        // test for both this and a missing asset manager.
        Engine::Log::Error("[MarkerGenerator] CreateMarker : '" + referenceName + "': " + error.what());
    }
    co_return marker;
}

// No markers gives nullopt, but a non-empty list whose markers are all of another kind gives a
// present, empty vector.
template <class T>
std::optional<std::vector<Engine::Ref<T>>> OfKind(const std::optional<std::vector<Engine::Ref<BaseMarker>>>& made) {
    if (!made || made->empty())
        return std::nullopt;
    std::vector<Engine::Ref<T>> markers;
    for (const auto& marker : *made)
        if (auto* typed = dynamic_cast<T*>(marker.Get()))
            markers.emplace_back(typed);
    return markers;
}

}  // namespace

MarkerGenerator::MarkerGenerator() : instantiate(InstantiateFromCatalogue) {}
MarkerGenerator::MarkerGenerator(Instantiate made) : instantiate(std::move(made)) {}

Engine::Task<std::optional<std::vector<Engine::Ref<StaticMarker>>>> MarkerGenerator::CreateStaticMarker(
    std::vector<Utilities::Guid> ids, std::string ownerId, std::string sourceId) {
    auto making = CreateMarker(std::move(ids), std::move(ownerId), std::move(sourceId), staticMarkerReferenceName);
    auto made = co_await making;
    co_return OfKind<StaticMarker>(made);
}

Engine::Task<std::optional<std::vector<Engine::Ref<TraceMarker>>>> MarkerGenerator::CreateTraceMarkers(
    std::vector<Utilities::Guid> ids, std::string ownerId, std::string sourceId) {
    auto making = CreateMarker(std::move(ids), std::move(ownerId), std::move(sourceId), traceMarkerReferenceName);
    auto made = co_await making;
    co_return OfKind<TraceMarker>(made);
}

// The generator may be gone when a copy lands: the function is copied into the frame first.
Engine::Task<std::optional<std::vector<Engine::Ref<BaseMarker>>>> MarkerGenerator::CreateMarker(
    std::vector<Utilities::Guid> ids, std::string ownerId, std::string sourceId, std::string referenceName) {
    Instantiate make = instantiate;
    std::vector<Engine::Ref<BaseMarker>> markers;
    // Copies are awaited in turn, so the result keeps the order of the ids. With three ids and a
    // failure on the second, the first copy is disposed and the third is not requested.
    for (const auto& id : ids) {
        auto making = make(referenceName);
        Engine::Ref<BaseMarker> marker = co_await making;
        if (!marker) {
            // A part-way failure would otherwise leave the copies already made in the scene for good.
            for (auto& made : markers)
                if (auto* copy = made.Get())
                    copy->Dispose();
            Engine::Log::Error("[MarkerGenerator] CreateMarker : '" + referenceName + "' could not be made");
            co_return std::nullopt;
        }
        marker->Init(id, ownerId, sourceId);
        markers.push_back(marker);
    }
    // With no ids the loop is skipped and this is a present, empty list; OfKind turns it into
    // nullopt for the typed callers.
    co_return markers;
}

}  // namespace Korvel::Hushling::Stage
