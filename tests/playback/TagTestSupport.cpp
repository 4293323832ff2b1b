/*
 * Shared helpers for the tag tests: ffmpeg makes tagged tones, the system Python runs mutagen
 * scripts, and SpokenAnswers waits for each finished utterance from a captured speech service.
 * PlayingTest starts the audio engine with temporary settings and opens a file as a one-item
 * playlist. TearDown undoes the global state that SetUp and Open change.
 */
#include "tests/playback/TagTestSupport.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "tests/support/RunProcess.h"

#include <optional>
#include <array>
#include <charconv>
#include <chrono>
#include <thread>

namespace tagtest {
namespace {

// Hear polls every 10 ms for up to 20 s, so about 2000 checks before it gives up.
constexpr auto SpeechDeadline = std::chrono::seconds(20);
constexpr auto SpeechPoll = std::chrono::milliseconds(10);
// The distribution's Python, which has the distribution's mutagen.
constexpr const char* SystemPython = "/usr/bin/python3";

std::vector<std::string> MutagenCommand(const std::string& program, const std::vector<std::string>& arguments)
{
    // With "-c", Python takes the program text, and the arguments that follow become sys.argv[1:].
    std::vector<std::string> command{SystemPython, "-c", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

} // namespace

void MakeTaggedTone(const std::filesystem::path& file, const std::vector<std::string>& arguments, double seconds)
{
    std::array<char, 32> duration{};
    // The last byte is left out of the range so the zeroed array stays null-terminated; 1 second
    // becomes "1".
    std::to_chars(duration.data(), duration.data() + duration.size() - 1, seconds);
    std::vector<std::string> command{"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        std::string("sine=frequency=440:sample_rate=44100:duration=") + duration.data()};
    // ffmpeg applies options to the next file named, so codec and tag arguments must come before
    // the output path.
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(file.string());
    RunOrFail(command);
}

void RunMutagen(const std::string& program, const std::vector<std::string>& arguments)
{
    RunOrFail(MutagenCommand(program, arguments));
}

std::string MutagenOutput(const std::string& program, const std::vector<std::string>& arguments)
{
    const ProcessResult result = RunProcess(MutagenCommand(program, arguments));
    // EXPECT rather than ASSERT, so the output is still returned after a failed exit.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

SpokenAnswers::SpokenAnswers()
{
    capture_.Release();
    SetSpeechPendingNotifier([] {});
    InitSpeechQueue();
}

SpokenAnswers::~SpokenAnswers()
{
    ShutdownSpeechQueue();
    SetSpeechPendingNotifier({});
}

// A text is heard once its "done" line is written; an interrupted one never gets that line, so
// the newest "say" line is the answer.
std::string SpokenAnswers::Hear(const std::function<void()>& speak)
{
    speak();
    DrainSpeechQueue();
    const auto until = std::chrono::steady_clock::now() + SpeechDeadline;
    for (;;) {
        const std::vector<std::string> lines = capture_.Lines();
        // Only lines after seen_ are scanned; on a match seen_ jumps to the end, so the next Hear
        // ignores everything already read.
        for (std::size_t i = seen_; i < lines.size(); ++i) {
            if (lines[i].rfind("done ", 0) == 0) {
                seen_ = lines.size();
                return lines[i].substr(5);
            }
        }
        if (std::chrono::steady_clock::now() > until)
            return {};
        std::this_thread::sleep_for(SpeechPoll);
    }
}

void PlayingTest::SetUp()
{
    ASSERT_EQ(speech_.StartError(), "");
    settings_.emplace(folder_, "");
    ASSERT_TRUE(InitAudioEngine());
}

void PlayingTest::TearDown()
{
    // Resets the language and playlist so one test's state does not carry into the next.
    SetLanguage("en");
    Playlist.clear();
    CurrentTrackIndex = -1;
    ShutdownAudioEngine();
}

void PlayingTest::Open(const std::filesystem::path& file)
{
    Playlist = {file.wstring()};
    CurrentTrackIndex = 0;
    ASSERT_TRUE(OpenMediaFile(Playlist[0]));
}

void PlayingTest::OpenPaused(const std::filesystem::path& file)
{
    // Stops here if Open failed, so the pause never runs on a stream that did not open.
    ASSERT_NO_FATAL_FAILURE(Open(file));
    BASS_ChannelPause(PlaybackStream);
}

} // namespace tagtest
