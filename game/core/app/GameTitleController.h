#pragma once

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}

namespace Korvel::Hushling::GameTitle {

// Couples the start-up fetch to the title: the title starts when the fetch succeeds, and the application waits
// until the title view reports it finished. A component of the FetchConfig scene, registered while it exists.
class GameTitleController final : public Engine::Component {
public:
    Engine::Event<> OnStartPlayingTitle;
    bool IsFinishedPlayingTitle() const { return isFinishedPlayingTitle; }
    void SetGameTitleFinishedPlaying() { isFinishedPlayingTitle = true; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnFetchConfigCompleted() { OnStartPlayingTitle.Invoke(); }
    bool isFinishedPlayingTitle = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
    MainGame::GameController* gameController = nullptr;
};

}  // namespace Korvel::Hushling::GameTitle
