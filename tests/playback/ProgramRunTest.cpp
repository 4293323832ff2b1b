// The real program started as a user starts it, with files, playlists and a stream from a local
// HTTP server; SDL's disk driver captures what it plays, and the captured audio is measured. Each
// test runs a copy of the program in a private folder (its settings file and database lie beside
// it) and closes its window as the window manager does. Two or more runs in a row show what the
// program remembers across a restart.
#include <gtest/gtest.h>

#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/MountRights.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SlowShare.h"
#include "tests/support/StallingFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double Rate = 44100;
constexpr float RunSilence = 0.01f;

struct Tone {
    const char* name;
    double frequency;
    double seconds;
};

using playbacktest::CapturedLeft;

struct LoudSpan {
    size_t first = 0;
    size_t last = 0;
    double Seconds() const { return last > first ? (last - first) / Rate : 0; }
};

LoudSpan FindLoudSpan(const std::vector<float>& left)
{
    LoudSpan span{left.size(), 0};
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(left[i]) > RunSilence) {
            span.first = std::min(span.first, i);
            span.last = i;
        }
    }
    return span.first < span.last ? span : LoudSpan{};
}

// From the rising zero crossings between the two sample indices.
double FrequencyBetween(const std::vector<float>& left, size_t from, size_t to)
{
    size_t crossings = 0;
    size_t firstCrossing = 0;
    size_t lastCrossing = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < left.size(); ++i) {
        if (left[i - 1] < 0 && left[i] >= 0) {
            if (crossings++ == 0)
                firstCrossing = i;
            lastCrossing = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * Rate / double(lastCrossing - firstCrossing) : 0;
}

// The power of one frequency over the samples (Goertzel), normalised by their number; unlike a
// count of zero crossings it does not suffer from a gap when the machine is busy.
double ToneLevel(const std::vector<float>& left, const LoudSpan& span, double frequency)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / Rate);
    double s1 = 0;
    double s2 = 0;
    for (size_t i = span.first; i < span.last; ++i) {
        const double s0 = left[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = double(span.last - span.first);
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (n * n);
}

class ProgramRun : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteSettings("");
    }

    void WriteSettings(const std::string& playback)
    {
        WriteFileBytes(SettingsFile(), "[Playback]\nCheckForUpdates=0\n" + playback);
    }

    fs::path SettingsFile() const { return folder_ / "app" / "Larkspindle.ini"; }
    std::string Media(const std::string& name) const { return (folder_ / name).string(); }

    void MakeTones(const std::vector<Tone>& tones)
    {
        for (const Tone& tone : tones)
            playbacktest::MakeTone(folder_ / tone.name, tone.frequency, tone.seconds);
    }

    fs::path NextCapture() { return folder_ / ("capture" + std::to_string(++runs_) + ".raw"); }

    // The program started with the arguments, its audio going to the capture file.
    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& arguments, const fs::path& capture,
        const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> argv{(folder_ / "app" / "larkspindle").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = PrivateSession(folder_.Path());
        environment.insert(environment.end(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string()});
        environment.insert(environment.end(), more.begin(), more.end());
        return std::make_unique<ProgramProcess>(argv, folder_ / ("output" + std::to_string(runs_) + ".txt"), environment);
    }

    // One run: starts the program with the arguments, lets it play until the captured audio,
    // without its gaps, has been loud for at least loudSeconds and quiet for a second after that
    // (or, with stopEarly, until it has been loud that long), then closes the window and waits
    // for a clean end. Returns the captured left channel.
    std::vector<float> Run(const std::vector<std::string>& arguments, double loudSeconds, bool stopEarly = false)
    {
        const fs::path capture = NextCapture();
        std::unique_ptr<ProgramProcess> started = Start(arguments, capture);
        ProgramProcess& program = *started;
        const auto heard = [&] {
            const std::vector<float> left = CapturedLeft(capture);
            const bool quietAfter = left.size() - FindLoudSpan(left).last > Rate;
            return FindLoudSpan(playbacktest::WithoutGaps(left)).Seconds() >= loudSeconds && (stopEarly || quietAfter);
        };
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        bool done = heard();
        while (!done && program.Running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            done = heard();
        }
        EXPECT_TRUE(done) << "the program did not play " << loudSeconds << " s:\n" << program.Output();
        EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
        return CapturedLeft(capture);
    }

    // The tones one after the other, each measured in the middle of its share of the loud span.
    void ExpectPlayedInOrder(const std::vector<float>& captured, const std::vector<Tone>& tones)
    {
        const std::vector<float> left = playbacktest::WithoutGaps(captured);
        double total = 0;
        for (const Tone& tone : tones)
            total += tone.seconds;
        const LoudSpan span = FindLoudSpan(left);
        EXPECT_NEAR(span.Seconds(), total, 0.05);
        double start = 0;
        for (const Tone& tone : tones) {
            const auto from = span.first + static_cast<size_t>((start + tone.seconds * 0.2) * Rate);
            const auto to = span.first + static_cast<size_t>((start + tone.seconds * 0.8) * Rate);
            EXPECT_NEAR(FrequencyBetween(left, from, to), tone.frequency, 3) << tone.name;
            start += tone.seconds;
        }
    }

    std::string Setting(const std::string& section, const std::string& key) const
    {
        const std::string text = ReadFileBytes(SettingsFile());
        const size_t at = text.find("[" + section + "]");
        if (at == std::string::npos)
            return "<none>";
        size_t line = text.find("\n" + key + "=", at);
        const size_t next = text.find("\n[", at + 1);
        if (line == std::string::npos || (next != std::string::npos && line > next))
            return "<none>";
        line += key.size() + 2;
        return text.substr(line, text.find('\n', line) - line);
    }

    double StoredResumePosition(const std::string& path) const
    {
        sqlite3* db = nullptr;
        double position = -1;
        if (sqlite3_open((folder_ / "app" / "Larkspindle.db").c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT position FROM file_positions WHERE path = ?", -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                position = sqlite3_column_double(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return position;
    }

    TempFolder folder_;
    int runs_ = 0;
};

TEST_F(ProgramRun, PlaysAFileFromTheCommandLine)
{
    MakeTones({{"tone.flac", 440, 1.5}});
    ExpectPlayedInOrder(Run({Media("tone.flac")}, 1.4), {{"tone.flac", 440, 1.5}});
    EXPECT_EQ(Setting("RecentFiles", "File0"), Media("tone.flac"));
}

// A corrupt item and one cut short are passed over without a box, and the next item plays.
TEST_F(ProgramRun, SkipsCorruptAndTruncatedItems)
{
    MakeTones({{"tone.flac", 550, 1}});
    WriteFileBytes(folder_ / "corrupt.mp3", std::string(8192, '\x33'));
    WriteFileBytes(folder_ / "cut.flac", ReadFileBytes(folder_ / "tone.flac").substr(0, 40));
    const std::vector<float> left = Run({Media("corrupt.mp3"), Media("cut.flac"), Media("tone.flac")}, 0.9);
    ExpectPlayedInOrder(left, {{"tone.flac", 550, 1}});
}

// With LoadFolder on, one file plays within its folder, from that file to the folder's end. The
// folder is listed in the order the file system gives; the file started from is the middle one,
// so that one item before it must stay silent and one after it must play.
TEST_F(ProgramRun, PlaysTheFolderOfAFile)
{
    fs::create_directories(folder_ / "album");
    const std::vector<Tone> tones = {{"album/a.flac", 440, 1}, {"album/b.ogg", 660, 1}, {"album/c.wav", 880, 1}};
    MakeTones(tones);
    WriteSettings("LoadFolder=1\n");
    // The folder plays in name order from the opened file on.
    const std::vector<Tone> expected(tones.begin() + 1, tones.end());
    ExpectPlayedInOrder(Run({Media("album/b.ogg")}, expected.size() - 0.1), expected);
}

// A file of a kind the folder scan does not take (".aif" beside ".aiff") is still the one that
// plays, in its place by name within its folder, and the folder goes on after it.
TEST_F(ProgramRun, PlaysTheChosenFileOfAKindFoldersDoNotTakeWithinItsFolder)
{
    fs::create_directories(folder_ / "album");
    const std::vector<Tone> tones = {{"album/a.flac", 440, 1}, {"album/b.aif", 660, 1}, {"album/c.wav", 880, 1}};
    MakeTones(tones);
    WriteSettings("LoadFolder=1\n");
    const std::vector<Tone> expected(tones.begin() + 1, tones.end());
    ExpectPlayedInOrder(Run({Media("album/b.aif")}, expected.size() - 0.1), expected);
}

// A folder, given on the command line or handed over by a later start, brings its supported
// files as Add Folder takes them (a subfolder's files in their place by full path), not itself
// as an item that could never play.
TEST_F(ProgramRun, PlaysTheFilesOfAFolderGivenOrHandedOver)
{
    fs::create_directories(folder_ / "album" / "sub");
    const std::vector<Tone> tones = {{"album/1.flac", 440, 1}, {"album/sub/0.ogg", 660, 1}};
    MakeTones(tones);
    WriteFileBytes(folder_ / "album" / "cover.jpg", "not a picture");
    ExpectPlayedInOrder(Run({Media("album")}, 1.9), tones);

    MakeTones({{"long.flac", 880, 60}});
    std::unique_ptr<ProgramProcess> running = Start({Media("long.flac")}, NextCapture());
    ASSERT_TRUE(WaitUntil([&] { return ProgramWindowTitle(running->Pid()) == "Larkspindle - long.flac"; }))
        << running->Output();
    // Past the moment after the window opens in which a later start's files join its list.
    std::this_thread::sleep_for(1s);
    std::unique_ptr<ProgramProcess> later = Start({Media("album")}, NextCapture());
    EXPECT_EQ(later->WaitForExit(30s), 0) << later->Output();
    EXPECT_TRUE(WaitUntil([&] { return ProgramWindowTitle(running->Pid()) == "Larkspindle - 1.flac"; }))
        << ProgramWindowTitle(running->Pid()) << running->Output();
    EXPECT_EQ(running->CloseWindowAndWait(30s), 0) << running->Output();
}

TEST_F(ProgramRun, PlaysM3uAndPlsPlaylists)
{
    const std::vector<Tone> tones = {{"a.flac", 440, 1}, {"b.ogg", 660, 1}};
    MakeTones(tones);
    WriteFileBytes(folder_ / "list.m3u", "#EXTM3U\r\n#EXTINF:1,a\r\na.flac\r\n" + Media("b.ogg") + "\r\n");
    ExpectPlayedInOrder(Run({Media("list.m3u")}, 1.9), tones);

    WriteFileBytes(folder_ / "list.pls", "[playlist]\nFile1=b.ogg\nFile2=a.flac\nNumberOfEntries=2\n");
    ExpectPlayedInOrder(Run({Media("list.pls")}, 1.9), {tones[1], tones[0]});
}

// Addresses on the command line are not taken; a playlist brings the stream.
TEST_F(ProgramRun, PlaysAStreamFromALocalServer)
{
    MakeTones({{"stream.ogg", 550, 1.5}});
    playbacktest::HttpServer server("200 OK", "audio/ogg", ReadFileBytes(folder_ / "stream.ogg"));
    WriteFileBytes(folder_ / "radio.m3u", server.Url("/stream.ogg") + "\n");
    ExpectPlayedInOrder(Run({Media("radio.m3u")}, 1.4), {{"stream.ogg", 550, 1.5}});
    EXPECT_GE(server.Connections(), 1);
    EXPECT_EQ(Setting("RecentFiles", "File0"), "<none>") << "a stream is never a recent file";
}

// A named pipe, and a file whose header claims gigabytes over a sparse body, each beside a file
// on the command line: the pipe is refused untouched, the other given up on within seconds, and
// the file after it plays; closing the window ends the program with 0.
TEST_F(ProgramRun, AFileThatHoldsItsReaderLetsTheNextFilePlay)
{
    MakeTones({{"tone.flac", 440, 1}});
    const NamedPipe pipe(folder_ / "pipe.mp3");
    WriteWavClaimingGigabytes(folder_ / "claims4gb.wav");
    for (const char* holding : {"pipe.mp3", "claims4gb.wav"}) {
        SCOPED_TRACE(holding);
        ExpectPlayedInOrder(Run({Media(holding), Media("tone.flac")}, 0.9), {{"tone.flac", 440, 1}});
    }
}

// With a named pipe on the command line the window still comes, answers its keys (Ctrl+U opens
// Open URL) and ends with 0 at SIGTERM.
TEST_F(ProgramRun, WithANamedPipeOnTheCommandLineTheWindowAnswersAndEndsAtSigterm)
{
    MakeTones({{"tone.flac", 440, 30}});
    const NamedPipe pipe(folder_ / "pipe.flac");
    const PrivateDisplay display;
    ASSERT_EQ(display.StartError(), "");
    std::unique_ptr<ProgramProcess> program =
        Start({pipe.Path().string(), Media("tone.flac")}, NextCapture(), {display.Variable()});
    const std::string pid = std::to_string(program->Pid());
    {
        const ScopedEnvironment onDisplay("DISPLAY", display.Name().c_str());
        ASSERT_TRUE(WaitUntil([&] { return HasProgramWindow(program->Pid()); }, 20s)) << program->Output();
    }
    display.FocusProgramWindow(*program);
    display.Xdotool({"key", "--clearmodifiers", "ctrl+u"});
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunProcess({"env", display.Variable(), "xdotool", "search", "--onlyvisible", "--pid", pid, "--name",
                       "^Open URL$"})
                       .exitCode == 0;
        },
        20s))
        << program->Output();
    kill(program->Pid(), SIGTERM);
    EXPECT_EQ(program->WaitForExit(10s), 0) << program->Output();
}

// Files on a network share, a test's own FUSE mount of a folder: the program is started on a
// display of its own with files there, and its window must answer its keys while they open.
class ProgramRunShare : public ProgramRun {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_FUSE();
        ProgramRun::SetUp();
        ASSERT_EQ(display_.StartError(), "");
        fs::create_directories(folder_ / "served");
    }

    std::unique_ptr<ProgramProcess> StartOnDisplay(const std::vector<std::string>& arguments, const fs::path& capture)
    {
        std::unique_ptr<ProgramProcess> program = Start(arguments, capture, {display_.Variable()});
        const ScopedEnvironment onDisplay("DISPLAY", display_.Name().c_str());
        EXPECT_TRUE(WaitUntil([&] { return HasProgramWindow(program->Pid()); }, 10s))
            << "no window within a few seconds:\n" << program->Output();
        return program;
    }

    // By the names of the windows found: the search also finds the main window once the box has
    // been shown.
    bool OpenUrlBoxShown(ProgramProcess& program) const
    {
        const ProcessResult found = RunProcess({"env", display_.Variable(), "xdotool", "search", "--onlyvisible",
            "--pid", std::to_string(program.Pid()), "--name", "^Open URL$", "getwindowname", "%@"});
        return ("\n" + found.output).find("\nOpen URL\n") != std::string::npos;
    }

    // Ctrl+U brings the Open URL box within a second, and Escape takes it away again.
    void ExpectKeysAnswered(ProgramProcess& program) const
    {
        display_.FocusProgramWindow(program);
        display_.Xdotool({"key", "--clearmodifiers", "ctrl+u"});
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitUntil([&] { return OpenUrlBoxShown(program); }, 10s)) << program.Output();
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1s) << "the window was slow to answer";
        display_.Xdotool({"key", "Escape"});
        ASSERT_TRUE(WaitUntil([&] { return !OpenUrlBoxShown(program); }, 10s)) << program.Output();
    }

    PrivateDisplay display_;
};

// An MP3 with a 6 MiB cover on a share that gives 1 MB/s, 20 ms a read: it takes many seconds to
// open, during which the window answers, and then it plays.
TEST_F(ProgramRunShare, AFileOnASlowShareOpensWhileTheWindowAnswers)
{
    const fs::path served = folder_ / "served" / "covered.mp3";
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k",
        served.string()});
    RunOrFail({"/usr/bin/python3", "-c",
        "import os, sys\nfrom mutagen.id3 import ID3, APIC\ntags = ID3()\n"
        "tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='Cover', data=os.urandom(6 << 20)))\n"
        "tags.save(sys.argv[1])",
        served.string()});
    const SlowShare share(folder_ / "served", folder_ / "share", SlowShare::Mode::Slow);
    ASSERT_EQ(share.StartError(), "");
    const fs::path capture = NextCapture();
    std::unique_ptr<ProgramProcess> program = StartOnDisplay({(folder_ / "share" / "covered.mp3").string()}, capture);
    const auto heard = [&] { return FindLoudSpan(playbacktest::WithoutGaps(CapturedLeft(capture))).Seconds() >= 2; };
    bool answeredWhileOpening = false;
    const auto until = std::chrono::steady_clock::now() + 90s;
    while (!heard() && program->Running() && std::chrono::steady_clock::now() < until) {
        ExpectKeysAnswered(*program);
        answeredWhileOpening = answeredWhileOpening || !heard();
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(answeredWhileOpening) << "the file opened before any key was tried";
    EXPECT_TRUE(heard()) << "the file did not play:\n" << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// Ten files on a share that stopped answering: every open waits on a read that never returns,
// yet the window answers its keys all the while, and closing it ends the program at once.
TEST_F(ProgramRunShare, FilesOnAStalledShareNeverHoldTheWindowNorItsClose)
{
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "tone" + std::to_string(i) + ".flac";
        playbacktest::MakeTone(folder_ / "served" / name, 440, 1);
        files.push_back((folder_ / "share" / name).string());
    }
    const SlowShare share(folder_ / "served", folder_ / "share", SlowShare::Mode::Stalled);
    ASSERT_EQ(share.StartError(), "");
    std::unique_ptr<ProgramProcess> program = StartOnDisplay(files, NextCapture());
    // Past two of the opens' waits for their reads.
    const auto until = std::chrono::steady_clock::now() + 12s;
    while (std::chrono::steady_clock::now() < until && program->Running())
        ExpectKeysAnswered(*program);
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 5s) << "closing waited for a read";
}

TEST_F(ProgramRun, ThePlaylistPositionsAndRecentFilesSurviveARestart)
{
    MakeTones({{"book.flac", 440, 70}, {"song.flac", 660, 1}});
    WriteSettings("RememberState=1\nRememberPosMinutes=1\n");

    Run({Media("book.flac"), Media("song.flac")}, 2, true);
    EXPECT_EQ(Setting("State", "TrackCount"), "2");
    EXPECT_EQ(Setting("State", "CurrentTrack"), "0");
    EXPECT_EQ(Setting("State", "LastFile"), Media("book.flac"));
    EXPECT_EQ(Setting("Playlist", "Track1"), Media("song.flac"));
    EXPECT_EQ(Setting("RecentFiles", "File0"), Media("book.flac"));
    const double first = std::stod(Setting("State", "LastPosition"));
    EXPECT_GE(first, 1.9);
    EXPECT_NEAR(StoredResumePosition(Media("book.flac")), first, 0.1);

    // Without files the saved playlist comes back and the book goes on where it was.
    const std::vector<float> second = Run({}, 1, true);
    const LoudSpan span = FindLoudSpan(second);
    EXPECT_GT(ToneLevel(second, span, 440), 10 * ToneLevel(second, span, 660)) << "the book plays, not the song";
    EXPECT_EQ(Setting("Playlist", "Track0"), Media("book.flac"));
    const double resumed = std::stod(Setting("State", "LastPosition"));
    EXPECT_GT(resumed, first + 0.3);

    // Opened by name, the book starts at its stored position; the song becomes the recent file.
    Run({Media("song.flac")}, 0.9);
    EXPECT_EQ(Setting("RecentFiles", "File0"), Media("song.flac"));
    EXPECT_EQ(Setting("RecentFiles", "File1"), Media("book.flac"));
    Run({Media("book.flac")}, 1, true);
    EXPECT_GT(std::stod(Setting("State", "LastPosition")), resumed + 0.3);
    EXPECT_NEAR(StoredResumePosition(Media("book.flac")), std::stod(Setting("State", "LastPosition")), 0.1);
}

} // namespace

namespace {

struct KindRun {
    const char* name;
    const char* settings; // [Advanced] TempoAlgorithm and what goes with it
};

class ProgramRunKind : public ProgramRun, public testing::WithParamInterface<KindRun> {};

} // namespace

// What the chosen tempo kind makes of a tone at twice the tempo and an octave up, and of a
// spoken sentence at twice the tempo, as the listener hears it.
TEST_P(ProgramRunKind, TheTempoKindStretchesWhatIsHeard)
{
    MakeTones({{"tone.flac", 440, 1}});
    WriteSettings(std::string("Tempo=100\n") + GetParam().settings);
    ExpectPlayedInOrder(Run({Media("tone.flac")}, 0.45), {{"tone.flac", 440, 0.5}});

    // The cheaper stretcher shifts by a few hertz too many.
    WriteSettings(std::string("Pitch=12\n") + GetParam().settings);
    const std::vector<float> octave = playbacktest::WithoutGaps(Run({Media("tone.flac")}, 0.9));
    const LoudSpan span = FindLoudSpan(octave);
    EXPECT_NEAR(span.Seconds(), 1, 0.25);
    EXPECT_NEAR(FrequencyBetween(octave, span.first + (span.last - span.first) / 5, span.last - (span.last - span.first) / 5),
        880, 880 * 0.01);

    playbacktest::MakeSpeech(folder_ / "speech.wav");
    const std::vector<float> spoken = playbacktest::ReadSamples(folder_ / "speech.wav");
    const double spokenSeconds = playbacktest::MeasureAt(spoken, 1, 22050).seconds;
    WriteSettings(std::string("Tempo=100\n") + GetParam().settings);
    // Pauses between words are not loud time, so the wait asks for some speech and the quiet after
    // it; the length is judged on the whole span.
    const std::vector<float> heard = Run({Media("speech.wav")}, 0.5);
    EXPECT_NEAR(FindLoudSpan(heard).Seconds(), spokenSeconds / 2, spokenSeconds / 2 * 0.03 + 0.05);
    EXPECT_NEAR(playbacktest::SpectralCentroid(heard, 1, Rate) / playbacktest::SpectralCentroid(spoken, 1, 22050), 1,
        0.15);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramRunKind,
    testing::Values(KindRun{"Sonic", "[Advanced]\nTempoAlgorithm=1\n"},
        KindRun{"RubberBand", "[Advanced]\nTempoAlgorithm=2\n"},
        KindRun{"RubberBandCheaper", "[Advanced]\nTempoAlgorithm=2\n[Signalsmith]\nPreset=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

constexpr size_t BlockFrames = 882; // 20 ms
// The fixture's frequency rises by 100 Hz each second from 200 Hz, so a block's frequency tells
// the source position it came from.
double SweepPosition(double frequency)
{
    return (frequency - 200) / 100;
}

// The source position of each loud 20 ms block from one sample on; quiet blocks (underruns of a
// busy machine) are left out. Pairs of block start and position.
std::vector<std::pair<size_t, double>> BlockPositions(const std::vector<float>& left, size_t from)
{
    std::vector<std::pair<size_t, double>> positions;
    for (size_t at = from; at + BlockFrames <= left.size(); at += BlockFrames) {
        double energy = 0;
        for (size_t i = at; i < at + BlockFrames; ++i)
            energy += left[i] * left[i];
        if (energy / BlockFrames < 0.05 * 0.05)
            continue;
        positions.emplace_back(at, SweepPosition(FrequencyBetween(left, at, at + BlockFrames)));
    }
    return positions;
}

// Each position the median of it and its two neighbours on either side, so that a block made odd
// by an underrun or a stretcher's transient does not count as a jump.
std::vector<std::pair<size_t, double>> Smoothed(const std::vector<std::pair<size_t, double>>& blocks)
{
    std::vector<std::pair<size_t, double>> smoothed;
    for (size_t i = 2; i + 2 < blocks.size(); ++i) {
        std::vector<double> window;
        for (size_t j = i - 2; j <= i + 2; ++j)
            window.push_back(blocks[j].second);
        std::nth_element(window.begin(), window.begin() + 2, window.end());
        smoothed.emplace_back(blocks[i].first, window[2]);
    }
    return smoothed;
}

class ProgramRunSeek : public ProgramRun, public testing::WithParamInterface<KindRun> {};

} // namespace

// Seeking forward while stretched to twice the tempo, with a two-second buffer: the old position
// plays on only until the new one is buffered, then the new one is heard, and nothing from
// before the seek comes after it.
TEST_P(ProgramRunSeek, AfterASeekWhileStretchedOnlyTheNewPositionIsHeard)
{
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", Media("sweep.flac"), "synth", "30", "sine", "200:3200", "vol",
        "0.5"});
    WriteSettings(std::string("Tempo=100\n[Advanced]\nBufferSize=2000\n") + GetParam().settings);
    const PrivateDisplay display;
    ASSERT_EQ(display.StartError(), "");
    const fs::path capture = NextCapture();
    std::unique_ptr<ProgramProcess> program = Start({Media("sweep.flac")}, capture, {display.Variable()});
    const auto loudFor = [&](double seconds) {
        return WaitUntil([&] { return FindLoudSpan(playbacktest::WithoutGaps(CapturedLeft(capture))).Seconds() >= seconds; },
            60s);
    };
    display.FocusProgramWindow(*program);
    ASSERT_TRUE(loudFor(1)) << program->Output();
    display.Xdotool({"key", "Right"});
    const size_t pressedAt = CapturedLeft(capture).size();
    ASSERT_TRUE(loudFor(4)) << program->Output();
    EXPECT_EQ(display.CloseWindowAndWait(*program, 30s), 0) << program->Output();

    const std::vector<std::pair<size_t, double>> blocks = Smoothed(BlockPositions(CapturedLeft(capture), 0));
    size_t jump = 0;
    for (size_t i = 3; i + 3 < blocks.size() && jump == 0; ++i) {
        if (blocks[i].second > blocks[i - 1].second + 1)
            jump = i;
    }
    ASSERT_GT(jump, 0u) << "no seek was heard";
    // Beyond the blocks whose median window spans the jump.
    const std::pair<size_t, double> lastOld = blocks[jump - 3];
    const std::pair<size_t, double> firstNew = blocks[jump + 3];
    // Five seconds on from where the key was pressed, less the little the old position played
    // on; the stretchers that read ahead seek from where they read, further still.
    EXPECT_GT(firstNew.second - lastOld.second, 3.5);
    for (size_t i = jump + 3; i < blocks.size(); ++i)
        ASSERT_GT(blocks[i].second, firstNew.second - 1) << "old audio at " << blocks[i].first / Rate << " s";
    // The old position stopped well before its two buffered seconds had been heard.
    EXPECT_LT((double(blocks[jump].first) - double(pressedAt)) / Rate, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramRunSeek,
    testing::Values(KindRun{"SoundTouch", ""}, KindRun{"Sonic", "TempoAlgorithm=1\n"},
        KindRun{"RubberBand", "TempoAlgorithm=2\n"}),
    [](const auto& info) { return std::string(info.param.name); });
