/*
 * Runs yt-dlp as a child process for three jobs: a flat search of 25 hits, a flat playlist
 * listing, and the address of the best audio format. Each run looks up the configured path, makes
 * a fresh private working folder and converts the arguments to UTF-8. It then waits under the
 * deadline and byte cap of the current VideoSiteServices and removes the folder when it returns.
 * The services record is shared behind one mutex, and every site address is built from its site
 * field.
 */
#include "online/YtdlpRunner.h"

#include "core/AppSettings.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/TextHelpers.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// A flooding yt-dlp is ended here, far above any listing the program shows.
constexpr std::size_t MaxYtdlpOutputBytes = 16u << 20;
// The search asks for 25; a playlist keeps what a listener can page through.
constexpr std::size_t MaxSearchResults = 25;
constexpr std::size_t MaxPlaylistEntries = 5000;

std::mutex VideoSiteServicesLock;
VideoSiteServices ActiveVideoSiteServices; // guarded by VideoSiteServicesLock

std::wstring SiteAddress(const char* path)
{
    return Utf8ToWide(CurrentVideoSiteServices().site) + Utf8ToWide(path);
}

// An empty 0700 folder of its own for one run, removed with what yt-dlp left in it.
class PrivateWorkingFolder {
public:
    PrivateWorkingFolder()
    {
        const char* temp = std::getenv("TMPDIR");
        // A TMPDIR that is unset or not an absolute path falls back to /tmp; mkdtemp replaces the
        // six X in place with a unique suffix and creates the folder with mode 0700.
        std::string pattern = std::string(temp != nullptr && temp[0] == '/' ? temp : "/tmp") + "/larkspindle-ytdlp-XXXXXX";
        // On failure path_ stays empty, and RunYtdlpBytes then does not run yt-dlp at all.
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~PrivateWorkingFolder()
    {
        // remove_all with an error code reports a failure there instead of throwing from the
        // destructor.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    PrivateWorkingFolder(const PrivateWorkingFolder&) = delete;
    PrivateWorkingFolder& operator=(const PrivateWorkingFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::wstring AvailableYtdlpPath()
{
    const std::wstring path = CopyYtdlpPath();
    std::error_code error;
    // Only a regular file counts; a folder, a missing path or a stat error (kept in error, not
    // thrown) gives empty.
    if (path.empty() || !std::filesystem::is_regular_file(WideToUtf8(path), error))
        return {};
    return path;
}

std::string RunYtdlpBytes(const std::vector<std::wstring>& arguments)
{
    const std::wstring path = AvailableYtdlpPath();
    if (path.empty())
        return {};
    PrivateWorkingFolder folder;
    if (folder.Path().empty())
        return {};
    // argv[0] is the program path, then each argument as one element, unchanged, so nothing splits
    // or quotes them.
    std::vector<std::string> argv{WideToUtf8(path)};
    for (const std::wstring& argument : arguments)
        argv.push_back(WideToUtf8(argument));
    return RunChildProcess(argv, folder.Path(), CurrentVideoSiteServices().ytdlpDeadline, MaxYtdlpOutputBytes).output;
}

} // namespace

const VideoSiteServices& CurrentVideoSiteServices()
{
    std::lock_guard guard(VideoSiteServicesLock);
    return ActiveVideoSiteServices;
}

void SetVideoSiteServices(VideoSiteServices services)
{
    std::lock_guard guard(VideoSiteServicesLock);
    ActiveVideoSiteServices = std::move(services);
}

bool IsYtdlpAvailable()
{
    return !AvailableYtdlpPath().empty();
}

std::wstring RunYtdlp(const std::vector<std::wstring>& arguments)
{
    return Utf8ToWide(RunYtdlpBytes(arguments));
}

std::wstring SanitizeYtdlpArg(const std::wstring& text)
{
    std::wstring cleaned;
    for (const wchar_t c : text)
        if (std::wstring_view(L"\"%&<>^|").find(c) == std::wstring_view::npos)
            cleaned += c;
    return cleaned;
}

bool SearchVideosYtdlp(const std::wstring& query, std::vector<VideoSearchResult>& results)
{
    const std::string output = RunYtdlpBytes({L"--flat-playlist", L"--dump-json", L"ytsearch25:" + SanitizeYtdlpArg(query)});
    if (output.empty())
        return false;
    // The cap counts from the current size, so at most 25 hits are appended after the entries
    // already present; e.g. 10 entries in gives a limit of 35.
    ReadYtdlpEntries(output, results, results.size() + MaxSearchResults);
    return !results.empty();
}

bool LoadPlaylistYtdlp(const std::wstring& playlistId, std::vector<VideoSearchResult>& results, std::wstring& pageToken)
{
    results.clear();
    pageToken.clear();
    if (!IsYtdlpAvailable())
        return false;
    const std::string output =
        RunYtdlpBytes({L"--flat-playlist", L"--dump-json", SiteAddress("/playlist?list=") + SanitizeYtdlpArg(playlistId)});
    if (output.empty())
        return false;
    ReadYtdlpEntries(output, results, MaxPlaylistEntries);
    return !results.empty();
}

bool ResolveAudioStreamUrl(const std::wstring& videoId, std::wstring& url)
{
    if (!IsYtdlpAvailable())
        return false;
    const std::string output =
        RunYtdlpBytes({L"-f", L"bestaudio", L"--get-url", SiteAddress("/watch?v=") + SanitizeYtdlpArg(videoId)});
    const std::wstring address = FirstStreamAddress(output);
    if (address.empty())
        return false;
    url = address;
    return true;
}

std::wstring MakeWatchUrl(const std::wstring& videoId)
{
    return SiteAddress("/watch?v=") + SanitizeYtdlpArg(videoId);
}
