/*
 * Gives the settings tests their own reading of INI text, a check against the complete first-start
 * file, and a fixture that points SettingsPath and several environment variables at a private
 * folder. ParseIniText turns text into section, key and value lines. FindIniValue searches those
 * lines, and ExpectFreshFile compares them with FreshFile. PrivateSettings::SavedLines runs the
 * file named by SettingsPath through the same parser. Constructing PrivateSettings selects
 * Larkspindle.ini in its folder without creating it, and UseFile can later select another file
 * there, writing content first if given.
 */
#include "tests/core/SettingsTestSupport.h"

#include "core/AppSettings.h"
#include "platform/system/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// The file a first start writes: every key in the order SaveSettings writes them, grouped by
// section as they first appear, each with its default.
const std::vector<std::pair<std::string, std::vector<std::string>>> FreshFile {
    { "Playback",
      { "DeviceName=", "RewindOnPauseMs=0", "AllowAmplify=0", "RememberState=0",
        "RememberPosMinutes=0", "BringToFront=1", "MinimizeToTray=1", "LoadFolder=0",
        "RegisterFileTypes=0", "VolumeStep=2", "ShowTitleInWindow=1", "Volume=100", "Pitch=0.0",
        "Tempo=0.0", "Rate=1.00", "Shuffle=0", "AutoAdvance=1", "RepeatMode=0", "PlaylistFollow=1",
        "CheckForUpdates=1", "AllowMultipleInstances=0" } },
    { "Advanced",
      { "BufferSize=500", "UpdatePeriod=100", "TempoAlgorithm=0", "LegacyVolume=0",
        "DisableBatchDelay=0", "EQBassFreq=50.0", "EQMidFreq=1000.0", "EQTrebleFreq=12000.0" } },
    { "SoundTouch",
      { "AntiAliasFilter=1", "AAFilterLength=32", "QuickAlgorithm=0", "SequenceMs=82",
        "SeekWindowMs=28", "OverlapMs=8", "PreventClick=0", "Algorithm=1" } },
    { "Speedy", { "NonlinearSpeedup=1" } },
    { "Signalsmith", { "Preset=0", "TonalityLimit=0" } },
    { "Effects",
      { "ReverbAlgorithm=0", "Volume=1", "Pitch=0", "Tempo=0", "Rate=0", "CurrentEffect=0",
        "RateStepMode=0" } },
    { "MIDI", { "SoundFont=", "MaxVoices=128", "SincInterp=0" } },
    { "YouTube", { "YtdlpPath=", "VideoMode=0" } },
    { "Downloads", { "Path=", "OrganizeByFeed=0" } },
    { "Recording", { "Path=", "Template=%Y-%m-%d_%H-%M-%S", "Format=0", "Bitrate=192" } },
    { "Speech", { "TrackChange=0", "Volume=1", "Effect=1" } },
    { "Movement",
      { "Seek1s=0", "Seek5s=1", "Seek10s=0", "Seek30s=0", "Seek1m=0", "Seek5m=0", "Seek10m=0",
        "Seek30m=0", "Seek1h=0", "Seek1t=0", "Seek5t=0", "Seek10t=0", "ChapterSeek=1",
        "CurrentSeek=1" } },
    { "DSPEffects",
      { "Reverb=0", "Echo=0", "EQ=0", "Compressor=0", "StereoWidth=0", "CenterCancel=0",
        "Convolution=0", "ConvolutionIR=", "SpatialAudio=0" } },
    { "DSPParams",
      { "ReverbMix=30.00", "ReverbRoom=50.00", "ReverbDamp=50.00", "DX8ReverbTime=1000.00",
        "DX8ReverbHFRatio=0.500", "DX8ReverbMix=-10.00", "I3DL2Room=-1000.00",
        "I3DL2DecayTime=1.49", "I3DL2Diffusion=100.00", "I3DL2Density=100.00", "EchoDelay=300.00",
        "EchoFeedback=40.00", "EchoMix=30.00", "EQPreamp=0.00", "EQBass=0.00", "EQMid=0.00",
        "EQTreble=0.00", "CompThreshold=-20.00", "CompRatio=4.00", "CompAttack=20.00",
        "CompRelease=200.00", "CompGain=0.00", "StereoWidth=100.00", "CenterCancel=0.00",
        "ConvolutionMix=50.00", "ConvolutionGain=0.00", "SpatialBlend=100.00", "SpatialWidth=45.00",
        "SpatialRotation=0.00", "SpatialMode=0.00", "SpatialRearCenter=1.00", "SpatialX=0.00",
        "SpatialY=0.00", "SpatialZ=0.00" } },
    { "Video", { "HardwareDecoding=1", "VideoOutput=gpu" } },
    { "General", { "Language=en" } },
};

} // namespace

// Lines before any section header get an empty section. Nothing is trimmed, so "Key = v" yields
// key "Key " and value " v".
std::vector<IniLine> ParseIniText(const std::string& text)
{
    std::vector<IniLine> lines;
    std::istringstream in(text);
    std::string line;
    std::string section;
    // Blank lines, comments and lines with no '=' produce nothing, so the result holds only key
    // lines in file order.
    while (std::getline(in, line)) {
        // Drops the carriage return of CRLF files; without this every value and section name would
        // end in '\r' and the header test below would fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only a first character of ';' or '#' marks a comment; a semicolon later in a line stays
        // part of the value.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // The text between the brackets becomes the section, and "[]" gives an empty one. A lone
        // "[" does not match because its last character is not ']'.
        if (line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c", and "Path=" gives an
        // empty value.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            lines.push_back({ section, line.substr(0, equals), line.substr(equals + 1) });
    }
    return lines;
}

// Returns the first match in file order, so a repeated key later in the same section is never
// seen.
std::optional<std::string> FindIniValue(const std::vector<IniLine>& lines, const std::string& section,
                                        const std::string& key)
{
    for (const IniLine& line : lines) {
        if (line.section == section && line.key == key)
            return line.value;
    }
    return std::nullopt;
}

// Members are built in declaration order, so folder_ exists before the environment entries below
// use its path. LANGUAGE, LC_ALL and LC_MESSAGES are passed nullptr and LANG is passed "C".
PrivateSettings::PrivateSettings()
    : dataHome_("XDG_DATA_HOME", (folder_.Path() / "data").c_str())
    , bus_("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder_.Path() / "no-bus").string()).c_str())
    , path_("PATH", (folder_.Path() / "bin").c_str())
    , language_("LANGUAGE", nullptr)
    , all_("LC_ALL", nullptr)
    , messages_("LC_MESSAGES", nullptr)
    , lang_("LANG", "C")
{
    // Passing nullopt writes no file and only sets SettingsPath, so the code under test starts as
    // on a first run.
    UseFile("Larkspindle.ini", std::nullopt);
}

PrivateSettings::~PrivateSettings()
{
    // The body runs before the members are destroyed, so SettingsPath is cleared while folder_
    // still exists. The environment entries and then folder_ are destroyed after it, in reverse
    // declaration order.
    SettingsPath.clear();
}

std::filesystem::path PrivateSettings::UseFile(const std::string& name, const std::optional<std::string>& content)
{
    const std::filesystem::path file = folder_ / name;
    // If content is given, it is written before SettingsPath changes, so the file is in place when
    // settings are next loaded.
    if (content)
        WriteFileBytes(file, *content);
    // SettingsPath holds wide text, so the UTF-8 path string is converted. Path() of SavedLines
    // converts it back the other way.
    SettingsPath = Utf8ToWide(file.string());
    return file;
}

// Reads whatever file SettingsPath names at the time of the call, including one chosen by a later
// UseFile.
std::vector<IniLine> PrivateSettings::SavedLines() const
{
    return ParseIniText(ReadFileBytes(WideToUtf8(SettingsPath)));
}

// Both sides are compared as "section/key=value" strings, and each FreshFile entry already carries
// "key=default". A missing, extra, reordered or changed line therefore shows as a difference in
// one vector comparison.
void ExpectFreshFile(const std::vector<IniLine>& lines)
{
    std::vector<std::string> expected;
    for (const auto& [section, keys] : FreshFile) {
        for (const std::string& key : keys)
            expected.push_back(section + "/" + key);
    }
    std::vector<std::string> written;
    for (const IniLine& line : lines)
        written.push_back(line.section + "/" + line.key + "=" + line.value);
    EXPECT_EQ(written, expected);
}
