/*
 * Exercises localization from the JSON document up to labels and pictures on screen. A document is
 * converted into a table for one language, the manager looks keys up in the downloaded and
 * built-in tables, the controller loads those tables when the language changes, and text and
 * sprite components redraw when the manager announces new data. Tests with a controller run in a
 * world that answers its download requests, at once or, when deferred is set, at the moment the
 * test calls Answer. Changes that depend on components starting or being destroyed need a frame to
 * run before they can be checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "SettingsTestSupport.h"
#include "game/core/settings/LocalizationDocument.h"
#include "game/core/settings/LocalizationHelper.h"
#include "game/core/settings/LocalizationManager.h"
#include "game/core/settings/LocalizedSprite.h"
#include "game/core/settings/LocalizedText.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace {

using namespace SettingsTest;
using Loc::LocalizationDocument;
using Loc::LocalizationHelper;
using Loc::LocalizationManager;
using Loc::LocalizationTable;
using Loc::LocalizedSprite;
using Loc::LocalizedText;
using Korvel::Platform::Ui::Image;
using Korvel::Platform::Ui::Label;

// Five entries over two groups but four distinct keys, since a/twice is in both. It also carries a
// null text, missing languages and an extra nested member that conversion must pass over.
const char* kDocument = R"({
  "first": {
    "a/hello": { "EN": "Hello", "TH": "สวัสดี", "KR": null },
    "a/only-en": { "EN": "English only" },
    "a/twice": { "EN": "first text", "TH": "แรก" }
  },
  "second": {
    "a/twice": { "EN": "second text", "TH": "สอง" },
    "a/format": { "EN": "{0} caught {1}", "TH": "{0} จับ {1}", "comment": { "ignored": [1, 2] } }
  }
})";

TEST(LocalizationDocument, ConvertsOneLanguageKeepingTheFirstOfARepeatedKey) {
    World w;
    LocalizationTable en, th;
    std::string error;
    ASSERT_TRUE(LocalizationDocument::JsonToLocalDictionary(kDocument, "EN", en, error)) << error;
    // The repeated a/twice counts once: three keys from the first group plus a/format from the
    // second.
    EXPECT_EQ(en.size(), 4u);
    EXPECT_EQ(en.at("a/hello"), "Hello");
    EXPECT_EQ(en.at("a/twice"), "first text");
    EXPECT_EQ(w.CountLines("Already has localization key: a/twice added before, the value: second text will not "
                           "be added and discard."),
              1u);
    // A key without a text in the chosen language still gets an entry. That matters to the
    // manager, which treats an empty entry as found and does not go on to the built-in table.
    ASSERT_TRUE(LocalizationDocument::JsonToLocalDictionary(kDocument, "TH", th, error));
    EXPECT_EQ(th.at("a/only-en"), "") << "a missing member is present and empty";
    LocalizationTable kr;
    ASSERT_TRUE(LocalizationDocument::JsonToLocalDictionary(kDocument, "KR", kr, error));
    EXPECT_EQ(kr.at("a/hello"), "") << "null is empty";

    std::vector<Loc::LocalizationGroup> groups;
    ASSERT_TRUE(LocalizationDocument::Parse(kDocument, groups, error));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "first");
    // Index 2 is the third entry as written in the document. Parse keeps keys as an ordered list
    // of pairs, so this order can be relied on.
    EXPECT_EQ(groups[0].keys[2].first, "a/twice");
    EXPECT_EQ(groups[1].keys[1].first, "a/format") << "document order";
}

TEST(LocalizationDocument, RefusesBadDocumentsAndLanguagesLeavingTheTableAlone) {
    World w;
    // The first nine rows break the shape: root, group, entry or text has the wrong JSON type. The
    // row with a bad TH text is asked for EN, so languages other than the requested one are
    // validated too. The next three name a language that is not accepted, and codes are case
    // sensitive. The last is well formed but its text alone is kMaxDocumentBytes long, so the
    // whole exceeds the limit.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "EN"},
        {"\"text\"", "EN"},
        {"not json", "EN"},
        {R"({"g": []})", "EN"},
        {R"({"g": 5})", "EN"},
        {R"({"g": {"k": "text"}})", "EN"},
        {R"({"g": {"k": {"EN": 5}}})", "EN"},
        {R"({"g": {"k": {"EN": {"x": 1}}}})", "EN"},
        {R"({"g": {"k": {"TH": ["x"]}}})", "EN"},
        {R"({"g": {"k": {"EN": "ok"}}})", "en"},
        {R"({"g": {"k": {"EN": "ok"}}})", "FR"},
        {R"({"g": {"k": {"EN": "ok"}}})", ""},
        {"{\"g\": {\"k\": {\"EN\": \"" + std::string(LocalizationDocument::kMaxDocumentBytes, 'x') + "\"}}}", "EN"},
    };
    for (const auto& [text, language] : cases) {
        // The table starts with one entry, which shows that a failed conversion neither clears it
        // nor adds to it.
        LocalizationTable table{{"kept", "yes"}};
        std::string error;
        // The message quotes just 60 characters because the oversized row would otherwise flood
        // the output.
        EXPECT_FALSE(LocalizationDocument::JsonToLocalDictionary(text, language, table, error))
            << text.substr(0, 60) << " / " << language;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(table.size(), 1u);
    }
}

TEST(LocalizationDocument, ReplacesInvalidUtf8) {
    World w;
    LocalizationTable table;
    std::string error;
    // The literal is split after \xff because b is a hex digit and would be read as part of the
    // escape. Byte FF can never occur in UTF-8, and it comes out as EF BF BD, the replacement
    // character U+FFFD, with the text around it kept.
    std::string text = "{\"g\": {\"k\": {\"EN\": \"a\xff" "b\"}}}";
    ASSERT_TRUE(LocalizationDocument::JsonToLocalDictionary(text, "EN", table, error)) << error;
    EXPECT_EQ(table.at("k"), "a\xEF\xBF\xBD" "b");
}

// The plain lookup tries the current table, then the fallback, then the caller's default, and last
// gives the key marked with "[!]". The formatted lookup differs: it reads a single table and
// returns no value instead of a marked key.
TEST(LocalizationManager, LooksUpThroughTheCurrentTableTheFallbackAndTheDefault) {
    World w;
    LocalizationManager manager(nullptr);
    EXPECT_EQ(manager.GetLocalizedString("k", std::nullopt), "[!]k") << "no tables";
    EXPECT_EQ(manager.GetLocalizedFormattedString("k", {}, "dflt"), "dflt");
    manager.SetFallback({{"both", "built-in"}, {"fallback-only", "built-in only"}, {"empty-current", "built-in"}});
    // The key empty-current is present with an empty text here and filled in the fallback. The
    // empty text wins, because the lookup asks whether the key exists and not whether it has
    // words.
    manager.SetData({{"both", "current"}, {"empty-current", ""}, {"fmt", "{0} and {1}"}});
    struct Case {
        const char* key;
        std::optional<std::string_view> defaultText;
        const char* expected;
    };
    const Case plain[] = {
        {"both", std::nullopt, "current"},
        {"fallback-only", std::nullopt, "built-in only"},
        {"empty-current", std::nullopt, ""},
        {"missing", "default", "default"},
        {"missing", std::nullopt, "[!]missing"},
    };
    for (const auto& c : plain)
        EXPECT_EQ(manager.GetLocalizedString(c.key, c.defaultText), c.expected) << c.key;

    std::vector<std::string> two{"A", "B"}, one{"A"};
    EXPECT_EQ(manager.GetLocalizedFormattedString("fmt", two, std::nullopt), "A and B");
    EXPECT_EQ(manager.GetLocalizedFormattedString("fallback-only", two, "default"), "default")
        << "the formatted lookup reads one table";
    // With neither entry nor default the caller gets nullopt and must decide what to show.
    EXPECT_EQ(manager.GetLocalizedFormattedString("missing", two, std::nullopt), std::nullopt);
    // {1} has no argument, so formatting fails as a whole. The raw text is returned without
    // filling in {0}, and the failure is logged.
    EXPECT_EQ(manager.GetLocalizedFormattedString("fmt", one, std::nullopt), "{0} and {1}");
    EXPECT_TRUE(w.Logged("LocalizationManager: fail to do string.Format() with an exception: "));
    EXPECT_TRUE(w.Logged(", no parameter will be applied."));

    // Forcing makes both lookups start from the fallback table. That is why the formatted lookup,
    // which found nothing for fallback-only before, now succeeds; its text has no items, so the
    // two parameters go unused.
    manager.IsForcedToUseFallbackData = true;
    EXPECT_EQ(manager.GetLocalizedString("both", std::nullopt), "built-in");
    EXPECT_EQ(manager.GetLocalizedFormattedString("fallback-only", two, std::nullopt), "built-in only");
}

TEST(LocalizationManager, AThrowingListenerIsLoggedAndTheOthersStillRun) {
    World w;
    LocalizationManager manager(nullptr);
    int calls = 0;
    // Connected before the counting listener, so its exception is thrown while the other one still
    // waits for its turn.
    auto bad = manager.ConnectDataUpdated([] { throw std::runtime_error("broken listener"); });
    auto good = manager.ConnectDataUpdated([&] { ++calls; });
    manager.SetData({});
    manager.SetFallback({});
    // SetData and SetFallback each notify once, even with empty tables, which gives two calls and
    // two logged exceptions.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(w.CountLines("Exception while invoking DataUpdated action! broken listener"), 2u);
    // After Release the next notification passes this listener by, so the count stays at 2.
    good.Release();
    manager.SetData({});
    EXPECT_EQ(calls, 2);
}

TEST(LocalizedController, InstallsTheBuiltInTableOfTheSavedLanguageAtOnce) {
    struct Case {
        const char* preferences;
        const char* language;
        const char* loading;
        bool logsBadLanguage;
    };
    // An empty preference file quietly means EN. An unknown code and a value of the wrong type
    // also end at EN, but with a log line.
    const Case cases[] = {
        {"", "EN", "Loading...", false},
        {R"({"language": "TH"})", "TH", "กำลังโหลด...", false},
        {R"({"language": "XX"})", "EN", "Loading...", true},
        {R"({"language": 5})", "EN", "Loading...", true},
    };
    for (const auto& c : cases) {
        LocalizationWorld w(c.preferences);
        auto* controller = w.Boot();
        EXPECT_EQ(controller->LatestSetLanguage(), c.language) << c.preferences;
        ASSERT_NE(controller->Manager()->FallbackData(), nullptr);
        // No download has been asked for yet, so the texts come from the built-in table alone.
        EXPECT_EQ(controller->Manager()->LanguageData(), nullptr);
        EXPECT_EQ(controller->Manager()->GetLocalizedString("loading-screen/loading", std::nullopt), c.loading);
        EXPECT_EQ(w.Logged("is not one of EN, TH, CN, JP, KR; using \"EN\""), c.logsBadLanguage) << c.preferences;
        // The controller publishes its manager in the shared context, where code without a pointer
        // to the controller can find it.
        EXPECT_EQ(Korvel::Utilities::SharedContext::Get<LocalizationManager>(), controller->Manager());
    }
}

TEST(LocalizedController, ParksRequestsWhileALoadRunsAndIssuesOnlyTheLatest) {
    LocalizationWorld w;
    // Holds answers back until the test gives them, which keeps a load running across several
    // calls and frames.
    w.deferred = true;
    auto* controller = w.Boot();
    // The first code starts a request at once. KR is then parked and EN replaces it, so KR is
    // never requested: one slot is kept, not a queue.
    controller->SetLocalizationData("TH");
    EXPECT_TRUE(controller->IsSettingLocalization());
    controller->SetLocalizationData("KR");
    controller->SetLocalizationData("EN");
    EXPECT_EQ(controller->LanguageWaitingToBeSet(), "EN");
    EXPECT_EQ(w.requests, 1);
    w.Frames(2);
    EXPECT_EQ(w.requests, 1) << "nothing is issued while the load runs";
    // The document holds both languages, so converting it for the parked EN would give "english"
    // here.
    w.Answer(R"({"g": {"k": {"EN": "english", "TH": "thai"}}})");
    EXPECT_EQ(controller->Manager()->GetLocalizedString("k", std::nullopt), "thai")
        << "the answer is converted for the language it was asked for";
    EXPECT_EQ(w.requests, 1) << "the parked code waits for the next frame";
    // The parked EN goes out in this frame and empties the slot, bringing the requests to two.
    w.Frames(1);
    EXPECT_EQ(w.requests, 2);
    EXPECT_EQ(controller->LatestSetLanguage(), "EN");
    EXPECT_FALSE(controller->LanguageWaitingToBeSet());
    // An empty answer still ends the load, otherwise later requests would stay parked for good.
    // The Thai table remains although the latest language is EN.
    w.Answer("");
    EXPECT_EQ(controller->Manager()->GetLocalizedString("k", std::nullopt), "thai") << "no text changes nothing";
    EXPECT_FALSE(controller->IsSettingLocalization());
    // With the slot empty, further frames must not repeat the request.
    w.Frames(3);
    EXPECT_EQ(w.requests, 2);

    controller->SetLocalizationData("");
    EXPECT_TRUE(w.Logged("Language to set cannot be null or empty."));
    // Nothing is loading now, so this request goes out directly. Its answer has an array where a
    // group object belongs, and conversion refuses it before the table is replaced.
    controller->SetLocalizationData("TH");
    w.Answer(R"({"g": []})");
    EXPECT_TRUE(w.Logged("the downloaded localization is not used"));
    EXPECT_EQ(controller->Manager()->GetLocalizedString("k", std::nullopt), "thai") << "a bad document changes nothing";
}

TEST(LocalizedController, ABrokenBuiltInResourceKeepsTheFallbackTable) {
    LocalizationWorld w;
    auto* controller = w.Boot();
    const auto* before = controller->Manager()->FallbackData();
    ASSERT_NE(before, nullptr);
    // The size is copied before the failing call, because the pointer may not outlive a
    // replacement of the table.
    size_t size = before->size();
    // There is no built-in table for this code, so the load fails with a log line and the previous
    // table stays installed.
    controller->SetFallbackLocalization("FR");
    EXPECT_TRUE(w.Logged("Fail to load and set fallback localization. Message: "));
    EXPECT_EQ(controller->Manager()->FallbackData()->size(), size);
}

TEST(LocalizedController, ALateAnswerAfterTheControllerIsGoneIsDropped) {
    LocalizationWorld w;
    w.deferred = true;
    auto* controller = w.Boot();
    controller->SetLocalizationData("TH");
    Engine::Object::Destroy(controller->gameObject());
    // Destruction is carried out by the frame. Afterwards the shared context must hold neither
    // object, or other code would find dangling pointers.
    w.Frames(1);
    EXPECT_EQ(Korvel::Utilities::SharedContext::Get<Loc::LocalizedController>(), nullptr);
    EXPECT_EQ(Korvel::Utilities::SharedContext::Get<LocalizationManager>(), nullptr);
    w.Answer(R"({"g": {"k": {"EN": "x"}}})");  // must not touch the destroyed controller
    SUCCEED();
}

// A localization world that can build labels whose text comes from a LocalizedText component.
struct LabelWorld : LocalizationWorld {
    Label* MakeLabel(const std::string& key, const std::string& defaultText = "", const std::string& shown = "") {
        auto* object = Engine::GameObject::Create("Label:" + key);
        // The object stays inactive until the key and default are filled in, so that the component
        // does not start with empty fields.
        object->SetActive(false);
        auto* label = object->AddComponent<Label>();
        label->SetText(shown);
        auto* text = object->AddComponent<LocalizedText>();
        text->localizationKey = key;
        text->defaultText = defaultText;
        object->SetActive(true);
        return label;
    }
};

TEST(LocalizedText, RedrawsByItsRulesAndFollowsEveryTableChange) {
    LabelWorld w;
    // This is the download sent as the answer to a language change. TH is present but empty for
    // the loading text, and fmt has no TH member at all.
    w.document = R"({"g": {"loading-screen/loading": {"EN": "Downloaded", "TH": ""}, "fmt": {"EN": "{0}/{1}"}}})";
    auto* early = w.MakeLabel("loading-screen/loading", "", "before");
    // The component has to survive running without a manager and look again in later frames, since
    // a scene may start before the controller exists.
    w.Frames(2);
    EXPECT_EQ(early->text(), "before") << "no manager yet: nothing drawn";
    w.Boot();
    w.Frames(1);
    EXPECT_EQ(early->text(), "Loading...") << "found the manager and drew the built-in text";

    // Four cases of key and default: an unknown key shows the marked key, an unknown key with a
    // default shows the default, no key with a default shows the default, and with neither the
    // label keeps what it had.
    auto* missing = w.MakeLabel("no/such/key");
    auto* withDefault = w.MakeLabel("no/such/key", "Fallback words");
    auto* keyless = w.MakeLabel("", "Only default", "shown");
    auto* keylessEmpty = w.MakeLabel("", "", "shown");
    w.Frames(1);
    EXPECT_EQ(missing->text(), "[!]no/such/key");
    EXPECT_EQ(withDefault->text(), "Fallback words");
    EXPECT_EQ(keyless->text(), "Only default");
    EXPECT_EQ(keylessEmpty->text(), "shown");

    // The world answers inside this call and the manager notifies its listeners, so the label
    // changes without a frame in between.
    Loc::LocalizationHelper::SetLanguage("TH");
    EXPECT_EQ(early->text(), "") << "present in the download with no Thai text: empty, not the built-in text";

    auto* formatted = w.MakeLabel("fmt");
    w.Frames(1);
    std::vector<std::string> parameters{"3", "8"};
    formatted->GetComponent<LocalizedText>()->SetLocalizedText("fmt", parameters);
    EXPECT_EQ(formatted->text(), "") << "TH has no text for it: the formatted lookup gives the empty text";
    // The component remembered its key and parameters, so the new table alone turns the empty text
    // into "3/8".
    Loc::LocalizationHelper::SetLanguage("EN");
    EXPECT_EQ(formatted->text(), "3/8");

    // The first entry is marked true and is looked up as a key, giving "Downloaded". The second is
    // plain text and passes through its function, giving "<x>".
    std::vector<Loc::ParameterDetails> details{{"loading-screen/loading", true, {}},
                                               {"x", false, [](const std::string& s) { return "<" + s + ">"; }}};
    Loc::LocalizationHelper::SetLocalizedText(formatted, "fmt", details);
    EXPECT_EQ(formatted->text(), "Downloaded/<x>");
}

TEST(LocalizedText, ADestroyedTextIsNeverRedrawnAndLeavesNoListener) {
    LabelWorld w;
    auto* controller = w.Boot();
    auto* label = w.MakeLabel("loading-screen/loading");
    w.Frames(1);
    // Taken after a frame so that the label's own listener is already counted.
    size_t listeners = controller->Manager()->DataUpdatedListenerCount();
    label->SetText("kept");
    Engine::Object::Destroy(label->gameObject());
    Loc::LocalizationHelper::SetLanguage("TH");  // same frame as the Destroy call
    // The label may still be read here because destruction waits for the next frame. After the
    // frame below the pointer must not be used.
    EXPECT_EQ(label->text(), "kept");
    w.Frames(1);
    EXPECT_EQ(controller->Manager()->DataUpdatedListenerCount(), listeners - 1);
}

TEST(LocalizationHelper, SetsTextsOnObjectsAndReportsWhatIsMissing) {
    // The calls below run before Boot to show that the helper logs and returns when there is no
    // manager or controller.
    LabelWorld w;
    EXPECT_EQ(LocalizationHelper::GetLocalizedString("k"), std::nullopt);
    EXPECT_TRUE(w.Logged("LocalizationHelper: LocalizationManager is null, fail to GetLocalizedText()."));
    LocalizationHelper::SetLanguage("TH");
    EXPECT_TRUE(w.Logged("LocalizationHelper: LocalizedController is null, fail to ChangeLanguage()."));
    w.Boot();
    LocalizationHelper::SetLanguage("");
    EXPECT_TRUE(w.Logged("LocalizationHelper: language cannot be null or empty for ChangeLanguage();"));

    auto* object = Engine::GameObject::Create("Bare");
    auto* label = object->AddComponent<Label>();
    std::vector<std::string> days{"20"};
    LocalizationHelper::SetLocalizedText(object, "mainmenu-screen/vip-active", days);
    EXPECT_TRUE(w.Logged("\"Bare\" has no LocalizedText"));
    // The text appears without a frame and comes from the built-in EN table, as no language has
    // been downloaded.
    ASSERT_NE(object->GetComponent<LocalizedText>(), nullptr) << "the string form adds one";
    EXPECT_EQ(label->text(), "VIP: 20 days left");

    auto* other = Engine::GameObject::Create("Other");
    auto* otherLabel = other->AddComponent<Label>();
    otherLabel->SetText("untouched");
    std::vector<Loc::ParameterDetails> details{{"20", false, {}}};
    LocalizationHelper::SetLocalizedText(other, "mainmenu-screen/vip-active", details);
    EXPECT_EQ(other->GetComponent<LocalizedText>(), nullptr) << "the details form adds none";
    EXPECT_EQ(otherLabel->text(), "untouched");

    // Without a label there is nothing to draw on, and the call ends in a log line.
    auto* noLabel = Engine::GameObject::Create("NoLabel");
    LocalizationHelper::SetLocalizedText(noLabel, "settings-screen/id", days);
    EXPECT_TRUE(w.Logged("\"NoLabel\" has no text label to localize"));
    // The cast picks the overload for a game object, as a bare nullptr would not say which pointer
    // type is meant. The log writes "(none)" in place of the object's name.
    LocalizationHelper::SetLocalizedText(static_cast<Engine::GameObject*>(nullptr), "settings-screen/id", days);
    LocalizationHelper::SetLocalizedText(object, "", days);
    EXPECT_TRUE(w.Logged("cannot set the localized text of (none) to the key \"settings-screen/id\""));
    EXPECT_EQ(*LocalizationHelper::GetLocalizedString("settings-screen/id", days), "ID: 20");
}

TEST(LocalizedSprite, ShowsThePictureOfTheLanguageOrItsDefault) {
    LocalizationWorld w(R"({"language": "TH"})");
    w.Boot();
    // Builds the picture while inactive, with panel already set as the sprite. The component takes
    // that sprite as its default for languages it has no picture for.
    auto make = [&](std::vector<std::string> sprites) {
        auto* object = Engine::GameObject::Create("Picture");
        object->SetActive(false);
        auto* image = object->AddComponent<Image>();
        image->SetSprite("ui/atlases/common/panel");
        auto* sprite = object->AddComponent<LocalizedSprite>();
        sprite->spritesList = std::move(sprites);
        object->SetActive(true);
        return image;
    };
    // One picture for each language in the order EN, TH, CN, JP, KR, so TH picks index 1. The
    // single list below has nothing at that index and shows the panel until EN picks index 0.
    auto* full = make({"ui/atlases/common/button", "ui/atlases/common/bar", "ui/atlases/common/white",
                       "ui/atlases/common/white", "ui/atlases/common/white"});
    auto* single = make({"ui/atlases/common/button"});
    w.Frames(1);
    EXPECT_EQ(full->spriteName(), "ui/atlases/common/bar") << "TH is the second of the default list";
    EXPECT_EQ(single->spriteName(), "ui/atlases/common/panel") << "no picture for TH: the default picture";
    Loc::LocalizationHelper::SetLanguage("EN");
    EXPECT_EQ(full->spriteName(), "ui/atlases/common/button");
    EXPECT_EQ(single->spriteName(), "ui/atlases/common/button");
}

TEST(LocalizedText, EachRuntimeKeepsItsOwnManagerAndLanguage) {
    LabelWorld first;
    first.Boot();
    auto* firstLabel = first.MakeLabel("login-screen/guest-button");
    first.Frames(1);
    {
        Engine::Runtime second{nullptr, Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR, .echoLog = false}};
        // While this scope lives, calls that use the current runtime, such as Create and UseFile,
        // work on the second one. It ends before the second runtime is destroyed, and the first is
        // current again.
        Engine::Runtime::Scope scope(second);
        TempDir dir;
        dir.Write("preferences.json", R"({"language": "TH"})");
        Korvel::Hushling::Settings::PlayerPrefs::UseFile(dir.path / "preferences.json");
        Engine::GameObject::Create("LocalizedController")->AddComponent<Loc::LocalizedController>();
        auto* object = Engine::GameObject::Create("Label");
        auto* label = object->AddComponent<Label>();
        // The key is set before the text has run a frame; the frame step below is what lets it
        // find its manager and draw.
        object->AddComponent<LocalizedText>()->SetLocalizedText("login-screen/guest-button");
        second.StepFor(1, 1.0 / 60);
        EXPECT_EQ(label->text(), "เล่นแบบผู้เยี่ยมชม");
    }
    // Another frame gives the first label a chance to pick up the second runtime's Thai, which it
    // must not do.
    first.Frames(1);
    EXPECT_EQ(firstLabel->text(), "Play as guest");
}

}  // namespace
