#pragma once
// What the Jump to Time and Open URL fields accept. No state; any thread.
#include <optional>
#include <string>

// "h:m:s", "m:s" or seconds with an optional fraction ("75.5"), blanks around allowed; every part
// a non-negative number. Nothing for any other text, and for parts too large for 64 bits.
std::optional<double> ParseJumpTime(const std::wstring& text);

// What the opener plays: an http:// or https:// address (letters in any case), or the path of an
// existing file.
bool IsOpenableAddress(const std::wstring& text);
