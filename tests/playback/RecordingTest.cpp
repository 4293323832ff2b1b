// Recording what plays: the file-name template, the folder, the command's answers, the fallback
// to WAV, two recordings in one second, and a recording whose stream goes away.
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <filesystem>
#include <condition_variable>
#include <mutex>

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/WindowPort.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Encoder.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/Recording.h"
#include "resources/CommandIds.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

TEST(RecordingNames, TokensBecomeTheirCodesInTableOrder)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"{year}{month}{day}-{min}{sec}", L"%Y%m%d-%M%S"},
        {L"{minute}", L"%M"},
        {L"{second}{seconde}", L"%S%S"},
        {L"{année}-{mois}-{jour} {heure}h{minute}", L"%Y-%m-%d %Hh%M"},
        {L"{annee}{annee}{Year}", L"%Y%Y{Year}"},
        {L"{hour}{{day}}", L"%H{%d}"},
    };
    for (const auto& [pattern, expanded] : cases)
        EXPECT_EQ(ExpandRecordingTemplate(pattern), expanded) << std::string(pattern.begin(), pattern.end());
}

std::wstring Formatted(const wchar_t* pattern)
{
    std::time_t seconds = std::time(nullptr);
    std::tm now{};
    localtime_r(&seconds, &now);
    wchar_t buffer[256];
    return std::wstring(buffer, std::wcsftime(buffer, 256, pattern, &now));
}

// Names are made twice a test, so a second ticking over in between is allowed for.
TEST(RecordingNames, TheNameFollowsTheTemplateAndNeverLeavesTheFolder)
{
    struct Case {
        std::wstring pattern;
        int format;
        const wchar_t* expectedPattern;
    };
    const Case cases[] = {
        {L"{année}-{mois}-{jour}", 0, L"%Y-%m-%d.wav"},
        {L"rec_%Y", 1, L"rec_%Y.mp3"},
        {L"a/b\t{year}", 2, L"ab%Y.ogg"},
        {L"", 3, L"%Y-%m-%d_%H-%M-%S.flac"},
        {L"/\n", 0, L"%Y-%m-%d_%H-%M-%S.wav"},
        {std::wstring(300, L'x'), 0, L"%Y-%m-%d_%H-%M-%S.wav"},
    };
    for (const Case& c : cases) {
        RecordingTemplate = c.pattern;
        RecordingFormat = c.format;
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::wstring expected = Formatted(c.expectedPattern);
            if (MakeRecordingFileName() == expected || attempt == 1)
                EXPECT_EQ(MakeRecordingFileName(), expected);
            else
                continue;
            break;
        }
    }
    RecordingTemplate = L"%Y-%m-%d_%H-%M-%S";
    RecordingFormat = 0;
}

// The window as far as the recording reaches it: boxes, messages to itself, status refreshes.
struct FakeWindow {
    std::vector<std::wstring> boxes;
    std::vector<long> recordMessages; // lParams of IDM_RECORD queued from other threads
    std::mutex lock;
    int statusRefreshes = 0;

    FakeWindow()
    {
        WindowPort port;
        port.showMessageBox = [this](const std::wstring& text, const std::wstring&, MessageBoxIcon, MessageBoxButtons) {
            boxes.push_back(text);
            return MessageBoxAnswer::Ok;
        };
        port.queueMessage = [this](WindowMessage message, int value, long param) {
            std::lock_guard guard(lock);
            if (message == WindowMessage::Command && value == IDM_RECORD)
                recordMessages.push_back(param);
        };
        port.refreshStatusBar = [this] { ++statusRefreshes; };
        InstallWindowPort(std::move(port));
    }
    ~FakeWindow() { RemoveWindowPort(); }

    // Delivers what the writer threads posted, as the window would.
    void Deliver()
    {
        std::vector<long> posted;
        {
            std::lock_guard guard(lock);
            posted.swap(recordMessages);
        }
        for (long param : posted)
            OnRecordCommand(param);
    }
};

class Recording : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(speech.StartError(), "");
        speech.Release();
        settings.emplace(folder, "");
        ASSERT_TRUE(DbOpen((folder / "Larkspindle.db").wstring()));
        ASSERT_TRUE(InitAudioEngine());
        InitSpeechQueue();
        SetSpeechPendingNotifier([] {});
        RecordingPath = (folder / "rec").wstring();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    void TearDown() override
    {
        StopRecording();
        SetSpeechPendingNotifier({});
        ShutdownSpeechQueue();
        Playlist.clear();
        CurrentTrackIndex = -1;
        ShutdownAudioEngine();
        DbClose();
    }

    void Play(const std::string& name, double seconds)
    {
        playbacktest::MakeTone(folder / name, 440, seconds);
        ReplacePlaylistAndPlay({(folder / name).wstring()}, 0, true);
        ASSERT_NE(PlaybackStream, 0u);
    }

    // The texts spoken since the last call, as the speech service received them.
    std::vector<std::string> Said(std::size_t count)
    {
        DrainSpeechQueue();
        std::vector<std::string> said;
        for (int i = 0; i < 1000; ++i) {
            said.clear();
            for (const std::string& line : speech.Lines()) {
                if (line.rfind("say ", 0) == 0)
                    said.push_back(line.substr(4));
            }
            if (said.size() >= heard + count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        said.erase(said.begin(), said.begin() + std::min(said.size(), heard));
        heard += said.size();
        return said;
    }

    // A recording stopped before any audio reached it would leave no file.
    bool AudioReachedTheFiles()
    {
        return WaitUntil([&] {
            const std::vector<fs::path> files = Recordings();
            return std::all_of(files.begin(), files.end(), [](const fs::path& file) { return fs::file_size(file) > 44; });
        });
    }

    std::vector<fs::path> Recordings()
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder / "rec"))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    SpeechCapture speech;
    TempFolder folder;
    std::optional<playbacktest::LoadedSettings> settings;
    FakeWindow window;
    std::size_t heard = 0;
};

TEST_F(Recording, NothingPlayingMeansNothingToRecord)
{
    ToggleRecording();
    EXPECT_FALSE(IsRecording);
    EXPECT_EQ(Said(1), std::vector<std::string>{"Nothing to record"});
    EXPECT_FALSE(fs::exists(folder / "rec"));
}

// Two recordings within one second keep two files; each plays back as what was played.
TEST_F(Recording, TheCommandStartsAndStopsAndTwoRecordingsInOneSecondKeepBothFiles)
{
    Play("tone.wav", 10);
    window.statusRefreshes = 0;
    for (int i = 0; i < 2; ++i) {
        OnRecordCommand(0);
        ASSERT_TRUE(IsRecording);
        EXPECT_NE(RecordingEncoder, 0u);
        EXPECT_EQ(BASS_Encode_IsActive(RecordingEncoder), BASS_ACTIVE_PLAYING);
        EXPECT_EQ(Said(1), std::vector<std::string>{"Recording started"});
        EXPECT_TRUE(AudioReachedTheFiles());
        OnRecordCommand(0);
        EXPECT_FALSE(IsRecording);
        EXPECT_EQ(RecordingEncoder, 0u);
        EXPECT_EQ(Said(1), std::vector<std::string>{"Recording stopped"});
    }
    EXPECT_EQ(window.statusRefreshes, 4);
    std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].extension(), ".wav");
    EXPECT_EQ(files[0].stem().wstring().substr(0, 4), Formatted(L"%Y"));
    window.Deliver();
    EXPECT_FALSE(IsRecording);
}

// While playback is paused no audio reaches the encoder: a recording stopped then would hold none
// (an MP3 only its LAME tag, which no player reads), so no file is left, in any format, and the
// announcement says so.
TEST_F(Recording, ARecordingThatGotNoAudioLeavesNoFileAndSaysSo)
{
    Play("tone.wav", 10);
    ASSERT_TRUE(BASS_ChannelPause(PlaybackStream));
    for (int format : {0, 1, 2, 3}) {
        RecordingFormat = format;
        ToggleRecording();
        ASSERT_TRUE(IsRecording) << format;
        EXPECT_EQ(Said(1), std::vector<std::string>{"Recording started"});
        ToggleRecording();
        EXPECT_EQ(Said(1), std::vector<std::string>{"Recording stopped, nothing was recorded"}) << format;
        EXPECT_TRUE(Recordings().empty()) << format;
    }
    EXPECT_TRUE(window.boxes.empty());
}

// Bit rate 0 is no MP3 option LAME takes: the warning, then a WAV file.
TEST_F(Recording, AnEncoderThatCannotStartFallsBackToWav)
{
    Play("tone.wav", 10);
    RecordingFormat = 1;
    RecordingBitrate = 0;
    ToggleRecording();
    ASSERT_TRUE(IsRecording);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0], L"MP3 encoding failed.\nFalling back to WAV format.");
    EXPECT_TRUE(AudioReachedTheFiles());
    StopRecording();
    std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".wav");
}

TEST_F(Recording, AFolderThatCannotBeWrittenGivesTheErrorBox)
{
    Play("tone.wav", 10);
    RecordingPath = L"/proc/no-such-folder";
    ToggleRecording();
    EXPECT_FALSE(IsRecording);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0], L"Failed to start recording (error 2)");
}

// Another item frees the stream: the encoder finishes its file and the recording ends, said.
TEST_F(Recording, ARecordingWhoseStreamGoesEndsAndSaysSo)
{
    Play("first.wav", 10);
    RecordingFormat = 2;
    ToggleRecording();
    ASSERT_TRUE(IsRecording);
    EXPECT_EQ(Said(1), std::vector<std::string>{"Recording started"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Play("second.wav", 10);
    for (int i = 0; i < 200 && window.recordMessages.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window.Deliver();
    EXPECT_FALSE(IsRecording);
    EXPECT_EQ(RecordingEncoder, 0u);
    EXPECT_EQ(Said(1), std::vector<std::string>{"Recording stopped"});
    std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 1u);
    std::uint32_t back = BASS_StreamCreateFile(false, files[0].wstring().c_str(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    EXPECT_NE(back, 0u) << BASS_ErrorGetCode();
    EXPECT_GT(BASS_ChannelBytes2Seconds(back, BASS_ChannelGetLength(back, BASS_POS_BYTE)), 0.2);
    BASS_StreamFree(back);
}

// The recording's writer held up, as a disk that stalls holds it, until released or gone.
class HeldWriter {
public:
    HeldWriter()
    {
        audio::SetEncoderWriteHook([this] {
            std::unique_lock guard(lock_);
            released_.wait(guard, [this] { return !held_; });
        });
    }
    ~HeldWriter()
    {
        Release();
        audio::SetEncoderWriteHook({});
    }
    void Release()
    {
        {
            std::lock_guard guard(lock_);
            held_ = false;
        }
        released_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable released_;
    bool held_ = true; // guarded by lock_
};

// A disk that takes nothing for longer than the 4 s of audio the recording holds back: the
// recording stops and says why.
TEST_F(Recording, ADiskThatStallsStopsTheRecordingAndSaysWhy)
{
    HeldWriter writer;
    Play("long.wav", 30);
    ToggleRecording();
    ASSERT_TRUE(IsRecording);
    EXPECT_EQ(Said(1), std::vector<std::string>{"Recording started"});
    EXPECT_TRUE(WaitUntil([] { return BASS_Encode_IsActive(RecordingEncoder) == BASS_ACTIVE_STOPPED; }));
    writer.Release();
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard guard(window.lock);
        return !window.recordMessages.empty();
    }));
    window.Deliver();
    EXPECT_FALSE(IsRecording);
    EXPECT_EQ(Said(1), std::vector<std::string>{"Recording stopped: the disk did not respond for more than 4 seconds"});
}

} // namespace
