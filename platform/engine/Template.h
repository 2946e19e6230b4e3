#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace Korvel::Engine {

class FieldVisitor;
class Component;

// The data of scenes and templates (prefabs), as stored under data/:
//   object:    {"name", "tag", "layer" (name or number), "active", "position" [x,y,z], "rotation" (Euler degrees
//               [x,y,z]), "scale", "components": [component], "children": [object]}
//   component: {"type": "Full.Type.Name", "enabled": true, "fields": {name: value}}
//   reference fields hold a path: from the scene root in scenes ("Root/Child"), from the template root in
//   templates ("" is the root itself, "Child/Leaf" below it); null is no reference.
struct ComponentData {
    std::string type;
    bool enabled = true;
    nlohmann::json fields = nlohmann::json::object();
};

struct ObjectData {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    std::string layerName;  // resolved against the runtime's layer table when set
    bool active = true;
    Vector3 position{0, 0, 0};
    Quaternion rotation{0, 0, 0, 1};
    Vector3 scale{1, 1, 1};
    std::vector<ComponentData> components;
    std::vector<ObjectData> children;

    // A descendant by a '/'-separated path of names ("" is this object).
    const ObjectData* Find(std::string_view path) const;
};

// Parses one object; on failure returns false and says where in `error`.
bool ParseObjectData(const nlohmann::json& json, ObjectData& out, std::string& error, int depth = 0);
nlohmann::json ObjectDataToJson(const ObjectData& data);

// A parsed template. Its components and transforms can be read without instancing it.
class Template {
public:
    static std::shared_ptr<const Template> Parse(std::string_view text, std::string address, std::string& error);
    static std::shared_ptr<const Template> FromData(ObjectData root, std::string address);

    const std::string& Address() const { return address; }
    const ObjectData& Root() const { return root; }

    // The first component of that type on the object at `path` ("" is the root), or nullptr.
    const ComponentData* FindComponent(std::string_view type, std::string_view path = "") const;
    // Reads the stored value fields of a component into a detached instance (references are left alone).
    bool ReadComponent(Component& into, std::string_view type, std::string_view path = "") const;

private:
    std::string address;
    ObjectData root;
};

// Applies stored value fields to a component: absent fields keep their values, unknown ones are ignored, a value
// of the wrong shape is logged (naming `where`) and skipped.
void ReadValueFields(Component& component, const nlohmann::json& fields, std::string_view where);

struct SceneData {
    std::string name;
    std::vector<ObjectData> roots;
    static bool Parse(std::string_view text, SceneData& out, std::string& error);
};

}  // namespace Korvel::Engine
