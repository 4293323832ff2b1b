// The real program without a usable libmpv: the lib folder beside it holds a "libmpv.so.2" that
// is some other library, which loads but lacks the player's entry points, so the program must not
// use it. A video on the command line then gets the hint box, read and answered over AT-SPI as a
// screen reader user would, and the audio item after it plays through the audio engine (SDL's
// disk driver captures it).
#include <gtest/gtest.h>

#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using playbacktest::CapturedLeft;
using playbacktest::CopyProgramBesideImpostor;
using playbacktest::ProgramBesideImpostor;

TEST(VideoWithoutLibmpv, AVideoGetsTheHintAndTheAudioAfterItPlays)
{
    TempFolder folder;
    ProgramBesideImpostor copy = CopyProgramBesideImpostor(folder.Path(), folder / "app" / "lib" / "libmpv.so.2");
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:duration=2", "-c:v",
        "mpeg4", (folder / "clip.mkv").string()});
    playbacktest::MakeTone(folder / "tone.flac", 440, 1);

    const fs::path capture = folder / "capture.raw";
    copy.environment.insert(copy.environment.end(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string()});
    ProgramProcess program({copy.program.string(), (folder / "clip.mkv").string(), (folder / "tone.flac").string()},
        folder / "output.txt", copy.environment);

    std::string tree;
    ASSERT_TRUE(WaitUntil([&] { return (tree = AccessibleTreeText(program.Pid())).find("needs libmpv") != std::string::npos; }, 60s))
        << tree << program.Output();
    EXPECT_NE(tree.find("Cannot play video file: clip.mkv Larkspindle needs libmpv to play video files."),
        std::string::npos)
        << tree;
    EXPECT_NE(tree.find("Install the libmpv2 package"), std::string::npos) << tree;
    EXPECT_LT(playbacktest::WithoutGaps(CapturedLeft(capture)).size(), 4410u) << "nothing plays while the box is open";

    ASSERT_TRUE(PressAccessibleButton(program.Pid(), "OK"));
    const auto loud = [&] {
        const std::vector<float> left = playbacktest::WithoutGaps(CapturedLeft(capture));
        return left.size() > 44100 * 9 / 10;
    };
    EXPECT_TRUE(WaitUntil(loud, 60s)) << program.Output();
    const std::vector<float> left = playbacktest::WithoutGaps(CapturedLeft(capture));
    EXPECT_NEAR(playbacktest::MeasureAt(left, 1, 44100).frequency, 440, 3);
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

// A film gets the hint whatever its container: also in an MP4 or WMV file, which FFmpeg finds a
// moving picture in, while a song in an MP4 file, sound with its cover picture, plays.
TEST(VideoWithoutLibmpv, AFilmInAnMp4OrWmvFileGetsTheHintAndASongInAnMp4Plays)
{
    TempFolder folder;
    ProgramBesideImpostor copy = CopyProgramBesideImpostor(folder.Path(), folder / "app" / "lib" / "libmpv.so.2");
    const auto makeFilm = [&](const std::string& name, const std::string& videoCodec, const std::string& soundCodec) {
        RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:duration=2", "-f",
            "lavfi", "-i", "sine=frequency=660:duration=2", "-c:v", videoCodec, "-c:a", soundCodec,
            (folder / name).string()});
    };
    makeFilm("film.mp4", "mpeg4", "aac");
    makeFilm("film.wmv", "wmv2", "wmav2");
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi",
        "-i", "testsrc=size=64x64:duration=1", "-map", "0", "-map", "1", "-frames:v", "1", "-c:a", "aac", "-c:v", "mjpeg",
        "-disposition:v", "attached_pic", (folder / "song.mp4").string()});

    const fs::path capture = folder / "capture.raw";
    copy.environment.insert(copy.environment.end(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string()});
    ProgramProcess program({copy.program.string(), (folder / "film.mp4").string(), (folder / "film.wmv").string(),
        (folder / "song.mp4").string()}, folder / "output.txt", copy.environment);
    for (const char* film : {"film.mp4", "film.wmv"}) {
        const std::string hint = std::string("Cannot play video file: ") + film + " Larkspindle needs libmpv";
        std::string tree;
        ASSERT_TRUE(WaitUntil([&] { return (tree = AccessibleTreeText(program.Pid())).find(hint) != std::string::npos; },
            60s)) << film << "\n" << tree << program.Output();
        EXPECT_LT(playbacktest::WithoutGaps(CapturedLeft(capture)).size(), 4410u) << film << ": its sound is not played";
        ASSERT_TRUE(PressAccessibleButton(program.Pid(), "OK")) << film;
    }
    const auto loud = [&] { return playbacktest::WithoutGaps(CapturedLeft(capture)).size() > 44100 * 3 / 2; };
    EXPECT_TRUE(WaitUntil(loud, 60s)) << program.Output();
    EXPECT_NEAR(playbacktest::MeasureAt(playbacktest::WithoutGaps(CapturedLeft(capture)), 1, 44100).frequency, 440, 3);
    EXPECT_EQ(program.CloseWindowAndWait(30s), 0) << program.Output();
}

} // namespace
