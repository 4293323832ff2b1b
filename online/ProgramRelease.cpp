// A release is read with a real JSON parser; what is taken from it (the notes, the tag, the assets'
// names and addresses), with which fallbacks, follows what the maker's release pages hold.
#include "online/ProgramRelease.h"

#include "online/JsonDepth.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/TextHelpers.h"

#include <nlohmann/json.hpp>

#include <sys/utsname.h>
#include <unistd.h>

#include <utility>

namespace {

using Json = nlohmann::json;

std::string TextMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool IsWordCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The run of characters of the set that starts at `from`.
std::string_view RunAt(std::string_view text, std::size_t from, bool (*inSet)(char))
{
    std::size_t end = from;
    while (end < text.size() && inSet(text[end]))
        ++end;
    return text.substr(from, end - from);
}

// "commit " and a whole word of hexadecimal digits, as the build notes name it; the short forms
// git prints start at seven digits, so shorter words ("commit added") are ordinary text.
std::string NotesCommit(std::string_view notes)
{
    static constexpr std::string_view label = "commit ";
    for (std::size_t at = notes.find(label); at != std::string_view::npos; at = notes.find(label, at + 1)) {
        if (at > 0 && IsWordCharacter(notes[at - 1]))
            continue;
        const std::size_t start = at + label.size();
        const std::string_view hex = RunAt(notes, start, IsLowerHex);
        const std::size_t end = start + hex.size();
        if (hex.size() >= 7 && hex.size() <= 40 && (end == notes.size() || !IsWordCharacter(notes[end])))
            return std::string(hex);
    }
    return {};
}

// The version after the notes' bold "Version:" label, else the tag, without a leading "v".
std::string NotesVersion(std::string_view notes, const std::string& tag)
{
    static constexpr std::string_view label = "**Version:** ";
    std::string version = tag;
    for (std::size_t at = notes.find(label); at != std::string_view::npos; at = notes.find(label, at + 1)) {
        const std::string_view number = RunAt(notes, at + label.size(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
        if (!number.empty()) {
            version = number;
            break;
        }
    }
    if (!version.empty() && (version[0] == 'v' || version[0] == 'V'))
        version.erase(0, 1);
    return version;
}

// The package ends in "_<architecture>.deb"; the archive names Linux and the machine and is a
// .tar.gz. Files for other systems match neither. When several match, the last one wins.
void ChooseReleaseAssets(const Json& release, const RunningBuild& build, ReleaseInfo& info)
{
    const auto assets = release.find("assets");
    if (assets == release.end() || !assets->is_array())
        return;
    const std::string package = "_" + DebianArchitecture(build.machine) + ".deb";
    const std::string machine = AsciiLowered(build.machine);
    for (const Json& asset : *assets) {
        if (!asset.is_object())
            continue;
        const std::string name = AsciiLowered(TextMember(asset, "name"));
        const std::string address = TextMember(asset, "browser_download_url");
        if (name.empty() || address.empty())
            continue;
        if (name.ends_with(package))
            info.installerUrl = address;
        else if (name.ends_with(".tar.gz") && name.find("linux") != std::string::npos
            && !machine.empty() && name.find(machine) != std::string::npos)
            info.zipUrl = address;
    }
}

// A build that does not know its commit (one from a tree without its history) would differ from
// every release that names one, so it goes by the version alone.
bool DiffersFromBuild(const ReleaseInfo& info, const RunningBuild& build)
{
    const bool commitKnown = !build.commit.empty() && build.commit != UnknownBuildCommit;
    if (!info.commit.empty() && commitKnown)
        return info.commit.substr(0, 7) != build.commit;
    return info.version != build.version;
}

std::string MachineName()
{
    utsname names{};
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

// Where the user cannot write the program folder, the files can only come from a package.
bool ProgramFolderWritable()
{
    return access(WideToUtf8(ProgramDirectory()).c_str(), W_OK) == 0;
}

} // namespace

RunningBuild CurrentBuild()
{
    RunningBuild build;
    build.version = BuildVersion;
    build.commit = BuildCommit;
    build.machine = MachineName();
    build.installedCopy = IsInstalledCopy() || !ProgramFolderWritable();
    return build;
}

ReleaseInfo ReadLatestRelease(std::string_view answer, const RunningBuild& build)
{
    ReleaseInfo info;
    const Json list = ParseAnswerJson(answer);
    if (!list.is_array() || list.empty() || !list.front().is_object()) {
        info.error = "No releases found.";
        return info;
    }
    const Json& release = list.front();
    info.release = release.dump();
    info.notes = TextMember(release, "body");
    info.commit = NotesCommit(info.notes);
    info.version = NotesVersion(info.notes, TextMember(release, "tag_name"));
    ChooseReleaseAssets(release, build, info);
    if (build.installedCopy)
        info.zipUrl.clear();
    if (info.zipUrl.empty() && info.installerUrl.empty()) {
        info.error = "No Linux download available for this release.";
        return info;
    }
    info.available = DiffersFromBuild(info, build);
    return info;
}

std::string DebianArchitecture(std::string_view machine)
{
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"x86_64", "amd64"}, {"aarch64", "arm64"}, {"armv7l", "armhf"}, {"armv6l", "armel"},
        {"i386", "i386"}, {"i686", "i386"}, {"ppc64le", "ppc64el"},
    };
    for (const auto& [uname, debian] : names)
        if (machine == uname)
            return std::string(debian);
    return std::string(machine);
}
