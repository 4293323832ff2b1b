/*
 * Tests that the YouTube API key moves between the settings file and a keyring that implements the
 * secret service. Each test first builds a KeyringSession: a private D-Bus session, with or
 * without a gnome-keyring daemon, and a settings folder of its own. It then drives LoadSettings
 * and SaveSettings. It reads the keyring through secret-tool, a separate client, so what it sees
 * is what the keyring stores and not what the program remembers. Ready() must be checked before
 * anything else, because a session whose daemons did not come up would send every lookup
 * elsewhere.
 */
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

#include "core/AppSettings.h"
#include "platform/system/SecretStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child gets the environment as it stands at that moment, including
// the variables the session has just changed.
extern char** environ;

namespace {

// A program started in the background with its standard input fed from `input`; stopped (by
// its own process id) when the object goes.
class BackgroundProcess {
public:
    // If the pipe cannot be made, pid_ stays -1 and Started() is false, so the destructor has
    // nothing to stop.
    BackgroundProcess(const std::vector<std::string>& arguments, const std::string& input)
    {
        int toChild[2];
        if (pipe(toChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child reads the pipe as its standard input; its copy of the write end is closed, so
        // it sees end of file once the parent closes its own copy.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // posix_spawnp searches PATH, which KeyringSession narrows to /usr/bin:/bin. A failed
        // spawn leaves pid_ at -1.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        // A failed write is recorded as a test failure, but the child keeps running and is still
        // stopped by the destructor.
        if (!input.empty() && write(toChild[1], input.data(), input.size()) < 0)
            ADD_FAILURE() << "cannot feed " << arguments.front();
        // Closing this ends the child's input; without it, a child that reads until end of file
        // would wait forever.
        close(toChild[1]);
    }

    ~BackgroundProcess()
    {
        if (pid_ <= 0)
            return;
        // Waiting reaps the child, so it is gone before the session's folder and variables are
        // dropped.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// True only when dbus-send succeeds and the reply holds "boolean true". A bus that is not up yet
// makes the call fail, which reads as false, so WaitUntil keeps polling.
bool NameHasOwner(const std::string& name)
{
    const ProcessResult answer = RunProcess({ "dbus-send", "--session", "--print-reply",
                                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus.NameHasOwner", "string:" + name });
    return answer.exitCode == 0 && answer.output.find("boolean true") != std::string::npos;
}

// The key as the keyring holds it, read by another client than the program (empty when none).
std::string KeyringApiKey()
{
    // A non-zero exit, whether there is no item or no secret service, gives the empty string; the
    // tests cannot tell these two cases apart.
    const ProcessResult found = RunProcess({ "secret-tool", "lookup", "xdg:schema", "Larkspindle", "name", "ApiKey" });
    return found.exitCode == 0 ? found.output : std::string();
}

// A D-Bus session of the test's own (no service is ever activated on it), optionally with a
// gnome-keyring daemon whose login keyring is created and unlocked with a known password.
class KeyringSession {
public:
    // Members are initialised in declaration order. settings_ supplies the folder, and address_
    // must exist before busVariable_ takes its c_str().
    explicit KeyringSession(bool withKeyring)
        : settings_()
        , address_("unix:path=" + (settings_.Folder() / "bus").string())
        , busVariable_("DBUS_SESSION_BUS_ADDRESS", address_.c_str())
        , home_("HOME", (settings_.Folder() / "home").c_str())
        , runtime_("XDG_RUNTIME_DIR", (settings_.Folder() / "run").c_str())
        , tools_("PATH", "/usr/bin:/bin")
    {
        std::filesystem::create_directories(settings_.Folder() / "home");
        std::filesystem::create_directories(settings_.Folder() / "run");
        // Owner-only (0700), the mode the XDG base directory rules require of a runtime folder.
        std::filesystem::permissions(settings_.Folder() / "run", std::filesystem::perms::owner_all);
        // The bus listens on a socket in the test folder and lets any client send, eavesdrop and
        // own names.
        WriteFileBytes(settings_.Folder() / "bus.conf",
                       "<busconfig><type>session</type><listen>" + address_ + "</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        bus_.emplace(std::vector<std::string> { "dbus-daemon", "--nofork",
                                                "--config-file=" + (settings_.Folder() / "bus.conf").string() },
                     "");
        // Ready only once the daemon has started and owns its own name within 60 s.
        ready_ = bus_->Started()
            && WaitUntil([] { return NameHasOwner("org.freedesktop.DBus"); }, std::chrono::seconds(60));
        if (!ready_ || !withKeyring)
            return;
        // The daemon reads "test-password" from its standard input as the password that unlocks
        // the login keyring.
        keyring_.emplace(std::vector<std::string> { "gnome-keyring-daemon", "--foreground", "--unlock",
                                                    "--components=secrets" },
                         "test-password");
        ready_ = keyring_->Started()
            && WaitUntil([] { return NameHasOwner("org.freedesktop.secrets"); }, std::chrono::seconds(60));
    }

    bool Ready() const { return ready_; }
    PrivateSettings& Settings() { return settings_; }

private:
    PrivateSettings settings_;
    std::string address_;
    ScopedEnvironment busVariable_;
    ScopedEnvironment home_;
    ScopedEnvironment runtime_;
    // The bus, the keyring and their clients are the system's.
    ScopedEnvironment tools_;
    // Optional, so that the daemons start only after the folders and config exist. Declared last,
    // they are destroyed first, keyring_ before bus_, while the variables they were started with
    // are still set.
    std::optional<BackgroundProcess> bus_;
    std::optional<BackgroundProcess> keyring_;
    bool ready_ = false;
};

} // namespace

TEST(ApiKey, MovesFromAnOldFileIntoTheKeyringAndComesBackFromIt)
{
    KeyringSession session(true);
    ASSERT_TRUE(session.Ready()) << "no private bus with a keyring";
    const std::filesystem::path file
        = session.Settings().UseFile("Larkspindle.ini", "[YouTube]\nApiKey=old-plain-key\nVideoMode=1\n");

    // The first load finds the plain key in the file, stores it in the keyring and removes it from
    // the file.
    LoadSettings();
    EXPECT_EQ(ApiKey, L"old-plain-key");
    EXPECT_EQ(ReadFileBytes(file).find("ApiKey"), std::string::npos) << "removed as soon as it is safe";
    EXPECT_EQ(KeyringApiKey(), "old-plain-key");

    ApiKey = L"typed-new-key";
    SaveSettings();
    EXPECT_EQ(ReadFileBytes(file).find("typed-new-key"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(file).find("ApiKey"), std::string::npos);
    EXPECT_EQ(KeyringApiKey(), "typed-new-key");
    // Cleared before reloading, so the value checked can only have come from the keyring.
    ApiKey.clear();
    LoadSettings();
    EXPECT_EQ(ApiKey, L"typed-new-key");

    ApiKey.clear();
    SaveSettings();
    EXPECT_EQ(KeyringApiKey(), "") << "a cleared key leaves the keyring";
    LoadSettings();
    EXPECT_EQ(ApiKey, L"");
}

// At start the keyring is asked in the background; its key is in place once the lookup is
// finished, and a save before that keeps it rather than clearing it.
TEST(ApiKey, ADeferredLookupGivesTheKeyringsKeyAndASaveWaitsForIt)
{
    KeyringSession session(true);
    ASSERT_TRUE(session.Ready()) << "no private bus with a keyring";
    // This plain load moves the key from the file into the keyring, as in the first test.
    session.Settings().UseFile("Larkspindle.ini", "[YouTube]\nApiKey=stored-key\n");
    LoadSettings();
    ASSERT_EQ(KeyringApiKey(), "stored-key");

    ApiKey.clear();
    LoadSettings(KeyLookup::Deferred);
    // Once this returns, the background lookup has put the keyring's key into ApiKey.
    FinishApiKeyLookup();
    EXPECT_EQ(ApiKey, L"stored-key");

    ApiKey.clear();
    LoadSettings(KeyLookup::Deferred);
    // Saved while the lookup may still run. Had the cleared value been written, the keyring item
    // would be gone, as the first test's last save shows.
    SaveSettings();
    EXPECT_EQ(KeyringApiKey(), "stored-key");
    EXPECT_EQ(ApiKey, L"stored-key");
}

TEST(ApiKey, WithoutASecretServiceTheKeyLastsForTheRunAndNothingIsLost)
{
    // Only a bus, so every keyring lookup and store fails.
    KeyringSession session(false);
    ASSERT_TRUE(session.Ready()) << "no private bus";
    const std::filesystem::path file = session.Settings().UseFile("old.ini", "[YouTube]\nApiKey=old-plain-key\n");
    LoadSettings();
    EXPECT_EQ(ApiKey, L"old-plain-key");
    SaveSettings();
    EXPECT_NE(ReadFileBytes(file).find("ApiKey=old-plain-key"), std::string::npos)
        << "a key that cannot be protected is not thrown away";

    const std::filesystem::path fresh = session.Settings().UseFile("fresh.ini", std::nullopt);
    LoadSettings();
    ApiKey = L"typed-key";
    SaveSettings();
    // The typed key is written neither to the file nor anywhere else, yet stays in memory for the
    // run.
    EXPECT_EQ(ReadFileBytes(fresh).find("typed-key"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(fresh).find("ApiKey"), std::string::npos);
    EXPECT_EQ(ApiKey, L"typed-key");
}
