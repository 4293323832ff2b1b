#pragma once
// The files that make the program a handler of its file types on a freedesktop desktop.
#include <string>

inline constexpr const char* DesktopEntryId = "larkspindle.desktop";
inline constexpr const char* MimePackageFileName = "larkspindle.xml";

// The desktop entry; quotedExecutable is the Exec key's first argument, already quoted, and
// mimeTypes the MimeType list ("audio/flac;audio/mpeg;").
std::string DesktopEntryText(const std::string& quotedExecutable, const std::string& mimeTypes);

// mime-info XML for the extensions that shared-mime-info gives no type: .mp1 and .rmi join the
// types of their kind, .alac, .cda and .umx get types of their own.
extern const char* const MimePackageXml;
