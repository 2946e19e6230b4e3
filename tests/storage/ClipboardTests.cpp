/*
 * Checks that a clipboard starts without text, holds a single text that a later set replaces, and
 * reads as having none again after Clear.
 */
#include "platform/storage/Clipboard.h"

#include <gtest/gtest.h>

namespace Korvel::Platform::Storage {
namespace {

TEST(Clipboard, HoldsTheLastTextSet) {
    Clipboard clipboard;
    EXPECT_FALSE(clipboard.HasText());
    EXPECT_EQ(clipboard.GetText(), "");
    clipboard.SetText("room 4821");
    clipboard.SetText("ห้อง 4822");
    EXPECT_TRUE(clipboard.HasText());
    EXPECT_EQ(clipboard.GetText(), "ห้อง 4822");
    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasText());
}

}  // namespace
}  // namespace Korvel::Platform::Storage
