/*
 * Tests the settings store beneath the application settings. It covers reading and writing keys in
 * sections, value escaping, the file's permissions, batched writes, and files that are damaged,
 * too large, linked or unreadable. Reads follow the file on disk, so a file replaced by another
 * writer is seen by the next read and kept by the next write. A SettingsWriteBatch holds writes
 * until the outermost batch ends. An observer set with SetSettingsFileObserver hears when a file
 * is set aside or a write fails, and each test that sets one clears it before it ends.
 */
#include "tests/core/SettingsTestSupport.h"

#include "core/AppSettings.h"
#include "core/SettingsStore.h"
#include "platform/system/TextHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

namespace {

// Sorting lets a check compare the names as a list, whatever order the directory returns them in.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the text the settings file and has the store write it again, as any save does, with no
// value changed; the bytes written.
std::string SavedAgain(PrivateSettings& settings, const std::string& name, const std::string& text)
{
    const std::filesystem::path file = settings.UseFile(name, text);
    {
        // When the batch ends, the store writes the file once; the key set and its section then
        // erased leave every value as it was.
        SettingsWriteBatch batch;
        WriteSettingText(L"Forced", L"Save", L"1");
        EraseSettingsSection(L"Forced");
    }
    return ReadFileBytes(file);
}

// Each key line as section/key=value in file order; a key in the unnamed section shows an empty
// name before the slash.
std::vector<std::string> KeyLines(const std::string& text)
{
    std::vector<std::string> keys;
    for (const IniLine& line : ParseIniText(text))
        keys.push_back(line.section + "/" + line.key + "=" + line.value);
    return keys;
}

} // namespace

TEST(SettingsStore, ReadsWithProfileSemantics)
{
    PrivateSettings settings;
    // The file starts with a UTF-8 byte-order mark, and the blanks around Name's value are
    // stripped when it is read.
    settings.UseFile("read.ini", "\xEF\xBB\xBF[Sound]\nName = Caf\xC3\xA9  \nEmpty=\nNumber=+42abc\nNegative=-7\n"
                                 "Word=abc\nHuge=99999999999\n[other]\nKey=x\n");
    // ReadSettingInt takes a sign and the leading digits, reads 0 when there are none, clamps an
    // overflow to 2147483647, and returns the default only for an empty or missing value. Text is
    // returned whole, and section and key names match whatever their case.
    const struct {
        const char* section;
        const char* key;
        const wchar_t* text;
        int number;
    } cases[] = {
        { "Sound", "Name", L"Caf\u00e9", 0 },
        { "SOUND", "name", L"Caf\u00e9", 0 },
        { "Sound", "Empty", L"", -5 },
        { "Sound", "Number", L"+42abc", 42 },
        { "Sound", "Negative", L"-7", -7 },
        { "Sound", "Word", L"abc", 0 },
        { "Sound", "Huge", L"99999999999", 2147483647 },
        { "Sound", "Missing", L"fallback", -5 },
        { "Other", "KEY", L"x", 0 },
        { "Nowhere", "Key", L"fallback", -5 },
    };
    for (const auto& c : cases) {
        const std::wstring section = Utf8ToWide(c.section);
        const std::wstring key = Utf8ToWide(c.key);
        EXPECT_EQ(ReadSettingText(section, key, L"fallback", 100), c.text) << c.section << "/" << c.key;
        EXPECT_EQ(ReadSettingInt(section, key, -5), c.number) << c.section << "/" << c.key;
    }
    // The last argument caps the characters returned: 3 cuts the value to Caf, and 4 cuts the
    // fallback to fall.
    EXPECT_EQ(ReadSettingText(L"Sound", L"Name", L"", 3), L"Caf");
    EXPECT_EQ(ReadSettingText(L"Sound", L"Missing", L"fallback", 4), L"fall");
}

TEST(SettingsStore, EscapedValuesRoundTripThroughTheFile)
{
    // Line breaks, carriage returns, a text that would open a section, tabs, backslashes, blanks
    // at the edges, an empty value and a character outside the Basic Multilingual Plane must each
    // come back exactly.
    const std::wstring values[] = {
        L"line one\nline two", L"cr\rlf\n", L"\n[Injected]\nKey=1", L"tab\there", L"C:\\new\\n",
        L"  padded  ", L" ", L"", L"\u00e9t\u00e9 \U0001F3B5",
    };
    PrivateSettings settings;
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(WriteSettingText(L"Values", L"Value" + std::to_wstring(i), values[i]));
    const std::filesystem::path copy = settings.Folder() / "copy.ini";
    std::filesystem::copy_file(settings.Folder() / "Larkspindle.ini", copy);
    const std::vector<IniLine> lines = ParseIniText(ReadFileBytes(copy));
    // One line per value, all of them in Values: no value added a line or a section.
    ASSERT_EQ(lines.size(), std::size(values)) << ReadFileBytes(copy);
    for (const IniLine& line : lines)
        EXPECT_EQ(line.section, "Values");

    // The copy is read as it stands, so each value comes back from the file's bytes.
    settings.UseFile("copy.ini", std::nullopt);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(ReadSettingText(L"Values", L"Value" + std::to_wstring(i), L"?", 100), values[i]) << i;
    EXPECT_EQ(ReadSettingText(L"Injected", L"Key", L"none", 10), L"none");
}

TEST(SettingsStore, ALoneBackslashWrittenByHandReadsAsItStands)
{
    PrivateSettings settings;
    // Only escapes the store knows are decoded: backslash-n becomes a line break, while a
    // backslash before any other letter, or one at the very end, is kept as written.
    settings.UseFile("hand.ini", "[Paths]\nFolder=C:\\Music\\Rock\nEscaped=a\\nb\nEnd=x\\\n");
    EXPECT_EQ(ReadSettingText(L"Paths", L"Folder", L"", 100), L"C:\\Music\\Rock");
    EXPECT_EQ(ReadSettingText(L"Paths", L"Escaped", L"", 100), L"a\nb");
    EXPECT_EQ(ReadSettingText(L"Paths", L"End", L"", 100), L"x\\");
}

TEST(SettingsStore, WritesKeepUnknownLinesAndAPrivateFile)
{
    PrivateSettings settings;
    const std::filesystem::path file = settings.UseFile("Larkspindle.ini", "; comment\n[Custom]\nThing=1\n[Playback]\nVolume=50\n");
    // The lower-case section and upper-case key update the existing Playback/Volume line instead
    // of adding a second one.
    ASSERT_TRUE(WriteSettingInt(L"playback", L"VOLUME", 70));
    ASSERT_TRUE(WriteSettingText(L"New", L"Key", L"v"));
    const std::string text = ReadFileBytes(file);
    EXPECT_NE(text.find("; comment"), std::string::npos);
    const std::vector<IniLine> lines = ParseIniText(text);
    EXPECT_EQ(FindIniValue(lines, "Custom", "Thing"), "1");
    EXPECT_EQ(FindIniValue(lines, "Playback", "Volume"), "70");
    EXPECT_EQ(FindIniValue(lines, "New", "Key"), "v");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only the settings file is in the folder afterwards; the writes left no temporary file
    // behind.
    EXPECT_EQ(FolderEntries(settings.Folder().Path()), std::vector<std::string> { "Larkspindle.ini" });
}

TEST(SettingsStore, ErasingRemovesKeysAndSections)
{
    PrivateSettings settings;
    const std::filesystem::path file = settings.UseFile("Larkspindle.ini", "[A]\nOne=1\nTwo=2\n[B]\nThree=3\n");
    // Names match whatever their case, and erasing a section that does not exist still succeeds.
    ASSERT_TRUE(EraseSettingKey(L"a", L"one"));
    ASSERT_TRUE(EraseSettingsSection(L"B"));
    ASSERT_TRUE(EraseSettingsSection(L"Absent"));
    const std::vector<IniLine> lines = ParseIniText(ReadFileBytes(file));
    // Only A/Two is left: One was erased, and all of section B went with it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].key, "Two");
    EXPECT_EQ(ReadSettingInt(L"B", L"Three", -1), -1);
}

TEST(SettingsStore, ABatchWritesTheFileOnceWhenItEnds)
{
    PrivateSettings settings;
    const std::filesystem::path file = settings.Folder() / "Larkspindle.ini";
    {
        // Batches nest: when the inner one ends, nothing is written while the outer one is still
        // open.
        SettingsWriteBatch outer;
        WriteSettingInt(L"Batch", L"First", 1);
        {
            SettingsWriteBatch inner;
            WriteSettingInt(L"Batch", L"Second", 2);
        }
        // The file does not exist yet because the writes are held until the outer batch ends.
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(ReadSettingInt(L"Batch", L"Second", 0), 2) << "reads see the pending writes";
    }
    const std::vector<IniLine> lines = ParseIniText(ReadFileBytes(file));
    EXPECT_EQ(FindIniValue(lines, "Batch", "First"), "1");
    EXPECT_EQ(FindIniValue(lines, "Batch", "Second"), "2");
}

TEST(SettingsStore, SeesWhatAnotherWriterPutInTheFile)
{
    PrivateSettings settings;
    const std::filesystem::path file = settings.Folder() / "Larkspindle.ini";
    ASSERT_TRUE(WriteSettingText(L"YouTube", L"YtdlpPath", L"/old"));
    // Another instance replaces the file as this program does: a new file renamed over it.
    const std::filesystem::path other = settings.Folder() / "other.tmp";
    WriteFileBytes(other, "[YouTube]\nYtdlpPath=/old\nYtdlpVersion=2025.02.01\n");
    // The rename replaces the file under the store, and the next read must see YtdlpVersion from
    // the new file.
    std::filesystem::rename(other, file);
    EXPECT_EQ(ReadSettingText(L"YouTube", L"YtdlpVersion", L"", 63), L"2025.02.01");
    // The write starts from the renamed file, so it keeps YtdlpVersion while it changes YtdlpPath.
    ASSERT_TRUE(WriteSettingText(L"YouTube", L"YtdlpPath", L"/new"));
    const std::vector<IniLine> lines = ParseIniText(ReadFileBytes(file));
    EXPECT_EQ(FindIniValue(lines, "YouTube", "YtdlpVersion"), "2025.02.01");
    EXPECT_EQ(FindIniValue(lines, "YouTube", "YtdlpPath"), "/new");
}

TEST(SettingsStore, AFileThatCannotBeReadIsNeverReplaced)
{
    PrivateSettings settings;
    const std::filesystem::path blocked = settings.Folder() / "blocked.ini";
    // A folder stands where the file should be, so there is nothing the store can read as a file.
    std::filesystem::create_directory(blocked);
    WriteFileBytes(blocked / "inside", "kept");
    settings.UseFile("blocked.ini", std::nullopt);
    EXPECT_EQ(ReadSettingInt(L"A", L"B", 5), 5);
    // The write fails rather than replacing what it could not read, and the folder's content is
    // left untouched.
    EXPECT_FALSE(WriteSettingInt(L"A", L"B", 1));
    EXPECT_EQ(ReadFileBytes(blocked / "inside"), "kept");
}

TEST(SettingsStore, RefusesNamesThatCouldNotBeReadBack)
{
    PrivateSettings settings;
    const struct {
        const wchar_t* section;
        const wchar_t* key;
    } refused[] = {
        { L"", L"Key" }, { L"Sec]tion", L"Key" }, { L"Sec\ntion", L"Key" }, { L" Section", L"Key" },
        { L"Section", L"" }, { L"Section", L"K=ey" }, { L"Section", L"K\rey" }, { L"Section", L";Key" },
        { L"Section", L"#Key" }, { L"Section", L"[Key" }, { L"Section", L"Key " },
    };
    // Refused names: an empty section or key; a section holding ], a line break or a leading
    // blank; a key holding =, a CR, a leading ;, # or [, or a trailing blank. Each would not read
    // back under the same name.
    for (const auto& r : refused)
        EXPECT_FALSE(WriteSettingText(r.section, r.key, L"v")) << WideToUtf8(r.section) << "/" << WideToUtf8(r.key);
    // None of the refused writes created the file.
    EXPECT_FALSE(std::filesystem::exists(settings.Folder() / "Larkspindle.ini"));
    // A section name may still hold [ and blanks inside it.
    EXPECT_TRUE(WriteSettingText(L"Preset_My [Loud one", L"Pitch", L"1"));
    EXPECT_EQ(ReadSettingText(L"Preset_My [Loud one", L"Pitch", L"", 5), L"1");
}

TEST(SettingsStore, AnUnclosedSectionHeaderCountsAsClosedAndSavesToAStableFile)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> keys;
    } cases[] = {
        { "a header without its bracket", "[Playback\nVolume=40\n[Advanced]\nBufferSize=200\n",
          { "Playback/Volume=40", "Advanced/BufferSize=200" } },
        { "CR LF line ends and blanks after the name", "[Playback]\r\nVolume=40\r\n  [Effects  \r\nTempo=1\r\n",
          { "Playback/Volume=40", "Effects/Tempo=1" } },
        { "CR line ends", "[A\rKey=1\r[B\rKey=2\r", { "A/Key=1", "B/Key=2" } },
        { "a byte-order mark before the first header", "\xEF\xBB\xBF[Sound\nName=x\n", { "Sound/Name=x" } },
        { "a byte-order mark written twice", "\xEF\xBB\xBF\xEF\xBB\xBFTop=1\n[A]\nKey=2\n", { "/Top=1", "A/Key=2" } },
        { "files joined, each with its mark", "[A]\nKey=1\n  \xEF\xBB\xBF[B]\nKey=2\n", { "A/Key=1", "B/Key=2" } },
        { "the last line, without a line end", "[A]\nKey=1\n[B", { "A/Key=1" } },
        { "a bracket alone opens the unnamed section", "[A]\nKey=1\n[\nLoose=2\n", { "/Loose=2", "A/Key=1" } },
    };
    PrivateSettings settings;
    int number = 0;
    for (const auto& c : cases) {
        // Each text is saved once, and that result is saved again. Equal bytes show the first save
        // already reached its stable form.
        const std::string first = SavedAgain(settings, "first" + std::to_string(number) + ".ini", c.text);
        const std::string second = SavedAgain(settings, "second" + std::to_string(number++) + ".ini", first);
        EXPECT_EQ(second, first) << c.what;
        // The keys are listed in saved order, which puts the unnamed section's keys first; a
        // header on the last line with no keys under it leaves nothing.
        EXPECT_EQ(KeyLines(first), c.keys) << c.what << "\n" << first;
        // Every saved key also reads back through the store with the same value.
        for (const IniLine& line : ParseIniText(first)) {
            EXPECT_EQ(ReadSettingText(Utf8ToWide(line.section), Utf8ToWide(line.key), L"missing", 100),
                      Utf8ToWide(line.value)) << c.what;
        }
    }
}

TEST(SettingsStore, ASettingsFileThatIsALinkIsWrittenThroughIt)
{
    PrivateSettings settings;
    const std::filesystem::path dotfiles = settings.Folder() / "dotfiles";
    const std::filesystem::path target = dotfiles / "settings.ini";
    const std::filesystem::path link = settings.Folder() / "Larkspindle.ini";
    std::filesystem::create_directory(dotfiles);
    WriteFileBytes(target, "[A]\nKey=1\n");
    // A relative link, resolved from the folder the link is in.
    std::filesystem::create_symlink("dotfiles/settings.ini", link);
    EXPECT_EQ(ReadSettingInt(L"A", L"Key", 0), 1);
    ASSERT_TRUE(WriteSettingInt(L"A", L"Key", 2));
    // The write went through the link: it is still a link, the target holds the new value, and no
    // temporary file is left beside the target.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FindIniValue(ParseIniText(ReadFileBytes(target)), "A", "Key"), "2");
    EXPECT_EQ(FolderEntries(dotfiles), std::vector<std::string> { "settings.ini" });

    // A link that leads nowhere is left as it is rather than replaced by a file.
    std::filesystem::remove(target);
    // With its target gone, the write through the link fails and creates nothing.
    EXPECT_FALSE(WriteSettingInt(L"A", L"Key", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(FolderEntries(dotfiles).empty());
}

// Garbage is kept aside byte for byte under a dated name and the store starts empty; what holds
// settings, even among stray lines, is read as it is. The store tells which it met.
TEST(SettingsStore, AFileThatHoldsNoSettingsIsKeptAsideAndNothingElseIs)
{
    // Damaged means NUL bytes, bytes that are not UTF-8, UTF-16 text, or text without a single
    // settings line. A file with at least one key among stray lines, or with only comments or
    // blank lines, is read as it is.
    const struct {
        const char* what;
        std::string bytes;
        bool damaged;
    } cases[] = {
        { "NUL bytes", std::string("[A]\nKey=1\n\0\0\0\0", 14), true },
        { "bytes that are no UTF-8", "[A]\nKey=\xff\xfe\xfd\n", true },
        { "UTF-16 text", std::string("\xff\xfe[\0A\0]\0\n\0", 10), true },
        { "text without one settings line", "Dear diary,\ntoday the disk broke.\n", true },
        { "settings among stray lines", "stray words\n[A]\nKey=1\n", false },
        { "comments only", "; nothing set yet\n", false },
        { "blank lines", "\n \n\t\n", false },
    };
    std::vector<SettingsFileEvent> events;
    std::string kept;
    // Records each event and the path that comes with it; for SetAsideDamaged, that path is the
    // copy kept aside.
    SetSettingsFileObserver([&](SettingsFileEvent event, const std::string& path) {
        events.push_back(event);
        kept = path;
    });
    int number = 0;
    for (const auto& c : cases) {
        PrivateSettings settings;
        events.clear();
        const std::filesystem::path file = settings.UseFile("case" + std::to_string(number++) + ".ini", c.bytes);
        // For a damaged file, the read gives the default 7, and the write after it still succeeds.
        const int read = ReadSettingInt(L"A", L"Key", 7);
        ASSERT_TRUE(WriteSettingInt(L"B", L"Written", 1)) << c.what;
        if (c.damaged) {
            EXPECT_EQ(read, 7) << c.what;
            EXPECT_EQ(events, std::vector<SettingsFileEvent> { SettingsFileEvent::SetAsideDamaged }) << c.what;
            // The copy kept aside sits beside the file, under the file's name followed by
            // .damaged- and a suffix.
            EXPECT_EQ(kept.rfind(file.string() + ".damaged-", 0), 0u) << c.what << ": " << kept;
            EXPECT_TRUE(ReadFileBytes(kept) == c.bytes) << c.what;
            // The new file holds only what was written after the store started empty.
            EXPECT_EQ(ReadFileBytes(file), "[B]\nWritten=1\n") << c.what;
        } else {
            EXPECT_TRUE(events.empty()) << c.what;
            // Nothing was set aside, so the settings file is the only entry in the folder.
            EXPECT_EQ(FolderEntries(settings.Folder().Path()).size(), 1u) << c.what;
        }
    }
    // Clears the observer so later tests run without it.
    SetSettingsFileObserver({});
}

// A saved playlist of 100,000 entries (11.7 MB with paths of a music library's length) is a
// settings file like any other, far below the size that is refused.
TEST(SettingsStore, ASavedPlaylistOfAHundredThousandEntriesIsRead)
{
    std::string text = "[State]\nTrackCount=100000\n[Playlist]\n";
    for (int i = 0; i < 100000; ++i)
        text += "Track" + std::to_string(i) + "=/home/listener/Music/Artist Name " + std::to_string(i / 100)
            + "/Album Title " + std::to_string(i / 10) + " (2019)/07 - A Track Title of Some Length " + std::to_string(i)
            + ".flac\n";
    PrivateSettings settings;
    bool refused = false;
    SetSettingsFileObserver([&](SettingsFileEvent, const std::string&) { refused = true; });
    settings.UseFile("Larkspindle.ini", text);
    // The last track, read with a 512-character cap that its path fits within.
    EXPECT_EQ(ReadSettingText(L"Playlist", L"Track99999", L"", 512),
        L"/home/listener/Music/Artist Name 999/Album Title 9999 (2019)/07 - A Track Title of Some Length 99999.flac");
    SetSettingsFileObserver({});
    EXPECT_FALSE(refused);
    // The text built above is over 11 MiB (11 << 20 bytes), so the read covered a file at least
    // that large.
    EXPECT_GT(text.size(), size_t(11) << 20);
}

// A write that would make the file larger than any the store reads (which the next start would
// set aside with every setting) fails as a write does: the old file stays whole and the observer
// hears of it. Once the value is gone, the next write is made.
TEST(SettingsStore, AWriteLargerThanTheFileReadIsRefusedAndTheOldFileStays)
{
    PrivateSettings settings;
    const std::filesystem::path file = settings.UseFile("Larkspindle.ini", "[Playback]\nVolume=40\n");
    std::vector<SettingsFileEvent> events;
    SetSettingsFileObserver([&](SettingsFileEvent event, const std::string&) { events.push_back(event); });
    // Four bytes in UTF-8 each.
    EXPECT_FALSE(WriteSettingText(L"Notes", L"Huge", std::wstring(LargestSettingsFileBytes / 4, L'\U0001F3B5')));
    EXPECT_EQ(events, std::vector<SettingsFileEvent> { SettingsFileEvent::WriteFailed });
    EXPECT_TRUE(LastSettingsWriteFailed());
    EXPECT_TRUE(ReadFileBytes(file) == "[Playback]\nVolume=40\n") << "the old file changed";
    // The refused value is still held until its section is erased. After that, the next write
    // succeeds, and the observer hears nothing more.
    EXPECT_TRUE(EraseSettingsSection(L"Notes"));
    EXPECT_TRUE(WriteSettingInt(L"Playback", L"Volume", 60));
    EXPECT_EQ(events.size(), 1u);
    SetSettingsFileObserver({});
    EXPECT_EQ(ReadFileBytes(file), "[Playback]\nVolume=60\n");
}

// Another instance's start cleans the settings folder of the copies a killed write left while
// this one saves, again and again: every save of this one still lands whole.
TEST(SettingsStore, ACleanUpAtAnotherStartLeavesARunningWriteAlone)
{
    PrivateSettings settings;
    const std::filesystem::path file = settings.UseFile("race.ini", "[Playback]\nShuffle=0\n");
    // Each value is half a million characters, which makes every write long enough for the
    // clean-up to run while it is under way.
    const std::wstring large(512 * 1024, L'x');
    std::atomic<bool> writing = true;
    // Runs RemoveStaleSettingsCopies over and over on another thread until the saves end.
    std::thread cleaner([&] {
        while (writing)
            RemoveStaleSettingsCopies(file.string());
    });
    int failed = 0;
    for (int save = 0; save < 40; ++save)
        failed += !WriteSettingText(L"Playback", L"Filler", large + std::to_wstring(save));
    writing = false;
    cleaner.join();
    EXPECT_EQ(failed, 0) << "saves were lost to the clean-up";
    // The file must hold the 40th save's value, which is large followed by 39.
    EXPECT_EQ(FindIniValue(ParseIniText(ReadFileBytes(file)), "Playback", "Filler"), WideToUtf8(large) + "39");
}
