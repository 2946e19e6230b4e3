#include "platform/engine/Layers.h"

#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

LayerTable::LayerTable() {
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
}

int LayerTable::NameToLayer(std::string_view name) const {
    if (name.empty())
        return -1;
    for (int i = 0; i < Count; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

const std::string& LayerTable::LayerToName(int layer) const {
    static const std::string empty;
    return layer >= 0 && layer < Count ? names[layer] : empty;
}

bool LayerTable::SetName(int layer, std::string name) {
    if (layer < 0 || layer >= Count)
        return false;
    int existing = NameToLayer(name);
    if (existing >= 0 && existing != layer)
        return false;
    names[layer] = std::move(name);
    return true;
}

uint32_t LayerTable::GetMask(std::initializer_list<std::string_view> list) const {
    uint32_t mask = 0;
    for (auto name : list) {
        int layer = NameToLayer(name);
        if (layer >= 0)
            mask |= 1u << layer;
    }
    return mask;
}

namespace LayerMask {
namespace {
const LayerTable& Table() {
    static const LayerTable defaults;
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? runtime->Layers() : defaults;
}
}  // namespace
int NameToLayer(std::string_view name) {
    return Table().NameToLayer(name);
}
std::string LayerToName(int layer) {
    return Table().LayerToName(layer);
}
uint32_t GetMask(std::initializer_list<std::string_view> names) {
    return Table().GetMask(names);
}
}  // namespace LayerMask

}  // namespace Korvel::Engine
