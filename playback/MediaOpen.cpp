#include "playback/MediaOpen.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <optional>
#include <utility>

#include <sys/stat.h>

#include "core/AppSettings.h"
#include "core/NetworkFailureText.h"
#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "playback/Chapters.h"
#include "playback/PlaybackState.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/TagLookup.h"
#include "playback/TempoProcessor.h"
#include "playback/UrlConnect.h"
#include "playback/VideoPlayer.h"

int MediaKind = MediaKindNone;
std::uint32_t SourceStream = 0;
std::uint32_t PlaybackStream = 0;
std::uint32_t InfoChannel = 0;
std::uint32_t EndSyncHandle = 0;
std::uint32_t MetaSyncHandle = 0;
float SourceSampleRate = 44100;
int BitrateAtOpen = 0;
bool IsLiveStream = false;
bool IsOpening = false;

namespace {

constexpr std::array<const wchar_t*, 15> VideoFileExtensions = {L".mkv", L".avi", L".mov", L".webm", L".flv",
    L".ts", L".m2ts", L".vob", L".ogv", L".3gp", L".mpg", L".mpeg", L".m4v", L".divx", L".rmvb"};
// Containers that hold a film or sound alone (an album track with its cover): what the file holds
// decides whether it is a video.
constexpr std::array<const wchar_t*, 3> FilmOrSoundExtensions = {L".mp4", L".m4v", L".wmv"};
constexpr std::array<const wchar_t*, 4> MidiExtensions = {L".mid", L".midi", L".kar", L".rmi"};

constexpr const wchar_t* VideoSiteDomain = L"youtube.com";
constexpr const wchar_t* VideoShortLinkDomain = L"youtu.be";
constexpr const wchar_t* LibmpvDownloadPage = L"https://mpv.io/installation/";

constexpr std::uint32_t FileFlags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
constexpr std::uint32_t MidiFlags = FileFlags | BASS_MIDI_SINCINTER;
constexpr std::size_t UrlShownLength = 100;
constexpr std::uint64_t UnknownLength = static_cast<std::uint64_t>(-1);

// IsOpening for the whole of one open, cleared on every way out.
class OpeningScope {
public:
    OpeningScope() { IsOpening = true; }
    ~OpeningScope() { IsOpening = false; }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;
};

// The URL whose connection is being made, or the local file being opened, and what its caller
// does once it ends.
struct PendingUrl {
    int serial = 0;
    std::wstring url;
    UrlOpenDone done;
    bool file = false;
    bool midiFonts = false; // a MIDI stream that takes the chosen SoundFont
};
std::optional<PendingUrl> Pending;
// Counts every open begun and every cancel, so an open that ends after a box can tell whether a
// newer one came meanwhile.
unsigned OpenGeneration = 0;

// The last failed open: why, as its box says, and the box itself while it was held back.
std::wstring FailureReason;
std::wstring HeldBackBox;
// The file that last opened, with its size then, to tell a file cut short from a whole one.
std::wstring OpenedPath;
std::int64_t OpenedSize = -1;

std::wstring Lowered(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

bool HasExtensionIn(const std::wstring& path, const auto& extensions)
{
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    const std::wstring extension = Lowered(path.substr(dot));
    return std::any_of(extensions.begin(), extensions.end(), [&](const wchar_t* e) { return extension == e; });
}

bool StartsWithLowered(const std::wstring& text, const wchar_t* prefix)
{
    const std::wstring wanted = prefix;
    return text.size() >= wanted.size() && Lowered(text.substr(0, wanted.size())) == wanted;
}

bool IsVideoSiteLink(const std::wstring& url)
{
    const std::wstring site = VideoSiteDomain;
    return url.find(site + L"/watch") != std::wstring::npos ||
        url.find(std::wstring(VideoShortLinkDomain) + L"/") != std::wstring::npos ||
        url.find(site + L"/playlist") != std::wstring::npos;
}

std::wstring FileErrorText(int code)
{
    switch (code) {
    case BASS_ERROR_MEM: return Translate("Out of memory.");
    case BASS_ERROR_FILEOPEN: return Translate("Could not open the file.");
    case BASS_ERROR_FORMAT: return Translate("Unsupported sample format.");
    case BASS_ERROR_NO3D: return Translate("3D sound is not available.");
    case BASS_ERROR_FILEFORM: return Translate("Unsupported file format.");
    case BASS_ERROR_CODEC: return Translate("Required codec is not available.");
    case BASS_ERROR_FILEEMPTY: return Translate("The file is empty.");
    case BASS_ERROR_TIMEOUT: return Translate("The file could not be read within a few seconds.");
    default: return Translate("Unknown error.");
    }
}

std::wstring UrlErrorText(int code)
{
    if (std::wstring reason = NetworkFailureText(UrlOpenFailure(code)); !reason.empty())
        return reason;
    switch (code) {
    case BASS_ERROR_FILEOPEN: return Translate("Could not connect to URL.");
    case BASS_ERROR_FORMAT: return Translate("Unsupported sample format.");
    case BASS_ERROR_SSL: return Translate("SSL/HTTPS not supported.");
    case BASS_ERROR_FILEFORM: return Translate("Unsupported stream format. FFmpeg cannot decode this stream.");
    case BASS_ERROR_CODEC: return Translate("Required codec is not available.");
    default: return Translate("Could not open stream.");
    }
}

void NoteFailure(std::wstring reason, std::wstring heldBack = {})
{
    FailureReason = std::move(reason);
    HeldBackBox = std::move(heldBack);
}

// With several items the player moves on to the next one without a word; the box is kept for
// the caller to show when the listener asked for the item.
void ShowFileBox(const std::wstring& text, const std::wstring& reason)
{
    if (Playlist.size() > 1) {
        NoteFailure(reason, text);
        return;
    }
    NoteFailure(reason);
    ShowProgramMessageBox(text, MessageBoxIcon::Error);
}

// A MIDI file fails for want of a codec only when FluidSynth, loaded at the first one, is missing.
std::wstring FileErrorText(const std::wstring& path, int code)
{
    if (code == BASS_ERROR_CODEC && HasExtensionIn(path, MidiExtensions))
        return Translate("MIDI files cannot be played because FluidSynth (libfluidsynth.so.3) is missing.");
    return FileErrorText(code);
}

void ShowFileError(const std::wstring& path, int code)
{
    const std::wstring reason = FileErrorText(path, code);
    ShowFileBox(Translate("Cannot play file:") + L"\n" + GetFileNamePart(path) + L"\n\n" + reason, reason);
}

void ShowUrlError(const std::wstring& url, int code)
{
    const std::wstring shown = url.size() > UrlShownLength ? url.substr(0, UrlShownLength) + L"..." : url;
    NoteFailure(UrlErrorText(code));
    ShowProgramMessageBox(Translate("Cannot play URL:") + L"\n" + shown + L"\n\n" + Translate("Error: ") +
            FailureReason + L" (" + Translate("code ") + std::to_wstring(code) + L")",
        MessageBoxIcon::Error);
}

void ShowVideoHint(const std::wstring& path)
{
    NoteFailure(Translate("Larkspindle needs libmpv to play video files."));
    ShowProgramMessageBox(Translate("Cannot play video file:") + L"\n" + GetFileNamePart(path) + L"\n\n" +
            Translate("Larkspindle needs libmpv to play video files.") + L"\n\n" +
            Translate("Install the libmpv2 package, or download libmpv (libmpv.so.2) from:") + L"\n" +
            LibmpvDownloadPage + L"\n\n" + Translate("Then place libmpv.so.2 in the lib folder of Larkspindle."),
        MessageBoxIcon::Information);
}

// Without a SoundFont a MIDI file plays in silence: the listener is told why.
void PrepareMidiFont()
{
    if (!RefreshSoundFont())
        SpeakWide(Translate("No SoundFont found: choose one in Options, on the MIDI page, to hear MIDI files"),
            false);
}

// What the open of a local file needs of the window's state, copied before the worker starts.
struct FileOpenRequest {
    std::wstring path;
    bool probeVideo = false; // a container that may hold a film or sound alone
    bool midiFonts = false;
};

// Every kind of tag a file stream answers, read on the worker: the window then finds them kept
// by the stream, rather than reading the file (a cover of megabytes on a slow mount) itself.
constexpr std::array<std::uint32_t, 8> FileTagKinds = {BASS_TAG_ID3, BASS_TAG_ID3V2, BASS_TAG_OGG, BASS_TAG_APE,
    BASS_TAG_MP4, BASS_TAG_WMA, BASS_TAG_MF, BASS_TAG_RIFF_INFO};

// -1 when the file cannot be reached.
std::int64_t FileSize(const std::wstring& path)
{
    struct stat info {};
    return stat(WideToUtf8(path).c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// On the worker: a film for the video player, or the file's stream with its tags read.
UrlConnectResult OpenFileOnWorker(const FileOpenRequest& request)
{
    const wchar_t* path = request.path.c_str();
    if (request.probeVideo) {
        if (BASS_FileHasVideo(path, BASS_UNICODE))
            return {0, BASS_OK, true};
        // A file that stopped answering would only stall the stream's open as well.
        if (BASS_ErrorGetCode() == BASS_ERROR_TIMEOUT)
            return {0, BASS_ERROR_TIMEOUT};
    }
    UrlConnectResult result;
    result.stream = request.midiFonts ? BASS_MIDI_StreamCreateFile(false, path, 0, 0, MidiFlags, 0)
                                      : BASS_StreamCreateFile(false, path, 0, 0, FileFlags);
    if (result.stream == 0) {
        result.error = BASS_ErrorGetCode();
        return result;
    }
    for (const std::uint32_t kind : FileTagKinds)
        BASS_ChannelGetTags(result.stream, kind);
    result.size = FileSize(request.path);
    return result;
}

// Schemes are case-insensitive, but FFmpeg knows its protocols by their lower-case names only.
std::string UrlForLibrary(const std::wstring& url)
{
    const std::size_t colon = url.find(L':');
    return WideToUtf8(Lowered(url.substr(0, colon)) + url.substr(colon));
}

void ReadStreamFacts()
{
    BASS_CHANNELINFO info{};
    if (BASS_ChannelGetInfo(SourceStream, &info))
        SourceSampleRate = static_cast<float>(info.freq);
    InfoChannel = SourceStream;
    float bitrate = 0;
    BitrateAtOpen = BASS_ChannelGetAttribute(SourceStream, BASS_ATTRIB_BITRATE, &bitrate) ? static_cast<int>(bitrate) : 0;
}

// A fresh processor of the kind over SourceStream; the tempo is left alone for live streams.
std::uint32_t CreateProcessorStream(int kind, bool withTempo)
{
    SetTempoProcessorKind(kind);
    DestroyTempoProcessor();
    TempoProcessor* processor = CurrentTempoProcessor();
    if (!processor)
        return 0;
    if (withTempo)
        processor->SetTempo(PlaybackTempo);
    processor->SetPitch(PlaybackPitch);
    return processor->CreateStream(SourceStream, SourceSampleRate);
}

// A kind-0 processor frees the decode stream with its own, so the opener lets go of it.
void ForgetOwnedSource()
{
    TempoProcessor* processor = CurrentTempoProcessor();
    if (processor && processor->GetKind() == TempoKindSoundTouch)
        SourceStream = 0;
}

void FreeSourceStream()
{
    BASS_StreamFree(SourceStream);
    SourceStream = 0;
    InfoChannel = 0;
}

void ApplyRate()
{
    const float rate = PlaybackRate;
    if (rate != 1.0f)
        BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_FREQ, rate * SourceSampleRate);
}

void ReadChapters()
{
    ChapterList.clear();
    const std::uint32_t tagChannel = SourceStream != 0 ? SourceStream : PlaybackStream;
    ReadVorbisChapters(tagChannel);
    if (ChapterList.empty())
        ReadId3Chapters(tagChannel);
}

void LeaveVideoMode()
{
    if (MediaKind == MediaKindVideo)
        VideoPlayer::Stop();
    MediaKind = MediaKindAudio;
    VideoShown = false;
    ShowVideoHost(false);
}

// The open ended, with the new item playing or failed: either way what played before is closed,
// so the title and the status bar no longer name it (also while a box says why the item failed).
void ShowWhatIsOpen()
{
    IsOpening = false;
    RefreshWindowTitle();
    RefreshStatusBar();
}

// Whatever was open closes, and the item that played is gone from the title while the new one
// opens on its worker.
void BeginPendingOpen()
{
    CloseAudioStreams();
    RefreshWindowTitle();
    IsOpening = true;
    ++OpenGeneration;
}

// By its extension; in the containers that also hold sound alone, by a moving picture inside.
bool HoldsVideo(const std::wstring& path)
{
    if (HasExtensionIn(path, FilmOrSoundExtensions))
        return BASS_FileHasVideo(path.c_str(), BASS_UNICODE);
    return HasExtensionIn(path, VideoFileExtensions);
}

// What is spoken when the video player gives up on the item it took.
const char* VideoLoadFailure = "Failed to load video";

bool OpenVideo(bool (*load)(const std::wstring&), const std::wstring& target, const char* failure)
{
    CloseAudioStreams();
    OpeningScope opening;
    ++OpenGeneration;
    DestroyTempoProcessor();
    if (!VideoPlayer::IsActive() && !VideoPlayer::Init(VideoHostWindowId())) {
        NoteFailure(Translate("Failed to initialize video engine"));
        SpeakWide(FailureReason, true);
        return false;
    }
    ShowVideoHost(true);
    VideoLoadFailure = failure;
    if (!load(target)) {
        NoteFailure(Translate(failure));
        SpeakWide(FailureReason, true);
        return false;
    }
    VideoPlayer::SetVolume(PlaybackVolume);
    VideoPlayer::SetMute(Muted);
    MediaKind = MediaKindVideo;
    VideoShown = true;
    IsLiveStream = false;
    ChapterList.clear();
    ShowWhatIsOpen();
    return true;
}

// The steps of a URL open once its connection ended: the tempo stream, effects and playback, or
// the error box. True when the stream now plays.
bool PlayConnectedStream(const std::wstring& url, const UrlConnectResult& connected)
{
    if (connected.stream == 0) {
        ShowWhatIsOpen();
        ShowUrlError(url, connected.error);
        return false;
    }
    SourceStream = connected.stream;
    ReadStreamFacts();
    MetaSyncHandle = BASS_ChannelSetSync(SourceStream, BASS_SYNC_META, 0, OnMetaSync, nullptr);
    // The title the station sent while it connected raised no sync; it is in the history too.
    DbAddSongHistory(Utf8ToWide(GetStreamTitle(SourceStream)));
    const std::uint64_t length = BASS_ChannelGetLength(SourceStream, BASS_POS_BYTE);
    IsLiveStream = length == 0 || length == UnknownLength;
    PlaybackStream = CreateProcessorStream(TempoKindSoundTouch, !IsLiveStream);
    if (PlaybackStream == 0) {
        const bool noProcessor = CurrentTempoProcessor() == nullptr;
        FreeSourceStream();
        MetaSyncHandle = 0;
        ShowWhatIsOpen();
        NoteFailure(Translate(noProcessor ? "Failed to create tempo processor." : "Failed to create tempo stream for URL."));
        ShowProgramMessageBox(FailureReason, MessageBoxIcon::Error);
        return false;
    }
    ForgetOwnedSource();
    if (!IsLiveStream)
        ApplyRate();
    BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_BUFFER, 1);
    ApplyChannelEffects();
    EndSyncHandle = BASS_ChannelSetSync(PlaybackStream, BASS_SYNC_END, 0, OnEndSync, nullptr);
    BASS_ChannelSetSync(PlaybackStream, BASS_SYNC_DEV_FAIL, 0, OnDeviceFailSync, nullptr);
    BASS_ChannelPlay(PlaybackStream, false);
    ChapterList.clear();
    LeaveVideoMode();
    ShowWhatIsOpen();
    return true;
}

// The steps of a local file's open once the worker has ended: the video player, the tempo
// stream, effects and playback, or the error box. True when something now plays.
bool PlayOpenedFile(const std::wstring& path, const UrlConnectResult& opened, bool midiFonts)
{
    if (opened.video) {
        ShowWhatIsOpen();
        if (!VideoPlayer::IsAvailable()) {
            ShowVideoHint(path);
            return false;
        }
        // The film is how this open ends, not a newer open that supersedes it.
        const unsigned generation = OpenGeneration;
        const bool shown = OpenVideoFile(path);
        OpenGeneration = generation;
        return shown;
    }
    if (opened.stream == 0) {
        ShowWhatIsOpen();
        ShowFileError(path, opened.error);
        return false;
    }
    SourceStream = opened.stream;
    if (midiFonts && SoundFontHandle != 0) {
        const BASS_MIDI_FONT font{SoundFontHandle, -1, 0};
        BASS_MIDI_StreamSetFonts(SourceStream, &font, 1);
    }
    ReadStreamFacts();
    PlaybackStream = CreateProcessorStream(TempoAlgorithm, true);
    if (PlaybackStream == 0 && TempoAlgorithm != TempoKindSoundTouch)
        PlaybackStream = CreateProcessorStream(TempoKindSoundTouch, true);
    if (PlaybackStream == 0) {
        FreeSourceStream();
        ShowWhatIsOpen();
        const std::wstring reason = Translate("Failed to create tempo stream.");
        ShowFileBox(reason, reason);
        return false;
    }
    ForgetOwnedSource();
    ApplyRate();
    ApplyChannelEffects();
    EndSyncHandle = BASS_ChannelSetSync(PlaybackStream, BASS_SYNC_END, 0, OnEndSync, nullptr);
    BASS_ChannelSetSync(PlaybackStream, BASS_SYNC_DEV_FAIL, 0, OnDeviceFailSync, nullptr);
    const double resume = SavedResumePosition(path);
    TempoProcessor* processor = CurrentTempoProcessor();
    if (resume > 0 && processor != nullptr)
        processor->SeekSeconds(resume);
    BASS_ChannelPlay(PlaybackStream, false);
    ReadChapters();
    LeaveVideoMode();
    OpenedPath = path;
    OpenedSize = opened.size;
    ShowWhatIsOpen();
    return true;
}

// Ends the pending open with that serial, whose worker has ended: whether something now plays;
// nothing when it is no longer the pending one (its stream is freed).
std::optional<bool> FinishPendingOpen(int serial)
{
    const std::optional<UrlConnectResult> result = TakeUrlConnectResult(serial);
    if (!result || !Pending || Pending->serial != serial)
        return std::nullopt;
    const PendingUrl opened = std::move(*Pending);
    Pending.reset();
    return opened.file ? PlayOpenedFile(opened.url, *result, opened.midiFonts) : PlayConnectedStream(opened.url, *result);
}

} // namespace

bool IsVideoFile(const std::wstring& path)
{
    // What the file is first: libmpv is loaded only once a video asks for it.
    return HoldsVideo(path) && VideoPlayer::IsAvailable();
}

void CloseAudioStreams()
{
    if (Pending)
        CancelUrlOpen();
    if (PlaybackStream != 0) {
        if (EndSyncHandle != 0)
            BASS_ChannelRemoveSync(PlaybackStream, EndSyncHandle);
        // Stopped first: effects taken off a stream that plays fade out one by one.
        BASS_ChannelStop(PlaybackStream);
        RemoveChannelEffects();
        BASS_StreamFree(PlaybackStream);
        PlaybackStream = 0;
    }
    EndSyncHandle = 0;
    if (SourceStream != 0) {
        if (MetaSyncHandle != 0)
            BASS_ChannelRemoveSync(SourceStream, MetaSyncHandle);
        BASS_StreamFree(SourceStream);
        SourceStream = 0;
    }
    MetaSyncHandle = 0;
    InfoChannel = 0;
    OpenedPath.clear();
}

bool OpenMediaFile(const std::wstring& path, UrlOpenDone done)
{
    if (IsNetworkUrl(path))
        return OpenMediaUrl(path, std::move(done));
    // A film without libmpv gets the hint, whatever its container; a song in one plays. What a
    // container of either kind holds is read on the worker.
    const bool probeVideo = HasExtensionIn(path, FilmOrSoundExtensions);
    if (!probeVideo && HasExtensionIn(path, VideoFileExtensions)) {
        if (VideoPlayer::IsAvailable())
            return OpenVideoFile(path);
        ShowVideoHint(path);
        return false;
    }
    BeginPendingOpen();
    IsLiveStream = false;
    const bool midi = HasExtensionIn(path, MidiExtensions);
    if (midi)
        PrepareMidiFont();
    const FileOpenRequest request{path, probeVideo, midi && SincInterp};
    const int serial = StartFileOpen([request] { return OpenFileOnWorker(request); });
    Pending = PendingUrl{serial, path, {}, true, request.midiFonts};
    if (WindowFinishesOpens()) {
        Pending->done = std::move(done);
        return true;
    }
    // Without a window nothing hands the result back: the open ends here.
    WaitForOpenEnd(serial);
    return FinishPendingOpen(serial).value_or(false);
}

bool OpenMediaUrl(const std::wstring& url, UrlOpenDone done)
{
    if (!StartsWithLowered(url, L"http://") && !StartsWithLowered(url, L"https://")) {
        ShowProgramMessageBox(Translate("Only http:// and https:// URLs are supported."), MessageBoxIcon::Warning);
        return false;
    }
    // The address first: libmpv is loaded only once a video asks for it.
    if (IsVideoSiteLink(url) && VideoPlayer::IsAvailable())
        return OpenVideoUrl(url);
    BeginPendingOpen();
    Pending = PendingUrl{StartUrlConnect(UrlForLibrary(url)), url, std::move(done)};
    return true;
}

bool IsUrlOpenPending()
{
    return Pending.has_value();
}

void CancelUrlOpen()
{
    ++OpenGeneration;
    CancelUrlConnect();
    if (Pending) {
        Pending.reset();
        IsOpening = false;
    }
}

void FinishUrlOpen(int serial)
{
    UrlOpenDone done = Pending && Pending->serial == serial ? std::move(Pending->done) : UrlOpenDone{};
    const unsigned generation = OpenGeneration;
    const std::optional<bool> playing = FinishPendingOpen(serial);
    if (playing && done && generation == OpenGeneration)
        done(*playing);
}

void EndUrlOpens()
{
    CancelUrlOpen();
    EndUrlConnects();
}

bool OpenVideoFile(const std::wstring& path)
{
    return OpenVideo(VideoPlayer::LoadFile, path, "Failed to load video");
}

bool OpenVideoUrl(const std::wstring& url)
{
    return OpenVideo(VideoPlayer::LoadUrl, url, "Failed to load video URL");
}

void OnVideoLoadFailed()
{
    if (MediaKind != MediaKindVideo)
        return;
    SpeakWide(Translate(VideoLoadFailure), true);
    RefreshStatusBar();
}

const std::wstring& LastOpenFailureReason()
{
    return FailureReason;
}

bool OpenFailureHeldBack()
{
    return !HeldBackBox.empty();
}

void ShowHeldBackFailure()
{
    if (HeldBackBox.empty())
        return;
    const std::wstring text = std::exchange(HeldBackBox, {});
    ShowProgramMessageBox(text, MessageBoxIcon::Error);
}

bool OpenFileShrank()
{
    if (OpenedPath.empty() || PlaybackStream == 0)
        return false;
    const std::int64_t size = FileSize(OpenedPath);
    return size < 0 || size < OpenedSize;
}

double GetPlaybackPosition()
{
    if (MediaKind == MediaKindVideo)
        return VideoPlayer::GetPosition();
    if (PlaybackStream == 0)
        return 0;
    TempoProcessor* processor = CurrentTempoProcessor();
    return processor && processor->IsActive() ? processor->GetPositionSeconds() : 0;
}

bool IsVideoKind(const std::wstring& path)
{
    return HoldsVideo(path);
}
