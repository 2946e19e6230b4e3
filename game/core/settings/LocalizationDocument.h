#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvel::Hushling::Localization {

// The texts of one key, one per language; a missing or null member is empty (nullopt).
struct LanguageContentModel {
    std::optional<std::string> EN, TH, CN, JP, KR;

    // The member named exactly `language` ("EN", "TH", "CN", "JP", "KR"); null for any other name.
    const std::optional<std::string>* Member(std::string_view language) const;
    std::optional<std::string>* Member(std::string_view language);
    static bool IsLanguage(std::string_view language);
    static constexpr std::array<std::string_view, 5> kLanguages{"EN", "TH", "CN", "JP", "KR"};
};

struct LocalizationGroup {
    std::string name;
    // In document order; a key repeated inside the group appears once per occurrence.
    std::vector<std::pair<std::string, LanguageContentModel>> keys;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// One language's flat table: key -> text.
using LocalizationTable = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;

// The localization document: an object of groups, each an object of keys, each key a LanguageContentModel.
// Groups only organise the file; keys are global.
class LocalizationDocument {
public:
    // Larger documents are refused: the real one is a few hundred kilobytes.
    static constexpr std::size_t kMaxDocumentBytes = 4u * 1024u * 1024u;

    // Groups and keys in document order. Fails (false, the reason in `error`) on a text that is not an object, a
    // group or key that is not an object, a language member that is neither a string nor null, or more than
    // kMaxDocumentBytes. Members of a key other than the five languages are ignored. Invalid UTF-8 in the text
    // becomes U+FFFD.
    static bool Parse(std::string_view text, std::vector<LocalizationGroup>& groups, std::string& error);

    // The table of `language` (one of the five codes exactly): every key, with the empty text where the language
    // has none. A key seen again keeps its first text; each discarded one writes its error line. False, with the
    // reason in `error` and `table` untouched, when the document does not parse or the language is not a code.
    static bool JsonToLocalDictionary(std::string_view text, std::string_view language, LocalizationTable& table,
                                      std::string& error);
};

}  // namespace Korvel::Hushling::Localization
