#pragma once

#include <cstdint>

namespace Korvel::Hushling::GameMode {

// The read-only face of the loading barrier's five flags, in step order.
class IGameModeConditionViewer {
public:
    virtual ~IGameModeConditionViewer() = default;
    virtual bool IsLoadStageCompleted() const = 0;
    virtual bool IsLoadStageDataCompleted() const = 0;
    virtual bool IsLoadTeamCompleted() const = 0;
    virtual bool IsLoadCharacterCompleted() const = 0;
    virtual bool IsLoadAllAssetsCompleted() const = 0;
};

// The five loading-barrier flags of one mode handler: flag n is true while every player of the room has passed
// step n (or timed out). All false when the handler is made; the barrier rewrites them, so a flag may fall back.
class GameModeActionCondition final : public IGameModeConditionViewer {
public:
    bool isLoadStageCompleted = false;
    bool isLoadStageDataCompleted = false;
    bool isLoadTeamCompleted = false;
    bool isLoadCharacterCompleted = false;
    bool isLoadAllAssetsCompleted = false;

    bool IsLoadStageCompleted() const override { return isLoadStageCompleted; }
    bool IsLoadStageDataCompleted() const override { return isLoadStageDataCompleted; }
    bool IsLoadTeamCompleted() const override { return isLoadTeamCompleted; }
    bool IsLoadCharacterCompleted() const override { return isLoadCharacterCompleted; }
    bool IsLoadAllAssetsCompleted() const override { return isLoadAllAssetsCompleted; }

    // The flag of step 1 to 5 (LoadType); other steps: false / nothing changes.
    bool Get(std::int32_t step) const;
    void Set(std::int32_t step, bool value);
    bool AllCompleted() const {
        return isLoadStageCompleted && isLoadStageDataCompleted && isLoadTeamCompleted && isLoadCharacterCompleted &&
               isLoadAllAssetsCompleted;
    }

private:
    bool* Flag(std::int32_t step);
};

}  // namespace Korvel::Hushling::GameMode
