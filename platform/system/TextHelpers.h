#pragma once
// Small text helpers used across the program. None keeps state; all are safe on any thread.
#include <string>
#include <string_view>

// Seconds as "h:mm:ss", or "m:ss" under an hour; negative values and NaN count as 0, and 2^31
// seconds or more as 2^31 - 1 ("596523:14:07").
std::wstring FormatDuration(double seconds);

// The text after the last '/' or '\' of a path (the whole path when it has neither).
std::wstring GetFileNamePart(std::wstring_view path);

// Conversions stop at the first zero character; invalid sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// True when the text is valid UTF-8 up to its end (used where invalid input must be refused).
bool IsValidUtf8(std::string_view utf8);

// "http://", "https://" or "ftp://" at the start, letters compared without regard to case.
bool IsNetworkUrl(const wchar_t* text);
bool IsNetworkUrl(const std::wstring& text);

// Every occurrence replaced, also one that a replacement completes ("&amp;amp;" ends as "&"), in
// one pass: time linear in the text, however many occurrences a hostile text holds.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);
