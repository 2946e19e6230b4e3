/*
 * Registers the two avatar components with the engine, binds their stored fields, and lets a
 * skeleton hang extra parts on its joints. The part map arrives as JSON through Fields, Awake
 * resolves it into live joints, and FindJoint answers from that list, so extras find a joint only
 * once the map is resolved. SetAdditionalParts then removes the previous extras, poses each new
 * one under its joint and remembers it for the next removal.
 */
#include "game/core/utilities/TransformExtension.h"
#include "game/players/avatar/AvatarAdditionalPart.h"
#include "game/players/avatar/AvatarSkeleton.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/JsonMath.h"
#include "platform/engine/Log.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Avatar::AvatarAdditionalPart,
                            "Korvel.Hushling.Avatar.AvatarAdditionalPart")
HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Avatar::AvatarSkeleton, "Korvel.Hushling.Avatar.AvatarSkeleton")

namespace Korvel::Hushling::Avatar {

void AvatarAdditionalPart::Fields(Engine::FieldVisitor& v) {
    // The typed value wins when it names a part type. Otherwise the text read earlier is kept, so
    // writing the fields back does not blank a name that is not recognised.
    partTypeValue = partType.ToEnum() != nullptr ? std::string(partType.ToEnum()->Value()) : partTypeValue;
    v("partType", partTypeValue);
    partType =
        AvatarPartType::Serializable(partTypeValue.empty() ? std::nullopt : std::optional<std::string>(partTypeValue));
    v("overridePosition", overridePosition);
    v("position", position);
    v("overrideRotation", overrideRotation);
    v("rotation", rotation);
    v("overrideScale", overrideScale);
    v("scale", scale);
}

void AvatarSkeleton::Fields(Engine::FieldVisitor& v) {
    v("meshContainer", meshContainer);
    v("rootBone", rootBone);
    v("partMap", partMapData);
}

void AvatarSkeleton::Awake() {
    ResolvePartMap();
}

void AvatarSkeleton::ResolvePartMap() {
    // Starts from an empty list, so resolving again replaces the joints instead of adding
    // duplicates.
    partMap.clear();
    if (!partMapData.is_array()) {
        Engine::Log::Error("AvatarSkeleton on \"" + gameObject()->name() + "\": partMap is not a list");
        return;
    }
    for (const auto& entry : partMapData) {
        std::string type = entry.is_object() ? entry.value("partType", std::string()) : std::string();
        std::string path = entry.is_object() && entry.contains("jnt") && entry["jnt"].is_string()
                               ? entry["jnt"].get<std::string>()
                               : std::string();
        AvatarPartMap map;
        map.partType = AvatarPartType::Serializable(std::optional<std::string>(type));
        // An entry without a joint path stands for the skeleton's own object: {"partType": "root"}
        // alone maps Root to this transform.
        Engine::Transform* joint = path.empty() ? &transform() : transform().Find(path);
        if (map.PartType() == nullptr || joint == nullptr) {
            Engine::Log::Error("AvatarSkeleton on \"" + gameObject()->name() + "\": part map entry " + entry.dump() +
                               " names no part type or no joint; skipped");
            continue;
        }
        map.jnt.Reset(joint->gameObject());
        partMap.push_back(std::move(map));
    }
}

Engine::Transform* AvatarSkeleton::FindJoint(const AvatarPartType* type) const {
    if (type == nullptr)
        return nullptr;
    // Part types are compared by address, and the first entry wins when a type is listed twice.
    for (const auto& entry : partMap)
        if (entry.PartType() == type)
            return entry.Jnt();
    return nullptr;
}

void AvatarSkeleton::DestroyAdditionalPart() {
    // An extra that was already destroyed elsewhere gives null here and is passed over.
    for (auto& part : additionalParts)
        if (AvatarAdditionalPart* live = part.Get())
            Engine::Object::Destroy(live->gameObject());
    additionalParts.clear();
}

void AvatarSkeleton::SetAdditionalParts(std::span<AvatarAdditionalPart* const> parts) {
    DestroyAdditionalPart();
    Engine::Transform* root = RootBone();
    for (AvatarAdditionalPart* part : parts) {
        if (part == nullptr || part->IsDestroyed())
            continue;
        Engine::Transform* joint = FindJoint(part->PartType());
        if (joint == nullptr) {
            Engine::Log::Warning("AvatarSkeleton on \"" + gameObject()->name() + "\": no joint for the extra part \"" +
                                 part->gameObject()->name() + "\"; destroyed");
            Engine::Object::Destroy(part->gameObject());
            continue;
        }
        Engine::Transform& t = part->transform();
        // The order matters: the part is moved to the root bone before it is parented, and the
        // overrides come last because local values are relative to the joint it now hangs on.
        if (root != nullptr)
            t.SetPosition(root->position());
        t.SetParent(joint, true);
        Utilities::TransformExtension::SetLayer(&t, joint->gameObject()->layer(), true);
        if (part->OverridePosition())
            t.SetLocalPosition(part->Position());
        if (part->OverrideRotation())
            t.SetLocalEulerAngles(part->Rotation());
        if (part->OverrideScale())
            t.SetLocalScale(part->Scale());
        additionalParts.emplace_back(part);
    }
}

}  // namespace Korvel::Hushling::Avatar
