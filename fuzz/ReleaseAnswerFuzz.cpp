// The reader of the releases list: any bytes give a release that holds what the reader promises
// (a reason when nothing can be offered, else a file to offer; a commit that is one hexadecimal
// word), never a crash. The first byte picks the build it is compared with.
#include "online/ProgramRelease.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const RunningBuild build{"1.0.4", "11bc7d9", (data[0] & 1) ? "aarch64" : "x86_64", (data[0] & 2) != 0};
    const ReleaseInfo info = ReadLatestRelease(text, build);
    const bool offers = !info.zipUrl.empty() || !info.installerUrl.empty();
    Check(info.error.empty() == offers);
    Check(!info.available || info.error.empty());
    Check(!build.installedCopy || info.zipUrl.empty());
    Check(info.commit.empty()
        || (info.commit.size() >= 7 && info.commit.size() <= 40
            && info.commit.find_first_not_of("0123456789abcdef") == std::string::npos));
    return 0;
}
