#pragma once

#include <memory>

namespace Korvel::AssetManagement {

// Where the asset manager loads from (the addressable-asset system in the game).
class IAssetServiceProvider {
public:
    virtual ~IAssetServiceProvider() = default;
};

class AddressableService final : public IAssetServiceProvider {};

// Loads and instances assets by key. This first form only holds its provider; the assets issue gives it its loads.
class AssetManager {
public:
    explicit AssetManager(std::unique_ptr<IAssetServiceProvider> provider) : provider(std::move(provider)) {}
    IAssetServiceProvider* Provider() const { return provider.get(); }

private:
    std::unique_ptr<IAssetServiceProvider> provider;
};

}  // namespace Korvel::AssetManagement
