/*
 * Turns a JSON text into groups, keys and per-language texts, then flattens those into a table for
 * one language. Parse checks the size, repairs the encoding where needed and feeds the text to
 * DocumentReader, whose event handlers fill the group list as nesting goes from document to group
 * to key to language member. JsonToLocalDictionary runs Parse and picks one language's text from
 * each key. Both build their result in a local and move it to the caller last, so a failure leaves
 * the caller's groups or table as they were.
 */
#include "game/core/settings/LocalizationDocument.h"

#include <nlohmann/json.hpp>

#include "game/core/utilities/DebugLogHelper.h"
#include "platform/ui/Utf8.h"

namespace Korvel::Hushling::Localization {

const std::optional<std::string>* LanguageContentModel::Member(std::string_view language) const {
    return const_cast<LanguageContentModel*>(this)->Member(language);
}

// Codes are compared exactly, so "en" gives null. The chain has to cover the same codes as
// kLanguages, because JsonToLocalDictionary checks a code with IsLanguage and then dereferences
// what Member returns without a null test.
std::optional<std::string>* LanguageContentModel::Member(std::string_view language) {
    if (language == "EN")
        return &EN;
    if (language == "TH")
        return &TH;
    if (language == "CN")
        return &CN;
    if (language == "JP")
        return &JP;
    if (language == "KR")
        return &KR;
    return nullptr;
}

bool LanguageContentModel::IsLanguage(std::string_view language) {
    for (auto code : kLanguages)
        if (code == language)
            return true;
    return false;
}

namespace {

// The lead byte tells how many continuation bytes follow, and each of those adds six bits to the
// code point. For C3 A9 the lead leaves 0x03 and the second byte 0x29, so cp is (0x03 << 6) | 0x29
// = 0xE9.
bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence takes extra + 1 bytes; without this test a text cut in the middle of a
        // character would be read past its end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Indexed by extra: the smallest code point that needs that many continuation bytes. It
        // rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Entry 0 only pads the
        // index, since single-byte characters never get here.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Reads the document as a stream of SAX events, so the member order and repeated members are seen as written.
class DocumentReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DocumentReader(std::vector<LocalizationGroup>& groups) : groups(groups) {}
    std::string error;

    bool null() override { return Scalar(nullptr, true, "null"); }
    bool boolean(bool) override { return Scalar(nullptr, false, "a boolean"); }
    bool number_integer(number_integer_t) override { return Scalar(nullptr, false, "a number"); }
    bool number_unsigned(number_unsigned_t) override { return Scalar(nullptr, false, "a number"); }
    bool number_float(number_float_t, const string_t&) override { return Scalar(nullptr, false, "a number"); }
    bool string(string_t& value) override { return Scalar(&value, false, "a string"); }
    bool binary(binary_t&) override { return Scalar(nullptr, false, "binary data"); }

    bool start_object(std::size_t) override {
        // While skipDepth is above 0 it counts the open containers of an ignored value, and depth
        // stands still. For an unknown member holding {"a": [1]} it goes 1, 2, 1, 0 while depth
        // stays 3.
        if (skipDepth > 0) {
            ++skipDepth;
            return true;
        }
        // depth is the number of open objects, so it tells what this one is: the document at 0, a
        // group at 1, a key at 2. A group name that occurs twice makes two entries.
        switch (depth) {
            case 0:
                break;
            case 1:
                groups.push_back({currentKey, {}});
                break;
            case 2:
                groups.back().keys.emplace_back(currentKey, LanguageContentModel{});
                break;
            default:
                if (languageMember == nullptr) {
                    skipDepth = 1;  // an object under a member that is no language: ignored whole
                    return true;
                }
                return Fail("the language \"" + currentKey + "\" of \"" + groups.back().keys.back().first +
                            "\" is neither a string nor null");
        }
        ++depth;
        return true;
    }
    bool end_object() override {
        if (skipDepth > 0) {
            --skipDepth;
            return true;
        }
        --depth;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipDepth > 0) {
            ++skipDepth;
            return true;
        }
        if (depth == 3 && languageMember == nullptr) {
            skipDepth = 1;
            return true;
        }
        return Misplaced("an array");
    }
    bool end_array() override {
        // Arrays are entered in skip mode only, as start_array otherwise stops the parse, so depth
        // needs no change here.
        if (skipDepth > 0)
            --skipDepth;
        return true;
    }
    bool key(string_t& value) override {
        if (skipDepth > 0)
            return true;
        currentKey = value;
        // Points into the model of the last key added and is looked up afresh for each member
        // name, so it is not used after another key has grown the vector.
        if (depth == 3)
            languageMember = groups.back().keys.back().second.Member(currentKey);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        if (error.empty())
            error = "not valid JSON at byte " + std::to_string(position) + ": " + e.what();
        return false;
    }

private:
    // A value that is not an object or array: `value` for a string, `isNull` for null.
    bool Scalar(std::string* value, bool isNull, const char* what) {
        if (skipDepth > 0)
            return true;
        if (depth == 3) {
            if (languageMember == nullptr)
                return true;
            // A language repeated inside one key overwrites the earlier value: "EN": "a" followed
            // by "EN": null ends as nullopt.
            if (value != nullptr)
                *languageMember = std::move(*value);
            else if (isNull)
                languageMember->reset();
            else
                return Fail("the language \"" + currentKey + "\" of \"" + groups.back().keys.back().first +
                            "\" is neither a string nor null");
            return true;
        }
        return Misplaced(what);
    }
    bool Misplaced(const char* what) {
        if (depth == 0)
            return Fail(std::string("the document is ") + what + ", not an object");
        if (depth == 1)
            return Fail("the group \"" + currentKey + "\" is not an object");
        return Fail("the key \"" + currentKey + "\" is not an object");
    }
    bool Fail(std::string message) {
        error = std::move(message);
        return false;
    }

    std::vector<LocalizationGroup>& groups;
    int depth = 0;
    int skipDepth = 0;
    std::string currentKey;
    std::optional<std::string>* languageMember = nullptr;
};

}  // namespace

bool LocalizationDocument::Parse(std::string_view text, std::vector<LocalizationGroup>& groups, std::string& error) {
    // The limit itself is accepted: 4194304 bytes pass and 4194305 are refused, before any of the
    // text is scanned.
    if (text.size() > kMaxDocumentBytes) {
        error = "the document is larger than 4 MiB (" + std::to_string(text.size()) + " bytes)";
        return false;
    }
    // Declared outside the branch because text becomes a view into it and must stay valid until
    // sax_parse returns.
    std::string sanitized;
    if (!IsValidUtf8(text)) {
        sanitized = Platform::Ui::Utf8::Sanitize(text);
        text = sanitized;
    }
    std::vector<LocalizationGroup> read;
    DocumentReader reader(read);
    // The last two arguments make anything but whitespace or comments after the closing brace an
    // error, and let comments in the document be skipped.
    bool ok = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, true);
    if (!ok) {
        error = reader.error.empty() ? "not valid JSON" : reader.error;
        return false;
    }
    groups = std::move(read);
    return true;
}

bool LocalizationDocument::JsonToLocalDictionary(std::string_view text, std::string_view language,
                                                 LocalizationTable& table, std::string& error) {
    if (!LanguageContentModel::IsLanguage(language)) {
        error = "\"" + std::string(language) + "\" is not a language of the document (EN, TH, CN, JP, KR)";
        return false;
    }
    std::vector<LocalizationGroup> groups;
    if (!Parse(text, groups, error))
        return false;
    LocalizationTable made;
    // Repeated keys are counted too, so this is an upper bound on the table's size and filling it
    // causes no rehash.
    size_t count = 0;
    for (const auto& group : groups)
        count += group.keys.size();
    made.reserve(count);
    for (auto& group : groups) {
        for (auto& [key, content] : group.keys) {
            auto* member = content.Member(language);
            std::string value = member->has_value() ? std::move(**member) : std::string{};
            // try_emplace leaves value unmoved when the key is already there, which is why the
            // error line below can still print the discarded text.
            auto [it, added] = made.try_emplace(key, std::move(value));
            if (!added)
                Utilities::DebugLogHelper::LogError("Already has localization key: " + key +
                                                    " added before, the value: " + value +
                                                    " will not be added and discard.");
        }
    }
    table = std::move(made);
    return true;
}

}  // namespace Korvel::Hushling::Localization
