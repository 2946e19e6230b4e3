/*
 * Runs the local Google, Facebook, Apple and hosted-auth clients against a backend started
 * in-process, and checks SealedStore on files in a temporary home. Calls answer through callbacks,
 * so the fixture pumps the HTTP client on the test's thread until the answer is in. A client built
 * anew on the same files plays the next run of the game. For answers that cannot be read, a
 * scripted server takes the backend's place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/accounts/Crypto.h"
#include "platform/accounts/LocalAccountsClients.h"
#include "platform/accounts/SealedStore.h"
#include "platform/storage/ProtectedStorage.h"
#include "services/stack/ServiceStack.h"
#include "tests/app/AppTestSupport.h"
#include "tests/backend_queue/MisbehavingServer.h"

namespace {

namespace A = Korvel::Platform::Accounts;
using Korvel::Platform::Storage::ProtectedStorage;

// The clients of the local service over one HTTP client, their protected storage in a folder of their own.
struct Clients {
    // In the initializer the name in parentheses is the parameter, which hides the member of the
    // same name.
    explicit Clients(std::string base) : base(std::move(base)) {}
    // Builds new objects on the same two files at each call, so a caller sees what earlier ones
    // wrote to disk and nothing they merely hold in memory.
    std::shared_ptr<A::SealedStore> Storage() {
        return std::make_shared<A::SealedStore>(std::make_shared<ProtectedStorage>(file), file.parent_path() / "key");
    }
    // Waits by polling on the calling thread, at most ten seconds, so a lost answer fails the test
    // instead of hanging it. `done` is asked once more at the end and must bear repeated calls.
    // The assertion leaves only this function; the caller carries on.
    template <class Done>
    void Until(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            http->Poll();
            http->WaitForActivity(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done());
    }
    // Turns a callback call into a plain return value, whether the callback comes inside `call` or
    // in a later poll. When the wait runs out, the caller gets a Faulted result with "no answer".
    A::TaskResult Run(const std::function<void(A::TaskDone)>& call) {
        std::optional<A::TaskResult> result;
        call([&](const A::TaskResult& r) { result = r; });
        Until([&] { return result.has_value(); });
        return result.value_or(A::TaskResult{A::TaskOutcome::Faulted, "no answer"});
    }
    // Reads the file as it lies on disk, past the sealing, so a test can search it for clear text.
    // A file that cannot be opened gives an empty text.
    std::string FileText() const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Must stay above `file`, whose initializer reads XDG_DATA_HOME: members are set up in
    // declaration order, and the variable has to name the temporary home by then.
    AppTest::TempHome home;
    std::filesystem::path file = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "secrets.json";
    std::shared_ptr<Korvel::Platform::Http::HttpClient> http = std::make_shared<Korvel::Platform::Http::HttpClient>();
    std::string base;
};

// A backend alone, on a free port and with its data in memory, both by the settings' defaults, so
// stacks of several tests do not meet. The logger drops the lines to keep the test output
// readable.
struct LocalStack {
    LocalStack() {
        Korvel::Services::Stack::ServiceStackSettings settings;
        settings.startRoomServer = false;
        settings.logger = [](auto, std::string_view) {};
        stack = std::make_unique<Korvel::Services::Stack::ServiceStack>(settings);
        std::string error;
        EXPECT_TRUE(stack->Start(&error)) << error;
    }
    // Asks the running stack because the port is known only after Start; a stopped stack would
    // give an empty string.
    std::string Url() const { return stack->Addresses().backendBaseUrl; }
    std::unique_ptr<Korvel::Services::Stack::ServiceStack> stack;
};

// Follows one user through a whole life: sign-in, a restart, link, e-mail change, unlink and
// deletion. Google and Facebook use the same identity name but are separate provider accounts
// until the link joins them to one user.
TEST(LocalAccounts, ASocialUserSignsInLinksUnlinksAndIsRememberedUntilDeleted) {
    LocalStack local;
    Clients c(local.Url());
    A::LocalGoogleClient google(c.http, c.base, "ada");
    std::optional<A::GoogleSignInResult> signedIn;
    google.SignIn([&](const A::GoogleSignInResult& r) { signedIn = r; });
    c.Until([&] { return signedIn.has_value(); });
    ASSERT_EQ(signedIn->outcome, A::TaskOutcome::Completed) << signedIn->error;

    // Kept outside the block below, whose end destroys the first auth client as the end of a run
    // would.
    std::string uid;
    {
        A::LocalHostedAuth auth(c.http, c.base, c.Storage());
        int changes = 0;
        auth.SubscribeUserChanged([&] { ++changes; });
        ASSERT_TRUE(c.Run([&](A::TaskDone d) { auth.SignInWithCredential(A::GoogleCredential(signedIn->idToken), d); })
                        .Ok());
        ASSERT_NE(auth.CurrentUser(), nullptr);
        EXPECT_EQ(changes, 1);
        uid = auth.CurrentUser()->uid;
        ASSERT_EQ(auth.CurrentUser()->providers.size(), 1u);
        EXPECT_EQ(auth.CurrentUser()->providers[0].uid, signedIn->userId);
    }
    EXPECT_EQ(c.FileText().find(uid), std::string::npos) << "the stored record is sealed";
    // The constructor alone restores the user from storage; no request has been made yet when
    // CurrentUser is read.
    A::LocalHostedAuth auth(c.http, c.base, c.Storage());
    ASSERT_NE(auth.CurrentUser(), nullptr) << "the user is there again on the next run";
    EXPECT_EQ(auth.CurrentUser()->uid, uid);
    // Succeeds only with a valid session, so the session was restored along with the user.
    EXPECT_TRUE(c.Run([&](A::TaskDone d) { auth.Reload(d); }).Ok());

    A::LocalFacebookClient facebook(c.http, c.base, "ada");
    ASSERT_TRUE(c.Run([&](A::TaskDone d) { facebook.LogInWithReadPermissions({"email"}, d); }).Ok());
    ASSERT_TRUE(facebook.IsLoggedIn());
    // Called twice with the same access token: the first call links, the second must be refused.
    const auto link = [&] {
        return c.Run([&](A::TaskDone d) { auth.Link(A::FacebookCredential(facebook.CurrentAccessToken()), d); });
    };
    ASSERT_TRUE(link().Ok());
    EXPECT_EQ(auth.CurrentUser()->providers.size(), 2u);
    EXPECT_FALSE(link().Ok()) << "a provider is linked once";
    // Moves the e-mail from the Google entry to the Facebook one while both are linked; Google is
    // unlinked next.
    EXPECT_TRUE(c.Run([&](A::TaskDone d) { auth.UpdateEmail(auth.CurrentUser()->providers[1].email, d); }).Ok());
    EXPECT_EQ(auth.CurrentUser()->email, auth.CurrentUser()->providers[1].email);
    ASSERT_TRUE(c.Run([&](A::TaskDone d) { auth.Unlink("google.com", d); }).Ok());
    ASSERT_EQ(auth.CurrentUser()->providers.size(), 1u);
    EXPECT_EQ(auth.CurrentUser()->providers[0].providerId, "facebook.com");

    ASSERT_TRUE(c.Run([&](A::TaskDone d) { auth.Delete(d); }).Ok());
    EXPECT_EQ(auth.CurrentUser(), nullptr);
    // Both the record and the session are gone from disk, so the client built next starts without
    // a user.
    EXPECT_TRUE(c.Storage()->Keys().empty());
    EXPECT_EQ(A::LocalHostedAuth(c.http, c.base, c.Storage()).CurrentUser(), nullptr);
}

TEST(LocalAccounts, AppleSignsInOnlyWithTheRawNonceOfItsTokenAndAnswersThroughThePump) {
    LocalStack local;
    Clients c(local.Url());
    A::LocalAppleClient apple(c.http, c.base, "ada", true);
    const std::string raw = "0123456789abcdefghijklmnopqrstuv";
    std::optional<A::AppleIdCredential> credential;
    apple.LoginWithAppleId(A::Sha256Hex(raw), true, [&](const A::AppleIdCredential& got) { credential = got; }, {});
    // No pending request means the answer has reached the client, which holds it back until Update
    // is called. That makes the next check one of delivery and not of network speed.
    c.Until([&] { return c.http->PendingCount() == 0; });
    EXPECT_FALSE(credential) << "nothing arrives before the pump";
    apple.Update();
    ASSERT_TRUE(credential);

    A::LocalHostedAuth auth(c.http, c.base, c.Storage());
    // One more character gives another hash than the one in the token. The same token with the
    // right nonce signs in further down, so this refusal does not use it up.
    EXPECT_FALSE(c.Run([&](A::TaskDone d) {
                      auth.SignInWithCredential(A::AppleCredential(credential->identityToken, raw + "x"), d);
                  }).Ok());
    EXPECT_EQ(auth.CurrentUser(), nullptr);
    EXPECT_TRUE(c.Storage()->Keys().empty()) << "a refused sign-in stores nothing";
    EXPECT_TRUE(c.Run([&](A::TaskDone d) {
                     auth.SignInWithCredential(A::AppleCredential(credential->identityToken, raw), d);
                 }).Ok());

    std::optional<A::AppleCredentialState> state;
    // Nothing is polled between this call and the check, so the answer must have come inside the
    // call.
    apple.GetCredentialState(credential->userId, [&](A::AppleCredentialState s) { state = s; }, {});
    EXPECT_EQ(state, A::AppleCredentialState::Authorized) << "a state the client learned answers at once";
}

TEST(SealedStore, ValuesAreSealedAndOnlyTheirOwnKeyUnderTheInstallKeyOpensThem) {
    AppTest::TempHome home;
    const std::filesystem::path folder = std::getenv("XDG_DATA_HOME");
    auto raw = std::make_shared<ProtectedStorage>(folder / "secrets.json");
    A::SealedStore store(raw, folder / "install.key");
    ASSERT_TRUE(store.Set("currentToken", "the-social-token"));
    // An empty value is still a value: Get must return an empty string for it, not the missing
    // result of an absent key.
    ASSERT_TRUE(store.Set("empty", ""));
    EXPECT_EQ(store.Get("currentToken"), "the-social-token");
    EXPECT_EQ(store.Get("empty"), "");
    EXPECT_EQ(raw->Get("currentToken")->find("the-social-token"), std::string::npos);
    // The mask drops special bits such as setuid, leaving the nine permission bits; they must be
    // exactly read and write for the owner.
    EXPECT_EQ(std::filesystem::status(folder / "install.key").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(A::SealedStore(std::make_shared<ProtectedStorage>(folder / "secrets.json"), folder / "install.key")
                  .Get("currentToken"),
              "the-social-token")
        << "the next run opens it with the same key";

    std::string edited = *raw->Get("currentToken");
    // Changes the last character for certain: '0' becomes '1' and everything else becomes '0'.
    edited.back() = edited.back() == '0' ? '1' : '0';
    raw->Set("edited", edited);
    // An intact sealed value under another name. It must not open, because the seal covers the
    // name it was stored under as well as the content.
    raw->Set("moved", *raw->Get("currentToken"));
    raw->Set("clear", "the-social-token");
    // Damaged, moved, never sealed and missing values all read alike: as no value.
    for (const char* key : {"edited", "moved", "clear", "absent"})
        EXPECT_FALSE(store.Get(key)) << key;
    EXPECT_FALSE(A::SealedStore(raw, folder / "another.key").Get("currentToken")) << "another install's key";
}

TEST(LocalAccounts, AnswersThatDoNotReadFailTheCallAndStoreNothing) {
    Korvel::Testing::MisbehavingServer server;
    // Has the form the client accepts, as the good answer at the end shows, so the bad cases fail
    // for their own reason.
    const std::string session(64, 'a');
    const std::string user = R"({"Uid": "u1", "Email": "a@b", "DisplayName": "A", "Providers": []})";
    // The data is inserted as raw JSON, so the argument "null" becomes a JSON null and an object
    // needs no quoting.
    auto envelope = [](const std::string& data) {
        return R"({"IsSuccess": true, "Error": null, "ErrorCode": null, "Data": )" + data + "}";
    };
    struct Case {
        const char* name;
        std::string body;
    };
    // The later bodies are whole envelopes with one thing wrong. In the path case, for example,
    // the session is well formed and only the uid "../x" is bad, so each check is met by itself.
    const Case cases[] = {
        {"not JSON", "<html>"},
        {"no data", envelope("null")},
        {"no session", envelope(R"({"User": )" + user + "}")},
        {"a session that is no session", envelope(R"({"Session": "short", "User": )" + user + "}")},
        {"a user id with path characters",
         envelope(R"({"Session": ")" + session +
                  R"(", "User": {"Uid": "../x", "Email": "", "DisplayName": "", "Providers": []}})")},
        {"providers of the wrong type",
         envelope(R"({"Session": ")" + session +
                  R"(", "User": {"Uid": "u1", "Email": "", "DisplayName": "", "Providers": [7]}})")},
        {"refused", R"({"IsSuccess": false, "ErrorCode": "invalid-token", "Data": null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server hands out this body below "/body/", so a base address ending in "/body/bad"
        // plus the client's "/accounts/signin" leads to it.
        server.SetBody("bad/accounts/signin", c.body);
        // New clients for each case start with an empty storage folder, so the check for no keys
        // sees this case alone.
        Clients clients("http://127.0.0.1:" + std::to_string(server.Port()) + "/body/bad");
        A::LocalHostedAuth auth(clients.http, clients.base, clients.Storage());
        const A::TaskResult result =
            clients.Run([&](A::TaskDone d) { auth.SignInWithCredential(A::GoogleCredential("token"), d); });
        EXPECT_EQ(result.outcome, A::TaskOutcome::Faulted);
        EXPECT_EQ(auth.CurrentUser(), nullptr);
        EXPECT_TRUE(clients.Storage()->Keys().empty());
    }
    // The control: the same envelope, session and user in a sound answer sign in, and they leave
    // the stored records that the following steps tamper with.
    server.SetBody("good/accounts/signin", envelope(R"({"Session": ")" + session + R"(", "User": )" + user + "}"));
    Clients clients("http://127.0.0.1:" + std::to_string(server.Port()) + "/body/good");
    {
        A::LocalHostedAuth auth(clients.http, clients.base, clients.Storage());
        ASSERT_TRUE(clients.Run([&](A::TaskDone d) { auth.SignInWithCredential(A::GoogleCredential("t"), d); }).Ok());
    }
    // A stored record edited by hand is no user, and is dropped.
    clients.Storage()->Set(A::LocalHostedAuth::kUserKey, R"({"Uid": "a/../../b"})");
    EXPECT_EQ(A::LocalHostedAuth(clients.http, clients.base, clients.Storage()).CurrentUser(), nullptr);
    clients.Storage()->Set(A::LocalHostedAuth::kUserKey, "");
    // A well-formed session does not make a user by itself: without a readable user record the
    // client drops both keys.
    clients.Storage()->Set(A::LocalHostedAuth::kSessionKey, session);
    EXPECT_EQ(A::LocalHostedAuth(clients.http, clients.base, clients.Storage()).CurrentUser(), nullptr);
    EXPECT_TRUE(clients.Storage()->Keys().empty());
}

}  // namespace
