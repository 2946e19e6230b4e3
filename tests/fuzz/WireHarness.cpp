// The room wire decoder: whatever it accepts re-encodes to a message of the same size that decodes again, and
// encoding that gives the same bytes; the enumerations it accepts are in range.
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/rooms/wire/Codec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Korvel::Platform::Rooms;

// Only a view: the vector has to live as long as it is used. A temporary passed within one Check
// call lasts until that call ends.
std::string_view Bytes(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// An enumeration variable can hold a byte that none of its names covers. ToString answers
// "Unknown" for such a value, so comparing its text finds bytes the decoder should have refused.
void CheckRanges(const Message& message) {
    std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            // Chosen at compile time, because the other message types do not have these fields.
            if constexpr (std::is_same_v<M, Msg::OperationFailed>) {
                Korvel::Fuzz::Check(std::strcmp(ToString(m.operation), "Unknown") != 0, "wire",
                                    "decoded an operation byte outside the message types");
                Korvel::Fuzz::Check(std::strcmp(ToString(m.code), "Unknown") != 0, "wire",
                                    "decoded an error code outside the codes");
            } else if constexpr (std::is_same_v<M, Msg::Closing>) {
                Korvel::Fuzz::Check(std::strcmp(ToString(m.cause), "Unknown") != 0, "wire",
                                    "decoded a disconnect cause outside the causes");
            }
        },
        message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    int accepted = 0;
    // The input carries no direction or channel from outside, so all four combinations are tried
    // on the same bytes.
    for (Direction direction : {Direction::ToServer, Direction::ToClient}) {
        for (Channel channel : {Channel::Reliable, Channel::Unreliable}) {
            Decoded first = Decode(input, direction, channel);
            if (!first.message) {
                // Being refused is normal here, but the decoder has to give a reason.
                Korvel::Fuzz::Check(!first.error.empty(), "wire", "a refusal without a reason");
                continue;
            }
            ++accepted;
            CheckRanges(*first.message);
            // The type alone decides the direction and the channel, so they must match the ones
            // the decoder was asked for.
            Korvel::Fuzz::Check(DirectionOf(TypeOf(*first.message)) == direction &&
                                    ChannelOf(TypeOf(*first.message)) == channel,
                                "wire", "accepted a message on another direction or channel");
            const std::vector<uint8_t> encoded = Encode(*first.message);
            // Only the order of property keys may differ from the input: same size, same type byte.
            Korvel::Fuzz::Check(encoded.size() == size && encoded[0] == data[0], "wire",
                                "re-encoding changed the size or the type", Korvel::Fuzz::AsText(data, size),
                                Bytes(encoded));
            Decoded second = Decode(encoded, direction, channel);
            Korvel::Fuzz::Check(second.message.has_value(), "wire", "the re-encoded message is refused: " + second.error,
                                Bytes(encoded));
            // This comparison can ask for equal bytes where the one with the input cannot: the
            // first encoding has already put the property keys in the encoder's order.
            Korvel::Fuzz::Check(Encode(*second.message) == encoded, "wire", "the second encoding differs",
                                Bytes(encoded), Bytes(Encode(*second.message)));
        }
    }
    // Each type belongs to one direction and one channel, so at most one of the four attempts may
    // succeed; none does for an input that is no message.
    Korvel::Fuzz::Check(accepted <= 1, "wire", "one message accepted on two channels or directions");
    return 0;
}
