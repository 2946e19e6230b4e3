/*
 * Checks how URL-encoded and multipart bodies become an ordered list of named fields, and which
 * malformed bodies are refused. The parser tests run tables of cases in which an expected list
 * must match exactly and an absent one means refusal. Results pass through a helper that turns
 * them into plain pairs, so order, repeats and empty values all count in the comparison. The
 * lookup rules of the field list are tested on one filled by hand, without a parser.
 */
#include <gtest/gtest.h>

#include "services/backend/FormFields.h"

namespace Korvel::Services::Backend {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Copies the fields in the order All() gives them and keeps repeated names, so a plain == on the
// result notices a reordered, dropped or merged field.
Fields Flatten(const FormFields& form) {
    Fields fields;
    for (const auto& field : form.All()) {
        fields.emplace_back(field.name, field.value);
    }
    return fields;
}

TEST(ParseUrlEncoded, DecodesInOrderAndRefusesBadEncoding) {
    struct Case {
        std::string text;
        std::optional<Fields> expected;  // nothing: refused
    };
    // Splitting comes before decoding: in "Name=Ann+B%26C" the %26 becomes an & inside the value
    // and starts no new field. Only the first = separates, so "a=b=c" gives a the value "b=c".
    // Empty pieces between & signs are skipped, a name without = gets an empty value, but an empty
    // name is refused.
    const Case cases[] = {
        {"", Fields{}},
        {"Id=p1&Name=Ann+B%26C", Fields{{"Id", "p1"}, {"Name", "Ann B&C"}}},
        {"a=1&&b=2&", Fields{{"a", "1"}, {"b", "2"}}},
        {"flag&e=", Fields{{"flag", ""}, {"e", ""}}},
        {"Ids=%5B%22a%22%2C%22b%22%5D", Fields{{"Ids", "[\"a\",\"b\"]"}}},
        {"u=%c3%a9", Fields{{"u", "\xC3\xA9"}}},
        {"a=b=c", Fields{{"a", "b=c"}}},
        {"a=%", std::nullopt},
        {"a=%4", std::nullopt},
        {"a=%G0", std::nullopt},
        {"%zz=1", std::nullopt},
        {"=value", std::nullopt},
    };
    for (const Case& c : cases) {
        const FormParseResult result = ParseUrlEncoded(c.text);
        EXPECT_EQ(result.Ok(), c.expected.has_value()) << c.text << ": " << result.error;
        // Both sides must hold a value before they are compared; a case where only one does has
        // already failed on the line above.
        if (result.Ok() && c.expected) {
            EXPECT_EQ(Flatten(result.fields), *c.expected) << c.text;
        }
    }
}

TEST(ParseUrlEncoded, RefusesMoreFieldsThanTheLimit) {
    std::string text;
    // The <= makes one field more than the limit. The & at the end of the text adds none, as empty
    // pieces are skipped.
    for (size_t i = 0; i <= kMaxFormFields; ++i) {
        text += "f=1&";
    }
    EXPECT_FALSE(ParseUrlEncoded(text).Ok());
}

TEST(ParseMultipart, ReadsNamedPartsAndRefusesBrokenBodies) {
    // The line break before the next boundary belongs to that boundary, so this value is "p1"
    // without it.
    const std::string part1 = "--xyz\r\nContent-Disposition: form-data; name=\"PlayerId\"\r\n\r\np1\r\n";
    // The value holds "--xy", a mere prefix of the boundary "--xyz", and a line break of its own;
    // both must come through unchanged. The lower-case header name must be recognised too.
    const std::string part2 =
        "--xyz\r\ncontent-disposition: form-data; name=\"Data\"; filename=\"d.json\"\r\nContent-Type: application/json"
        "\r\n\r\n{\"a\":\"--xy\"}\r\nline2\r\n";
    struct Case {
        const char* what;
        std::string contentType;
        std::string body;
        std::optional<Fields> expected;
    };
    // A boundary counts only at the start of the body or after a line break: text before it is
    // skipped in the preamble case, while "x--xyz--" is refused. The final boundary needs no line
    // break after it, but a body that ends without one is refused even when its only part is
    // complete.
    const Case cases[] = {
        {"two parts", "multipart/form-data; boundary=xyz", part1 + part2 + "--xyz--\r\n",
         Fields{{"PlayerId", "p1"}, {"Data", "{\"a\":\"--xy\"}\r\nline2"}}},
        {"quoted boundary and preamble", "multipart/form-data; charset=utf-8; boundary=\"xyz\"",
         "preamble\r\n" + part1 + "--xyz--", Fields{{"PlayerId", "p1"}}},
        {"empty value", "multipart/form-data; boundary=xyz",
         "--xyz\r\nContent-Disposition: form-data; name=\"e\"\r\n\r\n\r\n--xyz--", Fields{{"e", ""}}},
        {"no parts", "multipart/form-data; boundary=xyz", "--xyz--", Fields{}},
        {"no boundary parameter", "multipart/form-data", part1 + "--xyz--", std::nullopt},
        {"boundary absent from body", "multipart/form-data; boundary=abc", part1 + "--xyz--", std::nullopt},
        {"unterminated part", "multipart/form-data; boundary=xyz", part1, std::nullopt},
        {"headers never end", "multipart/form-data; boundary=xyz",
         "--xyz\r\nContent-Disposition: form-data; name=\"a\"\r\n", std::nullopt},
        {"part without disposition", "multipart/form-data; boundary=xyz",
         "--xyz\r\nContent-Type: text/plain\r\n\r\nv\r\n--xyz--", std::nullopt},
        {"header line without colon", "multipart/form-data; boundary=xyz",
         "--xyz\r\nContent-Disposition form-data\r\n\r\nv\r\n--xyz--", std::nullopt},
        {"bare line feed in a quoted name", "multipart/form-data; boundary=xyz",
         "--xyz\r\nContent-Disposition: form-data; name=\"a\r\\\nb\"\r\n\r\nv\r\n--xyz--", std::nullopt},
        {"bare carriage return in a header", "multipart/form-data; boundary=xyz",
         "--xyz\r\nContent-Disposition: form-data; name=\"a\rb\"\r\n\r\nv\r\n--xyz--", std::nullopt},
        {"garbage after boundary", "multipart/form-data; boundary=xyz", "--xyzjunk\r\n", std::nullopt},
        {"boundary at offset one", "multipart/form-data; boundary=xyz", "x--xyz--", std::nullopt},
    };
    for (const Case& c : cases) {
        const FormParseResult result = ParseMultipart(c.contentType, c.body);
        EXPECT_EQ(result.Ok(), c.expected.has_value()) << c.what << ": " << result.error;
        if (result.Ok() && c.expected) {
            EXPECT_EQ(Flatten(result.fields), *c.expected) << c.what;
        }
    }
}

// Find gives a pointer to the first value added under a name, or null when there is none.
TEST(FormFields, FindsTheFirstOfANameAndListsMissingOnes) {
    FormFields form;
    form.Add("Id", "1");
    form.Add("Id", "2");
    form.Add("Name", "n");
    ASSERT_NE(form.Find("Id"), nullptr);
    EXPECT_EQ(*form.Find("Id"), "1");
    EXPECT_EQ(form.Find("id"), nullptr);  // names are case-sensitive
    // Id and Name are present and drop out; the rest keep the order in which they were asked for,
    // not an alphabetical one.
    EXPECT_EQ(form.Missing({"Id", "Password", "Name", "Credential"}),
              (std::vector<std::string>{"Password", "Credential"}));
}

}  // namespace
}  // namespace Korvel::Services::Backend
