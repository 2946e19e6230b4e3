#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"

namespace EngineTest {

// Records every hook it receives into a shared journal, as "<name>.<Hook>".
class Recorder : public Korvel::Engine::Component {
public:
    // Hooks that run inside AddComponent (Awake, OnEnable) happen before a caller could set `journal`, so
    // recorders fall back to the journal a test installs here.
    static inline std::vector<std::string>* defaultJournal = nullptr;
    std::vector<std::string>* journal = nullptr;
    std::string label;
    int updates = 0;

    void Note(const char* hook) {
        auto* j = journal != nullptr ? journal : defaultJournal;
        if (j != nullptr)
            j->push_back((label.empty() ? name() : label) + "." + hook);
    }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        ++updates;
        Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }
};

// A component with editor fields of every kind the data uses.
class Holder : public Korvel::Engine::Component {
public:
    int count = 1;
    float speed = 2.5f;
    std::string label = "default";
    Korvel::Engine::Vector3 offset{0, 0, 0};
    std::vector<int> values;
    Korvel::Engine::Ref<Korvel::Engine::GameObject> target;
    Korvel::Engine::Ref<Holder> peer;
    std::vector<Korvel::Engine::Ref<Korvel::Engine::GameObject>> targets;
    int awakeCount = 0;
    bool peerSeenInAwake = false;

    void Fields(Korvel::Engine::FieldVisitor& v) override {
        v("count", count);
        v("speed", speed);
        v("label", label);
        v("offset", offset);
        v("values", values);
        v("target", target);
        v("peer", peer);
        v("targets", targets);
    }

protected:
    void Awake() override {
        ++awakeCount;
        peerSeenInAwake = static_cast<bool>(peer);
    }
};

}  // namespace EngineTest
