#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"

namespace Korvel::Engine {

class Runtime;
class GameObject;
class Transform;

// The progress of an asynchronous scene load or unload. Done at the end of the frame that activates it.
class AsyncOperation {
public:
    bool isDone() const { return done; }
    bool failed() const { return !error.empty(); }
    const std::string& errorMessage() const { return error; }
    float progress() const { return done ? 1.0f : (ready ? 0.9f : 0.0f); }
    int priority = 0;
    // While false a finished load waits (at 0.9 progress) instead of activating.
    bool allowSceneActivation = true;
    Event<AsyncOperation&> completed;

private:
    friend class SceneManager;
    bool ready = false;
    bool done = false;
    std::string error;
};

// Scenes of one runtime. Scenes are data (SceneData) found by name through the scene source, by default the
// file "<data>/scenes/<name>.scene.json". Loads are asynchronous: they activate in the frame's last phase, at the
// earliest in the frame after the request.
class SceneManager {
public:
    using SceneSource = std::function<std::optional<std::string>(std::string_view name)>;

    explicit SceneManager(Runtime& runtime);
    ~SceneManager();

    Scene* GetActiveScene() const { return activeScene; }
    bool SetActiveScene(Scene* scene);
    Scene* GetSceneByName(std::string_view name) const;
    Scene* GetSceneAt(size_t index) const { return index < scenes.size() ? scenes[index].get() : nullptr; }
    // Loaded scenes, the kept-across-loads scene excluded.
    size_t sceneCount() const;
    Scene* DontDestroyOnLoadScene() const { return keptScene; }

    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string name);

    void SetSceneSource(SceneSource source) { sceneSource = std::move(source); }

    Event<Scene*, LoadSceneMode> sceneLoaded;
    Event<Scene*> sceneUnloaded;
    Event<Scene*, Scene*> activeSceneChanged;

    // Builds a scene from data at once (tests and the boot scene use it; regular loads go through the frame).
    Scene* LoadSceneNow(const SceneData& data, LoadSceneMode mode);
    void MoveToDontDestroyOnLoad(GameObject* object);

    // Frame phase: activates finished loads and runs unloads, in request order.
    void ActivatePending();
    // Destroys every scene and object at once (runtime shutdown).
    void UnloadEverything();

private:
    friend class Runtime;
    friend class GameObject;
    struct Pending {
        std::shared_ptr<AsyncOperation> operation;
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        bool unload = false;
        int64_t requestFrame = 0;
        std::optional<SceneData> data;
    };

    Scene* CreateScene(std::string name);
    void DestroyScene(Scene* scene);
    void Finish(Pending& pending, std::string error);
    std::optional<std::string> ReadSceneText(std::string_view name) const;

    Runtime& runtime;
    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* activeScene = nullptr;
    Scene* keptScene = nullptr;
    int nextHandle = 1;
    std::deque<Pending> pending;
    SceneSource sceneSource;
};

// Instancing. With a parent and worldPositionStays false the template's pose is taken as local to the parent.
// Returns nullptr (with a logged error) when the template cannot be built.
GameObject* Instantiate(const Template& source, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const Template& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Clones a live object with its children and component fields; references inside the clone are remapped to the
// clone, references outside keep their targets.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
template <class T>
T* Instantiate(T* originalComponent, Transform* parent = nullptr);

// The data form of a live object (what Instantiate clones from).
ObjectData CaptureObject(GameObject* root);

}  // namespace Korvel::Engine
