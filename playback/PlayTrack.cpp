#include "playback/PlayTrack.h"

#include "core/AppSettings.h"
#include "core/RecentFiles.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/PlaybackState.h"
#include "playback/Playlist.h"
#include "playback/PlaylistManager.h"
#include "playback/Id3v1Tag.h"
#include "playback/TagLookup.h"
#include "playback/TempoProcessor.h"
#include "playback/TrackInfo.h"
#include "playback/Transport.h"
#include "resources/CommandIds.h"

#include <optional>
#include <random>
#include <utility>
#include <vector>

bool IsChangingTrack = false;

namespace {

constexpr int MaxOpenAttempts = 10;
constexpr double RestartThresholdSeconds = 3;
constexpr size_t SpokenFileNameBytes = 511;
// An end this far before the length is not the file's own end.
constexpr double EarlyEndSeconds = 1;

std::mt19937& ShuffleGenerator()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

std::string AnnouncementText(std::uint32_t channel)
{
    std::string streamTitle = GetStreamTitle(channel);
    if (!streamTitle.empty())
        return streamTitle;
    std::string title = GetTagValue(channel, "TITLE");
    std::string artist = GetTagValue(channel, "ARTIST");
    const char* id3v1 = BASS_ChannelGetTags(channel, BASS_TAG_ID3);
    if (title.empty() && id3v1 != nullptr) {
        title = Id3v1Text(id3v1, Id3v1Field::Title);
        if (artist.empty())
            artist = Id3v1Text(id3v1, Id3v1Field::Artist);
    }
    if (!title.empty())
        return artist.empty() ? title : artist + " - " + title;
    if (!IsPlaylistIndex(CurrentTrackIndex))
        return {};
    return CutUtf8(WideToUtf8(GetFileNamePart(Playlist[static_cast<size_t>(CurrentTrackIndex)])),
                   SpokenFileNameBytes);
}

void AnnounceCurrentTrack()
{
    const std::uint32_t channel = TagChannel();
    if (channel == 0)
        return;
    const std::string text = AnnouncementText(channel);
    if (!text.empty())
        Speak(text, true);
}

struct PlayRequest {
    int index = 0;
    bool play = true;
    ItemRequest request = ItemRequest::Automatic;
    TrackChangeDone done;
};

// Set while the end of an item moves the list on: the item is finished, so the change that leaves
// it stores no position for it.
bool LeavingFinishedItem = false;

// A track asked for while a change runs: a nested message loop during the open (a message box)
// replaced the playlist. It is played once the interrupted change has ended.
std::optional<PlayRequest> DeferredPlay;

// Superseded: a nested message loop during an open replaced the list or asked for another item.
enum class Attempt { Opened, Connecting, Failed, Superseded };

// The attempts of one track change so far.
struct Attempts {
    int tried = 0;  // of the ten
    int unsaid = 0; // failures passed over without their box
    bool play = true;
    ItemRequest request = ItemRequest::Automatic;
    TrackChangeDone done;
};

// An item being tried, and the state of the attempts then.
struct TriedItem {
    int index = 0;
    std::wstring path;
    Attempts attempts;
};

void ContinueAfterConnect(const TriedItem& item, bool opened);

bool IsStillAt(const TriedItem& item)
{
    return IsPlaylistIndex(item.index) && Playlist[static_cast<size_t>(item.index)] == item.path;
}

// The steps of a track change after its item opened.
void FinishChange(bool play)
{
    AddRecentFile(Playlist[static_cast<size_t>(CurrentTrackIndex)]);
    if (!play && PlaybackStream != 0)
        BASS_ChannelPause(PlaybackStream);
    NotifyPlaylistDialog();
    if (AnnounceTrackChanges)
        AnnounceCurrentTrack();
}

// A failed item whose box was held back: the one the listener asked for by a key gets it now, as
// a lone file's failure does; the others are passed over and counted.
void NoteFailedItem(Attempts& attempts)
{
    if (!OpenFailureHeldBack())
        return;
    if (attempts.request == ItemRequest::ByKey && attempts.tried == 0)
        ShowHeldBackFailure();
    else
        ++attempts.unsaid;
}

// Tries index and the items after it, attempts.tried of the ten being spent already. Each path
// is copied before it is opened: a nested message loop during the open may replace the playlist,
// which then ends the attempts. A stream that connects ends this call; ContinueAfterConnect
// takes the attempts up again when its connection has ended.
Attempt OpenFromIndex(int index, Attempts& attempts)
{
    for (int i = index; IsPlaylistIndex(i) && attempts.tried < MaxOpenAttempts; ++i) {
        CurrentTrackIndex = i;
        const std::vector<std::wstring> before = Playlist;
        const TriedItem item{i, Playlist[static_cast<size_t>(i)], attempts};
        const bool opened = OpenMediaFile(item.path, [item](bool connected) { ContinueAfterConnect(item, connected); });
        if (opened && IsUrlOpenPending())
            return Attempt::Connecting;
        if (opened)
            return IsStillAt(item) ? Attempt::Opened : Attempt::Superseded;
        NoteFailedItem(attempts);
        ++attempts.tried;
        if (DeferredPlay || Playlist != before)
            return Attempt::Superseded;
        if (Playlist.size() < 2)
            return Attempt::Failed;
    }
    return Attempt::Failed;
}

// Every tried item failed: passed over in silence, they would leave the listener with nothing
// playing and no word of why.
void SayWhatFailed(Attempt attempt, const Attempts& attempts)
{
    if (attempt == Attempt::Failed && attempts.unsaid > 0)
        SpeakWide(CountedText("Could not play %d items.", attempts.tried) + L" " + LastOpenFailureReason(), true);
}

// Tells the one who asked for the change how it ended, once it has.
void ReportChange(Attempt attempt, const TrackChangeDone& done)
{
    if (done && attempt != Attempt::Connecting)
        done(attempt == Attempt::Opened);
}

void ChangeTrack(const PlayRequest& request)
{
    if (!IsPlaylistIndex(request.index)) {
        ReportChange(Attempt::Failed, request.done);
        return;
    }
    IsChangingTrack = true;
    const bool leavingFinished = std::exchange(LeavingFinishedItem, false);
    if (PlaybackStream != 0 && IsPlaylistIndex(CurrentTrackIndex) && !leavingFinished)
        SaveResumePosition(Playlist[static_cast<size_t>(CurrentTrackIndex)]);
    Attempts attempts{0, 0, request.play, request.request, request.done};
    const Attempt attempt = OpenFromIndex(request.index, attempts);
    if (attempt == Attempt::Opened)
        FinishChange(request.play);
    IsChangingTrack = false;
    SayWhatFailed(attempt, attempts);
    ReportChange(attempt, request.done);
}

void RunRequestedChanges()
{
    while (std::optional<PlayRequest> request = std::exchange(DeferredPlay, std::nullopt))
        ChangeTrack(*request);
}

// The change goes on as if the open had just returned, while the item is still where it was (the
// playlist may have been edited meanwhile): one that plays is announced, one that failed has its
// held-back box shown or counted, as in OpenFromIndex, and gives way to the next.
void ContinueAfterConnect(const TriedItem& item, bool opened)
{
    if (!IsStillAt(item))
        return;
    IsChangingTrack = true;
    Attempts attempts = item.attempts;
    if (!opened)
        NoteFailedItem(attempts);
    ++attempts.tried;
    Attempt attempt = opened ? Attempt::Opened : Attempt::Failed;
    if (!opened && Playlist.size() >= 2)
        attempt = OpenFromIndex(item.index + 1, attempts);
    if (attempt == Attempt::Opened)
        FinishChange(attempts.play);
    IsChangingTrack = false;
    SayWhatFailed(attempt, attempts);
    ReportChange(attempt, attempts.done);
    RunRequestedChanges();
}

int DrawShuffledIndex()
{
    std::uniform_int_distribution<int> draw(0, static_cast<int>(Playlist.size()) - 1);
    int n = draw(ShuffleGenerator());
    while (n == CurrentTrackIndex)
        n = draw(ShuffleGenerator());
    return n;
}

} // namespace

namespace {

void RequestChange(int index, bool play, ItemRequest request, TrackChangeDone done)
{
    DeferredPlay = PlayRequest{index, play, request, std::move(done)};
    if (!IsChangingTrack)
        RunRequestedChanges();
}

// The end of an item moves on by itself; otherwise a key asked for the item.
ItemRequest NextItemRequest()
{
    return LeavingFinishedItem ? ItemRequest::Automatic : ItemRequest::ByKey;
}

// Only the decoder's end tells a file that ended early from one that ended: the file is shorter
// on disk than when it opened, or gone, and the end came well before its length.
bool EndedEarly()
{
    TempoProcessor* processor = CurrentTempoProcessor();
    if (processor == nullptr || !processor->IsActive())
        return false;
    const double length = processor->GetLengthSeconds();
    return length > 0 && processor->GetPositionSeconds() < length - EarlyEndSeconds && OpenFileShrank();
}

} // namespace

void PlayTrackAt(int index, bool play, ItemRequest request, TrackChangeDone done)
{
    RequestChange(index, play, request, std::move(done));
}

void PlayNextTrack(bool play)
{
    if (Playlist.empty() || IsChangingTrack)
        return;
    const ItemRequest request = NextItemRequest();
    if (RepeatMode == 1 && IsPlaylistIndex(CurrentTrackIndex)) {
        PlayTrackAt(CurrentTrackIndex, play, request);
        return;
    }
    if (Shuffle && Playlist.size() >= 2) {
        PlayTrackAt(DrawShuffledIndex(), play, request);
        return;
    }
    const int next = CurrentTrackIndex + 1;
    if (IsPlaylistIndex(next))
        PlayTrackAt(next, play, request);
    else if (RepeatMode == 2)
        PlayTrackAt(0, play, request);
    else
        StopPlayback();
}

void PreviousTrack()
{
    if (Playlist.empty() || IsChangingTrack)
        return;
    TempoProcessor* processor = PlaybackStream != 0 ? CurrentTempoProcessor() : nullptr;
    if (processor != nullptr && processor->IsActive() && processor->GetPositionSeconds() > RestartThresholdSeconds) {
        processor->SeekSeconds(0);
        RefreshStatusBar();
        return;
    }
    PlayTrackAt(CurrentTrackIndex - 1 > 0 ? CurrentTrackIndex - 1 : 0, true, ItemRequest::ByKey);
}

void LeaveCurrentTrack()
{
    if (PlaybackStream != 0 && IsPlaylistIndex(CurrentTrackIndex))
        SaveResumePosition(Playlist[static_cast<size_t>(CurrentTrackIndex)]);
    CurrentTrackIndex = -1;
}

void ReplacePlaylistAndPlay(std::vector<std::wstring> items, int index, bool play, TrackChangeDone done)
{
    LeaveCurrentTrack();
    Playlist = std::move(items);
    if (!Playlist.empty())
        RequestChange(index, play, ItemRequest::Automatic, std::move(done));
    else if (done)
        done(false);
}

long NextTrackParam(bool paused, std::uint32_t endedStream)
{
    return static_cast<long>(static_cast<std::uint64_t>(endedStream) << 1) | (paused ? 1 : 0);
}

void OnNextTrackCommand(long param)
{
    const auto endedStream = static_cast<std::uint32_t>(static_cast<std::uint64_t>(param) >> 1);
    if (endedStream == 0) {
        PlayNextTrack((param & 1) == 0);
        return;
    }
    if (endedStream != PlaybackStream)
        return;
    if (IsPlaylistIndex(CurrentTrackIndex)) {
        const std::wstring& path = Playlist[static_cast<size_t>(CurrentTrackIndex)];
        // A live stream ends only when its server closes the connection; what follows (the next
        // item, or silence) would not tell the listener why the station went quiet.
        if (IsLiveStream)
            SpeakWide(Translate("The station stopped sending"), true);
        else if (EndedEarly())
            SpeakWide(Translate("The file ended early or could not be read: ") + GetFileNamePart(path), true);
        ForgetResumePosition(path);
    }
    LeavingFinishedItem = true;
    PlayNextTrack(AutoAdvance || RepeatMode != 0);
    LeavingFinishedItem = false;
}

void OnEndSync(std::uint32_t, std::uint32_t channel, std::uint32_t, void*)
{
    QueueWindowMessage(WindowMessage::Command, IDM_NEXT_TRACK, NextTrackParam(false, channel));
}

void OnMetaSync(std::uint32_t, std::uint32_t channel, std::uint32_t, void*)
{
    QueueStreamTitle(GetStreamTitle(channel));
    QueueWindowMessage(WindowMessage::MetaChanged);
}
