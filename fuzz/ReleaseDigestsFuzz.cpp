// The readers of what a releases API and a release's digest list send: any bytes must give
// assets that are named and have a download address, and digests that are 64 lower-case
// hexadecimal digits or nothing, never a crash. The first byte picks the reader.
#include "platform/net/ReleaseDigests.h"

#include <nlohmann/json.hpp>

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void CheckDigest(const std::string& digest)
{
    Check(digest.empty() || digest.size() == 64);
    for (const char c : digest)
        Check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        for (const ReleaseAsset& asset : ReleaseAssets(nlohmann::json::parse(text, nullptr, false))) {
            Check(!asset.name.empty() && !asset.downloadUrl.empty());
            CheckDigest(asset.sha256);
        }
    } else {
        CheckDigest(Sha256FromSumsList(text, "yt-dlp"));
    }
    return 0;
}
