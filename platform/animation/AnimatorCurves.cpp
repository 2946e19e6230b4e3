/*
 * Samples the curves of one or two animation clips and writes the values into a game object's
 * hierarchy. ApplyClipCurves evaluates and mixes the curves, then hands each value to
 * WriteCurveValue, which finds the target through Resolve and writes an active flag, a transform
 * axis or a component field. The caller's cache is keyed by the address of each CurveBinding, so
 * it belongs to one root, and the bindings must stay in place while it is used.
 */
#include "platform/animation/AnimatorCurves.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"

namespace Korvel::Platform::Animation {

namespace {

// Pairs curves of two different clips, whose bindings are separate objects and cannot be matched
// by address as the cache does.
bool SameField(const CurveBinding& a, const CurveBinding& b) {
    return a.path == b.path && a.component == b.component && a.field == b.field;
}

// The value of `json` with `value` put in, keeping the shape the field has (bool, integer, float, or a member of
// a vector written as an object or an array).
nlohmann::json Blend(nlohmann::json current, const std::string& member, float value) {
    // With a member, the call descends one level and repeats on that element with no member, so
    // the leaf rules below also apply inside vectors. A member that does not fit the shape leaves
    // the value unchanged.
    if (!member.empty()) {
        if (current.is_object()) {
            current[member] = Blend(current.value(member, nlohmann::json(0.0f)), {}, value);
            return current;
        }
        if (current.is_array()) {
            static const char* axes = "xyzw";
            // The position in "xyzw" is the array index: "z" gives 2, which is in range for three
            // elements but ignored for two.
            size_t i = member.size() == 1 ? std::string_view(axes).find(member[0]) : std::string::npos;
            if (i != std::string::npos && i < current.size())
                current[i] = Blend(current[i], {}, value);
            return current;
        }
        return current;
    }
    if (current.is_boolean())
        return value > 0.5f;
    // Rounds to nearest with halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, where a
    // plain cast would truncate.
    if (current.is_number_integer())
        return static_cast<int64_t>(std::lround(value));
    return value;
}

// Visits a component's fields and changes the first one with the wanted name, by taking its
// current JSON, putting the value in and reading it back. The flag reports that the field was
// found and read back, even if the member did not fit and nothing changed.
class FieldWriter final : public Engine::FieldVisitor {
public:
    FieldWriter(std::string_view field, std::string_view member, float value)
        : field(field), member(member), value(value) {}
    bool written = false;

protected:
    void Value(std::string_view name, const ValueField& f) override {
        if (written || name != field)
            return;
        f.read(Blend(f.write(), member, value));
        written = true;
    }
    // A curve yields a float, which cannot name an object, so references are passed over.
    void Reference(std::string_view, const ReferenceField&) override {}

private:
    std::string_view field;
    std::string member;
    float value;
};

// Reads the whole vector, replaces one axis and sets it back, so the other axes keep their current
// values. A field without an x, y or z member is refused.
bool WriteTransform(Engine::Transform& t, std::string_view field, std::string_view member, float value) {
    int axis = member == "x" ? 0 : member == "y" ? 1 : member == "z" ? 2 : -1;
    if (axis < 0)
        return false;
    if (field == "localPosition") {
        Engine::Vector3 v = t.localPosition();
        v[axis] = value;
        t.SetLocalPosition(v);
    } else if (field == "localScale") {
        Engine::Vector3 v = t.localScale();
        v[axis] = value;
        t.SetLocalScale(v);
    } else if (field == "localEulerAngles") {
        Engine::Vector3 v = t.localEulerAngles();
        v[axis] = value;
        t.SetLocalEulerAngles(v);
    } else {
        return false;
    }
    return true;
}

// Clips name a component by its registered name or by its last part ("RectTransform"), as the editor shows it.
bool NamesType(std::string_view typeName, std::string_view name) {
    if (typeName == name)
        return true;
    // The short form must follow a dot: "RectTransform" matches "UI.RectTransform" but not
    // "UI.MyRectTransform". Names that contain a dot have to match in full.
    return name.find('.') == std::string_view::npos && typeName.size() > name.size() &&
           typeName.substr(typeName.size() - name.size()) == name &&
           typeName[typeName.size() - name.size() - 1] == '.';
}

// Failed lookups are cached too, so the warning appears once per binding instead of at each write.
// The returned reference points into the vector and is invalid after the next binding is added.
CurveTarget& Resolve(Engine::GameObject& root, std::vector<CurveTarget>& cache, const CurveBinding& binding) {
    for (CurveTarget& t : cache)
        if (t.binding == &binding)
            return t;
    CurveTarget target;
    target.binding = &binding;
    Engine::Transform* at = binding.path.empty() ? &root.transform() : root.transform().Find(binding.path);
    if (at != nullptr) {
        target.object.Reset(at->gameObject());
        if (binding.component == "GameObject" || binding.component == "Transform") {
            target.found = true;
        } else {
            for (const auto& c : at->gameObject()->AllComponents())
                if (c && !c->IsDestroyed() && NamesType(c->TypeName(), binding.component)) {
                    target.component.Reset(c.get());
                    target.found = true;
                    break;
                }
        }
    }
    if (!target.found)
        Engine::Log::Warning("animation curve on \"" + root.name() + "\": no " + binding.component + " at path \"" +
                             binding.path + "\" for field " + binding.field);
    cache.push_back(std::move(target));
    return cache.back();
}

}  // namespace

float CurveSample::Seconds() const {
    if (clip == nullptr)
        return 0.0f;
    // A looping time of 2.25 on a 2 s clip gives 0.25 and so 0.5 s, and -0.25 wraps to 0.75.
    // Without looping, times outside 0 to 1 hold the first or last moment.
    float t = loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0f, 1.0f);
    return t * clip->length;
}

bool WriteCurveValue(Engine::GameObject& root, std::vector<CurveTarget>& cache, const CurveBinding& binding,
                     float value) {
    CurveTarget& target = Resolve(root, cache, binding);
    Engine::GameObject* object = target.object.Get();
    // The cached object is fetched anew for each write and may be gone by then; a NaN or infinite
    // value is stopped before it reaches a field.
    if (!target.found || object == nullptr || !std::isfinite(value))
        return false;
    std::string_view field = binding.field;
    std::string_view member;
    // Splits at the first dot, so "localPosition.x" becomes field "localPosition" and member "x";
    // without a dot the member stays empty.
    if (auto dot = field.find('.'); dot != std::string_view::npos) {
        member = field.substr(dot + 1);
        field = field.substr(0, dot);
    }
    if (binding.component == "GameObject") {
        if (field != "active" && field != "m_IsActive")
            return false;
        object->SetActive(value > 0.5f);
        return true;
    }
    if (binding.component == "Transform")
        return WriteTransform(object->transform(), field, member, value);
    Engine::Component* component = target.component.Get();
    if (component == nullptr)
        return false;
    FieldWriter writer(field, member, value);
    try {
        component->Fields(writer);
    } catch (const std::exception& e) {
        Engine::Log::Warning("animation curve on \"" + root.name() + "\": field " + binding.field + " of " +
                             binding.component + " refused a value: " + e.what());
        // Retires this binding in the cache, so later writes return early and the same refusal is
        // not logged again.
        target.found = false;
        return false;
    }
    return writer.written;
}

void ApplyClipCurves(Engine::GameObject& root, std::vector<CurveTarget>& cache, const CurveSample& from,
                     const CurveSample& to, float weight) {
    // A write may end with the root destroyed, so this is asked after each one, before the root is
    // touched again.
    auto alive = [&root] { return !root.IsDestroyed(); };
    if (from.clip != nullptr) {
        float t = from.Seconds();
        for (const CurveBinding& b : from.clip->curves) {
            float v = b.curve.Evaluate(t);
            if (to.clip != nullptr && weight > 0.0f) {
                for (const CurveBinding& other : to.clip->curves)
                    if (SameField(b, other)) {
                        // Linear mix: 2 in the old clip and 6 in the new one at weight 0.25 give
                        // 3. A field found in just one of the clips is written at full strength,
                        // whatever the weight.
                        v = v + (other.curve.Evaluate(to.Seconds()) - v) * weight;
                        break;
                    }
            }
            WriteCurveValue(root, cache, b, v);
            if (!alive())
                return;
        }
    }
    if (to.clip != nullptr) {
        float t = to.Seconds();
        for (const CurveBinding& b : to.clip->curves) {
            bool shared = false;
            if (from.clip != nullptr)
                for (const CurveBinding& other : from.clip->curves)
                    shared = shared || SameField(b, other);
            // The first loop has already written the mixed value; writing here again would replace
            // it with the unmixed one.
            if (shared)
                continue;
            WriteCurveValue(root, cache, b, b.curve.Evaluate(t));
            if (!alive())
                return;
        }
    }
}

}  // namespace Korvel::Platform::Animation
