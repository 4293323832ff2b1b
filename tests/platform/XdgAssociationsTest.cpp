/*
 * Tests the XDG association helpers: the quoting QuoteExecArgument gives a path for a desktop
 * entry's Exec line, RemoveHandler's edits of mimeapps.list, and WithdrawDesktopEntryTypes on the
 * program's desktop entry. The fixture points XDG_CONFIG_HOME and XDG_DATA_HOME into a temporary
 * folder, so these edits touch only its files.
 */
#include "platform/system/XdgAssociations.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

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

namespace {

// Private XDG folders for the user's mimeapps.list and desktop entries.
class UserAssociations : public testing::Test {
protected:
    // folder_ is declared before config_ and data_, so it exists before they use its path. Members
    // are destroyed in reverse, so the environment is restored before the folder goes.
    UserAssociations()
        : config_("XDG_CONFIG_HOME", (folder_ / "config").c_str())
        , data_("XDG_DATA_HOME", (folder_ / "data").c_str())
    {
        // Both folders must exist because the tests write mimeapps.list and the entry into them
        // directly.
        std::filesystem::create_directories(folder_ / "config");
        std::filesystem::create_directories(folder_ / "data/applications");
    }

    std::filesystem::path MimeApps() const { return folder_ / "config/mimeapps.list"; }
    std::filesystem::path Entry() const { return folder_ / "data/applications/larkspindle.desktop"; }

    TempFolder folder_;
    ScopedEnvironment config_;
    ScopedEnvironment data_;
};

} // namespace

// Each case removes larkspindle.desktop for audio/flac. A group left with no lines is removed
// along with its blank separator line, and a group that still holds a comment line is kept.
TEST_F(UserAssociations, RemovingTheHandlerTakesAwayTheGroupsItEmptiedAndKeepsTheRest)
{
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"last group", "[Default Applications]\naudio/flac=other.desktop;\n\n[Added Associations]\naudio/flac=larkspindle.desktop;\n",
            "[Default Applications]\naudio/flac=other.desktop;\n"},
        {"first group", "[Default Applications]\naudio/flac=larkspindle.desktop;\n\n[Removed Associations]\naudio/mpeg=x.desktop;\n",
            "[Removed Associations]\naudio/mpeg=x.desktop;\n"},
        {"middle group", "[Removed Associations]\na/b=x.desktop;\n\n[Added Associations]\naudio/flac=larkspindle.desktop;\n\n"
            "[Default Applications]\ntext/plain=ed.desktop;\n",
            "[Removed Associations]\na/b=x.desktop;\n\n[Default Applications]\ntext/plain=ed.desktop;\n"},
        {"group with a comment", "[Added Associations]\n# mine\naudio/flac=larkspindle.desktop;other.desktop;\n",
            "[Added Associations]\n# mine\naudio/flac=other.desktop;\n"},
        {"group with a comment, emptied", "[Added Associations]\n# mine\naudio/flac=larkspindle.desktop;\n",
            "[Added Associations]\n# mine\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(MimeApps(), c.before);
        EXPECT_TRUE(RemoveHandler("larkspindle.desktop", {"audio/flac"}));
        EXPECT_EQ(ReadFileBytes(MimeApps()), c.after);
    }
}

TEST_F(UserAssociations, WithdrawingTypesKeepsTheEntryUntilItListsNone)
{
    const std::string head = "[Desktop Entry]\nType=Application\nName=Larkspindle\n";
    WriteFileBytes(Entry(), head + "MimeType=audio/flac;text/x-mine;audio/mpeg;\nTerminal=false\n");
    // video/webm is not in the entry and is ignored; the types that stay keep their order.
    EXPECT_TRUE(WithdrawDesktopEntryTypes("larkspindle.desktop", {"audio/flac", "audio/mpeg", "video/webm"}));
    EXPECT_EQ(ReadFileBytes(Entry()), head + "MimeType=text/x-mine;\nTerminal=false\n");

    EXPECT_TRUE(WithdrawDesktopEntryTypes("larkspindle.desktop", {"text/x-mine"}));
    // Once no type is left, the entry file itself is removed.
    EXPECT_FALSE(std::filesystem::exists(Entry()));
    // Withdrawing again from an entry that no longer exists still returns true.
    EXPECT_TRUE(WithdrawDesktopEntryTypes("larkspindle.desktop", {"text/x-mine"}));
}
