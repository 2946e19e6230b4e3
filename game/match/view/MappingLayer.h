#pragma once

#include <string>
#include <string_view>

namespace Korvel::Hushling::Layer {

// Name formats of twin layers: "{0}" stands for the layer's own name.
class MappingLayer {
public:
    // The layer an object inside a building is drawn on.
    static constexpr std::string_view BuildingLayer = "{0}_IB";

    // `format` with every "{0}" replaced by `layerName`.
    static std::string Format(std::string_view format, std::string_view layerName);
};

}  // namespace Korvel::Hushling::Layer
