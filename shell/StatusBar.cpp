/*
 * Fills the main window's three status fields and its title from the current playback state.
 * UpdateStatusBar picks the video player or the audio stream for the times and state fields, and
 * always shows the volume field. It then joins the non-empty fields into the bar's accessible name
 * for screen readers. StatusBarChangesByItself tells a caller whether a timer must keep refreshing
 * the bar. UpdateWindowTitle builds the caption from the product name and the current item's
 * title. All of them read shared globals such as PlaybackStream, MediaKind, IsOpening,
 * IsChangingTrack, Playlist and CurrentTrackIndex.
 */
#include "shell/StatusBar.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/AccessibleNames.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/Recording.h"
#include "playback/TagText.h"
#include "playback/TempoProcessor.h"
#include "playback/TrackInfo.h"
#include "playback/VideoPlayer.h"
#include "shell/MainWindow.h"

#include <wx/frame.h>
#include <wx/statusbr.h>

#include <array>
#include <cstdio>

namespace {

// Field 0 is 200 pixels and field 1 is 100; the -1 lets field 2 take the rest of the width.
constexpr std::array<int, 3> StatusFieldWidths = {200, 100, -1};
constexpr const wchar_t* UnknownTimes = L"--:-- / --:--";
constexpr const wchar_t* ProductName = L"Larkspindle";

void AppendItem(std::wstring& state, const std::wstring& item)
{
    // Items are joined with " | ", for example "Playing | 128 kbps | REC". The first item adds no
    // separator, so an empty state word leaves no leading bar.
    if (!state.empty())
        state += L" | ";
    state += item;
}

// A UTF-8 format of the translation table filled with one number.
std::wstring FormatNumber(const std::string& format, int number)
{
    std::array<char, 128> text{};
    // The format must hold one %d; output longer than 127 bytes is cut off by snprintf.
    std::snprintf(text.data(), text.size(), format.c_str(), number);
    return Utf8ToWide(text.data());
}

std::wstring TimesText()
{
    TempoProcessor* processor = CurrentTempoProcessor();
    // With no tempo processor, or an inactive one, the times are unknown rather than zero.
    if (processor == nullptr || !processor->IsActive())
        return UnknownTimes;
    const double length = processor->GetLengthSeconds();
    if (length <= 0)
        return UnknownTimes;
    return FormatDuration(processor->GetPositionSeconds()) + L" / " + FormatDuration(length);
}

// Stalled while buffering gives no word.
std::wstring StateWord()
{
    // A stalled stream falls to default, so the state shows only its bitrate and recording items.
    switch (BASS_ChannelIsActive(PlaybackStream)) {
    case BASS_ACTIVE_STOPPED: return Translate("Stopped");
    case BASS_ACTIVE_PLAYING: return Translate("Playing");
    case BASS_ACTIVE_PAUSED: return Translate("Paused");
    case BASS_ACTIVE_PAUSED_DEVICE: return Translate("Sound lost");
    default: return {};
    }
}

// A channel whose VBR attribute cannot be read has no VBR marker.
bool IsVariableBitrate()
{
    float vbr = 0;
    // No info channel, an unreadable attribute or a zero value all count as constant bitrate.
    return InfoChannel != 0 && BASS_ChannelGetAttribute(InfoChannel, BASS_ATTRIB_VBR, &vbr) && vbr > 0;
}

std::wstring AudioStateText()
{
    std::wstring state = StateWord();
    const int bitrate = GetCurrentBitrate();
    // A bitrate of 0 or less adds no item; 128 on a VBR channel reads "~128 kbps VBR".
    if (bitrate > 0)
        AppendItem(state, FormatNumber(IsVariableBitrate() ? "~%d kbps VBR" : "%d kbps", bitrate));
    if (IsRecording)
        AppendItem(state, Translate("REC"));
    return state;
}

std::wstring VideoTimesText()
{
    const double duration = VideoPlayer::GetDuration();
    if (duration <= 0)
        return UnknownTimes;
    return FormatDuration(VideoPlayer::GetPosition()) + L" / " + FormatDuration(duration);
}

const char* VideoStateWord()
{
    // Sound lost is checked first, so it wins over playing or paused.
    if (VideoPlayer::IsSoundLost())
        return "Sound lost";
    return VideoPlayer::IsPlaying() ? "Playing" : VideoPlayer::IsPaused() ? "Paused" : "Stopped";
}

std::wstring VideoStateText()
{
    std::wstring state = Translate(VideoStateWord());
    if (VideoShown)
        AppendItem(state, Translate("Video"));
    return state;
}

std::wstring VolumeText()
{
    std::array<char, 128> text{};
    // Rounds to the nearest percent: 0.756 gives 75.6 + 0.5 = 76.1, then 76, shown as "Vol: 76%";
    // %% writes the literal percent sign.
    const int percent = static_cast<int>(PlaybackVolume * 100 + 0.5f);
    std::snprintf(text.data(), text.size(), "%s: %d%%", TranslateUtf8("Vol").c_str(), percent);
    return Utf8ToWide(text.data());
}

// An address that ends in its folder ("http://radio.example:8000/") is named whole.
std::wstring CurrentItemName()
{
    const std::wstring& item = Playlist[static_cast<size_t>(CurrentTrackIndex)];
    std::wstring name = GetFileNamePart(item);
    // GetFileNamePart gives nothing for an address ending in a slash, so the whole address is
    // used.
    return name.empty() ? item : name;
}

// The tag title unless the tags gave none, else the file name.
std::wstring AudioTitle()
{
    const std::wstring title = GetTitleText();
    // The placeholder texts are compared after translation, since GetTitleText returns them
    // translated.
    if (title.empty() || title == Translate("No title") || title == Translate("Nothing playing"))
        return CurrentItemName();
    return title;
}

// The toolkit draws the fields itself, so the screen reader reads them from the bar's name.
void ExposeStatusText(const std::array<std::wstring, 3>& fields)
{
    // Empty fields are skipped, so an empty state gives "01:23 / 04:00, Vol: 76%".
    std::wstring text;
    for (const std::wstring& field : fields) {
        if (field.empty())
            continue;
        if (!text.empty())
            text += L", ";
        text += field;
    }
    SetAccessibleStatusBar(StatusBarHandle->GetHandle(), WideToUtf8(text));
}

} // namespace

wxStatusBar* CreateStatusBar(wxFrame* window)
{
    // The frame creates the bar with as many fields as there are widths; the widths are set only
    // when a bar came back.
    wxStatusBar* bar = window->CreateStatusBar(static_cast<int>(StatusFieldWidths.size()));
    if (bar != nullptr)
        bar->SetStatusWidths(static_cast<int>(StatusFieldWidths.size()), StatusFieldWidths.data());
    return bar;
}

void UpdateStatusBar()
{
    // During an open or a track change the fields keep their last text. The check for
    // StatusBarChangesByItself below lets a timer refresh them afterwards.
    if (StatusBarHandle == nullptr || IsOpening || IsChangingTrack)
        return;
    // With neither video nor a stream, the times stay unknown and the state empty; the volume is
    // still shown.
    std::wstring times = UnknownTimes;
    std::wstring state;
    if (MediaKind == MediaKindVideo) {
        times = VideoTimesText();
        state = VideoStateText();
    } else if (PlaybackStream != 0) {
        times = TimesText();
        state = AudioStateText();
    }
    const std::wstring volume = VolumeText();
    StatusBarHandle->SetStatusText(times, 0);
    StatusBarHandle->SetStatusText(volume, 1);
    StatusBarHandle->SetStatusText(state, 2);
    // Exposed after the visible fields change, so both always hold the same texts.
    ExposeStatusText({times, volume, state});
}

bool StatusBarChangesByItself()
{
    // True during an open or a track change so the refresh timer keeps running until it ends.
    // Video is always refreshed.
    if (IsOpening || IsChangingTrack || MediaKind == MediaKindVideo)
        return true;
    if (PlaybackStream == 0)
        return false;
    // A stopped or paused stream changes only through commands the window handles, so it returns
    // false.
    const std::uint32_t active = BASS_ChannelIsActive(PlaybackStream);
    // A stream that waits for its lost sound device plays on by itself when the device is back.
    return active == BASS_ACTIVE_PLAYING || active == BASS_ACTIVE_STALLED || active == BASS_ACTIVE_PAUSED_DEVICE;
}

void UpdateWindowTitle()
{
    if (MainWindowHandle == nullptr)
        return;
    std::wstring caption = ProductName;
    // Guards every use of Playlist[CurrentTrackIndex] below, including CurrentItemName.
    const bool hasItem = CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size();
    // With ShowTitleInWindow off, the caption is the product name alone.
    if (ShowTitleInWindow && MediaKind == MediaKindVideo) {
        std::wstring title = VideoPlayer::GetMediaTitle();
        // A video without a media title is named after its playlist item when one exists; with
        // neither, no " - " part is added.
        if (title.empty() && hasItem)
            title = CurrentItemName();
        if (!title.empty())
            caption += L" - " + title;
    } else if (ShowTitleInWindow && hasItem) {
        caption += L" - " + AudioTitle();
    }
    MainWindowHandle->SetTitle(caption);
}
