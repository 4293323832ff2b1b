#include "platform/system/XdgAssociations.h"

#include <gtest/gtest.h>

// What the desktop unquotes and unescapes must give back the path itself.
TEST(XdgAssociations, ExecArgumentsAreQuotedAndEscapedForBothReadings)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/larkspindle", R"("/usr/bin/larkspindle")"},
        {"/home/me/My Apps/larkspindle", R"("/home/me/My Apps/larkspindle")"},
        {"/opt/100%/a$b`c", R"("/opt/100%%/a\\$b\\`c")"},
        {R"(/opt/say "hi"\x)", R"("/opt/say \\"hi\\"\\\\x")"},
    };
    for (const auto& [path, quoted] : cases)
        EXPECT_EQ(QuoteExecArgument(path), quoted) << path;
}
