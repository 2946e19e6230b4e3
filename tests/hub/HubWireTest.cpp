/*
 * Checks the hub's text protocol with literal strings and no socket: messages, refusals, the
 * handshake and negotiate bodies, and the splitting of a stream into records. Encoded messages and
 * handshakes end in a separator that their decoders do not take, so Strip removes it between the
 * two. RecordReader does the same job for text that arrives in arbitrary pieces.
 */
#include <gtest/gtest.h>

#include "platform/hub/wire/HubWire.h"

namespace Wire = Korvel::Platform::Hub::Wire;
using nlohmann::json;

namespace {

// Takes a copy and returns it without its last character, after checking that this is the
// separator. Each use is thus also a check that the encoder ended the record.
std::string Strip(std::string record) {
    EXPECT_FALSE(record.empty());
    EXPECT_EQ(record.back(), Wire::kRecordSeparator);
    record.pop_back();
    return record;
}

TEST(HubWire, EncodesEachMessageAsOneSeparatedRecordThatDecodesBack) {
    // Covers an invocation with and without an id, a completion with a result and with an error,
    // and a close with and without a reason.
    const std::vector<Wire::HubMessage> messages = {
        Wire::HubMessage::Ping(),
        Wire::HubMessage::Invocation("MATCH_MAKING", json::array({"p1", "room-7"})),
        Wire::HubMessage::Invocation("Echo", json::array({"hi"}), "4"),
        Wire::HubMessage::CompletionResult("4", "hi"),
        Wire::HubMessage::CompletionError("5", "Failed to invoke 'Nope'"),
        Wire::HubMessage::Close("bye", true),
        Wire::HubMessage::Close(std::nullopt, false),
    };
    for (const Wire::HubMessage& message : messages) {
        const std::string text = Strip(Wire::Encode(message));
        // A separator inside the text would make a reader cut one message into two.
        EXPECT_EQ(text.find(Wire::kRecordSeparator), std::string::npos);
        Wire::HubMessage back;
        std::string error;
        ASSERT_TRUE(Wire::Decode(text, back, error)) << text << ": " << error;
        // Fields that a message type does not use are compared too, so decoding must leave them as
        // the factory function did.
        EXPECT_EQ(back.type, message.type) << text;
        EXPECT_EQ(back.invocationId, message.invocationId) << text;
        EXPECT_EQ(back.target, message.target) << text;
        EXPECT_EQ(back.arguments, message.arguments) << text;
        EXPECT_EQ(back.result, message.result) << text;
        EXPECT_EQ(back.error, message.error) << text;
        EXPECT_EQ(back.allowReconnect, message.allowReconnect) << text;
    }
    // The exact text is fixed here. Keys come out in alphabetical order, because nlohmann's json
    // keeps objects sorted, and unset fields are left out: a ping is its type alone.
    EXPECT_EQ(Strip(Wire::Encode(Wire::HubMessage::Ping())), R"({"type":6})");
    EXPECT_EQ(Strip(Wire::Encode(Wire::HubMessage::Invocation("A", json::array({"x", "y"})))),
              R"({"arguments":["x","y"],"target":"A","type":1})");
}

TEST(HubWire, RefusesRecordsThatAreNotHubMessagesAndNamesWhy) {
    // `reason` is a fragment that the error text must contain, so the wording may change as long
    // as the offending field is still named.
    const struct {
        const char* record;
        const char* reason;
    } cases[] = {
        {"not json", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"target":"A"})", "\"type\""},
        {R"({"type":"1"})", "\"type\""},
        {R"({"type":1,"arguments":[]})", "\"target\""},
        {R"({"type":1,"target":"A","arguments":"x"})", "\"arguments\""},
        {R"({"type":1,"target":"A"})", "\"arguments\""},
        {R"({"type":1,"target":"A","arguments":[],"invocationId":5})", "\"invocationId\""},
        {R"({"type":3})", "\"invocationId\""},
        {R"({"type":3,"invocationId":"1","result":1,"error":"e"})", "both"},
        {R"({"type":7,"allowReconnect":"yes"})", "\"allowReconnect\""},
        {R"({"type":7,"error":5})", "\"error\""},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a reason left by an earlier row cannot satisfy a later one.
        Wire::HubMessage message;
        std::string error;
        EXPECT_FALSE(Wire::Decode(c.record, message, error)) << c.record;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.record << " -> " << error;
    }
}

TEST(HubWire, UnknownMessageTypesDecodeAsUnknownSoTheyCanBeDropped) {
    Wire::HubMessage message;
    std::string error;
    // An unfamiliar type is a success, not an error, and rawType keeps the number received. A
    // caller can skip the message without treating the stream as broken.
    ASSERT_TRUE(Wire::Decode(R"({"type":42,"whatever":true})", message, error));
    EXPECT_EQ(message.type, Wire::MessageType::Unknown);
    EXPECT_EQ(message.rawType, 42);
}

TEST(HubWire, HandshakeAndNegotiateReadBothWays) {
    Wire::HandshakeRequest handshake;
    std::string error;
    ASSERT_TRUE(Wire::DecodeHandshakeRequest(Strip(Wire::EncodeHandshakeRequest()), handshake, error));
    EXPECT_EQ(handshake.protocol, "json");
    EXPECT_EQ(handshake.version, 1);
    // A valid hub message is still not a handshake, so the decoder has to look at the fields and
    // not just at the JSON.
    EXPECT_FALSE(Wire::DecodeHandshakeRequest(R"({"type":6})", handshake, error));

    // Two results are kept apart: the return value says whether the record was a handshake
    // response at all, and `refusal` says whether the other side declined. A refusal such as "no"
    // therefore decodes successfully.
    std::optional<std::string> refusal;
    ASSERT_TRUE(Wire::DecodeHandshakeResponse(Strip(Wire::EncodeHandshakeResponse()), refusal, error));
    EXPECT_FALSE(refusal);
    ASSERT_TRUE(Wire::DecodeHandshakeResponse(Strip(Wire::EncodeHandshakeResponse("no")), refusal, error));
    EXPECT_EQ(refusal, "no");
    EXPECT_FALSE(Wire::DecodeHandshakeResponse(R"({"type":6})", refusal, error));

    Wire::NegotiateResponse negotiated;
    ASSERT_TRUE(Wire::DecodeNegotiateResponse(
        Wire::EncodeNegotiateResponse({1, "id-1", "token-1", std::nullopt}), negotiated, error));
    EXPECT_EQ(negotiated.connectionId, "id-1");
    EXPECT_EQ(negotiated.connectionToken, "token-1");
    // Version 0 has no token: the id is the token.
    ASSERT_TRUE(Wire::DecodeNegotiateResponse(R"({"connectionId":"id-0"})", negotiated, error));
    // `negotiated` still held "token-1" from the call before, so this also shows that a reused
    // object gets its token overwritten.
    EXPECT_EQ(negotiated.connectionToken, "id-0");
    // The server's own error text is passed on. A redirect, a missing id, a transport list without
    // WebSocket and a body that is not JSON each get a reason of their own.
    const struct {
        const char* body;
        const char* reason;
    } refused[] = {
        {R"({"error":"go away"})", "go away"},
        {R"({"negotiateVersion":1})", "no connection id"},
        {R"({"url":"https://elsewhere"})", "redirect"},
        {R"({"connectionId":"a","availableTransports":[{"transport":"LongPolling"}]})", "WebSocket"},
        {"<html>", "negotiate"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(Wire::DecodeNegotiateResponse(c.body, negotiated, error)) << c.body;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.body << " -> " << error;
    }
}

TEST(HubWire, RecordReaderJoinsAndSplitsFramesAndHoldsAPartialRecord) {
    Wire::RecordReader reader(64);
    std::string record;
    // This piece holds one whole record and the first four characters of the next.
    ASSERT_TRUE(reader.Append("{\"type\":6}\x1e{\"ty"));
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record, R"({"type":6})");
    EXPECT_FALSE(reader.Next(record)) << "a record without its separator waits";
    // The rest of the second record arrives, followed by a lone separator. That yields an empty
    // record, which Next reports as a record like the others.
    ASSERT_TRUE(reader.Append("pe\":6}\x1e\x1e"));
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record, R"({"type":6})");
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record, "");
    EXPECT_FALSE(reader.Next(record));
    EXPECT_EQ(reader.PendingBytes(), 0u);
}

TEST(HubWire, RecordReaderRefusesARecordOverTheLimitWithOrWithoutItsSeparator) {
    // Nine characters exceed the limit of 8 even before a separator is seen, so an unfinished
    // record cannot grow without bound.
    Wire::RecordReader open(8);
    EXPECT_FALSE(open.Append(std::string(9, 'x')));
    EXPECT_TRUE(open.Overflowed());
    Wire::RecordReader closed(8);
    EXPECT_FALSE(closed.Append(std::string(9, 'x') + "\x1e"));
    Wire::RecordReader fits(8);
    // The limit applies to each record and leaves out the separator: 17 characters are accepted
    // here because neither part is longer than 8.
    EXPECT_TRUE(fits.Append(std::string(8, 'x') + "\x1e" + std::string(8, 'y')));
}

}  // namespace
