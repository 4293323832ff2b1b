// yt-dlp run against a stand-in script: the command lines it gets (one argument each, whatever the
// search words hold), the reading of its JSON lines and stream address, and a run that hangs.
#include "online/YtdlpRunner.h"
#include "core/AppSettings.h"
#include "platform/system/TextHelpers.h"
#include "tests/online/YtdlpStandIn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using onlinetest::YtdlpStandIn;

namespace {

// The stand-in prints these bytes and exits with the status.
struct PrintingStandIn {
    // The script prints a file beside itself ($0's folder), so the output reaches the runner byte
    // for byte, whatever quotes or newlines it holds, without passing through shell text.
    explicit PrintingStandIn(const std::string& output, int status = 0)
        : standIn("cat \"$(dirname \"$0\")/out\"; exit " + std::to_string(status))
    {
        WriteFileBytes(standIn.Folder() / "out", output);
    }
    YtdlpStandIn standIn;
};

// Usable lines mixed with ones to skip: a warning, a blank line, c3 (empty title, null fulltitle),
// a non-JSON line and an array. Fallbacks: fulltitle for title, uploader for a null channel,
// video_id or display_id for id, a numeric id as text, a line ending in CRLF, and durations in
// seconds (212 gives 3:32, 61 gives 1:01, 3723.4 gives 1:02:03 as 3600+120+3).
const std::string SearchOutput =
    "WARNING: [youtube] falling back\n"
    "\n"
    R"({"id":"a1","title":"First \"one\"\nline","channel":"Chan","duration_string":"3:05"})" "\r\n"
    R"({"video_id":"b2","fulltitle":"Second","channel":null,"uploader":"Up","duration":212.0})" "\n"
    R"({"id":"c3","title":"","fulltitle":null})" "\n"
    R"({"display_id":"d4","title":"No channel","duration":61})" "\n"
    "{not json at all\n"
    R"(["id","title"])" "\n"
    R"({"id":7,"title":"Numeric id","duration":3723.4})";

// Joins the four fields with bars, so one comparison checks them all and an empty field shows as
// nothing between two bars.
std::vector<std::wstring> Describe(const std::vector<VideoSearchResult>& results)
{
    std::vector<std::wstring> lines;
    for (const VideoSearchResult& r : results)
        lines.push_back(r.id + L"|" + r.title + L"|" + r.channel + L"|" + r.duration);
    return lines;
}

} // namespace

TEST(YtdlpRunner, SearchReadsUsableLinesWithTheirFallbacks)
{
    PrintingStandIn fake(SearchOutput);
    std::vector<VideoSearchResult> results;
    ASSERT_TRUE(SearchVideosYtdlp(L"cats", results));
    // The newline inside the first title becomes a space.
    EXPECT_EQ(Describe(results), (std::vector<std::wstring>{L"a1|First \"one\" line|Chan|3:05", L"b2|Second|Up|3:32",
                                     L"d4|No channel||1:01", L"7|Numeric id||1:02:03"}));
    EXPECT_EQ(fake.standIn.Arguments(), (std::vector<std::string>{"--flat-playlist", "--dump-json", "ytsearch25:cats"}));
}

TEST(YtdlpRunner, SearchWordsReachYtdlpAsOneArgumentUnchangedButForTheDroppedCharacters)
{
    YtdlpStandIn fake("echo '{\"id\":\"x\",\"title\":\"t\"}'");
    std::vector<VideoSearchResult> results;
    // Holds shell syntax ($(...), backticks, quotes, ;, *) that would run or expand if a shell
    // read it; the expected argument keeps all of it as one piece, with only the double quotes and
    // the & dropped (hence the two spaces in "hi  bye").
    ASSERT_TRUE(SearchVideosYtdlp(L"say \"hi\" & bye; $(touch pwned) `id` 'q' * \\n", results));
    EXPECT_EQ(fake.Arguments(),
        (std::vector<std::string>{"--flat-playlist", "--dump-json", "ytsearch25:say hi  bye; $(touch pwned) `id` 'q' * \\n"}));
    const std::string folder = fake.WorkingFolder();
    EXPECT_FALSE(folder.empty());
    EXPECT_NE(folder, std::filesystem::current_path().string()) << "yt-dlp runs in a folder of its own";
    EXPECT_FALSE(std::filesystem::exists(folder)) << "and the folder goes after the run";
}

TEST(YtdlpRunner, FailuresGiveNoResults)
{
    struct Case {
        const char* what;
        std::string output;
        int status;
    };
    const Case cases[] = {
        {"an error instead of JSON", "ERROR: Unable to download webpage\n", 1},
        {"garbage bytes", std::string("\x7b\xff\xfe\x00\x01{{{[[[\n\x80\x81", 12), 0},
        {"no output at all", "", 0},
        {"entries without titles", R"({"id":"a"})" "\n" R"({"title":"only a title"})" "\n", 0},
    };
    for (const Case& c : cases) {
        PrintingStandIn fake(c.output, c.status);
        std::vector<VideoSearchResult> results;
        EXPECT_FALSE(SearchVideosYtdlp(L"q", results)) << c.what;
        EXPECT_TRUE(results.empty()) << c.what;
    }
}

TEST(YtdlpRunner, WithoutYtdlpNothingRunsAndEverythingFails)
{
    TempFolder folder;
    // An empty path, a missing file and a folder: none of them can be run as yt-dlp.
    for (const std::wstring& path : {std::wstring(), Utf8ToWide((folder / "missing" / "yt-dlp").string()),
             Utf8ToWide(folder.Path().string())}) {
        ReplaceYtdlpPath(path);
        // The list starts with one entry and the token and url hold text, to show which calls
        // empty their outputs on failure and which leave them as they were.
        std::vector<VideoSearchResult> results(1);
        std::wstring token = L"next";
        std::wstring url = L"untouched";
        EXPECT_FALSE(IsYtdlpAvailable());
        EXPECT_EQ(RunYtdlp({L"--version"}), L"");
        EXPECT_FALSE(LoadPlaylistYtdlp(L"PL1", results, token));
        EXPECT_TRUE(results.empty());
        EXPECT_EQ(token, L"") << "the page token is emptied even without yt-dlp";
        EXPECT_FALSE(ResolveAudioStreamUrl(L"v1", url));
        EXPECT_EQ(url, L"untouched");
    }
    // Leaves the path empty for the tests that follow.
    ReplaceYtdlpPath(L"");
}

TEST(YtdlpRunner, PlaylistListsEntriesAndHasNoFurtherPages)
{
    // uploader_id stands in for the channel when channel and uploader are absent; the three
    // entries already in results are replaced.
    PrintingStandIn fake(R"({"id":"p1","title":"Part 1"})" "\n" R"({"id":"p2","title":"Part 2","uploader_id":"@u"})" "\n");
    std::vector<VideoSearchResult> results(3);
    std::wstring token = L"old";
    // The quote and & in the id are dropped, giving list=PLx1 in the playlist address.
    ASSERT_TRUE(LoadPlaylistYtdlp(L"PL\"x&1", results, token));
    EXPECT_EQ(Describe(results), (std::vector<std::wstring>{L"p1|Part 1||", L"p2|Part 2|@u|"}));
    EXPECT_EQ(token, L"");
    EXPECT_EQ(fake.standIn.Arguments(), (std::vector<std::string>{"--flat-playlist", "--dump-json",
                                            CurrentVideoSiteServices().site + "/playlist?list=PLx1"}));
}

TEST(YtdlpRunner, StreamAddressIsTheFirstHttpLine)
{
    struct Case {
        std::string output;
        bool found;
        std::wstring url;
    };
    const Case cases[] = {
        {"  https://media.example/a?x=1 \r\n", true, L"https://media.example/a?x=1"},
        {"WARNING: slow\nhttp://media.example/b\nhttps://media.example/c\n", true, L"http://media.example/b"},
        {"ERROR: Video unavailable\n", false, L"kept"},
        {"\n\r\n\n", false, L"kept"},
        {"ftp://media.example/d\nhttpx\n", false, L"kept"},
    };
    for (const Case& c : cases) {
        PrintingStandIn fake(c.output);
        std::wstring url = L"kept";
        EXPECT_EQ(ResolveAudioStreamUrl(L"v1", url), c.found) << c.output;
        EXPECT_EQ(url, c.url) << c.output;
        EXPECT_EQ(fake.standIn.Arguments(),
            (std::vector<std::string>{"-f", "bestaudio", "--get-url", CurrentVideoSiteServices().site + "/watch?v=v1"}));
    }
}

TEST(YtdlpRunner, SlowOutputIsReadToItsEnd)
{
    // A warning on stderr and pauses between the lines; both entries must still be read.
    YtdlpStandIn fake("echo '{\"id\":\"s1\",\"title\":\"one\"}'; sleep 0.3; echo 'WARNING: x' >&2; sleep 0.3;"
                      " echo '{\"id\":\"s2\",\"title\":\"two\"}'");
    std::vector<VideoSearchResult> results;
    ASSERT_TRUE(SearchVideosYtdlp(L"q", results));
    EXPECT_EQ(Describe(results), (std::vector<std::wstring>{L"s1|one||", L"s2|two||"}));
}

TEST(YtdlpRunner, AHangIsEndedAtTheDeadlineWithWhatCameBefore)
{
    VideoSiteServices services;
    services.ytdlpDeadline = std::chrono::milliseconds(1500);
    SetVideoSiteServices(services);
    // The second stand-in ignores SIGTERM, so only SIGKILL ends it; its child keeps the pipe open.
    for (const char* body : {"echo '{\"id\":\"h\",\"title\":\"hang\"}'; exec sleep 60",
             "trap '' TERM; echo '{\"id\":\"h\",\"title\":\"hang\"}'; sleep 60 & while :; do sleep 1; done"}) {
        YtdlpStandIn fake(body);
        const auto start = std::chrono::steady_clock::now();
        std::vector<VideoSearchResult> results;
        EXPECT_TRUE(SearchVideosYtdlp(L"q", results)) << body;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << body;
        EXPECT_EQ(Describe(results), (std::vector<std::wstring>{L"h|hang||"})) << body;
    }
    // Restores the default deadline for later tests.
    SetVideoSiteServices(VideoSiteServices());
}

// The search keeps the 25 it asks for, and a yt-dlp that never stops writing is ended once its
// output passes the cap, with the entries read before the flood.
TEST(YtdlpRunner, OutputAndEntriesStayWithinTheirCaps)
{
    // Thirty entries; only the first 25 are kept, in order, so the last is v25.
    std::string thirty;
    for (int i = 1; i <= 30; ++i)
        thirty += R"({"id":"v)" + std::to_string(i) + R"(","title":"t"})" "\n";
    PrintingStandIn many(thirty);
    std::vector<VideoSearchResult> results;
    ASSERT_TRUE(SearchVideosYtdlp(L"q", results));
    ASSERT_EQ(results.size(), 25u);
    EXPECT_EQ(results.back().id, L"v25");

    // yes writes without end after one entry; the search must still return, keeping that first
    // entry.
    YtdlpStandIn flood("echo '{\"id\":\"f\",\"title\":\"first\"}'; exec yes 'WARNING: flooding the pipe'");
    results.clear();
    ASSERT_TRUE(SearchVideosYtdlp(L"q", results));
    EXPECT_EQ(Describe(results), (std::vector<std::wstring>{L"f|first||"}));
}

TEST(YtdlpRunner, ChildSeesNoDescriptorOfOursAboveTwo)
{
    const int file = open("/dev/null", O_RDONLY); // deliberately inheritable
    ASSERT_GE(file, 0);
    // Copies the open file to descriptor 57, which does not close on exec, for the child to look
    // for.
    ASSERT_EQ(dup2(file, 57), 57);
    YtdlpStandIn fake("if [ -e /proc/$$/fd/57 ]; then echo open; else echo closed; fi; read line && echo input");
    EXPECT_EQ(RunYtdlp({}), L"closed\n");
    close(57);
    close(file);
}
