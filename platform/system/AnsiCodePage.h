#pragma once
// The single-byte "ANSI" code page that text without a declared encoding is read in. This
// program fixes it as Windows-1252, the Western code page that such files in the wild use.
#include <optional>
#include <string>
#include <string_view>

// Decodes every byte; empty when a byte has no character in the code page (0x81, 0x8D, 0x8F,
// 0x90, 0x9D), so the caller can refuse the text instead of guessing.
std::optional<std::wstring> AnsiToWide(std::string_view bytes);
// Every byte decoded, as UTF-8, for text that is shown whatever it holds (a tag, a station's
// title); a byte without a character stays the C1 control of its number, which such text loses.
// Up to the first zero byte.
std::string AnsiToUtf8(std::string_view bytes);
