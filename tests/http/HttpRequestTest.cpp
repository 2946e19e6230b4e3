#include <gtest/gtest.h>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace Korvel::Platform::Http {
namespace {

TEST(PercentEncode, KeepsUnreservedAndEncodesEverythingElseWithCapitalHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a%20b"},
        {"a+b&c=d?e/f#g%", "a%2Bb%26c%3Dd%3Fe%2Ff%23g%25"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\r\n", 3), "%00%0D%0A"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(PercentEncode(text), expected) << text;
    }
}

TEST(BuildUrl, AppendsEncodedQueryInOrderAfterAnExistingOne) {
    HttpRequest request;
    request.url = "http://h:1/api/Player/get";
    EXPECT_EQ(BuildUrl(request), "http://h:1/api/Player/get");
    request.query = {{"Id", "p 1"}, {"ConnectionId", "c&7"}};
    EXPECT_EQ(BuildUrl(request), "http://h:1/api/Player/get?Id=p%201&ConnectionId=c%267");
    request.url = "http://h:1/get?SocialId=s9";
    EXPECT_EQ(BuildUrl(request), "http://h:1/get?SocialId=s9&Id=p%201&ConnectionId=c%267");
    request.url = "http://h:1/get?";
    EXPECT_EQ(BuildUrl(request), "http://h:1/get?Id=p%201&ConnectionId=c%267");
}

TEST(FormEncoding, AutomaticTurnsMultipartOnlyAboveTheThreshold) {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.form = {{"Id", "p1"}, {"Data", std::string(kAutomaticMultipartThreshold, 'x')}};
    EXPECT_EQ(ResolveFormEncoding(request), FormEncoding::UrlEncoded);
    request.form[1].value.push_back('x');
    EXPECT_EQ(ResolveFormEncoding(request), FormEncoding::Multipart);
    request.formEncoding = FormEncoding::UrlEncoded;
    EXPECT_EQ(ResolveFormEncoding(request), FormEncoding::UrlEncoded);
    EXPECT_EQ(EncodeUrlEncodedForm({{"Id", "p1"}, {"Name", "Ann B"}}), "Id=p1&Name=Ann%20B");
}

TEST(DescribeForLog, NeverWritesSecretValues) {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = "http://user:hunter2@127.0.0.1:5/api/auth/create-token?token=tok-123&Id=p1#frag";
    request.query = {{"Password", "q-secret"}};
    request.headers = {{"Authorization", "Bearer abc.def"}, {"client_version", "1.2.3"}, {"Cookie", "s=cookie-v"}};
    request.form = {{"Credential", "Peekaroo"}, {"Password", "SECRET_PASSWORD"}, {"Name", "Ann"}};
    const std::string line = DescribeForLog(request);
    for (const char* secret : {"hunter2", "tok-123", "q-secret", "abc.def", "cookie-v", "SECRET_PASSWORD", "Ann"}) {
        EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
    }
    for (const char* kept : {"POST", "127.0.0.1:5/api/auth/create-token", "Id=p1", "client_version: 1.2.3",
                             "Authorization: <redacted>", "Password (15 bytes)"}) {
        EXPECT_NE(line.find(kept), std::string::npos) << kept << " missing from " << line;
    }
}

TEST(HttpResponse, FindsHeadersWithoutRegardToCase) {
    HttpResponse response;
    response.headers = {{"Content-Type", "application/json"}, {"X-A", "1"}, {"x-a", "2"}};
    EXPECT_EQ(response.FindHeader("content-type").value_or(""), "application/json");
    EXPECT_EQ(response.FindHeader("X-a").value_or(""), "1");
    EXPECT_FALSE(response.FindHeader("missing").has_value());
}

}  // namespace
}  // namespace Korvel::Platform::Http
