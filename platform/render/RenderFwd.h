/*
 * Declares the render types by name, so that headers can use pointers and references to them
 * without including their full definitions.
 */
#pragma once

namespace Korvel::Platform::Render {

struct Color;
struct Bounds;
class Camera;
class Mesh;
class MeshFilter;
class Texture;
class Material;
class Renderer;
class MeshRenderer;
class SkinnedMeshRenderer;
class ParticleSystem;
class VisualEffect;
class TrailRenderer;
class VolumeProfile;
class Volume;
class CameraBase;
class VirtualCamera;
class StateDrivenCamera;
class CameraDriver;
class RenderSystem;

}  // namespace Korvel::Platform::Render
