// The program's own files when the machine is not kind, met as a listener meets them: the real
// program started on a display of its own, its answers heard through a private speech service
// and its boxes read over AT-SPI. A library locked by another process or damaged, a settings file
// that cannot be written, is garbage or is huge, hostile numbered settings, partial downloads
// left by a killed program and an update that could not be installed: each is said once, clearly,
// and nothing of the user's is lost.
#include "core/SettingsStore.h"
#include "online/UpdateInstaller.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/MountRights.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Another program's connection to the library that takes its write lock and keeps it, as
// sqlite3 does with BEGIN EXCLUSIVE, until Release.
class LibraryLock {
public:
    explicit LibraryLock(const fs::path& file)
    {
        sqlite3_open(file.c_str(), &db_);
        sqlite3_busy_timeout(db_, 5000);
        Exec("BEGIN EXCLUSIVE");
        Exec("CREATE TABLE IF NOT EXISTS other_program (x)");
    }
    ~LibraryLock()
    {
        Release();
        sqlite3_close(db_);
    }
    void Release()
    {
        if (held_)
            Exec("COMMIT");
        held_ = false;
    }

private:
    void Exec(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    sqlite3* db_ = nullptr;
    bool held_ = true;
};

// The kept copy beside a file, "<name>.damaged-DATE"; empty when there is none.
fs::path KeptCopy(const fs::path& file)
{
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-"))
            return entry.path();
    }
    return {};
}

class ProgramFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display_.StartError(), "");
        ASSERT_EQ(speech_.StartError(), "");
        speech_.Release();
        fs::create_directories(App());
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", App() / "larkspindle");
        Settings("[Playback]\nCheckForUpdates=0\n");
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", Tone(), "synth", "60", "sine", "440"});
    }

    fs::path App() const { return folder_ / "app"; }
    fs::path Library() const { return App() / "Larkspindle.db"; }
    fs::path SettingsFile() const { return App() / "Larkspindle.ini"; }
    std::string Tone() const { return (folder_ / "tone.wav").string(); }
    void Settings(const std::string& text) const { WriteFileBytes(SettingsFile(), text); }

    // Started with the arguments on the test's display, its speech going to the capture and its
    // accessibility tree on the test session's bus; back once its window has the focus.
    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& arguments = {},
        const std::vector<std::string>& variables = {})
    {
        std::vector<std::string> environment = HeardSession(folder_ / "session", display_.Variable());
        environment.insert(environment.end(), variables.begin(), variables.end());
        std::vector<std::string> argv{(App() / "larkspindle").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto program = std::make_unique<ProgramProcess>(argv, folder_ / "output.txt", environment);
        display_.FocusProgramWindow(*program);
        return program;
    }

    void Press(const std::string& key) const { display_.Xdotool({"key", "--clearmodifiers", key}); }

    // Everything said so far, one utterance a line.
    std::string Spoken() const
    {
        std::string text;
        for (const std::string& line : speech_.Lines()) {
            if (line.starts_with("say "))
                text += line.substr(4) + "\n";
        }
        return text;
    }
    size_t TimesSaid(const std::string& text) const
    {
        const std::string spoken = Spoken();
        size_t count = 0;
        for (size_t at = spoken.find(text); at != std::string::npos; at = spoken.find(text, at + 1))
            ++count;
        return count;
    }
    // Waits until the text has been said the given number of times in all.
    bool Said(const std::string& text, size_t times = 1) const
    {
        return WaitUntil([&] { return TimesSaid(text) >= times; });
    }

    // Waits for a box whose text holds the words, closes it with its OK button as a screen
    // reader user would, and gives the main window the keys again.
    std::string ReadAndCloseBox(ProgramProcess& program, const std::string& words) const
    {
        std::string tree;
        const bool shown = WaitUntil([&] { return (tree = AccessibleTreeText(program.Pid())).find(words) != std::string::npos; }, 60s);
        EXPECT_TRUE(shown) << tree << program.Output();
        EXPECT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
        EXPECT_TRUE(WaitUntil([&] { return AccessibleTreeText(program.Pid()).find(words) == std::string::npos; }));
        display_.FocusProgramWindow(program);
        return tree;
    }

    int StoredBookmarks() const
    {
        return std::atoi(RunProcess({"sqlite3", Library().string(), "SELECT COUNT(*) FROM bookmarks"}).output.c_str());
    }

    PrivateDisplay display_;
    SpeechCapture speech_;
    TempFolder folder_;
};

constexpr const char* BusyBookmark = "The library is busy or locked: the bookmark was not saved";

// Locked at the start past any wait (a rollback-journal file held as sqlite3's BEGIN EXCLUSIVE
// holds it), then again while the program runs with its own write-ahead file: M says at once
// that the bookmark was not saved, and stores it once the lock is gone, each time. While the
// lock is held, M pressed three times and the shuffle key after it are answered in order: a
// write waits a quarter of a second for the lock at most, and none waits while the library is
// known to be locked, so the window answers in moments, where writes that each waited five
// seconds for the lock (as they once did) would hold the shuffle key back for fifteen.
TEST_F(ProgramFiles, ALockedLibrarySaysWhatWasNotSavedAndWorksOnceFree)
{
    auto lock = std::make_unique<LibraryLock>(Library());
    auto program = Start({Tone()});
    ASSERT_TRUE(WaitUntil([&] {
        const ScopedEnvironment display("DISPLAY", display_.Variable().substr(8).c_str());
        return ProgramWindowTitle(program->Pid()).starts_with("Larkspindle - ");
    })) << program->Output();
    Press("m");
    EXPECT_TRUE(Said(BusyBookmark)) << Spoken() << program->Output();
    lock->Release();
    Press("m");
    EXPECT_TRUE(Said("Bookmark added")) << Spoken();
    EXPECT_EQ(StoredBookmarks(), 1);

    lock = std::make_unique<LibraryLock>(Library());
    display_.Xdotool({"key", "--clearmodifiers", "m", "m", "m", "h"});
    EXPECT_TRUE(WaitUntil([&] { return TimesSaid("Shuffle on") == 1; }, 10s)) << Spoken();
    EXPECT_GE(TimesSaid(BusyBookmark), 2u) << Spoken();
    EXPECT_LT(Spoken().rfind(BusyBookmark), Spoken().find("Shuffle on")) << Spoken();
    lock.reset();
    Press("m");
    EXPECT_TRUE(Said("Bookmark added", 2)) << Spoken();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    EXPECT_EQ(StoredBookmarks(), 2);
}

// The resume position of the long file playing is written as the window closes, after the event
// loop stopped speaking what is queued: with the library locked then, the loss is still said,
// and the program ends as usual.
TEST_F(ProgramFiles, APositionLostToALockedLibraryAtTheEndIsSaid)
{
    Settings("[Playback]\nCheckForUpdates=0\nRememberPosMinutes=1\n");
    auto program = Start({Tone()});
    ASSERT_TRUE(WaitUntil([&] {
        const ScopedEnvironment display("DISPLAY", display_.Variable().substr(8).c_str());
        return ProgramWindowTitle(program->Pid()).starts_with("Larkspindle - ");
    })) << program->Output();
    LibraryLock lock(Library());
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    EXPECT_TRUE(Said("The library is busy or locked: the position was not saved")) << Spoken() << program->Output();
}

// Garbage, a file cut short and a folder where the library should be: each is kept aside under
// a dated name, a box says so once, and a new library works.
struct DamagedLibrary {
    const char* name;
    void (*make)(const fs::path& file);
};

const DamagedLibrary DamagedLibraries[] = {
    {"Garbage", [](const fs::path& file) { WriteFileBytes(file, "These are not the bytes of a library.\n"); }},
    {"CutShort",
        [](const fs::path& file) {
            RunOrFail({"sqlite3", file.string(),
                "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, path TEXT, position REAL, created INTEGER);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO bookmarks (path, position, created) SELECT hex(randomblob(40)), i, i FROM n;"});
            fs::resize_file(file, 20000);
        }},
    {"Folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }},
};

class DamagedLibraryFile : public ProgramFiles, public testing::WithParamInterface<DamagedLibrary> {};

TEST_P(DamagedLibraryFile, IsKeptAsideAndANewLibraryWorks)
{
    GetParam().make(Library());
    const bool folder = fs::is_directory(Library());
    const std::string before = folder ? std::string() : ReadFileBytes(Library());
    auto program = Start({Tone()});
    const std::string tree = ReadAndCloseBox(*program, "The library file was damaged. It was kept as Larkspindle.db.damaged-");
    const fs::path kept = KeptCopy(Library());
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(tree.find("It was kept as " + kept.filename().string() + ", and a new, empty library was started."),
        std::string::npos)
        << tree;
    if (folder)
        EXPECT_TRUE(fs::exists(kept / "inside"));
    else
        EXPECT_EQ(ReadFileBytes(kept), before);

    Press("m");
    EXPECT_TRUE(Said("Bookmark added")) << Spoken() << program->Output();
    EXPECT_EQ(AccessibleTreeText(program->Pid()).find("was damaged"), std::string::npos) << "told twice";
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    EXPECT_EQ(StoredBookmarks(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedLibraryFile, testing::ValuesIn(DamagedLibraries),
    [](const auto& info) { return std::string(info.param.name); });

// Mounts in a mount namespace of the test process's own, which the program it starts shares and
// which ends with the process (ctest runs each test in one of its own); undone, innermost first,
// before the folders under them go.
class PrivateMounts {
public:
    PrivateMounts() = default;
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;
    ~PrivateMounts()
    {
        for (auto target = targets_.rbegin(); target != targets_.rend(); ++target)
            umount2(target->c_str(), MNT_DETACH);
    }

    // False without the right to mount (not root).
    bool Mount(const char* source, const fs::path& target, const char* type, unsigned long flags, const char* data)
    {
        if (!entered_)
            entered_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!entered_ || mount(source, target.c_str(), type, flags, data) != 0)
            return false;
        if ((flags & MS_REMOUNT) == 0)
            targets_.push_back(target);
        return true;
    }

private:
    bool entered_ = false;
    std::vector<fs::path> targets_;
};

// The program folder (holding the executable and the settings file) made so that the settings
// cannot be written; false when that could not be done.
struct UnwritableSettings {
    const char* name;
    bool (*make)(const fs::path& app, PrivateMounts& mounts);
    const char* notice; // the box at the start, if any
    bool mounts;        // whether make() mounts file systems
};

const UnwritableSettings UnwritableSettingsFolders[] = {
    {"FolderInTheFilesPlace",
        [](const fs::path& app, PrivateMounts&) {
            fs::remove(app / "Larkspindle.ini");
            return fs::create_directories(app / "Larkspindle.ini" / "inside");
        },
        "The settings file could not be read, and Larkspindle starts with its default settings.", false},
    {"ReadOnlyFolder",
        [](const fs::path& app, PrivateMounts& mounts) {
            return mounts.Mount(app.c_str(), app, nullptr, MS_BIND, nullptr)
                && mounts.Mount(nullptr, app, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        },
        nullptr, true},
    // A small disk of its own holding the settings file and the executable (bound from outside),
    // filled by another file.
    {"FullFolder",
        [](const fs::path& app, PrivateMounts& mounts) {
            const std::string settings = ReadFileBytes(app / "Larkspindle.ini");
            const fs::path executable = app.parent_path() / "larkspindle";
            fs::rename(app / "larkspindle", executable);
            if (!mounts.Mount("full", app, "tmpfs", 0, "size=64k"))
                return false;
            WriteFileBytes(app / "Larkspindle.ini", settings);
            WriteFileBytes(app / "larkspindle", "");
            if (!mounts.Mount(executable.c_str(), app / "larkspindle", nullptr, MS_BIND, nullptr))
                return false;
            const int filler = open((app / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const std::string block(4096, '\0');
            while (write(filler, block.data(), block.size()) > 0) {
            }
            close(filler);
            return true;
        },
        nullptr, true},
};

class UnwritableSettingsFolder : public ProgramFiles, public testing::WithParamInterface<UnwritableSettings> {};

// Settings the program cannot write: the box at the start says so when the file cannot be read
// either, the first failed save is said once, later ones are not, the end of the session says
// that its changes are lost, and the old file (or folder) stays as it was.
TEST_P(UnwritableSettingsFolder, IsSaidOnceAndAgainAtTheEnd)
{
    if (GetParam().mounts)
        SKIP_WITHOUT_MOUNTS();
    PrivateMounts mounts;
    ASSERT_TRUE(GetParam().make(App(), mounts)) << "the folder could not be made unwritable: " << std::strerror(errno);
    const bool folder = fs::is_directory(SettingsFile());
    const std::string before = folder ? std::string() : ReadFileBytes(SettingsFile());
    auto program = Start();
    if (GetParam().notice != nullptr)
        ReadAndCloseBox(*program, GetParam().notice);
    // The speech service hands the module a message sentence by sentence.
    Press("h");
    EXPECT_TRUE(Said("Shuffle on, The settings could not be saved.")) << Spoken() << program->Output();
    Press("h");
    EXPECT_TRUE(Said("Shuffle off")) << Spoken();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    EXPECT_TRUE(Said("The settings could not be saved, so the changes of this session are lost.")) << Spoken();
    EXPECT_EQ(TimesSaid("The settings could not be saved."), 1u) << Spoken();
    if (folder)
        EXPECT_TRUE(fs::exists(SettingsFile() / "inside"));
    else
        EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableSettingsFolder, testing::ValuesIn(UnwritableSettingsFolders),
    [](const auto& info) { return std::string(info.param.name); });

// Garbage, and a file far larger than any settings file (a runaway one): each is kept aside
// unchanged, a box says so, the program runs with its defaults and saves a new file.
struct UnreadableSettings {
    const char* name;
    std::string (*bytes)();
    const char* notice;
};

const UnreadableSettings UnreadableSettingsFiles[] = {
    {"Garbage",
        [] {
            static constexpr char bytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe not settings";
            return std::string(bytes, sizeof bytes - 1);
        },
        "The settings file could not be read. It was kept as Larkspindle.ini.damaged-"},
    {"Runaway",
        [] {
            std::string text = "[Playback]\nCheckForUpdates=0\n[Playlist]\n";
            for (int i = 0; text.size() <= LargestSettingsFileBytes; ++i)
                text += "Track" + std::to_string(i) + "=/home/listener/Music/An Artist/An Album/A long track title " +
                    std::to_string(i) + ".flac\n";
            return text;
        },
        "The settings file is too large to be a settings file. It was kept as Larkspindle.ini.damaged-"},
};

class UnreadableSettingsFile : public ProgramFiles, public testing::WithParamInterface<UnreadableSettings> {};

TEST_P(UnreadableSettingsFile, IsKeptAsideAndTheDefaultsApply)
{
    const std::string bytes = GetParam().bytes();
    Settings(bytes);
    auto program = Start();
    ReadAndCloseBox(*program, GetParam().notice);
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    const fs::path kept = KeptCopy(SettingsFile());
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(ReadFileBytes(kept) == bytes) << "the kept copy differs";
    EXPECT_NE(ReadFileBytes(SettingsFile()).find("[Playback]"), std::string::npos) << "no new settings were saved";
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettingsFile, testing::ValuesIn(UnreadableSettingsFiles),
    [](const auto& info) { return std::string(info.param.name); });

// A playlist too long to be saved whole in the settings file (40,000 chapters in folders of 300
// characters, most of three bytes in UTF-8: 35 MB) is cut at the end, which says so: the next
// start has the user's settings (shuffle is on) and the saved part of the list at its item.
TEST_F(ProgramFiles, APlaylistTooLongToSaveWholeLeavesTheSettingsTheUsers)
{
    Settings("[Playback]\nCheckForUpdates=0\nRememberState=1\nShuffle=1\n");
    std::string folder = "/home/listener/Audiobooks";
    for (int n = 0; n < 270; ++n)
        folder += (n % 54 == 0 ? "/" : "") + std::string("\u8a9e");
    std::string list = Tone() + "\n";
    for (int n = 0; n < 40000; ++n)
        list += folder + "/Chapter " + std::to_string(n) + ".mp3\n";
    const fs::path book = folder_ / "book.m3u";
    WriteFileBytes(book, list);
    const auto title = [&](ProgramProcess& program) {
        std::string shown;
        WaitUntil([&] {
            const ScopedEnvironment display("DISPLAY", display_.Variable().substr(8).c_str());
            return (shown = ProgramWindowTitle(program.Pid())).starts_with("Larkspindle - ");
        });
        return shown;
    };

    auto program = Start({book.string()});
    const std::string playing = title(*program);
    ASSERT_TRUE(playing.starts_with("Larkspindle - ")) << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 60s), 0) << program->Output();
    EXPECT_TRUE(Said("The playlist is too long to be saved whole: ")) << Spoken();
    EXPECT_NE(Spoken().find("of its 40001 items were saved, around the current one."), std::string::npos) << Spoken();

    program = Start();
    EXPECT_EQ(title(*program), playing) << program->Output();
    Press("h");
    EXPECT_TRUE(Said("Shuffle off")) << Spoken() << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 60s), 0) << program->Output();
    EXPECT_TRUE(KeptCopy(SettingsFile()).empty()) << "the settings were set aside";
    EXPECT_LT(fs::file_size(SettingsFile()), LargestSettingsFileBytes);
}

// Hotkey and preset entries numbered near 2^31: the start reads the entries there are, so the
// window comes up, and the preset menu lists both presets.
TEST_F(ProgramFiles, EntriesNumberedNearTheLargestNumberCostNothing)
{
    Settings("[Playback]\nCheckForUpdates=0\n"
             "[Hotkeys]\nCount=2147483647\nHotkey0=3,80,0\nHotkey999999999=3,81,0\nHotkey2147483646=3,82,0\n"
             "[Presets]\nCount=2147483647\nName0=Old\nName999999999=Odd\nName2147483646=Last\n");
    auto program = Start();
    Press("p");
    std::string tree;
    EXPECT_TRUE(WaitUntil([&] {
        tree = AccessibleTreeText(program->Pid());
        return tree.find("Old") != std::string::npos && tree.find("Odd") != std::string::npos
            && tree.find("Last") != std::string::npos;
    })) << tree;
    Press("Escape");
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// Partial downloads of the program's own naming that no running download holds go at the start,
// in the downloads folder and in its feed folders. Other programs' partial files stay, also those
// that look like ours but for the marker (a browser's, an earlier version's), as do other files,
// one a download still holds and anything further down.
TEST_F(ProgramFiles, PartialDownloadsLeftBehindAreRemovedAtTheStart)
{
    const fs::path downloads = folder_ / "downloads";
    fs::create_directories(downloads / "A Feed" / "deeper");
    const std::vector<fs::path> stale = {downloads / "Episode 1.mp3.larkspindle-3fa9c2d10b7e4d21.part",
        downloads / "A Feed" / "Episode 2.ogg.larkspindle-a.part"};
    const std::vector<fs::path> kept = {downloads / "Episode 3.mp3.larkspindle-0e1d.part", downloads / "notes.part",
        downloads / "Episode 4.mp3.larkspindle-XYZ.part", downloads / "Episode 5.mp3",
        downloads / "A Feed" / "deeper" / "x.mp3.larkspindle-b.part", downloads / "package.deb.part",
        downloads / "episode.aac.part", downloads / "lecture.ac3.part", downloads / "A Feed" / "song.caf.part",
        downloads / "notes.2024.part", downloads / "Episode 6.mp3.3fa9c2d10b7e4d21.part"};
    for (const fs::path& file : stale)
        WriteFileBytes(file, "partial");
    for (const fs::path& file : kept)
        WriteFileBytes(file, "kept");
    const int held = open(kept[0].c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    Settings("[Playback]\nCheckForUpdates=0\n[Downloads]\nPath=" + downloads.string() + "\n");
    auto program = Start();
    EXPECT_TRUE(WaitUntil([&] { return std::none_of(stale.begin(), stale.end(), [](const fs::path& f) { return fs::exists(f); }); }))
        << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    close(held);
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
}

// Temporary copies of the settings file that killed writes left go at the start; a copy another
// instance is writing right now (it holds its lock) stays, as do the user's own copies and files
// that look like ours but for a letter.
TEST_F(ProgramFiles, SettingsCopiesLeftByAKilledWriteAreRemovedAtTheStart)
{
    const std::vector<fs::path> stale = {App() / "Larkspindle.ini.larkspindle-Q7x2Ab.tmp",
        App() / "Larkspindle.ini.larkspindle-000000.tmp"};
    const std::vector<fs::path> kept = {App() / "Larkspindle.ini.larkspindle-HeLd01.tmp", App() / "Larkspindle.ini.backup",
        App() / "Larkspindle.ini.X7k2Pq", App() / "Larkspindle.ini.larkspindle-Q7x2A.tmp",
        App() / "Larkspindle.ini.larkspindle-Q7x2Ab.tmp.old", App() / "Larkspindle.ini.larkspindle-Q7x-Ab.tmp",
        App() / "Other.ini.larkspindle-Q7x2Ab.tmp"};
    for (const fs::path& file : stale)
        WriteFileBytes(file, "[Playback]\nCheckForUpdates=0\n" + std::string(64 * 1024, ';'));
    for (const fs::path& file : kept)
        WriteFileBytes(file, "kept");
    const int held = open(kept[0].c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    auto program = Start();
    EXPECT_TRUE(WaitUntil([&] { return std::none_of(stale.begin(), stale.end(), [](const fs::path& f) { return fs::exists(f); }); }))
        << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    close(held);
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
}

// The update script starts the program again after an update it could not install, with its
// reason: the box says it in the language of the settings.
struct FailedUpdate {
    const char* name;
    const char* language;
    const char* reason;
    const char* words;
};

const FailedUpdate FailedUpdates[] = {
    {"FullEnglish", "en", "full", "The update could not be installed: the disk of the program folder is full."},
    {"UnsafeFrench", "fr", "unsafe", "La mise à jour n'a pas pu être installée : l'archive contient des liens"},
};

class FailedUpdateAtStart : public ProgramFiles, public testing::WithParamInterface<FailedUpdate> {};

TEST_P(FailedUpdateAtStart, SaysWhyInTheLanguageOfTheSettings)
{
    Settings(std::string("[Playback]\nCheckForUpdates=0\n[General]\nLanguage=") + GetParam().language + "\n");
    auto program = Start({}, {std::string("LARKSPINDLE_UPDATE_FAILED=") + GetParam().reason});
    ReadAndCloseBox(*program, GetParam().words);
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(Reasons, FailedUpdateAtStart, testing::ValuesIn(FailedUpdates),
    [](const auto& info) { return std::string(info.param.name); });

// The files below the folder but the settings and the library, each with its bytes, or its size
// when large (the executables).
std::map<std::string, std::string> FolderFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (name.starts_with("Larkspindle."))
            continue;
        if (!entry.is_regular_file())
            files[name] = "folder";
        else
            files[name] = entry.file_size() > 65536 ? std::to_string(entry.file_size()) : ReadFileBytes(entry.path());
    }
    return files;
}

// The tools the update script runs, put before the system's on its PATH. Each counts its calls
// (rm only those that remove a folder of the script's) and mv notes each destination; at the
// call that "hold" names ("mv 2": the second move) it waits for "release", and at the call that
// "kill" names it ends the script's whole process group, as a logout or a power cut does (rm
// after removing the folder of old files, as an interrupted removal would).
constexpr const char* FakeTool = R"tool(#!/bin/sh
here=$(dirname "$0") tool=$(basename "$0")
for last; do :; done
if [ "$tool" = rm ]; then
    case ${last##*/} in .larkspindle-*) [ -d "$last" ] || exec /usr/bin/rm "$@" ;; *) exec /usr/bin/rm "$@" ;; esac
fi
[ "$tool" = mv ] && printf '%s\n' "$last" >> "$here/moves"
echo >> "$here/$tool.calls"
step="$tool $(wc -l < "$here/$tool.calls")"
if [ "$step" = "$(cat "$here/hold")" ]; then
    : > "$here/held"
    while [ ! -e "$here/release" ]; do sleep 0.1; done
fi
if [ "$step" = "$(cat "$here/kill")" ]; then
    [ "$tool" = rm ] && /usr/bin/rm -rf -- "$last/old"
    : > "$here/stopped"
    kill -KILL 0
fi
exec "/usr/bin/$tool" "$@"
)tool";

// "find" lists in reverse name order, so that the executable is not the first file a listing
// gives, as on some file systems.
constexpr const char* FakeFind = R"tool(#!/usr/bin/python3
# Only the form "find FOLDER... TESTS... -exec COMMAND... {} +".
import subprocess, sys
args = sys.argv[1:]
at = args.index("-exec")
listed = subprocess.run(["/usr/bin/find", *args[:at], "-print0"], capture_output=True, check=True).stdout.split(b"\0")[:-1]
sys.exit(subprocess.run([*args[at + 1:-2], *sorted(listed, reverse=True)]).returncode if listed else 0)
)tool";

// The program folder holds the old version (the executable, a library and a readme); the update
// archive replaces each and adds a library. The script runs with the tools above.
class UpdateSteps : public ProgramFiles {
protected:
    void SetUp() override
    {
        ProgramFiles::SetUp();
        for (const char* file : {"docs/readme.txt", "lib/helper.so"}) {
            fs::create_directories((App() / file).parent_path());
            WriteFileBytes(App() / file, std::string("old ") + file);
        }
        previous_ = FolderFiles(App());
        const fs::path release = folder_ / "release";
        fs::create_directories(release / "docs");
        fs::create_directories(release / "lib");
        WriteFileBytes(release / "larkspindle", ReadFileBytes(App() / "larkspindle") + "new version");
        fs::permissions(release / "larkspindle", fs::perms::owner_all);
        for (const char* file : {"docs/readme.txt", "lib/helper.so", "lib/added.so"})
            WriteFileBytes(release / file, std::string("new ") + file);
        fresh_ = FolderFiles(release);
        fs::create_directories(Archive().parent_path());
        RunOrFail({"tar", "-I", "gzip -1", "-cf", Archive().string(), "-C", release.string(), "."});
        fs::create_directories(Bin());
        for (const char* tool : {"mv", "rm", "tar"})
            WriteTool(tool, FakeTool);
        WriteTool("find", FakeFind);
    }

    fs::path Bin() const { return folder_ / "bin"; }
    fs::path Archive() const { return folder_ / "download" / "Larkspindle-update.tar.gz"; }

    void WriteTool(const std::string& name, const std::string& text) const
    {
        WriteFileBytes(Bin() / name, text);
        fs::permissions(Bin() / name, fs::perms::owner_all);
    }

    // Starts the script against the program folder, to be held and killed at the steps named
    // (an empty one: never); back once it has been held, else killed.
    void RunUpdate(const std::string& hold, const std::string& kill)
    {
        WriteFileBytes(Bin() / "hold", hold);
        WriteFileBytes(Bin() / "kill", kill);
        const ScopedEnvironment path("PATH", (Bin().string() + ":" + std::getenv("PATH")).c_str());
        ASSERT_EQ(LaunchArchiveUpdate(Archive().string(), App().string(), "larkspindle", 0x7ffffffe), UpdateLaunch::Started);
        if (!hold.empty()) {
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(Bin() / "held"); }, 60s)) << "the script never reached " << hold;
            return;
        }
        ASSERT_NO_FATAL_FAILURE(WaitUntilKilled());
    }

    void WaitUntilKilled() const
    {
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Bin() / "stopped"); }, 60s)) << "the script was not stopped";
        ASSERT_TRUE(WaitUntil([&] { return !ScriptRuns(); })) << "the script was not ended";
    }

    // Whether a process of the script still holds its lock.
    bool ScriptRuns() const
    {
        const int lock = open((App() / ".larkspindle-update-lock").c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0;
        if (lock >= 0)
            close(lock);
        return held;
    }

    // The destinations of the script's moves into the program folder, in order.
    std::vector<std::string> Placed() const
    {
        std::vector<std::string> placed;
        const std::string moves = fs::exists(Bin() / "moves") ? ReadFileBytes(Bin() / "moves") : "";
        const std::string prefix = App().string() + "/";
        for (size_t at = 0, end; (end = moves.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = moves.substr(at, end - at);
            if (line.starts_with(prefix) && !line.substr(prefix.size()).starts_with(".larkspindle-"))
                placed.push_back(line.substr(prefix.size()));
        }
        return placed;
    }

    bool HasExecutable() const { return access((App() / "larkspindle").c_str(), X_OK) == 0; }

    std::map<std::string, std::string> previous_, fresh_;
};

constexpr const char* KeptPrevious = "The update was interrupted; the previous version was kept";

// The script killed at each of its moves in turn (placing each of the four files, marking the
// update done) and while it removes its finished folder: the program folder always has an
// executable, the executable was the first file placed, and the next start leaves one whole
// version, the previous one (saying so) or the new one.
struct KilledStep {
    const char* name;
    const char* step;
    bool updated;
};

const KilledStep KilledSteps[] = {
    {"PlacingTheFirstFile", "mv 1", false},
    {"PlacingTheSecondFile", "mv 2", false},
    {"PlacingTheThirdFile", "mv 3", false},
    {"PlacingTheFourthFile", "mv 4", false},
    {"MarkingTheUpdateDone", "mv 5", false},
    {"RemovingTheFinishedFolder", "rm 1", true},
};

class KilledUpdate : public UpdateSteps, public testing::WithParamInterface<KilledStep> {};

TEST_P(KilledUpdate, LeavesOneWholeVersionForTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(RunUpdate("", GetParam().step));
    ASSERT_TRUE(HasExecutable()) << "no executable is left to start";
    const std::vector<std::string> placed = Placed();
    if (!placed.empty()) {
        EXPECT_EQ(placed.front(), "larkspindle") << "the executable did not go first";
    }

    auto program = Start();
    if (!GetParam().updated)
        ReadAndCloseBox(*program, KeptPrevious);
    EXPECT_EQ(FolderFiles(App()), GetParam().updated ? fresh_ : previous_);
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledUpdate, testing::ValuesIn(KilledSteps),
    [](const auto& info) { return std::string(info.param.name); });

// A start while a script is at work (held as it unpacks the archive or between two files it
// places; or a script of an earlier version, which holds a lock in its staging folder) leaves
// the folder as it is; once the script is killed there, the next start puts the previous version
// back.
struct LiveStep {
    const char* name;
    const char* step;
    bool earlierScript;
};

const LiveStep LiveSteps[] = {
    {"UnpackingTheArchive", "tar 3", false},
    {"PlacingItsFiles", "mv 2", false},
    {"AnEarlierScriptPlacingItsFiles", "mv 2", true},
};

class LiveUpdate : public UpdateSteps, public testing::WithParamInterface<LiveStep> {};

TEST_P(LiveUpdate, AStartMeanwhileLeavesItAlone)
{
    int earlierLock = -1;
    if (GetParam().earlierScript) {
        // Such a script took no lock of the program folder's, only the one in its staging folder.
        ASSERT_NO_FATAL_FAILURE(RunUpdate("", GetParam().step));
        fs::remove(App() / ".larkspindle-update-lock");
        fs::path staging;
        for (const auto& entry : fs::directory_iterator(App())) {
            if (entry.path().filename().string().starts_with(".larkspindle-update."))
                staging = entry.path();
        }
        earlierLock = open((staging / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(flock(earlierLock, LOCK_EX), 0);
    } else {
        ASSERT_NO_FATAL_FAILURE(RunUpdate(GetParam().step, GetParam().step));
    }
    const std::map<std::string, std::string> during = FolderFiles(App());
    auto program = Start();
    EXPECT_EQ(FolderFiles(App()), during) << "the start changed the files of a running update";
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();

    if (GetParam().earlierScript) {
        close(earlierLock);
    } else {
        WriteFileBytes(Bin() / "release", "");
        ASSERT_NO_FATAL_FAILURE(WaitUntilKilled());
    }
    program = Start();
    ReadAndCloseBox(*program, KeptPrevious);
    EXPECT_EQ(FolderFiles(App()), previous_);
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(Steps, LiveUpdate, testing::ValuesIn(LiveSteps),
    [](const auto& info) { return std::string(info.param.name); });

// An undo that cannot finish (the program folder read-only) says so and keeps what it needs;
// the listener then unpacks a fresh copy of the same release over the folder, as the box asks,
// with an unpacker that makes each file anew or one that writes into the files in place (which
// keeps their inodes, sizes and times of modification): the next start runs that copy and puts
// none of the old files back over it.
struct FreshCopy {
    const char* name;
    const char* overwriting; // tar's option for files that exist; null: its own way, anew
};

const FreshCopy FreshCopies[] = {
    {"MadeAnew", nullptr},
    {"WrittenInPlace", "--overwrite"},
};

class FreshCopyAfterAFailedUndo : public UpdateSteps, public testing::WithParamInterface<FreshCopy> {};

TEST_P(FreshCopyAfterAFailedUndo, IsWhatTheNextStartRuns)
{
    SKIP_WITHOUT_MOUNTS();
    ASSERT_NO_FATAL_FAILURE(RunUpdate("", "mv 3"));
    {
        PrivateMounts mounts;
        ASSERT_TRUE(mounts.Mount(App().c_str(), App(), nullptr, MS_BIND, nullptr)
            && mounts.Mount(nullptr, App(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr));
        auto program = Start();
        ReadAndCloseBox(*program, "could not be put back whole. Download Larkspindle again and unpack it over its folder.");
        EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    }
    std::vector<std::string> unpack{"tar", "-xzf", Archive().string(), "-C", App().string()};
    if (GetParam().overwriting != nullptr)
        unpack.push_back(GetParam().overwriting);
    RunOrFail(unpack);
    auto program = Start();
    EXPECT_EQ(FolderFiles(App()), fresh_);
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(Unpackers, FreshCopyAfterAFailedUndo, testing::ValuesIn(FreshCopies),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
