#include "playback/Recording.h"

#include <filesystem>
#include <functional>
#include <utility>

#include "core/AppSettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "resources/CommandIds.h"

bool IsRecording = false;
std::uint32_t RecordingEncoder = 0;

namespace {

constexpr std::uint32_t EncodeFlags = BASS_UNICODE | BASS_ENCODE_AUTOFREE;
constexpr std::uint32_t Pcm16Flags = EncodeFlags | BASS_ENCODE_FP_16BIT;
// Names tried when the first is taken ("name (2).wav"...), so two recordings started in the same
// second keep both files.
constexpr int MaxNameTries = 100;

using StartCall = std::function<std::uint32_t(const wchar_t* path)>;

// The file of the running (or last) recording; the layer removes it when it received no audio.
std::wstring RecordingFile;
// What waits for the running recording to end.
std::function<void()> OnRecordingEnded;

std::wstring Joined(const std::wstring& folder, const std::wstring& name)
{
    bool separated = !folder.empty() && (folder.back() == L'/' || folder.back() == L'\\');
    return separated ? folder + name : folder + L"/" + name;
}

std::wstring Numbered(const std::wstring& name, int number)
{
    if (number == 1)
        return name;
    std::size_t dot = name.rfind(L'.');
    return name.substr(0, dot) + L" (" + std::to_wstring(number) + L")" + name.substr(dot);
}

// Starts the encoder on the first free name; the layer creates files exclusively, so a name
// taken meanwhile is skipped rather than overwritten.
std::uint32_t StartOnFreeName(const std::wstring& folder, const std::wstring& name, const StartCall& start)
{
    for (int number = 1; number <= MaxNameTries; ++number) {
        const std::wstring path = Joined(folder, Numbered(name, number));
        std::uint32_t encoder = start(path.c_str());
        if (encoder != 0)
            RecordingFile = path;
        std::error_code error;
        if (encoder != 0 || BASS_ErrorGetCode() != BASS_ERROR_FILEOPEN ||
            !std::filesystem::exists(WideToUtf8(path), error))
            return encoder;
    }
    return 0;
}

std::uint32_t StartPcm(const std::wstring& folder)
{
    std::wstring name = MakeRecordingFileName();
    name = name.substr(0, name.rfind(L'.')) + L".wav";
    return StartOnFreeName(folder, name, [](const wchar_t* path) {
        return BASS_Encode_StartPCMFile(PlaybackStream, Pcm16Flags, path);
    });
}

// The chosen format's encoder; one that cannot start gives the warning, then a WAV encoder.
std::uint32_t StartChosen(const std::wstring& folder)
{
    const std::wstring bitrate = std::to_wstring(RecordingBitrate);
    const std::wstring mp3Options = L"--preset cbr " + bitrate;
    const std::wstring oggOptions = L"--bitrate " + bitrate;
    StartCall start;
    const char* warning = nullptr;
    switch (RecordingFormat) {
    case 1:
        start = [&](const wchar_t* path) { return BASS_Encode_MP3_StartFile(PlaybackStream, mp3Options.c_str(), EncodeFlags, path); };
        warning = "MP3 encoding failed.\nFalling back to WAV format.";
        break;
    case 2:
        start = [&](const wchar_t* path) { return BASS_Encode_OGG_StartFile(PlaybackStream, oggOptions.c_str(), EncodeFlags, path); };
        warning = "OGG encoding failed.\nFalling back to WAV format.";
        break;
    case 3:
        start = [](const wchar_t* path) { return BASS_Encode_FLAC_StartFile(PlaybackStream, nullptr, Pcm16Flags, path); };
        warning = "FLAC encoding failed.\nFalling back to WAV format.";
        break;
    default: return StartPcm(folder);
    }
    std::uint32_t encoder = StartOnFreeName(folder, MakeRecordingFileName(), start);
    // No other format would fit on a full disk either.
    if (encoder != 0 || BASS_ErrorGetCode() == BASS_ERROR_DISKFULL)
        return encoder;
    ShowProgramMessageBox(Translate(warning), MessageBoxIcon::Warning);
    return StartPcm(folder);
}

// The IDM_RECORD parameter of an encoder that ended on its own: its handle in the low 32 bits,
// why writing failed (BASS_OK when it did not) above them.
long EndedEncoderParam(std::uint32_t handle, int failure)
{
    return static_cast<long>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(failure)) << 32) | handle);
}

// Why an encoder whose queue overflowed ended: the disk took nothing for longer than the queue
// holds (about 4 s). No writer sets this code, so it tells the stall from a failed write.
constexpr int DiskStalled = BASS_ERROR_TIMEOUT;

int EndedEncoderFailure(std::uint32_t status)
{
    if (status == BASS_ENCODE_NOTIFY_ENCODER)
        return BASS_ErrorGetCode();
    return status == BASS_ENCODE_NOTIFY_QUEUE_FULL ? DiskStalled : BASS_OK;
}

// Writer thread: only tells the window, which ends the recording on its own thread.
void OnEncoderEnded(std::uint32_t handle, std::uint32_t status, void*)
{
    const int failure = EndedEncoderFailure(status);
    QueueWindowMessage(WindowMessage::Command, IDM_RECORD, EndedEncoderParam(handle, failure));
}

const char* StoppedText(int failure, bool kept)
{
    if (failure == BASS_ERROR_DISKFULL)
        return "Recording stopped: the disk is full";
    if (failure == DiskStalled)
        return "Recording stopped: the disk did not respond for more than 4 seconds";
    if (failure != BASS_OK)
        return "Recording stopped: the file could not be written";
    return kept ? "Recording stopped" : "Recording stopped, nothing was recorded";
}

void EndRecording(int failure)
{
    BASS_Encode_Stop(RecordingEncoder);
    RecordingEncoder = 0;
    IsRecording = false;
    std::error_code error;
    const bool kept = std::filesystem::exists(WideToUtf8(RecordingFile), error);
    SpeakWide(Translate(StoppedText(failure, kept)), true);
    RefreshStatusBar();
    if (std::function<void()> then = std::exchange(OnRecordingEnded, {}))
        then();
}

void ShowStartFailure()
{
    if (BASS_ErrorGetCode() == BASS_ERROR_DISKFULL) {
        ShowProgramMessageBox(Translate("Failed to start recording: the disk is full"), MessageBoxIcon::Error);
        return;
    }
    std::wstring text = Translate("Failed to start recording (error %d)");
    if (std::size_t at = text.find(L"%d"); at != std::wstring::npos)
        text.replace(at, 2, std::to_wstring(BASS_ErrorGetCode()));
    ShowProgramMessageBox(text, MessageBoxIcon::Error);
}

void StartRecording()
{
    if (PlaybackStream == 0) {
        SpeakWide(Translate("Nothing to record"), true);
        return;
    }
    const std::wstring folder = RecordingFolder();
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(PlaybackStream, &info)) {
        SpeakWide(Translate("Cannot get stream info"), true);
        return;
    }
    const std::uint32_t encoder = StartChosen(folder);
    if (encoder == 0) {
        ShowStartFailure();
        return;
    }
    BASS_Encode_SetNotify(encoder, OnEncoderEnded, nullptr);
    RecordingEncoder = encoder;
    IsRecording = true;
    SpeakWide(Translate("Recording started"), true);
    RefreshStatusBar();
}

} // namespace

void ToggleRecording()
{
    if (IsRecording)
        StopRecording();
    else
        StartRecording();
}

void StopRecording()
{
    if (IsRecording && RecordingEncoder != 0)
        EndRecording(BASS_OK);
}

void WhenRecordingEnds(std::function<void()> then)
{
    if (IsRecording && RecordingEncoder != 0)
        OnRecordingEnded = std::move(then);
    else if (then)
        then();
}

void OnRecordCommand(long param)
{
    const auto bits = static_cast<std::uint64_t>(param);
    if (param == 0)
        ToggleRecording();
    else if (static_cast<std::uint32_t>(bits) == RecordingEncoder && IsRecording && RecordingEncoder != 0)
        EndRecording(static_cast<int>(static_cast<std::uint32_t>(bits >> 32)));
}
