#pragma once
// Reading the releases the program's maker publishes: which release is the latest, what build it
// is, whether it differs from the running one, and which of its files this machine can install.
#include <string>
#include <string_view>

// The version of the project's latest release tag and the first seven hexadecimal digits of the
// commit this program was built from, both taken when it was built (cmake/BuildIdentity.cmake);
// the commit is UnknownBuildCommit when the tree had neither its history nor an archive's record.
extern const std::string_view BuildVersion;
extern const std::string_view BuildCommit;
inline constexpr std::string_view UnknownBuildCommit = "unknown";

// What a release is compared with and what it must offer.
struct RunningBuild {
    std::string version;
    std::string commit;
    std::string machine;        // as `uname -m` names it: "x86_64", "aarch64"...
    bool installedCopy = false; // an installed copy takes the package only, never the archive
};

// This program on this machine.
RunningBuild CurrentBuild();

// The result of one check. Text is UTF-8.
struct ReleaseInfo {
    bool available = false;   // the release differs from the running build, older ones too
    std::string version;      // without a leading "v" or "V"
    std::string commit;       // the commit the notes name, or empty
    std::string zipUrl;       // the program's .tar.gz archive for this machine, or empty
    std::string installerUrl; // the .deb package for this machine, or empty
    std::string notes;
    std::string error;        // English; empty when the check itself succeeded
    std::string release;      // the release object as the answer had it, for its assets' digests
};

// The latest release of a releases API answer (its list's first entry), compared with the build.
// An answer that is no list, an empty list or a first entry that is no object finds no release.
ReleaseInfo ReadLatestRelease(std::string_view answer, const RunningBuild& build);

// The Debian architecture of a `uname -m` machine name ("x86_64" is "amd64"); the name itself
// when it has no other.
std::string DebianArchitecture(std::string_view machine);
