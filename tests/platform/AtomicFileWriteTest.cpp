/*
 * Tests WriteFileAtomically against a temporary folder. A replaced file keeps its permissions, and
 * a symbolic link is written through and stays a link. Failing writes return false and leave
 * nothing new in the folder.
 */
#include "platform/system/AtomicFileWrite.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Counts the entries in the folder; a count of one shows no temporary file was left beside the
// target.
long FilesIn(const fs::path& folder)
{
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(AtomicFileWrite, ReplacesContentsAndKeepsPermissions)
{
    TempFolder temp;
    const fs::path file = temp / "file.txt";
    ASSERT_TRUE(WriteFileAtomically(file.string(), "first"));
    EXPECT_EQ(ReadFileBytes(file), "first");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteFileAtomically(file.string(), "second"));
    EXPECT_EQ(ReadFileBytes(file), "second");
    // The mode set between the two writes survives the second, though the contents were replaced.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesIn(temp.Path()), 1);
}

TEST(AtomicFileWrite, WritesThroughALinkAndKeepsIt)
{
    TempFolder temp;
    fs::create_directory(temp / "real");
    WriteFileBytes(temp / "real" / "target.txt", "old");
    fs::create_symlink(temp / "real" / "target.txt", temp / "link.txt");
    ASSERT_TRUE(WriteFileAtomically((temp / "link.txt").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(temp / "link.txt"));
    EXPECT_EQ(ReadFileBytes(temp / "real" / "target.txt"), "new");

    fs::create_symlink(temp / "nowhere", temp / "dangling.txt");
    // A link whose target is missing makes the write fail.
    EXPECT_FALSE(WriteFileAtomically((temp / "dangling.txt").string(), "x"));
}

TEST(AtomicFileWrite, FailsWithoutLeavingAnythingBehind)
{
    TempFolder temp;
    fs::create_directory(temp / "folder");
    WriteFileBytes(temp / "folder" / "inside", "kept");
    // A folder as the target and a path under a missing folder both fail, and the folder's
    // contents are untouched.
    EXPECT_FALSE(WriteFileAtomically((temp / "folder").string(), "x"));
    EXPECT_FALSE(WriteFileAtomically((temp / "missing" / "file").string(), "x"));
    EXPECT_EQ(FilesIn(temp.Path()), 1);
    EXPECT_EQ(ReadFileBytes(temp / "folder" / "inside"), "kept");
}

} // namespace
