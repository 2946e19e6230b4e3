// The push hub's record reader and message codec: a stream split into records never yields a record over the
// limit; whatever message decodes re-encodes to one that decodes to the same message and encodes the same again;
// the handshake and negotiate readers never throw.
#include <string>

#include "platform/hub/wire/HubWire.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

namespace Wire = Korvel::Platform::Hub::Wire;
constexpr size_t kLimit = 4096;

void CheckRecord(const std::string& record) {
    Korvel::Fuzz::Check(record.size() <= kLimit, "hub", "a record over the limit came through");
    Wire::HubMessage first;
    std::string error;
    if (!Wire::Decode(record, first, error)) {
        Korvel::Fuzz::Check(!error.empty(), "hub", "a refusal without a reason", record);
    } else if (first.type != Wire::MessageType::Unknown) {
        std::string encoded = Wire::Encode(first);
        Korvel::Fuzz::Check(!encoded.empty() && encoded.back() == Wire::kRecordSeparator, "hub",
                            "an encoding without its separator", record, encoded);
        encoded.pop_back();
        Wire::HubMessage second;
        Korvel::Fuzz::Check(Wire::Decode(encoded, second, error), "hub", "the re-encoded message is refused: " + error,
                            record, encoded);
        Korvel::Fuzz::Check(second.type == first.type && second.target == first.target &&
                                second.invocationId == first.invocationId && second.error == first.error &&
                                second.allowReconnect == first.allowReconnect,
                            "hub", "the re-encoded message differs", record, encoded);
        Korvel::Fuzz::Check(Wire::Encode(second) == Wire::Encode(first), "hub", "the second encoding differs", record,
                            encoded);
    }
    Wire::HandshakeRequest handshake;
    Wire::DecodeHandshakeRequest(record, handshake, error);
    std::optional<std::string> refusal;
    Wire::DecodeHandshakeResponse(record, refusal, error);
    Wire::NegotiateResponse negotiated;
    Wire::DecodeNegotiateResponse(record, negotiated, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = Korvel::Fuzz::AsText(data, size);
    // The same bytes as one frame and as frames of 7 bytes: the records must be the same.
    Wire::RecordReader whole(kLimit);
    Wire::RecordReader pieces(kLimit);
    const bool wholeFits = whole.Append(input);
    bool piecesFit = true;
    for (size_t at = 0; at < input.size() && piecesFit; at += 7) {
        piecesFit = pieces.Append(input.substr(at, 7));
    }
    Korvel::Fuzz::Check(wholeFits == piecesFit, "hub", "the limit depends on how the frames were split", input);
    std::string a, b;
    while (whole.Next(a)) {
        Korvel::Fuzz::Check(pieces.Next(b) && a == b, "hub", "the records depend on how the frames were split", input);
        CheckRecord(a);
    }
    return 0;
}
