/*
 * Moves settings between the program's globals and the Options dialog's controls, which are found
 * by id. FillOptionsPages copies each setting into its control when the dialog opens.
 * ApplyOptionsPages reads the controls back in a fixed order, applies each change to the running
 * audio, menus or system, and ends with SaveSettings. Many settings go through small tables
 * (PlainChecks, RangedNumbers, RangedFrequencies, GroupChecks) used in both directions, so one
 * entry serves both filling and applying. A field that does not parse, a value out of range or a
 * list with nothing selected leaves its setting as it was.
 */
#include "shell/OptionsValues.h"

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/Translation.h"
#include "effects/EffectControl.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Recording.h"
#include "playback/Transport.h"
#include "platform/system/TextHelpers.h"
#include "resources/OptionsDialogLayout.h"
#include "shell/FileTypes.h"
#include "shell/MainWindow.h"
#include "shell/MessageBox.h"
#include "shell/StatusBar.h"
#include "shell/TranslateWindow.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>

namespace {

// The API key and the recording folder and template taken from their fields are cut to this many
// characters.
constexpr size_t MaxLongText = 511;

// Check boxes whose setting takes nothing more than their state.
struct PlainCheck {
    int id;
    // The global the box reads from when filling and writes to on OK; one entry serves both
    // directions.
    bool* setting;
};

const PlainCheck PlainChecks[] = {
    {IDC_OPT_REMEMBER_STATE, &RememberState}, {IDC_OPT_BRING_TO_FRONT, &BringToFront},
    {IDC_OPT_LOAD_FOLDER, &LoadFolder}, {IDC_OPT_TRAY, &MinimizeToTray}, {IDC_OPT_TITLE, &ShowTitleInWindow},
    {IDC_OPT_AUTO_ADVANCE, &AutoAdvance}, {IDC_OPT_FOLLOW, &PlaylistFollow}, {IDC_OPT_UPDATES, &CheckForUpdates},
    {IDC_OPT_INSTANCES, &AllowMultipleInstances}, {IDC_OPT_BY_FEED, &OrganizeByFeed},
    {IDC_OPT_ANNOUNCE, &AnnounceTrackChanges}, {IDC_OPT_SPEAK_VOLUME, &SpeakVolumeChanges},
    {IDC_OPT_SPEAK_EFFECT, &SpeakEffectChanges}, {IDC_OPT_CHAPTER, &ChapterSeek},
    {IDC_OPT_BATCH_DELAY, &DisableBatchDelay}, {IDC_OPT_ANTI_ALIAS, &AntiAliasFilter},
    {IDC_OPT_QUICK, &QuickAlgorithm}, {IDC_OPT_PREVENT_CLICK, &PreventClick},
    {IDC_OPT_NONLINEAR, &NonlinearSpeedup}, {IDC_OPT_SINC, &SincInterp},
};

// Number fields: a typed value outside the range leaves the setting as it was.
struct RangedNumber {
    int id;
    int* setting;
    // Inclusive bounds: with SequenceMs limited to 0..200, a typed 250 is ignored on OK.
    int min, max;
};

const RangedNumber RangedNumbers[] = {
    {IDC_OPT_SEQUENCE, &SequenceMs, 0, 200}, {IDC_OPT_SEEK_WINDOW, &SeekWindowMs, 0, 100},
    {IDC_OPT_OVERLAP, &OverlapMs, 0, 50}, {IDC_OPT_TONALITY, &TonalityLimit, 0, 20000},
    {IDC_OPT_VOICES, &MaxVoices, 1, 1000},
};

struct RangedFrequency {
    int id;
    float* setting;
    // Inclusive bounds, checked after the field's text is parsed as a decimal number.
    double min, max;
};

const RangedFrequency RangedFrequencies[] = {
    {IDC_OPT_EQ_BASS, &EQBassFreq, 20, 500}, {IDC_OPT_EQ_MID, &EQMidFreq, 200, 5000},
    {IDC_OPT_EQ_TREBLE, &EQTrebleFreq, 2000, 20000},
};

// The effect group switched by each check box, in the order OK applies them.
constexpr std::pair<int, int> GroupChecks[] = {{561, 1}, {562, 2}, {563, 3}, {564, 4}, {565, 5},
    {IDC_OPT_CONVOLUTION, 6}, {IDC_OPT_SPATIAL, 7}};

template <typename Control>
Control& Find(wxDialog& dialog, int id)
{
    // Every id looked up here must name a control of type Control on the dialog, since the cast's
    // result is dereferenced.
    return *dynamic_cast<Control*>(dialog.FindWindow(id));
}

bool Checked(wxDialog& dialog, int id) { return Find<wxCheckBox>(dialog, id).GetValue(); }
void Check(wxDialog& dialog, int id, bool on) { Find<wxCheckBox>(dialog, id).SetValue(on); }
std::wstring TextIn(wxDialog& dialog, int id) { return Find<wxTextCtrl>(dialog, id).GetValue().ToStdWstring(); }
void ShowText(wxDialog& dialog, int id, const wxString& text) { Find<wxTextCtrl>(dialog, id).ChangeValue(text); }

// The selected item of a drop-down list, when one is.
std::optional<int> Selected(wxDialog& dialog, int id)
{
    const int item = Find<wxChoice>(dialog, id).GetSelection();
    // wxNOT_FOUND turns into no value, so the apply steps skip a list the user left without a
    // selection.
    return item == wxNOT_FOUND ? std::nullopt : std::optional<int>(item);
}

void FillChoice(wxDialog& dialog, int id, std::span<const wchar_t* const> items, int selected)
{
    wxChoice& choice = Find<wxChoice>(dialog, id);
    for (const wchar_t* item : items)
        choice.Append(wxString(Translate(WideToUtf8(item))));
    // A selection outside the items falls back to the first: a stored index of 7 in a list of
    // three items shows item 0.
    choice.SetSelection(selected >= 0 && selected < static_cast<int>(items.size()) ? selected : 0);
}

// Items made of the values; the one equal to value is selected, else the one of fallback.
void FillValues(wxDialog& dialog, int id, std::span<const int> values, const char* format, int value, int fallback)
{
    wxChoice& choice = Find<wxChoice>(dialog, id);
    // Items are appended in the order of values, so an item's position is also its index into
    // values.
    for (int item : values)
        choice.Append(wxString::Format(format, item));
    auto found = std::find(values.begin(), values.end(), value);
    if (found == values.end())
        found = std::find(values.begin(), values.end(), fallback);
    choice.SetSelection(static_cast<int>(found - values.begin()));
}

std::optional<int> SelectedValue(wxDialog& dialog, int id, std::span<const int> values)
{
    const std::optional<int> item = Selected(dialog, id);
    // The selected position indexes values, which holds because FillValues appended one item per
    // value in the same order.
    return item ? std::optional<int>(values[*item]) : std::nullopt;
}

std::optional<long> WholeNumberIn(wxDialog& dialog, int id)
{
    long value = 0;
    // ToLong fails on empty text or on a number too big for long, and then no value comes back.
    return Find<wxTextCtrl>(dialog, id).GetValue().ToLong(&value) ? std::optional<long>(value) : std::nullopt;
}

void FillDevices(wxDialog& dialog)
{
    wxChoice& choice = Find<wxChoice>(dialog, IDC_OPT_DEVICE);
    int selected = 0;
    BASS_DEVICEINFO info{};
    // Device 0 of the BASS library is its no-sound device, so the list starts at 1 and ends at the
    // first number BASS_GetDeviceInfo rejects.
    for (std::uint32_t device = 1; BASS_GetDeviceInfo(device, &info); ++device) {
        // Disabled devices are left out, so an item's position need not match its device number;
        // the number travels with the item as client data.
        if ((info.flags & BASS_DEVICE_ENABLED) == 0)
            continue;
        const int item = choice.Append(wxString(DeviceDisplayName(static_cast<int>(device), Utf8ToWide(info.name != nullptr ? info.name : ""))),
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(device)));
        const int current = static_cast<int>(device);
        // The device in use is preselected; while the system default is in use (-1), the device
        // flagged default is preselected instead. When none matches, the first item is selected.
        if (current == OutputDeviceIndex || (OutputDeviceIndex == -1 && (info.flags & BASS_DEVICE_DEFAULT) != 0))
            selected = item;
    }
    if (!choice.IsEmpty())
        choice.SetSelection(selected);
}

bool IsDefaultDevice(int device)
{
    BASS_DEVICEINFO info{};
    return BASS_GetDeviceInfo(static_cast<std::uint32_t>(device), &info) && (info.flags & BASS_DEVICE_DEFAULT) != 0;
}

// The device chosen when it is not the one in use. While the system's default is in use (-1),
// its own entry stands for it, so that OK does not restart the sound on the device it plays on.
std::optional<int> ChangedDevice(wxDialog& dialog)
{
    wxChoice& choice = Find<wxChoice>(dialog, IDC_OPT_DEVICE);
    const int item = choice.GetSelection();
    if (item == wxNOT_FOUND)
        return std::nullopt;
    // The device number FillDevices stored as the item's client data.
    const int device = static_cast<int>(reinterpret_cast<std::uintptr_t>(choice.GetClientData(item)));
    // With OutputDeviceIndex at -1 and the default-flagged device still selected, no value is
    // returned; picking any other device returns its number.
    if (device == OutputDeviceIndex || (OutputDeviceIndex == -1 && IsDefaultDevice(device)))
        return std::nullopt;
    return device;
}

void FillPlaybackPage(wxDialog& dialog)
{
    using namespace optionlists;
    FillDevices(dialog);
    Check(dialog, IDC_OPT_AMPLIFY, AllowAmplify);
    Check(dialog, IDC_OPT_FILE_TYPES, RegisterFileTypes);
    // The rewind time is shown as an unsigned whole number, which the digits-only field can hold.
    ShowText(dialog, IDC_OPT_REWIND, wxString::Format("%u", static_cast<unsigned>(RewindOnPauseMs)));
    // VolumeStep is a fraction turned into a rounded percent: 0.05 gives 5.5, truncated to 5,
    // which is selected if it is listed; otherwise the item for 2 is selected.
    FillValues(dialog, IDC_OPT_VOLUME_STEP, VolumeStepPercents, "%d%%", static_cast<int>(VolumeStep * 100 + 0.5f), 2);
    // Written with :: so the global setting is meant, whatever names the using-directive brings
    // in. A value missing from RememberPosValues gives the end position, and FillChoice then
    // selects item 0.
    const auto* minutes = std::find(std::begin(RememberPosValues), std::end(RememberPosValues), ::RememberPosMinutes);
    FillChoice(dialog, IDC_OPT_REMEMBER_POS, RememberPos, static_cast<int>(minutes - std::begin(RememberPosValues)));
    // Only two languages: "fr" shows item 1 and any other setting shows item 0.
    FillChoice(dialog, IDC_OPT_LANGUAGE, Languages, LanguageSetting == "fr" ? 1 : 0);
}

// An empty recording folder shows the default folder the recorder then uses.
void FillRecordingPage(wxDialog& dialog)
{
    using namespace optionlists;
    // ApplyTextsAndEngines compares the field with the same DefaultRecordingFolder, so an
    // untouched field keeps an empty setting empty.
    ShowText(dialog, IDC_OPT_REC_PATH, RecordingPath.empty() ? DefaultRecordingFolder() : RecordingPath);
    ShowText(dialog, IDC_OPT_REC_TEMPLATE, RecordingTemplate);
    FillChoice(dialog, IDC_OPT_REC_FORMAT, RecordingFormats, RecordingFormat);
    FillValues(dialog, IDC_OPT_REC_BITRATE, Bitrates, "%d kbps", RecordingBitrate, 192);
    // Runs after the format list is filled, so the bitrate list starts enabled or disabled to
    // match the stored format.
    EnableBitrateByFormat(dialog);
}

void FillEffectsPage(wxDialog& dialog)
{
    using namespace optionlists;
    // The four stream-control boxes have consecutive ids from IDC_OPT_STREAM_FIRST, matching the
    // indexes of StreamControlEnabled.
    for (int control = 0; control < 4; ++control)
        Check(dialog, IDC_OPT_STREAM_FIRST + control, StreamControlEnabled[control]);
    FillChoice(dialog, IDC_OPT_RATE_STEP, RateSteps, RateStepMode);
    FillChoice(dialog, IDC_OPT_REVERB, Reverbs, CurrentReverbAlgorithm);
    for (const auto& [id, group] : GroupChecks)
        Check(dialog, id, IsEffectGroupEnabled(group));
    ShowImpulseResponseName(dialog);
}

void FillEngineAndAdvancedPages(wxDialog& dialog)
{
    using namespace optionlists;
    FillValues(dialog, IDC_OPT_BUFFER, BufferSizes, "%d ms", BufferSize, 500);
    FillValues(dialog, IDC_OPT_UPDATE, UpdatePeriods, "%d ms", UpdatePeriod, 100);
    FillChoice(dialog, IDC_OPT_TEMPO_KIND, TempoKinds, TempoAlgorithm);
    for (const RangedFrequency& field : RangedFrequencies)
        ShowText(dialog, field.id, wxString::Format("%.0f", *field.setting));
    Check(dialog, IDC_OPT_LEGACY_VOLUME, LegacyVolume);
    FillValues(dialog, IDC_OPT_AA_LENGTH, FilterLengths, "%d", AAFilterLength, 32);
    FillChoice(dialog, IDC_OPT_INTERPOLATION, Interpolations, SoundTouchAlgorithm);
    FillChoice(dialog, IDC_OPT_PRESET, QualityPresets, SignalsmithPreset);
    for (const RangedNumber& field : RangedNumbers)
        ShowText(dialog, field.id, wxString::Format("%d", *field.setting));
    ShowText(dialog, IDC_OPT_SOUNDFONT, SoundFont);
    // ApiKey is read into the field only after FinishApiKeyLookup returns.
    FinishApiKeyLookup();
    ShowText(dialog, IDC_OPT_API_KEY, ApiKey);
}

// Steps 2 to 4 of OK: the plain switches, the rewind, the downloads folder and two lists.
void ApplyPlainValues(wxDialog& dialog)
{
    using namespace optionlists;
    // Each box's state becomes its setting, with the same table that FillOptionsPages uses.
    for (const PlainCheck& check : PlainChecks)
        *check.setting = Checked(dialog, check.id);
    // Runs right after the switches, so a changed ShowTitleInWindow shows in the title at once.
    UpdateWindowTitle();
    // A field that does not parse keeps the old value, and the result is clamped to 0..INT32_MAX
    // so the cast to int cannot wrap.
    RewindOnPauseMs = static_cast<int>(std::clamp<long>(WholeNumberIn(dialog, IDC_OPT_REWIND).value_or(RewindOnPauseMs), 0, INT32_MAX));
    DownloadsPath = TextIn(dialog, IDC_OPT_DOWNLOADS).substr(0, MaxOptionsPathLength);
    if (const std::optional<int> percent = SelectedValue(dialog, IDC_OPT_VOLUME_STEP, VolumeStepPercents))
        VolumeStep = static_cast<float>(*percent) / 100;
    if (const std::optional<int> minutes = SelectedValue(dialog, IDC_OPT_REMEMBER_POS, RememberPosValues))
        ::RememberPosMinutes = *minutes;
}

void ApplyDeviceAndVolume(wxDialog& dialog, std::optional<int> device)
{
    // device comes from ChangedDevice, read at the start of OK, so only a real change of device
    // restarts the output.
    if (device)
        ReinitAudioDevice(*device);
    AllowAmplify = Checked(dialog, IDC_OPT_AMPLIFY);
    // Turning amplification off while the volume is above 1 brings the volume down to 1.
    if (!AllowAmplify && PlaybackVolume > 1)
        SetVolume(1);
}

// A current seek unit that was switched off gives way to the first one still on; with none on,
// or the chapter unit current, it stays.
void ApplySeekUnits(wxDialog& dialog)
{
    for (size_t unit = 0; unit < SeekUnitEnabled.size(); ++unit)
        SeekUnitEnabled[unit] = Checked(dialog, SeekUnitCheckIds[unit]);
    // A current unit outside SeekUnitEnabled, such as the chapter unit, is not ordinary and is
    // never replaced.
    const bool ordinary = CurrentSeekUnit >= 0 && CurrentSeekUnit < static_cast<int>(SeekUnitEnabled.size());
    const auto first = std::find(SeekUnitEnabled.begin(), SeekUnitEnabled.end(), true);
    // With units on, off, on and unit 1 current, unit 1 gives way to unit 0.
    if (ordinary && !SeekUnitEnabled[CurrentSeekUnit] && first != SeekUnitEnabled.end())
        CurrentSeekUnit = static_cast<int>(first - SeekUnitEnabled.begin());
}

void ApplyFileTypes(wxDialog& dialog)
{
    const bool wanted = Checked(dialog, IDC_OPT_FILE_TYPES);
    // File types are registered or unregistered only when the box changed; an unchanged box
    // touches nothing.
    if (wanted && !RegisterFileTypes)
        RegisterAllFileTypes();
    else if (!wanted && RegisterFileTypes)
        UnregisterAllFileTypes();
    RegisterFileTypes = wanted;
}

void ApplyEffects(wxDialog& dialog)
{
    for (int control = 0; control < 4; ++control)
        StreamControlEnabled[control] = Checked(dialog, IDC_OPT_STREAM_FIRST + control);
    if (const std::optional<int> mode = Selected(dialog, IDC_OPT_RATE_STEP))
        RateStepMode = *mode;
    // Works like the seek units: with stream controls on, off, off, on and control 2 current,
    // CurrentEffect becomes 0; an effect past the first four stays.
    const bool streamControl = CurrentEffect >= 0 && CurrentEffect < 4;
    const auto first = std::find(StreamControlEnabled.begin(), StreamControlEnabled.end(), true);
    if (streamControl && !StreamControlEnabled[CurrentEffect] && first != StreamControlEnabled.end())
        CurrentEffect = static_cast<int>(first - StreamControlEnabled.begin());
    if (const std::optional<int> reverb = Selected(dialog, IDC_OPT_REVERB))
        SetReverbAlgorithm(*reverb);
    // Groups are switched in GroupChecks order, 1 to 7.
    for (const auto& [id, group] : GroupChecks)
        SetEffectGroupEnabled(group, Checked(dialog, id));
}

// The audio library takes the buffer and the update period at once; they reach streams opened
// from now on.
void ApplyAdvanced(wxDialog& dialog)
{
    using namespace optionlists;
    if (const std::optional<int> buffer = SelectedValue(dialog, IDC_OPT_BUFFER, BufferSizes)) {
        BufferSize = *buffer;
        // The setting also goes to the BASS library at once, as does the update period below.
        BASS_SetConfig(BASS_CONFIG_BUFFER, static_cast<std::uint32_t>(BufferSize));
    }
    if (const std::optional<int> period = SelectedValue(dialog, IDC_OPT_UPDATE, UpdatePeriods)) {
        UpdatePeriod = *period;
        BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, static_cast<std::uint32_t>(UpdatePeriod));
    }
    if (const std::optional<int> kind = Selected(dialog, IDC_OPT_TEMPO_KIND))
        TempoAlgorithm = *kind;
    for (const RangedFrequency& field : RangedFrequencies) {
        double value = 0;
        // ToCDouble reads a '.' decimal point whatever the user's locale; text that fails to parse
        // or falls outside the bounds, say 600 in the bass field with 20..500, leaves the setting.
        if (Find<wxTextCtrl>(dialog, field.id).GetValue().ToCDouble(&value) && value >= field.min && value <= field.max)
            *field.setting = static_cast<float>(value);
    }
}

// Legacy volume puts the volume on the stream's own attribute; without it the attribute stays at 1
// and the effects chain applies the volume.
void ApplyLegacyVolume(wxDialog& dialog)
{
    const bool wanted = Checked(dialog, IDC_OPT_LEGACY_VOLUME);
    // An unchanged box does nothing, so the stream's volume is not reset needlessly.
    if (wanted == LegacyVolume)
        return;
    LegacyVolume = wanted;
    // With no stream open, only the flag changes.
    if (PlaybackStream == 0)
        return;
    if (!wanted) {
        // The stream attribute goes back to 1, then ApplyChannelEffects lets the chain apply the
        // volume.
        BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_VOL, 1);
        ApplyChannelEffects();
    } else {
        const float volume = PlaybackVolume;
        // The attribute gets the square of the volume: 0.5 plays at 0.25, and mute gives 0.
        BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_VOL, Muted ? 0 : volume * volume);
    }
}

void ApplyTextsAndEngines(wxDialog& dialog)
{
    ApiKey = TextIn(dialog, IDC_OPT_API_KEY).substr(0, MaxLongText);
    // The default folder shown for an empty setting and left as it was keeps the setting empty.
    const std::wstring recordingPath = TextIn(dialog, IDC_OPT_REC_PATH).substr(0, MaxLongText);
    // With an empty setting and the field still showing DefaultRecordingFolder, the setting stays
    // empty; any other text, or any text once a folder was set, is stored.
    if (!RecordingPath.empty() || recordingPath != DefaultRecordingFolder())
        RecordingPath = recordingPath;
    RecordingTemplate = TextIn(dialog, IDC_OPT_REC_TEMPLATE).substr(0, MaxLongText);
    if (const std::optional<int> format = Selected(dialog, IDC_OPT_REC_FORMAT))
        RecordingFormat = *format;
    if (const std::optional<int> bitrate = SelectedValue(dialog, IDC_OPT_REC_BITRATE, optionlists::Bitrates))
        RecordingBitrate = *bitrate;
    if (const std::optional<int> length = SelectedValue(dialog, IDC_OPT_AA_LENGTH, optionlists::FilterLengths))
        AAFilterLength = *length;
    if (const std::optional<int> interpolation = Selected(dialog, IDC_OPT_INTERPOLATION))
        SoundTouchAlgorithm = *interpolation;
    if (const std::optional<int> preset = Selected(dialog, IDC_OPT_PRESET))
        SignalsmithPreset = *preset;
    for (const RangedNumber& field : RangedNumbers) {
        const std::optional<long> value = WholeNumberIn(dialog, field.id);
        // Text that does not parse or falls outside the inclusive bounds leaves that setting; for
        // MaxVoices a 0 is refused, since its minimum is 1.
        if (value && *value >= field.min && *value <= field.max)
            *field.setting = static_cast<int>(*value);
    }
    SoundFont = TextIn(dialog, IDC_OPT_SOUNDFONT).substr(0, MaxOptionsPathLength);
}

// The menu bar and the name of the area that holds the focus take the new language at once; open windows, this dialog too, keep theirs until
// the restart the box asks for.
void ApplyLanguage(wxDialog& dialog)
{
    // No selection counts as item 0, which means English.
    const std::string chosen = Selected(dialog, IDC_OPT_LANGUAGE).value_or(0) == 1 ? "fr" : "en";
    if (chosen == LanguageSetting)
        return;
    LanguageSetting = chosen;
    // SetLanguage runs before TranslateMenu, so the menu is translated into the language just
    // chosen.
    SetLanguage(chosen.c_str());
    if (MainWindowHandle != nullptr && MainWindowHandle->GetMenuBar() != nullptr) {
        TranslateMenu(MainWindowHandle->GetMenuBar());
        MainWindowHandle->GetMenuBar()->Refresh();
        MainWindowHandle->NameFocusHolders();
    }
    // The box is owned by the dialog, which is still open at this point.
    ShowMessageBox(&dialog, Translate("Language change will fully apply after restart."), L"Larkspindle",
        wxOK | wxICON_INFORMATION);
}

} // namespace

void FillOptionsPages(wxDialog& dialog)
{
    // Settings from the plain table and the seek units go in first, then each page's own filler
    // runs.
    for (const PlainCheck& check : PlainChecks)
        Check(dialog, check.id, *check.setting);
    for (size_t unit = 0; unit < SeekUnitEnabled.size(); ++unit)
        Check(dialog, SeekUnitCheckIds[unit], SeekUnitEnabled[unit]);
    FillPlaybackPage(dialog);
    ShowText(dialog, IDC_OPT_DOWNLOADS, DownloadsPath);
    FillEffectsPage(dialog);
    FillEngineAndAdvancedPages(dialog);
    FillRecordingPage(dialog);
}

void ApplyOptionsPages(wxDialog& dialog)
{
    // Read before any apply step, so the comparison uses the device that was in use when OK was
    // pressed.
    const std::optional<int> device = ChangedDevice(dialog);
    ApplyPlainValues(dialog);
    ApplyDeviceAndVolume(dialog, device);
    ApplySeekUnits(dialog);
    ApplyFileTypes(dialog);
    ApplyEffects(dialog);
    ApplyAdvanced(dialog);
    ApplyLegacyVolume(dialog);
    ApplyTextsAndEngines(dialog);
    ApplyLanguage(dialog);
    // Everything is saved once, after every step has run.
    SaveSettings();
}

void EnableBitrateByFormat(wxDialog& dialog)
{
    const int format = Selected(dialog, IDC_OPT_REC_FORMAT).value_or(0);
    // Only format items 1 and 2 take a bitrate; no selection counts as 0 and disables the list.
    Find<wxChoice>(dialog, IDC_OPT_REC_BITRATE).Enable(format == 1 || format == 2);
}

void ShowImpulseResponseName(wxDialog& dialog)
{
    // Both kinds of separator count: "sounds/hall.wav" and "sounds\hall.wav" both show "hall.wav",
    // and a path with no separator is shown whole.
    const size_t slash = ConvolutionIRPath.find_last_of(L"/\\");
    ShowText(dialog, IDC_OPT_IR_FILE, slash == std::wstring::npos ? ConvolutionIRPath : ConvolutionIRPath.substr(slash + 1));
}
