/*
 * Checks how a user's choice becomes a list to play: BuildOpenedList for files and playlists
 * chosen together, ListFolderForAdding for a folder, and MediaPathsFromClipboard for a clipboard's
 * file list or text. Each test makes real files under a TempFolder through the fixture's Touch. It
 * then compares the returned wide paths with paths built by Path the same way, so the fixture's
 * conversion must spell paths as the code under test does.
 */
#include "playback/MediaSelection.h"

#include "platform/system/TextHelpers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Converts the native narrow path to the wide form the selection functions take and return, so
// expected values match the code's own spelling.
std::wstring SelectionWide(const fs::path& path)
{
    return Utf8ToWide(path.native());
}

class MediaSelectionTest : public ::testing::Test {
protected:
    std::wstring Path(const std::string& relative) const { return SelectionWide(temp / relative); }

    // Creates any missing parent folders first, so nested names such as "m/a.mp3" can be touched
    // directly; the default empty bytes make an empty file.
    void Touch(const std::string& relative, const std::string& bytes = "") const
    {
        fs::create_directories((temp / relative).parent_path());
        WriteFileBytes(temp / relative, bytes);
    }

    TempFolder temp;
};

TEST_F(MediaSelectionTest, BuildsWhatOpenFilesPlays)
{
    // Folder m mixes mp3 and mp4 files and folder v holds only an mp4, so the folder cases can
    // show how a chosen file of each kind is joined with its neighbours.
    for (const char* name : { "m/a.mp3", "m/b.mp3", "m/video.mp4", "v/clip.mp4" })
        Touch(name);
    // Playlist entries are absolute paths that need not exist; the expectations show they come
    // through as written.
    Touch("one.m3u", "/x/1.mp3\n/x/2.mp3\n");
    Touch("two.pls", "[playlist]\nFile1=/x/3.mp3\n");
    Touch("empty.m3u", "#EXTM3U\n");

    const struct {
        const char* what;
        std::vector<std::wstring> chosen;
        bool loadFolder;
        std::vector<std::wstring> expected; // in any order when loadFolder is set
        std::wstring playing; // empty: the first item plays
    } cases[] = {
        { "two playlists give their entries one after the other", { Path("one.m3u"), Path("two.pls") }, true,
            { L"/x/1.mp3", L"/x/2.mp3", L"/x/3.mp3" }, L"/x/1.mp3" },
        { "several files are taken as chosen", { Path("m/b.mp3"), Path("v/clip.mp4"), Path("one.m3u") }, true,
            { Path("m/b.mp3"), Path("v/clip.mp4"), L"/x/1.mp3", L"/x/2.mp3" }, Path("m/b.mp3") },
        { "one playlist ignores the folder setting", { Path("two.pls") }, true, { L"/x/3.mp3" }, L"/x/3.mp3" },
        { "one file with the folder setting plays it within its folder", { Path("m/b.mp3") }, true,
            { Path("m/a.mp3"), Path("m/b.mp3") }, Path("m/b.mp3") },
        { "one file of a kind folders do not take plays within its folder", { Path("m/video.mp4") }, true,
            { Path("m/a.mp3"), Path("m/b.mp3"), Path("m/video.mp4") }, Path("m/video.mp4") },
        { "one such file alone in its folder plays", { Path("v/clip.mp4") }, true, { Path("v/clip.mp4") },
            Path("v/clip.mp4") },
        { "one file without the folder setting", { Path("m/video.mp4") }, false, { Path("m/video.mp4") },
            Path("m/video.mp4") },
        { "an empty playlist gives nothing", { Path("empty.m3u") }, false, {}, L"" },
    };
    // A single chosen item with the folder setting can list a folder whose order the test does not
    // fix, so those cases compare as sets. All others must keep the chosen order, with each
    // playlist's entries expanded where the playlist stood.
    for (const auto& c : cases) {
        const OpenedList opened = BuildOpenedList(c.chosen, c.loadFolder);
        if (c.chosen.size() == 1 && c.loadFolder)
            EXPECT_EQ(std::set<std::wstring>(opened.items.begin(), opened.items.end()),
                std::set<std::wstring>(c.expected.begin(), c.expected.end())) << c.what;
        else
            EXPECT_EQ(opened.items, c.expected) << c.what;
        // An empty list has no item to play, so itemToPlay is not checked for it.
        if (opened.items.empty())
            continue;
        // ASSERT rather than EXPECT, so a bad index stops this test before the indexing below
        // reads past the list.
        ASSERT_LT(opened.itemToPlay, static_cast<int>(opened.items.size())) << c.what;
        if (!c.playing.empty())
            EXPECT_EQ(opened.items[opened.itemToPlay], c.playing) << c.what;
        else
            EXPECT_EQ(opened.itemToPlay, 0) << c.what;
    }
}

TEST_F(MediaSelectionTest, AddFolderSortsByFullPathCaseSensitively)
{
    for (const char* name : { "M/b.mp3", "M/A/z.mp3", "M/a.mp3", "M/C.ogg", "M/a/y.flac", "M/notes.txt" })
        Touch(name);
    // The order is plain code-unit order over whole paths: 'A' and 'C' sort before 'a', and
    // "a.mp3" before "a/y.flac" because '.' sorts before '/'. notes.txt is left out.
    EXPECT_EQ(ListFolderForAdding(Path("M")), (std::vector<std::wstring>{ Path("M/A/z.mp3"), Path("M/C.ogg"),
                                                  Path("M/a.mp3"), Path("M/a/y.flac"), Path("M/b.mp3") }));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(ListFolderForAdding(Path("M/A/none")).empty());
}

TEST_F(MediaSelectionTest, PastesFilesAndFoldersFromTheFileList)
{
    Touch("f/one.mp3");
    Touch("f/sub/two.ogg");
    Touch("f/skip.txt");
    Touch("single.FLAC");
    Touch("video.mp4");
    ClipboardContents contents;
    // The list holds a FLAC with an upper-case extension, an empty entry, a missing file, an mp4,
    // a folder and an over-long path. Only the FLAC and the folder's two audio files come back, so
    // skip.txt inside the folder is dropped too.
    contents.files = { Path("single.FLAC"), L"", Path("missing.mp3"), Path("video.mp4"), Path("f"),
        L"/" + std::wstring(32767, L'a') };
    // This text is not used because the file list already gave results.
    contents.text = L"http://127.0.0.1/ignored";
    const std::vector<std::wstring> pasted = MediaPathsFromClipboard(contents);
    ASSERT_EQ(pasted.size(), 3u);
    EXPECT_EQ(pasted[0], Path("single.FLAC"));
    // Files found inside the pasted folder come after the single file, in an order the test does
    // not fix.
    EXPECT_EQ(std::set<std::wstring>(pasted.begin() + 1, pasted.end()),
        (std::set<std::wstring>{ Path("f/one.mp3"), Path("f/sub/two.ogg") }));
}

TEST_F(MediaSelectionTest, PastesAddressesAndPathsFromTextWhenTheFileListGivesNothing)
{
    Touch("f/one.mp3");
    Touch("a b.mp3");
    Touch("video.mp4");
    ClipboardContents contents;
    // The only listed file is an mp4, which is dropped, so the file list gives nothing and the
    // text is read instead.
    contents.files = { Path("video.mp4") };
    // Lines split on \r and \n are trimmed of spaces and tabs, and blank lines are skipped. The
    // https, rtsp and mms addresses are kept. The upper-case HTTP line, the missing file and
    // video.mp4 are dropped. The folder expands to its audio file, and the inner space of "a
    // b.mp3" survives.
    contents.text = L"  \thttps://127.0.0.1/live?x=1 \t\r\n\r\n\n" + Path("f") + L"\r"
        + Path("nothing.mp3") + L"\n  HTTP://127.0.0.1/upper\nrtsp://127.0.0.1/cam\n\t" + Path("a b.mp3")
        + L"  \nmms://127.0.0.1/old\n" + Path("video.mp4");
    EXPECT_EQ(MediaPathsFromClipboard(contents),
        (std::vector<std::wstring>{ L"https://127.0.0.1/live?x=1", Path("f/one.mp3"), L"rtsp://127.0.0.1/cam",
            Path("a b.mp3"), L"mms://127.0.0.1/old" }));

    // Default contents, with no files and no text, give an empty result.
    EXPECT_TRUE(MediaPathsFromClipboard({}).empty());
}

} // namespace
