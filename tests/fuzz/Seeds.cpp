// Writes each harness's seed corpus, every seed made by the project's own encoders: fuzz_seeds <folder> <data>
// fills <folder>/<harness>/ (<data> is the game's data folder, for the built-in game-data document).
#include "tests/fuzz/GameDataElements.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/protocol/StageId.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"
#include "platform/http/HttpRequest.h"
#include "platform/hub/wire/HubWire.h"
#include "platform/rooms/wire/Codec.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "tests/fuzz/FormEncoding.h"
#include "tests/fuzz/GameRuntime.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvel;
namespace Rooms = Platform::Rooms;
namespace Mode = Hushling::GameMode;
namespace Team = Hushling::Team;

// One harness's folder of seeds. The counter that names the files lives in the object, so a copy
// would start writing over the names the original uses next; the functions below each own theirs.
class Corpus {
public:
    Corpus(fs::path root, std::string harness) : folder(std::move(root) / harness) {
        // The old folder goes first, so that seeds of an earlier run do not stay behind when fewer
        // are written now.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // Files are named seed-0, seed-1 and so on in the order of the calls, so a seed added in the
    // middle renames those after it. Binary mode and the explicit size keep zero bytes and line
    // ends as they are.
    void Add(std::string_view bytes) {
        std::ofstream out(folder / ("seed-" + std::to_string(count++)), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    fs::path folder;
    int count = 0;
};

// Reads the file whole. One that does not open gives an empty string and no error, so callers
// cannot tell it from an empty file.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each seed comes from the hub's own encoders. Several join two frames in one file, so that a
// reader has to find where the first ends and the second begins.
void HubSeeds(Corpus corpus) {
    namespace Hub = Platform::Hub::Wire;
    corpus.Add(Hub::EncodeHandshakeRequest());
    // A handshake with a message right behind it in the same bytes, as may happen when both arrive
    // in one read.
    corpus.Add(Hub::EncodeHandshakeResponse() + Hub::Encode(Hub::HubMessage::Ping()));
    corpus.Add(Hub::Encode(Hub::HubMessage::Invocation("MATCH_MAKING", nlohmann::json::array({"p1", "room-1"}))));
    corpus.Add(Hub::Encode(Hub::HubMessage::Invocation("Echo", nlohmann::json::array({"x"}), "1")) +
               Hub::Encode(Hub::HubMessage::CompletionResult("1", "x")));
    corpus.Add(Hub::Encode(Hub::HubMessage::CompletionError("2", "nope")) +
               Hub::Encode(Hub::HubMessage::Close("bye", true)));
    corpus.Add(Hub::EncodeNegotiateResponse({1, "id", "token", std::nullopt}));
}

void WireSeeds(Corpus corpus) {
    // Built field by field because it nests the most: options, properties with a string, a boolean
    // and an empty value, and two players, one with properties and one without.
    Rooms::Msg::RoomJoined joined;
    joined.created = true;
    joined.name = "room-1";
    joined.options = {4, 3000, false, true};
    joined.properties = {{"RoomInfo", std::string("{\"a\":1}")}, {"flag", true}, {"gone", std::monostate{}}};
    joined.players = {{1, false, {{"PlayerInfo", std::string("x")}}}, {2, true, {}}};
    joined.masterActor = 1;
    joined.localActor = 2;
    joined.serverTime = 12.5;
    // Messages with filled fields, so that strings, nested lists, vectors and non-ASCII text
    // appear in the corpus; the block after the loop adds the types with default fields.
    const std::vector<Rooms::Message> messages = {
        Rooms::Msg::Hello{Rooms::kProtocolVersion, "app", "user", true},
        Rooms::Msg::CreateRoom{"room", {4, 3000, false, true}},
        Rooms::Msg::SetProperties{3, {{"k", std::monostate{}}, {"b", false}, {"s", std::string("v\xC3\xA9")}}},
        Rooms::Msg::RaiseEvent{101, Rooms::ReceiverGroup::MasterClient, std::string("{}")},
        Rooms::Msg::CallMethod{10001, "RpcPlayerSendInputData", "{\"x\":1}"},
        Rooms::Msg::Instantiate{10001, false, "Characters/PlayerAgent", {1, 2, 3}, {0, 0, 0, 1}, 0, "{}"},
        Rooms::Msg::Stream{10001, 7, {{1, 2, 3}, {0, 1, 0, 0}, 4.5f}},
        Rooms::Msg::Closing{Rooms::DisconnectCause::InvalidAppId, "unknown"},
        Rooms::Msg::Pong{1.0, 2.0},
        joined,
        Rooms::Msg::OperationFailed{Rooms::MessageType::CreateRoom, Rooms::ErrorCode::RoomExists, "taken"},
        Rooms::Msg::PlayerEntered{{3, false, {{"a", true}}}, true},
        Rooms::Msg::PlayerLeft{1, true, 2},
        Rooms::Msg::PropertiesChanged{0, 1, {{"k", std::string("v")}}},
        Rooms::Msg::EventRaised{3, 1, std::string("layout")},
        Rooms::Msg::MethodCalled{2, 10001, "RpcTriggerScannerArea", "arg"},
        Rooms::Msg::Instantiated{5, 0, "Booster/BoosterAgent", {}, {}, 0, "{}"},
        Rooms::Msg::StreamUpdate{2, 10001, 9, {{1, 2, 3}, {0, 0, 0, 1}, 1.5f}},
    };
    for (const Rooms::Message& message : messages) {
        const std::vector<uint8_t> bytes = Rooms::Encode(message);
        // The size is passed along because encoded messages may contain zero bytes, at which a
        // plain character pointer would end.
        corpus.Add({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    // One of every type with its default fields.
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                // The fold runs this lambda once for each index of the variant, and in_place_index
                // builds that alternative. A message type added to the variant therefore gets a
                // seed without a change here, as long as it can be default-constructed.
                const std::vector<uint8_t> bytes = Rooms::Encode(Rooms::Message(std::in_place_index<I>));
                corpus.Add({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
            }(),
            ...);
    }(std::make_index_sequence<std::variant_size_v<Rooms::Message>>{});
}

// Gives a default record its own ID and the current time, for the types that are not built with
// NewRecord here. Both differ from run to run, so the seeds do too.
template <class T>
T Fresh() {
    T record;
    record.ID = Hushling::Utilities::Guid::NewGuid();
    record.Time = Hushling::Utilities::DateTime::Now();
    return record;
}

// Collects records of different types behind their common base and serialises them in one loop at
// the end. Each is filled before it is moved into the list; after the move the local pointer is
// null.
void ProtocolSeeds(Corpus corpus) {
    std::vector<std::unique_ptr<Mode::BaseNetworkData>> records;
    records.push_back(std::make_unique<Mode::ChangeGameplayStateActionData>(Mode::NewRecord{}, 3, 12.5f));

    auto start = std::make_unique<Mode::StartGameplayActionData>(Fresh<Mode::StartGameplayActionData>());
    // The record takes the address of a shared StageId object and not a copy of it.
    start->StageID = &Mode::StageId::Stage2;
    records.push_back(std::move(start));

    Team::PlayerTeamTable teams;
    teams.Set("player-1", Team::PlayerTeam::Hider);
    teams.Set("player-2", Team::PlayerTeam::Seeker);
    records.push_back(std::make_unique<Mode::AssignTeamActionData>(Mode::NewRecord{}, teams, teams));

    auto end = std::make_unique<Mode::EndGameplayActionData>(Fresh<Mode::EndGameplayActionData>());
    end->PlayerResult.Set("player-1", {"player-1", "Ann", 120, true, 30});
    records.push_back(std::move(end));

    auto verify = std::make_unique<Mode::VerifyHidingObjectActionData>(Fresh<Mode::VerifyHidingObjectActionData>());
    verify->StateType = 2;
    records.push_back(std::move(verify));

    auto loaded = std::make_unique<Mode::LoadGameplayAssetsCompletedActionData>(
        Fresh<Mode::LoadGameplayAssetsCompletedActionData>());
    loaded->Timestamp = 4.25f;
    loaded->VerifyCount = 2;
    loaded->IsLoadStageCompleted = true;
    records.push_back(std::move(loaded));

    auto stage = std::make_unique<Mode::GenerateStageActionData>(Fresh<Mode::GenerateStageActionData>());
    stage->StageGeneratorObjective.Id = "stage1";
    // Fills the nested lists with one area and one entry each, so that the seed shows the inner
    // structure and not just empty arrays.
    stage->StageGeneratorObjective.AreaDataList.push_back({"area", 90, {{{{"box", 1, 2, 3, 45}}}}});
    records.push_back(std::move(stage));

    auto clue = std::make_unique<Mode::ClueActionData>(Mode::NewRecord{});
    clue->Type = Mode::MarkerType::Trace;
    clue->MarkerDataList.push_back({Hushling::Utilities::Guid::NewGuid(), {1, 2, 3}, "target"});
    clue->OwnerId = "player-1";
    records.push_back(std::move(clue));

    for (const auto& record : records)
        corpus.Add(record->Serialize());
}

// A seed here is one byte with the record kind, followed by the record's JSON text. It writes a
// default value of every kind first, then the elements of the built-in document and one record
// from each table that has any.
void GameDataRecordSeeds(Corpus corpus, const fs::path& data) {
    using Hushling::Json::GameDataJson;
    // A value that the codec refuses to write is left out without a message. The kind is added as
    // a string of one character, which keeps kind 0 as a real zero byte.
    const auto add = [&](size_t kind, const auto& value) {
        std::string text, error;
        if (GameDataJson::TryWrite(value, text, error))
            corpus.Add(std::string(1, static_cast<char>(kind)) + text);
    };
    // WithRecordKind turns the run-time number into a type and calls the lambda with it as T, so
    // that each kind is written as its own type.
    for (size_t kind = 0; kind < Fuzz::kRecordKinds; ++kind)
        Fuzz::WithRecordKind(kind, [&]<class T>() { add(kind, T{}); });

    // Every element of the built-in document, read and written by the codec, and the first record of each table.
    Hushling::GameData::GameDataDocument document;
    document.Apply(ReadFile(data / "hushling-gamedata.json"));
    // Counts the elements along with ForEachElement, so the byte is right only while that visits
    // them in the order in which WithRecordKind numbers them.
    size_t kind = 0;
    Fuzz::ForEachElement(document, [&](std::string_view, const auto& slot) {
        if (slot != nullptr) {
            add(kind, *slot);
            using Value = Fuzz::SlotValue<decltype(slot)>;
            if constexpr (Hushling::Json::Detail::IsMap<Value>::value) {
                using Record = typename Value::mapped_type;
                // An empty table has no first record, and begin() must not be dereferenced there.
                if (!slot->empty()) {
                    // Kinds from kElementCount on are the ones that are not whole elements. The
                    // number belonging to Record is found by trying each of them; if constexpr
                    // drops the call for the types that do not match, which would not be this
                    // record's type.
                    for (size_t other = Fuzz::kElementCount; other < Fuzz::kRecordKinds; ++other) {
                        Fuzz::WithRecordKind(other, [&]<class T>() {
                            if constexpr (std::is_same_v<T, Record>)
                                add(other, slot->begin()->second);
                        });
                    }
                }
            }
        }
        // Counts absent elements too. Moved into the branch above, it would give every element
        // after an absent one the wrong kind.
        ++kind;
    });
}

// Writes one small document for each element present, and last a document with all of them
// together.
void GameDataDocumentSeeds(Corpus corpus, const fs::path& data) {
    using Hushling::Json::GameDataJson;
    Hushling::GameData::GameDataDocument document;
    document.Apply(ReadFile(data / "hushling-gamedata.json"));
    // The ordered type keeps keys as they were inserted, so the whole document lists its elements
    // in the order of the visit.
    nlohmann::ordered_json whole = nlohmann::ordered_json::object();
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    Fuzz::ForEachElement(document, [&](std::string_view name, const auto& slot) {
        nlohmann::ordered_json element;
        std::string error;
        // An element that is absent or cannot be written is left out of the whole document as well
        // as of the single ones.
        if (slot == nullptr || !GameDataJson::TryWrite(*slot, element, error))
            return;
        whole[std::string(name)] = element;
        // Each element alone too (weapons with the configuration they need): small inputs mutate faster.
        nlohmann::ordered_json one = nlohmann::ordered_json::object();
        // Works only when "weapon_config" is visited before "weapon_data", as the copy in config
        // is made during its visit. In the other order the weapons would be written alone.
        if (name == "weapon_data" && config.contains("weapon_config"))
            one["weapon_config"] = config["weapon_config"];
        one[std::string(name)] = element;
        if (name == "weapon_config")
            config["weapon_config"] = element;
        corpus.Add(one.dump());
    });
    corpus.Add(whole.dump());
}

// The head has to end with a line break, because the Content-Length line is put right behind it;
// the empty line after that closes the headers.
std::string Request(const std::string& head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sends the same token form in several framings: with a length, with "Expect: 100-continue" and as
// multipart. Beside them stand requests without a body, a chunked one and two in a row.
void BackendSeeds(Corpus corpus) {
    const std::string form = Platform::Http::EncodeUrlEncodedForm(
        {{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", "LOCAL_DEPLOYKEY"}});
    // Only the start of a request: the empty line is missing on purpose, so that each seed can add
    // its own headers.
    const std::string post = "POST /api/auth/create-token HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    corpus.Add("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    corpus.Add("HEAD /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    corpus.Add(Request(post + "Content-Type: application/x-www-form-urlencoded\r\n", form));
    corpus.Add(Request(post + "Expect: 100-continue\r\nContent-Type: application/x-www-form-urlencoded\r\n", form));
    std::string multipartType;
    // Also fills multipartType, which the header needs in order to name the boundary, so this has
    // to run before the request is put together.
    const std::string multipart = Fuzz::EncodeMultipart(
        {{"Credential", "Peekaroo"}, {"Username", "Peekaroo"}, {"Password", "LOCAL_DEPLOYKEY"}}, multipartType);
    corpus.Add(Request(post + "Content-Type: " + multipartType + "\r\n", multipart));
    // Chunk sizes are hexadecimal: "a" is 10, the length of "Credential", and 4 that of "=Pee";
    // size 0 ends the body. The cut falls between the name and its "=", so the field has to be
    // joined from two chunks.
    corpus.Add(post + "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
               "a\r\nCredential\r\n4\r\n=Pee\r\n0\r\n\r\n");
    // Two requests in one seed. The first has no body, so the second begins right after its empty
    // line.
    corpus.Add("GET /api/auth/verify-token-player?v=1&x=%20 HTTP/1.1\r\nAuthorization: Bearer abc.def\r\n\r\n"
               "GET /health HTTP/1.0\r\n\r\n");
}

// Score reports with the harness's placeholders: an honest one of a match whose seeker lost, and the same with a
// node raised to a win.
void MatchResultSeeds(Corpus corpus) {
    // Gold follows from the score by integer division: 145 gives 10 + 14 = 24, and 30 gives 13.
    const auto node = [](const std::string& id, int score, bool win) {
        return nlohmann::json{{"PlayerId", id}, {"PlayerName", "N"}, {"Score", score}, {"IsPlayerWin", win},
                              {"Gold", 10 + score / 10}};
    };
    // The report agrees with itself: its Score of 40 is that of the sender's own node, and "{p2}"
    // has the best score with 145. Placeholders stand inside JSON strings, so the text is valid
    // JSON before and after they are replaced.
    nlohmann::json report = {{"SenderId", "{p1}"},
                             {"MatchId", "{match}"},
                             {"Score", 40},
                             {"Result", 1},
                             {"equippedBoosterId", ""},
                             {"BestScoreId", "{p2}"},
                             {"SeekerNode", node("{p0}", 30, false)},
                             {"HiderNodeList", {node("{p2}", 145, true), node("{p3}", 120, true), node("{p1}", 40, false)}}};
    corpus.Add(report.dump());
    // Index 2 is the sender's node, so "{p1}" has to stay last in the list above. Score and Result
    // change with it, to keep the report's own fields in step with the raised node.
    report["HiderNodeList"][2] = node("{p1}", 120, true);
    report["Score"] = 120;
    report["Result"] = 0;
    corpus.Add(report.dump());
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number holds; cut down
    // to 32 bits it would read as 0.
    corpus.Add(R"({"SenderId":"{p1}","MatchId":"{match}","Score":4294967296,"Result":1})");
}

// The first byte tells the two layouts apart: 0 is followed by a URL-encoded body, 1 by the
// content type, a line feed and a multipart body.
void FormSeeds(Corpus corpus) {
    // Chosen for the encoders' special cases: spaces and "&" that need escaping, an empty value,
    // and a character of two bytes in UTF-8.
    const std::vector<Services::Backend::FormFields::Field> fields = {
        {"Credential", "Peekaroo"}, {"Name", "two words & more"}, {"Empty", ""}, {"UTF-8", "h\xC3\xA9llo"}};
    std::vector<Platform::Http::FormField> httpFields;
    for (const auto& field : fields)
        httpFields.push_back({field.name, field.value});
    // Built with a count, because a "\0" literal would be read as an empty string and the leading
    // byte would be lost.
    corpus.Add(std::string(1, '\0') + Platform::Http::EncodeUrlEncodedForm(httpFields));
    std::string contentType;
    const std::string body = Fuzz::EncodeMultipart(fields, contentType);
    corpus.Add("\x01" + contentType + "\n" + body);
    corpus.Add("\x01" + contentType + "\n" + Fuzz::EncodeMultipart({{"a\"b\\c", "x\r\n-"}}, contentType));
}

// Lets the real stores write their files in a temporary folder and takes the bytes of those files
// as seeds, so the seeds follow the stores' format when it changes.
void StorageSeeds(Corpus corpus) {
    char pattern[] = "/tmp/hushling-seeds-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array. If it
    // fails, the corpus folder stays empty and the other seeds are not affected.
    if (mkdtemp(pattern) == nullptr)
        return;
    const fs::path folder = pattern;
    const Platform::Storage::ErrorHook quiet = [](std::string_view) {};
    {
        Platform::Storage::Preferences preferences(folder / "prefs.json", quiet);
        preferences.SetString("PlayerName", "Ann");
        preferences.SetInt("Volume", 7);
        preferences.SetFloat("Sensitivity", 0.8f);
        // Close to the largest float, about 3.4e38, so that a number with a large exponent is in
        // the file.
        preferences.SetFloat("Big", 3.0e38f);
        // Values reach the file with this call, and the block ends the store before the file is
        // read.
        preferences.Save();
    }
    corpus.Add(ReadFile(folder / "prefs.json"));
    {
        Platform::Storage::ProtectedStorage secrets(folder / "secrets.json", quiet);
        // No Save follows as with the preferences: Set itself stores the value.
        secrets.Set("access_token", "abc.def.ghi");
        secrets.Set("refresh", "\xE2\x82\xAC token");
    }
    corpus.Add(ReadFile(folder / "secrets.json"));
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    // The program's name counts as the first argument, so two folders make three.
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds <corpus folder> <data folder>\n";
        return 2;
    }
    // Comes before any seed is made, as in the protocol harness, since records and game data are
    // built below.
    Fuzz::GameRuntime();
    const fs::path root = argv[1];
    const fs::path data = argv[2];
    // The braces build each Corpus as its function is called, so a harness's folder is emptied
    // just before it is filled again. The second string is the folder's name below the root.
    WireSeeds({root, "wire"});
    HubSeeds({root, "hub"});
    ProtocolSeeds({root, "protocol"});
    GameDataRecordSeeds({root, "gamedata_record"}, data);
    GameDataDocumentSeeds({root, "gamedata_document"}, data);
    BackendSeeds({root, "backend"});
    FormSeeds({root, "form"});
    MatchResultSeeds({root, "match_result"});
    StorageSeeds({root, "storage"});
    return 0;
}
