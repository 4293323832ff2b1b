/*
 * The folder scan is checked on real trees built in a TempFolder: which names count as audio, how
 * ScanFolderRecursive appends the supported regular files below a folder to a list, and how
 * LoadFolderOfFile replaces the list with a file's neighbours and returns that file's index.
 * Expected paths go through ScanWide so they match the scanner's wide output, and most lists are
 * compared as sets, because the listing order is not fixed.
 */
#include "playback/FolderScan.h"

#include "platform/system/TextHelpers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::wstring ScanWide(const fs::path& path)
{
    // The native path is UTF-8 bytes; widening it gives the same form the scanner returns.
    return Utf8ToWide(path.native());
}

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    // Empty contents are enough, since only names and file types are checked.
    WriteFileBytes(file, "");
}

std::set<std::wstring> AsSet(const std::vector<std::wstring>& list)
{
    // Order and duplicates are dropped, so a list's size must be checked beside its set.
    return { list.begin(), list.end() };
}

TEST(SupportedAudioExtensions, ComparesWholeExtensionsWithoutRegardToCase)
{
    const struct {
        const wchar_t* extension;
        bool supported;
    } cases[] = {
        { L".mp3", true }, { L".MP3", true }, { L".Flac", true }, { L".midi", true }, { L".DSF", true },
        { L".mp4", false }, { L".m4r", false }, { L".mp2", false }, { L".aif", false }, { L".mp", false },
        { L".mp3 ", false }, { L"mp3", false }, { L"", false }, { L".m\u0130d", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSupportedAudioExtension(c.extension), c.supported) << c.extension;
}

TEST(SupportedAudioExtensions, ExtensionRunsFromTheLastDotOfTheWholePath)
{
    EXPECT_EQ(GetPathExtension(L"/m/a.b.MP3"), L".MP3");
    // The last dot of the whole path counts, even inside a folder name; a path with no dot gives
    // an empty extension.
    EXPECT_EQ(GetPathExtension(L"/m/v1.0/readme"), L".0/readme");
    EXPECT_EQ(GetPathExtension(L"/m/readme"), L"");
}

class FolderScanTest : public ::testing::Test {
protected:
    std::wstring Path(const std::string& relative) const { return ScanWide(temp / relative); }

    TempFolder temp;
};

TEST_F(FolderScanTest, ScansDepthFirstAndTakesOnlySupportedRegularFiles)
{
    // The tree also holds unsupported and extensionless names, a dotted folder, and a name whose
    // byte \xE9 is not valid UTF-8; none of these reach the list.
    for (const char* name : { "m/a.mp3", "m/B.FLAC", "m/S/x.mp3", "m/S/y.Ogg", "m/S/deeper/z.wv", "m/T/u.opus",
             "m/notes.txt", "m/video.mp4", "m/noext", "m/v1.0/README", "m/v1.0/song.mp3", "m/caf\xE9.mp3" })
        Touch(temp / name);
    // A pipe named like an MP3 must be left out, because only regular files are taken.
    ASSERT_EQ(mkfifo((temp / "m" / "pipe.mp3").c_str(), 0600), 0);

    // The entry already present shows that the scan appends and keeps what the list held.
    std::vector<std::wstring> list = { L"kept" };
    ScanFolderRecursive(Path("m"), list, 0);
    ASSERT_EQ(list.front(), L"kept");
    list.erase(list.begin());
    EXPECT_EQ(AsSet(list),
        AsSet({ Path("m/a.mp3"), Path("m/B.FLAC"), Path("m/S/x.mp3"), Path("m/S/y.Ogg"), Path("m/S/deeper/z.wv"),
            Path("m/T/u.opus"), Path("m/v1.0/song.mp3") }));
    // With the set equal, a size of 7 rules out duplicates.
    EXPECT_EQ(list.size(), 7u);

    // Each folder's files come together, where the listing met the folder.
    for (const std::wstring& folder : { Path("m/S/"), Path("m/T/"), Path("m/v1.0/") }) {
        const auto inFolder = [&](const std::wstring& path) { return path.starts_with(folder); };
        const auto first = std::find_if(list.begin(), list.end(), inFolder);
        const auto last = std::find_if(list.rbegin(), list.rend(), inFolder).base();
        // A folder's entries are contiguous only when their count equals the span from the first
        // to one past the last; for example, entries at positions 2, 3 and 4 give 5 - 2 = 3.
        EXPECT_EQ(std::count_if(list.begin(), list.end(), inFolder), last - first) << folder;
    }
}

TEST_F(FolderScanTest, SkipsLinksToFilesAndFolders)
{
    Touch(temp / "m/real.mp3");
    Touch(temp / "elsewhere/outside.mp3");
    fs::create_symlink(temp / "m/real.mp3", temp / "m/link.mp3");
    fs::create_directory_symlink(temp / "elsewhere", temp / "m/linked folder");
    // A link to a file, a link to a folder elsewhere, and a link looping back to m are all
    // skipped, so the loop never recurses.
    fs::create_directory_symlink(temp / "m", temp / "m/loop");
    std::vector<std::wstring> list;
    ScanFolderRecursive(Path("m"), list, 0);
    EXPECT_EQ(list, std::vector<std::wstring>{ Path("m/real.mp3") });
}

TEST_F(FolderScanTest, SearchesThirtyTwoLevelsBelowTheChosenFolder)
{
    fs::path folder = temp / "top";
    // The files run from f0 in "top" down to f34, 34 folders below it; the depths 0 to 32 give 33
    // files, so f33 is the first file left out.
    for (int level = 0; level <= 34; ++level) {
        Touch(folder / ("f" + std::to_string(level) + ".mp3"));
        folder /= "d";
    }
    std::vector<std::wstring> list;
    ScanFolderRecursive(Path("top"), list, 0);
    const auto named = [&](const wchar_t* name) {
        return std::count_if(list.begin(), list.end(), [name](const std::wstring& path) { return path.ends_with(name); });
    };
    EXPECT_EQ(list.size(), 33u);
    EXPECT_EQ(named(L"/f32.mp3"), 1);
    EXPECT_EQ(named(L"/f33.mp3"), 0);
}

TEST_F(FolderScanTest, JoinsNamesWithOneSeparatorAndIgnoresMissingFolders)
{
    Touch(temp / "m/a.mp3");
    std::vector<std::wstring> list;
    // A trailing separator on the folder is not doubled in the joined paths.
    ScanFolderRecursive(Path("m") + L"/", list, 0);
    EXPECT_EQ(list, std::vector<std::wstring>{ Path("m/a.mp3") });

    list.clear();
    // A missing folder and a path to a file both add nothing.
    ScanFolderRecursive(Path("missing"), list, 0);
    ScanFolderRecursive(Path("m/a.mp3"), list, 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(FolderScanTest, LoadsTheSupportedNeighboursOfAFile)
{
    for (const char* name : { "m/a.mp3", "m/b.mp3", "m/B.mp3", "m/c.ogg", "m/notes.txt", "m/video.mp4", "m/noext",
             "m/folder.mp3/inner.mp3", "m/film.mkv" })
        Touch(temp / name);
    // Unlike the recursive scan, loading a file's folder keeps a link to a file as a neighbour.
    fs::create_symlink(temp / "m/a.mp3", temp / "m/linked.mp3");
    const std::set<std::wstring> neighbours
        = { Path("m/a.mp3"), Path("m/b.mp3"), Path("m/B.mp3"), Path("m/c.ogg"), Path("m/linked.mp3") };

    std::vector<std::wstring> list = { L"replaced" };
    for (const char* name : { "m/b.mp3", "m/B.mp3", "m/linked.mp3" }) {
        const int index = LoadFolderOfFile(Path(name), list);
        EXPECT_EQ(AsSet(list), neighbours);
        ASSERT_LT(index, static_cast<int>(list.size()));
        EXPECT_EQ(list[index], Path(name));
    }

    // Audio of a kind the table lacks (this .mp4 holds no picture) plays in its place by name among
    // its neighbours; a video plays alone.
    const int index = LoadFolderOfFile(Path("m/video.mp4"), list);
    // Here the order is fixed: byte order by name, with B before b, and the .mp4 placed among the
    // rest.
    EXPECT_EQ(list, (std::vector<std::wstring>{ Path("m/a.mp3"), Path("m/B.mp3"), Path("m/b.mp3"), Path("m/c.ogg"),
                        Path("m/linked.mp3"), Path("m/video.mp4") }));
    EXPECT_EQ(index, 5);
    EXPECT_EQ(LoadFolderOfFile(Path("m/film.mkv"), list), 0);
    EXPECT_EQ(list, std::vector<std::wstring>{ Path("m/film.mkv") });
}

TEST_F(FolderScanTest, LoadsTheFileAloneWhenItsFolderCannotBeListed)
{
    std::vector<std::wstring> list = { L"replaced" };
    // A bare name, or a file in a folder that is missing, gives the file alone at index 0.
    EXPECT_EQ(LoadFolderOfFile(L"song.mp3", list), 0);
    EXPECT_EQ(list, std::vector<std::wstring>{ L"song.mp3" });
    EXPECT_EQ(LoadFolderOfFile(Path("missing/song.mp3"), list), 0);
    EXPECT_EQ(list, std::vector<std::wstring>{ Path("missing/song.mp3") });

    // A folder holding only a video also gives the video alone.
    Touch(temp / "only/video.mp4");
    EXPECT_EQ(LoadFolderOfFile(Path("only/video.mp4"), list), 0);
    EXPECT_EQ(list, std::vector<std::wstring>{ Path("only/video.mp4") });
}

} // namespace
