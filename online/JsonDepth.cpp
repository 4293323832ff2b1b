/*
 * Scans JSON text for bracket nesting without parsing it, skipping everything inside strings.
 * ParseAnswerJson uses this to refuse deep answers before nlohmann parses them.
 * CompleteArrayElements uses it to cut a truncated array back to its last element that closed.
 * WalkBrackets is the shared scanner, and each caller keeps its own depth count in its callback.
 */
#include "online/JsonDepth.h"

namespace {

// Calls step(position, +1 or -1) at each bracket outside strings from position from on, until
// step returns false.
template <class Step>
void WalkBrackets(std::string_view text, std::size_t from, Step step)
{
    bool inString = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (!step(i, 1))
                return;
        } else if (c == '}' || c == ']') {
            if (!step(i, -1))
                return;
        }
    }
}

} // namespace

bool JsonDepthWithin(std::string_view text, int limit)
{
    int depth = 0;
    WalkBrackets(text, 0, [&](std::size_t, int change) {
        depth += change;
        // The walk stops at the first bracket that goes past the limit.
        return depth <= limit;
    });
    // This is checked again after the walk, which ends either at that bracket or at the end of the
    // text.
    return depth <= limit;
}

std::string CompleteArrayElements(std::string_view text)
{
    const std::size_t open = text.find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos || text[open] != '[')
        return {};
    // For example, in "[{"a":1},{"b" the '}' at depth 1 sets lastEnd just past it, so the result
    // is "[{"a":1}]".
    std::size_t lastEnd = open + 1; // just past the last element that closed at depth 1
    int depth = 1;
    WalkBrackets(text, open + 1, [&](std::size_t i, int change) {
        depth += change;
        if (change < 0 && depth == 1)
            lastEnd = i + 1;
        return depth > 0;
    });
    return std::string(text.substr(open, lastEnd - open)) + "]";
}

nlohmann::json ParseAnswerJson(std::string_view text)
{
    if (!JsonDepthWithin(text, MaxAnswerDepth))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    // With exceptions turned off, invalid text yields a discarded value, the same as an answer
    // that nests too deep.
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}
