#pragma once

#include <string>
#include <vector>

namespace Korvel::Services::Backend {

// One group of queued players the backend has put into a fresh room.
struct MatchGroup {
    std::string roomId;
    std::string mapId;
    std::vector<std::string> playerIds;  // in queue order; the first is the room's host
    // The latest push-hub connection id each player told the backend, in the order of `playerIds` (empty when
    // the player never sent one).
    std::vector<std::string> connectionIds;
};

// Where the match queue hands each group it forms, so that the push hub can tell every member the room id.
// Called on the backend's server thread after the room is committed; an implementation must not block.
class MatchmakingPush {
public:
    virtual ~MatchmakingPush() = default;
    virtual void PushMatchGroup(const MatchGroup& group) = 0;
};

}  // namespace Korvel::Services::Backend
