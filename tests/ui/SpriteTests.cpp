/*
 * Checks that images get their sprites from a shared atlas that loads over a few frames, that a
 * missing sprite or atlas leaves the default sprite and logs an error, and that the PNG decoder
 * reports bad input by returning false with a message.
 */
#include <gtest/gtest.h>

#include "platform/assets/AssetSystem.h"
#include "platform/engine/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteLibrary.h"
#include "tests/ui/UiTestSupport.h"

using namespace UiTest;

TEST(UiWidgets, ImagesTakeSpritesFromTheCataloguedAtlasAndAMissingOneShowsTheDefault) {
    World w;
    Korvel::Engine::LogCapture log(w.runtime.Logs());
    auto& assets = Korvel::Platform::Assets::AssetSystem::Of(w.runtime);
    auto* canvas = w.MakeCanvas("Canvas");
    auto* play = w.Make<Image>("Play", canvas);
    auto* back = w.Make<Image>("Back", canvas);
    auto* broken = w.Make<Image>("Broken", canvas);
    play->SetSprite("ui/atlases/common/button");
    back->SetSprite("ui/atlases/common/icon-close");
    broken->SetSprite("ui/atlases/common/no-such-sprite");
    w.Step(3);

    // This check is fatal because the lines below read through the sprite's page.
    ASSERT_FALSE(play->sprite().IsDefault()) << "the atlas loads within a few frames";
    EXPECT_EQ(play->sprite().width, 96);
    EXPECT_EQ(play->sprite().height, 40);
    EXPECT_EQ(play->sprite().page, back->sprite().page) << "one page shared by every image";
    EXPECT_EQ(assets.GetStats().filesRead, 2) << "the index and the page, read once";
    const auto& page = *play->sprite().page;
    EXPECT_EQ(page.width, 512);
    // Finds the byte offset of the button's middle pixel: half of 96x40 is (48, 20), added to the
    // sprite's corner on the page. A pixel takes four bytes, with alpha as the fourth, hence the +
    // 3.
    size_t centre = (static_cast<size_t>(play->sprite().y + 20) * page.width + play->sprite().x + 48) * 4;
    EXPECT_EQ(page.rgba[centre + 3], 255) << "the button's middle is opaque";

    EXPECT_TRUE(broken->sprite().IsDefault());
    // The log has to name the object, the field and the sprite, so that the bad reference can be
    // found in the scene.
    EXPECT_TRUE(log.Contains(Korvel::Engine::LogSeverity::Error, "Canvas/Broken"));
    EXPECT_TRUE(log.Contains("'sprite'"));
    EXPECT_TRUE(log.Contains("no-such-sprite"));

    broken->SetSprite("ui/atlases/missing/button");
    w.Step(3);
    EXPECT_TRUE(broken->sprite().IsDefault());
    EXPECT_TRUE(log.Contains("ui/atlases/missing"));
}

TEST(UiWidgets, PngDecodingRefusesWhatIsNotAPng) {
    AtlasPage page;
    std::string error;
    EXPECT_FALSE(SpriteLibrary::DecodePng("GIF89a", page, error));
    EXPECT_FALSE(error.empty());
    // The eight byte PNG signature is valid here, so the refusal has to come from what follows it.
    // The error text is not checked again, as it could be left from the first call.
    EXPECT_FALSE(SpriteLibrary::DecodePng(std::string("\x89PNG\r\n\x1a\n", 8) + "junk", page, error));
}
