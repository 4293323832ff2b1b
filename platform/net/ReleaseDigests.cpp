/*
 * Reads release records into ReleaseAsset values and finds a file's SHA-256. The asset's own
 * digest field is preferred; otherwise the release's sums list is fetched over https and scanned
 * line by line. FindAssetSha256 falls back to FindSumsSha256, which uses Named to find the list
 * and Sha256FromSumsList to read it.
 */
#include "platform/net/ReleaseDigests.h"

#include "platform/net/FileDigest.h"
#include "platform/net/HttpClient.h"

#include <nlohmann/json.hpp>

namespace {

// Checked in this order; only the first name present among the assets is fetched.
constexpr std::string_view SumsListNames[] = {"SHA256SUMS", "SHA2-256SUMS"};

std::string TextField(const nlohmann::json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string DigestField(const nlohmann::json& record)
{
    constexpr std::string_view prefix = "sha256:";
    const std::string digest = TextField(record, "digest");
    // Only a digest starting exactly with "sha256:" counts; any other algorithm leaves sha256
    // empty.
    return digest.rfind(prefix, 0) == 0 ? NormalizedSha256(std::string_view(digest).substr(prefix.size())) : std::string();
}

ReleaseAsset AssetOf(const nlohmann::json& record)
{
    ReleaseAsset asset;
    asset.name = TextField(record, "name");
    asset.downloadUrl = TextField(record, "browser_download_url");
    const auto size = record.find("size");
    // A negative, fractional or text size leaves 0.
    if (size != record.end() && size->is_number_unsigned())
        asset.size = size->get<std::uint64_t>();
    asset.sha256 = DigestField(record);
    return asset;
}

const ReleaseAsset* Named(const std::vector<ReleaseAsset>& assets, std::string_view name)
{
    // With duplicate names the first asset wins.
    for (const ReleaseAsset& asset : assets)
        if (asset.name == name)
            return &asset;
    return nullptr;
}

// "<hex>  <name>" (text mode) or "<hex> *<name>" (binary mode), with an optional CR at its end.
std::string Sha256FromLine(std::string_view line, std::string_view name)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A line needs 64 digest characters, a space, then a space or '*', then the name. Example: 64
    // hex digits, two spaces and "app.tar.gz" give the digits at 0 to 63 and the name from 66 on.
    if (line.size() < 66 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
        return {};
    return line.substr(66) == name ? NormalizedSha256(line.substr(0, 64)) : std::string();
}

DigestLookup Missing(std::string text)
{
    DigestLookup lookup;
    lookup.errorText = std::move(text);
    return lookup;
}

} // namespace

std::vector<ReleaseAsset> ReleaseAssets(const nlohmann::json& release)
{
    std::vector<ReleaseAsset> assets;
    if (!release.is_object())
        return assets;
    const auto list = release.find("assets");
    if (list == release.end() || !list->is_array())
        return assets;
    for (const nlohmann::json& record : *list) {
        if (!record.is_object())
            continue;
        ReleaseAsset asset = AssetOf(record);
        if (!asset.name.empty() && !asset.downloadUrl.empty())
            assets.push_back(std::move(asset));
    }
    return assets;
}

std::string Sha256FromSumsList(std::string_view list, std::string_view name)
{
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        // The first well-formed line for the name wins; later duplicates are not read.
        const std::string digest = Sha256FromLine(list.substr(0, end), name);
        if (!digest.empty())
            return digest;
        // A last line without a newline is still read, and then the loop ends.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return {};
}

DigestLookup FindSumsSha256(const std::vector<ReleaseAsset>& assets, std::string_view name, const std::atomic<bool>* abort)
{
    const ReleaseAsset* sums = nullptr;
    for (const std::string_view listName : SumsListNames)
        if (sums == nullptr)
            sums = Named(assets, listName);
    if (sums == nullptr)
        return Missing("The release publishes no SHA-256 digest for " + std::string(name));
    HttpLimits limits;
    // A 1 MiB cap (1048576 bytes) on the list, below the 8 MiB default.
    limits.maxBodyBytes = 1u << 20;
    const HttpResponse answer = HttpsGet(sums->downloadUrl, {}, limits, abort);
    // A completed transfer with a status outside 2xx has no errorText, so the status is named
    // instead.
    if (!answer.Ok())
        return Missing("Cannot fetch the release's digest list " + sums->name + ": "
            + (answer.errorText.empty() ? "the server answered " + std::to_string(answer.status) : answer.errorText));
    DigestLookup lookup;
    lookup.sha256 = Sha256FromSumsList(answer.body, name);
    if (!lookup.Ok())
        lookup.errorText = "The release's digest list " + sums->name + " has no SHA-256 digest for " + std::string(name);
    return lookup;
}

DigestLookup FindAssetSha256(const std::vector<ReleaseAsset>& assets, std::string_view name, const std::atomic<bool>* abort)
{
    const ReleaseAsset* asset = Named(assets, name);
    // An asset with no digest of its own, or no asset of that name at all, falls back to the sums
    // list.
    if (asset != nullptr && !asset->sha256.empty())
        return DigestLookup{asset->sha256, {}};
    return FindSumsSha256(assets, name, abort);
}
