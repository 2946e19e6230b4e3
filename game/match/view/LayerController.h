#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Layer {

// The layers of one object tree: set the whole tree to one layer, or move every object to the twin of its own
// layer (a format such as MappingLayer::BuildingLayer), and put the recorded layers back. Recorded layers are held
// by object id, so an object destroyed and a newcomer in its slot never share a record. Main thread only.
class LayerController {
public:
    // With isBackup the tree's current layers are recorded at once.
    LayerController(Engine::Transform* transform, int defaultLayer, bool isBackup);

    // Records the whole tree again, dropping the old records.
    void SetBackupLayer();
    // Active: the tree goes to `setLayer`; inactive: the recorded layers come back.
    void SetLayer(bool isActive, int setLayer);
    // Active: each object goes to the twin of its own layer (unchanged when the layer has no twin); inactive: the
    // recorded layers come back.
    void SetMappingLayer(bool isActive, std::string_view mappingLayer);
    // The object and its descendants (children last to first) back on their recorded layers, or on the default
    // layer given at creation where none was recorded.
    void ResetLayer(Engine::Transform* transform);

    int DefaultLayer() const { return objectDefaultLayer; }

private:
    void BackupLayer(Engine::Transform* transform);
    void MapLayer(Engine::Transform* transform, std::string_view mappingLayer);
    int MappedLayer(int layer, std::string_view mappingLayer);

    Engine::Ref<Engine::GameObject> objectTransform;
    int objectDefaultLayer = 0;
    std::unordered_map<uint64_t, int> backupLayerData;
    std::unordered_map<int, std::string> mappingLayerName;
    std::unordered_map<std::string, int> mappingLayerValue;
};

}  // namespace Korvel::Hushling::Layer
