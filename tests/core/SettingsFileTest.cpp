/*
 * Tests the application settings as a whole. LoadSettings reads the file into globals and corrects
 * values that are out of range, and SaveSettings writes every key back. Each test sets up a
 * private file with PrivateSettings::UseFile, runs the same read and write the program runs, and
 * then checks the globals or the saved lines. Effect parameters are read apart from the rest, by
 * ResetEffectParamValues and then LoadEffectSettings after LoadSettings, and LoadAndSave keeps
 * that order. Tests that change LANG, PATH, the C locale or the current language restore them
 * before they end.
 */
#include "tests/core/SettingsTestSupport.h"

#include "core/AppSettings.h"
#include "core/EffectParams.h"
#include "core/Translation.h"
#include "core/VideoMode.h"
#include "platform/system/TextHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <sys/stat.h>

namespace {

// Reads as the program's start and main window do, then writes everything back.
void LoadAndSave()
{
    // Effect values are reset to defaults before they are read, so a key missing from this case's
    // file saves its default rather than a value left by an earlier case.
    LoadSettings();
    ResetEffectParamValues();
    LoadEffectSettings();
    SaveSettings();
}

// One section, key and text that the saved file must hold.
struct Expected {
    const char* section;
    const char* key;
    const char* value;
};

// A named file text and the values LoadAndSave must save from it.
struct LoadCase {
    const char* name;
    std::string file;
    std::vector<Expected> written;
};

} // namespace

TEST(SettingsFile, FreshStartEnablesOnlyTheFiveSecondUnitAndWritesEveryKey)
{
    PrivateSettings settings;
    LoadSettings();
    // Of all the seek units, only index 1 starts enabled, and it is also the current unit.
    for (size_t unit = 0; unit < SeekUnitEnabled.size(); ++unit)
        EXPECT_EQ(SeekUnitEnabled[unit], unit == 1) << unit;
    EXPECT_EQ(CurrentSeekUnit, 1);
    EXPECT_FLOAT_EQ(PlaybackVolume, 1.0f);
    EXPECT_FLOAT_EQ(VolumeStep, 0.02f);
    EXPECT_EQ(OutputDeviceIndex, -1);
    ResetEffectParamValues();
    LoadEffectSettings();
    SaveSettings();
    // The saved lines must match a first save in full, and the file is created readable and
    // writable by its owner only.
    ExpectFreshFile(settings.SavedLines());
    struct stat info {};
    ASSERT_EQ(stat(WideToUtf8(SettingsPath).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SettingsFile, ValuesAreCorrectedOnReadingAndWrittenBackCorrected)
{
    // The slash plus PATH_MAX - 2 letters gives PATH_MAX - 1 characters, the longest path a
    // PATH_MAX buffer holds with its terminator.
    const std::string longestPath = "/" + std::string(PATH_MAX - 2, 'p');
    // Volume is kept in percent and clamped to 0..100, or to 0..400 with AllowAmplify (900 gives
    // 400), and VolumeStep to 1..25. An out-of-range RepeatMode or RateStepMode gives 0. Integer
    // text keeps a sign and the leading digits (+256kbps gives 256) and reads 0 without digits,
    // which then clamps (abc as BufferSize gives 100), while an empty value gives the default 500.
    // Decimal text stops at the first foreign character, so Rate=1,5 reads 1 and saves 1.00, and
    // an empty Rate reads 0 and clamps up to 0.25.
    const std::vector<LoadCase> cases {
        { "volume over 1 without amplification", "[Playback]\nVolume=250\n", { { "Playback", "Volume", "100" } } },
        { "volume with amplification", "[Playback]\nAllowAmplify=1\nVolume=250\n", { { "Playback", "Volume", "250" } } },
        { "amplified volume over 4", "[Playback]\nAllowAmplify=1\nVolume=900\n", { { "Playback", "Volume", "400" } } },
        { "negative volume", "[Playback]\nVolume=-20\n", { { "Playback", "Volume", "0" } } },
        { "volume step 0", "[Playback]\nVolumeStep=0\n", { { "Playback", "VolumeStep", "1" } } },
        { "volume step 50", "[Playback]\nVolumeStep=50\n", { { "Playback", "VolumeStep", "25" } } },
        { "negative rewind", "[Playback]\nRewindOnPauseMs=-300\n", { { "Playback", "RewindOnPauseMs", "0" } } },
        { "repeat mode 7", "[Playback]\nRepeatMode=7\n", { { "Playback", "RepeatMode", "0" } } },
        { "repeat mode 2", "[Playback]\nRepeatMode=2\n", { { "Playback", "RepeatMode", "2" } } },
        { "tempo algorithm -1", "[Advanced]\nTempoAlgorithm=-1\n", { { "Advanced", "TempoAlgorithm", "0" } } },
        { "buffer clamped", "[Advanced]\nBufferSize=50\nUpdatePeriod=9999\n",
          { { "Advanced", "BufferSize", "100" }, { "Advanced", "UpdatePeriod", "500" } } },
        { "non-numeric integer reads 0", "[Advanced]\nBufferSize=abc\n[SoundTouch]\nSequenceMs=x\n",
          { { "Advanced", "BufferSize", "100" }, { "SoundTouch", "SequenceMs", "0" } } },
        { "empty integer gives the default", "[Advanced]\nBufferSize=\n", { { "Advanced", "BufferSize", "500" } } },
        { "sign and leading digits", "[Recording]\nBitrate=+256kbps\n[MIDI]\nMaxVoices=-5\n",
          { { "Recording", "Bitrate", "256" }, { "MIDI", "MaxVoices", "1" } } },
        { "engine ranges", "[SoundTouch]\nAAFilterLength=500\nAlgorithm=9\n[Signalsmith]\nPreset=3\nTonalityLimit=99999\n",
          { { "SoundTouch", "AAFilterLength", "128" }, { "SoundTouch", "Algorithm", "2" },
            { "Signalsmith", "Preset", "1" }, { "Signalsmith", "TonalityLimit", "20000" } } },
        { "decimal texts clamped and cut at the first foreign character",
          "[Playback]\nPitch=20\nTempo=-80.5\nRate=1,5\n[Advanced]\nEQMidFreq=2500.3Hz\n",
          { { "Playback", "Pitch", "12.0" }, { "Playback", "Tempo", "-75.0" }, { "Playback", "Rate", "1.00" },
            { "Advanced", "EQMidFreq", "2500.3" } } },
        { "decimal texts without a number read 0", "[Playback]\nPitch=abc\nRate=\n",
          { { "Playback", "Pitch", "0.0" }, { "Playback", "Rate", "0.25" } } },
        { "EQ centre frequencies clamped to 10 .. 20000 Hz",
          "[Advanced]\nEQBassFreq=3e38\nEQMidFreq=-40\nEQTrebleFreq=nan\n",
          { { "Advanced", "EQBassFreq", "20000.0" }, { "Advanced", "EQMidFreq", "10.0" },
            { "Advanced", "EQTrebleFreq", "10.0" } } },
        { "decimal texts longer than 31 characters read whole",
          "[Playback]\nPitch=00000000000000000000000000000000000002.5\n"
          "[Advanced]\nEQMidFreq=0000000000000000000000000000001500.5\n"
          "[DSPParams]\nReverbMix=000000000000000000000000000000000000045\n",
          { { "Playback", "Pitch", "2.5" }, { "Advanced", "EQMidFreq", "1500.5" }, { "DSPParams", "ReverbMix", "45.00" } } },
        { "paths kept whole up to the longest the system takes",
          "[MIDI]\nSoundFont=" + longestPath + "\n[DSPEffects]\nConvolutionIR=" + longestPath
              + "\n[Downloads]\nPath=" + longestPath + "\n[Recording]\nPath=" + longestPath
              + "\n[RecentFiles]\nFile0=" + longestPath + "\n",
          { { "MIDI", "SoundFont", longestPath.c_str() }, { "DSPEffects", "ConvolutionIR", longestPath.c_str() },
            { "Downloads", "Path", longestPath.c_str() }, { "Recording", "Path", longestPath.c_str() },
            { "RecentFiles", "File0", longestPath.c_str() } } },
        { "current seek 12 is never restored", "[Movement]\nCurrentSeek=12\n", { { "Movement", "CurrentSeek", "1" } } },
        { "current seek on a disabled unit", "[Movement]\nCurrentSeek=3\nSeek5s=0\nSeek30s=0\nSeek1m=1\n",
          { { "Movement", "CurrentSeek", "4" } } },
        { "no seek unit enabled", "[Movement]\nCurrentSeek=7\nSeek5s=0\n", { { "Movement", "CurrentSeek", "1" } } },
        { "enabled current seek kept", "[Movement]\nCurrentSeek=9\nSeek1t=1\n", { { "Movement", "CurrentSeek", "9" } } },
        { "current effect on an enabled control", "[Effects]\nTempo=1\nCurrentEffect=2\n", { { "Effects", "CurrentEffect", "2" } } },
        { "current effect on a disabled control", "[Effects]\nVolume=0\nRate=1\nCurrentEffect=1\n",
          { { "Effects", "CurrentEffect", "3" } } },
        { "rate step mode 2", "[Effects]\nRateStepMode=2\n", { { "Effects", "RateStepMode", "0" } } },
        { "reverb algorithm clamped and its switch", "[Effects]\nReverbAlgorithm=7\n",
          { { "Effects", "ReverbAlgorithm", "3" }, { "DSPEffects", "Reverb", "1" } } },
        { "reverb switch follows the algorithm", "[DSPEffects]\nReverb=1\nEcho=1\nSpatialAudio=5\n",
          { { "DSPEffects", "Reverb", "0" }, { "DSPEffects", "Echo", "1" }, { "DSPEffects", "SpatialAudio", "1" } } },
        { "effect parameters clamped, empty ones default",
          "[DSPParams]\nReverbMix=150\nEchoDelay=\nCompAttack=0\nSpatialMode=0.7\nDX8ReverbHFRatio=0.25\nSpatialRotation=-999\n",
          { { "DSPParams", "ReverbMix", "100.00" }, { "DSPParams", "EchoDelay", "300.00" },
            { "DSPParams", "CompAttack", "0.01" }, { "DSPParams", "SpatialMode", "0.70" },
            { "DSPParams", "DX8ReverbHFRatio", "0.250" }, { "DSPParams", "SpatialRotation", "-180.00" } } },
        { "texts as read", "[Playback]\nDeviceName=USB Audio\n[Video]\nVideoOutput=x11\n[YouTube]\nVideoMode=1\n",
          { { "Playback", "DeviceName", "USB Audio" }, { "Video", "VideoOutput", "x11" }, { "YouTube", "VideoMode", "1" } } },
        { "language kept as written", "[General]\nLanguage=de\n", { { "General", "Language", "de" } } },
        { "names without regard to case", "[playback]\nvolume=40\n[MOVEMENT]\nseek1M=1\n",
          { { "playback", "volume", "40" }, { "MOVEMENT", "seek1M", "1" } } },
        { "recent files rewritten", "[RecentFiles]\nFile0=/a.mp3\nFile1=\nFile2=/b.mp3\n",
          { { "RecentFiles", "File0", "/a.mp3" }, { "RecentFiles", "File1", "/b.mp3" } } },
    };
    // In the cases above, a current seek unit or effect that is disabled moves to an enabled one
    // (CurrentSeek 3 becomes 4 with only Seek1m on), and a current seek that is out of range, or
    // has no enabled unit, gives 1. The Reverb switch is set from the reverb algorithm rather than
    // kept from the file, and other switches save as 0 or 1 (SpatialAudio=5 saves 1).
    PrivateSettings settings;
    int number = 0;
    for (const LoadCase& c : cases) {
        settings.UseFile("case" + std::to_string(number++) + ".ini", c.file);
        LoadAndSave();
        const std::vector<IniLine> lines = settings.SavedLines();
        // Only the listed keys are checked; the rest of the saved file is not compared.
        for (const Expected& e : c.written)
            EXPECT_EQ(FindIniValue(lines, e.section, e.key), e.value) << c.name << ": " << e.key;
    }
}

TEST(SettingsFile, ReadRulesSetTheMembers)
{
    PrivateSettings settings;
    settings.UseFile("amplified.ini", "[Playback]\nAllowAmplify=1\nVolume=250\nVolumeStep=0\nDeviceName=Out\n"
                                      "[YouTube]\nVideoMode=1\n[Effects]\nReverbAlgorithm=2\n");
    LoadSettings();
    // The volume is kept in percent in the file and read as a factor, so 250 gives 2.5; VolumeStep
    // 0 is raised to 1 percent, which is 0.01.
    EXPECT_FLOAT_EQ(PlaybackVolume, 2.5f);
    EXPECT_FLOAT_EQ(VolumeStep, 0.01f);
    EXPECT_EQ(DeviceName, L"Out");
    // A device name alone leaves the device index at -1.
    EXPECT_EQ(OutputDeviceIndex, -1);
    EXPECT_TRUE(GetVideoMode());
    EXPECT_EQ(CurrentReverbAlgorithm, 2);
    // Without AllowAmplify, the same 250 clamps to 1.0, and the missing VideoMode turns video mode
    // off again, so nothing carries over from the first load.
    settings.UseFile("quiet.ini", "[Playback]\nVolume=250\n");
    LoadSettings();
    EXPECT_FLOAT_EQ(PlaybackVolume, 1.0f);
    EXPECT_FALSE(GetVideoMode());
}

TEST(SettingsFile, LanguageComesFromTheFileElseFromTheEnvironment)
{
    // A language in the file wins over LANG. LANG is used only when the file has none, and C gives
    // English. A language the program does not offer (de), or one in the wrong case (FR), leaves
    // English current, yet it is saved back exactly as written.
    const struct {
        const char* file;
        const char* lang;
        const char* current;
        const char* written;
    } cases[] = {
        { "", "fr_FR.UTF-8", "fr", "fr" },
        { "", "en_GB.UTF-8", "en", "en" },
        { "[General]\nLanguage=de\n", "fr_FR.UTF-8", "en", "de" },
        { "[General]\nLanguage=fr\n", "C", "fr", "fr" },
        { "[General]\nLanguage=FR\n", "fr_FR.UTF-8", "en", "FR" },
    };
    PrivateSettings settings;
    int number = 0;
    for (const auto& c : cases) {
        // Sets LANG for this pass of the loop only.
        ScopedEnvironment lang("LANG", c.lang);
        settings.UseFile("language" + std::to_string(number++) + ".ini", std::string(c.file));
        LoadSettings();
        EXPECT_EQ(CurrentLanguage(), c.current) << c.file << " " << c.lang;
        SaveSettings();
        EXPECT_EQ(FindIniValue(settings.SavedLines(), "General", "Language"), c.written) << c.file;
    }
    // Leaves English current for the tests that follow.
    SetLanguage("en");
}

TEST(SettingsFile, NewlinesInValuesRoundTripWithoutAddingKeys)
{
    PrivateSettings settings;
    LoadSettings();
    // If it were written raw, the device name would open a new section on the next read. The
    // folder holds CR LF, a literal backslash followed by n, a tab and a trailing blank.
    const std::wstring device = L"Speakers\n[Evil]\nInjected=1";
    const std::wstring folder = L"/music/a\r\nb\\n\tc ";
    DeviceName = device;
    RecordingPath = folder;
    // Blanks at both ends and a backslash must come back unchanged.
    RecordingTemplate = L" %Y\\%m ";
    SaveSettings();
    const std::string written = ReadFileBytes(settings.Folder() / "Larkspindle.ini");
    const std::vector<IniLine> lines = ParseIniText(written);
    // No raw line break comes before [Evil], so the value was written on one line rather than
    // split.
    EXPECT_EQ(written.find("\n[Evil]"), std::string::npos);
    EXPECT_FALSE(FindIniValue(lines, "Evil", "Injected"));
    EXPECT_FALSE(FindIniValue(lines, "Playback", "Injected"));

    const std::filesystem::path copy = settings.Folder() / "copy.ini";
    std::filesystem::copy_file(settings.Folder() / "Larkspindle.ini", copy);
    DeviceName.clear();
    RecordingPath.clear();
    // The copy is reused as it stands on disk, so the values checked below must come from its
    // bytes.
    settings.UseFile("copy.ini", std::nullopt);
    LoadSettings();
    EXPECT_EQ(DeviceName, device);
    EXPECT_EQ(RecordingPath, folder);
    EXPECT_EQ(RecordingTemplate, L" %Y\\%m ");
}

TEST(SettingsFile, KeysTheProgramDoesNotKnowSurvive)
{
    PrivateSettings settings;
    // A comment, an unknown key in a known section, and whole sections that LoadSettings does not
    // handle must all come through LoadAndSave untouched, including Pitch=3.0000 with its four
    // decimals.
    settings.UseFile("Larkspindle.ini", "; kept by hand\n[Playback]\nMystery=42\nVolume=50\n"
                                        "[Hotkeys]\nCount=1\n[Preset_Loud]\nPitch=3.0000\n[YouTube]\nYtdlpVersion=2025.01.01\n");
    LoadAndSave();
    const std::vector<IniLine> lines = settings.SavedLines();
    EXPECT_EQ(FindIniValue(lines, "Playback", "Mystery"), "42");
    EXPECT_EQ(FindIniValue(lines, "Playback", "Volume"), "50");
    EXPECT_EQ(FindIniValue(lines, "Hotkeys", "Count"), "1");
    EXPECT_EQ(FindIniValue(lines, "Preset_Loud", "Pitch"), "3.0000");
    EXPECT_EQ(FindIniValue(lines, "YouTube", "YtdlpVersion"), "2025.01.01");
    EXPECT_NE(ReadFileBytes(WideToUtf8(SettingsPath)).find("; kept by hand"), std::string::npos);
}

TEST(SettingsFile, AFrenchNumericLocaleStillWritesAndReadsAPoint)
{
    PrivateSettings settings;
    // The test fails at once if the French locale is not installed, rather than passing without
    // testing anything.
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "the fr_FR.UTF-8 locale is missing";
    // The C library now uses a comma for decimals, so the point written and read below has to be
    // independent of the locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    settings.UseFile("Larkspindle.ini", "[Playback]\nPitch=1.5\nRate=1.25\n[Advanced]\nEQBassFreq=62.5\n"
                                        "[DSPParams]\nI3DL2DecayTime=2.75\n");
    LoadSettings();
    ResetEffectParamValues();
    LoadEffectSettings();
    EXPECT_FLOAT_EQ(PlaybackPitch, 1.5f);
    EXPECT_FLOAT_EQ(PlaybackRate, 1.25f);
    EXPECT_FLOAT_EQ(GetEffectParamValue(EffectParamId::I3DL2DecayTime), 2.75f);
    SaveSettings();
    // The save above ran under the French locale; C is restored here before the saved lines are
    // parsed and before later tests run.
    std::setlocale(LC_ALL, "C");
    const std::vector<IniLine> lines = settings.SavedLines();
    EXPECT_EQ(FindIniValue(lines, "Playback", "Pitch"), "1.5");
    EXPECT_EQ(FindIniValue(lines, "Playback", "Rate"), "1.25");
    EXPECT_EQ(FindIniValue(lines, "Advanced", "EQBassFreq"), "62.5");
    EXPECT_EQ(FindIniValue(lines, "DSPParams", "I3DL2DecayTime"), "2.75");
}

TEST(SettingsFile, YtdlpIsTheFirstExecutableFileInOrder)
{
    PrivateSettings settings;
    // The managed copy in the data folder is tried before each PATH entry, in PATH order.
    const std::filesystem::path managed = settings.Folder() / "data" / "Larkspindle" / "yt-dlp";
    const std::filesystem::path bin = settings.Folder() / "bin";
    const std::filesystem::path folderBin = settings.Folder() / "folder-bin";
    std::filesystem::create_directories(bin);
    // A folder named yt-dlp comes earlier in PATH than bin and must be passed over.
    std::filesystem::create_directories(folderBin / "yt-dlp");
    WriteFileBytes(bin / "yt-dlp", "#!/bin/sh\n");
    std::filesystem::permissions(bin / "yt-dlp", std::filesystem::perms::owner_all);
    // PATH starts with a relative entry, ahead of both absolute folders.
    const std::string path = "relative:" + folderBin.string() + ":" + bin.string();
    ScopedEnvironment searchPath("PATH", path.c_str());

    LoadSettings();
    EXPECT_EQ(CopyYtdlpPath(), Utf8ToWide((bin / "yt-dlp").string()));

    WriteFileBytes(managed, "#!/bin/sh\n");
    std::filesystem::permissions(managed, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    LoadSettings();
    EXPECT_EQ(CopyYtdlpPath(), Utf8ToWide((bin / "yt-dlp").string())) << "a file that cannot run is skipped";

    // Once it can run, the managed copy wins over the one on PATH, and it is the path that is
    // saved.
    std::filesystem::permissions(managed, std::filesystem::perms::owner_all);
    LoadSettings();
    EXPECT_EQ(CopyYtdlpPath(), Utf8ToWide(managed.string()));
    SaveSettings();
    EXPECT_EQ(FindIniValue(settings.SavedLines(), "YouTube", "YtdlpPath"), managed.string());

    std::filesystem::remove(managed);
    std::filesystem::remove(bin / "yt-dlp");
    LoadSettings();
    EXPECT_EQ(CopyYtdlpPath(), L"") << "a folder named yt-dlp and a relative entry are no answer";
}
