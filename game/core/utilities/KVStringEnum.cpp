/*
 * Finds a string enumeration's member when its type is known only at run time. Each
 * KVStringEnum<T> registers a handler on first use, and FromString looks it up by type index under
 * a mutex, then calls it.
 */
#include "game/core/utilities/KVStringEnum.h"

#include <mutex>
#include <unordered_map>

namespace Korvel::Utilities {

namespace {
// Enumeration type to its lookup: a table of constants that only grows, shared by every runtime.
struct ConversionTable {
    std::mutex mutex;
    std::unordered_map<std::type_index, KVStringEnumBase::ConversionHandler> handlers;
};
ConversionTable& Table() {
    static ConversionTable table;
    return table;
}
}  // namespace

const KVStringEnumBase* KVStringEnumBase::FromString(std::type_index type, std::string_view value) {
    ConversionHandler handler = nullptr;
    {
        auto& table = Table();
        std::lock_guard lock(table.mutex);
        auto it = table.handlers.find(type);
        if (it != table.handlers.end())
            handler = it->second;
    }
    // Called after the lock is released: the handler can itself reach RegisterConversion, which
    // takes the same non-recursive mutex.
    return handler != nullptr ? handler(value) : nullptr;
}

void KVStringEnumBase::RegisterConversion(std::type_index type, ConversionHandler handler) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    table.handlers[type] = handler;
}

}  // namespace Korvel::Utilities
