/*
 * Builds short tagged recordings with ffmpeg and reads key-value blocks back. ListItems splits a
 * block into its NUL-terminated items and checks that it is well formed, and FindItem looks a key
 * up among those items.
 */
#include "tests/platform/TagFixtures.h"

#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <strings.h>

const unsigned AllTagKinds[11] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 0x100 };

void MakeToneFile(const std::filesystem::path& file, const std::vector<std::string>& arguments)
{
    // The lavfi sine source makes the tone itself, so no input file is needed. -y overwrites the
    // output and -nostdin keeps ffmpeg off the terminal.
    std::vector<std::string> command { "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi",
                                       "-i", "sine=frequency=440:duration=1" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(file.string());
    RunOrFail(command);
}

std::vector<std::string> ListItems(const std::optional<std::string>& block)
{
    std::vector<std::string> items;
    if (!block) {
        ADD_FAILURE() << "no list";
        return items;
    }
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = block->find('\0', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "an item without its NUL at " << at;
            return items;
        }
        // Two NULs in a row end the list. For "a=1\0\0" the loop takes "a=1", stops at 4, and at +
        // 1 equals the size, 5.
        if (end == at)
            break;
        items.push_back(block->substr(at, end - at));
        at = end + 1;
    }
    EXPECT_EQ(at + 1, block->size()) << "bytes after the list's end";
    EXPECT_FALSE(items.empty()) << "an empty list is given as no list";
    return items;
}

std::string FindItem(const std::optional<std::string>& block, const std::string& key)
{
    for (const std::string& item : ListItems(block)) {
        // The key must be followed directly by '=', so key "a" does not match "ab=1". strncasecmp
        // then compares only the key's length, ignoring case.
        if (item.size() > key.size() && item[key.size()] == '='
            && strncasecmp(item.c_str(), key.c_str(), key.size()) == 0)
            return item.substr(key.size() + 1);
    }
    return {};
}
