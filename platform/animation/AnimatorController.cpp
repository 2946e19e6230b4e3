/*
 * Turns the JSON form of an animator controller into index-based tables and looks entries up in
 * them by name or hash. Load parses a file and passes the data to FromJson, which runs one Reader
 * over parameters, clips and layers in that order, because conditions are resolved against
 * parameters and states against clips. Names become vector indices along the way, so entries of a
 * loaded controller must not be removed or reordered. The lookups are linear scans that return the
 * first match, which is why the Reader refuses duplicates as it goes.
 */
#include "platform/animation/AnimatorController.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"

namespace Korvel::Platform::Animation {

// Works in uint32_t because unsigned multiplication wraps modulo 2^32, which the hash relies on;
// the signed reading is taken once at the end. For "a" the loop runs once and gives 0xE40C292C,
// returned as -468965076.
int32_t StringToHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    // Reading the bytes as unsigned matters for non-ASCII names: a signed char of 0x80 or above
    // would sign-extend and flip the upper 24 bits in the XOR.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
}

// Goes through the virtual Clip() instead of reading the vector, so a subclass that swaps clips
// returns its replacements. The result has one entry per clip of the underlying controller, in
// index order, and holds nullptr where Clip() gives none. The pointers are borrowed, not owned.
std::vector<const AnimationClip*> RuntimeAnimatorController::animationClips() const {
    std::vector<const AnimationClip*> out;
    const auto& source = controller();
    for (size_t i = 0; i < source.clips.size(); ++i)
        out.push_back(Clip(static_cast<int>(i)));
    return out;
}

// Accepts any index, including the -1 of a state without a clip, so callers need no range check of
// their own.
const AnimationClip* AnimatorController::Clip(int index) const {
    return index >= 0 && index < static_cast<int>(clips.size()) ? clips[index].get() : nullptr;
}

int AnimatorController::FindParameter(int32_t nameHash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == nameHash)
            return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindClip(std::string_view clipName) const {
    for (size_t i = 0; i < clipNames.size(); ++i)
        if (clipNames[i] == clipName)
            return static_cast<int>(i);
    return -1;
}

// The layer is checked here, but the hash may be of either form: "Idle" and "Base Layer.Idle" both
// lead to the same state of a layer named "Base Layer". When several states match, the lowest
// index wins.
int AnimatorController::FindState(int layer, int32_t hash) const {
    if (layer < 0 || layer >= static_cast<int>(layers.size()))
        return -1;
    const auto& states = layers[layer].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash || states[i].fullPathHash == hash)
            return static_cast<int>(i);
    return -1;
}

namespace {

using Json = nlohmann::json;

// Fills the controller in place while FromJson runs. It keeps references to the controller and the
// directory string, so both must outlive it, and its three public passes depend on what earlier
// ones stored.
class Reader {
public:
    Reader(AnimatorController& c, const std::string& clipDirectory) : c(c), clipDirectory(clipDirectory) {}

    // Appends "; skipped", so messages about an entry that is kept in reduced form go to the log
    // directly instead.
    void Error(const std::string& entry, const std::string& what) {
        Engine::Log::Error(c.source + ": " + entry + " " + what + "; skipped");
    }

    void Parameters(const Json& list) {
        if (!list.is_array())
            return;
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& p = list[i];
            // Declared outside the try block so the handler can use it: it starts as the position
            // and becomes the name once that has been read, giving the log the best label known at
            // the time of failure.
            std::string entry = "parameter " + std::to_string(i);
            try {
                AnimatorControllerParameter param;
                param.name = p.at("name").get<std::string>();
                entry = "parameter \"" + param.name + "\"";
                param.nameHash = StringToHash(param.name);
                // A missing type means float. The default is then read as the matching C++ type,
                // and a value that cannot convert, such as a string for a float, throws and drops
                // this parameter alone.
                std::string type = p.value("type", std::string("float"));
                if (type == "float") {
                    param.type = AnimatorControllerParameterType::Float;
                    param.defaultFloat = p.value("default", 0.0f);
                } else if (type == "int") {
                    param.type = AnimatorControllerParameterType::Int;
                    param.defaultInt = p.value("default", 0);
                } else if (type == "bool") {
                    param.type = AnimatorControllerParameterType::Bool;
                    param.defaultBool = p.value("default", false);
                } else if (type == "trigger") {
                    // A trigger takes no default; a "default" key in its data is not read.
                    param.type = AnimatorControllerParameterType::Trigger;
                } else {
                    Error(entry, "has unknown type \"" + type + "\"");
                    continue;
                }
                // Uniqueness is judged by hash because FindParameter sees nothing else. The first
                // declaration stays, and the later one is dropped before it can take an index.
                if (c.FindParameter(param.nameHash) >= 0) {
                    Error(entry, "is declared twice");
                    continue;
                }
                c.parameters.push_back(std::move(param));
            } catch (const std::exception& e) {
                Error(entry, std::string("is malformed (") + e.what() + ")");
            }
        }
    }

    void Clips(const Json& map) {
        if (!map.is_object())
            return;
        for (auto it = map.begin(); it != map.end(); ++it) {
            std::string entry = "clip \"" + it.key() + "\"";
            if (c.FindClip(it.key()) >= 0) {
                Error(entry, "is listed twice");
                continue;
            }
            // Stays null on each failure path below, and the null is stored as the mark of a clip
            // that did not load.
            std::shared_ptr<AnimationClip> clip;
            if (it->is_string()) {
                std::string path = clipDirectory + "/" + it->get<std::string>();
                std::ifstream in(path);
                if (!in) {
                    Error(entry, "names missing file " + it->get<std::string>());
                } else {
                    // With exceptions turned off, a syntax error comes back as a discarded value,
                    // so it is tested for instead of caught.
                    Json data = Json::parse(in, nullptr, false);
                    if (data.is_discarded())
                        Error(entry, "file " + it->get<std::string>() + " is not valid JSON");
                    else
                        clip = AnimationClip::FromJson(data, path, it.key());
                }
            } else {
                // A clip written inline has no file of its own, so the controller's source is
                // passed where the file path would go.
                clip = AnimationClip::FromJson(*it, c.source, it.key());
            }
            if (clip)
                clip->name = it.key();
            // Kept by name even when refused, so states naming it report the clip rather than an unknown name.
            c.clipNames.push_back(it.key());
            // Pushed in step with clipNames, null or not, so that one index serves both vectors;
            // skipping either push would shift every later clip against its name.
            c.clips.push_back(std::move(clip));
        }
    }

    // States first (every transition may name any state of its layer), then their transitions.
    void Layers(const Json& list) {
        if (!list.is_array())
            return;
        for (size_t li = 0; li < list.size(); ++li) {
            const Json& l = list[li];
            if (!l.is_object()) {
                Error("layer " + std::to_string(li), "is not an object");
                continue;
            }
            AnimatorLayerData layer;
            // Defaults depend on the position in the list: the first layer is "Base Layer" at
            // weight 1, the next "Layer 1" at weight 0. The name has to be settled before the
            // states are read, because it goes into their full path hashes.
            layer.name = l.value("name", li == 0 ? std::string("Base Layer") : "Layer " + std::to_string(li));
            layer.defaultWeight = l.value("weight", li == 0 ? 1.0f : 0.0f);
            std::string layerEntry = "layer \"" + layer.name + "\"";
            // Runs parallel to layer.states and points at the JSON each accepted state came from.
            // If the second of three states is refused, layer.states[1] comes from JSON entry 2,
            // so the raw position could not be used to find its transitions.
            std::vector<const Json*> stateData;
            if (auto states = l.find("states"); states != l.end() && states->is_array()) {
                for (size_t si = 0; si < states->size(); ++si) {
                    const Json& s = (*states)[si];
                    std::string entry = layerEntry + " state " + std::to_string(si);
                    try {
                        AnimatorStateData state;
                        state.name = s.at("name").get<std::string>();
                        entry = layerEntry + " state \"" + state.name + "\"";
                        state.nameHash = StringToHash(state.name);
                        state.fullPathHash = StringToHash(layer.name + "." + state.name);
                        bool duplicate = false;
                        // Compares short name hashes within this layer only; the same state name
                        // may occur in another layer, where the full path hash differs.
                        for (const auto& other : layer.states)
                            duplicate = duplicate || other.nameHash == state.nameHash;
                        if (duplicate) {
                            Error(entry, "is declared twice");
                            continue;
                        }
                        state.speed = s.value("speed", 1.0f);
                        // Catches a number that JSON can hold as a double but a float cannot, such
                        // as 1e300 turning into infinity.
                        if (!std::isfinite(state.speed)) {
                            Error(entry, "has a speed that is not a number");
                            continue;
                        }
                        // An absent or null clip is a legitimate empty state and logs nothing. An
                        // unknown or unloaded clip is logged, yet the state is kept, since
                        // dropping it would also break the transitions that lead to it.
                        if (auto clipName = s.find("clip"); clipName != s.end() && !clipName->is_null()) {
                            std::string name = clipName->get<std::string>();
                            state.clip = c.FindClip(name);
                            if (state.clip < 0)
                                Engine::Log::Error(c.source + ": " + entry + " names unknown clip \"" + name +
                                                   "\"; it plays no clip");
                            else if (c.clips[state.clip] == nullptr)
                                Engine::Log::Error(c.source + ": " + entry + " names clip \"" + name +
                                                   "\", which did not load; it plays no clip");
                        }
                        // Gives nullptr for index -1 and for a clip that failed to load, so in
                        // both cases the loop default below is false; otherwise the state inherits
                        // the clip's own setting unless its data overrides it.
                        const AnimationClip* clip = c.Clip(state.clip);
                        state.loop = s.value("loop", clip != nullptr && clip->loop);
                        layer.states.push_back(std::move(state));
                        // Reached only after the state has been stored, which keeps the two
                        // vectors equal in length even when a malformed entry throws halfway.
                        stateData.push_back(&s);
                    } catch (const std::exception& e) {
                        Error(entry, std::string("is malformed (") + e.what() + ")");
                    }
                }
            }
            if (auto def = l.find("default_state"); def != l.end() && def->is_string()) {
                int index = FindState(layer, def->get<std::string>());
                if (index < 0)
                    Error(layerEntry + " default state \"" + def->get<std::string>() + "\"",
                          "names no state; the first state is the default");
                layer.defaultState = index < 0 ? 0 : index;
            }
            // Destinations are stored as indices, so this pass waits until layer.states has its
            // final order and size.
            for (size_t si = 0; si < layer.states.size(); ++si) {
                std::string entry = layerEntry + " state \"" + layer.states[si].name + "\"";
                if (auto t = stateData[si]->find("transitions"); t != stateData[si]->end())
                    layer.states[si].transitions = Transitions(layer, *t, entry);
            }
            if (auto any = l.find("any_state_transitions"); any != l.end())
                layer.anyStateTransitions = Transitions(layer, *any, layerEntry + " any state");
            c.layers.push_back(std::move(layer));
        }
    }

private:
    // Searches the layer still being built, which is not in the controller yet, so the public
    // FindState cannot reach it. It compares the names themselves, not their hashes.
    static int FindState(const AnimatorLayerData& layer, const std::string& name) {
        for (size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Builds the transitions of one state or of the any-state list, resolving state and parameter
    // names to indices. A refused transition leaves no gap, so the result keeps the data's order
    // but not necessarily its positions. A list that is not an array gives an empty result.
    std::vector<AnimatorTransition> Transitions(const AnimatorLayerData& layer, const Json& list,
                                                const std::string& owner) {
        std::vector<AnimatorTransition> out;
        if (!list.is_array())
            return out;
        for (size_t ti = 0; ti < list.size(); ++ti) {
            const Json& t = list[ti];
            std::string entry = owner + " transition " + std::to_string(ti);
            try {
                AnimatorTransition tr;
                std::string to = t.at("to").get<std::string>();
                entry += " (to \"" + to + "\")";
                // Tested before the state names, so the word "exit" is reserved as a destination.
                if (to == "exit") {
                    tr.destination = AnimatorTransition::Exit;
                } else {
                    tr.destination = FindState(layer, to);
                    // AnimatorTransition::Exit is also -1, so this check has to stay inside the
                    // branch for named states; applied to both, it would refuse every exit.
                    if (tr.destination < 0) {
                        Error(entry, "names unknown state \"" + to + "\"");
                        continue;
                    }
                }
                tr.hasExitTime = t.value("has_exit_time", false);
                tr.exitTime = t.value("exit_time", 1.0f);
                tr.hasFixedDuration = t.value("fixed_duration", true);
                tr.duration = t.value("duration", 0.0f);
                tr.offset = t.value("offset", 0.0f);
                tr.canTransitionToSelf = t.value("can_transition_to_self", true);
                // An exit time or offset may be negative here, but a duration may not, and none of
                // the three may be infinite or NaN.
                if (!std::isfinite(tr.exitTime) || !std::isfinite(tr.duration) || !std::isfinite(tr.offset) ||
                    tr.duration < 0.0f) {
                    Error(entry, "has an exit time, duration or offset out of range");
                    continue;
                }
                // One bad condition drops the whole transition. Keeping the remaining conditions
                // would let it fire in situations the data meant to exclude.
                bool ok = true;
                if (auto conds = t.find("conditions"); conds != t.end() && conds->is_array()) {
                    for (const Json& cd : *conds) {
                        std::string param = cd.at("parameter").get<std::string>();
                        int index = c.FindParameter(StringToHash(param));
                        if (index < 0) {
                            Error(entry, "names unknown parameter \"" + param + "\"");
                            ok = false;
                            break;
                        }
                        AnimatorCondition condition;
                        condition.parameter = index;
                        condition.threshold = cd.value("threshold", 0.0f);
                        auto type = c.parameters[index].type;
                        // Bools and triggers take "if" and "if_not", numbers take the four
                        // comparisons. This flag also picks the default mode: "if" for the former,
                        // "greater" for the latter.
                        bool flag = type == AnimatorControllerParameterType::Bool ||
                                    type == AnimatorControllerParameterType::Trigger;
                        std::string mode = cd.value("mode", std::string(flag ? "if" : "greater"));
                        if (mode == "if")
                            condition.mode = AnimatorConditionMode::If;
                        else if (mode == "if_not")
                            condition.mode = AnimatorConditionMode::IfNot;
                        else if (mode == "greater")
                            condition.mode = AnimatorConditionMode::Greater;
                        else if (mode == "less")
                            condition.mode = AnimatorConditionMode::Less;
                        else if (mode == "equals")
                            condition.mode = AnimatorConditionMode::Equals;
                        else if (mode == "not_equal")
                            condition.mode = AnimatorConditionMode::NotEqual;
                        else
                            mode.clear();
                        // Both sides must agree: "greater" on a bool compares true with false and
                        // is refused. The empty check is needed as well, because an unrecognised
                        // mode leaves condition.mode at its initial If, which would pass for a
                        // bool.
                        bool fits = !mode.empty() && (flag == (condition.mode == AnimatorConditionMode::If ||
                                                               condition.mode == AnimatorConditionMode::IfNot));
                        if (!fits) {
                            // Read from the data again because an unrecognised mode has been
                            // cleared by now.
                            Error(entry, "has condition mode \"" + cd.value("mode", std::string()) +
                                             "\" that does not fit parameter \"" + param + "\"");
                            ok = false;
                            break;
                        }
                        tr.conditions.push_back(condition);
                    }
                }
                // With no condition to fail and no time to wait for, such a transition would hold
                // at once, so it is refused. The ok test avoids a second message for one already
                // reported.
                if (ok && tr.conditions.empty() && !tr.hasExitTime) {
                    Error(entry, "has neither conditions nor an exit time");
                    ok = false;
                }
                if (ok)
                    out.push_back(std::move(tr));
            } catch (const std::exception& e) {
                Error(entry, std::string("is malformed (") + e.what() + ")");
            }
        }
        return out;
    }

    AnimatorController& c;
    const std::string& clipDirectory;
};

}  // namespace

// Takes the source by value and moves it in first, since every later message quotes it. Data that
// is not an object still yields a controller, just an empty one; a missing section leaves its
// table empty.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& data, std::string source,
                                                                 const std::string& clipDirectory) {
    auto c = std::make_shared<AnimatorController>();
    c->source = std::move(source);
    if (!data.is_object()) {
        Engine::Log::Error(c->source + ": an animator controller must be an object; nothing loaded");
        return c;
    }
    c->name = data.value("name", std::string());
    Reader reader(*c, clipDirectory);
    if (auto p = data.find("parameters"); p != data.end())
        reader.Parameters(*p);
    if (auto clips = data.find("clips"); clips != data.end())
        reader.Clips(*clips);
    if (auto layers = data.find("layers"); layers != data.end())
        reader.Layers(*layers);
    return c;
}

// Differs from FromJson in that an unreadable or unparsable file gives nullptr, so callers must
// check the result.
std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Engine::Log::Error("animator controller file " + path + " cannot be read");
        return nullptr;
    }
    nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
    if (data.is_discarded()) {
        Engine::Log::Error("animator controller file " + path + " is not valid JSON");
        return nullptr;
    }
    // "anim/hero/main.json" gives "anim/hero", and a bare "main.json" gives ".", so joining with
    // "/" and a clip's file name works for both.
    auto slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return FromJson(data, path, directory);
}

}  // namespace Korvel::Platform::Animation
