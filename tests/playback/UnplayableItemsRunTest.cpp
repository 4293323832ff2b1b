// Items that cannot play, met as a listener meets them: the real program started on a display of
// its own with files, playlists and folders that are gone, cut short or named in bytes that are
// not text; its speech heard through a private speech service and its boxes read over AT-SPI.
// Whatever fails is said, and passed over in silence only while something else plays.
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/MountRights.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/StallingFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class UnplayableItemsRun : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display_.StartError(), "");
        ASSERT_EQ(speech_.StartError(), "");
        speech_.Release();
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
    }

    std::string Media(const std::string& name) const { return (folder_ / name).string(); }

    std::string Tone(const std::string& name, double seconds) const
    {
        fs::create_directories(fs::path(Media(name)).parent_path());
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Media(name), "synth", std::to_string(seconds),
            "sine", "440", "gain", "-6"});
        return Media(name);
    }

    // Started with the arguments on the test's display, its speech going to the capture and its
    // accessibility tree on the test session's bus; back once its window has the focus.
    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& arguments)
    {
        auto program = std::make_unique<ProgramProcess>(Argv(arguments), folder_ / "output.txt", Session());
        display_.FocusProgramWindow(*program);
        return program;
    }

    // A later start with the arguments: it hands them to the running one and ends.
    void HandOver(const std::vector<std::string>& arguments)
    {
        ProgramProcess later(Argv(arguments), folder_ / "later.txt", Session());
        EXPECT_EQ(later.WaitForExit(30s), 0) << later.Output();
    }

    std::vector<std::string> Argv(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> argv{(folder_ / "app" / "larkspindle").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    std::vector<std::string> Session() const { return HeardSession(folder_ / "session", display_.Variable()); }

    std::string Title(ProgramProcess& program) const
    {
        const ScopedEnvironment display("DISPLAY", display_.Name().c_str());
        return ProgramWindowTitle(program.Pid());
    }

    bool TitleBecomes(ProgramProcess& program, const std::string& title) const
    {
        return WaitUntil([&] { return Title(program) == title; }, 20s);
    }

    // Everything said so far, run together: the speech service hands a message on sentence by
    // sentence.
    std::string Spoken() const
    {
        std::string text;
        for (const std::string& line : speech_.Lines()) {
            if (line.starts_with("say "))
                text += line.substr(4);
        }
        return text;
    }

    bool Said(const std::string& text, std::chrono::milliseconds within = 20s) const
    {
        return SaidSince(0, text, within);
    }

    // Said after the first `from` characters of Spoken().
    bool SaidSince(size_t from, const std::string& text, std::chrono::milliseconds within = 20s) const
    {
        return WaitUntil([&] { return Spoken().find(text, from) != std::string::npos; }, within);
    }

    // Playing long.wav while the folder mnt/album (of 1.wav) on a stalled share is being read: the
    // window goes on answering its keys (the elapsed time) and plays the folder's file once the
    // share answers; then it closes.
    void ExpectAnswersUntilTheShareAnswers(ProgramProcess& program, StallingFolder& share) const
    {
        const size_t saidBefore = Spoken().size();
        display_.Xdotool({"key", "--clearmodifiers", "ctrl+shift+e"});
        EXPECT_TRUE(WaitUntil([&] { return std::regex_search(Spoken().substr(saidBefore), std::regex("[0-9]+:[0-9]{2}")); }, 20s))
            << Spoken() << program.Output();
        EXPECT_EQ(Title(program), "Larkspindle - long.wav");
        share.Release();
        EXPECT_TRUE(TitleBecomes(program, "Larkspindle - 1.wav")) << Title(program) << program.Output();
        EXPECT_EQ(display_.CloseWindowAndWait(program, 30s), 0) << program.Output();
    }

    // Waits for a box whose text holds the words and closes it with its OK button, as a screen
    // reader user would; the box's text as the tree gave it.
    std::string ReadAndCloseBox(ProgramProcess& program, const std::string& words) const
    {
        std::string tree;
        const bool shown =
            WaitUntil([&] { return (tree = AccessibleTreeText(program.Pid())).find(words) != std::string::npos; }, 60s);
        EXPECT_TRUE(shown) << tree << program.Output();
        EXPECT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
        display_.FocusProgramWindow(program);
        return tree;
    }

    PrivateDisplay display_;
    SpeechCapture speech_;
    TempFolder folder_;
};

// A playlist whose first twelve items are gone: ten are tried, and that is said, with the reason
// of the last, within moments of the window. A list with a gone item before one that plays
// passes over it without a word.
TEST_F(UnplayableItemsRun, AListWhoseTriedItemsAllFailSaysHowManyAndWhy)
{
    std::string lines;
    for (int i = 0; i < 12; ++i)
        lines += Media("moved/" + std::to_string(i) + ".flac") + "\n";
    WriteFileBytes(folder_ / "moved.m3u", lines + Tone("good.flac", 30) + "\n");
    auto program = Start({Media("moved.m3u")});
    EXPECT_TRUE(Said("Could not play 10 items. Could not open the file.", 8s)) << Spoken() << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();

    const size_t saidBefore = Spoken().size();
    WriteFileBytes(folder_ / "one-gone.m3u", Media("moved/0.flac") + "\n" + Media("good.flac") + "\n");
    program = Start({Media("one-gone.m3u")});
    ASSERT_TRUE(TitleBecomes(*program, "Larkspindle - good.flac")) << Title(*program) << program->Output();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Spoken().substr(saidBefore), "");
    EXPECT_EQ(AccessibleTreeText(program->Pid()).find("Cannot play"), std::string::npos);
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// A named pipe and a device are no files to play: each is refused at once, untouched, as a file
// that cannot be opened, rather than given up on after waiting for its reads.
TEST_F(UnplayableItemsRun, APipeOrADeviceIsRefusedAtOnce)
{
    const NamedPipe pipe(folder_ / "pipe.flac");
    for (const fs::path& refused : {pipe.Path(), fs::path("/dev/zero")}) {
        SCOPED_TRACE(refused);
        auto program = Start({refused.string()});
        const auto focused = std::chrono::steady_clock::now();
        const std::string box = "Cannot play file: " + refused.filename().string();
        std::string tree;
        EXPECT_TRUE(WaitUntil([&] { return (tree = AccessibleTreeText(program->Pid())).find(box) != std::string::npos; }, 20s))
            << tree << program->Output();
        EXPECT_LT(std::chrono::steady_clock::now() - focused, 4s) << "the box came only after a wait";
        EXPECT_NE(tree.find(box + " Could not open the file."), std::string::npos) << tree;
        EXPECT_TRUE(PressAccessibleButton(program->Pid(), "OK"));
        EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    }
}

// The folder of the playing file is removed, then B: the next item's box says why it cannot
// play, as a lone file's does; the item after it is tried in silence, and once it failed as well
// the two are said. Space on the item then shows its box again.
TEST_F(UnplayableItemsRun, AnItemAskedForByAKeyThatCannotPlayIsShown)
{
    auto program = Start({Tone("album/a.wav", 60), Tone("album/b.wav", 1), Tone("album/c.wav", 1)});
    ASSERT_TRUE(TitleBecomes(*program, "Larkspindle - a.wav")) << Title(*program) << program->Output();
    fs::remove_all(folder_ / "album");
    display_.Xdotool({"key", "--clearmodifiers", "b"});
    const std::string tree = ReadAndCloseBox(*program, "Cannot play file: b.wav");
    EXPECT_NE(tree.find("Cannot play file: b.wav Could not open the file."), std::string::npos) << tree;
    EXPECT_TRUE(Said("Could not play 2 items. Could not open the file.")) << Spoken() << program->Output();

    display_.Xdotool({"key", "--clearmodifiers", "space"});
    ReadAndCloseBox(*program, "Cannot play file: c.wav");
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// The playing file is cut short on disk: the end comes early, and that is said.
TEST_F(UnplayableItemsRun, AFileCutShortWhilePlayingSaysItEndedEarly)
{
    const std::string tone = Tone("long.wav", 20);
    auto program = Start({tone});
    ASSERT_TRUE(TitleBecomes(*program, "Larkspindle - long.wav")) << Title(*program) << program->Output();
    std::this_thread::sleep_for(1s);
    // Three seconds of 16-bit stereo at 44.1 kHz after the header.
    fs::resize_file(tone, 44 + 3 * 44100 * 4);
    EXPECT_TRUE(Said("The file ended early or could not be read: long.wav", 30s)) << Spoken() << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// A name in bytes that are not UTF-8 cannot be kept in the playlist: the box says which file was
// left out and why, with replacement characters for the bytes, and the other file plays.
TEST_F(UnplayableItemsRun, AFileWhoseNameIsNotUtf8IsSaidToBeLeftOut)
{
    const std::string unreadable = Media("old-\xff\xfe.wav");
    RunOrFail({"cp", Tone("other.wav", 30), unreadable});
    auto program = Start({unreadable, Media("other.wav")});
    const std::string tree = ReadAndCloseBox(*program, "its name is not valid UTF-8");
    EXPECT_NE(tree.find("A file was left out because its name is not valid UTF-8: " + Media("old-\xEF\xBF\xBD\xEF\xBF\xBD.wav") +
                  " Rename the file to play it."),
        std::string::npos)
        << tree;
    EXPECT_TRUE(TitleBecomes(*program, "Larkspindle - other.wav")) << Title(*program) << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// Several such names give one box that names them all, at a start and when a later start hands
// them to the running player, which tells the one name of a later start as a lone start does.
TEST_F(UnplayableItemsRun, NamesThatAreNotUtf8AreSaidInOneBoxWhereverTheyArrive)
{
    const std::string other = Tone("other.wav", 30);
    std::vector<std::string> unreadable;
    for (const char* name : {"first-\xff.wav", "second-\xfe.wav", "third-\xfd.wav"}) {
        unreadable.push_back(Media(name));
        RunOrFail({"cp", other, unreadable.back()});
    }
    const auto shown = [&](const std::string& name) { return Media(name + "-\xEF\xBF\xBD.wav"); };
    const auto expectNamesBoth = [&](const std::string& tree) {
        EXPECT_NE(tree.find("These files were left out because their names are not valid UTF-8: " + shown("first") + " "
                      + shown("second") + " Rename the files to play them."),
            std::string::npos)
            << tree;
    };
    auto program = Start({unreadable[0], unreadable[1], other});
    expectNamesBoth(ReadAndCloseBox(*program, "These files were left out"));
    EXPECT_TRUE(TitleBecomes(*program, "Larkspindle - other.wav")) << Title(*program) << program->Output();

    HandOver({unreadable[2], Tone("handed.wav", 30)});
    ReadAndCloseBox(*program, "A file was left out because its name is not valid UTF-8: " + shown("third"));
    EXPECT_TRUE(TitleBecomes(*program, "Larkspindle - handed.wav")) << Title(*program) << program->Output();
    HandOver({unreadable[0], unreadable[1]});
    expectNamesBoth(ReadAndCloseBox(*program, "These files were left out"));
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// A folder without a supported file, on the command line or handed over, is said as Add Folder
// says it.
TEST_F(UnplayableItemsRun, AFolderWithoutAudioFilesIsSaid)
{
    fs::create_directories(folder_ / "notes");
    WriteFileBytes(folder_ / "notes" / "read-me.txt", "x");
    auto program = Start({Media("notes")});
    EXPECT_TRUE(Said("No audio files found")) << Spoken() << program->Output();
    const size_t saidBefore = Spoken().size();
    HandOver({Media("notes")});
    EXPECT_TRUE(SaidSince(saidBefore, "No audio files found")) << Spoken() << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// A folder handed over from a share whose listings stall: the window goes on answering its keys
// (the elapsed time) while the share keeps the folder's files, and plays them once it answers.
TEST_F(UnplayableItemsRun, AFolderHandedOverFromAStalledShareLeavesTheWindowAnswering)
{
    SKIP_WITHOUT_FUSE();
    Tone("share/album/1.wav", 5);
    StallingFolder share(folder_ / "share", folder_ / "mnt");
    ASSERT_EQ(share.StartError(), "");
    auto program = Start({Tone("long.wav", 60)});
    ASSERT_TRUE(TitleBecomes(*program, "Larkspindle - long.wav")) << Title(*program) << program->Output();
    // Past the moment after the window opens in which a later start's files join its list.
    std::this_thread::sleep_for(1s);
    HandOver({Media("mnt/album")});
    ExpectAnswersUntilTheShareAnswers(*program, share);
}

// A playlist chosen in Open names a folder on a share that stopped answering: the window goes on
// answering while the folder is read, and plays its files once the share answers.
TEST_F(UnplayableItemsRun, APlaylistOpenedWhoseEntryIsAFolderOnAStalledShareLeavesTheWindowAnswering)
{
    SKIP_WITHOUT_FUSE();
    Tone("share/album/1.wav", 5);
    StallingFolder share(folder_ / "share", folder_ / "mnt");
    ASSERT_EQ(share.StartError(), "");
    const std::string list = Media("list.m3u");
    WriteFileBytes(list, Media("mnt/album") + "\n");
    auto program = Start({Tone("long.wav", 60)});
    ASSERT_TRUE(TitleBecomes(*program, "Larkspindle - long.wav")) << Title(*program) << program->Output();

    const auto chooserOpen = [](const std::vector<AccessibleObject>& tree) { return HasObject(tree, "file chooser", "Open"); };
    display_.Xdotool({"key", "--clearmodifiers", "ctrl+o"});
    ASSERT_TRUE(chooserOpen(AccessibleTreeWhen(program->Pid(), chooserOpen))) << AccessibleTreeText(program->Pid());
    display_.Xdotool({"type", "--delay", "20", list});
    // The chooser takes Enter once its field holds the whole path, which a busy machine may delay.
    EXPECT_TRUE(WaitUntil([&] { return AccessibleFieldTexts(program->Pid()).find(list) != std::string::npos; }, 20s))
        << AccessibleFieldTexts(program->Pid());
    display_.Xdotool({"key", "Return"});
    EXPECT_FALSE(chooserOpen(AccessibleTreeWhen(program->Pid(), [&](const auto& tree) { return !chooserOpen(tree); })));

    ExpectAnswersUntilTheShareAnswers(*program, share);
}

} // namespace
