/*
 * Moves a copy between rented and free: Pool calls MarkRented when handing it out, and Return
 * stamps the expiry, gives the copy to the pool and then runs OnReturned. A rented copy that is
 * destroyed goes through the same Return, so the pool counts it back too.
 */
#include "game/core/assets/pooling/PoolObject.h"

#include "game/core/assets/pooling/Pool.h"
#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace Korvel::Pooling {

namespace {
std::string Formatted(std::string_view format, const std::string& name) {
    std::string text(format);
    text.replace(text.find("{0}"), 3, name);
    return text;
}
}  // namespace

bool PoolObject<void>::IsExpired() const {
    return !isRented && Engine::Time::time() > expireTime;
}

void PoolObject<void>::Fields(Engine::FieldVisitor& v) {
    v("expireDuration", expireDuration);
}

void PoolObject<void>::MarkRented() {
    isRented = true;
    gameObject()->SetName(Formatted(rentedNameFormat, originalName));
    OnRented();
}

void PoolObject<void>::Return() {
    if (!isRented || !pool)
        return;
    // Cleared before the pool is called, so if the pool destroys this copy, OnDestroy does not
    // count it back a second time.
    isRented = false;
    expireTime = Engine::Time::time() + expireDuration;
    std::shared_ptr<Pool> owner = pool;  // the pool may be dropped by its manager meanwhile
    owner->Return(this);
    // A copy whose destroy hook has run is already counted back; renaming it and running
    // OnReturned are skipped.
    if (destroyHookRan)
        return;
    gameObject()->SetName(Formatted(freeNameFormat, originalName));
    OnReturned();
}

void PoolObject<void>::OnRented() {
    gameObject()->SetActive(true);
}

void PoolObject<void>::OnReturned() {
    gameObject()->SetActive(false);
    transform().SetParent(nullptr, true);
}

void PoolObject<void>::OnDestroy() {
    destroyHookRan = true;
    if (isRented) {
        Utilities::Log::KVLogger::Log(Utilities::SimpleTypeName(typeid(*this)) + " destroyed before return",
                                      Utilities::Log::LogLevel::Info);
        Return();
    }
    OnPoolObjectDestroyed();
}

}  // namespace Korvel::Pooling
