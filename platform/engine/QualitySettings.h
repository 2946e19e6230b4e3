#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Engine {

class Runtime;

// One row of the quality table: what a level trades for speed. The window and the renderer read it; headless runs
// keep it exactly.
struct QualityLevel {
    std::string name;
    float renderScale = 1.0f;
    float shadowDistance = 50.0f;
    int antiAliasing = 0;
    int textureMipLimit = 0;
    bool softParticles = false;
};

// The runtime's quality table (read once from "<data>/quality.json": {"levels": [ {...}, ... ]}) and its current
// level. A missing or damaged table is reported and the built-in three levels (Low, Medium, High) stand in, so
// the table is never empty. Main thread only.
class QualitySettings {
public:
    static QualitySettings& Of(Runtime& runtime);
    // Through the current runtime; null when none is current.
    static QualitySettings* Current();

    // Parses a table document; false (with the reason in `error`, the table unchanged) when it is not an object
    // with a non-empty "levels" array of objects.
    bool LoadTable(std::string_view json, std::string& error);

    const std::vector<QualityLevel>& Levels() const { return levels; }
    int GetQualityLevel() const { return current; }
    const QualityLevel& CurrentLevel() const { return levels[static_cast<size_t>(current)]; }

    // A level outside the table is refused (false, reported, the level stays). Without `applyExpensiveChanges`
    // the changes that rebuild render targets wait (ExpensiveChangesPending) for the window's next resize or
    // device reset.
    bool SetQualityLevel(int level, bool applyExpensiveChanges);
    bool ExpensiveChangesPending() const { return expensivePending; }
    // The window calls this once it has rebuilt what the level needs.
    void ExpensiveChangesApplied() { expensivePending = false; }

    QualitySettings();

private:
    std::vector<QualityLevel> levels;
    int current = 1;
    bool expensivePending = false;
    bool tableRead = false;
};

// The render pipeline's global material-quality keyword: shaders pick their variant by it.
enum class MaterialQuality { Low, Medium, High };

class MaterialQualitySettings {
public:
    static MaterialQualitySettings& Of(Runtime& runtime);
    static MaterialQualitySettings* Current();

    void SetGlobalShaderKeywords(MaterialQuality quality) { value = quality; }
    MaterialQuality Get() const { return value; }
    // "MATERIAL_QUALITY_LOW", "MATERIAL_QUALITY_MEDIUM" or "MATERIAL_QUALITY_HIGH".
    std::string_view Keyword() const;

private:
    MaterialQuality value = MaterialQuality::High;
};

}  // namespace Korvel::Engine
