// What the real program has loaded once its window is up and a WAV file plays: nothing of the
// OpenGL stack (nothing draws with it, and it costs a start most of its loading), not libmpv, which
// a video loads when one opens, not FluidSynth, which the first MIDI file loads, not libcurl,
// which the first network request loads (the copy's update check is off, so none is made), and not
// libmysofa, which the 3D audio loads when it reads its HRTF set. FFmpeg's libraries are there, but
// loaded by the program itself while its window starts: the program's file does not name them for
// the dynamic linker to load before main. Not in the list: libsecret, which
// the settings' keyring lookup loads at start on a thread of its own, and the encoders' libraries,
// which FFmpeg's libavcodec and PulseAudio's libsndfile need at start anyway.
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

std::set<std::string> LoadedObjects(pid_t pid)
{
    std::set<std::string> objects;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            objects.insert(line.substr(slash + 1));
    }
    return objects;
}

bool StartsWithAny(const std::string& name, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}

} // namespace

TEST(LibrariesAtStart, AWavPlaysWithoutTheGlStackOrTheLibrariesLoadedAtFirstUse)
{
    TempFolder folder;
    fs::create_directories(folder / "app");
    fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder / "app" / "larkspindle");
    WriteFileBytes(folder / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", (folder / "tone.wav").string(), "synth", "30", "sine",
        "440", "vol", "0.5"});
    ProgramProcess program({(folder / "app" / "larkspindle").string(), (folder / "tone.wav").string()},
        folder / "output.txt", PrivateSession(folder.Path()));
    ASSERT_TRUE(WaitUntil([&] { return ProgramWindowTitle(program.Pid()).find("tone") != std::string::npos; }, 60s))
        << ProgramWindowTitle(program.Pid()) << "\n" << program.Output();

    const std::set<std::string> objects = LoadedObjects(program.Pid());
    ASSERT_TRUE(std::any_of(objects.begin(), objects.end(), [](const std::string& o) { return o.starts_with("libgtk-3"); }));
    for (const std::string& object : objects)
        EXPECT_FALSE(StartsWithAny(object,
            {"libGL", "libEGL", "libLLVM", "libmpv", "libdrm_", "libfluidsynth", "libcurl", "libmysofa"}))
            << object;
    for (const char* ffmpeg : {"libavformat.so", "libavcodec.so", "libavutil.so", "libswresample.so"}) {
        EXPECT_TRUE(std::any_of(
            objects.begin(), objects.end(), [&](const std::string& o) { return o.starts_with(ffmpeg); }))
            << ffmpeg;
    }
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

// What is no video never loads libmpv: a song in an MP4 container with its cover picture, which
// FFmpeg looks into, nor a radio stream, which is no video-site link.
TEST(LibrariesAtStart, ASongInAnMp4AndARadioStreamPlayWithoutLibmpv)
{
    TempFolder folder;
    fs::create_directories(folder / "app");
    fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder / "app" / "larkspindle");
    WriteFileBytes(folder / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
    const fs::path song = folder / "song.mp4";
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-f", "lavfi",
        "-i", "testsrc=size=64x64:duration=1", "-map", "0", "-map", "1", "-frames:v", "1", "-c:a", "aac", "-c:v", "mjpeg",
        "-disposition:v", "attached_pic", song.string()});
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", (folder / "stream.ogg").string(), "synth", "30", "sine", "440"});
    const std::string stream = ReadFileBytes(folder / "stream.ogg");
    LocalHttpServer server([&](const std::string&, const std::string&) {
        return HttpServerReply{200, "Content-Type: audio/ogg\r\n", stream};
    });
    WriteFileBytes(folder / "list.m3u", song.string() + "\n" + server.Base() + "/stream.ogg\n");
    ProgramProcess program({(folder / "app" / "larkspindle").string(), (folder / "list.m3u").string()},
        folder / "output.txt", PrivateSession(folder.Path()));
    ASSERT_TRUE(WaitUntil([&] { return ProgramWindowTitle(program.Pid()).find("song.mp4") != std::string::npos; }, 60s))
        << ProgramWindowTitle(program.Pid()) << "\n" << program.Output();
    ASSERT_TRUE(WaitUntil([&] {
        return ProgramWindowTitle(program.Pid()).find("stream.ogg") != std::string::npos && !server.Requests().empty();
    }, 60s)) << ProgramWindowTitle(program.Pid()) << "\n" << program.Output();
    const std::set<std::string> objects = LoadedObjects(program.Pid());
    for (const std::string& object : objects)
        EXPECT_FALSE(object.starts_with("libmpv")) << object;
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

TEST(LibrariesAtStart, TheProgramsFileLeavesFfmpegToTheProgramsOwnLoader)
{
    const ProcessResult dynamic = RunProcess({"readelf", "--dynamic", LARKSPINDLE_BINARY_DIR "/larkspindle"});
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.output;
    ASSERT_NE(dynamic.output.find("(NEEDED)"), std::string::npos) << dynamic.output;
    for (const char* ffmpeg : {"[libavformat", "[libavcodec", "[libavutil", "[libswresample"})
        EXPECT_EQ(dynamic.output.find(ffmpeg), std::string::npos) << dynamic.output;
}
