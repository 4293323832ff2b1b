/*
 * Tests the global RecentFileList that AddRecentFile keeps, and its round trip through the
 * [RecentFiles] section by ReadRecentFiles and WriteRecentFiles. Adding a path puts it first,
 * removes its earlier copy, refuses empty strings and URLs, and keeps ten paths at most.
 */
#include "tests/core/SettingsTestSupport.h"

#include "core/RecentFiles.h"

#include <gtest/gtest.h>

TEST(RecentFiles, AddingKeepsTenLocalPathsMostRecentFirst)
{
    RecentFileList.clear();
    for (int i = 0; i < 12; ++i)
        AddRecentFile(L"/music/" + std::to_wstring(i) + L".mp3");
    // The empty path, the http URL and the file URL are all refused, so the ten entries stay
    // 11.mp3 down to 2.mp3.
    AddRecentFile(L"");
    AddRecentFile(L"http://radio.example/stream");
    AddRecentFile(L"file:///music/x.mp3");
    ASSERT_EQ(RecentFileList.size(), 10u);
    EXPECT_EQ(RecentFileList.front(), L"/music/11.mp3");
    EXPECT_EQ(RecentFileList.back(), L"/music/2.mp3");

    // A path already in the list moves to the front instead of being added twice, so the size
    // stays 10.
    AddRecentFile(L"/music/5.mp3");
    ASSERT_EQ(RecentFileList.size(), 10u);
    EXPECT_EQ(RecentFileList.front(), L"/music/5.mp3");
    EXPECT_EQ(std::count(RecentFileList.begin(), RecentFileList.end(), L"/music/5.mp3"), 1);
}

// Paths that differ only in letter case name two different files on Linux.
TEST(RecentFiles, PathsAreComparedExactly)
{
    RecentFileList = { L"/music/5.mp3" };
    AddRecentFile(L"/MUSIC/5.MP3");
    EXPECT_EQ(RecentFileList, (std::vector<std::wstring> { L"/MUSIC/5.MP3", L"/music/5.mp3" }));
}

TEST(RecentFiles, TheSectionIsRewrittenWholeAndReadInStoredOrder)
{
    PrivateSettings settings;
    // Gaps in the numbering do not stop the reading (File7 and File9 follow File0), and Stray is
    // ignored.
    settings.UseFile("Larkspindle.ini", "[RecentFiles]\nFile0=/old/a.mp3\nFile7=/old/h.mp3\nFile9=/old/j.mp3\nStray=1\n");
    ReadRecentFiles();
    EXPECT_EQ(RecentFileList, (std::vector<std::wstring> { L"/old/a.mp3", L"/old/h.mp3", L"/old/j.mp3" }));

    RecentFileList = { L"/new/one.ogg", L"/new/two.flac" };
    WriteRecentFiles();
    const std::vector<IniLine> lines = settings.SavedLines();
    // Only two lines remain, so the old File7 and File9 were removed rather than left after the
    // shorter list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FindIniValue(lines, "RecentFiles", "File0"), "/new/one.ogg");
    EXPECT_EQ(FindIniValue(lines, "RecentFiles", "File1"), "/new/two.flac");
}
