// Two real starts of the program: the second hands its paths to the first, or ends, or runs as
// an instance of its own, as AllowMultipleInstances and its arguments decide. Each test runs a
// copy of the program in a private folder (its settings file lies beside it) in a private
// session of its own, so tests in parallel do not meet.
#include "WindowTestSupport.h"

#include "tests/support/LoopbackListener.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <wx/taskbar.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class TwoStarts : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", Program());
        // Real short tones: an item that cannot be opened alone shows a box, which would hold the
        // program open.
        for (const char* name : {"a.flac", "b.ogg"})
            RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", (folder_ / name).string(), "synth", "0.3", "sine", "440"});
    }

    std::string Program() const { return (folder_ / "app" / "larkspindle").string(); }
    std::string Media(const char* name) const { return (folder_ / name).string(); }
    fs::path SettingsFile() const { return folder_ / "app" / "Larkspindle.ini"; }

    void WriteSettings(bool allowMultipleInstances)
    {
        WriteFileBytes(SettingsFile(), std::string("[Playback]\nRememberState=1\nCheckForUpdates=0\nAllowMultipleInstances=")
            + (allowMultipleInstances ? "1" : "0") + "\n");
    }

    // A start of the program; the first one is waited for until its window shows and it listens.
    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{Program()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ProgramProcess>(argv, folder_ / ("output" + std::to_string(++starts_) + ".txt"),
            PrivateSession(folder_.Path()));
    }

    std::unique_ptr<ProgramProcess> StartRunningInstance()
    {
        auto first = Start({});
        const fs::path socket = folder_ / "run" / "larkspindle" / "handover.sock";
        for (int i = 0; i < 1000 && !(fs::exists(socket) && HasProgramWindow(first->Pid())); ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(HasProgramWindow(first->Pid())) << first->Output();
        return first;
    }

    // A later start that hands over or ends must do so without ever showing a window.
    static void ExpectEndsWithoutAWindow(ProgramProcess& program)
    {
        bool showed = false;
        WaitUntil([&] {
            showed = showed || HasProgramWindow(program.Pid());
            return !program.Running();
        });
        EXPECT_FALSE(showed) << "the later start showed a window";
        EXPECT_EQ(program.WaitForExit(0ms), 0) << program.Output();
    }

    // The batch replaces the playlist 300 ms after the last path and plays it: the caption then
    // names an item.
    static void WaitForTheHandedOverItems(ProgramProcess& running)
    {
        const auto namesAnItem = [&] { return ProgramWindowTitle(running.Pid()).rfind("Larkspindle - ", 0) == 0; };
        EXPECT_TRUE(WaitUntil(namesAnItem)) << ProgramWindowTitle(running.Pid()) << "\n" << running.Output();
    }

    // Closes the window as the window manager would and waits for a clean end.
    static void Close(ProgramProcess& program)
    {
        EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
    }

    std::string SavedSettings() const { return ReadFileBytes(SettingsFile()); }

    TempFolder folder_;
    int starts_ = 0;
};

TEST_F(TwoStarts, HandsOverTheExistingPathsInOrderAndEnds)
{
    WriteSettings(false);
    auto first = StartRunningInstance();
    auto second = Start({Media("a.flac"), Media("missing.mp3"), Media("b.ogg")});
    ExpectEndsWithoutAWindow(*second);
    WaitForTheHandedOverItems(*first);
    Close(*first);
    const std::string saved = SavedSettings();
    EXPECT_NE(saved.find("TrackCount=2"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Track0=" + Media("a.flac")), std::string::npos) << saved;
    EXPECT_NE(saved.find("Track1=" + Media("b.ogg")), std::string::npos) << saved;
    EXPECT_EQ(saved.find("missing.mp3"), std::string::npos) << saved;
}

TEST_F(TwoStarts, WithoutPathsEndsAtOnceWhenOneInstanceIsAllowed)
{
    WriteSettings(false);
    auto first = StartRunningInstance();
    auto second = Start({Media("missing.mp3")});
    ExpectEndsWithoutAWindow(*second);
    EXPECT_TRUE(first->Running());
    Close(*first);
    EXPECT_NE(SavedSettings().find("TrackCount=0"), std::string::npos) << SavedSettings();
}

TEST_F(TwoStarts, WithoutPathsBecomesASecondInstanceWhenAllowed)
{
    WriteSettings(true);
    auto first = StartRunningInstance();
    auto second = Start({});
    for (int i = 0; i < 1000 && second->Running() && !HasProgramWindow(second->Pid()); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(HasProgramWindow(second->Pid())) << second->Output();
    Close(*second);
    EXPECT_TRUE(first->Running());
    Close(*first);
}

// With A and B running, A ends: B takes the hand-over channel over, so a later start with a file
// hands it to B instead of opening a third window.
TEST_F(TwoStarts, WhenTheFirstInstanceEndsTheSecondTakesTheHandOversOver)
{
    WriteSettings(true);
    auto first = StartRunningInstance();
    auto second = Start({});
    ASSERT_TRUE(WaitUntil([&] { return HasProgramWindow(second->Pid()); })) << second->Output();
    Close(*first);
    const fs::path socket = folder_ / "run" / "larkspindle" / "handover.sock";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(socket); })) << second->Output();
    auto third = Start({Media("b.ogg")});
    ExpectEndsWithoutAWindow(*third);
    WaitForTheHandedOverItems(*second);
    Close(*second);
    const std::string saved = SavedSettings();
    EXPECT_NE(saved.find("Track0=" + Media("b.ogg")), std::string::npos) << saved;
}

// The instance lock is held by a program that never answers its channel: a later start with a
// file says so in a box and ends when it is closed, rather than run as a second player that would
// write the same settings file.
TEST_F(TwoStarts, AHolderThatNeverAnswersGetsABoxAndTheLaterStartEnds)
{
    WriteSettings(false);
    const fs::path ready = folder_ / "holding";
    ProgramProcess holder({LARKSPINDLE_BINARY_DIR "/tests/HandOverDriver", "hold", ready.string()}, folder_ / "holder.txt",
        PrivateSession(folder_.Path()));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(ready) || !holder.Running(); })) << holder.Output();
    ASSERT_TRUE(fs::exists(ready)) << holder.Output();
    auto later = Start({Media("a.flac")});
    // The box comes once the channel has been waited for (15 s); a player would end with 0.
    ASSERT_TRUE(WaitUntil([&] { return HasProgramWindow(later->Pid()) || !later->Running(); }, 60s)) << later->Output();
    EXPECT_EQ(later->CloseWindowAndWait(30s), 1) << later->Output();
    EXPECT_EQ(SavedSettings().find("a.flac"), std::string::npos) << SavedSettings();
}

// Hidden to the tray, the window has no place a keyboard reaches; starting the program again
// without files brings it back, and the second start ends.
TEST_F(TwoStarts, WithoutPathsBringsBackTheWindowHiddenToTheTray)
{
    ProgramProcess tray({"/usr/bin/trayer", "--SetDockType", "false"}, folder_ / "trayer.txt", {});
    ASSERT_TRUE(PumpUntil([] { return wxTaskBarIcon::IsAvailable(); })) << tray.Output();
    WriteSettings(false);
    auto first = StartRunningInstance();
    RunOrFail({"xdotool", "search", "--sync", "--pid", std::to_string(first->Pid()), "--onlyvisible", "--name", "^Larkspindle",
        "windowfocus", "--sync", "%1", "key", "--clearmodifiers", "ctrl+h"});
    ASSERT_TRUE(WaitUntil([&] { return !HasProgramWindow(first->Pid()); })) << first->Output();
    auto second = Start({});
    ExpectEndsWithoutAWindow(*second);
    EXPECT_TRUE(WaitUntil([&] { return HasProgramWindow(first->Pid()); })) << first->Output();
    Close(*first);
}

TEST_F(TwoStarts, WithAPathHandsOverEvenWhenInstancesAreAllowed)
{
    WriteSettings(true);
    auto first = StartRunningInstance();
    auto second = Start({Media("b.ogg")});
    ExpectEndsWithoutAWindow(*second);
    WaitForTheHandedOverItems(*first);
    Close(*first);
    const std::string saved = SavedSettings();
    EXPECT_NE(saved.find("TrackCount=1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Track0=" + Media("b.ogg")), std::string::npos) << saved;
}

// A file manager opening two selected files starts the program twice at the same moment: the
// start that finds the lock held waits for the holder's channel and hands its file over, so one
// player holds both files, every time.
TEST_F(TwoStarts, TwoStartsAtTheSameMomentGiveOnePlayerWithBothFiles)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteSettings(false);
        auto a = Start({Media("a.flac")});
        auto b = Start({Media("b.ogg")});
        ASSERT_TRUE(WaitUntil([&] { return !a->Running() || !b->Running(); }, 30s)) << "two players";
        ProgramProcess& ended = a->Running() ? *b : *a;
        ProgramProcess& player = a->Running() ? *a : *b;
        EXPECT_EQ(ended.WaitForExit(0ms), 0) << ended.Output();
        ASSERT_TRUE(WaitUntil([&] { return HasProgramWindow(player.Pid()); })) << player.Output();
        Close(player);
        const std::string saved = SavedSettings();
        EXPECT_NE(saved.find("TrackCount=2"), std::string::npos) << saved;
        EXPECT_NE(saved.find("=" + Media("a.flac") + "\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("=" + Media("b.ogg") + "\n"), std::string::npos) << saved;
    }
}

// A path relative to the second start's folder names the file there, whatever folder the running
// instance started in, and is kept as an absolute path.
TEST_F(TwoStarts, ARelativePathIsTheSendersFile)
{
    WriteSettings(false);
    auto first = StartRunningInstance();
    const fs::path ownFolder = fs::current_path();
    fs::current_path(folder_.Path());
    auto second = Start({"b.ogg"});
    fs::current_path(ownFolder);
    EXPECT_EQ(second->WaitForExit(30s), 0) << second->Output();
    std::this_thread::sleep_for(2s);
    Close(*first);
    const std::string saved = SavedSettings();
    EXPECT_NE(saved.find("TrackCount=1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Track0=" + Media("b.ogg") + "\n"), std::string::npos) << saved;
}

} // namespace

namespace {

// A logout's SIGTERM, Ctrl+C's SIGINT and a closed terminal's SIGHUP end the program through its
// normal shut-down, with the playing position saved; without handlers of the program's own they
// were ignored.
TEST_F(TwoStarts, AnEndingSignalClosesThroughTheNormalShutDown)
{
    const std::string tone = Media("long.wav");
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone, "synth", "30", "sine", "440"});
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        WriteSettings(false);
        auto program = Start({tone});
        for (int i = 0; i < 1000 && !HasProgramWindow(program->Pid()); ++i)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(2s);
        kill(program->Pid(), signal);
        // Two seconds on a quiet machine; the sanitizer build on a busy one needs more.
        EXPECT_EQ(program->WaitForExit(10s), 0) << "signal " << signal << "\n" << program->Output();
        const std::string saved = SavedSettings();
        const size_t at = saved.find("LastPosition=");
        ASSERT_NE(at, std::string::npos) << saved;
        EXPECT_GE(std::atof(saved.c_str() + at + 13), 1.0) << "signal " << signal << "\n" << saved;
    }
}

// With LoadFolder on, an album opened from its third file plays its folder in name order,
// ignoring case, from that file on.
TEST_F(TwoStarts, AnAlbumOpenedFromItsThirdFileIsInNameOrder)
{
    WriteFileBytes(SettingsFile(), "[Playback]\nRememberState=1\nCheckForUpdates=0\nLoadFolder=1\n");
    fs::create_directories(folder_ / "album");
    const std::vector<std::string> names = {"Alpha.wav", "bravo.wav", "Charlie.wav", "delta.wav", "Echo.wav", "foxtrot.wav"};
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", (folder_ / "album" / *name).string(), "synth", "5", "sine", "440"});
    auto program = Start({(folder_ / "album" / "Charlie.wav").string()});
    for (int i = 0; i < 1000 && !HasProgramWindow(program->Pid()); ++i)
        std::this_thread::sleep_for(20ms);
    Close(*program);
    const std::string saved = SavedSettings();
    EXPECT_NE(saved.find("CurrentTrack=2\n"), std::string::npos) << saved;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string track = "Track" + std::to_string(i) + "=" + (folder_ / "album" / names[i]).string() + "\n";
        EXPECT_NE(saved.find(track), std::string::npos) << track << saved;
    }
}

// The first start's own command line: existing paths in order, a folder's files in its place, the
// rest dropped.
TEST_F(TwoStarts, TheCommandLineFillsThePlaylistWithTheExistingPaths)
{
    WriteSettings(false);
    fs::create_directories(folder_ / "album");
    fs::copy_file(Media("a.flac"), folder_ / "album" / "c.flac");
    auto first = Start({Media("a.flac"), Media("missing.mp3"), "http://127.0.0.1:9/stream", Media("album"), Media("b.ogg")});
    Close(*first);
    const std::string saved = SavedSettings();
    EXPECT_NE(saved.find("TrackCount=3"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Track0=" + Media("a.flac")), std::string::npos) << saved;
    EXPECT_NE(saved.find("Track1=" + (folder_ / "album" / "c.flac").string()), std::string::npos) << saved;
    EXPECT_NE(saved.find("Track2=" + Media("b.ogg")), std::string::npos) << saved;
}

// A stream server on 127.0.0.1 that takes every connection and never answers.
class SilentServer {
public:
    SilentServer() : listener_(OpenLoopbackListener(port_)) {}
    ~SilentServer()
    {
        for (int connection : connections_)
            close(connection);
        close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }

    // Takes the next connection and keeps it unanswered; false when none came in time.
    bool AwaitConnection(std::chrono::milliseconds timeout)
    {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(timeout.count())) != 1)
            return false;
        connections_.push_back(accept(listener_, nullptr, nullptr));
        return connections_.back() >= 0;
    }

private:
    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::vector<int> connections_;
};

// While the stream connects, the window is there and takes a second start's file, which plays in
// the stream's place.
TEST_F(TwoStarts, AStreamThatNeverAnswersLeavesTheWindowAnswering)
{
    WriteSettings(false);
    SilentServer server;
    WriteFileBytes(folder_ / "radio.m3u", server.Url() + "\n");
    auto first = Start({Media("radio.m3u")});
    ASSERT_TRUE(server.AwaitConnection(20s)) << first->Output();
    EXPECT_TRUE(WaitUntil([&] { return HasProgramWindow(first->Pid()); }, 10s)) << first->Output();
    auto second = Start({Media("b.ogg")});
    ExpectEndsWithoutAWindow(*second);
    WaitForTheHandedOverItems(*first);
    Close(*first);
}

// Closing the window, or an ending signal, while the stream connects ends the program long
// before the connect's 30 s time-out would.
TEST_F(TwoStarts, ACloseOrAnEndingSignalWhileAStreamConnectsEndsAtOnce)
{
    SilentServer server;
    WriteFileBytes(folder_ / "radio.m3u", server.Url() + "\n");
    for (const bool bySignal : {false, true}) {
        WriteSettings(false);
        auto program = Start({Media("radio.m3u")});
        ASSERT_TRUE(server.AwaitConnection(20s)) << program->Output();
        ASSERT_TRUE(WaitUntil([&] { return HasProgramWindow(program->Pid()); }, 10s)) << program->Output();
        if (bySignal)
            kill(program->Pid(), SIGTERM);
        else
            ASSERT_TRUE(CloseProgramWindow(program->Pid()));
        EXPECT_EQ(program->WaitForExit(15s), 0) << (bySignal ? "SIGTERM\n" : "close\n") << program->Output();
    }
}

} // namespace
