#pragma once
// Answers from outside are refused before they are parsed when they nest deeper than any real
// answer does: walking a hostile depth would only cost stack.
#include <string_view>

#include <nlohmann/json.hpp>

#include <string>

// Deeper than any answer the program reads; nlohmann's dump and destruction recurse per level.
constexpr int MaxAnswerDepth = 64;

// The answer parsed; a discarded value when it is not JSON or nests deeper than MaxAnswerDepth.
// Every JSON answer from a server or a program is read through this.
nlohmann::json ParseAnswerJson(std::string_view text);

// True when no object or array of the text (strings skipped) lies deeper than the limit.
bool JsonDepthWithin(std::string_view text, int limit);

// An array cut off in transfer ("[{...},{...},{"name":"Cu") as the array of the elements that
// arrived whole; empty when the text does not begin with an array.
std::string CompleteArrayElements(std::string_view text);
