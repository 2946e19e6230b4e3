#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Korvel::Engine {

class Component;
class GameObject;

// Owns every running routine of one runtime and resumes them from the frame. A routine never resumes (and its
// wait condition is never asked again) once its host is destroyed or its host's object is inactive, whatever it
// waits for; its frame, with its scope guards, goes when the runner next looks at it. Main thread only.
class RoutineRunner {
public:
    explicit RoutineRunner(Runtime& runtime) : runtime(runtime) {}
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine synchronously up to its first wait. Returns an empty handle when it ended before waiting
    // (or was empty).
    RoutineHandle Start(Routine routine, Component* host);
    // Stopping a routine stops the routine it awaits too; a routine waiting on a stopped one goes on. A routine
    // that stops itself ends at its next wait. Stale or empty handles are ignored.
    void Stop(RoutineHandle handle);
    void StopAllOn(const Component* host);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const { return liveCount; }

    // Internal to routines: records the wait a routine begins.
    void NoteWait(RoutineHandle handle, Detail::WaitKind kind, double until, int64_t frame);

    // Frame phases.
    void RunDue();
    void RunEndOfFrame();
    // Destroys every routine without resuming it (scope guards in them run).
    void Shutdown();

    int64_t RuntimeFrame() const;
    double RuntimeTime() const;
    double RuntimeRealtime() const;

private:
    friend struct Routine::promise_type;
    using Handle = std::coroutine_handle<Routine::promise_type>;
    // What the frame pass reads for every routine comes first, in one cache line.
    struct Entry {
        Handle coroutine{};
        uint32_t generation = 0;
        bool running = false;
        bool stopRequested = false;
        // The last wait that began, when it was one on a clock, kept here so the pass can pass over it unread.
        Detail::WaitKind timedKind = Detail::WaitKind::None;
        ObjectId hostId{};
        // The host's object, fixed for as long as the host's id lives: read without touching the host.
        const GameObject* hostObject = nullptr;
        double timedUntil = 0;
        int64_t timedFrame = 0;
        const Component* host = nullptr;
        RoutineHandle parent{};  // the routine awaiting this one
        RoutineHandle child{};   // the routine this one awaits
        uint64_t order = 0;
    };

    RoutineHandle Allocate(Handle coroutine, const Component* host);
    Entry* Find(RoutineHandle handle);
    const Entry* Find(RoutineHandle handle) const;
    bool IsDue(const Entry& entry) const;
    bool TimedWaitPending(const Entry& entry) const;
    // False from the moment the host is destroyed (its id is retired) or its object is deactivated.
    bool HostLives(const Entry& entry) const;
    // `hostChecked`: the caller has just found the host alive and active.
    void Resume(RoutineHandle handle, bool hostChecked = false);
    void Finish(RoutineHandle handle);
    RoutineHandle StartChild(Handle child, RoutineHandle parent);
    void RunPass(bool endOfFrame);

    Runtime& runtime;
    std::vector<Entry> entries;
    std::vector<uint32_t> freeSlots;
    std::vector<RoutineHandle> active;  // in start order; stale handles are compacted lazily
    uint64_t nextOrder = 1;
    size_t endOfFrameWaits = 0;  // waits for the end of the frame begun since its last pass
    size_t liveCount = 0;
};

}  // namespace Korvel::Engine
