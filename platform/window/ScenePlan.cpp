/*
 * Works out a frame's draws on the CPU as camera passes over one flat instance array, plus the
 * blended light. Build sorts the active cameras and runs BuildPass for them; that gathers
 * renderers, particles and trails through Add into pending batches, then copies those into the
 * shared array with opaque batches first. Pending batches and renderer kinds survive between
 * frames to save allocations and lookups, while material looks are rebuilt each frame. The order
 * inside Build matters: stale batches go before a pass indexes them, and the frame counter
 * advances before KindOf stamps it.
 */
#include "platform/window/ScenePlan.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/Volume.h"
#include "platform/ui/SpriteLibrary.h"

namespace Korvel::Platform::Window {

using Engine::Matrix4x4;
using Engine::Quaternion;
using Engine::Vector3;

namespace {
// The two flags together stay in 0..3, which leaves BatchKeyHash room to pack them below the
// sub-mesh number.
constexpr int TransparentFlag = 1;
constexpr int UnlitFlag = 2;
const Render::Color markedColor{1.0f, 0.0f, 1.0f, 1.0f};

int PropertyId(const char* name) {
    return Render::Shader::PropertyToID(name);
}

// The scale is the cotangent of half the field of view: 60 degrees gives 1 / tan(30) = 1.732.
Matrix4x4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    Matrix4x4 p = Matrix4x4::zero;
    float f = 1.0f / std::tan(fovDegrees * 3.14159265f / 360.0f);
    p(0, 0) = f / aspect;
    p(1, 1) = f;
    // The camera looks along +Z: depth runs from -1 at the near plane to 1 at the far one.
    p(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
    // With near 1 and far 3 the depth terms are 2 and -3. After the divide by z, which the last
    // row puts in w, z = 1 gives -1 and z = 3 gives 1.
    p(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    p(3, 2) = 1.0f;
    return p;
}

// The size is half the view's height: size 5 at aspect 2 maps y from -5..5 and x from -10..10 onto
// -1..1. Depth is linear here, as w stays 1.
Matrix4x4 Orthographic(float size, float aspect, float nearPlane, float farPlane) {
    Matrix4x4 p = Matrix4x4::identity;
    p(0, 0) = 1.0f / (size * aspect);
    p(1, 1) = 1.0f / size;
    p(2, 2) = 2.0f / (farPlane - nearPlane);
    p(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return p;
}

// The matrix is copied in its stored order, which the vertex shader reads back as four columns.
void Fill(SceneInstance& out, const Matrix4x4& world, const Render::Color& color, const float uv[4]) {
    std::copy(std::begin(world.m), std::end(world.m), out.model);
    out.color[0] = color.r;
    out.color[1] = color.g;
    out.color[2] = color.b;
    out.color[3] = color.a;
    std::copy(uv, uv + 4, out.uvRect);
}

constexpr float wholeTexture[4] = {0, 0, 1, 1};
}  // namespace

// Recurses to the root and multiplies parents on the left, so a point takes the local pose first.
// Nothing is cached, so the cost grows with the depth of the hierarchy.
Matrix4x4 WorldMatrix(const Engine::Transform& t) {
    Matrix4x4 local = Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
    return t.parent() != nullptr ? WorldMatrix(*t.parent()) * local : local;
}

// Sub-mesh 2 with the transparent flag adds 2 * 4 + 1 = 9. Different keys may still share a hash;
// the key's own comparison tells them apart.
size_t ScenePlan::BatchKeyHash::operator()(const BatchKey& k) const {
    size_t h = std::hash<const void*>()(k.mesh);
    h = h * 31 + std::hash<const void*>()(k.texture);
    return h * 31 + static_cast<size_t>(k.subMesh * 4 + k.flags);
}

// The whole text is the key, so the same problem on another object is a new message. The set lasts
// as long as the plan, not just the frame.
void ScenePlan::LogOnce(const std::string& message) {
    if (logged.insert(message).second)
        Engine::Log::Warning(message);
}

void ScenePlan::Build(Engine::Runtime& rt, int screenWidth, int screenHeight) {
    runtime = &rt;
    passes.clear();
    instances.clear();
    looks.clear();
    // Batch storage kept from the last frame, minus what it no longer drew (which lets go of dead meshes).
    std::erase_if(pending, [](const Pending& p) { return p.instances.empty(); });
    if (!markedBox)
        markedBox = Render::Mesh::CreatePrimitive(Render::MeshKind::Box);
    if (!billboard)
        billboard = Render::Mesh::CreatePrimitive(Render::MeshKind::Quad);
    // Drops kinds of renderers that went unseen: at frame 240 one last seen at 119 goes and one
    // seen at 120 stays. Counting from 1 also leaves a seen value of 0 free to mean a new entry.
    if (++frame % 120 == 0)
        std::erase_if(kinds, [&](const auto& entry) { return entry.second.seen + 120 < frame; });
    std::vector<Render::Camera*> cameras;
    for (Render::Camera* c : Render::RenderSystem::Of(rt).cameras.All())
        if (c != nullptr && !c->IsDestroyed() && c->isActiveAndEnabled())
            cameras.push_back(c);
    // Passes are drawn in this order, so a higher depth lands on top. The stable sort keeps
    // cameras of equal depth in their listed order.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Render::Camera* a, const Render::Camera* b) { return a->depth < b->depth; });
    for (Render::Camera* camera : cameras)
        BuildPass(rt, *camera, screenWidth, screenHeight);
    BlendLight(rt);
}

void ScenePlan::BlendLight(Engine::Runtime& rt) {
    // Starting from the defaults each frame keeps last frame's blend from building up.
    lightColor = defaultLight;
    ambient = defaultAmbient;
    std::vector<const Render::Volume*> volumes;
    for (Render::Volume* v : Render::RenderSystem::Of(rt).volumes.All())
        if (v != nullptr && !v->IsDestroyed() && v->isActiveAndEnabled() && v->isGlobal && v->weight() > 0)
            volumes.push_back(v);
    // Ascending priority makes the highest one blend last. At weight 1 it replaces whatever the
    // lower ones left.
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const Render::Volume* a, const Render::Volume* b) { return a->priority < b->priority; });
    // Moves part of the way to the target: from 1.0 towards 0.2 at weight 0.25 gives 0.8. Alpha is
    // left as it was.
    auto blend = [](Render::Color& into, const Render::Color& to, float t) {
        into.r += (to.r - into.r) * t;
        into.g += (to.g - into.g) * t;
        into.b += (to.b - into.b) * t;
    };
    for (const Render::Volume* v : volumes) {
        const auto profile = v->sharedProfile();
        Render::Color c;
        if (profile->TryGetColor("light.color", c))
            blend(lightColor, c, v->weight());
        if (profile->TryGetColor("ambient.color", c))
            blend(ambient, c, v->weight());
    }
}

void ScenePlan::BuildPass(Engine::Runtime& rt, const Render::Camera& camera, int screenWidth, int screenHeight) {
    CameraPass pass;
    const Engine::ScreenRect& r = camera.rect;
    // The camera's rect holds fractions of the screen: a width of 0.5 on 1280 pixels becomes 640.
    // Width and height are kept to at least one pixel.
    pass.viewport[0] = static_cast<int>(std::lround(r.x * screenWidth));
    pass.viewport[1] = static_cast<int>(std::lround(r.y * screenHeight));
    pass.viewport[2] = std::max(1, static_cast<int>(std::lround(r.width * screenWidth)));
    pass.viewport[3] = std::max(1, static_cast<int>(std::lround(r.height * screenHeight)));
    pass.clear = camera.clearFlags;
    pass.background = camera.backgroundColor;
    const Engine::Transform& eye = camera.transform();
    // The view is the inverse of the camera's pose with a scale of 1, so scaling the camera object
    // does not stretch the picture.
    Matrix4x4 view = Matrix4x4::TRS(eye.position(), eye.rotation(), Vector3(1, 1, 1)).Inverse();
    float aspect = camera.aspect() > 0 ? camera.aspect() : 1.0f;
    // The near plane is kept above zero and the far plane pushed beyond it, because both
    // projections divide by their difference.
    float nearPlane = std::max(camera.nearClipPlane, 1e-4f);
    float farPlane = std::max(camera.farClipPlane, nearPlane + 1e-3f);
    Matrix4x4 projection = camera.orthographic ? Orthographic(camera.orthographicSize, aspect, nearPlane, farPlane)
                                               : Perspective(camera.fieldOfView, aspect, nearPlane, farPlane);
    pass.viewProjection = projection * view;
    const uint32_t mask = camera.cullingMask.value;

    // Indices from the previous pass may be stale, since Build can remove entries from pending.
    // The SIZE_MAX value fails Add's range test, so the old lastKey is not consulted.
    batchIndex.clear();
    lastBatch = SIZE_MAX;
    // Emptying the vectors keeps their capacity, so the next pass can fill the same batches
    // without allocating again.
    for (Pending& p : pending)
        p.instances.clear();
    for (Render::Renderer* renderer : Render::RenderSystem::Of(rt).renderers.All()) {
        if (renderer == nullptr || !renderer->enabled() || !renderer->gameObject()->activeInHierarchy())
            continue;
        // Layer 5 tests bit 0x20 of the culling mask. The & 31 keeps the shift within the mask's
        // 32 bits.
        if ((mask & (1u << (renderer->gameObject()->layer() & 31))) == 0)
            continue;
        Kind& kind = KindOf(*renderer);
        std::shared_ptr<const Render::Mesh> mesh;
        if (kind.kind == 2)
            continue;  // trails draw as billboards below
        // A skinned renderer brings its own mesh, and no bones are applied here. When neither
        // branch finds a mesh, the null goes on to AddRenderer, which draws the marked box.
        if (kind.kind == 1)
            mesh = static_cast<Render::SkinnedMeshRenderer*>(renderer)->sharedMesh();
        else if (kind.filter != nullptr)
            mesh = kind.filter->sharedMesh();
        AddRenderer(*renderer, mask, std::move(mesh), WorldMatrix(renderer->transform()));
    }
    AddParticles(rt, mask, eye.rotation());

    // Opaque batches first, then the see-through ones over them.
    for (int transparent = 0; transparent < 2; ++transparent) {
        for (Pending& p : pending) {
            if (p.instances.empty() || p.batch.transparent != (transparent == 1))
                continue;
            // The batch is copied, not moved, because pending keeps its own for later passes. With
            // 10 instances already in the array, a batch of 3 gets first 10 and count 3, and the
            // next one starts at 13.
            SceneBatch batch = p.batch;
            batch.first = instances.size();
            batch.count = p.instances.size();
            instances.insert(instances.end(), p.instances.begin(), p.instances.end());
            pass.batches.push_back(std::move(batch));
        }
    }
    passes.push_back(std::move(pass));
}

ScenePlan::Kind& ScenePlan::KindOf(Render::Renderer& renderer) {
    Kind& k = kinds[&renderer];
    // The address alone does not identify a renderer, as a new one can reuse the memory of a dead
    // one, so the id is compared too. The casts below then run only for a new entry.
    if (k.seen == 0 || k.renderer != renderer.Id()) {
        // First seen, or another renderer now at this address.
        k = Kind{};
        k.renderer = renderer.Id();
        k.kind = dynamic_cast<Render::SkinnedMeshRenderer*>(&renderer) != nullptr ? 1
                 : dynamic_cast<Render::TrailRenderer*>(&renderer) != nullptr     ? 2
                                                                                  : 0;
    }
    // The filter is held by id: one destroyed (or never there) is looked for again.
    if (k.kind == 0 && (k.filter == nullptr || !runtime->Objects().IsAlive(k.filterId))) {
        // The liveness test by id comes before any use of the stored pointer, which may dangle. An
        // object without a filter is asked again on each call, so one added later is picked up.
        k.filter = renderer.gameObject()->GetComponent<Render::MeshFilter>();
        k.filterId = k.filter != nullptr ? k.filter->Id() : Engine::ObjectId{};
    }
    k.seen = frame;
    return k;
}

// The null material is a valid key and gives plain white. Later calls in the frame return the
// stored look, so a material change shows at the next Build.
const ScenePlan::Look& ScenePlan::LookOf(const Render::Material* material) {
    static const int disableAlpha = PropertyId("_DisableAlpha");
    static const int transparentFx = PropertyId("_TransParentFX");
    static const int baseMap = PropertyId("_BaseMap");
    static const int mainTex = PropertyId("_MainTex");

    auto [it, added] = looks.try_emplace(material);
    Look& look = it->second;
    if (!added)
        return look;
    look.color = material != nullptr ? material->color() : Render::Color::white;
    if (material == nullptr)
        return look;
    // A fade of 0.3 multiplies alpha by 0.7. A material without the switch property keeps its own
    // alpha.
    if (material->HasProperty(disableAlpha) && material->GetFloat(disableAlpha) < 0.5f)
        look.color.a *= std::clamp(1.0f - material->GetFloat(transparentFx), 0.0f, 1.0f);
    auto named = material->GetTexture(baseMap);
    if (!named)
        named = material->GetTexture(mainTex);
    if (!named || named->name.empty())
        return look;
    // Assume the texture is missing until a sprite with a usable page turns up. Materials that
    // named no texture have already left with White.
    look.texture = SceneTexture::Missing;
    const std::string& key = named->name;
    // Splits at the last slash: "props/stage/crate" is sprite "crate" in atlas "props/stage". A
    // name without a slash has no atlas and ends up missing.
    size_t slash = key.rfind('/');
    const Ui::SpriteAtlas* atlas =
        slash == std::string::npos ? nullptr : Ui::SpriteLibrary::Of(*runtime).Loaded(key.substr(0, slash));
    const Ui::Sprite* sprite = atlas != nullptr ? atlas->GetSprite(key.substr(slash + 1)) : nullptr;
    if (sprite != nullptr && sprite->page && sprite->page->width > 0 && sprite->page->height > 0) {
        look.texture = SceneTexture::Page;
        look.page = sprite->page;
        float w = static_cast<float>(look.page->width), h = static_cast<float>(look.page->height);
        // Pages keep their rows from the top; texture v runs up from the sprite's lower edge.
        look.uv[0] = sprite->x / w;
        // The negative height flips v. For a sprite at y 64, 32 high, on a page of 256, v = 0
        // samples 96 / 256 = 0.375 and v = 1 samples 0.375 - 0.125 = 0.25, its top row.
        look.uv[1] = (sprite->y + sprite->height) / h;
        look.uv[2] = sprite->width / w;
        look.uv[3] = -sprite->height / h;
    } else {
        // The name is handed back because only AddRenderer knows which object to log it for.
        look.missingTexture = key;
    }
    return look;
}

void ScenePlan::AddRenderer(Render::Renderer& renderer, uint32_t mask, std::shared_ptr<const Render::Mesh> mesh,
                            const Matrix4x4& world) {
    const auto& materials = renderer.sharedMaterials();
    if (!mesh || mesh->vertexCount() == 0 || mesh->subMeshCount() == 0) {
        LogOnce("Renderer on '" + renderer.transform().GetPath() + "' has no mesh to draw; drawing a marked box");
        SceneInstance instance;
        Fill(instance, world, markedColor, wholeTexture);
        Add(markedBox, 0, SceneTexture::White, nullptr, false, false, instance);
        return;
    }
    // Sub-meshes beyond the material list reuse the last material: three sub-meshes with two
    // materials take 0, 1, 1. An empty list gives the null look, plain white.
    for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
        const Render::Material* material = nullptr;
        if (!materials.empty())
            material = materials[std::min<size_t>(static_cast<size_t>(sub), materials.size() - 1)].get();
        const Look& look = LookOf(material);
        if (!look.missingTexture.empty())
            LogOnce("Texture '" + look.missingTexture + "' on '" + renderer.transform().GetPath() +
                    "' is not in a loaded atlas; drawing the marked look");
        if (look.color.a <= 0.0f)
            continue;
        SceneInstance instance;
        Fill(instance, world, look.color, look.uv);
        // Alpha from 0.999 up counts as opaque, so rounding just below 1 does not push an object
        // into the blended batches.
        Add(mesh, sub, look.texture, look.page, look.color.a < 0.999f, false, instance);
    }
}

void ScenePlan::AddParticles(Engine::Runtime& rt, uint32_t mask, const Quaternion& facing) {
    Render::RenderSystem& render = Render::RenderSystem::Of(rt);
    auto visible = [&](const Engine::Component& c) {
        return !c.IsDestroyed() && c.isActiveAndEnabled() && (mask & (1u << (c.gameObject()->layer() & 31))) != 0;
    };
    for (Render::ParticleSystem* system : render.particles.All()) {
        if (system == nullptr || !visible(*system))
            continue;
        // At most 24 billboards stand for a system, however many particles it reports.
        int count = std::min(system->particleCount(), 24);
        if (count <= 0)
            continue;
        Vector3 origin = system->transform().position();
        float size = std::max(system->currentStartSize(), 0.05f) * 0.5f;
        // A top speed of 10 spreads the particles over 1.5 units; 1 is raised to 0.2 and 40 is cut
        // to 3.
        float spread = std::clamp(system->startSpeed.max * 0.15f, 0.2f, 3.0f);
        for (int i = 0; i < count; ++i) {
            // A fixed golden-angle spiral: the stand-in keeps no particles, so their places only need to be
            // stable from frame to frame.
            float a = static_cast<float>(i) * 2.39996f;
            // The square root spaces the points evenly over the disc's area. With 4 particles the
            // first sits at 0.35 and the last at 0.94 of the spread.
            float rr = spread * std::sqrt((i + 0.5f) / count);
            Vector3 at = origin + Vector3(std::cos(a) * rr, 0.3f * rr + 0.2f * i / count, std::sin(a) * rr);
            SceneInstance instance;
            Fill(instance, Matrix4x4::TRS(at, facing, Vector3(size, size, size)), {1.0f, 0.9f, 0.6f, 0.75f},
                 wholeTexture);
            // Particles and trails share one mesh, texture and flag set, so within a pass they end
            // up in a single batch.
            Add(billboard, 0, SceneTexture::White, nullptr, true, true, instance);
        }
    }
    for (Render::TrailRenderer* trail : render.trails.All()) {
        if (trail == nullptr || !visible(*trail) || trail->positionCount() == 0)
            continue;
        auto material = trail->sharedMaterial();
        Render::Color color = material ? material->color() : Render::Color::white;
        int n = trail->positionCount();
        float width = std::max(trail->widthMultiplier, 0.02f);
        for (int i = 0; i < n; ++i) {
            Render::Color c = color;
            // Later points are more solid: a trail of 4 gets alpha factors 0.4, 0.6, 0.8 and 1.0.
            c.a *= 0.2f + 0.8f * static_cast<float>(i + 1) / n;
            SceneInstance instance;
            Fill(instance, Matrix4x4::TRS(trail->GetPosition(i), facing, Vector3(width, width, width)), c,
                 wholeTexture);
            Add(billboard, 0, SceneTexture::White, nullptr, true, true, instance);
        }
    }
}

void ScenePlan::Add(const std::shared_ptr<const Render::Mesh>& mesh, int subMesh, SceneTexture texture,
                    const std::shared_ptr<const Ui::AtlasPage>& page, bool transparent, bool unlit,
                    const SceneInstance& instance) {
    // Pages are told apart by address. White and Missing have no page, so their enum values 0 and
    // 1 serve as the key.
    const void* textureKey = texture == SceneTexture::Page
                                 ? static_cast<const void*>(page.get())
                                 : reinterpret_cast<const void*>(static_cast<uintptr_t>(texture));
    BatchKey key{mesh.get(), subMesh, textureKey, (transparent ? TransparentFlag : 0) | (unlit ? UnlitFlag : 0)};
    // Neighbouring renderers mostly share their batch (props placed in runs).
    if (lastBatch < pending.size() && lastKey == key) {
        pending[lastBatch].instances.push_back(instance);
        return;
    }
    // The 0 is a placeholder. A new key gets its real index below, after a linear scan that runs
    // once per key and pass.
    auto [it, added] = batchIndex.try_emplace(key, 0);
    if (added) {
        // Batches of earlier frames keep their instance storage: look for one with the same key first.
        size_t found = pending.size();
        for (size_t i = 0; i < pending.size(); ++i) {
            const SceneBatch& b = pending[i].batch;
            if (b.mesh.get() == mesh.get() && b.subMesh == subMesh && b.texture == texture && b.page == page &&
                b.transparent == transparent && b.unlit == unlit) {
                found = i;
                break;
            }
        }
        // No batch to reuse, so found already equals the index that push_back is about to fill.
        // The stored shared pointers also keep the mesh and page alive while their addresses serve
        // in keys.
        if (found == pending.size()) {
            Pending p;
            p.batch.mesh = mesh;
            p.batch.subMesh = subMesh;
            p.batch.texture = texture;
            p.batch.page = page;
            p.batch.transparent = transparent;
            p.batch.unlit = unlit;
            pending.push_back(std::move(p));
        }
        it->second = found;
    }
    pending[it->second].instances.push_back(instance);
    lastKey = key;
    lastBatch = it->second;
}

}  // namespace Korvel::Platform::Window
