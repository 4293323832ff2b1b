#include "online/JsonDepth.h"

bool JsonDepthWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

std::string CompleteArrayElements(std::string_view text)
{
    const std::size_t open = text.find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos || text[open] != '[')
        return {};
    std::size_t lastEnd = open + 1; // just past the last element that closed at depth 1
    int depth = 1;
    bool inString = false;
    for (std::size_t i = open + 1; i < text.size() && depth > 0; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 1)
                lastEnd = i + 1;
        }
    }
    return std::string(text.substr(open, lastEnd - open)) + "]";
}

nlohmann::json ParseAnswerJson(std::string_view text)
{
    if (!JsonDepthWithin(text, MaxAnswerDepth))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}
