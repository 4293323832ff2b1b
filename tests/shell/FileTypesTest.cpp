// The program as a handler of its file types in private XDG folders, checked with the desktop's
// own tools (xdg-mime, gio), which read the files as file managers do.
#include "platform/system/ProgramFolders.h"
#include "shell/FileTypes.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* OtherPlayer = "other-player.desktop";
const std::string UsersOwnList = "# the user's own note\n[Default Applications]\naudio/flac=other-player.desktop;\n"
                                 "audio/mpeg=other-player.desktop;\ntext/plain=editor.desktop;\n";

// Private XDG folders holding another player that handles FLAC and MP3 files, and a
// mimeapps.list with the user's own entries around its defaults.
class PrivateDesktop : public testing::Test {
protected:
    PrivateDesktop()
        : config_("XDG_CONFIG_HOME", (folder_ / "config").c_str())
        , data_("XDG_DATA_HOME", (folder_ / "data").c_str())
    {
        fs::create_directories(folder_ / "config");
        fs::create_directories(folder_ / "data/applications");
        WriteFileBytes(folder_ / "data/applications" / OtherPlayer,
            "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\nMimeType=audio/flac;audio/mpeg;\n");
        WriteFileBytes(MimeApps(), UsersOwnList);
    }

    fs::path MimeApps() const { return folder_ / "config/mimeapps.list"; }

    static std::string DefaultFor(const std::string& mimeType)
    {
        std::string answer = RunProcess({"xdg-mime", "query", "default", mimeType}).output;
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }

    // Another program takes the type over, as programs do, by putting itself first.
    void TakeOver(const std::string& mimeType)
    {
        std::string text = ReadFileBytes(MimeApps());
        const std::string key = "\n" + mimeType + "=";
        text.replace(text.find(key), key.size(), key + "other-player.desktop;");
        WriteFileBytes(MimeApps(), text);
    }

    TempFolder folder_;
    ScopedEnvironment config_;
    ScopedEnvironment data_;
};

} // namespace

TEST_F(PrivateDesktop, RegisteringMakesTheProgramTheDefaultAndRemovingRestoresTheEarlierOne)
{
    RegisterAllFileTypes();
    EXPECT_EQ(DefaultFor("audio/flac"), "larkspindle.desktop");
    EXPECT_EQ(DefaultFor("video/x-matroska"), "larkspindle.desktop");
    EXPECT_TRUE(IsFileTypeAssociated(".flac"));
    const std::string entry = ReadFileBytes(folder_ / "data/applications/larkspindle.desktop");
    EXPECT_NE(entry.find("Exec=\"" + ExecutablePath() + "\" %F\n"), std::string::npos) << entry;
    EXPECT_EQ(RunProcess({"desktop-file-validate", (folder_ / "data/applications/larkspindle.desktop").string()}).output, "");

    UnregisterAllFileTypes();
    EXPECT_EQ(DefaultFor("audio/flac"), OtherPlayer);
    EXPECT_EQ(DefaultFor("audio/mpeg"), OtherPlayer);
    // Everything else stays where it was, and the group the program added goes again.
    EXPECT_EQ(ReadFileBytes(MimeApps()), UsersOwnList);
}

TEST_F(PrivateDesktop, AStartTakesBackTakenTypesAndRemovingLeavesThemWithTheirNewOwner)
{
    RegisterAllFileTypes();
    TakeOver("audio/mpeg");
    EXPECT_FALSE(IsFileTypeAssociated(".mp3"));
    EXPECT_TRUE(IsFileTypeAssociated(".flac"));
    RegisterAllFileTypes();
    EXPECT_EQ(DefaultFor("audio/mpeg"), "larkspindle.desktop");

    TakeOver("audio/flac");
    UnregisterAllFileTypes();
    EXPECT_EQ(DefaultFor("audio/flac"), OtherPlayer);
    EXPECT_FALSE(IsFileTypeAssociated(".flac"));
}

// Extensions without a standard type get one from the program's MIME package, so the desktop
// tells such files apart and opens them with the program.
TEST_F(PrivateDesktop, ExtensionsWithoutAStandardTypeAreTypedByThePackage)
{
    RegisterAllFileTypes();
    const fs::path file = folder_ / "track.umx";
    WriteFileBytes(file, "not really a module");
    const std::string type = RunProcess({"gio", "info", "-a", "standard::content-type", file.string()}).output;
    EXPECT_NE(type.find("audio/x-umx"), std::string::npos) << type;
    EXPECT_EQ(DefaultFor("audio/x-umx"), "larkspindle.desktop");
}

namespace {

// The handler gio names for the type (its first line, in any language), or empty for none.
std::string GioDefault(const std::string& mimeType)
{
    const std::string answer = RunProcess({"gio", "mime", mimeType}).output;
    const std::string first = answer.substr(0, answer.find('\n'));
    if (first.find(".desktop") == std::string::npos)
        return "";
    std::string id = first.substr(first.rfind(':') + 1);
    id.erase(0, id.find_first_not_of(' '));
    return id;
}

} // namespace

// Another player installed for everyone handles two of the types with no default set anywhere:
// the desktop picks it by its entry alone, so the program's own entry, in the user's folder that
// outranks the system's, must stop listing the types once they are given back.
TEST(FileTypesBesideASystemPlayer, RemovingGivesEveryTypeBackToWhoeverHadIt)
{
    TempFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").c_str());
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").c_str());
    ScopedEnvironment system("XDG_DATA_DIRS", (folder / "system").c_str());
    fs::create_directories(folder / "system/applications");
    WriteFileBytes(folder / "system/applications" / OtherPlayer,
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\nMimeType=audio/mpeg;video/x-matroska;\n");
    RunOrFail({"update-desktop-database", (folder / "system/applications").string()});
    ASSERT_EQ(GioDefault("video/x-matroska"), OtherPlayer);

    RegisterAllFileTypes();
    for (const char* type : {"audio/mpeg", "video/x-matroska", "audio/x-dsf"})
        EXPECT_EQ(GioDefault(type), "larkspindle.desktop") << type;

    UnregisterAllFileTypes();
    EXPECT_EQ(GioDefault("audio/mpeg"), OtherPlayer);
    EXPECT_EQ(GioDefault("video/x-matroska"), OtherPlayer);
    // A type nobody else handles has no handler at all again.
    const std::string unhandled = RunProcess({"gio", "mime", "audio/x-dsf"}).output;
    EXPECT_EQ(unhandled.find("larkspindle"), std::string::npos) << unhandled;
    EXPECT_FALSE(fs::exists(folder / "data/applications/larkspindle.desktop"));
    EXPECT_EQ(ReadFileBytes(folder / "config/mimeapps.list"), "");

    // Registering again brings the entry back whole.
    RegisterAllFileTypes();
    EXPECT_EQ(GioDefault("audio/mpeg"), "larkspindle.desktop");
}

// Hand edits and some tools leave a group or a key twice; desktops merge the copies and take a
// key's last value, so every copy is edited alike.
TEST_F(PrivateDesktop, GroupsAndKeysGivenTwiceAreEditedInEveryCopy)
{
    const std::string twice = "[Default Applications]\nvideo/mp4=other-player.desktop;\n\n[Added Associations]\n"
                              "audio/flac=other-player.desktop;\n\n[Default Applications]\nvideo/mp4=other-player.desktop;\n"
                              "video/mp4=other-player.desktop;\n";
    WriteFileBytes(MimeApps(), twice);
    RegisterAllFileTypes();
    EXPECT_EQ(GioDefault("video/mp4"), "larkspindle.desktop");
    EXPECT_TRUE(IsFileTypeAssociated(".mp4"));
    const std::string once = ReadFileBytes(MimeApps());
    RegisterAllFileTypes();
    EXPECT_EQ(ReadFileBytes(MimeApps()), once);

    UnregisterAllFileTypes();
    EXPECT_FALSE(IsFileTypeAssociated(".mp4"));
    EXPECT_EQ(GioDefault("video/mp4"), OtherPlayer);
    EXPECT_EQ(ReadFileBytes(MimeApps()), twice);
}
