/*
 * Produces the two texts a freedesktop install writes: a desktop entry built by joining fixed keys
 * with the caller's Exec path and MimeType list, and a constant shared-mime-info package.
 */
#include "resources/DesktopEntry.h"

std::string DesktopEntryText(const std::string& quotedExecutable, const std::string& mimeTypes)
{
    // The %F after the executable lets the desktop pass any number of selected files; mimeTypes is
    // inserted as given, so its separators and trailing semicolon come from the caller.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Larkspindle\n"
           "GenericName=Audio and Video Player\n"
           "Exec=" + quotedExecutable + " %F\n"
           "Icon=multimedia-player\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Player;\n"
           "MimeType=" + mimeTypes + "\n";
}

// A raw string literal, so the XML's quotes need no escaping; it is kept byte for byte, including
// the newline before the closing delimiter.
const char* const MimePackageXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="audio/mpeg">
    <glob pattern="*.mp1"/>
  </mime-type>
  <mime-type type="audio/midi">
    <glob pattern="*.rmi"/>
  </mime-type>
  <mime-type type="audio/x-alac">
    <comment>ALAC audio</comment>
    <glob pattern="*.alac"/>
  </mime-type>
  <mime-type type="application/x-cda">
    <comment>CD audio track</comment>
    <glob pattern="*.cda"/>
  </mime-type>
  <mime-type type="audio/x-umx">
    <comment>Unreal music module</comment>
    <glob pattern="*.umx"/>
  </mime-type>
</mime-info>
)";
