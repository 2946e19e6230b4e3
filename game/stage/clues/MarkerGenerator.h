#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/core/utilities/Guid.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::Stage {

class BaseMarker;
class StaticMarker;
class TraceMarker;

// Makes clue markers from the catalogue's two templates, one per id, without a parent. Owned by the clue
// controller; the asset manager is taken from the shared context at first use.
class MarkerGenerator {
public:
    static constexpr const char* staticMarkerReferenceName = "StaticMarker";
    static constexpr const char* traceMarkerReferenceName = "TraceMarker";

    // How one copy of a template is made: the asset manager's by default.
    using Instantiate = std::function<Engine::Task<Engine::Ref<BaseMarker>>(const std::string& referenceName)>;

    MarkerGenerator();
    explicit MarkerGenerator(Instantiate instantiate);

    // None when a copy could not be made (the copies made before are destroyed) or there were no ids; markers of
    // the wrong kind are left out.
    Engine::Task<std::optional<std::vector<Engine::Ref<StaticMarker>>>> CreateStaticMarker(
        std::vector<Utilities::Guid> ids, std::string ownerId, std::string sourceId);
    Engine::Task<std::optional<std::vector<Engine::Ref<TraceMarker>>>> CreateTraceMarkers(
        std::vector<Utilities::Guid> ids, std::string ownerId, std::string sourceId);
    Engine::Task<std::optional<std::vector<Engine::Ref<BaseMarker>>>> CreateMarker(std::vector<Utilities::Guid> ids,
                                                                                   std::string ownerId,
                                                                                   std::string sourceId,
                                                                                   std::string referenceName);

private:
    Instantiate instantiate;
};

}  // namespace Korvel::Hushling::Stage
