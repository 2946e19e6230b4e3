/*
 * Holds one string behind a mutex that every method locks for its whole body.
 */
#include "platform/storage/Clipboard.h"

namespace Korvel::Platform::Storage {

void Clipboard::SetText(std::string_view value) {
    std::lock_guard lock(mutex);
    text.assign(value);
}

std::string Clipboard::GetText() const {
    std::lock_guard lock(mutex);
    // The returned copy is made before the lock is released.
    return text;
}

bool Clipboard::HasText() const {
    std::lock_guard lock(mutex);
    return !text.empty();
}

void Clipboard::Clear() {
    std::lock_guard lock(mutex);
    text.clear();
}

}  // namespace Korvel::Platform::Storage
