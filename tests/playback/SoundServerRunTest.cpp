// The sound server ends while the real program plays, as a restart of PulseAudio or PipeWire (an
// upgrade, a switch of Bluetooth headset) ends it, and comes back: what the listener hears at the
// speech service, what the status bar says over AT-SPI, and the sound at the new server's sink.
#include <gtest/gtest.h>

#include "tests/support/AccessibleTree.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/PulseCapture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* SoundLostText = "Sound lost: playback goes on when the sound device is back";

// Seconds of a spoken time ("0:04", "1:02:03"); -1 for anything else.
int SpokenSeconds(const std::string& text)
{
    int seconds = 0;
    int fields = 0;
    for (size_t at = 0; at <= text.size(); ++fields) {
        const size_t colon = std::min(text.find(':', at), text.size());
        const std::string field = text.substr(at, colon - at);
        if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        seconds = seconds * 60 + std::stoi(field);
        at = colon + 1;
    }
    return fields >= 2 ? seconds : -1;
}

class SoundServerRestart : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display_.StartError(), "");
        ASSERT_EQ(speech_.StartError(), "");
        ASSERT_EQ(pulse_.StartError(), "");
        speech_.Release();
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", Tone(), "synth", "90", "sine", "440", "vol", "0.5"});
    }

    std::string Tone() const { return (folder_ / "tone.wav").string(); }

    // A 90 s video: a small test picture, and the tone as its sound.
    std::string Video() const
    {
        const std::string video = (folder_ / "clip.mkv").string();
        RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=90",
            "-i", Tone(), "-c:v", "mpeg4", "-q:v", "8", "-c:a", "flac", video});
        return video;
    }

    // A start of the program with the items, in the session every start of this test shares,
    // through PulseAudio (SDL's output, or the video player's own).
    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& items, const std::string& output,
        bool videos = false) const
    {
        std::vector<std::string> environment = HeardSession(folder_ / "session", display_.Variable());
        environment.push_back("SDL_AUDIODRIVER=pulseaudio");
        // The GL driver that libmpv's context loads is unloaded with it and leaves a few
        // allocations that the leak checker can neither name nor be told to pass; the program's
        // own leaks are checked by the runs with an audio file.
        if (videos)
            environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<std::string> arguments = {(folder_ / "app" / "larkspindle").string()};
        arguments.insert(arguments.end(), items.begin(), items.end());
        return std::make_unique<ProgramProcess>(arguments, folder_ / output, environment);
    }

    // Started with the videos, or else the 90 s tone, and heard at the sink.
    std::unique_ptr<ProgramProcess> StartPlaying(const std::vector<std::string>& videos = {})
    {
        EXPECT_EQ(pulse_.StartRecording(), "");
        auto program = videos.empty() ? Start({Tone()}, "output.txt") : Start(videos, "output.txt", true);
        display_.FocusProgramWindow(*program);
        EXPECT_TRUE(SinkHearsTone(60s)) << program->Output();
        return program;
    }

    // The running recording holds a second of the tone.
    bool SinkHearsTone(std::chrono::milliseconds timeout) const
    {
        return WaitUntil([&] {
            const std::vector<float> heard = pulse_.RecordedSoFar();
            size_t loud = 0;
            for (size_t frame = 0; frame < heard.size() / 2; ++frame)
                loud += std::fabs(heard[2 * frame]) > 0.1f ? 1 : 0;
            return loud > PulseCapture::Rate / 2; // a sine is above 0.1 for most of its frames
        }, timeout);
    }

    // Said from line `from` on, within the time.
    bool SaysSince(size_t from, const std::string& text, std::chrono::milliseconds timeout) const
    {
        return WaitUntil([&] { return std::ranges::count(SaidSince(from), text) > 0; }, timeout);
    }

    // The texts the speech service was given from line `from` on.
    std::vector<std::string> SaidSince(size_t from) const
    {
        std::vector<std::string> said;
        const std::vector<std::string> lines = speech_.Lines();
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i].starts_with("say "))
                said.push_back(lines[i].substr(4));
        }
        return said;
    }

    // What is said first after line `from`, within the time; "(nothing)" when nothing is.
    std::string NextSaid(size_t from, std::chrono::milliseconds timeout) const
    {
        WaitUntil([&] { return !SaidSince(from).empty(); }, timeout);
        const std::vector<std::string> said = SaidSince(from);
        return said.empty() ? "(nothing)" : said.front();
    }

    // The spoken answer to keys pressed on the window (xdotool key names).
    std::string Answer(const std::string& keys, std::chrono::milliseconds timeout = 5s) const
    {
        const size_t before = speech_.Lines().size();
        display_.Xdotool({"key", "--clearmodifiers", keys});
        return NextSaid(before, timeout);
    }

    PrivateDisplay display_;
    SpeechCapture speech_;
    PulseCapture pulse_;
    TempFolder folder_;
};

// Gone for 6 s: the loss is said at once (and again at Space), the status bar stops saying
// "Playing", the position waits where the sound stopped, and the sound comes back by itself.
TEST_F(SoundServerRestart, TheLossIsSaidThePositionWaitsAndTheSoundComesBack)
{
    auto program = StartPlaying();
    const std::string before = Answer("ctrl+shift+e");
    ASSERT_GE(SpokenSeconds(before), 0) << before;

    size_t lines = speech_.Lines().size();
    pulse_.StopServer();
    const auto lost = std::chrono::steady_clock::now();
    EXPECT_EQ(NextSaid(lines, 6s), SoundLostText) << program->Output();
    const auto tree = AccessibleTreeWhen(program->Pid(), [](const std::vector<AccessibleObject>& objects) {
        const std::string bar = NameOfRole(objects, "status bar");
        return !bar.empty() && bar.find("Playing") == std::string::npos;
    });
    EXPECT_NE(NameOfRole(tree, "status bar").find("Sound lost"), std::string::npos) << NameOfRole(tree, "status bar");
    EXPECT_EQ(Answer("space"), SoundLostText) << "Space while the server is gone";

    std::this_thread::sleep_until(lost + 6s);
    ASSERT_EQ(pulse_.StartServer(), "");
    const auto back = std::chrono::steady_clock::now();
    const std::string after = Answer("ctrl+shift+e");
    EXPECT_GE(SpokenSeconds(after), SpokenSeconds(before)) << after;
    EXPECT_LE(SpokenSeconds(after), SpokenSeconds(before) + 3) << before << " before the loss, " << after << " after";
    ASSERT_EQ(pulse_.StartRecording(), "");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(back + 10s - std::chrono::steady_clock::now());
    EXPECT_TRUE(SinkHearsTone(left)) << "the sound at the new server within 10 s\n" << program->Output();
    EXPECT_TRUE(WaitUntil([&] { return NameOfRole(AccessibleTree(program->Pid()), "status bar").find("Playing") !=
                                       std::string::npos; }, 10s));
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// Paused long enough for the output to rest, the server ends: the play that finds it gone says so.
TEST_F(SoundServerRestart, APlayThatFindsTheServerGoneSaysTheSoundIsLost)
{
    auto program = StartPlaying();
    display_.Xdotool({"key", "--clearmodifiers", "space"});
    std::this_thread::sleep_for(4s); // the output rests meanwhile
    pulse_.StopServer();
    EXPECT_EQ(Answer("space"), SoundLostText) << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// A video's sound goes to the video player's own output: its loss is said as an audio file's is,
// the video waits where the sound stopped, and it plays on with sound from the new server.
TEST_F(SoundServerRestart, AVideoSaysTheLossWaitsAndPlaysOnWithSoundFromTheNewServer)
{
    auto program = StartPlaying({Video()});
    const auto statusBar = [&] { return NameOfRole(AccessibleTree(program->Pid()), "status bar"); };
    ASSERT_TRUE(WaitUntil([&] { return statusBar().find("Playing | Video") != std::string::npos; }, 10s)) << statusBar();

    const size_t lines = speech_.Lines().size();
    pulse_.StopServer();
    const auto lost = std::chrono::steady_clock::now();
    EXPECT_EQ(NextSaid(lines, 6s), SoundLostText) << program->Output();
    EXPECT_TRUE(WaitUntil([&] { return statusBar().find("Sound lost | Video") != std::string::npos; }, 10s))
        << statusBar();
    const std::string held = Answer("ctrl+shift+e");
    ASSERT_GE(SpokenSeconds(held), 0) << held;
    EXPECT_EQ(Answer("space"), SoundLostText) << "Space while the server is gone";

    std::this_thread::sleep_until(lost + 6s);
    EXPECT_EQ(Answer("ctrl+shift+e"), held) << "the video waits while its sound is lost";
    ASSERT_EQ(pulse_.StartServer(), "");
    const auto back = std::chrono::steady_clock::now();
    ASSERT_EQ(pulse_.StartRecording(), "");
    EXPECT_TRUE(SinkHearsTone(std::chrono::duration_cast<std::chrono::milliseconds>(back + 10s -
        std::chrono::steady_clock::now())))
        << "the sound at the new server within 10 s\n" << program->Output();
    EXPECT_TRUE(WaitUntil([&] { return statusBar().find("Playing | Video") != std::string::npos; }, 10s)) << statusBar();
    std::string after;
    EXPECT_TRUE(WaitUntil([&] { return SpokenSeconds(after = Answer("ctrl+shift+e")) > SpokenSeconds(held); }, 10s))
        << held << " while lost, " << after << " after";
    EXPECT_LE(SpokenSeconds(after), SpokenSeconds(held) + 12) << held << " while lost, " << after << " after";
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// The next video, chosen while the server is gone, cannot open the sound either: it waits for the
// sound too, and plays with it from the new server.
TEST_F(SoundServerRestart, AVideoChosenWhileTheSoundIsLostWaitsForItToo)
{
    const std::string first = Video();
    const std::string second = (folder_ / "second.mkv").string();
    fs::copy_file(first, second);
    auto program = StartPlaying({first, second});
    size_t lines = speech_.Lines().size();
    pulse_.StopServer();
    EXPECT_TRUE(SaysSince(lines, SoundLostText, 6s)) << program->Output();

    lines = speech_.Lines().size();
    display_.Xdotool({"key", "--clearmodifiers", "b"});
    EXPECT_TRUE(SaysSince(lines, SoundLostText, 10s)) << testing::PrintToString(SaidSince(lines));
    std::vector<AccessibleObject> tree;
    EXPECT_TRUE(WaitUntil([&] {
        tree = AccessibleTree(program->Pid());
        return NameOfRole(tree, "frame").find("second.mkv") != std::string::npos &&
            NameOfRole(tree, "status bar").find("Sound lost | Video") != std::string::npos;
    }, 10s)) << NameOfRole(tree, "frame") << "; " << NameOfRole(tree, "status bar");

    ASSERT_EQ(pulse_.StartServer(), "");
    ASSERT_EQ(pulse_.StartRecording(), "");
    EXPECT_TRUE(SinkHearsTone(10s)) << "the second video's sound at the new server\n" << program->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// The program still ends cleanly while it waits for a server that does not come back.
TEST_F(SoundServerRestart, ClosingWhileTheServerIsGoneEndsTheProgram)
{
    auto program = StartPlaying();
    const size_t lines = speech_.Lines().size();
    pulse_.StopServer();
    EXPECT_EQ(NextSaid(lines, 6s), SoundLostText) << program->Output();
    std::this_thread::sleep_for(2s); // the output is tried again meanwhile
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// A server that hangs (its daemon stopped) while the sound is paused long enough for the output
// to rest: the window answers at once after the play that wants the output again, a second start
// hands its file over, and closing ends the program at once. Closing the resting output, and
// opening it, wait for as long as the server hangs.
TEST_F(SoundServerRestart, AFrozenServerHoldsNeitherTheWindowNorTheEnd)
{
    auto program = StartPlaying();
    pulse_.Freeze();
    display_.Xdotool({"key", "--clearmodifiers", "space"});
    std::this_thread::sleep_for(4s); // the output rests meanwhile
    display_.Xdotool({"key", "--clearmodifiers", "space"});
    // Generous for a loaded machine; the fault held the window for as long as the freeze.
    EXPECT_GE(SpokenSeconds(Answer("ctrl+shift+e", 3s)), 0) << "the window answers while the server hangs";
    EXPECT_GE(SpokenSeconds(Answer("ctrl+shift+e", 3s)), 0) << "and goes on answering";

    auto second = Start({Tone()}, "second.txt");
    EXPECT_EQ(second->WaitForExit(20s), 0) << "a second start hands its file over\n" << second->Output();
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 10s), 0) << "closing ends the program\n" << program->Output();
}

// Choosing an output while the sound is lost fails, and keeps the item at its place: the sound
// comes back there when the server does.
TEST_F(SoundServerRestart, ChoosingAnOutputWhileTheSoundIsLostKeepsTheItem)
{
    auto program = StartPlaying();
    const int before = SpokenSeconds(Answer("ctrl+shift+e"));
    ASSERT_GE(before, 0);
    size_t lines = speech_.Lines().size();
    pulse_.StopServer();
    ASSERT_EQ(NextSaid(lines, 6s), SoundLostText) << program->Output();

    lines = speech_.Lines().size();
    display_.Xdotool({"key", "--clearmodifiers", "a"}); // the output-device menu, at Default
    std::this_thread::sleep_for(1s);
    display_.Xdotool({"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(SaysSince(lines, "Failed to switch audio device", 10s)) << program->Output();

    ASSERT_EQ(pulse_.StartServer(), "");
    ASSERT_EQ(pulse_.StartRecording(), "");
    EXPECT_TRUE(SinkHearsTone(10s)) << "the sound comes back by itself\n" << program->Output();
    const int after = SpokenSeconds(Answer("ctrl+shift+e"));
    EXPECT_GE(after, before);
    EXPECT_LE(after, before + 15) << "the item goes on from its place, not from its start";
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

// Every output of the server goes at once while the tone plays (two sinks unloaded together, as
// on a desktop whose only output, a USB or HDMI device, is unplugged), round after round: the
// program stays up, says that the sound is lost, lists the outputs when asked, and plays on once
// they are back.
TEST_F(SoundServerRestart, EveryOutputGoingAtOnceLeavesTheProgramUp)
{
    ASSERT_EQ(pulse_.AddSink("spare"), "");
    auto program = StartPlaying();
    for (int round = 1; round <= 10; ++round) {
        const size_t lines = speech_.Lines().size();
        ASSERT_EQ(pulse_.RemoveEverySink(), "");
        EXPECT_EQ(NextSaid(lines, 6s), SoundLostText) << "round " << round << "\n" << program->Output();
        display_.Xdotool({"key", "--clearmodifiers", "a"}); // the output-device menu lists what is left
        std::this_thread::sleep_for(1s); // the output is tried again meanwhile
        display_.Xdotool({"key", "--clearmodifiers", "Escape"});
        ASSERT_TRUE(program->Running()) << "round " << round << "\n" << program->Output();
        ASSERT_EQ(pulse_.AddSink("capture"), "");
        ASSERT_EQ(pulse_.AddSink("spare"), "");
        ASSERT_EQ(pulse_.StartRecording(), "");
        ASSERT_TRUE(SinkHearsTone(15s)) << "round " << round << ": the sound comes back\n" << program->Output();
    }
    EXPECT_EQ(display_.CloseWindowAndWait(*program, 30s), 0) << program->Output();
}

} // namespace
