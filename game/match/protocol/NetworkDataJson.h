#pragma once

#include <string>

#include "game/core/utilities/JsonHelper.h"

// The JSON side of the records, kept out of their headers so that only the records' own sources see the codec.
namespace Korvel::Hushling::GameMode::Detail {

// The record's "$type" text; on failure the reason is logged and `text` left empty.
template <class T>
bool WriteRecord(const T& record, std::string& text) {
    return Utilities::JsonHelper::TrySerialize(record, text);
}

}  // namespace Korvel::Hushling::GameMode::Detail
