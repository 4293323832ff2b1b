// Reading the releases answer: which build the latest release is, whether it differs from the
// running one, and which of its files this machine takes.
#include "online/ProgramRelease.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Each asset's link is this fixed prefix plus its name, so an expectation can rebuild the link a
// reader should pick from the asset name alone.
std::string Address(const std::string& name)
{
    return "https://downloads.example/" + name;
}

// A releases list whose first entry has these notes, tag and assets; an older release follows,
// which must never be read.
std::string Releases(const std::string& notes, const std::string& tag, const std::vector<std::string>& assets)
{
    // The assets start as an empty array, so a case with no assets still sends an assets key
    // holding an empty list.
    nlohmann::json latest = {{"tag_name", tag}, {"body", notes}, {"assets", nlohmann::json::array()}};
    for (const std::string& name : assets)
        latest["assets"].push_back({{"name", name}, {"browser_download_url", Address(name)}});
    // The older entry names another tag and commit and carries the same files, so any reading
    // taken from it would change the version, the commit or the release text that the tests check.
    const nlohmann::json older = {{"tag_name", "v0.9"}, {"body", "commit 0000000"}, {"assets", latest["assets"]}};
    return nlohmann::json::array({latest, older}).dump();
}

// One package and one archive for x86_64: with them every compare case has a Linux download, so
// its error stays empty and only the comparison varies.
const std::vector<std::string> LinuxAssets = {"larkspindle_1.1_amd64.deb", "larkspindle-1.1-linux-x86_64.tar.gz"};

// The running build the compare cases are measured against: version 1.0.4, commit 11bc7d9, not
// installed, on x86_64 unless another machine is given.
RunningBuild Build(bool installed = false, std::string machine = "x86_64")
{
    return RunningBuild{"1.0.4", "11bc7d9", std::move(machine), installed};
}

// One comparison: the notes and tag put into the latest release, and the availability, version and
// commit expected back; what names the case in a failure trace.
struct CompareCase {
    const char* what;
    std::string notes;
    std::string tag;
    bool available;
    std::string version;
    std::string commit;
};

} // namespace

TEST(ProgramRelease, ComparesTheNotesCommitElseTheVersionWithTheBuild)
{
    // The notes commit decides first: 11bc7d9f0a begins with the build's 11bc7d9, so the first
    // case is no update although its tag v9.9 is newer, and 22bc7d9 is one at the same version.
    // Without a commit, a bold Version label outranks the tag, and the tag is read with its v or V
    // dropped. Any difference counts, so 1.0.3 against 1.0.4 is offered.
    const CompareCase cases[] = {
        {"same commit, longer form", "Built from commit 11bc7d9f0a. {not json} [x]", "v9.9", false, "9.9", "11bc7d9f0a"},
        {"other commit, same version", "**Version:** 1.0.4\ncommit 22bc7d9", "v1.0.4", true, "1.0.4", "22bc7d9"},
        {"bold version, same", "Notes\n**Version:** 1.0.4 (stable)", "v2.0", false, "1.0.4", ""},
        {"bold version, newer", "**Version:** 1.0.5", "v1.0.4", true, "1.0.5", ""},
        {"tag v, same", "No label here", "v1.0.4", false, "1.0.4", ""},
        {"tag V, newer", "", "V2.0", true, "2.0", ""},
        {"older release counts too", "", "1.0.3", true, "1.0.3", ""},
        {"short hex word is text", "commit added", "v1.0.4", false, "1.0.4", ""},
        {"hex run inside a word is text", "commit 11bc7d9xyz, recommit 22bc7d9", "v1.0.4", false, "1.0.4", ""},
        {"no version anywhere", "", "", true, "", ""},
    };
    // 'commit added' yields no commit though added is all hex letters, and neither 11bc7d9xyz nor
    // the hash after recommit counts; each case also gets its notes back exactly as sent.
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ReleaseInfo info = ReadLatestRelease(Releases(c.notes, c.tag, LinuxAssets), Build());
        EXPECT_EQ(info.error, "");
        EXPECT_EQ(info.available, c.available);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.commit, c.commit);
        EXPECT_EQ(info.notes, c.notes);
    }
}

// A build from a tree without its history cannot tell commits apart: were every release naming
// a commit new to it, the check at start would ask at every start.
TEST(ProgramRelease, ABuildWithoutItsCommitComparesTheVersionAlone)
{
    RunningBuild build = Build();
    // With the marker a named commit is only reported: 22bc7d9 no longer counts as new, and
    // availability follows the version alone.
    build.commit = UnknownBuildCommit;
    const CompareCase cases[] = {
        {"same version, a commit named", "**Version:** 1.0.4\ncommit 22bc7d9", "v1.0.4", false, "1.0.4", "22bc7d9"},
        {"newer version, a commit named", "**Version:** 1.0.5\ncommit 22bc7d9", "v1.0.5", true, "1.0.5", "22bc7d9"},
        {"same tag, no commit", "", "v1.0.4", false, "1.0.4", ""},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ReleaseInfo info = ReadLatestRelease(Releases(c.notes, c.tag, LinuxAssets), build);
        EXPECT_EQ(info.error, "");
        EXPECT_EQ(info.available, c.available);
        EXPECT_EQ(info.commit, c.commit);
    }
}

TEST(ProgramRelease, TakesThisMachinesPackageAndArchiveOnly)
{
    // The list mixes other systems' files, architectures, letter case, a Linux zip and a text file
    // whose name contains the archive ending, so only the package and the .tar.gz of the matching
    // machine can be taken, whatever their case.
    const std::vector<std::string> assets = {"Larkspindle-Setup-1.1.exe", "app-win64.zip", "app-macos.zip",
        "larkspindle_1.1_arm64.deb", "Larkspindle_1.1_AMD64.deb", "larkspindle-1.1-linux-aarch64.tar.gz",
        "Larkspindle-1.1-Linux-x86_64.tar.gz", "larkspindle-1.1-linux-x86_64.zip", "notes-linux-x86_64.tar.gz.txt"};
    const ReleaseInfo onPc = ReadLatestRelease(Releases("", "v1.1", assets), Build());
    EXPECT_EQ(onPc.installerUrl, Address("Larkspindle_1.1_AMD64.deb"));
    EXPECT_EQ(onPc.zipUrl, Address("Larkspindle-1.1-Linux-x86_64.tar.gz"));
    const ReleaseInfo onArm = ReadLatestRelease(Releases("", "v1.1", assets), Build(false, "aarch64"));
    EXPECT_EQ(onArm.installerUrl, Address("larkspindle_1.1_arm64.deb"));
    EXPECT_EQ(onArm.zipUrl, Address("larkspindle-1.1-linux-aarch64.tar.gz"));
    // An installed copy takes only the package; its archive link stays empty.
    const ReleaseInfo installed = ReadLatestRelease(Releases("", "v1.1", assets), Build(true));
    EXPECT_EQ(installed.installerUrl, Address("Larkspindle_1.1_AMD64.deb"));
    EXPECT_EQ(installed.zipUrl, "");
    // The release text holds the latest entry alone, its assets included, and nothing of the older
    // v0.9 entry.
    EXPECT_NE(onPc.release.find("Larkspindle_1.1_AMD64.deb"), std::string::npos);
    EXPECT_EQ(onPc.release.find("v0.9"), std::string::npos);
}

TEST(ProgramRelease, SaysWhyNothingCanBeOffered)
{
    // Every case must end unavailable with its reason: an answer that yields no usable first entry
    // gives the same message whether empty, an error object, markup, truncated or a string entry;
    // a usable release without a file for this machine gives the Linux message.
    const struct {
        const char* what;
        std::string answer;
        RunningBuild build;
        std::string error;
    } cases[] = {
        {"empty list", "[]", Build(), "No releases found."},
        {"error document", R"({"message":"Not Found"})", Build(), "No releases found."},
        {"not JSON", "<html>rate limited</html>", Build(), "No releases found."},
        {"cut short", Releases("", "v1.1", LinuxAssets).substr(0, 40), Build(), "No releases found."},
        {"first entry no object", R"(["v1.1"])", Build(), "No releases found."},
        // Copying such a record would recurse once per level and overflow the checking thread's stack.
        {"nested 100,000 levels", R"([{"tag_name":"v1.1","body":)" + std::string(100000, '[') + std::string(100000, ']')
            + "}]", Build(), "No releases found."},
        {"other systems only", Releases("", "v1.1", {"App-Setup-1.1.exe", "app-1.1.zip", "setup-notes.txt"}), Build(),
            "No Linux download available for this release."},
        {"other machine only", Releases("", "v1.1", {"larkspindle_1.1_arm64.deb"}), Build(),
            "No Linux download available for this release."},
        {"installed copy, archive only", Releases("", "v1.1", {"larkspindle-1.1-linux-x86_64.tar.gz"}), Build(true),
            "No Linux download available for this release."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReleaseInfo info = ReadLatestRelease(c.answer, c.build);
        EXPECT_EQ(info.error, c.error);
        EXPECT_FALSE(info.available);
    }
}

TEST(ProgramRelease, BuildIdentityComesFromTheBuild)
{
    EXPECT_FALSE(BuildVersion.empty());
    // BuildCommit must be the unknown marker or exactly seven lowercase hex digits; capitals or a
    // longer hash fail.
    const bool shortCommit = BuildCommit.size() == 7 && BuildCommit.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    EXPECT_TRUE(BuildCommit == UnknownBuildCommit || shortCommit) << BuildCommit;
}
