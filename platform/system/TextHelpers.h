#pragma once
// Small text helpers used across the program. None keeps state; all are safe on any thread.
#include <cstddef>
#include <string>
#include <string_view>

// What stands for a character that cannot be read or written (U+FFFD).
inline constexpr char32_t ReplacementCharacter = 0xFFFD;
// The UTF-8 byte-order mark.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Seconds as "h:mm:ss", or "m:ss" under an hour; negative values and NaN count as 0, and 2^31
// seconds or more as 2^31 - 1 ("596523:14:07").
std::wstring FormatDuration(double seconds);

// The text after the last '/' or '\' of a path (the whole path when it has neither).
std::wstring GetFileNamePart(std::wstring_view path);

// Conversions stop at the first zero character; invalid sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// At most maxBytes of the text, cut before a character that would not fit whole.
std::string CutUtf8(std::string text, std::size_t maxBytes);

// True when the text is valid UTF-8 up to its end (used where invalid input must be refused).
bool IsValidUtf8(std::string_view utf8);

// The text with every byte of an invalid sequence as U+FFFD, and everything else (zero bytes
// included) as it was.
std::string RepairedUtf8(std::string_view utf8);

// How many valid sequences of two to four bytes the text holds, and how many bytes belong to none.
struct Utf8Census {
    std::size_t multibyte = 0;
    std::size_t invalid = 0;
};
Utf8Census CensusOfUtf8(std::string_view utf8);

// A space or a tab.
bool IsBlank(char c);

// The text with ASCII letters in lower case, every other byte as it was.
std::string AsciiLowered(std::string_view text);

// The C0 controls (line breaks and tabs among them), DEL and the C1 controls.
bool IsControlCharacter(wchar_t c);

// A text from outside the program (a tag, a station's name or stream title, a directory's, a
// feed's or a video site's answer) as it may be shown, stored and spoken: a line break or tab
// between two words becomes one space, at either end it goes, and every other control character
// goes (a hostile or broken station sends SOH, ESC and BEL).
std::wstring WithoutControlCharacters(std::wstring_view text);
// The same for UTF-8 text; a text without control characters comes back byte for byte.
std::string Utf8WithoutControlCharacters(std::string_view utf8);
// WithoutControlCharacters, as UTF-8.
std::string Utf8WithoutControls(const std::wstring& text);

// "http://", "https://" or "ftp://" at the start, letters compared without regard to case.
bool IsNetworkUrl(const wchar_t* text);
bool IsNetworkUrl(const std::wstring& text);

// Every occurrence replaced, also one that a replacement completes ("&amp;amp;" ends as "&"), in
// one pass: time linear in the text, however many occurrences a hostile text holds.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);
