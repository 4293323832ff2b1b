// Video through the real libmpv in the main window's video host: a clip made here with ffmpeg
// (a test picture, a tone on each of two audio tracks, two subtitle tracks) is drawn into the host
// (read back from the X server), heard at a private sound server, and steered by the same
// commands the menus send and by keys pressed on the window, whose spoken answers reach a real
// speech-dispatcher.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/NativeWindow.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/SeekUnits.h"
#include "playback/Transport.h"
#include "playback/VideoPlayer.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/MainWindow.h"
#include "shell/StatusBar.h"
#include "shell/VideoArea.h"
#include "tests/support/PulseCapture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"
#include "DialogScript.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/regex.h>
#include <wx/statusbr.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A clip of the given length: a 4:3 test picture; audio track 1 titled "Main" at 440 Hz, track 2
// in German at 880 Hz; subtitle track 1 titled "Commentary", track 2 in French; no track is
// flagged default, so no subtitle shows at first.
fs::path MakeClip(const TempFolder& folder, const std::string& name, int seconds)
{
    WriteFileBytes(folder / "a.srt", "1\n00:00:00,000 --> 00:00:01,000\nFirst\n");
    WriteFileBytes(folder / "b.srt", "1\n00:00:00,000 --> 00:00:01,000\nPremier\n");
    const std::string length = std::to_string(seconds);
    const fs::path clip = folder / name;
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc=size=320x240:rate=25:duration=" + length, "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100:duration=" + length, "-f", "lavfi", "-i",
        "sine=frequency=880:sample_rate=44100:duration=" + length, "-i", (folder / "a.srt").string(), "-i",
        (folder / "b.srt").string(), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s", "-map", "4:s",
        "-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0", "title=Main",
        "-metadata:s:a:1", "language=deu", "-metadata:s:s:0", "title=Commentary", "-metadata:s:s:1",
        "language=fra", "-disposition:a:1", "0", "-disposition:s:0", "0", "-disposition:s:1", "0", clip.string()});
    return clip;
}

// A clip with the test picture and one audio track, a tone at 440 Hz.
fs::path MakeOneTrackClip(const TempFolder& folder, const std::string& name, int seconds)
{
    const std::string length = std::to_string(seconds);
    const fs::path clip = folder / name;
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + length,
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length, "-c:v", "mpeg4", "-q:v", "5",
        "-c:a", "aac", clip.string()});
    return clip;
}

// What the X server shows of a window, with its children, as 0xRRGGBB pixels.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    int mappedChildren = 0;
};

Picture Grab(std::int64_t window)
{
    Picture picture;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return picture;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display, window, &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes child{};
            if (XGetWindowAttributes(display, children[i], &child) && child.map_state == IsViewable)
                ++picture.mappedChildren;
        }
        XFree(children);
        picture.pixels = ReadWindowPixels(display, window, attributes.width, attributes.height);
        if (!picture.pixels.empty()) {
            picture.width = attributes.width;
            picture.height = attributes.height;
        }
    }
    XCloseDisplay(display);
    return picture;
}

std::int64_t HostWindow()
{
    return NativeWindowId(VideoWindowHandle->GetHandle());
}

bool IsDark(unsigned long pixel)
{
    return ((pixel >> 16) & 0xFF) < 40 && ((pixel >> 8) & 0xFF) < 40 && (pixel & 0xFF) < 40;
}

// A test picture, not a black or single-coloured area.
bool ShowsAPicture(const Picture& picture)
{
    const std::set<unsigned long> colours(picture.pixels.begin(), picture.pixels.end());
    const auto lit = std::count_if(picture.pixels.begin(), picture.pixels.end(), [](unsigned long p) { return !IsDark(p); });
    return colours.size() > 16 && lit > static_cast<long>(picture.pixels.size() / 4);
}

// Width over height of the box around what is not black: the picture within its bars.
double DrawnAspect(const Picture& picture)
{
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (IsDark(picture.pixels[static_cast<size_t>(y * picture.width + x)]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right > left && bottom > top ? double(right - left + 1) / (bottom - top + 1) : 0;
}

class VideoWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VideoPlayer::IsAvailable()) << "libmpv (libmpv2) is not installed";
        ASSERT_EQ(pulse_.StartError(), "");
        ASSERT_EQ(speech_.StartError(), "");
        RegisterTranslations();
        SetLanguage("en");
        Playlist.clear();
        CurrentTrackIndex = -1;
        RepeatMode = 0;
        Shuffle = false;
        AllowAmplify = false;
        PlaybackVolume = 1;
        window_.emplace();
    }

    void TearDown() override
    {
        window_->CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    void Play(const std::vector<fs::path>& items)
    {
        std::vector<std::wstring> paths;
        for (const fs::path& item : items)
            paths.push_back(item.wstring());
        ReplacePlaylistAndPlay(paths, 0, true);
        ASSERT_TRUE(PumpUntilOpened());
    }

    // Waits for the clip to play past the given second.
    bool PlaysPast(double seconds)
    {
        return PumpUntil([&] { return VideoPlayer::IsPlaying() && VideoPlayer::GetPosition() > seconds; }, 30s);
    }

    // The command's spoken answer: what the speech service was given next, or "(nothing)".
    std::string Answer(int command)
    {
        return NextSpoken([&] { EXPECT_TRUE(DispatchCommand(command)) << command; });
    }

    // The spoken answer to keys pressed on the main window (xdotool key names: "ctrl+shift+e").
    std::string Heard(const std::string& keys)
    {
        return NextSpoken([&] { RunOrFail({"xdotool", "key", "--clearmodifiers", keys}); });
    }

    std::string NextSpoken(const std::function<void()>& ask)
    {
        const size_t before = speech_.Lines().size();
        ask();
        PumpUntil([&] { return speech_.Lines().size() > before; }, 5s);
        const std::vector<std::string> lines = speech_.Lines();
        return lines.size() > before ? lines.back().substr(4) : "(nothing)";
    }

    std::string StatusField(int n) const { return StatusBarHandle->GetStatusText(n).utf8_string(); }

    PulseCapture pulse_;
    SpeechCapture speech_;
    TempFolder media_;
    std::optional<OpenWindow> window_;
};

TEST_F(VideoWindow, PlaysInTheHostWindowWithSoundAndFollowsPauseAndSeek)
{
    const fs::path clip = MakeClip(media_, "clip.MKV", 20);
    ASSERT_EQ(pulse_.StartRecording(), "");
    Play({clip});
    EXPECT_EQ(MediaKind, MediaKindVideo);
    EXPECT_TRUE(VideoShown);
    EXPECT_TRUE(VideoWindowHandle->IsShown());
    ASSERT_TRUE(PlaysPast(2)) << "position " << VideoPlayer::GetPosition();
    // The area takes the picture's height; the window keeps its audio width for the bars.
    EXPECT_TRUE(PumpUntil([] { return VideoWindowHandle->GetSize() == wxSize(MainWindowHandle->GetClientSize().x, 240); }))
        << VideoWindowHandle->GetSize().x << "x" << VideoWindowHandle->GetSize().y;
    EXPECT_GE(VideoWindowHandle->GetSize().x, 320);
    const std::vector<float> heard = pulse_.StopRecording();
    EXPECT_GT(ToneLevel(heard, 440), 100 * ToneLevel(heard, 880)) << "the first audio track is heard";
    EXPECT_GT(SoundingSeconds(heard, 0.02f), 1.0);

    // Above libmpv's own limit of 130 per cent the volume still rises.
    AllowAmplify = true;
    SetVolume(2);
    PumpFor(500ms);
    ASSERT_EQ(pulse_.StartRecording(), "");
    PumpFor(1500ms);
    const std::vector<float> louder = pulse_.StopRecording();
    EXPECT_GT(ToneLevel(louder, 440), 3 * ToneLevel(heard, 440));

    Picture picture;
    EXPECT_TRUE(PumpUntil([&] { return ShowsAPicture(picture = Grab(HostWindow())); }));
    EXPECT_GE(picture.mappedChildren, 1) << "the player draws into a window of its own inside the host";
    EXPECT_NEAR(DrawnAspect(picture), 4.0 / 3, 0.05);
    EXPECT_EQ(StatusField(0).substr(StatusField(0).find('/')), "/ 0:20");
    EXPECT_EQ(StatusField(2), "Playing | Video");
    EXPECT_EQ(MainWindowHandle->GetTitle(), "Larkspindle - clip.MKV");

    ASSERT_TRUE(DispatchCommand(IDM_PAUSE));
    ASSERT_TRUE(PumpUntil([] { return VideoPlayer::IsPaused(); }));
    const double paused = VideoPlayer::GetPosition();
    PumpFor(500ms);
    EXPECT_DOUBLE_EQ(VideoPlayer::GetPosition(), paused);
    UpdateStatusBar();
    EXPECT_EQ(StatusField(2), "Paused | Video");

    const double unit = GetCurrentSeekAmount();
    ASSERT_GT(unit, 0);
    ASSERT_TRUE(DispatchCommand(IDM_SEEK_FORWARD));
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(VideoPlayer::GetPosition() - (paused + unit)) < 0.3; }))
        << paused << " + " << unit << " gave " << VideoPlayer::GetPosition();
    ASSERT_TRUE(DispatchCommand(IDM_BEGINNING));
    EXPECT_TRUE(PumpUntil([] { return VideoPlayer::GetPosition() < 0.3; })) << VideoPlayer::GetPosition();
    ASSERT_TRUE(DispatchCommand(IDM_PLAY_PAUSE));
    EXPECT_TRUE(PumpUntil([] { return VideoPlayer::IsPlaying(); }));

    ASSERT_TRUE(DispatchCommand(IDM_STOP));
    EXPECT_EQ(MediaKind, MediaKindNone);
    EXPECT_FALSE(VideoWindowHandle->IsShown());
    EXPECT_TRUE(PumpUntil([] { return MainWindowHandle->GetSize() == wxSize(500, 150); }));
}

TEST_F(VideoWindow, TheVideoCommandsSwitchTracksAspectAndTakeAScreenshot)
{
    const fs::path clip = MakeClip(media_, "clip.mkv", 30);
    Play({clip});
    ASSERT_TRUE(PlaysPast(0.5));

    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_SUBTITLE), "Subtitle: Commentary");
    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_SUBTITLE), "Subtitle: fra");
    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_SUBTITLE), "Subtitles off");
    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_SUBTITLE), "Subtitle: Commentary");
    EXPECT_EQ(Answer(IDM_VIDEO_SUBTITLES_OFF), "Subtitles off");

    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_AUDIO), "Audio: deu");
    PumpFor(1s);
    ASSERT_EQ(pulse_.StartRecording(), "");
    PumpFor(1500ms);
    const std::vector<float> heard = pulse_.StopRecording();
    EXPECT_GT(ToneLevel(heard, 880), 100 * ToneLevel(heard, 440)) << "the second audio track is heard";
    // Sound turned off is the listener's choice, not a lost sound: the video plays on.
    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_AUDIO), "Audio off");
    const double silent = VideoPlayer::GetPosition();
    PumpFor(1500ms);
    EXPECT_GT(VideoPlayer::GetPosition(), silent + 1);
    UpdateStatusBar();
    EXPECT_EQ(StatusField(2), "Playing | Video");

    const std::vector<std::pair<std::string, double>> aspects = {
        {"Aspect: 4:3", 4.0 / 3}, {"Aspect: 16:9", 16.0 / 9}, {"Aspect: 16:10", 1.6}, {"Aspect: 2.35:1", 2.35},
        {"Aspect: Auto", 4.0 / 3}};
    for (const auto& [answer, aspect] : aspects) {
        EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_ASPECT), answer);
        EXPECT_TRUE(PumpUntil([&] { return std::fabs(DrawnAspect(Grab(HostWindow())) - aspect) < 0.05; }))
            << answer << ": drawn " << DrawnAspect(Grab(HostWindow()));
    }

    // libmpv writes the screenshot into the working folder.
    const fs::path before = fs::current_path();
    fs::current_path(media_.Path());
    EXPECT_EQ(Answer(IDM_VIDEO_SCREENSHOT), "Screenshot saved: " + media_.Path().string());
    fs::current_path(before);
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(media_.Path()))
        if (entry.path().extension() == ".jpg")
            shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_GT(fs::file_size(shots.front()), 1000u);
}

// The next video plays, heard and seen, whatever the one before was left in: its audio turned off,
// or paused (a scheduled Play opens the item as the player's own playlist does).
TEST_F(VideoWindow, EachVideoStartsPlayingWithItsOwnTracks)
{
    Play({MakeOneTrackClip(media_, "first.mkv", 30), MakeOneTrackClip(media_, "second.mkv", 30)});
    ASSERT_TRUE(PlaysPast(0.5));
    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_AUDIO), "Audio off");
    ASSERT_TRUE(DispatchCommand(IDM_NEXT_TRACK));
    ASSERT_TRUE(PumpUntil([] { return CurrentTrackIndex == 1; }));
    const auto playsWithSoundAndPicture = [&](const std::string& item) {
        EXPECT_TRUE(PlaysPast(1)) << item << " at " << VideoPlayer::GetPosition() << (VideoPlayer::IsPaused() ? ", paused" : "");
        // Sound, not its continuity: a loaded machine may drop some of it.
        ASSERT_EQ(pulse_.StartRecording(), "");
        PumpFor(2500ms);
        const std::vector<float> heard = pulse_.StopRecording();
        EXPECT_GT(SoundingSeconds(heard, 0.02f), 1.0) << item;
        EXPECT_GT(ToneLevel(heard, 440), 1e-4) << item;
        EXPECT_TRUE(PumpUntil([] { return ShowsAPicture(Grab(HostWindow())); })) << item;
        UpdateStatusBar();
        EXPECT_EQ(StatusField(2), "Playing | Video") << item;
    };
    playsWithSoundAndPicture("after audio off");

    ASSERT_TRUE(DispatchCommand(IDM_PAUSE));
    ASSERT_TRUE(PumpUntil([] { return VideoPlayer::IsPaused(); }));
    Play({MakeOneTrackClip(media_, "third.mkv", 30)});
    playsWithSoundAndPicture("after a pause");
}

// A picture larger than the screen gets a window on the screen, and an area of the picture's shape;
// the next video's area takes its own size.
TEST_F(VideoWindow, EachPictureIsFittedToTheScreen)
{
    const fs::path clip = media_ / "wide.mkv";
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=5:duration=10",
        "-c:v", "mpeg4", "-q:v", "10", clip.string()});
    Play({clip});
    ASSERT_TRUE(PlaysPast(0.2));
    const wxRect screen = wxDisplay(MainWindowHandle).GetClientArea();
    const auto fitted = [&] {
        const wxSize area = VideoWindowHandle->GetSize();
        return screen.Contains(MainWindowHandle->GetRect()) && area.x > 1000 &&
            std::fabs(double(area.x) / area.y - 16.0 / 9) < 0.02;
    };
    EXPECT_TRUE(PumpUntil(fitted)) << VideoWindowHandle->GetSize().x << "x" << VideoWindowHandle->GetSize().y << " in "
                                   << MainWindowHandle->GetRect().width << "x" << MainWindowHandle->GetRect().height;

    Play({MakeOneTrackClip(media_, "small.mkv", 10)});
    ASSERT_TRUE(PlaysPast(0.2));
    EXPECT_TRUE(PumpUntil([] { return VideoWindowHandle->GetSize().y == 240; })) << VideoWindowHandle->GetSize().y;
}

TEST_F(VideoWindow, FullscreenCoversTheMonitorAndComesBack)
{
    Play({MakeClip(media_, "clip.mkv", 30)});
    ASSERT_TRUE(PlaysPast(0.5));
    PumpUntil([] { return MainWindowHandle->GetSize() == wxSize(854, 530); });
    const wxRect windowed = MainWindowHandle->GetRect();
    const wxRect monitor = wxDisplay(MainWindowHandle).GetGeometry();

    EXPECT_EQ(Answer(IDM_VIDEO_FULLSCREEN), "Fullscreen");
    EXPECT_TRUE(FullscreenActive);
    // Without a window manager the toolkit oversizes the frame by a pixel to hide its edges.
    EXPECT_TRUE(PumpUntil([&] { return MainWindowHandle->GetRect().Contains(monitor); }))
        << MainWindowHandle->GetRect().width;
    EXPECT_FALSE(StatusBarHandle->IsShown());
    EXPECT_FALSE(MainWindowHandle->GetMenuBar() != nullptr && MainWindowHandle->GetMenuBar()->IsShown());
    EXPECT_TRUE(PumpUntil([&] { return wxRect(VideoWindowHandle->GetSize()).Contains(wxRect(monitor.GetSize())); }))
        << VideoWindowHandle->GetSize().x << "x" << VideoWindowHandle->GetSize().y;

    EXPECT_EQ(Answer(IDM_VIDEO_FULLSCREEN), "Windowed");
    EXPECT_FALSE(FullscreenActive);
    EXPECT_TRUE(PumpUntil([&] { return MainWindowHandle->GetRect() == windowed; }));
    EXPECT_TRUE(StatusBarHandle->IsShown());
    ASSERT_NE(MainWindowHandle->GetMenuBar(), nullptr);
    EXPECT_TRUE(MainWindowHandle->GetMenuBar()->IsShown());
}

TEST_F(VideoWindow, TheNextItemPlaysAtTheEndOfTheVideo)
{
    const fs::path tone = media_ / "tone.flac";
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", tone.string(), "synth", "5", "sine", "440"});
    Play({MakeClip(media_, "short.mkv", 2), tone});
    ASSERT_EQ(MediaKind, MediaKindVideo);
    ASSERT_TRUE(DispatchCommand(IDM_VIDEO_FULLSCREEN));
    EXPECT_TRUE(PumpUntil([] { return MediaKind == MediaKindAudio; }, 30s));
    EXPECT_EQ(CurrentTrackIndex, 1);
    EXPECT_NE(PlaybackStream, 0u);
    EXPECT_FALSE(VideoShown);
    EXPECT_FALSE(VideoWindowHandle->IsShown());
    EXPECT_FALSE(FullscreenActive) << "the audio item is not left on an empty screen";
    EXPECT_TRUE(StatusBarHandle->IsShown());
    EXPECT_TRUE(PumpUntil([] { return MainWindowHandle->GetSize() == wxSize(500, 150); }));
}

// A playlist libmpv expands itself plays entry after entry; only the end of its last entry moves
// the program's own list on.
TEST_F(VideoWindow, AListTheVideoPlayerExpandsEndsAfterItsLastEntry)
{
    const fs::path tone = media_ / "tone.flac";
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", tone.string(), "synth", "5", "sine", "440"});
    const fs::path first = MakeClip(media_, "first.mkv", 2);
    const fs::path second = MakeClip(media_, "second.mkv", 2);
    WriteFileBytes(media_ / "list.m3u", first.string() + "\n" + second.string() + "\n");
    Playlist = {(media_ / "list.m3u").wstring(), tone.wstring()};
    CurrentTrackIndex = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(OpenVideoFile(Playlist[0]));
    ASSERT_TRUE(PumpUntil([] { return MediaKind == MediaKindAudio; }, 60s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3500ms) << "both entries played";
    EXPECT_EQ(CurrentTrackIndex, 1);
}

// A file libmpv cannot read is spoken as a failed load, and the player stays usable.
TEST_F(VideoWindow, ADamagedVideoIsSpokenAsAFailedLoad)
{
    WriteFileBytes(media_ / "broken.mkv", std::string(65536, '\x5a'));
    const size_t before = speech_.Lines().size();
    Play({media_ / "broken.mkv"});
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::string> lines = speech_.Lines();
        return std::find(lines.begin() + before, lines.end(), "say Failed to load video") != lines.end();
    }));
    UpdateStatusBar();
    EXPECT_EQ(StatusField(2), "Stopped | Video");

    Play({MakeClip(media_, "clip.mkv", 10)});
    EXPECT_TRUE(PlaysPast(0.5));
}

// Containers that hold a film or sound alone play as what they hold: a film through the video
// player, whatever its container; sound alone, an album track with its cover picture included,
// through the audio engine.
TEST_F(VideoWindow, AFilmOrSoundContainerPlaysAsWhatItHolds)
{
    const std::vector<std::string> film = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10", "-f", "lavfi",
        "-i", "sine=frequency=440:duration=10"};
    const std::vector<std::string> sound = {"-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-f", "lavfi", "-i",
        "testsrc=size=64x64:duration=1", "-map", "0", "-map", "1", "-frames:v", "1", "-c:v", "mjpeg",
        "-disposition:v", "attached_pic"};
    struct Case {
        const char* name;
        std::vector<std::string> input;
        std::vector<std::string> output;
        bool video;
    };
    const std::vector<Case> cases = {
        {"film.mp4", film, {"-c:v", "mpeg4", "-c:a", "aac"}, true},
        {"film.m4v", film, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"}, true},
        {"film.wmv", film, {"-c:v", "wmv2", "-c:a", "wmav2"}, true},
        {"song.mp4", sound, {"-c:a", "aac"}, false},
        {"song.m4v", sound, {"-c:a", "aac", "-f", "mp4"}, false},
    };
    for (const Case& c : cases) {
        const fs::path file = media_ / c.name;
        std::vector<std::string> command = {"ffmpeg", "-y", "-loglevel", "error"};
        command.insert(command.end(), c.input.begin(), c.input.end());
        command.insert(command.end(), c.output.begin(), c.output.end());
        command.push_back(file.string());
        RunOrFail(command);
        Play({file});
        if (c.video) {
            EXPECT_EQ(MediaKind, MediaKindVideo) << c.name;
            EXPECT_TRUE(PlaysPast(0.5)) << c.name;
            EXPECT_TRUE(PumpUntil([] { return ShowsAPicture(Grab(HostWindow())); })) << c.name << ": the picture shows";
        } else {
            EXPECT_EQ(MediaKind, MediaKindAudio) << c.name;
            EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING) << c.name;
            EXPECT_FALSE(VideoShown) << c.name;
            EXPECT_FALSE(VideoWindowHandle->IsShown()) << c.name;
        }
    }
}

// While a video plays the time keys and the tag keys, pressed on the window, answer from the
// video player, as they do for sound.
TEST_F(VideoWindow, TheTimeAndTagKeysSpeakDuringAVideo)
{
    const fs::path clip = media_ / "tagged.mkv";
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-f",
        "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20", "-c:v", "mpeg4", "-c:a", "aac", "-metadata",
        "title=Night Train", "-metadata", "artist=Ann Example", "-metadata", "album=Rails", "-metadata", "genre=Jazz",
        clip.string()});
    Play({clip});
    ASSERT_TRUE(PlaysPast(1.5));
    ASSERT_TRUE(DispatchCommand(IDM_PAUSE));
    ASSERT_TRUE(PumpUntil([] { return VideoPlayer::IsPaused(); }));
    MainWindowHandle->Raise();
    MainWindowHandle->SetFocus();
    ASSERT_TRUE(PumpUntil([] { return MainWindowHandle->IsActive(); }));
    PumpFor(300ms);
    const double at = VideoPlayer::GetPosition();
    EXPECT_EQ(Heard("ctrl+shift+e"), WideToUtf8(FormatDuration(at)));
    EXPECT_EQ(Heard("ctrl+shift+r"), WideToUtf8(FormatDuration(VideoPlayer::GetDuration() - at)));
    EXPECT_EQ(Heard("ctrl+shift+t"), "0:20");

    EXPECT_EQ(Heard("1"), "Ann Example - Night Train");
    EXPECT_EQ(Heard("2"), "Artist: Ann Example");
    EXPECT_EQ(Heard("3"), "Album: Rails");
    EXPECT_EQ(Heard("4"), "No year");
    EXPECT_EQ(Heard("6"), "Genre: Jazz");
    const std::string format = Heard("8");
    EXPECT_TRUE(wxRegEx("^([0-9]+ kbps|32-bit), 44100 Hz, mono$").Matches(format)) << format;
    EXPECT_EQ(Heard("9"), "Duration: 20 seconds");
}

// The file's own texts, which a broken or hostile file fills with control characters, reach the
// window's title and speech without them, as every text from outside does.
TEST_F(VideoWindow, TheFilesOwnTextsLoseTheirControlCharacters)
{
    const fs::path clip = media_ / "marked.mkv";
    RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20",
        "-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-f", "lavfi", "-i", "sine=frequency=880:duration=20",
        "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "mpeg4", "-c:a", "aac", "-metadata",
        "title=Night Train\a\nExpress", "-metadata", "artist=\x1b" "Ann Example", "-metadata:s:a:1",
        "title=Commentary\a\tTrack", clip.string()});
    Play({clip});
    ASSERT_TRUE(PlaysPast(0.5));
    // Built again once libmpv has read the file, whose title the open could not know yet.
    EXPECT_TRUE(PumpUntil([] { return MainWindowHandle->GetTitle() == "Larkspindle - Night Train Express"; }))
        << MainWindowHandle->GetTitle();
    EXPECT_EQ(Answer(IDM_SPEAK_TITLE), "Ann Example - Night Train Express");
    EXPECT_EQ(Answer(IDM_SPEAK_ARTIST), "Artist: Ann Example");
    EXPECT_EQ(Answer(IDM_VIDEO_CYCLE_AUDIO), "Audio: Commentary Track");
}

// libmpv's window over the picture takes no clicks: a right-click opens the video menu, in the
// listener's language, whose first item goes fullscreen, and a double-click comes back.
TEST_F(VideoWindow, ClicksOnAPlayingVideoReachTheWindow)
{
    SetLanguage("fr");
    std::vector<std::string> expected;
    for (const char* key : {"Fullscreen\tF11", "", "Cycle Subtitles", "Load Subtitle File...", "Cycle Audio Track",
             "Cycle Aspect Ratio", "", "Take Screenshot"})
        expected.push_back(ShownMenuLabel(key));
    Play({MakeOneTrackClip(media_, "clip.mkv", 30)});
    ASSERT_TRUE(PlaysPast(0.5));
    ASSERT_TRUE(PumpUntil([] { return Grab(HostWindow()).mappedChildren >= 1 && ShowsAPicture(Grab(HostWindow())); }));
    const auto clickMiddle = [](const std::vector<std::string>& click) {
        const wxPoint middle = VideoWindowHandle->GetScreenPosition() + VideoWindowHandle->GetSize() / 2;
        std::vector<std::string> command = {"xdotool", "mousemove", "--sync", std::to_string(middle.x), std::to_string(middle.y)};
        command.insert(command.end(), click.begin(), click.end());
        RunOrFail(command);
    };

    std::vector<std::string> shown;
    DialogScript script;
    script.WaitUntil(PopupMenuShown).Then([&] { shown = ShownPopupMenuItems(); }).Keys({"Down", "Return"});
    clickMiddle({"click", "3"});
    EXPECT_TRUE(PumpUntil([&] { return script.Finished() && FullscreenActive; }, 30s)) << "the video menu's Fullscreen";
    EXPECT_EQ(shown, expected);

    PumpUntil([] { return VideoWindowHandle->GetSize().x > 854; });
    clickMiddle({"click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(PumpUntil([] { return !FullscreenActive; })) << "a double-click leaves fullscreen";
    SetLanguage("en");
}

} // namespace
