/*
 * Keeps typed values in a map in memory and mirrors them to one JSON file. The constructor loads
 * the file, getters read only the map, and setters and deletes mark it dirty, which Save() and the
 * destructor test before writing. A second flag, saveBlocked, means the file on disk must not be
 * replaced: Load() and SetAside() set it, and only Reload() clears it. Problems go through Fail(),
 * which records the text before reporting it.
 */
#include "platform/storage/Preferences.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

namespace Korvel::Platform::Storage {

namespace {

// The JSON number that reads back as exactly `value`, written as briefly as possible (0.8, not 0.800000011920929).
double ShortestDouble(float value) {
    // to_chars without a precision writes the fewest digits that identify this float. They are
    // then read as a double, and the cast back to float checks that nothing was lost. If a step
    // fails, the plain widening at the end is still exact, only longer in the file.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec == std::errc()) {
        double shortest = 0.0;
        auto parsed = std::from_chars(text, end, shortest);
        if (parsed.ec == std::errc() && static_cast<float>(shortest) == value)
            return shortest;
    }
    return static_cast<double>(value);
}

const char* TypeName(const nlohmann::json& value) {
    return value.type_name();
}

}  // namespace

Preferences::Preferences(std::filesystem::path file, ErrorHook onError, AtomicWriteOptions writeOptions)
    : file(std::move(file)), onError(std::move(onError)), writeOptions(std::move(writeOptions)) {
    // Load can report and can set dirty or saveBlocked, so it runs once the members are
    // initialised. A hook set later through SetErrorHook misses what is reported here.
    Load();
}

Preferences::~Preferences() {
    if (!dirty)
        return;
    try {
        Save();
    } catch (...) {
        // Nothing may escape a destructor; Save reports its own failures.
    }
}

template <typename T>
const T* Preferences::Find(std::string_view key) const {
    auto it = values.find(key);
    // get_if gives null when the stored type is not T, so a missing key and a type mismatch look
    // alike to the getters. After SetInt stores 3, GetFloat returns its default, not 3.0.
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    const int* value = Find<int>(key);
    return value ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = Find<float>(key);
    return value ? *value : defaultValue;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    values.insert_or_assign(std::string(key), Value(std::string(value)));
    // Set even when the new value equals the old one; the setters do not compare.
    dirty = true;
}

void Preferences::SetInt(std::string_view key, int value) {
    values.insert_or_assign(std::string(key), Value(value));
    dirty = true;
}

void Preferences::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Fail("Preferences: refused a non-finite float for \"" + std::string(key) + "\"");
        return;
    }
    values.insert_or_assign(std::string(key), Value(value));
    dirty = true;
}

bool Preferences::HasKey(std::string_view key) const {
    return values.find(key) != values.end();
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end())
        return;
    values.erase(it);
    dirty = true;
}

void Preferences::DeleteAll() {
    if (values.empty())
        return;
    values.clear();
    dirty = true;
}

std::vector<std::string> Preferences::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values.size());
    for (const auto& [key, value] : values)
        keys.push_back(key);
    return keys;
}

bool Preferences::Save() {
    // Nothing pending counts as success, even while saveBlocked is set.
    if (!dirty)
        return true;
    if (saveBlocked) {
        Fail("Preferences: not saving over the damaged file " + file.string() + ", which could not be set aside");
        return false;
    }
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            document[key] = *text;
        } else if (const auto* number = std::get_if<int>(&value)) {
            document[key] = *number;
        } else {
            // The JSON type carries the value's type to the next Load: a float 3 is written as
            // 3.0, so it does not come back as an int.
            document[key] = ShortestDouble(std::get<float>(value));
        }
    }
    // By default dump throws on invalid UTF-8; the replace handler lets the save go on.
    std::string text = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text.push_back('\n');

    std::error_code ec;
    // A bare file name has no parent path and needs no folder; ec then stays clear.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        Fail("Preferences: cannot create the folder " + file.parent_path().string() + ": " + ec.message());
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(file, text, error, writeOptions)) {
        Fail("Preferences: " + error);
        return false;
    }
    // Cleared only after the write succeeded, so the failing returns above leave the changes
    // pending for a later Save() or the destructor.
    dirty = false;
    return true;
}

void Preferences::Reload() {
    // The old state has to go before Load: its emplace does not replace a key already present, and
    // the flags are reset first because Load may set them again.
    values.clear();
    dirty = false;
    saveBlocked = false;
    Load();
}

void Preferences::Load() {
    RemoveStaleTemporaries(file);
    ReadResult read = ReadWholeFile(file);
    if (read.status == ReadStatus::Missing)
        return;
    if (read.status == ReadStatus::Failed) {
        // Unreadable is not damaged: leave the file alone and refuse to overwrite it.
        saveBlocked = true;
        Fail("Preferences: " + read.error + "; starting empty and not saving over it");
        return;
    }
    nlohmann::json document = nlohmann::json::parse(read.text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) {
        SetAside(document.is_discarded() ? "is not valid JSON" : "does not hold a JSON object", false);
        return;
    }
    std::string skipped;
    int skippedCount = 0;
    for (auto& [key, value] : document.items()) {
        if (value.is_string()) {
            values.emplace(key, Value(value.get<std::string>()));
            continue;
        }
        if (value.is_number_integer()) {
            // Signed and unsigned JSON integers both land here; only those an int can hold are ours.
            bool fits = value.is_number_unsigned()
                            ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                            : value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                  value.get<int64_t>() <= std::numeric_limits<int>::max();
            // 3000000000 is above the int maximum of 2147483647, so it falls through to the
            // skipped entries instead of wrapping; -5 takes the signed branch and fits.
            if (fits) {
                values.emplace(key, Value(static_cast<int>(value.get<int64_t>())));
                continue;
            }
        } else if (value.is_number_float()) {
            float number = static_cast<float>(value.get<double>());
            if (std::isfinite(number)) {
                values.emplace(key, Value(number));
                continue;
            }
        }
        // Every skipped entry is counted but only the first five are named: with 7 of them the
        // report says 7 and lists 5.
        if (skippedCount++ < 5)
            skipped += (skipped.empty() ? "\"" : ", \"") + key + "\" (" + TypeName(value) + ")";
    }
    if (skippedCount > 0) {
        SetAside("has " + std::to_string(skippedCount) + " entries that are not strings, ints or floats: " + skipped,
                 true);
        // The readable entries go back to the file at the next save.
        dirty = true;
    }
}

void Preferences::SetAside(std::string_view reason, bool keepOriginal) {
    std::string error;
    // Qualified because this method's own name hides the free function.
    auto aside = Storage::SetAside(file, keepOriginal, error);
    std::string message = "Preferences: " + file.string() + " " + std::string(reason);
    if (aside) {
        message += keepOriginal ? "; copied it to " : "; moved it to ";
        message += aside->string();
        message += keepOriginal ? " and kept the readable entries" : " and starting empty";
    } else {
        saveBlocked = true;
        message += "; " + error + "; not saving over it";
    }
    Fail(std::move(message));
}

void Preferences::Fail(std::string message) {
    lastError = std::move(message);
    Report(onError, lastError);
}

}  // namespace Korvel::Platform::Storage
