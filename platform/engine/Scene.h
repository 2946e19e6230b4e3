#pragma once

#include <string>
#include <vector>

namespace Korvel::Engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// A loaded scene: a name and its root objects, in the order they were made. Owned by the SceneManager; objects
// belong to the scene of their root.
class Scene {
public:
    int handle() const { return sceneHandle; }
    const std::string& name() const { return sceneName; }
    bool isLoaded() const { return loaded; }
    const std::vector<GameObject*>& GetRootGameObjects() const { return roots; }
    size_t rootCount() const { return roots.size(); }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Runtime;
    int sceneHandle = 0;
    std::string sceneName;
    bool loaded = false;
    bool tearingDown = false;  // its roots go in one sweep after the last is destroyed
    std::vector<GameObject*> roots;
};

}  // namespace Korvel::Engine
