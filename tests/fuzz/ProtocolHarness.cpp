// The match protocol's "$type" reader: a record it accepts serialises, that text reads back as the same type, and
// serialising the second record gives the same text.
#include <memory>
#include <string>

#include "game/match/protocol/BaseGameModeActionData.h"
#include "game/match/protocol/BaseGameModeTimeoutActionData.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/GameRuntime.h"

namespace {

using Korvel::Fuzz::Check;

// Base selects the record family through its static TryRead. The input is not compared with the
// first serialisation, only the first with the second, because accepted text may be formatted
// differently from what the record writes.
template <class Base>
void RoundTrip(std::string_view input) {
    std::string error;
    std::unique_ptr<Base> first = Base::TryRead(input, error);
    // A refusal is a normal outcome for mutated input and ends the round trip, provided that it
    // says why.
    if (first == nullptr) {
        Check(!error.empty(), "protocol", "a refusal without a reason", input);
        return;
    }
    std::string text;
    Check(first->TrySerialize(text), "protocol", "an accepted record does not serialise", input);
    std::unique_ptr<Base> second = Base::TryRead(text, error);
    Check(second != nullptr, "protocol", "the record's own text is refused: " + error, input, text);
    Check(second->TypeName() == first->TypeName(), "protocol", "the text reads back as another type", text);
    std::string again;
    Check(second->TrySerialize(again), "protocol", "the re-read record does not serialise", text);
    Check(again == text, "protocol", "the second serialisation differs", text, again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer calls this once before the first input, so the runtime is ready before any record
    // is read.
    Korvel::Fuzz::GameRuntime();
    return 0;
}

// Both families get the same bytes; text that one of them refuses may still be a record of the
// other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = Korvel::Fuzz::AsText(data, size);
    RoundTrip<Korvel::Hushling::GameMode::BaseGameModeActionData>(input);
    RoundTrip<Korvel::Hushling::GameMode::BaseGameModeTimeoutActionData>(input);
    return 0;
}
