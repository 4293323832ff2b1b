#include "playback/PlaybackState.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SettingsStore.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/system/NumberText.h"
#include "platform/system/PathLimit.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/TempoProcessor.h"
#include "playback/Transport.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

constexpr size_t MaxPositionText = 31;
// The audio library reports an item's end while up to half a second of it is still to be heard,
// and a position this close to the end leaves nothing worth resuming.
constexpr double FinishedWithinSeconds = 1;
constexpr size_t TrackKeyPrefixLength = 5; // "Track"
// The saved playlist takes at most half of the largest settings file that is read, so the rest
// of the settings always fit beside it: 100,000 entries of 300 characters are kept whole.
constexpr size_t SavedPlaylistBytes = LargestSettingsFileBytes / 2;

bool CurrentTrackInPlaylist()
{
    return CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size();
}

// At most what a value takes in the settings file: its UTF-8 bytes, with a backslash, CR, LF or
// tab written as two, as is a blank at either end.
size_t StoredValueBytes(std::wstring_view text)
{
    size_t bytes = 2;
    for (const wchar_t c : text) {
        const bool escaped = c == L'\\' || c == L'\r' || c == L'\n' || c == L'\t';
        bytes += c < 0x80 ? (escaped ? 2 : 1) : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return bytes;
}

// The entries [first, end) of Playlist that are saved.
struct SavedRange {
    size_t first = 0;
    size_t end = 0;
};

// The whole list when it fits in SavedPlaylistBytes; else the current item and those after it
// as far as the room goes, then those before it with the room left.
SavedRange RangeToSave(size_t current)
{
    // "Track<n>=" and the line's end.
    const size_t lineBytes =
        TrackKeyPrefixLength + FormatInt(static_cast<long long>(Playlist.size())).size() + 2;
    size_t room = SavedPlaylistBytes;
    const auto fits = [&](size_t index) {
        const size_t bytes = lineBytes + StoredValueBytes(Playlist[index]);
        if (bytes > room)
            return false;
        room -= bytes;
        return true;
    };
    SavedRange range{current, current};
    while (range.end < Playlist.size() && fits(range.end))
        ++range.end;
    while (range.first > 0 && fits(range.first - 1))
        --range.first;
    return range;
}

// Said as the program ends, when the playlist was too long to be saved whole.
void SayEntriesLeftOut(size_t saved)
{
    const int count = static_cast<int>(std::min<size_t>(Playlist.size(), INT_MAX));
    SpeakLastWords(CountedText("The playlist is too long to be saved whole: %d of its %d items were "
                               "saved, around the current one.",
        static_cast<int>(saved), count));
}

void WriteRememberedPlaylist()
{
    const size_t current = CurrentTrackInPlaylist() ? static_cast<size_t>(CurrentTrackIndex) : 0;
    const SavedRange range = RangeToSave(current);
    const size_t saved = range.end - range.first;
    WriteSettingInt(L"State", L"TrackCount", static_cast<int>(saved));
    for (size_t n = range.first; n < range.end; ++n)
        WriteSettingText(L"Playlist", L"Track" + FormatInt(static_cast<long long>(n - range.first)),
            Playlist[n]);
    WriteSettingInt(L"State", L"CurrentTrack",
        CurrentTrackInPlaylist() ? static_cast<int>(current - range.first) : CurrentTrackIndex);
    if (CurrentTrackInPlaylist()) {
        WriteSettingText(L"State", L"LastFile", Playlist[static_cast<size_t>(CurrentTrackIndex)]);
        WriteSettingText(L"State", L"LastPosition", FormatFixed(GetPlaybackPosition(), 2));
    } else {
        WriteSettingText(L"State", L"LastFile", L"");
        WriteSettingText(L"State", L"LastPosition", L"0");
    }
    if (saved < Playlist.size())
        SayEntriesLeftOut(saved);
}

// The processor of the open item when resume positions apply to it: remembering is on, it has
// a working stream and it lasts at least RememberPosMinutes.
TempoProcessor* LongItemProcessor()
{
    if (RememberPosMinutes <= 0 || PlaybackStream == 0)
        return nullptr;
    TempoProcessor* processor = CurrentTempoProcessor();
    if (processor == nullptr || !processor->IsActive())
        return nullptr;
    return processor->GetLengthSeconds() >= RememberPosMinutes * 60.0 ? processor : nullptr;
}

bool IsFinishedAt(double position, double length)
{
    return position >= length - FinishedWithinSeconds;
}

// The non-empty entries Track0 .. Track<trackCount - 1>, in index order. Only keys present in
// [Playlist] are looked up, so a damaged TrackCount (up to 2147483647) costs nothing: the digits
// after a key's first five letters give the index it may stand for ("Track12" gives 12), and the
// entry is then read under the program's own name for that index.
std::vector<std::wstring> ReadSavedEntries(int trackCount)
{
    std::vector<int> indexes;
    for (const std::wstring& key : ReadSettingKeyNames(L"Playlist")) {
        const std::wstring_view digits = std::wstring_view(key).substr(std::min(key.size(), TrackKeyPrefixLength));
        const int index = ReadLeadingInt(digits);
        if (index >= 0 && index < trackCount)
            indexes.push_back(index);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<std::wstring> entries;
    for (const int index : indexes) {
        std::wstring entry = ReadSettingText(L"Playlist", L"Track" + FormatInt(index), L"", MaxPathLength);
        if (!entry.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

// The saved list, or the last file alone when no list was saved; the item to open goes to
// CurrentTrackIndex. False when there is nothing to restore.
bool RestoreSavedPlaylist()
{
    const int trackCount = ReadSettingInt(L"State", L"TrackCount", 0);
    int currentTrack = ReadSettingInt(L"State", L"CurrentTrack", 0);
    Playlist = ReadSavedEntries(trackCount);
    if (!Playlist.empty()) {
        if (currentTrack < 0 || static_cast<size_t>(currentTrack) >= Playlist.size())
            currentTrack = 0;
        CurrentTrackIndex = currentTrack;
        return true;
    }
    std::wstring lastFile = ReadSettingText(L"State", L"LastFile", L"", MaxPathLength);
    if (lastFile.empty())
        return false;
    Playlist.assign(1, std::move(lastFile));
    CurrentTrackIndex = 0;
    return true;
}

} // namespace

void LoadPlaylistState()
{
    if (!RememberState || !RestoreSavedPlaylist())
        return;
    const float position = ReadDecimal(ReadSettingText(L"State", L"LastPosition", L"0", MaxPositionText));
    // A stream with a length goes to the position once it has connected.
    const auto seek = [position](bool opened) {
        if (opened && !IsLiveStream && position > 0)
            SeekTo(position);
    };
    if (OpenMediaFile(Playlist[static_cast<size_t>(CurrentTrackIndex)], seek) && !IsUrlOpenPending())
        seek(true);
}

void SavePlaylistState()
{
    SettingsWriteBatch batch;
    EraseSettingsSection(L"Playlist");
    if (RememberState) {
        WriteRememberedPlaylist();
        return;
    }
    WriteSettingText(L"State", L"LastFile", L"");
    WriteSettingText(L"State", L"LastPosition", L"0");
    WriteSettingInt(L"State", L"TrackCount", 0);
    WriteSettingInt(L"State", L"CurrentTrack", 0);
}

double SavedResumePosition(const std::wstring& path)
{
    TempoProcessor* processor = LongItemProcessor();
    if (processor == nullptr)
        return 0;
    const double stored = DbGetFilePosition(path);
    return stored > 0 && !IsFinishedAt(stored, processor->GetLengthSeconds()) ? stored : 0;
}

void SaveResumePosition(const std::wstring& path)
{
    TempoProcessor* processor = LongItemProcessor();
    if (processor == nullptr)
        return;
    const double position = processor->GetPositionSeconds();
    if (IsFinishedAt(position, processor->GetLengthSeconds()))
        DbDeleteFilePosition(path);
    else
        DbSaveFilePosition(path, position);
}

void ForgetResumePosition(const std::wstring& path)
{
    if (LongItemProcessor() != nullptr)
        DbDeleteFilePosition(path);
}
