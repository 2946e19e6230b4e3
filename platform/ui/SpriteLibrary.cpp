/*
 * Resolves "<atlas>/<name>" keys to sprites, loading an atlas on first use. Request splits the key
 * and hands the address to LoadAtlas, which loads the json index, then the page it names, and
 * decodes that. Requests for one address share one Entry and wait in its list until Finish marks
 * it done and runs them. A failed entry stays in the map with its error, so later requests get the
 * same answer without another load until UnloadAll.
 */
#include "platform/ui/SpriteLibrary.h"

#include <stb_image.h>

#include "platform/assets/AssetPayloads.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Platform::Ui {

const Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = sprites.find(name);
    return it != sprites.end() ? &it->second : nullptr;
}

SpriteLibrary& SpriteLibrary::Of(Engine::Runtime& runtime) {
    auto& library = runtime.Extension<SpriteLibrary>();
    // LoadAtlas dereferences this pointer, so the library has to be reached through Of before
    // anything is loaded.
    library.runtime = &runtime;
    return library;
}

bool SpriteLibrary::DecodePng(const std::string& bytes, AtlasPage& out, std::string& error) {
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // The signature is checked first because stb_image would also accept other picture formats.
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        error = "not a PNG file";
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds, so the buffer is width * height * 4
    // bytes: a 2x3 picture takes 24.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        error = std::string("cannot decode the PNG: ") + stbi_failure_reason();
        return false;
    }
    out.width = w;
    out.height = h;
    // The pixels are copied out because the buffer belongs to stb_image and is freed on the next
    // line.
    out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

namespace {
// The empty id stands for a load without a requester, which has nobody whose destruction could
// cancel the callback.
bool Alive(const Engine::Runtime* runtime, Engine::ObjectId id) { return !id || Engine::IsObjectAlive(runtime, id); }
}  // namespace

void SpriteLibrary::LoadAtlas(const std::string& address, const Engine::Object* requester,
                              std::function<void(const SpriteAtlas*, const std::string&)> done) {
    Engine::ObjectId id = requester != nullptr ? requester->Id() : Engine::ObjectId{};
    // Creates an empty slot for a new address. References into a std::map stay valid when other
    // addresses are added.
    auto& slot = atlases[address];
    if (!slot) {
        slot = std::make_shared<Entry>();
        // The handlers hold the entry weakly. Once UnloadAll has dropped it, a late completion
        // finds nothing to lock and returns before using `this`.
        std::weak_ptr<Entry> weak = slot;
        auto& assets = Assets::AssetSystem::Of(*runtime);
        slot->index = assets.Load(address, Assets::AssetType::Json);
        slot->index.OnCompleted([this, address, weak](const Assets::AssetHandle& index) {
            auto entry = weak.lock();
            if (!entry)
                return;
            auto json = index.Get<Assets::JsonAsset>();
            if (!json) {
                entry->error = "atlas '" + address + "' cannot load: " + index.Error();
                Finish(address);
                return;
            }
            const auto& doc = json->document;
            auto atlas = std::make_shared<SpriteAtlas>();
            atlas->address = address;
            // The order of the tests matters: a member is read only once the document is known to
            // be an object that contains it.
            if (!doc.is_object() || !doc.contains("page") || !doc["page"].is_string() || !doc.contains("sprites") ||
                !doc["sprites"].is_object()) {
                entry->error = "atlas '" + address + "' needs a \"page\" address and a \"sprites\" object";
                Finish(address);
                return;
            }
            for (auto& [name, r] : doc["sprites"].items()) {
                // A malformed rectangle, such as one with three numbers, costs only that sprite;
                // the rest of the atlas still loads.
                if (!r.is_array() || r.size() != 4 || !r[0].is_number_integer() || !r[1].is_number_integer() ||
                    !r[2].is_number_integer() || !r[3].is_number_integer()) {
                    Engine::Log::Error("Atlas '" + address + "': sprite '" + name + "' is not [x, y, width, height]");
                    continue;
                }
                Sprite s;
                s.name = name;
                s.x = r[0], s.y = r[1], s.width = r[2], s.height = r[3];
                atlas->sprites.emplace(name, std::move(s));
            }
            // The rectangles are stored before the page arrives, but done is still false, so
            // Loaded does not hand out the atlas yet.
            entry->atlas = atlas;
            entry->page = Assets::AssetSystem::Of(*runtime).Load(doc["page"].get<std::string>(), Assets::AssetType::Sprite);
            entry->page.OnCompleted([this, address, weak](const Assets::AssetHandle& pageHandle) {
                auto e = weak.lock();
                if (!e)
                    return;
                auto bytes = pageHandle.Get<Assets::BinaryAsset>();
                auto page = std::make_shared<AtlasPage>();
                page->address = pageHandle.Address();
                std::string why;
                if (!bytes) {
                    // A handle without bytes and without an error loaded as something other than
                    // binary data.
                    why = pageHandle.Error().empty() ? "not a picture entry" : pageHandle.Error();
                } else if (DecodePng(bytes->bytes, *page, why)) {
                    for (auto& [name, s] : e->atlas->sprites) {
                        // Each sprite shares ownership of the page, so a copied Sprite keeps its
                        // pixels after the atlas is dropped.
                        s.page = page;
                        // Touching the edge is allowed: on a page 128 wide, x 96 with width 32
                        // fits, while x 100 is reported. The sprite is kept either way.
                        if (s.x < 0 || s.y < 0 || s.x + s.width > page->width || s.y + s.height > page->height)
                            Engine::Log::Error("Atlas '" + address + "': sprite '" + name + "' lies outside its page");
                    }
                    e->atlas->page = page;
                    Finish(address);
                    return;
                }
                e->error = "atlas '" + address + "' page '" + pageHandle.Address() + "' cannot load: " + why;
                // Dropping the atlas makes a failed page look like a failed index: callers get
                // nullptr and the error.
                e->atlas.reset();
                Finish(address);
            });
        });
    }
    auto entry = slot;
    // Held weakly: the entry keeps its waiters, so a strong hold would keep a load cut short by teardown alive.
    auto call = [weakEntry = std::weak_ptr<Entry>(entry), done, id, rt = runtime]() {
        // The requester is checked when the callback runs, not when it is queued, as it may be
        // destroyed during the load.
        auto held = weakEntry.lock();
        if (held && Alive(rt, id))
            done(held->atlas.get(), held->error);
    };
    // Tested after the load was started, so a load that finished during OnCompleted is answered
    // here as well.
    if (entry->done)
        call();
    else
        entry->waiting.push_back(call);
}

void SpriteLibrary::Finish(const std::string& address) {
    auto it = atlases.find(address);
    if (it == atlases.end())
        return;
    // This strong hold keeps the entry and its atlas alive if a waiter calls UnloadAll.
    auto entry = it->second;
    // Set before the waiters run, so one that asks for the same atlas again is answered at once
    // and is not queued.
    entry->done = true;
    auto waiting = std::move(entry->waiting);
    for (auto& w : waiting)
        w();
}

void SpriteLibrary::Request(const std::string& key, const Engine::Object* requester, Done done) {
    // Splits at the last slash, so the address may contain slashes: "ui/icons/star" is "star" in
    // "ui/icons". An empty address or name is refused at once.
    auto slash = key.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == key.size()) {
        done(nullptr, "sprite '" + key + "' is not \"<atlas>/<name>\"");
        return;
    }
    std::string atlasAddress = key.substr(0, slash);
    std::string name = key.substr(slash + 1);
    LoadAtlas(atlasAddress, requester, [done, name, atlasAddress](const SpriteAtlas* atlas, const std::string& error) {
        if (atlas == nullptr) {
            done(nullptr, error);
            return;
        }
        // The pointer leads into the atlas's own map, so a receiver that outlives UnloadAll needs
        // a copy of the sprite.
        const Sprite* s = atlas->GetSprite(name);
        if (s == nullptr) {
            done(nullptr, "atlas '" + atlasAddress + "' has no sprite '" + name + "'");
            return;
        }
        done(s, "");
    });
}

const SpriteAtlas* SpriteLibrary::Loaded(const std::string& address) const {
    auto it = atlases.find(address);
    return it != atlases.end() && it->second->done ? it->second->atlas.get() : nullptr;
}

// Entries still loading go too, and the callbacks waiting on them do not run.
void SpriteLibrary::UnloadAll() { atlases.clear(); }

}  // namespace Korvel::Platform::Ui
