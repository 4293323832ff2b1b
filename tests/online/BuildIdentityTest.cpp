// The build step that records the build's version and commit (cmake/BuildIdentity.cmake), run on
// small git repositories of the test's own, on a source archive git made of one, and on a tree
// with neither.
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A repository holding the project's archive record and its attribute, tagged v2.3.4 one commit
// before its head.
class BuildIdentity : public testing::Test {
protected:
    BuildIdentity()
    {
        fs::create_directories(repo_);
        Git({"init", "-q"});
        for (const char* name : {".gitattributes", ".git-archive-identity"})
            fs::copy_file(fs::path(LARKSPINDLE_SOURCE_DIR) / name, repo_ / name);
        Commit("first");
        Git({"tag", "v2.3.4"});
        Commit("second");
    }

    ProcessResult Git(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"git", "-C", repo_.string(), "-c", "user.name=Test", "-c", "user.email=test@localhost"});
        return RunProcess(arguments);
    }

    void Commit(const std::string& text)
    {
        WriteFileBytes(repo_ / "change.txt", text);
        ASSERT_EQ(Git({"add", "-A"}).exitCode, 0);
        ASSERT_EQ(Git({"commit", "-q", "-m", text}).exitCode, 0);
    }

    std::string Head() const
    {
        std::string head = Git({"rev-parse", "--short=7", "HEAD"}).output;
        return head.substr(0, head.find('\n'));
    }

    // Runs the step as the build does; "version|commit" as the written source holds them.
    std::string Identity(const fs::path& source) const
    {
        const ProcessResult run = RunProcess({"cmake", "-DSOURCE_DIR=" + source.string(), "-DOUTPUT=" + Output().string(),
            "-DFALLBACK_VERSION=1.0", "-P", LARKSPINDLE_SOURCE_DIR "/cmake/BuildIdentity.cmake"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string text = ReadFileBytes(Output());
        return Quoted(text, "BuildVersion = ") + "|" + Quoted(text, "BuildCommit = ");
    }

    fs::path Output() const { return folder_ / "BuildIdentity.cpp"; }

    static std::string Quoted(const std::string& text, const std::string& after)
    {
        const std::size_t start = text.find(after + "\"");
        if (start == std::string::npos)
            return "?";
        const std::size_t from = start + after.size() + 1;
        return text.substr(from, text.find('"', from) - from);
    }

    TempFolder folder_;
    fs::path repo_ = folder_ / "repo";
};

} // namespace

TEST_F(BuildIdentity, ACheckoutGivesItsTagAndTheCommitOfEachBuildAndRewritesOnlyOnChange)
{
    EXPECT_EQ(Identity(repo_), "2.3.4|" + Head());
    const auto written = fs::last_write_time(Output());
    EXPECT_EQ(Identity(repo_), "2.3.4|" + Head());
    EXPECT_EQ(fs::last_write_time(Output()), written);

    Commit("third");
    EXPECT_EQ(Identity(repo_), "2.3.4|" + Head());
    Git({"tag", "v2.4"});
    EXPECT_EQ(Identity(repo_), "2.4|" + Head());
}

TEST_F(BuildIdentity, AnArchiveCarriesItsIdentityAndATreeWithoutEitherIsUnknown)
{
    const fs::path archive = folder_ / "source.tar";
    ASSERT_EQ(Git({"archive", "--prefix=source/", "-o", archive.string(), "HEAD"}).exitCode, 0);
    RunOrFail({"tar", "-xf", archive.string(), "-C", folder_.Path().string()});
    EXPECT_EQ(Identity(folder_ / "source"), "2.3.4|" + Head());

    // A copy without history, lying inside another checkout, must not take that checkout's commit.
    fs::create_directories(repo_ / "copy");
    fs::copy_file(repo_ / ".git-archive-identity", repo_ / "copy" / ".git-archive-identity");
    EXPECT_EQ(Identity(repo_ / "copy"), "1.0|unknown");
}
