// The game-data codec on one element or record, chosen by the input's first byte (the rest is the JSON text):
// what it reads writes back, that text reads again, and writing the second value gives the same text.
#include "tests/fuzz/GameDataElements.h"

#include <string>

#include "game/core/utilities/json/JsonCodec.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/GameRuntime.h"

namespace {

using Korvel::Fuzz::Check;
using Korvel::Hushling::Json::GameDataJson;

template <class T>
void RoundTrip(std::string_view input) {
    T first{};
    std::string error;
    if (!GameDataJson::TryRead(input, first, error)) {
        Check(!error.empty(), "gamedata_record", "a refusal without a reason", input);
        return;
    }
    std::string text;
    Check(GameDataJson::TryWrite(first, text, error), "gamedata_record", "an accepted value does not write: " + error,
          input);
    T second{};
    Check(GameDataJson::TryRead(std::string_view(text), second, error), "gamedata_record", "the value's own text is refused: " + error,
          input, text);
    std::string again;
    Check(GameDataJson::TryWrite(second, again, error), "gamedata_record", "the re-read value does not write", text);
    Check(again == text, "gamedata_record", "the second text differs", text, again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Korvel::Fuzz::GameRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view json = Korvel::Fuzz::AsText(data + 1, size - 1);
    Korvel::Fuzz::WithRecordKind(data[0] % Korvel::Fuzz::kRecordKinds,
                                 [&]<class T>() { RoundTrip<T>(json); });
    return 0;
}
