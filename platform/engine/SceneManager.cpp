/*
 * Turns scene and template data into live objects, copies live objects back into data for cloning,
 * and keeps the list of loaded scenes. A load request reads and parses its text at once, then
 * waits in a queue until ActivatePending builds or reports it on a later frame. Scene loads and
 * instancing share one builder: objects and value fields first, references second, both inside a
 * BeginBuild/EndBuild pair so that hooks meet a finished hierarchy. Cloning goes through the same
 * path, with references stored as paths or ids in between. The active scene matters throughout,
 * because new objects are placed in it.
 */
#include "platform/engine/SceneManager.h"

#include <algorithm>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

namespace {

// The name becomes part of a file path in ReadSceneText, so slashes and every other character
// outside the short list are refused. Dots are allowed singly: "level.1" passes, "a..b" does not.
// A name of 128 bytes passes, 129 fails. The cast to unsigned char is needed because isalnum is
// undefined for negative values.
bool IsSafeSceneName(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.'))
            return false;
    return name != "." && name != ".." && name.find("..") == std::string_view::npos;
}

// Builds objects from data in two passes: first every object and component with its value fields, then the
// references, which may point forward. Awake and OnEnable run only once the whole build is done.
class ObjectBuilder {
public:
    explicit ObjectBuilder(Runtime& runtime) : runtime(runtime) {}

    // Recurses depth first and returns the object made for `data`. The topmost call gets a null
    // contextRoot and uses its own object; children inherit that one, so template references at
    // any depth are looked up from the same top object.
    GameObject* Build(const ObjectData& data, Transform* parent, GameObject* contextRoot, std::string_view where) {
        GameObject* go = GameObject::Create(data.name, nullptr);
        if (go == nullptr)
            return nullptr;
        go->SetTag(data.tag);
        int layer = data.layer;
        // A layer name takes precedence over the number. An unknown name is logged and the object
        // lands on layer 0 instead of failing the build.
        if (!data.layerName.empty()) {
            layer = runtime.Layers().NameToLayer(data.layerName);
            if (layer < 0) {
                Log::Error(std::string(where) + ": unknown layer '" + data.layerName + "' on '" + data.name + "'");
                layer = 0;
            }
        }
        go->SetLayer(layer);
        // Parenting comes before the local position, rotation and scale, so those values are
        // applied relative to the parent and are not altered by the attachment.
        if (parent != nullptr)
            go->transform().SetParent(parent, false);
        go->transform().SetLocalPosition(data.position);
        go->transform().SetLocalRotation(data.rotation);
        go->transform().SetLocalScale(data.scale);
        go->SetActive(data.active);
        GameObject* root = contextRoot != nullptr ? contextRoot : go;
        for (auto& cd : data.components) {
            auto component = ComponentRegistry::Global().Create(cd.type);
            if (!component) {
                Log::Error(std::string(where) + ": unknown component type '" + cd.type + "' on '" + data.name + "'");
                // Only this component is dropped; the object, its other components and its
                // children are still built.
                continue;
            }
            Component* c = go->AddComponent(std::move(component));
            c->SetEnabled(cd.enabled);
            ReadValueFields(*c, cd.fields, std::string(where) + ":" + data.name + ":" + cd.type);
            // Keeps a pointer into the caller's data, not a copy of the JSON. The ObjectData must
            // therefore stay alive and unmoved until ResolveReferences has run.
            built.push_back({c, &cd.fields, root});
        }
        for (auto& child : data.children)
            Build(child, &go->transform(), root, where);
        return go;
    }

    // References: paths from the context root (templates) or from the scene's roots (scenes, contextRoot null).
    void ResolveReferences(Scene* scene, bool sceneContext, std::string_view where) {
        // Must run after all roots are built, since a reference may name an object that comes
        // later in the data.
        for (auto& b : built) {
            Resolver resolver(runtime, scene, sceneContext ? nullptr : b.root, *b.fields, where, b.component);
            b.component->Fields(resolver);
        }
    }

private:
    struct Built {
        Component* component;
        const nlohmann::json* fields;
        GameObject* root;
    };

    class Resolver final : public FieldVisitor {
    public:
        Resolver(Runtime& runtime, Scene* scene, GameObject* root, const nlohmann::json& fields, std::string_view where,
                 Component* owner)
            : runtime(runtime), scene(scene), root(root), fields(fields), where(where), owner(owner) {}

    protected:
        // Values were already read during Build, so this second visit of the same fields leaves
        // them alone.
        void Value(std::string_view, const ValueField&) override {}
        void Reference(std::string_view name, const ReferenceField& field) override {
            auto it = fields.find(name);
            // A field absent from the data keeps whatever the component set by itself. One that is
            // present is cleared first, so list entries from the data replace the defaults instead
            // of following them.
            if (it == fields.end())
                return;
            field.clear();
            if (field.list) {
                if (!it->is_array()) {
                    Error(name, "a list of references must be an array");
                    return;
                }
                for (auto& item : *it)
                    AddOne(name, field, item);
            } else {
                AddOne(name, field, *it);
            }
        }

    private:
        // Resolves one entry. In a list, a null or a path that finds nothing still adds a null, so
        // later entries keep their index: with "A" missing, ["A", null, "B"] becomes null, null,
        // B. A single field needs no such filler, as it was cleared beforehand.
        void AddOne(std::string_view name, const ReferenceField& field, const nlohmann::json& value) {
            if (value.is_null()) {
                if (field.list)
                    field.add(nullptr);
                return;
            }
            GameObject* target = nullptr;
            if (value.is_string()) {
                target = FindByPath(value.get<std::string>());
                if (target == nullptr) {
                    Error(name, "no object at path '" + value.get<std::string>() + "'");
                    if (field.list)
                        field.add(nullptr);
                    return;
                }
            } else if (value.is_object() && value.contains("id") && value["id"].is_array() && value["id"].size() == 2) {
                // The id form is what FieldWriter::Encode writes for targets outside the captured
                // hierarchy, as slot then generation. It finds the same live object again, so a
                // clone shares its outside references with the original. A component's id is
                // turned into its game object, which puts it on the same footing as a path.
                ObjectId id{value["id"][0].get<uint32_t>(), value["id"][1].get<uint32_t>()};
                Object* object = runtime.Objects().Find(id);
                target = dynamic_cast<GameObject*>(object);
                if (target == nullptr)
                    if (auto* c = dynamic_cast<Component*>(object))
                        target = c->gameObject();
            } else {
                Error(name, "a reference must be a path string or null");
                return;
            }
            // The target is always handed over as a game object; the field itself picks out the
            // type it wants and returns false if the object lacks it.
            if (!field.add(target))
                Error(name, "the object at that path does not carry the referenced type");
        }

        // With a root, the path is relative to it and leaves out the root's own name. Without one,
        // the first segment names a scene root: "House/Door/Knob" looks for a root "House" and
        // then "Door/Knob" below it.
        GameObject* FindByPath(const std::string& path) {
            if (root != nullptr) {
                Transform* t = root->transform().Find(path);
                return t != nullptr ? t->gameObject() : nullptr;
            }
            std::string_view rest = path;
            size_t slash = rest.find('/');
            std::string_view first = rest.substr(0, slash);
            std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            if (scene == nullptr)
                return nullptr;
            for (GameObject* r : scene->GetRootGameObjects()) {
                if (r->name() != first)
                    continue;
                // Several roots may share a name, so a miss here moves on to the next one instead
                // of ending the search.
                Transform* t = r->transform().Find(tail);
                if (t != nullptr)
                    return t->gameObject();
            }
            return nullptr;
        }

        void Error(std::string_view name, const std::string& message) {
            Log::Error("Field '" + std::string(name) + "' of " + owner->name() + " in " + std::string(where) + ": " +
                       message);
        }

        Runtime& runtime;
        Scene* scene;
        GameObject* root;
        const nlohmann::json& fields;
        std::string_view where;
        Component* owner;
    };

    Runtime& runtime;
    std::vector<Built> built;
};

// Captures a live hierarchy as data; references inside it become paths, outside ones ids.
class FieldWriter final : public FieldVisitor {
public:
    FieldWriter(GameObject* root, nlohmann::json& out) : root(root), out(out) {}

protected:
    void Value(std::string_view name, const ValueField& field) override {
        // A value that cannot be written is logged and left out of the JSON, so one bad field does
        // not abort the whole capture.
        try {
            out[std::string(name)] = field.write();
        } catch (const std::exception& e) {
            Log::Error("Field '" + std::string(name) + "' could not be written: " + e.what());
        }
    }
    void Reference(std::string_view name, const ReferenceField& field) override {
        auto targets = field.get();
        if (field.list) {
            nlohmann::json list = nlohmann::json::array();
            for (Object* t : targets)
                list.push_back(Encode(t));
            out[std::string(name)] = std::move(list);
        } else {
            out[std::string(name)] = targets.empty() ? nlohmann::json(nullptr) : Encode(targets.front());
        }
    }

private:
    // Components are encoded through the game object that carries them; which component was meant
    // is worked out again from the field's type on reading.
    nlohmann::json Encode(Object* target) {
        if (target == nullptr)
            return nullptr;
        GameObject* go = dynamic_cast<GameObject*>(target);
        if (go == nullptr)
            if (auto* c = dynamic_cast<Component*>(target))
                go = c->gameObject();
        if (go != nullptr && go->transform().IsChildOf(&root->transform())) {
            std::string path;
            // Climbs from the target to the root, putting each name in front: for Bulb under Arm
            // under the root, "Bulb" becomes "Arm/Bulb". The IsChildOf test above guarantees that
            // the climb meets the root before running out of parents.
            for (Transform* t = &go->transform(); t != &root->transform(); t = t->parent())
                path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
            return path;
        }
        return nlohmann::json{{"id", {target->Id().slot, target->Id().generation}}};
    }
    GameObject* root;
    nlohmann::json& out;
};

// `root` stays the same through the recursion so that every path is relative to the top of the
// copy. Only the layer number is captured, which Build uses when no layer name is given.
ObjectData CaptureRecursive(GameObject* go, GameObject* root) {
    ObjectData d;
    d.name = go->name();
    d.tag = go->tag();
    d.layer = go->layer();
    d.active = go->activeSelf();
    d.position = go->transform().localPosition();
    d.rotation = go->transform().localRotation();
    d.scale = go->transform().localScale();
    for (auto& c : go->AllComponents()) {
        if (c->IsDestroyed())
            continue;
        std::string type = c->TypeName();
        // Build creates components by type name, so one without a name could not be made again.
        if (type.empty()) {
            Log::Warning("Instantiate: component of '" + go->name() + "' is not registered and is not copied");
            continue;
        }
        ComponentData cd;
        cd.type = type;
        cd.enabled = c->enabled();
        FieldWriter writer(root, cd.fields);
        c->Fields(writer);
        d.components.push_back(std::move(cd));
    }
    for (Transform* child : go->transform().children())
        if (!child->gameObject()->IsDestroyed())
            d.children.push_back(CaptureRecursive(child->gameObject(), root));
    return d;
}

}  // namespace

// --- SceneManager ------------------------------------------------------------------------------------------------

SceneManager::SceneManager(Runtime& rt) : runtime(rt) {
    // Gives objects created before the first load a scene to land in. It is an ordinary scene, so
    // the first Single load destroys it.
    activeScene = CreateScene("Untitled");
    activeScene->loaded = true;
}

SceneManager::~SceneManager() = default;

// The returned pointer stays valid while the list grows, because the list holds owning pointers,
// not scenes. The scene starts as not loaded; the caller sets that flag when its content is ready.
Scene* SceneManager::CreateScene(std::string name) {
    auto scene = std::make_unique<Scene>();
    scene->sceneHandle = nextHandle++;
    scene->sceneName = std::move(name);
    Scene* raw = scene.get();
    scenes.push_back(std::move(scene));
    return raw;
}

// Null, unloaded and kept scenes are refused. Choosing the scene that is already active succeeds
// without raising the event.
bool SceneManager::SetActiveScene(Scene* scene) {
    if (scene == nullptr || !scene->loaded || scene == keptScene)
        return false;
    if (scene == activeScene)
        return true;
    Scene* previous = activeScene;
    activeScene = scene;
    activeSceneChanged.Invoke(previous, scene);
    return true;
}

// Scenes are listed in creation order, so among equal names the oldest wins. The kept scene is
// hidden from lookup, which also keeps UnloadSceneAsync from reaching it.
Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (auto& s : scenes)
        if (s->sceneName == name && s.get() != keptScene)
            return s.get();
    return nullptr;
}

size_t SceneManager::sceneCount() const {
    size_t n = 0;
    for (auto& s : scenes)
        if (s.get() != keptScene)
            ++n;
    return n;
}

// An installed sceneSource replaces the disk entirely; if it returns nothing, no file is tried.
// The name goes into the path unchecked here, so callers must validate it first.
std::optional<std::string> SceneManager::ReadSceneText(std::string_view name) const {
    if (sceneSource)
        return sceneSource(name);
    return ReadTextFile(runtime.DataDirectory() + "/scenes/" + std::string(name) + ".scene.json");
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    Pending p;
    p.operation = op;
    p.name = name;
    p.mode = mode;
    p.requestFrame = runtime.Clock().frameCount;
    // Failures are stored in the operation and queued like successes, so the caller hears of them
    // through the same completion event, in request order, and not from inside this call.
    if (!IsSafeSceneName(name)) {
        op->error = "scene name '" + name + "' is refused";
    } else if (auto text = ReadSceneText(name); !text) {
        op->error = "scene '" + name + "' was not found";
    } else {
        SceneData data;
        std::string error;
        if (!SceneData::Parse(*text, data, error)) {
            op->error = error;
        } else {
            if (data.name.empty())
                data.name = name;
            p.data = std::move(data);
        }
    }
    op->ready = true;
    pending.push_back(std::move(p));
    return op;
}

// The name is looked up only when the request is reached, so it can refer to a scene whose load is
// still ahead of it in the queue.
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    Pending p;
    p.operation = op;
    p.name = std::move(name);
    p.unload = true;
    p.requestFrame = runtime.Clock().frameCount;
    op->ready = true;
    pending.push_back(std::move(p));
    return op;
}

void SceneManager::Finish(Pending& p, std::string error) {
    auto op = p.operation;
    if (!error.empty()) {
        op->error = std::move(error);
        Log::Error("SceneManager: " + op->error);
    }
    // Set before the event so that listeners already see the operation as done.
    op->done = true;
    op->completed.Invoke(*op);
}

void SceneManager::ActivatePending() {
    // In request order; a load that may not activate yet holds back the ones after it, as the engine does.
    while (!pending.empty()) {
        Pending& p = pending.front();
        // A request made at frame count 10 is held while the count is 10 and may run at 11. This
        // also ends the loop when a listener queues another load during it.
        if (p.requestFrame >= runtime.Clock().frameCount)
            break;
        // A failed load ignores allowSceneActivation; otherwise its error would stay unreported
        // and block the queue.
        if (!p.unload && !p.operation->allowSceneActivation && p.operation->error.empty())
            break;
        // Taken off the queue before any work, because hooks and listeners run below may add to
        // the queue or clear it, which would leave `p` dangling.
        Pending current = std::move(p);
        pending.pop_front();
        if (current.unload) {
            Scene* scene = GetSceneByName(current.name);
            if (scene == nullptr) {
                Finish(current, "cannot unload '" + current.name + "': it is not loaded");
                continue;
            }
            DestroyScene(scene);
            Finish(current, {});
            continue;
        }
        if (!current.operation->error.empty() || !current.data) {
            Finish(current, current.operation->error.empty() ? "scene has no data" : current.operation->error);
            continue;
        }
        LoadSceneNow(*current.data, current.mode);
        Finish(current, {});
    }
}

Scene* SceneManager::LoadSceneNow(const SceneData& data, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        // Collected first because DestroyScene erases from the list being walked.
        std::vector<Scene*> old;
        for (auto& s : scenes)
            if (s.get() != keptScene)
                old.push_back(s.get());
        for (Scene* s : old)
            DestroyScene(s);
    }
    Scene* scene = CreateScene(data.name);
    Scene* previousActive = activeScene;
    // New objects land in the active scene, so build with the new scene active.
    activeScene = scene;
    runtime.BeginBuild();
    ObjectBuilder builder(runtime);
    for (auto& root : data.roots)
        builder.Build(root, nullptr, nullptr, data.name);
    builder.ResolveReferences(scene, true, data.name);
    // Marked as loaded before EndBuild, so the hooks released there see a loaded scene.
    scene->loaded = true;
    // The previous scene becomes active again before EndBuild, so objects spawned by the new
    // scene's Awake hooks go to the previous scene. If there was none, the new scene stays active.
    if (mode == LoadSceneMode::Additive && previousActive != nullptr)
        activeScene = previousActive;
    runtime.EndBuild();
    if (mode == LoadSceneMode::Single && previousActive != scene)
        activeSceneChanged.Invoke(previousActive, scene);
    sceneLoaded.Invoke(scene, mode);
    return scene;
}

void SceneManager::DestroyScene(Scene* scene) {
    // A copy, since destroying a root may change the scene's own list.
    auto roots = scene->roots;
    scene->tearingDown = true;
    for (GameObject* go : roots)
        runtime.DestroyImmediate(go);
    // Taken apart, not yet freed (that waits for the end of the frame), so their state can still be read.
    std::erase_if(scene->roots, [](GameObject* go) { return go->GetRuntime() == nullptr; });
    scene->tearingDown = false;
    scene->loaded = false;
    if (activeScene == scene)
        activeScene = nullptr;
    // Listeners may still read the scene, but it is freed on the next line, so they must not keep
    // the pointer. If it was the active scene, there is none during this call.
    sceneUnloaded.Invoke(scene);
    std::erase_if(scenes, [scene](const std::unique_ptr<Scene>& s) { return s.get() == scene; });
    // Falls back to the oldest loaded scene other than the kept one, without raising
    // activeSceneChanged.
    if (activeScene == nullptr) {
        for (auto& s : scenes)
            if (s.get() != keptScene && s->loaded) {
                activeScene = s.get();
                break;
            }
    }
}

// A scene owns whole hierarchies, so passing a child moves its topmost ancestor and everything
// beneath it. The kept scene is made on first use and is skipped by Single loads.
void SceneManager::MoveToDontDestroyOnLoad(GameObject* object) {
    GameObject* root = object->transform().root()->gameObject();
    if (keptScene == nullptr) {
        keptScene = CreateScene("DontDestroyOnLoad");
        keptScene->loaded = true;
    }
    if (root->owningScene == keptScene)
        return;
    if (root->owningScene != nullptr)
        std::erase(root->owningScene->roots, root);
    keptScene->roots.push_back(root);
    // Each descendant stores its own scene pointer, so all of them are updated, using an explicit
    // stack instead of recursion.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        go->owningScene = keptScene;
        for (Transform* child : go->transform().children())
            stack.push_back(child->gameObject());
    }
}

// Queued requests are dropped without being finished, so their completion events do not fire.
// Scenes then go newest first, and the list is tested afresh each round in case a hook creates
// another.
void SceneManager::UnloadEverything() {
    pending.clear();
    while (!scenes.empty()) {
        Scene* s = scenes.back().get();
        if (s == keptScene)
            keptScene = nullptr;
        DestroyScene(s);
    }
    activeScene = nullptr;
}

// --- instancing -------------------------------------------------------------------------------------------------

namespace {
// `position` and `rotation` come as a pair: rotation is read whenever position is set. Pose,
// parent and references are all settled before EndBuild, so Awake sees the object in its final
// place.
GameObject* BuildTemplate(const ObjectData& data, std::string_view where, Transform* parent, bool worldPositionStays,
                          const Vector3* position, const Quaternion* rotation) {
    Runtime* runtime = Runtime::Current();
    if (runtime == nullptr) {
        Log::Error("Instantiate: no current runtime");
        return nullptr;
    }
    runtime->BeginBuild();
    ObjectBuilder builder(*runtime);
    GameObject* go = builder.Build(data, nullptr, nullptr, where);
    if (go != nullptr) {
        if (position != nullptr) {
            go->transform().SetPosition(*position);
            go->transform().SetRotation(*rotation);
        }
        // A given pose is a world pose, so it must survive the attachment whatever
        // worldPositionStays says. Without one and with the flag false, the template's values
        // count as local to the parent.
        if (parent != nullptr)
            go->transform().SetParent(parent, worldPositionStays || position != nullptr);
        builder.ResolveReferences(go->scene(), false, where);
    }
    runtime->EndBuild();
    return go;
}
}  // namespace

GameObject* Instantiate(const Template& source, Transform* parent, bool worldPositionStays) {
    return BuildTemplate(source.Root(), source.Address(), parent, worldPositionStays, nullptr, nullptr);
}

GameObject* Instantiate(const Template& source, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return BuildTemplate(source.Root(), source.Address(), parent, true, &position, &rotation);
}

ObjectData CaptureObject(GameObject* root) {
    return CaptureRecursive(root, root);
}

// Copies by capturing to data and building from it, so a component carries over just what its
// Fields method exposes. References within the hierarchy point into the clone.
GameObject* Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
    if (original == nullptr || original->IsDestroyed()) {
        Log::Error("Instantiate: the original is missing or destroyed");
        return nullptr;
    }
    ObjectData data = CaptureObject(original);
    if (parent == nullptr) {
        // A clone without a parent keeps the original's world pose.
        data.position = original->transform().position();
        data.rotation = original->transform().rotation();
    }
    // Renaming the top object does not disturb references, since captured paths leave out its
    // name; children keep theirs.
    data.name = original->name() + "(Clone)";
    return BuildTemplate(data, original->name(), parent, worldPositionStays, nullptr, nullptr);
}

}  // namespace Korvel::Engine
