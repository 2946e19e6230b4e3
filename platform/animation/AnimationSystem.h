#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Animation {

class Animator;
class AnimatorController;
class AnimationClip;
struct AnimationEvent;

// The animators of one runtime (Of(runtime) makes it on first use), stepped in the frame's animation phase in the
// order they woke, and the controllers loaded from data files, one per path. Main thread only.
class AnimationSystem {
public:
    static AnimationSystem& Of(Engine::Runtime& runtime);
    AnimationSystem() = default;
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // Steps every active, enabled animator by the frame's time (the phase callback calls this).
    void Step();

    // A controller file under the runtime's data folder, loaded on first use; nullptr (logged once) when it
    // cannot be read.
    std::shared_ptr<const AnimatorController> LoadController(const std::string& relativePath);

    // Calls the event's method on each component of the animator's object that declares it; a method nobody
    // declares is logged once per clip. Returns whether the animator still lives.
    bool Dispatch(Animator& animator, const AnimationClip& clip, const AnimationEvent& event);

    size_t AnimatorCount() const { return animators.size() - holes; }

    // Internal to Animator.
    void Register(Animator* animator);
    void Unregister(Animator* animator);

private:
    void Attach(Engine::Runtime& runtime);
    void Compact();

    Engine::Runtime* runtime = nullptr;
    int phaseToken = 0;
    bool stepping = false;
    std::vector<Animator*> animators;  // wake order; nullptr where one left during a step
    size_t holes = 0;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers;
    std::set<std::pair<const AnimationClip*, std::string>> undeclaredLogged;
};

}  // namespace Korvel::Platform::Animation
