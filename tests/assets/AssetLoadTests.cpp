/*
 * Follows asset handles from request to unload, with a fresh World and its manual clock for each
 * test or table row. A test typically calls Load, finds the handle still loading, steps frames
 * with World::Frame, then reads the outcome from the handle. The counters in GetStats show whether
 * a load was shared, retried or dropped, which the handles alone would not tell. AwaitInto covers
 * completion through a coroutine, and a callback is tested next to it.
 */
#include <gtest/gtest.h>

#include "AssetsTestSupport.h"
#include "platform/assets/AssetPayloads.h"
#include "platform/engine/Template.h"

using namespace Korvel::Platform::Assets;
using namespace Korvel::Engine;
using AssetsTest::World;

namespace {
// The handle comes in by value, so the coroutine itself holds a reference while it is suspended.
// The two other parameters are references, so the caller's variables must outlive the task.
Task<void> AwaitInto(AssetHandle handle, AssetHandle& out, int& resumedFrame) {
    out = co_await handle.WhenDone();
    resumedFrame = Time::FrameCount();
}
}  // namespace

TEST(AssetLoads, OneSharedHandlePerAddressReleasedWithItsLastCopy) {
    World w;
    AssetHandle first = w.assets.Load("props/Crate");
    // Naming the catalogued type or naming none leads to the same load. A type that does not match
    // gets a handle of its own, as WrongTypeRequestLeavesTheSharedLoadAlone checks.
    AssetHandle second = w.assets.Load("props/Crate", AssetType::Prefab);
    AssetHandle byReference = w.assets.Load("5f2c7e1a9b3d4c6e8f0a1b2c3d4e5f60");
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first == byReference) << "an asset-reference id shares its address's load";
    EXPECT_EQ(first.Status(), AssetStatus::Loading) << "loads never complete inside the call";
    // One count for each handle held here; the asset system's own record of the load adds none.
    EXPECT_EQ(first.ReferenceCount(), 3);

    w.Frame();
    ASSERT_TRUE(first.Succeeded()) << first.Error();
    EXPECT_TRUE(byReference.Succeeded());
    EXPECT_EQ(w.assets.GetStats().filesRead, 1) << "the file is read once for every sharer";
    auto tmpl = first.Get<Template>();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl, second.Get<Template>());
    EXPECT_EQ(tmpl->Root().name, "Crate");
    EXPECT_EQ(first.Address(), "props/Crate");
    EXPECT_EQ(byReference.Address(), "props/Crate");
    EXPECT_EQ(first.Get<TextAsset>(), nullptr) << "a typed read of another type gives nothing";

    AssetHandle late = w.assets.Load("props/Crate");
    EXPECT_TRUE(late.Succeeded()) << "a load of a loaded address is complete at once";

    // Two handles let go through Release and one by being overwritten with an empty handle. The
    // count falls from 4 to 1, so the unload has to wait for late.
    first.Release();
    second = AssetHandle();
    byReference.Release();
    EXPECT_EQ(w.assets.GetStats().unloads, 0);
    EXPECT_EQ(late.ReferenceCount(), 1);
    late.Release();
    EXPECT_EQ(w.assets.GetStats().unloads, 1);
    EXPECT_TRUE(w.assets.LoadedAddresses().empty());
    EXPECT_EQ(tmpl->Root().name, "Crate") << "what a caller took out outlives the unload";

    // tmpl is still held here, but that does not keep the load itself alive: this request reads
    // the file again and takes filesRead from 1 to 2.
    AssetHandle again = w.assets.Load("props/Crate");
    EXPECT_FALSE(again.IsDone()) << "after the unload a load starts anew";
    w.Frame();
    EXPECT_TRUE(again.Succeeded());
    EXPECT_EQ(w.assets.GetStats().filesRead, 2);
}

TEST(AssetLoads, CompleteThroughTasksAndCallbacksInTheFrameAfterTheRequest) {
    World w;
    w.Frame();
    int requestFrame = Time::FrameCount();
    AssetHandle awaited;
    int resumedFrame = 0;
    // The handle from Load goes straight into the coroutine's parameter, so the waiting task is
    // what keeps this load alive until awaited receives it.
    auto task = AwaitInto(w.assets.Load("texts/Hello"), awaited, resumedFrame);

    int callbackFrame = 0;
    std::string seenText;
    {
        // Nobody keeps this handle: the pending callback alone keeps the load alive.
        AssetHandle dropped = w.assets.Load("config/Good", AssetType::Json);
        // The lambda writes to locals by reference, so it has to run before the test returns; the
        // Frame call below sees to that.
        dropped.OnCompleted([&](const AssetHandle& h) {
            callbackFrame = Time::FrameCount();
            seenText = h.Get<JsonAsset>()->document["names"][1].get<std::string>();
        });
    }
    EXPECT_FALSE(task.IsCompleted());
    w.Frame();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(resumedFrame, requestFrame + 1);
    EXPECT_EQ(callbackFrame, requestFrame + 1);
    ASSERT_TRUE(awaited.Succeeded());
    EXPECT_EQ(awaited.Get<TextAsset>()->text, "Hello, catalogue.\n");
    EXPECT_EQ(seenText, "b");
    // texts/Hello is still listed because awaited holds it.
    EXPECT_EQ(w.assets.LoadedAddresses(), std::vector<std::string>{"texts/Hello"})
        << "the callback's load went with its last reference";
}

TEST(AssetLoads, FailuresCompleteTheHandleWithAMessage) {
    struct Case {
        std::string key;
        AssetType expected;
        std::string messagePart;
        // Separates refusals made from the key or the catalogue entry, which cost no read, from
        // failures found at the file. A file that cannot be opened still counts as one read.
        int filesRead;
    };
    const Case cases[] = {
        {"props/Nothing", AssetType::Any, "no asset is catalogued", 0},
        {"../catalog", AssetType::Any, "'..'", 0},
        {"/etc/passwd", AssetType::Any, "absolute", 0},
        {"props/Missing", AssetType::Any, "cannot be read", 1},
        {"texts/Hello", AssetType::Prefab, "catalogued as text, not prefab", 0},
        {"props/Broken", AssetType::Prefab, "not a valid template", 1},
        {"config/Bad", AssetType::Json, "not valid JSON", 1},
    };
    for (const auto& c : cases) {
        // A new World for each row starts filesRead at 0 and keeps loads of one row away from the
        // next.
        World w;
        // Set up before Load, so the warning is caught whether it is logged at the request or on
        // completion.
        LogCapture log(w.runtime.Logs());
        AssetHandle handle = w.assets.Load(c.key, c.expected);
        // Even a key refused for its form alone reports this a frame later, so callers meet
        // failures at the same point as successes.
        EXPECT_FALSE(handle.IsDone()) << c.key;
        w.Frame();
        EXPECT_TRUE(handle.Failed()) << c.key;
        EXPECT_NE(handle.Error().find(c.messagePart), std::string::npos) << c.key << ": " << handle.Error();
        EXPECT_EQ(handle.Get<Template>(), nullptr);
        EXPECT_EQ(w.assets.GetStats().filesRead, c.filesRead) << c.key;
        EXPECT_TRUE(log.Contains(LogSeverity::Warning, c.messagePart)) << c.key;
    }
}

TEST(AssetLoads, WrongTypeRequestLeavesTheSharedLoadAlone) {
    World w;
    AssetHandle text = w.assets.Load("texts/Hello");
    AssetHandle wrong = w.assets.Load("texts/Hello", AssetType::Prefab);
    EXPECT_FALSE(text == wrong);
    w.Frame();
    EXPECT_TRUE(text.Succeeded());
    EXPECT_TRUE(wrong.Failed());
}

TEST(AssetLoads, FailedLoadIsSharedWhileHeldAndRetriedAfterRelease) {
    World w;
    AssetHandle broken = w.assets.Load("props/Broken");
    w.Frame();
    ASSERT_TRUE(broken.Failed());
    AssetHandle again = w.assets.Load("props/Broken");
    EXPECT_TRUE(again == broken) << "a held failure is what later loads of the address get";
    EXPECT_TRUE(again.Failed());
    EXPECT_EQ(w.assets.GetStats().filesRead, 1);

    // Both references have to go. The failed load is dropped with the last one, and the next Load
    // then tries the file again, taking filesRead from 1 to 2.
    broken.Release();
    again.Release();
    AssetHandle retry = w.assets.Load("props/Broken");
    w.Frame();
    EXPECT_TRUE(retry.Failed());
    EXPECT_EQ(w.assets.GetStats().filesRead, 2);
}

TEST(AssetLoads, ReleasedBeforeCompletionReadsNothing) {
    World w;
    // The temporary is the sole reference, so the load is given up before any frame could run it.
    // Two frames then pass, to show that nothing starts late.
    w.assets.Load("texts/Hello").Release();
    w.Frame(2);
    EXPECT_EQ(w.assets.GetStats().filesRead, 0);
    EXPECT_TRUE(w.assets.LoadedAddresses().empty());
}

TEST(AssetLoads, HandlesOutlivingTheRuntimeReleaseNothing) {
    // Declared outside the block so that both handles outlive the World, one with its load
    // finished and one with it still pending.
    AssetHandle kept;
    AssetHandle pending;
    {
        World w;
        kept = w.assets.Load("texts/Hello");
        w.Frame();
        pending = w.assets.Load("config/Good");
    }
    EXPECT_TRUE(kept.Succeeded());
    // Shutting down the runtime neither completes nor fails a pending load, so code polling this
    // handle afterwards would not see it finish.
    EXPECT_EQ(pending.Status(), AssetStatus::Loading);
    kept.Release();
    pending.Release();
}
