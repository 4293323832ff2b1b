#pragma once
// The text of a feed or OPML file as UTF-8, whatever it was written in, so that the XML reader
// sees one encoding. Pure functions, safe on any thread.
#include <string>
#include <string_view>

// The bytes as UTF-8 without a byte-order mark. The encoding is the byte-order mark's, else the
// charset of the HTTP Content-Type (contentType may be empty), else the XML declaration's, else
// UTF-8. In text declared UTF-8 every valid sequence is kept and each byte that is no part of
// one is read as Windows-1252 (older blog software wrote Windows-1252 under that declaration);
// in undeclared text with more whole UTF-8 sequences of two or more bytes than such bytes, only
// those bytes become U+FFFD. ISO-8859-1, US-ASCII and their aliases are read as Windows-1252, as
// browsers read them (such files hold Windows quotes and dashes); bytes a declared encoding
// cannot hold become U+FFFD. An unknown encoding, or other undeclared text, is read as
// Windows-1252 too.
std::string FeedTextAsUtf8(std::string_view bytes, std::string_view contentType);

// HTML's named references (every name of the HTML standard written with its semicolon) and
// numeric ones ("&#233;", "&#xE9;", "&#146;" read as Windows-1252 as browsers read it) decoded;
// unknown names, and references to nothing or to no character, stay as written.
std::string DecodeHtmlReferences(std::string_view text);

// U+0080 to U+009F, which in a feed are Windows-1252 characters that lost their way (a "&#146;"
// the XML reader decoded, a byte mis-encoded), as those characters; the rest as it was. The
// five codes Windows-1252 leaves empty stay.
std::string WithWindows1252Meanings(std::string_view utf8);
