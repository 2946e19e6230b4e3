/*
 * Walks an object tree recursively to record, change and restore layers. SetBackupLayer fills a
 * map from object id to layer; the two setters either change the tree or hand it to ResetLayer,
 * which reads that map. A backup has to be taken while the tree is on its own layers, since it
 * records whatever is set at that moment. Twin lookups go through two caches, layer number to name
 * and twin name to number, which last as long as the controller.
 */
#include "game/match/view/LayerController.h"

#include "game/core/utilities/TransformExtension.h"
#include "game/match/view/MappingLayer.h"
#include "game/match/view/ObjectKey.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Layer {

using View::ObjectKey;

std::string MappingLayer::Format(std::string_view format, std::string_view layerName) {
    std::string out;
    for (size_t i = 0; i < format.size();) {
        // Near the end of the format the compared piece is shorter than three characters and
        // cannot match. Inserted names are not scanned again; "{0}_IB" with "Wall" gives
        // "Wall_IB".
        if (format.compare(i, 3, "{0}") == 0) {
            out += layerName;
            i += 3;
        } else {
            out += format[i++];
        }
    }
    return out;
}

LayerController::LayerController(Engine::Transform* transform, int defaultLayer, bool isBackup)
    : objectTransform(transform != nullptr ? transform->gameObject() : nullptr), objectDefaultLayer(defaultLayer) {
    if (isBackup)
        SetBackupLayer();
}

void LayerController::SetBackupLayer() {
    backupLayerData.clear();
    if (auto* root = objectTransform.Get())
        BackupLayer(&root->transform());
}

void LayerController::BackupLayer(Engine::Transform* transform) {
    backupLayerData[ObjectKey(transform->gameObject()->Id())] = transform->gameObject()->layer();
    const auto& children = transform->children();
    for (size_t i = children.size(); i-- > 0;)
        BackupLayer(children[i]);
}

void LayerController::SetLayer(bool isActive, int setLayer) {
    auto* root = objectTransform.Get();
    if (root == nullptr)
        return;
    if (isActive)
        Utilities::TransformExtension::SetLayer(&root->transform(), setLayer, true);
    else
        ResetLayer(&root->transform());
}

void LayerController::SetMappingLayer(bool isActive, std::string_view mappingLayer) {
    auto* root = objectTransform.Get();
    if (root == nullptr)
        return;
    if (isActive)
        MapLayer(&root->transform(), mappingLayer);
    else
        ResetLayer(&root->transform());
}

void LayerController::ResetLayer(Engine::Transform* transform) {
    if (transform == nullptr || transform->gameObject()->IsDestroyed())
        return;
    auto it = backupLayerData.find(ObjectKey(transform->gameObject()->Id()));
    // An object that joined the tree after the backup has no record and takes the default layer.
    transform->gameObject()->SetLayer(it != backupLayerData.end() ? it->second : objectDefaultLayer);
    const auto& children = transform->children();
    for (size_t i = children.size(); i-- > 0;)
        ResetLayer(children[i]);
}

void LayerController::MapLayer(Engine::Transform* transform, std::string_view mappingLayer) {
    if (transform->gameObject()->IsDestroyed())
        return;
    // The lookup starts from the current layer, not the recorded one. Activating twice therefore
    // asks for the twin of a twin: an object on "Wall_IB" looks for "Wall_IB_IB" and stays where
    // it is if there is no such layer.
    int mapped = MappedLayer(transform->gameObject()->layer(), mappingLayer);
    if (mapped >= 0)
        transform->gameObject()->SetLayer(mapped);
    const auto& children = transform->children();
    for (size_t i = children.size(); i-- > 0;)
        MapLayer(children[i], mappingLayer);
}

int LayerController::MappedLayer(int layer, std::string_view mappingLayer) {
    auto name = mappingLayerName.find(layer);
    if (name == mappingLayerName.end())
        name = mappingLayerName.emplace(layer, Engine::LayerMask::LayerToName(layer)).first;
    // A layer without a name has no twin; the negative result tells MapLayer to leave the object
    // alone but still visit its children.
    if (name->second.empty())
        return -1;
    std::string twin = MappingLayer::Format(mappingLayer, name->second);
    auto value = mappingLayerValue.find(twin);
    // A failed lookup is cached as well, so a missing twin is searched for by name once.
    if (value == mappingLayerValue.end())
        value = mappingLayerValue.emplace(twin, Engine::LayerMask::NameToLayer(twin)).first;
    return value->second;
}

}  // namespace Korvel::Hushling::Layer
