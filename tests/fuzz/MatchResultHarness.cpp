// Match/end's score reports: each input is the Data of a report to a started match of four players, with
// "{match}" and "{p0}".."{p3}" standing for the match's and the players' ids so that inputs reach the rules behind
// the ids. Every answer is an envelope; a refusal carries its code and one validation message and changes nothing;
// an acceptance carries the table; the backend answers the next request as before.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/backend/InProcessBackend.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Korvel::Services::Backend;
using Korvel::Fuzz::Check;
using Json = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds an application/x-www-form-urlencoded body in the order of the fields. Every byte that is
// not a letter or digit is percent-encoded, so JSON text with "&", "=" or quotes in it stays one
// value: "{" becomes "%7B".
std::string Encode(const Fields& fields) {
    static const char* kHex = "0123456789ABCDEF";
    std::string text;
    for (const auto& [name, value] : fields) {
        // The "&" goes before a pair, not after it, and is left out while the text is still empty,
        // so there is none at either end.
        text += text.empty() ? "" : "&";
        for (const std::string* part : {&name, &value}) {
            // Unsigned bytes matter twice: std::isalnum takes no negative value but EOF, and the
            // shifts below index the hex table. 0xC3 gives 12 and 3, hence "%C3".
            for (const unsigned char c : *part) {
                if (std::isalnum(c) != 0) {
                    text.push_back(static_cast<char>(c));
                } else {
                    text += {'%', kHex[c >> 4], kHex[c & 15]};
                }
            }
            // Compares addresses, not text, so the "=" follows the name even when the name and the
            // value are equal strings.
            if (part == &name) {
                text += "=";
            }
        }
    }
    return text;
}

// The seed and the clock are fixed so that neither varies between runs of the same input; the
// logger drops its lines.
BackendSettings Settings() {
    BackendSettings settings;
    settings.logger = [](BackendLogLevel, std::string_view) {};
    settings.randomSeed = 1;
    settings.clock = [] { return int64_t{1'700'000'000}; };
    return settings;
}

// One backend with a started match in it. The backend is declared first, so it exists before the
// constructor's body posts requests through it.
struct World {
    InProcessBackend backend{Settings()};
    std::string token;
    std::string matchId;
    std::vector<std::string> players;

    // The order is fixed, as each request needs what an earlier one returned: the token goes into
    // every later header, the player ids into the room, and the room's id into the joins and the
    // start. The first request is sent with the token still empty.
    World() {
        token = Post("/api/auth/create-token", {{"Credential", std::string(kGameCredential)},
                                                {"Username", std::string(kGameCredential)},
                                                {"Password", std::string(kLocalAccessPassword)}})
                    .body["Data"]["Token"];
        // Keeps the ids that the backend answers with, not the "fuzz-0" to "fuzz-3" sent; later
        // requests and the placeholders use these.
        for (int i = 0; i < 4; ++i) {
            players.push_back(
                Post("/api/Player/register", {{"Id", "fuzz-" + std::to_string(i)}, {"ConnectionId", "c"}})
                    .body["Data"]["Id"]);
        }
        const std::string room = Post("/api/Room/create", {{"PlayerId", players[0]}, {"Password", "pw"},
                                                          {"MapId", "stage1"}, {"CharacterId", "character_default"}})
                                     .body["Data"]["Id"];
        // Starts at 1 because players[0] created the room and is already its owner in the requests
        // above.
        for (int i = 1; i < 4; ++i) {
            Post("/api/Room/join", {{"PlayerId", players[i]}, {"Id", room}, {"Password", "pw"}});
        }
        matchId = Post("/api/Match/start", {{"PlayerId", players[0]}, {"RoomId", room}, {"RavoduzazId", "t"}})
                      .body["Data"]["Id"];
    }

    // Sends one whole HTTP request as text and returns the reply of the first exchange.
    // Content-Length counts the encoded body, so it has to be taken after Encode.
    BackendReply Post(const std::string& path, const Fields& fields) {
        const std::string body = Encode(fields);
        const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                                    "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        const std::vector<ServedExchange> served = backend.Serve(request);
        // When no exchange was served, an empty reply stands in, since front() on an empty vector
        // is undefined.
        return served.empty() ? BackendReply{0, {}, nullptr} : served.front().reply;
    }
};

// Inputs share a world, because building one costs several requests, and what accepted reports
// change carries over to the next inputs. The first call builds without counting; calls 2 to 2000
// count 1 to 1999, and call 2001 reaches 2000 and builds anew. A reference kept from an earlier
// call dangles after that.
World& Renewed() {
    static std::unique_ptr<World> world;
    static int inputs = 0;
    if (world == nullptr || ++inputs % 2000 == 0) {
        world = std::make_unique<World>();
    }
    return *world;
}

std::string Substituted(std::string text, const World& world) {
    const std::pair<std::string, std::string> names[] = {{"{match}", world.matchId}, {"{p0}", world.players[0]},
                                                         {"{p1}", world.players[1]}, {"{p2}", world.players[2]},
                                                         {"{p3}", world.players[3]}};
    for (const auto& [name, value] : names) {
        // The search goes on behind the inserted value, so an id is never searched for
        // placeholders of the same name and the loop ends.
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = Renewed();
    const std::string text = Substituted(std::string(Korvel::Fuzz::AsText(data, size)), world);
    // The sender the report names, so that a report reaches the rules behind "PlayerId is its sender".
    const Json parsed = Json::parse(text, nullptr, false);
    std::string sender = world.players[1];
    // The order of the tests matters: on a const object, operator[] with an absent key is
    // undefined, so contains() has to come first.
    if (parsed.is_object() && parsed.contains("SenderId") && parsed["SenderId"].is_string()) {
        sender = parsed["SenderId"].get<std::string>();
    }
    // Read right before the report is posted, so that a difference afterwards comes from the
    // report and not from the world's setup or an earlier input.
    const int64_t before = world.backend.DatabaseChanges();
    const BackendReply reply = world.Post("/api/Match/end", {{"PlayerId", sender}, {"Data", text}});
    // A held reply is not checked as an envelope; the run goes straight on to the health request.
    if (!reply.held) {
        const std::string body = Envelope::Serialize(reply);
        const Json envelope = Json::parse(body, nullptr, false);
        Check(envelope.is_object(), "match_result", "an answer that is no JSON object", text, body);
        Check(reply.status == 200 || reply.status == 400, "match_result", "an answer of another status", text, body);
        // A missing "IsSuccess" reads as null, which is not true, so such an answer is held to the
        // rules of a refusal.
        if (envelope["IsSuccess"] == true) {
            Check(envelope["Data"].is_object() && envelope["Data"]["ValidationMessages"] == Json::array() &&
                      envelope["Data"]["HiderNodeList"].is_array(),
                  "match_result", "an acceptance without its table", text, body);
        } else {
            Check(world.backend.DatabaseChanges() == before, "match_result", "a refusal that changed the database",
                  text, body);
            // Only a refusal with status 200 must carry exactly one validation message; one with
            // status 400 passes without it.
            Check(reply.status != 200 || (envelope["Data"].is_object() &&
                                          envelope["Data"]["ValidationMessages"].size() == 1),
                  "match_result", "a refusal without its rule", text, body);
        }
    }
    // Post sends every request as a POST, so 405 is as good an answer as 200: both show that the
    // backend still reads and answers requests.
    const BackendReply health = world.Post("/health", {});
    Check(health.status == 405 || health.status == 200, "match_result", "the backend stopped answering", text);
    return 0;
}
