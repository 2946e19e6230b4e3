/*
 * Turns JSON text into trees of object data for templates and scenes, writes such trees back to
 * JSON, and copies stored field values into live components. Parsing checks the structure of
 * objects and components but leaves component fields as raw JSON; they are interpreted only when
 * ReadValueFields runs them through a component's own field list. Structural mistakes stop a parse
 * with an error text, whereas a bad or unknown field is only logged.
 */
#include "platform/engine/Template.h"

#include <algorithm>

#include "platform/engine/Component.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/JsonMath.h"
#include "platform/engine/Log.h"

namespace Korvel::Engine {

namespace {
constexpr int MaxDepth = 64;

// An absent or null member counts as success and leaves `out` untouched, so the caller's default
// stands. Only a value that fails to convert returns false, with the member's name in the error.
template <class T>
bool ReadOptional(const nlohmann::json& j, const char* key, T& out, std::string& error, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return true;
    try {
        out = it->get<T>();
        return true;
    } catch (const std::exception& e) {
        error = where + ": member \"" + key + "\": " + e.what();
        return false;
    }
}
}  // namespace

// Walks one child name per step and skips empty and "." parts, so "Body//Arm/" and "./Body/Arm"
// both lead to Arm under Body. An empty path yields this object itself. Among siblings of the same
// name the first wins, and the result points into this tree, so it lasts only as long as the tree
// is unchanged.
const ObjectData* ObjectData::Find(std::string_view path) const {
    const ObjectData* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        const ObjectData* next = nullptr;
        for (auto& child : current->children) {
            if (child.name == part) {
                next = &child;
                break;
            }
        }
        if (next == nullptr)
            return nullptr;
        current = next;
    }
    return current;
}

// Fills `out` as it goes, so after a failure it holds whatever was read before the error and
// should be discarded. The name is read first because the later error texts quote it.
bool ParseObjectData(const nlohmann::json& j, ObjectData& out, std::string& error, int depth) {
    // Bounds the recursion, so hostile or broken nesting ends in an error rather than an exhausted
    // stack.
    if (depth > MaxDepth) {
        error = "objects nested deeper than " + std::to_string(MaxDepth);
        return false;
    }
    if (!j.is_object()) {
        error = "an object must be a JSON object";
        return false;
    }
    std::string where = "object";
    if (!ReadOptional(j, "name", out.name, error, where))
        return false;
    where = "object '" + out.name + "'";
    if (!ReadOptional(j, "tag", out.tag, error, where))
        return false;
    if (!ReadOptional(j, "active", out.active, error, where))
        return false;
    // A name is kept as text and a number goes to a separate member: "UI" sets layerName, 31 sets
    // layer, 32 is an error. Unlike the other members, an explicit null is refused here.
    if (auto it = j.find("layer"); it != j.end()) {
        if (it->is_string()) {
            out.layerName = it->get<std::string>();
        } else if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < 32) {
            out.layer = it->get<int>();
        } else {
            error = where + ": \"layer\" must be a layer name or a number 0..31";
            return false;
        }
    }
    if (!ReadOptional(j, "position", out.position, error, where))
        return false;
    Vector3 euler(0, 0, 0);
    if (!ReadOptional(j, "rotation", euler, error, where))
        return false;
    // The data holds Euler angles but the object keeps a quaternion. A missing rotation still
    // assigns here, from zero angles.
    out.rotation = Quaternion::Euler(euler);
    if (!ReadOptional(j, "scale", out.scale, error, where))
        return false;

    if (auto it = j.find("components"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            error = where + ": \"components\" must be an array";
            return false;
        }
        for (auto& cj : *it) {
            ComponentData c;
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                error = where + ": every component needs a \"type\" string";
                return false;
            }
            c.type = cj["type"].get<std::string>();
            if (!ReadOptional(cj, "enabled", c.enabled, error, where + " component " + c.type))
                return false;
            if (auto f = cj.find("fields"); f != cj.end() && !f->is_null()) {
                if (!f->is_object()) {
                    error = where + " component " + c.type + ": \"fields\" must be an object";
                    return false;
                }
                // Copied without looking inside, since the component type that knows these fields
                // is not consulted during parsing.
                c.fields = *f;
            }
            out.components.push_back(std::move(c));
        }
    }
    if (auto it = j.find("children"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            error = where + ": \"children\" must be an array";
            return false;
        }
        for (auto& child : *it) {
            ObjectData data;
            if (!ParseObjectData(child, data, error, depth + 1))
                return false;
            out.children.push_back(std::move(data));
        }
    }
    return true;
}

// Writes the member names that ParseObjectData reads. A layer name takes precedence over the
// number, as only one of them fits in "layer".
nlohmann::json ObjectDataToJson(const ObjectData& d) {
    nlohmann::json j;
    j["name"] = d.name;
    j["tag"] = d.tag;
    if (!d.layerName.empty())
        j["layer"] = d.layerName;
    else
        j["layer"] = d.layer;
    j["active"] = d.active;
    j["position"] = d.position;
    j["rotation"] = d.rotation.EulerAngles();
    j["scale"] = d.scale;
    // Set explicitly so that an object without components is written with an empty array instead
    // of lacking the member.
    j["components"] = nlohmann::json::array();
    for (auto& c : d.components)
        j["components"].push_back({{"type", c.type}, {"enabled", c.enabled}, {"fields", c.fields}});
    j["children"] = nlohmann::json::array();
    for (auto& child : d.children)
        j["children"].push_back(ObjectDataToJson(child));
    return j;
}

std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string address, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which is tested
    // next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "template '" + address + "' is not valid JSON";
        return nullptr;
    }
    ObjectData root;
    if (!ParseObjectData(j, root, error)) {
        // Prefixes the address to the inner message, giving for example: template 'a': object
        // 'Arm': "children" must be an array.
        error = "template '" + address + "': " + error;
        return nullptr;
    }
    return FromData(std::move(root), std::move(address));
}

std::shared_ptr<const Template> Template::FromData(ObjectData root, std::string address) {
    auto t = std::make_shared<Template>();
    t->root = std::move(root);
    t->address = std::move(address);
    return t;
}

// Returns the first component of that type on the object at `path`. The pointer refers into this
// template and must not outlive it.
const ComponentData* Template::FindComponent(std::string_view type, std::string_view path) const {
    const ObjectData* object = root.Find(path);
    if (object == nullptr)
        return nullptr;
    for (auto& c : object->components)
        if (c.type == type)
            return &c;
    return nullptr;
}

// False means only that no such component was found. Fields that fail to read are logged, and the
// result is still true.
bool Template::ReadComponent(Component& into, std::string_view type, std::string_view path) const {
    const ComponentData* data = FindComponent(type, path);
    if (data == nullptr)
        return false;
    ReadValueFields(into, data->fields, address + ":" + std::string(type));
    return true;
}

namespace {
// Passed to a component's Fields, which calls back once per field it declares. It records those
// names in `seen` so that ReadValueFields can tell which JSON keys nobody claimed. It keeps a
// reference to the JSON and a view of `where`, so both must outlive it.
class ValueReader final : public FieldVisitor {
public:
    ValueReader(const nlohmann::json& fields, std::string_view where) : fields(fields), where(where) {}

protected:
    void Value(std::string_view name, const ValueField& field) override {
        seen.emplace_back(name);
        auto it = fields.find(name);
        if (it == fields.end())
            return;
        try {
            // Caught per field, so one bad value does not stop the fields after it.
            field.read(*it);
        } catch (const std::exception& e) {
            Log::Error("Field '" + std::string(name) + "' of " + std::string(where) + " kept its value: " + e.what());
        }
    }
    // References are not resolved here, but the name is recorded so that its key is not reported
    // as unknown.
    void Reference(std::string_view name, const ReferenceField&) override { seen.emplace_back(name); }

public:
    std::vector<std::string> seen;

private:
    const nlohmann::json& fields;
    std::string_view where;
};
}  // namespace

void ReadValueFields(Component& component, const nlohmann::json& fields, std::string_view where) {
    if (!fields.is_object())
        return;
    ValueReader reader(fields, where);
    component.Fields(reader);
    if (!component.ReportsUnknownFields())
        return;
    // Runs after the visit because `seen` is complete only then. With fields "speed" and "sped"
    // and a component declaring only "speed", "sped" is logged.
    for (auto& [name, value] : fields.items())
        if (std::find(reader.seen.begin(), reader.seen.end(), name) == reader.seen.end())
            Log::Error("Unknown field '" + name + "' of " + std::string(where) + " ignored");
}

// A scene without "objects" is valid and adds no roots, and a name that is not a string is
// ignored. Roots are appended to `out`, so pass a fresh one; after an error it still holds the
// roots parsed before the bad one.
bool SceneData::Parse(std::string_view text, SceneData& out, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "a scene must be a JSON object";
        return false;
    }
    if (auto it = j.find("name"); it != j.end() && it->is_string())
        out.name = it->get<std::string>();
    auto objects = j.find("objects");
    if (objects == j.end() || objects->is_null())
        return true;
    if (!objects->is_array()) {
        error = "scene '" + out.name + "': \"objects\" must be an array";
        return false;
    }
    for (auto& oj : *objects) {
        ObjectData data;
        if (!ParseObjectData(oj, data, error)) {
            error = "scene '" + out.name + "': " + error;
            return false;
        }
        out.roots.push_back(std::move(data));
    }
    return true;
}

}  // namespace Korvel::Engine
