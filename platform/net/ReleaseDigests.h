#pragma once
// The SHA-256 a code-hosting release publishes for one of its files: the asset's own "digest"
// field of the releases API ("sha256:<hex>"), or its line in a SHA256SUMS or SHA2-256SUMS asset
// of the same release ("<hex>  <name>"), fetched over https alone.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct ReleaseAsset {
    std::string name;
    std::string downloadUrl;  // "browser_download_url"
    std::uint64_t size = 0;   // "size"; 0 when missing
    std::string sha256;       // from "digest", lower case; empty when it names no SHA-256
};

// The assets of one release record, in its order; entries without a text name or download URL
// are left out, and a record without an "assets" array has none.
std::vector<ReleaseAsset> ReleaseAssets(const nlohmann::json& release);

// The digest the list gives for name, lower case; empty when it has no well-formed line for it.
std::string Sha256FromSumsList(std::string_view list, std::string_view name);

struct DigestLookup {
    std::string sha256;     // lower case; empty on failure
    std::string errorText;  // English, says why none was found
    bool Ok() const { return !sha256.empty(); }
};

// The digest of the asset named name from the release's SHA256SUMS or SHA2-256SUMS asset.
DigestLookup FindSumsSha256(const std::vector<ReleaseAsset>& assets, std::string_view name,
                            const std::atomic<bool>* abort = nullptr);
// The asset's own "digest" field, else FindSumsSha256.
DigestLookup FindAssetSha256(const std::vector<ReleaseAsset>& assets, std::string_view name,
                             const std::atomic<bool>* abort = nullptr);
