/*
 * Turns a clip's JSON form into an AnimationClip, from a file through Load or from data already
 * parsed through FromJson. Problems with the length or loop flag refuse the clip, whereas events
 * and curves are read one by one, each in its own try block, so a bad entry costs only itself.
 * Events are sorted once all are in, which gives playback its time order. Curve keys are left to
 * AnimationCurve::FromJson, whose exceptions are caught here.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"

namespace Korvel::Platform::Animation {

namespace {
std::string Where(std::string_view source, std::string_view clip) {
    return std::string(source) + ": clip \"" + std::string(clip) + "\"";
}
}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& data, std::string_view source,
                                                       std::string_view fallbackName) {
    if (!data.is_object()) {
        Engine::Log::Error(std::string(source) + ": clip \"" + std::string(fallbackName) +
                           "\" is not an object; skipped");
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = data.value("name", std::string(fallbackName));
    // Built after the name is settled, so later messages carry the clip's own name rather than the
    // fallback.
    std::string where = Where(source, clip->name);
    try {
        const auto length = data.find("length");
        if (length == data.end() || !length->is_number()) {
            Engine::Log::Error(where + " has no length; skipped");
            return nullptr;
        }
        clip->length = length->get<float>();
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // lengths; isfinite then rules out infinity.
        if (!(clip->length > 0.0f) || !std::isfinite(clip->length)) {
            Engine::Log::Error(where + " has length " + length->dump() + " (must be positive); skipped");
            return nullptr;
        }
        // A "loop" that is present but not a boolean throws and refuses the whole clip; a missing
        // one means false.
        clip->loop = data.value("loop", false);
    } catch (const std::exception& e) {
        Engine::Log::Error(where + " is malformed (" + e.what() + "); skipped");
        return nullptr;
    }
    // Events that are missing or not an array leave the list empty, without a message. Curves
    // below are treated alike.
    if (auto events = data.find("events"); events != data.end() && events->is_array()) {
        for (size_t i = 0; i < events->size(); ++i) {
            const auto& e = (*events)[i];
            try {
                AnimationEvent event;
                event.time = e.at("time").get<float>();
                event.functionName = e.at("function").get<std::string>();
                event.stringParameter = e.value("string", std::string());
                // Both ends count as inside: in a clip of length 2, events at 0 and 2 stay and one
                // at 2.1 is dropped.
                if (!(event.time >= 0.0f && event.time <= clip->length)) {
                    Engine::Log::Error(where + " event " + std::to_string(i) + " (\"" + event.functionName +
                                       "\") at " + std::to_string(event.time) + " s lies outside the clip; skipped");
                    continue;
                }
                if (event.functionName.empty()) {
                    Engine::Log::Error(where + " event " + std::to_string(i) + " names no method; skipped");
                    continue;
                }
                clip->events.push_back(std::move(event));
            } catch (const std::exception& ex) {
                Engine::Log::Error(where + " event " + std::to_string(i) + " is malformed (" + ex.what() +
                                   "); skipped");
            }
        }
        // The stable sort keeps events with equal times in the order the data lists them.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    if (auto curves = data.find("curves"); curves != data.end() && curves->is_array()) {
        for (size_t i = 0; i < curves->size(); ++i) {
            const auto& c = (*curves)[i];
            try {
                CurveBinding binding;
                binding.path = c.value("path", std::string());
                binding.component = c.at("component").get<std::string>();
                binding.field = c.at("field").get<std::string>();
                binding.curve = AnimationCurve::FromJson(c.at("keys"), c.value("linear", false));
                // Reached only once the path, component, field and keys have all been read, so no
                // half-filled binding enters the clip.
                clip->curves.push_back(std::move(binding));
            } catch (const std::exception& ex) {
                Engine::Log::Error(where + " curve " + std::to_string(i) + " is malformed (" + ex.what() +
                                   "); skipped");
            }
        }
    }
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Engine::Log::Error("animation clip file " + path + " cannot be read");
        return nullptr;
    }
    // The last argument turns parse exceptions off; bad JSON comes back as a discarded value
    // instead.
    nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
    if (data.is_discarded()) {
        Engine::Log::Error("animation clip file " + path + " is not valid JSON");
        return nullptr;
    }
    // No fallback name is passed, so a clip without "name" ends up with an empty one.
    return FromJson(data, path);
}

}  // namespace Korvel::Platform::Animation
