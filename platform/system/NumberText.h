#pragma once
// Numbers as the program's files keep them: the decimal separator is always '.', whatever locale
// the toolkit or the user set, so a French desktop cannot turn 1.5 into "1,5". Safe on any thread.
#include <string>
#include <string_view>

// value with exactly `decimals` (0 to 60) digits after the point, as "%.*f" gives it in the "C"
// locale.
std::wstring FormatFixed(double value, int decimals);

// A whole number in decimal, as "%d" gives it.
std::wstring FormatInt(long long value);

// A decimal number at the start of the text (after blanks), read up to the first character that
// cannot belong to one. Text without a number, or one too large for a float, reads 0; so do
// "inf" and "nan", which no clamp could correct.
float ReadDecimal(std::wstring_view text);

// An optional sign and the digits that follow it at the start of the text (after blanks); 0 when
// there are none, the nearest int when the digits overflow.
int ReadLeadingInt(std::wstring_view text);
