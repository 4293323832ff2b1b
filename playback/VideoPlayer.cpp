#include "playback/VideoPlayer.h"

#include "core/SpeechQueue.h"
#include "playback/AudioEngine.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"

#include <mpv/client.h>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

bool VideoShown = false;

namespace {

// The entry points by the names libmpv exports them under; all are needed for the library to be
// used, though the string command, node release and error text are not called.
struct MpvApi {
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_destroy) destroy = nullptr;
    decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&mpv_set_option) setOption = nullptr;
    decltype(&mpv_set_option_string) setOptionString = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_command_async) commandAsync = nullptr;
    decltype(&mpv_command_string) commandString = nullptr;
    decltype(&mpv_set_property) setProperty = nullptr;
    decltype(&mpv_set_property_string) setPropertyString = nullptr;
    decltype(&mpv_get_property) getProperty = nullptr;
    decltype(&mpv_get_property_string) getPropertyString = nullptr;
    decltype(&mpv_observe_property) observeProperty = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_free) free = nullptr;
    decltype(&mpv_free_node_contents) freeNodeContents = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;
};

struct AspectPreset {
    const char* value; // of "video-aspect-override"
    const char* name;  // spoken
};

constexpr std::array<AspectPreset, 5> AspectPresets = {
    {{"-1", "Auto"}, {"4:3", "4:3"}, {"16:9", "16:9"}, {"16:10", "16:10"}, {"2.35:1", "2.35:1"}}};

constexpr double EventWaitSeconds = 0.1;
constexpr double DefaultVolumeMax = 130;
// While a file plays, how often the event thread looks at the sound output, and how often, while
// the output is lost, the track is selected anew to open it again.
constexpr auto SoundCheckPeriod = std::chrono::milliseconds(250);
constexpr auto SoundRetryPeriod = std::chrono::seconds(2);

// The state of the one player. The library fields, the player handle, the thread and the aspect
// index belong to the user-interface thread; the event thread reads the handle and the API (set
// before it starts, cleared after it is joined) and writes the atomics.
struct PlayerState {
    void* library = nullptr;
    MpvApi api;
    int libraryState = -1; // -1 not yet tried, 0 unavailable, 1 available
    mpv_handle* player = nullptr;
    std::thread eventThread;
    std::atomic<bool> running{false};
    std::atomic<double> timePosition{0};
    std::atomic<double> duration{0};
    std::atomic<bool> paused{true};
    std::atomic<bool> idle{true};
    std::atomic<bool> endOfFile{false};
    // Of the playlist libmpv keeps: a link it expands (a video-site playlist) plays entry after
    // entry, and only the last entry's end is the end of the item.
    std::atomic<std::int64_t> playlistPosition{-1};
    std::atomic<std::int64_t> playlistCount{0};
    int aspectIndex = 0;
    bool sizeTaken = true; // the window took the size of the file loaded last
    // libmpv set up the picture of the file it started last; cleared by a load and by the start of
    // a file, so a notice left over from the file before gives the window no size.
    std::atomic<bool> pictureReady{false};
    // libmpv has read the file it started last; cleared by a load, a stop and the start and end
    // of a file, so the sound of a file that is still opening is not taken for lost.
    std::atomic<bool> fileLoaded{false};
    // Event thread: the audio track of the file that played through a sound output last.
    std::int64_t lastAudioTrack = -1;
    // When the sound server ends, libmpv drops the track whose output it cannot open again and
    // plays on without sound. The program then holds the video where the sound stopped and
    // selects the track anew now and then, which opens the output once the server is back.
    std::mutex soundLock;
    std::atomic<bool> soundLost{false};
    bool resumeWhenBack = false; // guarded by soundLock: the video was playing, or Play came since
    // A file loaded while the sound was lost finds no output to open from its start.
    std::atomic<bool> lostBeforeLoad{false};

    // The program shuts the player down before it ends; should it end without, the thread is
    // still stopped rather than left running into the process's end.
    ~PlayerState()
    {
        running = false;
        if (eventThread.joinable())
            eventThread.join();
    }
};

PlayerState State;

template <typename Function>
bool Resolve(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(State.library, name));
    return function != nullptr;
}

bool ResolveAll()
{
    MpvApi& a = State.api;
    return Resolve(a.create, "mpv_create") && Resolve(a.initialize, "mpv_initialize") &&
        Resolve(a.destroy, "mpv_destroy") && Resolve(a.terminateDestroy, "mpv_terminate_destroy") &&
        Resolve(a.setOption, "mpv_set_option") && Resolve(a.setOptionString, "mpv_set_option_string") &&
        Resolve(a.command, "mpv_command") && Resolve(a.commandAsync, "mpv_command_async") &&
        Resolve(a.commandString, "mpv_command_string") && Resolve(a.setProperty, "mpv_set_property") &&
        Resolve(a.setPropertyString, "mpv_set_property_string") && Resolve(a.getProperty, "mpv_get_property") &&
        Resolve(a.getPropertyString, "mpv_get_property_string") &&
        Resolve(a.observeProperty, "mpv_observe_property") && Resolve(a.waitEvent, "mpv_wait_event") &&
        Resolve(a.free, "mpv_free") && Resolve(a.freeNodeContents, "mpv_free_node_contents") &&
        Resolve(a.errorString, "mpv_error_string");
}

// The copy in the program's lib folder, which the missing-library hint tells users about, comes
// before the system's.
std::vector<std::string> LibraryCandidates()
{
    const std::string lib = WideToUtf8(ProgramDirectory()) + "/lib/";
    return {lib + "libmpv.so.2", lib + "libmpv.so.1", "libmpv.so.2", "libmpv.so.1"};
}

int Command(std::initializer_list<const char*> words)
{
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    return State.api.command(State.player, args.data());
}

void SetFlag(const char* name, bool value)
{
    int flag = value ? 1 : 0;
    State.api.setProperty(State.player, name, MPV_FORMAT_FLAG, &flag);
}

// Queued to the player's core, so the caller never waits while the core opens a sound output.
void CommandAsync(std::initializer_list<const char*> words)
{
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    State.api.commandAsync(State.player, 0, args.data());
}

void SetDouble(const char* name, double value)
{
    State.api.setProperty(State.player, name, MPV_FORMAT_DOUBLE, &value);
}

// A string property, released at once; nothing when it does not exist.
std::optional<std::string> GetString(const std::string& name)
{
    char* value = State.api.getPropertyString(State.player, name.c_str());
    if (value == nullptr)
        return std::nullopt;
    std::string text = value;
    State.api.free(value);
    return text;
}

std::optional<std::int64_t> GetInt(const std::string& name)
{
    std::int64_t value = 0;
    if (State.api.getProperty(State.player, name.c_str(), MPV_FORMAT_INT64, &value) < 0)
        return std::nullopt;
    return value;
}

// Numbers reach libmpv in the "C" form whatever the user's locale.
std::string Fixed1(double value)
{
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1);
    return std::string(text.data(), result.ptr);
}

std::string Integer(std::int64_t value)
{
    std::array<char, 24> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

void SpeakWith(const char* key, const std::string& text)
{
    SpeakWide(Translate(key) + Utf8ToWide(text), true);
}

// The title of the current track of the kind, else its language, else its number; nothing when
// no track of the kind is on. The names come from the file, without its control characters.
std::optional<std::string> CurrentTrackName(const std::string& kind)
{
    for (const char* field : {"/title", "/lang", "/id"}) {
        std::string name = Utf8WithoutControlCharacters(GetString("current-tracks/" + kind + field).value_or(""));
        if (!name.empty())
            return name;
    }
    return std::nullopt;
}

// Track choices and pause are options libmpv keeps from one file to the next; every file starts
// playing with its own default tracks.
void StartFresh()
{
    SetFlag("pause", false);
    State.api.setPropertyString(State.player, "aid", "auto");
    State.api.setPropertyString(State.player, "sid", "auto");
}

void PostNextTrack()
{
    QueueWindowMessage(WindowMessage::Command, IDM_NEXT_TRACK, 0);
}

void OnEndFile(const mpv_event_end_file* end)
{
    State.fileLoaded = false;
    if (end == nullptr)
        return;
    if (end->reason == MPV_END_FILE_REASON_ERROR) {
        QueueWindowMessage(WindowMessage::VideoFailed);
        return;
    }
    const std::int64_t position = State.playlistPosition;
    const bool lastEntry = position < 0 || position + 1 >= State.playlistCount;
    if (end->reason == MPV_END_FILE_REASON_EOF && lastEntry)
        PostNextTrack();
}

void StoreDouble(const mpv_event_property& property, std::atomic<double>& target)
{
    if (property.format == MPV_FORMAT_DOUBLE && property.data != nullptr)
        target = *static_cast<double*>(property.data);
}

void StoreFlag(const mpv_event_property& property, std::atomic<bool>& target)
{
    if (property.format == MPV_FORMAT_FLAG && property.data != nullptr)
        target = *static_cast<int*>(property.data) != 0;
}

void StoreInt(const mpv_event_property& property, std::atomic<std::int64_t>& target)
{
    if (property.format == MPV_FORMAT_INT64 && property.data != nullptr)
        target = *static_cast<std::int64_t*>(property.data);
}

void OnPropertyChange(const mpv_event_property* property)
{
    if (property == nullptr || property->name == nullptr)
        return;
    const std::string name = property->name;
    if (name == "time-pos")
        StoreDouble(*property, State.timePosition);
    else if (name == "duration")
        StoreDouble(*property, State.duration);
    else if (name == "pause")
        StoreFlag(*property, State.paused);
    else if (name == "idle-active")
        StoreFlag(*property, State.idle);
    else if (name == "playlist-pos")
        StoreInt(*property, State.playlistPosition);
    else if (name == "playlist-count")
        StoreInt(*property, State.playlistCount);
    else if (name == "eof-reached" && property->format == MPV_FORMAT_FLAG && property->data != nullptr) {
        StoreFlag(*property, State.endOfFile);
        if (State.endOfFile)
            PostNextTrack();
    }
}

void MarkSoundLost()
{
    {
        std::lock_guard guard(State.soundLock);
        State.soundLost = true;
        State.resumeWhenBack = !State.paused;
        if (State.resumeWhenBack)
            CommandAsync({"set", "pause", "yes"});
    }
    SpeakSoundLost();
}

void MarkSoundBack()
{
    std::lock_guard guard(State.soundLock);
    State.soundLost = false;
    State.lostBeforeLoad = false;
    if (State.resumeWhenBack)
        CommandAsync({"set", "pause", "no"});
    State.resumeWhenBack = false;
}

// keepForNextFile: a file is loaded next, whose sound cannot open while the server is gone.
void ForgetSoundLoss(bool keepForNextFile)
{
    std::lock_guard guard(State.soundLock);
    State.lostBeforeLoad = keepForNextFile && (State.soundLost || State.lostBeforeLoad);
    State.soundLost = false;
    State.resumeWhenBack = false;
}

// The id of the file's first audio track; nothing when it has none.
std::optional<std::int64_t> FirstAudioTrack()
{
    const std::int64_t count = GetInt("track-list/count").value_or(0);
    for (std::int64_t j = 0; j < count; ++j) {
        if (GetString("track-list/" + Integer(j) + "/type") == "audio")
            return GetInt("track-list/" + Integer(j) + "/id");
    }
    return std::nullopt;
}

// The track the listener chose, when it is one by number ("options/aid" keeps it even when
// libmpv dropped the track), else the one that played.
std::string TrackToRetry(const std::string& chosen)
{
    const bool number = !chosen.empty() && chosen.find_first_not_of("0123456789") == std::string::npos;
    return number ? chosen : Integer(State.lastAudioTrack);
}

// Event thread. The sound is lost when no output is open and no audio track plays although the
// listener turned none off, in a file whose sound did play (or that was loaded while the sound
// was lost); a track that cannot be decoded is not a lost sound. It is back once an output is
// open again, or when the listener turns the sound off.
void WatchSound(std::chrono::steady_clock::time_point& nextRetry)
{
    if (!State.fileLoaded || State.idle || State.endOfFile)
        return;
    const std::string output = GetString("current-ao").value_or("");
    const std::optional<std::int64_t> track = GetInt("current-tracks/audio/id");
    const std::string chosen = GetString("options/aid").value_or("");
    if (track && !output.empty())
        State.lastAudioTrack = *track;
    else if (State.lastAudioTrack <= 0 && State.lostBeforeLoad)
        State.lastAudioTrack = FirstAudioTrack().value_or(-1);
    const auto now = std::chrono::steady_clock::now();
    if (!State.soundLost) {
        if (output.empty() && !track && chosen != "no" && State.lastAudioTrack > 0) {
            MarkSoundLost();
            nextRetry = now + SoundRetryPeriod;
        }
        return;
    }
    if (!output.empty() || chosen == "no") {
        MarkSoundBack();
    } else if (now >= nextRetry) {
        const std::string retry = TrackToRetry(chosen);
        CommandAsync({"set", "aid", retry.c_str()});
        nextRetry = now + SoundRetryPeriod;
    }
}

// Wakes at least every 0.1 s to see whether it is to go on. Besides mpv_wait_event it reads the
// sound output's state and queues commands, never waiting for an output to open.
void EventThread()
{
    auto nextCheck = std::chrono::steady_clock::now();
    auto nextRetry = nextCheck;
    while (State.running) {
        if (std::chrono::steady_clock::now() >= nextCheck) {
            WatchSound(nextRetry);
            nextCheck = std::chrono::steady_clock::now() + SoundCheckPeriod;
        }
        const mpv_event* event = State.api.waitEvent(State.player, EventWaitSeconds);
        switch (event->event_id) {
        case MPV_EVENT_SHUTDOWN: State.running = false; break;
        case MPV_EVENT_END_FILE: OnEndFile(static_cast<const mpv_event_end_file*>(event->data)); break;
        case MPV_EVENT_PROPERTY_CHANGE: OnPropertyChange(static_cast<const mpv_event_property*>(event->data)); break;
        case MPV_EVENT_START_FILE:
            State.pictureReady = false;
            State.fileLoaded = false;
            State.lastAudioTrack = -1;
            break;
        case MPV_EVENT_FILE_LOADED:
            State.fileLoaded = true;
            QueueWindowMessage(WindowMessage::VideoLoaded);
            break;
        case MPV_EVENT_VIDEO_RECONFIG:
            State.pictureReady = true;
            QueueWindowMessage(WindowMessage::VideoResized);
            break;
        default: break;
        }
    }
}

bool SetOptions(std::int64_t window)
{
    if (State.api.setOption(State.player, "wid", MPV_FORMAT_INT64, &window) < 0)
        return false;
    // The outputs in turn: where OpenGL cannot start (no GPU and no software renderer) the
    // picture still shows through Xv or plain X11 instead of being dropped while the sound plays.
    // libmpv's window takes no keys, clicks or motion, which then reach the program's own window,
    // and leaves the cursor alone: the window's own rules for both apply over the picture.
    static constexpr std::array<std::array<const char*, 2>, 10> Options = {{{"vo", "gpu,xv,x11"}, {"hwdec", "auto"},
        {"keep-open", "yes"}, {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"input-cursor", "no"},
        {"cursor-autohide", "no"}, {"osd-level", "1"}, {"ytdl", "yes"}, {"sub-auto", "fuzzy"}}};
    for (const auto& [name, value] : Options)
        State.api.setOptionString(State.player, name, value);
    // Where only a software renderer exists (a virtual machine, a remote display) the picture
    // would otherwise be refused while the sound plays on.
    State.api.setOptionString(State.player, "gpu-sw", "yes");
    return true;
}

void ObserveProperties()
{
    static constexpr std::array<std::pair<const char*, mpv_format>, 7> Observed = {{{"time-pos", MPV_FORMAT_DOUBLE},
        {"duration", MPV_FORMAT_DOUBLE}, {"pause", MPV_FORMAT_FLAG}, {"idle-active", MPV_FORMAT_FLAG},
        {"eof-reached", MPV_FORMAT_FLAG}, {"playlist-pos", MPV_FORMAT_INT64}, {"playlist-count", MPV_FORMAT_INT64}}};
    for (const auto& [name, format] : Observed)
        State.api.observeProperty(State.player, 0, name, format);
}

void ResetMirror()
{
    State.timePosition = 0;
    State.duration = 0;
    State.paused = true;
    State.idle = true;
    State.endOfFile = false;
    State.playlistPosition = -1;
    State.playlistCount = 0;
    State.pictureReady = false;
    State.sizeTaken = true;
    State.fileLoaded = false;
    State.lastAudioTrack = -1;
    ForgetSoundLoss(false);
}

} // namespace

namespace VideoPlayer {

bool LoadMpvLibrary()
{
    if (State.library != nullptr)
        return true;
    for (const std::string& name : LibraryCandidates()) {
        State.library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (State.library != nullptr)
            break;
    }
    return State.library != nullptr && ResolveAll();
}

bool IsAvailable()
{
    if (State.libraryState == -1)
        State.libraryState = LoadMpvLibrary() ? 1 : 0;
    return State.libraryState == 1;
}

bool IsActive()
{
    return State.player != nullptr;
}

bool Init(std::int64_t window)
{
    if (State.player != nullptr)
        return true;
    if (!IsAvailable())
        return false;
    State.player = State.api.create();
    if (State.player == nullptr)
        return false;
    if (!SetOptions(window) || State.api.initialize(State.player) < 0) {
        State.api.destroy(State.player);
        State.player = nullptr;
        return false;
    }
    ObserveProperties();
    State.running = true;
    State.eventThread = std::thread(EventThread);
    return true;
}

void Shutdown()
{
    if (State.player == nullptr)
        return;
    State.running = false;
    if (State.eventThread.joinable())
        State.eventThread.join();
    State.api.terminateDestroy(State.player);
    State.player = nullptr;
    ResetMirror();
}

bool LoadFile(const std::wstring& path)
{
    if (State.player == nullptr)
        return false;
    State.endOfFile = false;
    State.idle = false;
    State.sizeTaken = false;
    State.pictureReady = false;
    State.fileLoaded = false;
    ForgetSoundLoss(true);
    StartFresh();
    const std::string target = WideToUtf8(path);
    return Command({"loadfile", target.c_str()}) == 0;
}

bool LoadUrl(const std::wstring& url)
{
    return LoadFile(url);
}

// While the sound is lost the video waits for it: Pause keeps it waiting once the sound is back,
// and Play, as for audio files, says why nothing plays and has it play on then.
void Pause()
{
    if (State.player == nullptr)
        return;
    {
        std::lock_guard guard(State.soundLock);
        if (State.soundLost) {
            State.resumeWhenBack = false;
            return;
        }
    }
    SetFlag("pause", true);
}

void Resume()
{
    if (State.player == nullptr)
        return;
    bool lost = false;
    {
        std::lock_guard guard(State.soundLock);
        lost = State.soundLost;
        if (lost)
            State.resumeWhenBack = true;
    }
    if (lost) {
        SpeakSoundLost();
        return;
    }
    SetFlag("pause", false);
}

void TogglePause()
{
    if (State.player == nullptr)
        return;
    if (State.soundLost)
        Resume();
    else
        SetFlag("pause", !State.paused);
}

void SeekRelative(double seconds)
{
    if (State.player != nullptr)
        Command({"seek", Fixed1(seconds).c_str(), "relative"});
}

void SeekAbsolute(double seconds)
{
    if (State.player != nullptr)
        Command({"seek", Fixed1(seconds).c_str(), "absolute"});
}

void SetMute(bool muted)
{
    if (State.player != nullptr)
        SetFlag("mute", muted);
}

// libmpv refuses a volume above its maximum, 130 unless raised first.
void SetVolume(float level)
{
    if (State.player == nullptr)
        return;
    const double volume = static_cast<double>(level) * 100;
    if (volume > DefaultVolumeMax)
        SetDouble("volume-max", volume);
    SetDouble("volume", volume);
}

void Stop()
{
    if (State.player == nullptr)
        return;
    State.fileLoaded = false;
    ForgetSoundLoss(false);
    Command({"stop"});
    State.timePosition = 0;
    State.duration = 0;
    State.idle = true;
}

double GetPosition()
{
    return State.timePosition;
}

double GetDuration()
{
    return State.duration;
}

bool IsPaused()
{
    return State.player != nullptr && State.paused && !State.idle;
}

bool IsPlaying()
{
    return State.player != nullptr && !State.paused && !State.idle;
}

bool IsSoundLost()
{
    return State.player != nullptr && State.soundLost;
}

// libmpv finds a key of the item's metadata without regard to case.
std::string GetTag(const char* key)
{
    if (State.player == nullptr)
        return {};
    return Utf8WithoutControlCharacters(GetString(std::string("metadata/by-key/") + key).value_or(""));
}

std::optional<VideoSoundFormat> GetSoundFormat()
{
    if (State.player == nullptr)
        return std::nullopt;
    const auto rate = GetInt("audio-params/samplerate");
    const auto channels = GetInt("audio-params/channel-count");
    if (!rate || !channels || *rate <= 0 || *channels <= 0)
        return std::nullopt;
    VideoSoundFormat format;
    format.rate = static_cast<int>(*rate);
    format.channels = static_cast<int>(*channels);
    const std::string samples = GetString("audio-params/format").value_or("");
    format.bits = samples.starts_with("u8") ? 8 : samples.starts_with("s16") ? 16 : 32;
    double bitrate = 0;
    if (State.api.getProperty(State.player, "audio-bitrate", MPV_FORMAT_DOUBLE, &bitrate) >= 0 && bitrate > 0)
        format.bitrateKbps = static_cast<int>(bitrate / 1000);
    return format;
}

std::optional<VideoSize> TakeNewVideoSize()
{
    if (State.player == nullptr || State.sizeTaken || !State.pictureReady)
        return std::nullopt;
    const auto width = GetInt("dwidth");
    const auto height = GetInt("dheight");
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    State.sizeTaken = true;
    return VideoSize{static_cast<int>(*width), static_cast<int>(*height)};
}

std::wstring GetMediaTitle()
{
    if (State.player == nullptr)
        return {};
    return WithoutControlCharacters(Utf8ToWide(GetString("media-title").value_or("")));
}

void CycleSubtitle()
{
    if (State.player == nullptr)
        return;
    Command({"cycle", "sub"});
    if (const auto name = CurrentTrackName("sub"))
        SpeakWith("Subtitle: ", *name);
    else
        SpeakWide(Translate("Subtitles off"), true);
}

bool LoadSubtitle(const std::wstring& path)
{
    if (State.player == nullptr)
        return false;
    const std::string file = WideToUtf8(path);
    const bool loaded = Command({"sub-add", file.c_str()}) == 0;
    SpeakWide(Translate(loaded ? "Subtitle loaded" : "Failed to load subtitle"), true);
    return loaded;
}

void SelectSubtitle(int track)
{
    if (State.player == nullptr)
        return;
    if (track <= 0) {
        State.api.setPropertyString(State.player, "sid", "no");
        SpeakWide(Translate("Subtitles off"), true);
        return;
    }
    const std::int64_t count = GetInt("track-list/count").value_or(0);
    for (std::int64_t j = 0, seen = 0; j < count; ++j) {
        if (GetString("track-list/" + Integer(j) + "/type") != "sub" || ++seen < track)
            continue;
        if (const auto id = GetInt("track-list/" + Integer(j) + "/id"))
            State.api.setPropertyString(State.player, "sid", Integer(*id).c_str());
        return;
    }
}

void CycleAudioTrack()
{
    if (State.player == nullptr)
        return;
    Command({"cycle", "audio"});
    if (const auto name = CurrentTrackName("audio"))
        SpeakWith("Audio: ", *name);
    else
        SpeakWide(Translate("Audio off"), true);
}

void CycleAspect()
{
    if (State.player == nullptr)
        return;
    State.aspectIndex = (State.aspectIndex + 1) % static_cast<int>(AspectPresets.size());
    const AspectPreset& preset = AspectPresets[static_cast<size_t>(State.aspectIndex)];
    State.api.setPropertyString(State.player, "video-aspect-override", preset.value);
    SpeakWith("Aspect: ", preset.name);
}

// libmpv writes into its screenshot folder, or the working folder when none is set; the answer
// names the folder, or says that nothing was written.
void TakeScreenshot()
{
    if (State.player == nullptr)
        return;
    if (Command({"screenshot"}) < 0) {
        SpeakWide(Translate("Screenshot failed"), true);
        return;
    }
    std::string folder = GetString("screenshot-directory").value_or("");
    std::error_code error;
    if (folder.empty())
        folder = std::filesystem::current_path(error).string();
    SpeakWith("Screenshot saved", ": " + folder);
}

} // namespace VideoPlayer
