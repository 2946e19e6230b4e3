#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::GameTitle {
class GameTitleController;
}

namespace Korvel::Hushling::UI {

// The loading-screen view: once the root exists it follows the loading model, sums the progress increments and
// closes the screen when they reach 1. Lives across scene loads. Its screen is a canvas group, seen and taking
// pointers only while the screen shows, over a bar filled to the progress.
class UILoadingController final : public Engine::Component {
public:
    Engine::Ref<Platform::Ui::CanvasGroup> screen;
    Engine::Ref<Platform::Ui::Image> progressBar;

    void Fields(Engine::FieldVisitor& visitor) override;
    bool IsShowing() const { return isShowing; }
    float ShownProgress() const { return progress; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Attach(MainGame::GameController* root);
    void Present();
    MainGame::GameController* root = nullptr;
    bool isShowing = false;
    float progress = 0;
};

// The title view of the FetchConfig scene: shows the title when the fetch succeeds and reports it finished after
// `titleDuration` seconds (there is no video here; 0 finishes on the next frame).
class UIGameTitleController final : public Engine::Component {
public:
    float titleDuration = 0;
    void Fields(Engine::FieldVisitor& visitor) override;
    bool IsPlaying() const { return isPlaying; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnStartPlayingTitle();
    GameTitle::GameTitleController* title = nullptr;
    bool isPlaying = false;
    float playedFor = 0;
};

// The Error scene's view: hides the loading screen. It shows no blocking notice of its own.
class UIErrorPanel final : public Engine::Component {
protected:
    void Start() override;
};

}  // namespace Korvel::Hushling::UI
