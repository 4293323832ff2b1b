/*
 * Checks the playlist reader and writer against files whose exact bytes are written into a
 * temporary folder: M3U and PLS parsing, playlist detection by extension, expansion of folders
 * into their files, and M3U writing that reads back unchanged. Each case writes its bytes through
 * the fixture's Write, which returns the path as a wide string, and compares what ReadM3uPlaylist,
 * ReadPlsPlaylist or ReadPlaylistFile return with expectations in which a leading "{F}" stands for
 * the temporary folder. The failing-write cases run the write in a forked child, so a file-size
 * limit or a dropped identity never reaches the test process.
 */
#include "playback/PlaylistFiles.h"

#include "platform/system/TextHelpers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Takes the path's native bytes as UTF-8, the same form the expectations and the playlist
// functions use.
std::wstring ListWide(const fs::path& path)
{
    return Utf8ToWide(path.native());
}

// Expected entries name the playlist's folder as "{F}".
std::vector<std::wstring> WithFolder(const std::vector<std::wstring>& entries, const std::wstring& folder)
{
    // Only a leading "{F}" is replaced: with folder "/tmp/x/", "{F}sub/b.mp3" becomes
    // "/tmp/x/sub/b.mp3", and an entry without the prefix is kept as written.
    std::vector<std::wstring> result;
    // The loop variable is a copy, so the replace never changes the caller's list.
    for (std::wstring entry : entries) {
        if (entry.starts_with(L"{F}"))
            entry.replace(0, 3, folder);
        result.push_back(entry);
    }
    return result;
}

class PlaylistFilesTest : public ::testing::Test {
protected:
    // Ends in a slash, so WithFolder can join it directly to a relative entry such as "sub/b.mp3".
    std::wstring Folder() const { return ListWide(temp.Path()) + L"/"; }

    // Overwrites any file of the same name, so a loop that reuses one name reads only the current
    // case's bytes.
    std::wstring Write(const std::string& name, const std::string& bytes) const
    {
        WriteFileBytes(temp / name, bytes);
        return ListWide(temp / name);
    }

    TempFolder temp;
};

TEST_F(PlaylistFilesTest, ReadsM3uLinesAsEntries)
{
    // The zero-byte case builds its std::string with an explicit length of 22, because a literal
    // read as a C string would stop at the zero; those 22 bytes run up to the last entry but leave
    // out the final line end.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> expected;
    } cases[] = {
        { "byte-order mark, CR LF, header and titles",
            "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:12,Title\r\n/music/a.mp3\r\n#EXTINF:-1,Radio\r\nhttp://127.0.0.1/live\r\n",
            { L"/music/a.mp3", L"http://127.0.0.1/live" } },
        { "blanks around a line, a line of blanks, no line end at the end",
            "   \t/music/a.mp3 \t \n    \n\t\n/music/b.mp3",
            { L"/music/a.mp3", L"/music/b.mp3" } },
        { "relative entries join the playlist's folder, backslashes become slashes",
            "sub\\b.mp3\n..\\d.mp3\n\\\\server\\share\\e.mp3\nD:/music/c.mp3\n./f.mp3\n",
            { L"{F}sub/b.mp3", L"{F}../d.mp3", L"{F}//server/share/e.mp3", L"{F}D:/music/c.mp3", L"{F}./f.mp3" } },
        { "absolute paths and addresses of the three schemes stay as written",
            "/music/x\\y.mp3\nHTTPS://Example.org/s\nftp://127.0.0.1/f.mp3\n",
            { L"/music/x\\y.mp3", L"HTTPS://Example.org/s", L"ftp://127.0.0.1/f.mp3" } },
        { "addresses of other schemes stay as written; a drive or a bare colon is a name",
            "mms://host/x\nrtsp://host/y\nRTMP://host/z\npipe:0\nC://x.mp3\n1a://y\n",
            { L"mms://host/x", L"rtsp://host/y", L"RTMP://host/z", L"{F}pipe:0", L"{F}C://x.mp3", L"{F}1a://y" } },
        { "file addresses become local paths; other hosts and undecodable ones are dropped",
            "file:///music/a%20b.mp3\nFILE://LocalHost/m/%C3%A9.mp3\nfile:///100%25%zz.mp3\n"
            "file://server/share/x.mp3\nfile:///bad%00.mp3\nfile:///bad%FF.mp3\nfile://nopath\n",
            { L"/music/a b.mp3", L"/m/\u00e9.mp3", L"/100%%zz.mp3" } },
        { "lines that are not UTF-8 are Windows-1252; bytes it lacks drop the line",
            "/m/caf\xC3\xA9.mp3\n/m/caf\xE9.mp3\n/m/\x80uro \x93q\x94.mp3\n/m/bad\x81.mp3\n",
            { L"/m/caf\u00e9.mp3", L"/m/caf\u00e9.mp3", L"/m/\u20acuro \u201cq\u201d.mp3" } },
        { "a zero byte ends the line as it would a C string",
            std::string("/m/a.mp3\0junk\n/m/b.mp3\n", 22),
            { L"/m/a.mp3", L"/m/b.mp3" } },
        { "a byte-order mark alone, or no entries at all",
            "\xEF\xBB\xBF", {} },
    };
    // Every case rewrites the same list.m3u8, and c.what names the case whose comparison failed.
    for (const auto& c : cases) {
        const std::wstring path = Write("list.m3u8", c.bytes);
        EXPECT_EQ(ReadM3uPlaylist(path), WithFolder(c.expected, Folder())) << c.what;
    }
}

TEST_F(PlaylistFilesTest, ReadsLongLinesWholeAndPassesOverLinesNoPathCouldFill)
{
    // The first line is 5000 bytes and must come back whole; the second is 20001 bytes and must be
    // passed over without losing /m/next.mp3 after it.
    const std::string longLine = "/" + std::string(4999, 'a');
    const std::string tooLong = "/" + std::string(20000, 'b');
    const std::wstring path = Write("long.m3u", longLine + "\r\n" + tooLong + "\r\n/m/next.mp3\r\n");
    EXPECT_EQ(ReadM3uPlaylist(path), (std::vector<std::wstring>{ Utf8ToWide(longLine), L"/m/next.mp3" }));
}

TEST_F(PlaylistFilesTest, ExpandsFoldersAndKeepsMissingFilesAndNestedPlaylists)
{
    fs::create_directories(temp / "album" / "disc2");
    WriteFileBytes(temp / "album" / "disc2" / "b.ogg", "");
    WriteFileBytes(temp / "album" / "notes.txt", "");
    WriteFileBytes(temp / "other.m3u", "/m/never-read.mp3\n");
    // The list holds a folder, a file that does not exist, a nested playlist, and the same folder
    // again as a file address. Each folder expands to its playable file found in a subfolder
    // (notes.txt is left out). The missing file and the nested playlist are kept as entries, and
    // the nested one is never read.
    const std::wstring path = Write("list.m3u", "album\nmissing.mp3\nother.m3u\nfile://" + temp.Path().string() + "/album\n");
    EXPECT_EQ(ReadPlaylistFile(path), WithFolder({ L"{F}album/disc2/b.ogg", L"{F}missing.mp3", L"{F}other.m3u",
                                          L"{F}album/disc2/b.ogg" }, Folder()));
}

TEST_F(PlaylistFilesTest, ReadsEveryPlsEntryInNumberOrderPastGaps)
{
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> expected;
    } cases[] = {
        { "entries 1, 2 and 4, written out of order",
            "[playlist]\r\nNumberOfEntries=3\r\nFile4=d.mp3\r\nFile1=a.mp3\r\nTitle1=A\r\nLength1=12\r\n"
            "File2=http://127.0.0.1/s\r\nFilex=/no.mp3\r\nFile=/no.mp3\r\nVersion=2\r\n",
            { L"{F}a.mp3", L"http://127.0.0.1/s", L"{F}d.mp3" } },
        { "section and key names in any case, byte-order mark, other sections ignored",
            "\xEF\xBB\xBF[other]\nFile1=/no.mp3\n[PlayList]\nfile1 = /m/\xC3\xA9.mp3\nFILE2=sub\\b.mp3\n",
            { L"/m/\u00e9.mp3", L"{F}sub/b.mp3" } },
        { "an empty first entry", "[playlist]\nFile1=\nFile2=/m/b.mp3\n", { L"/m/b.mp3" } },
        { "a value in Windows-1252", "[playlist]\nFile1=/m/caf\xE9.mp3\n", { L"/m/caf\u00e9.mp3" } },
        { "no playlist section", "File1=/m/a.mp3\n", {} },
    };
    // The upper-case .PLS extension shows that the format is chosen whatever the case of the
    // extension.
    for (const auto& c : cases) {
        const std::wstring path = Write("radio.PLS", c.bytes);
        EXPECT_EQ(ReadPlaylistFile(path), WithFolder(c.expected, Folder())) << c.what;
    }
}

TEST_F(PlaylistFilesTest, ReadsAtMostAThousandPlsEntries)
{
    std::string bytes = "[playlist]\n";
    // Writes 1001 numbered entries; only File1 to File1000 may come back.
    for (int n = 1; n <= 1001; ++n)
        bytes += "File" + std::to_string(n) + "=/m/" + std::to_string(n) + ".mp3\n";
    const std::vector<std::wstring> entries = ReadPlsPlaylist(Write("big.pls", bytes));
    // The size is asserted first, so front and back are never read from an empty list.
    ASSERT_EQ(entries.size(), 1000u);
    EXPECT_EQ(entries.front(), L"/m/1.mp3");
    EXPECT_EQ(entries.back(), L"/m/1000.mp3");
}

TEST_F(PlaylistFilesTest, UnreadablePlaylistsReadAsEmpty)
{
    // A folder and two named pipes carry playlist extensions. A plain open of a pipe for reading
    // blocks until a writer appears, so a test that ends shows the reader did not wait on them.
    fs::create_directories(temp / "folder.m3u");
    ASSERT_EQ(mkfifo((temp / "pipe.m3u").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((temp / "pipe.pls").c_str(), 0600), 0);
    for (const char* name : { "missing.m3u", "missing.pls", "folder.m3u", "pipe.m3u", "pipe.pls" })
        EXPECT_TRUE(ReadPlaylistFile(ListWide(temp / name)).empty()) << name;
}

TEST_F(PlaylistFilesTest, KnowsPlaylistsByExtension)
{
    const struct {
        const wchar_t* path;
        bool playlist;
    } cases[] = {
        { L"/m/LIST.M3U8", true }, { L"/m/a.m3u", true }, { L"radio.Pls", true }, { L"/m/list.txt", false },
        { L"/m/list.m3u.mp3", false }, { L"/m.m3u/list", false }, { L"m3u", false }, { L"/m/.pls", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlaylistFile(c.path), c.playlist) << c.path;

    // Any other extension is read as M3U; a path without a dot is not read at all.
    const std::wstring text = Write("list.txt", "/m/a.mp3\n");
    // list.txt is no playlist to IsPlaylistFile, yet ReadPlaylistFile still reads it as M3U.
    EXPECT_EQ(ReadPlaylistFile(text), std::vector<std::wstring>{ L"/m/a.mp3" });
    // The folder path must contain no dot, or "plain" could seem to take an extension from its
    // folder.
    ASSERT_EQ(Folder().find(L'.'), std::wstring::npos);
    EXPECT_TRUE(ReadPlaylistFile(Write("plain", "/m/a.mp3\n")).empty());
}

TEST_F(PlaylistFilesTest, AppendsPlaylistEntriesInPlaceOfThePlaylist)
{
    const std::wstring playlist = Write("list.m3u", "/m/a.mp3\n/m/b.mp3\n");
    std::vector<std::wstring> list = { L"/m/first.mp3" };
    // A playlist is replaced by its entries, a plain path is appended as it is, and an empty PLS
    // adds nothing, not even its own path.
    AppendPathOrPlaylistEntries(playlist, list);
    AppendPathOrPlaylistEntries(L"/m/video.mp4", list);
    AppendPathOrPlaylistEntries(Write("empty.pls", ""), list);
    EXPECT_EQ(list, (std::vector<std::wstring>{ L"/m/first.mp3", L"/m/a.mp3", L"/m/b.mp3", L"/m/video.mp4" }));
}

TEST_F(PlaylistFilesTest, WritesM3uThatReadsBack)
{
    const std::wstring path = ListWide(temp / "saved.m3u");
    const std::vector<std::wstring> items = { L"/music/caf\u00e9 \u266b.mp3", L"http://127.0.0.1:8000/live" };
    // The expected bytes show the layout: a UTF-8 byte-order mark, an #EXTM3U header, and CR LF
    // after every line, including the last.
    ASSERT_TRUE(WriteM3uPlaylist(path, items));
    EXPECT_EQ(ReadFileBytes(temp / "saved.m3u"),
        "\xEF\xBB\xBF#EXTM3U\r\n/music/caf\xC3\xA9 \xE2\x99\xAB.mp3\r\nhttp://127.0.0.1:8000/live\r\n");
    EXPECT_EQ(ReadM3uPlaylist(path), items);

    // An empty list still writes the byte-order mark and the header.
    ASSERT_TRUE(WriteM3uPlaylist(path, {}));
    EXPECT_EQ(ReadFileBytes(temp / "saved.m3u"), "\xEF\xBB\xBF#EXTM3U\r\n");
    // Only saved.m3u is left in the folder, so no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST_F(PlaylistFilesTest, EntriesThatLinesCouldNotHoldRoundTripExactly)
{
    // The longest path the system takes (PATH_MAX - 1 bytes), every byte after the first escaped.
    const std::wstring longest = L"/" + std::wstring((PATH_MAX - 6) / 2, L'\u00e9') + L"\n#;?";
    ASSERT_EQ(WideToUtf8(longest).size(), size_t(PATH_MAX - 1));
    // Each item is one a plain line could not carry as written: an embedded CR or LF, a trailing
    // blank or tab, literal percent sequences that must not be decoded, a 5001-byte path, or an
    // address with a space.
    const std::vector<std::wstring> items = {
        L"/music/two\nlines.mp3", L"/music/cr\r.mp3", L"/music/crlf\r\n.mp3", L"/music/\n", L"/music/blank ",
        L"/music/tab\t", L"/music/100% \u00e9t\u00e9 #1;?\\&+\n.mp3", L"/music/%41%0A\n", longest,
        L"/music/plain.mp3", L"/" + std::wstring(5000, L'a'), L"http://127.0.0.1/a b",
    };
    const std::wstring path = ListWide(temp / "hostile.m3u");
    ASSERT_TRUE(WriteM3uPlaylist(path, items));
    EXPECT_EQ(ReadM3uPlaylist(path), items);
    EXPECT_NE(ReadFileBytes(temp / "hostile.m3u").find("\r\n/music/plain.mp3\r\n"), std::string::npos)
        << "entries that read back as they stand are written as they stand";

    // An address cannot hold a line break or end in a blank: those are written escaped, which
    // names the same resource.
    ASSERT_TRUE(WriteM3uPlaylist(path, { L"http://127.0.0.1/a b\nc\t " }));
    // The interior space, the LF, the tab and the trailing space become %20, %0A, %09 and %20, and
    // the read returns this escaped form, not the original.
    EXPECT_EQ(ReadM3uPlaylist(path), (std::vector<std::wstring>{ L"http://127.0.0.1/a%20b%0Ac%09%20" }));
}

// Runs work in a child process, so limits and identities it takes on stay there; true when the
// child reports that the write failed.
template <typename Work>
bool WriteFailsInChild(Work work)
{
    const pid_t child = fork();
    // The child exits with 1 when the work returned true, meaning the write succeeded, and with 0
    // when it failed. _exit skips the atexit handlers and the buffered output the child inherited
    // from the test process.
    if (child == 0)
        _exit(work() ? 1 : 0);
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal all count as no failure reported.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PlaylistFilesTest, FailedWriteReportsFailureAndKeepsTheOldFile)
{
    // The parent folder does not exist: the write must fail and must not create it.
    EXPECT_FALSE(WriteM3uPlaylist(ListWide(temp / "missing" / "saved.m3u"), { L"/m/a.mp3" }));
    EXPECT_FALSE(fs::exists(temp / "missing"));

    // The file system refuses the write part-way; a file-size limit stands in for a full disk.
    const std::wstring path = Write("saved.m3u", "old contents");
    EXPECT_TRUE(WriteFailsInChild([&] {
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring
        // it makes the write fail with EFBIG instead, so WriteM3uPlaylist sees an error.
        signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes is less than the 5005-byte entry plus its header, so the write is cut off
        // part-way.
        const rlimit limit = { 1000, 1000 };
        return setrlimit(RLIMIT_FSIZE, &limit) == 0
            && WriteM3uPlaylist(path, { L"/" + std::wstring(5000, L'a') + L".mp3" });
    }));
    // Checked in the parent after the child has ended: the failed write left the old contents in
    // place.
    EXPECT_EQ(ReadFileBytes(temp / "saved.m3u"), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
}

TEST_F(PlaylistFilesTest, WriteIntoAFolderWithoutWritePermissionFails)
{
    fs::create_directories(temp / "locked");
    WriteFileBytes(temp / "locked" / "saved.m3u", "old contents");
    // Others may search the temporary folder so that "nobody" can reach locked. locked itself
    // allows only reading and searching, so nothing can be created or renamed inside it.
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(temp / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read
            | fs::perms::others_exec);
    const std::wstring path = ListWide(temp / "locked" / "saved.m3u");
    // Permissions do not bind root, so root writes as the unprivileged user "nobody" (65534).
    EXPECT_TRUE(WriteFailsInChild([&] {
        // Without root, the permissions already apply. As root, the group is dropped before the
        // user, because once the user is unprivileged setgid is no longer allowed. A failed drop
        // returns true and so counts as a write that succeeded.
        const bool dropped = geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
        return !dropped || WriteM3uPlaylist(path, { L"/m/a.mp3" });
    }));
    fs::permissions(temp / "locked", fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(temp / "locked" / "saved.m3u"), "old contents");
    // locked still holds only saved.m3u: no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp / "locked"), fs::directory_iterator()), 1);
}

} // namespace
