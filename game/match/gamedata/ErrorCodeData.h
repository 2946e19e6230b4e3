#pragma once

#include <string>

namespace Korvel::Hushling::GameData {

// The texts of one seven-digit error code (values of "error_code", keyed by the code). The popup shows the texts of
// the two localization keys.
struct ErrorCodeData {
    std::string ID;
    std::string Module;
    std::string Code;
    std::string ClassName;
    std::string Title;
    std::string Message;
    std::string LocalizationTitleKey;
    std::string LocalizationMessageKey;
    std::string ErrorCode;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("module", Module);
        v("code", Code);
        v("class_name", ClassName);
        v("title", Title);
        v("message", Message);
        v("localization_title", LocalizationTitleKey);
        v("localization_text", LocalizationMessageKey);
        v("error_code", ErrorCode);
    }
};

}  // namespace Korvel::Hushling::GameData
