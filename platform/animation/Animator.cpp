/*
 * Plays a controller's states layer by layer, fires the clip events each step crosses, and writes
 * the clip curves. Update advances every layer through StepLayer, Advance and FireEvents, tests
 * transitions on layers that are not fading, and applies curves last. Scripted fades and
 * transitions both end in BeginFade. Event handlers run in the middle of a step and may jump,
 * reset or destroy the animator, so the stepping code compares epoch and checks for destruction
 * before it goes on. The layers and values vectors run parallel to the controller's layers and
 * parameters, and ResetToDefaults brings them back in line.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/AnimatorCurves.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Animation::Animator, "Korvel.Platform.Animation.Animator")

namespace Korvel::Platform::Animation {

namespace {
// A step that crosses more loops than this fires only the last ones' events (and says so): a tiny clip on a long
// frame must not stall the frame.
constexpr int MaxLoopsPerStep = 256;
}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const {
    int32_t hash = StringToHash(name);
    return hash == shortNameHash || hash == fullPathHash;
}

Animator::Animator() = default;

Animator::~Animator() {
    // Covers an animator whose OnDestroy did not unregister it; after a normal OnDestroy the index
    // is already SIZE_MAX.
    if (systemIndex != SIZE_MAX && GetRuntime() != nullptr)
        AnimationSystem::Of(*GetRuntime()).Unregister(this);
}

void Animator::Fields(Engine::FieldVisitor& v) {
    v("controller", controllerPath);
    v("speed", speed);
    int mode = static_cast<int>(updateMode);
    v("updateMode", mode);
    // Any number other than 1 falls back to Normal, so the enum never holds an unknown value.
    updateMode = mode == 1 ? AnimatorUpdateMode::UnscaledTime : AnimatorUpdateMode::Normal;
    v("keepAnimatorStateOnDisable", keepAnimatorStateOnDisable);
}

void Animator::Awake() {
    EnsureLoaded();
    AnimationSystem::Of(*GetRuntime()).Register(this);
}

// The reset that OnDisable asks for happens here, so the old state can still be read while the
// animator is disabled.
void Animator::OnEnable() {
    if (needsReset) {
        needsReset = false;
        ResetToDefaults();
    }
}

void Animator::OnDisable() {
    if (!keepAnimatorStateOnDisable)
        needsReset = true;
}

void Animator::OnDestroy() {
    if (systemIndex != SIZE_MAX)
        AnimationSystem::Of(*GetRuntime()).Unregister(this);
}

// A controller that is already set wins over the path. Update calls this as well, so an animator
// without a controller keeps asking, and the system answers a failed path from its cache.
void Animator::EnsureLoaded() {
    if (source != nullptr || controllerPath.empty() || GetRuntime() == nullptr)
        return;
    if (auto loaded = AnimationSystem::Of(*GetRuntime()).LoadController(controllerPath))
        SetRuntimeAnimatorController(loaded);
}

void Animator::SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller) {
    source = std::move(controller);
    // The old layers and values are indexed by the previous controller's shape, so they must be
    // rebuilt before anything reads them.
    ResetToDefaults();
}

const AnimatorController* Animator::Data() const {
    return source ? &source->controller() : nullptr;
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    static const std::vector<AnimatorControllerParameter> none;
    return source ? source->controller().parameters : none;
}

// Sizes layers and values to the controller and fills in its defaults; with no controller both end
// up empty. The epoch moves first, so a step that is running above this call in an event handler
// stops using its old playback.
void Animator::ResetToDefaults() {
    ++epoch;
    bindings.clear();
    const AnimatorController* data = Data();
    layers.assign(data ? data->layers.size() : 0, Layer{});
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto& l = data->layers[i];
        layers[i].weight = l.defaultWeight;
        // A layer without states gets -1, for which State returns null and Advance does nothing.
        layers[i].current.state = l.states.empty() ? -1 : l.defaultState;
    }
    values.assign(data ? data->parameters.size() : 0, Value{});
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& p = data->parameters[i];
        switch (p.type) {
            case AnimatorControllerParameterType::Float:
                values[i].f = p.defaultFloat;
                break;
            case AnimatorControllerParameterType::Int:
                values[i].i = p.defaultInt;
                break;
            case AnimatorControllerParameterType::Bool:
                values[i].b = p.defaultBool;
                break;
            case AnimatorControllerParameterType::Trigger:
                values[i].b = false;
                break;
        }
    }
}

void Animator::Rebind() {
    ResetToDefaults();
}

// --- parameters ----------------------------------------------------------------------------------------------

int Animator::ResolveParameter(int32_t id, AnimatorControllerParameterType type, const char* what) const {
    const AnimatorController* data = Data();
    int index = data ? data->FindParameter(id) : -1;
    // The index is used on both the controller's parameters and values, so it must fit both.
    if (index >= 0 && index < static_cast<int>(values.size()) && data->parameters[index].type == type)
        return index;
    Engine::Log::Warning(std::string("animator on \"") + (gameObject() ? gameObject()->name() : std::string()) +
                         "\" has no " + what + " parameter of hash " + std::to_string(id));
    return -1;
}

void Animator::SetFloat(int32_t id, float value) {
    if (int i = ResolveParameter(id, AnimatorControllerParameterType::Float, "float"); i >= 0)
        values[i].f = value;
}
float Animator::GetFloat(int32_t id) const {
    int i = ResolveParameter(id, AnimatorControllerParameterType::Float, "float");
    return i >= 0 ? values[i].f : 0.0f;
}
void Animator::SetInteger(int32_t id, int value) {
    if (int i = ResolveParameter(id, AnimatorControllerParameterType::Int, "int"); i >= 0)
        values[i].i = value;
}
int Animator::GetInteger(int32_t id) const {
    int i = ResolveParameter(id, AnimatorControllerParameterType::Int, "int");
    return i >= 0 ? values[i].i : 0;
}
void Animator::SetBool(int32_t id, bool value) {
    if (int i = ResolveParameter(id, AnimatorControllerParameterType::Bool, "bool"); i >= 0)
        values[i].b = value;
}
bool Animator::GetBool(int32_t id) const {
    const AnimatorController* data = Data();
    // Triggers are looked up before ResolveParameter, which would log a warning for a parameter
    // that is not a Bool.
    int i = data ? data->FindParameter(id) : -1;
    // Triggers read as bools, as callers test whether one is still pending.
    if (i >= 0 && i < static_cast<int>(values.size()) &&
        data->parameters[i].type == AnimatorControllerParameterType::Trigger)
        return values[i].b;
    i = ResolveParameter(id, AnimatorControllerParameterType::Bool, "bool");
    return i >= 0 ? values[i].b : false;
}
void Animator::SetTrigger(int32_t id) {
    if (int i = ResolveParameter(id, AnimatorControllerParameterType::Trigger, "trigger"); i >= 0)
        values[i].b = true;
}
void Animator::ResetTrigger(int32_t id) {
    if (int i = ResolveParameter(id, AnimatorControllerParameterType::Trigger, "trigger"); i >= 0)
        values[i].b = false;
}

void Animator::ResetAllTriggers() {
    const auto& params = parameters();
    for (size_t i = 0; i < params.size() && i < values.size(); ++i)
        if (params[i].type == AnimatorControllerParameterType::Trigger)
            values[i].b = false;
}

// --- layers and states ---------------------------------------------------------------------------------------

int Animator::GetLayerIndex(std::string_view layerName) const {
    const AnimatorController* data = Data();
    for (size_t i = 0; data && i < data->layers.size(); ++i)
        if (data->layers[i].name == layerName)
            return static_cast<int>(i);
    return -1;
}

std::string Animator::GetLayerName(int layer) const {
    const AnimatorController* data = Data();
    return data && layer >= 0 && layer < layerCount() ? data->layers[layer].name : std::string();
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers[layer].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    // std::clamp passes NaN through, so the finite test is needed. An infinite weight is ignored
    // rather than clamped to 1.
    if (layer >= 0 && layer < layerCount() && std::isfinite(weight))
        layers[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}

bool Animator::HasState(int layer, int32_t stateHash) const {
    const AnimatorController* data = Data();
    return data && data->FindState(layer, stateHash) >= 0;
}

// Returns null for any index out of range, -1 included; callers rely on this for layers that play
// nothing.
const AnimatorStateData* Animator::State(int layer, int state) const {
    const AnimatorController* data = Data();
    if (data == nullptr || layer < 0 || layer >= static_cast<int>(data->layers.size()))
        return nullptr;
    const auto& states = data->layers[layer].states;
    return state >= 0 && state < static_cast<int>(states.size()) ? &states[state] : nullptr;
}

float Animator::StateLength(int layer, int state) const {
    const AnimatorStateData* s = State(layer, state);
    const AnimationClip* clip = s ? source->Clip(s->clip) : nullptr;
    // A state without a clip counts as one second long, so its normalized time still advances and
    // exit times still work.
    return clip ? clip->length : 1.0f;
}

// The layer is both input and output: a negative one is replaced by the first layer that has the
// state. On a result of -1 it may still be negative, so callers must return before indexing with
// it.
int Animator::ResolveState(int32_t hash, int& layer) const {
    const AnimatorController* data = Data();
    // The playback follows the controller's shape; a controller whose source changed under it resyncs first.
    if (data == nullptr || data->layers.size() != layers.size() || layer >= layerCount())
        return -1;
    if (layer >= 0)
        return data->FindState(layer, hash);
    for (int l = 0; l < static_cast<int>(data->layers.size()); ++l)
        if (int s = data->FindState(l, hash); s >= 0) {
            layer = l;
            return s;
        }
    return -1;
}

void Animator::Play(int32_t stateHash, int layer, float normalizedTime) {
    int state = ResolveState(stateHash, layer);
    if (state < 0) {
        Engine::Log::Warning("animator on \"" + (gameObject() ? gameObject()->name() : std::string()) +
                             "\": no state of hash " + std::to_string(stateHash) + " to play");
        return;
    }
    // Tells a step in progress, if a handler made this call, to drop the rest of its work on the
    // old playback.
    ++epoch;
    Layer& l = layers[layer];
    // A state that is being faded out does not count as playing already, so playing it with
    // KeepTime restarts it at 0.
    bool same = l.current.state == state && !l.inTransition;
    l.inTransition = false;
    l.next = Playback{};
    if (std::isinf(normalizedTime) && normalizedTime < 0) {
        if (!same)
            l.current = Playback{state, 0.0f, true};
    } else if (std::isfinite(normalizedTime)) {
        // The new playback is fresh, so an event exactly at the start time still fires.
        l.current = Playback{state, normalizedTime, true};
    }
}

void Animator::CrossFade(int32_t stateHash, float normalizedTransitionDuration, int layer,
                         float normalizedTimeOffset) {
    int state = ResolveState(stateHash, layer);
    if (state < 0) {
        Engine::Log::Warning("animator on \"" + (gameObject() ? gameObject()->name() : std::string()) +
                             "\": no state of hash " + std::to_string(stateHash) + " to fade to");
        return;
    }
    Layer& l = layers[layer];
    // During a fade, BeginFade will make the next state the outgoing one, so the duration is
    // measured against that state.
    int from = l.inTransition ? l.next.state : l.current.state;
    const AnimatorStateData* s = State(layer, from);
    float length = StateLength(layer, from);
    // Converts the fraction to seconds at the state's real pace: 0.25 of a 2 second clip at speed
    // 2 gives 0.25 seconds. A speed of 0 would divide by zero, so the plain length is used then.
    float seconds = normalizedTransitionDuration * (s && s->speed != 0.0f ? length / std::fabs(s->speed) : length);
    // KeepTime is infinite and so becomes an offset of 0.
    float offset = std::isfinite(normalizedTimeOffset) ? normalizedTimeOffset : 0.0f;
    BeginFade(layer, state, std::isfinite(seconds) ? seconds : 0.0f, offset);
}

void Animator::CrossFadeInFixedTime(int32_t stateHash, float fixedTransitionDuration, int layer,
                                    float fixedTimeOffset) {
    int state = ResolveState(stateHash, layer);
    if (state < 0) {
        Engine::Log::Warning("animator on \"" + (gameObject() ? gameObject()->name() : std::string()) +
                             "\": no state of hash " + std::to_string(stateHash) + " to fade to");
        return;
    }
    // Seconds become a fraction of the target state's length: 0.5 seconds into a 2 second clip is
    // 0.25.
    float offset = std::isfinite(fixedTimeOffset) ? fixedTimeOffset / StateLength(layer, state) : 0.0f;
    BeginFade(layer, state, std::isfinite(fixedTransitionDuration) ? fixedTransitionDuration : 0.0f, offset);
}

// The one place where fades start. It keeps the rule that inTransition implies a
// transitionDuration above 0, on which the divisions by that duration depend.
void Animator::BeginFade(int layerIndex, int state, float durationSeconds, float normalizedOffset) {
    ++epoch;
    Layer& l = layers[layerIndex];
    if (l.inTransition)
        l.current = l.next;
    l.next = Playback{};
    if (durationSeconds <= 0.0f) {
        // Without a duration the state is entered directly and no fade is recorded.
        l.current = Playback{state, normalizedOffset, true};
        l.inTransition = false;
        return;
    }
    l.next = Playback{state, normalizedOffset, true};
    l.inTransition = true;
    l.transitionDuration = durationSeconds;
    l.transitionElapsed = 0.0f;
}

AnimatorStateInfo Animator::Info(int layer, const Playback& p) const {
    AnimatorStateInfo info;
    const AnimatorStateData* s = State(layer, p.state);
    if (s == nullptr)
        return info;
    info.fullPathHash = s->fullPathHash;
    info.shortNameHash = s->nameHash;
    info.normalizedTime = p.normalizedTime;
    info.length = StateLength(layer, p.state);
    info.speed = s->speed;
    info.loop = s->loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return layer >= 0 && layer < layerCount() ? Info(layer, layers[layer].current) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return layer >= 0 && layer < layerCount() && layers[layer].inTransition ? Info(layer, layers[layer].next)
                                                                            : AnimatorStateInfo{};
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    if (layer < 0 || layer >= layerCount() || !layers[layer].inTransition)
        return {};
    const Layer& l = layers[layer];
    // BeginFade guarantees a duration above 0 here.
    return {std::clamp(l.transitionElapsed / l.transitionDuration, 0.0f, 1.0f), l.transitionDuration};
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers[layer].inTransition;
}

// --- stepping ------------------------------------------------------------------------------------------------

void Animator::Update(float deltaTime) {
    EnsureLoaded();
    if (source == nullptr || !std::isfinite(deltaTime))
        return;
    const AnimatorController* data = Data();
    // Only the counts are compared. They must match before layers and values are indexed beside
    // the controller's data.
    if (data->layers.size() != layers.size() || data->parameters.size() != values.size())
        ResetToDefaults();
    float dt = deltaTime * speed;
    // Two finite factors can still overflow, and an infinite step would ruin every playback time.
    if (!std::isfinite(dt))
        return;
    // The layer count is read again on each pass, since an event handler may have set a controller
    // with fewer layers.
    for (int i = 0; i < layerCount(); ++i) {
        StepLayer(i, dt);
        if (IsDestroyed())
            return;
    }
    ApplyCurves();
}

// Moves one layer on. While it fades, both states advance, the outgoing one first, and no
// transitions are tested; otherwise the single state advances and its transitions are tested
// afterwards.
void Animator::StepLayer(int li, float dt) {
    uint64_t started = epoch;
    if (layers[li].inTransition) {
        // False means the animator died; a changed epoch means a handler jumped, faded or reset.
        // Either way the rest of this step would act on outdated playback.
        if (!Advance(li, layers[li].current, dt) || epoch != started)
            return;
        if (!Advance(li, layers[li].next, dt) || epoch != started)
            return;
        Layer& l = layers[li];
        // The fade runs on the animator's time, so the speeds of the two states do not stretch it.
        l.transitionElapsed += dt;
        if (l.transitionElapsed >= l.transitionDuration) {
            // The incoming state keeps the time it reached during the fade. Its fresh mark is
            // already cleared, so its start events do not fire twice.
            l.current = l.next;
            l.next = Playback{};
            l.inTransition = false;
        }
        return;
    }
    // Saved before the advance, because the exit time test needs both ends of the step.
    float previous = layers[li].current.normalizedTime;
    if (!Advance(li, layers[li].current, dt) || epoch != started)
        return;
    TryTransitions(li, previous);
}

bool Animator::Advance(int li, Playback& playback, float dt) {
    const AnimatorStateData* s = State(li, playback.state);
    if (s == nullptr)
        return true;
    const AnimationClip* clip = source->Clip(s->clip);
    float length = clip ? clip->length : 1.0f;
    float from = playback.normalizedTime;
    // Time counts in loops: from 0.9, a dt of 0.5 seconds at speed 1 on a 2 second clip leads to
    // 1.15.
    float to = from + dt * s->speed / length;
    // Time and fresh mark are stored before any event fires. A handler may replace this playback
    // or the whole layers vector, so writing through the reference afterwards could undo a jump or
    // touch freed memory.
    playback.normalizedTime = to;
    bool inclusive = playback.fresh;
    playback.fresh = false;
    // Backward steps fire nothing, and a step without movement fires only what is due at a fresh
    // start.
    if (clip == nullptr || clip->events.empty() || to < from || (to == from && !inclusive))
        return true;
    return FireEvents(*clip, from, to, inclusive, s->loop);
}

// Fires events in the range after from up to and including to; the start itself counts only for a
// fresh playback. Consecutive steps share an endpoint, so an event there fires once. Returns false
// only when the animator died; a changed epoch ends the firing with true, and StepLayer notices
// the change itself.
bool Animator::FireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart, bool loop) {
    // Without looping only pass 0 exists, so events lie behind once the clip has played through.
    long first = loop ? static_cast<long>(std::floor(from)) : 0;
    long last = loop ? static_cast<long>(std::floor(to)) : 0;
    if (last - first > MaxLoopsPerStep) {
        Engine::Log::Warning("animator on \"" + gameObject()->name() + "\": clip \"" + clip.name + "\" looped " +
                             std::to_string(last - first) + " times in one step; only the last " +
                             std::to_string(MaxLoopsPerStep) + " loops fire their events");
        // For a step from loop 0 to loop 1000 the scan starts at 744.
        first = last - MaxLoopsPerStep;
    }
    AnimationSystem& system = AnimationSystem::Of(*GetRuntime());
    uint64_t started = epoch;
    for (long k = first; k <= last; ++k) {
        for (const AnimationEvent& e : clip.events) {
            // Places the event on the playback's time line. With a 2 second looping clip and an
            // event at 0.2 seconds, a step from 0.9 to 1.15 skips 0.1 and fires at 1.1.
            float at = static_cast<float>(k) + e.time / clip.length;
            if (at > to || at < from || (at == from && !inclusiveStart))
                continue;
            if (!system.Dispatch(*this, clip, e))
                return false;
            // A handler that played another state ends this playback's events.
            if (epoch != started)
                return true;
        }
    }
    return true;
}

// All conditions must hold, so a transition without conditions passes. Triggers are only read
// here; TakeTransition clears them, so a failed transition uses none up.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values[c.parameter];
        auto type = Data()->parameters[c.parameter].type;
        // Int values are compared as floats, since the threshold serves both types. Bools and
        // triggers are tested through v.b instead.
        float number = type == AnimatorControllerParameterType::Int ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                holds = v.b;
                break;
            case AnimatorConditionMode::IfNot:
                holds = !v.b;
                break;
            case AnimatorConditionMode::Greater:
                holds = number > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                holds = number < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                holds = number == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                holds = number != c.threshold;
                break;
        }
        if (!holds)
            return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t, bool loop, float previous, float now) const {
    if (!t.hasExitTime)
        return true;
    if (loop && t.exitTime < 1.0f) {
        // Some k + exitTime lies in (previous, now].
        float k = std::floor(now - t.exitTime);
        return k + t.exitTime > previous && k + t.exitTime <= now;
    }
    // On a state that does not loop, or with an exit time of 1 or more, the test stays true once
    // passed, so the transition can be taken later when its conditions hold.
    return now >= t.exitTime;
}

// Takes the first transition that is due, in list order, with the any-state ones before those of
// the current state. At most one starts per call.
bool Animator::TryTransitions(int li, float previous) {
    const AnimatorLayerData& data = Data()->layers[li];
    const Layer& l = layers[li];
    const AnimatorStateData* s = State(li, l.current.state);
    bool loop = s != nullptr && s->loop;
    float now = l.current.normalizedTime;
    for (const AnimatorTransition& t : data.anyStateTransitions) {
        if (!t.canTransitionToSelf && t.destination == l.current.state)
            continue;
        if (ExitTimeReached(t, loop, previous, now) && ConditionsHold(t)) {
            TakeTransition(li, t);
            return true;
        }
    }
    // A layer without a current state can still be left through an any-state transition, so this
    // test comes after that loop.
    if (s == nullptr)
        return false;
    for (const AnimatorTransition& t : s->transitions) {
        if (ExitTimeReached(t, loop, previous, now) && ConditionsHold(t)) {
            TakeTransition(li, t);
            return true;
        }
    }
    return false;
}

void Animator::TakeTransition(int li, const AnimatorTransition& t) {
    const AnimatorController* data = Data();
    // Clears the triggers this transition tested; other pending triggers stay set.
    for (const AnimatorCondition& c : t.conditions)
        if (data->parameters[c.parameter].type == AnimatorControllerParameterType::Trigger)
            values[c.parameter].b = false;
    // Exit is a marker, not a state index, so it is replaced by the layer's default state before
    // the fade begins.
    int destination = t.destination == AnimatorTransition::Exit ? data->layers[li].defaultState : t.destination;
    int from = layers[li].current.state;
    float seconds = t.duration;
    if (!t.hasFixedDuration) {
        const AnimatorStateData* s = State(li, from);
        float length = StateLength(li, from);
        // The same conversion as in CrossFade: a duration of 0.25 on a 2 second clip at speed 0.5
        // fades for 1 second.
        seconds = t.duration * (s && s->speed != 0.0f ? length / std::fabs(s->speed) : length);
    }
    BeginFade(li, destination, seconds, t.offset);
}

// --- curves --------------------------------------------------------------------------------------------------

void Animator::ApplyCurves() {
    for (int li = 0; li < layerCount(); ++li) {
        const Layer& l = layers[li];
        const AnimatorStateData* cs = State(li, l.current.state);
        const AnimationClip* current = cs ? source->Clip(cs->clip) : nullptr;
        const AnimatorStateData* ns = l.inTransition ? State(li, l.next.state) : nullptr;
        const AnimationClip* next = ns ? source->Clip(ns->clip) : nullptr;
        bool currentCurves = current != nullptr && !current->curves.empty();
        bool nextCurves = next != nullptr && !next->curves.empty();
        if (!currentCurves && !nextCurves)
            continue;
        // The weight is the progress of the fade towards the next state; without a fade it is 0.
        float weight = l.inTransition ? std::clamp(l.transitionElapsed / l.transitionDuration, 0.0f, 1.0f) : 0.0f;
        // Either clip may be null here, as one clip with curves is enough to get this far.
        CurveSample a{current, cs ? cs->loop : false, l.current.normalizedTime};
        CurveSample b{next, ns ? ns->loop : false, l.next.normalizedTime};
        ApplyClipCurves(*gameObject(), bindings, a, b, weight);
        // Checked after each layer's writes, so a destroyed animator does not go on to the next
        // layer.
        if (IsDestroyed())
            return;
    }
}

}  // namespace Korvel::Platform::Animation
