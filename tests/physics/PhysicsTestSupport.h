/*
 * Builds the small worlds in which the physics tests run and records trigger hooks as text. World
 * owns a runtime, makes it current through its scope, and creates objects and colliders in it.
 * TriggerJournal components write to one static list, which a Journal lends them for as long as it
 * lives.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace PhysicsTest {

using namespace Korvel::Engine;

// A runtime on its manual clock whose frames each run exactly one fixed step.
struct World {
    // The order of these three members matters: the scope and the physics reference need a runtime
    // that already exists, and the scope must end before the runtime does.
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    PhysicsWorld& physics = PhysicsWorld::Of(runtime);

    float Dt() const { return static_cast<float>(runtime.Clock().fixedDeltaTime); }
    // Asks for n frames of exactly one fixed step in length, which is what ties a frame to a
    // single physics step.
    void Steps(int n = 1) { runtime.StepFor(n, runtime.Clock().fixedDeltaTime); }

    GameObject* Object(const std::string& name, const Vector3& at, int layer = 0, const std::string& tag = "Untagged") {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        go->SetLayer(layer);
        go->SetTag(tag);
        return go;
    }
    BoxCollider* Box(const std::string& name, const Vector3& at, const Vector3& size = {1, 1, 1}, bool trigger = false,
                     int layer = 0) {
        auto* box = Object(name, at, layer)->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return box;
    }
    SphereCollider* Sphere(const std::string& name, const Vector3& at, float radius, bool trigger = false) {
        auto* sphere = Object(name, at)->AddComponent<SphereCollider>();
        sphere->SetRadius(radius);
        sphere->SetIsTrigger(trigger);
        return sphere;
    }
};

// Writes "<own object>.Enter:<other object>" and "<own object>.Exit:<other object>" for every trigger hook it gets.
class TriggerJournal : public Component {
public:
    // Shared by the journal components and not owned; hooks that arrive while it is null are
    // dropped.
    static inline std::vector<std::string>* journal = nullptr;

protected:
    void OnTriggerEnter(Collider* other) override { Note("Enter", other); }
    void OnTriggerExit(Collider* other) override { Note("Exit", other); }

private:
    void Note(const char* what, Collider* other) {
        if (journal != nullptr)
            journal->push_back(name() + "." + what + ":" + other->name());
    }
};

// Installs a journal for the scope of a test.
struct Journal {
    std::vector<std::string> lines;
    Journal() { TriggerJournal::journal = &lines; }
    ~Journal() { TriggerJournal::journal = nullptr; }
    // Hands over the lines so far and empties the list, so the next call returns just what came
    // after this one.
    std::vector<std::string> Take() {
        auto out = lines;
        lines.clear();
        return out;
    }
};

}  // namespace PhysicsTest
