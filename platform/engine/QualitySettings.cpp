/*
 * Holds each runtime's quality table with its selected level, and the material quality that maps
 * to a shader keyword. Both settings objects live as extensions of a runtime, and Current reaches
 * them through whichever runtime is current. The quality table starts with built-in rows, and the
 * first call to Of tries to replace them from the data folder. A table is swapped in only after
 * every row has parsed, and the selected index is kept inside it.
 */
#include "platform/engine/QualitySettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

namespace {
std::vector<QualityLevel> BuiltInLevels() {
    // Values follow the field order of QualityLevel. The initial index of 1 selects Medium here,
    // so reordering the rows changes the default.
    return {{"Low", 0.67f, 20.0f, 0, 1, false}, {"Medium", 0.8f, 40.0f, 2, 0, false}, {"High", 1.0f, 70.0f, 4, 0, true}};
}
}  // namespace

QualitySettings::QualitySettings() : levels(BuiltInLevels()) {}

QualitySettings& QualitySettings::Of(Runtime& runtime) {
    QualitySettings& settings = runtime.Extension<QualitySettings>();
    if (!settings.tableRead) {
        // Set before the read, so a missing or rejected file is reported once and not retried on
        // every call.
        settings.tableRead = true;
        std::ifstream in(std::string(runtime.DataDirectory()) + "/quality.json", std::ios::binary);
        if (!in) {
            Log::Warning("QualitySettings: no quality.json in the data folder; the built-in levels apply");
        } else {
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            if (!settings.LoadTable(text.str(), error))
                Log::Error("QualitySettings: quality.json is not used: " + error);
        }
    }
    return settings;
}

QualitySettings* QualitySettings::Current() {
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? &Of(*runtime) : nullptr;
}

bool QualitySettings::LoadTable(std::string_view json, std::string& error) {
    // With exceptions turned off, malformed text gives a discarded value, which the next check
    // turns into an error.
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    auto found = doc.find("levels");
    if (found == doc.end() || !found->is_array() || found->empty()) {
        error = "no \"levels\" array";
        return false;
    }
    std::vector<QualityLevel> read;
    for (const auto& row : *found) {
        if (!row.is_object()) {
            error = "a level is not an object";
            return false;
        }
        QualityLevel level;
        try {
            // An absent key keeps the field's default, and an unnamed first row becomes "Level 0".
            // A key of the wrong type throws instead, which rejects the whole table.
            level.name = row.value("name", std::string("Level ") + std::to_string(read.size()));
            level.renderScale = row.value("render_scale", level.renderScale);
            level.shadowDistance = row.value("shadow_distance", level.shadowDistance);
            level.antiAliasing = row.value("anti_aliasing", level.antiAliasing);
            level.textureMipLimit = row.value("texture_mip_limit", level.textureMipLimit);
            level.softParticles = row.value("soft_particles", level.softParticles);
        } catch (const nlohmann::json::exception& e) {
            error = "level " + std::to_string(read.size()) + ": " + e.what();
            return false;
        }
        read.push_back(std::move(level));
    }
    levels = std::move(read);
    // A shorter table pulls the index back to its last row: with index 1 and a single row, it
    // becomes 0. CurrentLevel indexes without a check and relies on this.
    if (current >= static_cast<int>(levels.size()))
        current = static_cast<int>(levels.size()) - 1;
    return true;
}

bool QualitySettings::SetQualityLevel(int level, bool applyExpensiveChanges) {
    if (level < 0 || level >= static_cast<int>(levels.size())) {
        Log::Error("QualitySettings: no quality level " + std::to_string(level) + " (the table has " +
                   std::to_string(levels.size()) + ")");
        return false;
    }
    // Selecting the current level again leaves the flag alone, so a rebuild still waiting is not
    // forgotten.
    if (level != current)
        expensivePending = !applyExpensiveChanges;
    current = level;
    return true;
}

MaterialQualitySettings& MaterialQualitySettings::Of(Runtime& runtime) {
    return runtime.Extension<MaterialQualitySettings>();
}

MaterialQualitySettings* MaterialQualitySettings::Current() {
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? &Of(*runtime) : nullptr;
}

std::string_view MaterialQualitySettings::Keyword() const {
    switch (value) {
        case MaterialQuality::Low:
            return "MATERIAL_QUALITY_LOW";
        case MaterialQuality::Medium:
            return "MATERIAL_QUALITY_MEDIUM";
        // High shares the final return, which also gives any value outside the enum a valid
        // keyword.
        case MaterialQuality::High:
            break;
    }
    return "MATERIAL_QUALITY_HIGH";
}

}  // namespace Korvel::Engine
