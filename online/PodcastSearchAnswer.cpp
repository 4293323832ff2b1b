// Each value is read from its own result object, so a result without a feed address never takes
// its neighbour's, and escaped characters in names are decoded.
#include "online/PodcastSearchAnswer.h"

#include "online/JsonDepth.h"
#include "platform/system/TextHelpers.h"

#include <nlohmann/json.hpp>

namespace {

std::wstring StringField(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return Utf8ToWide(found->get_ref<const std::string&>());
}

// A name, as it is listed and spoken.
std::wstring NameField(const nlohmann::json& object, const char* key)
{
    return WithoutControlCharacters(StringField(object, key));
}

} // namespace

std::vector<PodcastSearchResult> ReadPodcastSearchAnswer(std::string_view json)
{
    std::vector<PodcastSearchResult> results;
    const nlohmann::json answer = ParseAnswerJson(json);
    if (!answer.is_object())
        return results;
    const auto list = answer.find("results");
    if (list == answer.end() || !list->is_array())
        return results;
    for (const nlohmann::json& item : *list) {
        if (!item.is_object())
            continue;
        PodcastSearchResult result{NameField(item, "collectionName"), StringField(item, "feedUrl"),
            NameField(item, "artistName")};
        if (!result.collectionName.empty() && !result.feedUrl.empty())
            results.push_back(std::move(result));
    }
    return results;
}
