#pragma once
// The text of a feed or OPML file as UTF-8, whatever it was written in, so that the XML reader
// sees one encoding. Pure functions, safe on any thread.
#include <string>
#include <string_view>

// The bytes as UTF-8 without a byte-order mark. The encoding is the byte-order mark's, else the
// charset of the HTTP Content-Type (contentType may be empty), else the XML declaration's, else
// UTF-8. ISO-8859-1, US-ASCII and their aliases are read as Windows-1252, as browsers read them
// (such files hold Windows quotes and dashes); bytes a declared encoding cannot hold become
// U+FFFD. An unknown encoding, or undeclared text that is not UTF-8, is read as Windows-1252 too.
std::string FeedTextAsUtf8(std::string_view bytes, std::string_view contentType);

// HTML's named references (the Latin-1 letters and signs, the XML five, the common punctuation)
// and numeric ones ("&#233;", "&#xE9;") decoded; unknown names stay as written.
std::string DecodeHtmlReferences(std::string_view text);
