/*
 * Writes a shell script named yt-dlp into its own temporary folder, makes it runnable by its
 * owner, and points the yt-dlp path at it until destruction. Each run empties args.txt, appends
 * every argument to it on its own line, writes its working folder to cwd.txt, then runs the test's
 * body. Arguments and WorkingFolder read those two files back.
 */
#include "tests/online/YtdlpStandIn.h"

#include "core/AppSettings.h"
#include "platform/system/TextHelpers.h"

#include <filesystem>
#include <sstream>

namespace onlinetest {

YtdlpStandIn::YtdlpStandIn(const std::string& body)
{
    const auto script = folder_ / "yt-dlp";
    const std::string notes = (folder_ / "args.txt").string();
    WriteFileBytes(script, "#!/bin/sh\n: > '" + notes + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + notes +
        "'; done\npwd > '" + (folder_ / "cwd.txt").string() + "'\n" + body + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ReplaceYtdlpPath(Utf8ToWide(script.string()));
}

YtdlpStandIn::~YtdlpStandIn()
{
    ReplaceYtdlpPath(L"");
}

std::vector<std::string> YtdlpStandIn::Arguments() const
{
    std::vector<std::string> arguments;
    if (!std::filesystem::exists(folder_ / "args.txt"))
        return arguments;
    std::istringstream lines(ReadFileBytes(folder_ / "args.txt"));
    // getline splits on newlines, so an argument that holds a newline comes back as several
    // entries.
    for (std::string line; std::getline(lines, line);)
        arguments.push_back(line);
    return arguments;
}

std::string YtdlpStandIn::WorkingFolder() const
{
    std::string folder = std::filesystem::exists(folder_ / "cwd.txt") ? ReadFileBytes(folder_ / "cwd.txt") : "";
    if (!folder.empty() && folder.back() == '\n')
        folder.pop_back();
    return folder;
}

} // namespace onlinetest
