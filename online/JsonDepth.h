#pragma once
// Answers from outside are refused before they are parsed when they nest deeper than any real
// answer does: walking a hostile depth would only cost stack.
#include <string_view>

// True when no object or array of the text (strings skipped) lies deeper than the limit.
bool JsonDepthWithin(std::string_view text, int limit);
