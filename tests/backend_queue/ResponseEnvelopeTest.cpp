/*
 * Checks how BackendJson fills the response envelope, with TokenModel as the payload. Bodies are
 * literal JSON read by TryRead, whose return value and error text are separate from the envelope's
 * own IsSuccess. The first test varies the spelling of the keys, the second the presence of Data.
 */
#include <gtest/gtest.h>

#include "QueueWorld.h"
#include "game/backend/network/BaseResponseModel.h"
#include "game/core/utilities/json/JsonCodec.h"

namespace {

using Korvel::Generic::NetworkBackend::BaseResponseModel;
using Korvel::Generic::NetworkBackend::EventResponseModel;
using Korvel::Hushling::Json::BackendJson;
using Korvel::Hushling::NetworkBackend::TokenModel;

TEST(ResponseEnvelope, ReadsTheBackendsEnvelopeWhateverTheLetterCase) {
    for (const char* body : {
             R"({"ClientId":3,"action":"create-token","server_time":1700000000123,"result":{"any":[1]},
                 "supported_clients":["1.0.0"],"IsSuccess":true,"Error":null,"ErrorCode":null,
                 "Name":"create-token","Data":{"Token":"abc"}})",
             R"({"clientid":3,"ACTION":"create-token","Server_Time":1700000000123,"RESULT":{"any":[1]},
                 "supported_CLIENTS":["1.0.0"],"isSuccess":true,"error":null,"errorcode":null,
                 "name":"create-token","data":{"token":"abc"}})",
         }) {
        EventResponseModel<TokenModel> answer;
        std::string error;
        ASSERT_TRUE(BackendJson::TryRead(std::string_view(body), answer, error)) << error;
        EXPECT_EQ(answer.GetClientId(), 3);
        EXPECT_EQ(answer.Action, "create-token");
        // The value needs more than 32 bits, so a narrower field would fail here.
        EXPECT_EQ(answer.ServerTime, 1700000000123);
        EXPECT_EQ(answer.Result["any"][0], 1);
        EXPECT_EQ(answer.SupportedClients, std::vector<std::string>{"1.0.0"});
        EXPECT_TRUE(answer.IsSuccess);
        // A JSON null must leave the optional empty, not holding an empty string.
        EXPECT_FALSE(answer.Error.has_value());
        EXPECT_EQ(answer.Name, "create-token");
        ASSERT_TRUE(answer.Data.has_value());
        EXPECT_EQ(answer.Data->Token, "abc");
    }
}

TEST(ResponseEnvelope, ARefusalIsReadableAndAMissingPayloadIsNone) {
    EventResponseModel<TokenModel> answer;
    std::string error;
    // TryRead answers true for a refusal too: it tells that the JSON was readable, not that the
    // backend agreed.
    ASSERT_TRUE(BackendJson::TryRead(std::string_view(R"({"IsSuccess":false,"Error":"no","ErrorCode":"1000007"})"),
                                     answer, error));
    EXPECT_FALSE(answer.IsSuccess);
    EXPECT_EQ(answer.ErrorCode, "1000007");
    EXPECT_FALSE(answer.Data.has_value());
    // The same object is read into again, now with Data present but null, which must count the
    // same as the absent key above.
    ASSERT_TRUE(BackendJson::TryRead(std::string_view(R"({"IsSuccess":true,"Data":null})"), answer, error));
    EXPECT_FALSE(answer.Data.has_value());
}

}  // namespace
