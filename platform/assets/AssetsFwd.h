#pragma once

// Forward declarations of the asset layer, for headers that only name its types.
namespace Korvel::Platform::Assets {

enum class AssetType;
enum class AssetStatus;
struct ResourceLocation;
class Catalog;
class AssetHandle;
class AssetSystem;
class AssetInstance;
struct TextAsset;
struct JsonAsset;
struct BinaryAsset;
struct SceneAsset;

}  // namespace Korvel::Platform::Assets
