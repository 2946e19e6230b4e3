/*
 * Builds a runtime that sound tests step frame by frame rather than waiting on real time. A second
 * fixture puts a SoundController on that runtime and follows a sound from its string handle to the
 * controller's play ID, and from there to the player's AudioSource. That chain may take some
 * frames to complete after a play is requested, so a test steps until the voice appears before it
 * inspects it.
 */
#pragma once

#include <memory>
#include <string>

#include "game/core/sound/GameSoundConfig.h"
#include "game/core/sound/SoundController.h"
#include "game/core/sound/library/EngineSoundPlayer.h"
#include "game/core/sound/library/SoundManager.h"
#include "platform/assets/AssetSystem.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace GameSoundTest {

namespace Hs = Korvel::Hushling::Sound;
namespace Ks = Korvel::Sound;

// A runtime on its own manual clock over the repository's data, with its log captured.
struct World {
    Korvel::Engine::Runtime runtime{
        nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
    // Makes the runtime current for calls that are not handed one. Being declared after the
    // runtime, it is destroyed first.
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};

    void Frame(double dt = 1.0 / 60) { runtime.StepFor(1, dt); }
    void Frames(int n, double dt = 1.0 / 60) { runtime.StepFor(n, dt); }
    bool Logged(const std::string& text) const {
        for (auto& entry : log.Entries())
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }
    int FilesRead() { return Korvel::Platform::Assets::AssetSystem::Of(runtime).GetStats().filesRead; }
};

// The shipped configuration with a SoundController over it (no boot object, no shared routine runner).
struct GameWorld : World {
    // The World base is built first, so the runtime is already current when this initializer
    // creates its GameObject.
    Hs::SoundController* controller = MakeController();

    static Hs::SoundController* MakeController() {
        auto* made = Korvel::Engine::GameObject::Create("SoundController")->AddComponent<Hs::SoundController>();
        made->Init();
        return made;
    }
    Ks::EngineSoundPlayer* Player() const {
        return dynamic_cast<Ks::EngineSoundPlayer*>(controller->Manager()->Player());
    }
    Korvel::Platform::Audio::AudioSource* VoiceOf(const std::string& handle) const {
        int32_t playID = controller->PlayIDOf(handle);
        // An ID that is not a valid play ID gives null without asking the player.
        return Ks::SoundManager::IsPlayID(playID) ? Player()->VoiceOf(playID) : nullptr;
    }
    // Steps until the handle's play has started (or it has gone).
    bool Started(const std::string& handle, int limit = 10) {
        // The check comes before each step, so a voice that already exists costs no frame.
        for (int i = 0; i < limit && controller->IsPlaying(handle) && !VoiceOf(handle); ++i)
            Frame();
        return VoiceOf(handle) != nullptr;
    }
};

}  // namespace GameSoundTest
