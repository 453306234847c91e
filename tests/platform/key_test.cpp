/*
 * Checks that key names convert to keys and back, looping over the values between Key::None and
 * Key::Count so that a key added there is covered without further work.
 */
#include "platform/device/key.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(Key, EveryKeyNameParsesBack) {
    for (int i = static_cast<int>(Key::None) + 1; i < static_cast<int>(Key::Count); ++i) {
        auto key = static_cast<Key>(i);
        Key parsed = Key::None;
        ASSERT_TRUE(ParseKey(ToString(key), parsed)) << i;
        EXPECT_EQ(parsed, key);
    }
    // A failed parse must leave its output as it was. Letter case counts, and "None" is not
    // accepted.
    Key untouched = Key::Space;
    EXPECT_FALSE(ParseKey("escape", untouched));
    EXPECT_FALSE(ParseKey("None", untouched));
    EXPECT_EQ(untouched, Key::Space);
    EXPECT_STREQ(ToString(Key::G), "G");
}
