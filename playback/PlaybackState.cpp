#include "playback/PlaybackState.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SettingsStore.h"
#include "platform/system/NumberText.h"
#include "platform/system/PathLimit.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/TempoProcessor.h"
#include "playback/Transport.h"

#include <algorithm>

namespace {

constexpr size_t MaxPositionText = 31;
// The audio library reports an item's end while up to half a second of it is still to be heard,
// and a position this close to the end leaves nothing worth resuming.
constexpr double FinishedWithinSeconds = 1;
constexpr size_t TrackKeyPrefixLength = 5; // "Track"

bool CurrentTrackInPlaylist()
{
    return CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size();
}

void WriteRememberedPlaylist()
{
    WriteSettingInt(L"State", L"TrackCount", static_cast<int>(Playlist.size()));
    for (size_t n = 0; n < Playlist.size(); ++n)
        WriteSettingText(L"Playlist", L"Track" + FormatInt(static_cast<long long>(n)), Playlist[n]);
    WriteSettingInt(L"State", L"CurrentTrack", CurrentTrackIndex);
    if (CurrentTrackInPlaylist()) {
        WriteSettingText(L"State", L"LastFile", Playlist[static_cast<size_t>(CurrentTrackIndex)]);
        WriteSettingText(L"State", L"LastPosition", FormatFixed(GetPlaybackPosition(), 2));
    } else {
        WriteSettingText(L"State", L"LastFile", L"");
        WriteSettingText(L"State", L"LastPosition", L"0");
    }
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
