#include "shell/FileTypes.h"

#include "platform/system/ProgramFolders.h"
#include "platform/system/XdgAssociations.h"
#include "resources/DesktopEntry.h"

#include <string>
#include <vector>

// Several extensions share a type; .ogg, .oga and .opus files are told apart by content, so
// each also names the types their contents get.
const std::array<FileTypeEntry, 49> FileTypeTable = {{
    {".mp3", {"audio/mpeg"}},
    {".mp2", {"audio/mp2"}},
    {".mp1", {"audio/mpeg"}},
    {".wav", {"audio/x-wav"}},
    {".ogg", {"audio/ogg", "audio/x-vorbis+ogg"}},
    {".oga", {"audio/ogg", "audio/x-vorbis+ogg", "audio/x-flac+ogg"}},
    {".aiff", {"audio/x-aiff"}},
    {".aif", {"audio/x-aiff"}},
    {".flac", {"audio/flac"}},
    {".aac", {"audio/aac"}},
    {".m4a", {"audio/mp4"}},
    {".m4b", {"audio/x-m4b"}},
    {".m4r", {"audio/x-m4r"}},
    {".mp4", {"video/mp4"}},
    {".wma", {"audio/x-ms-wma"}},
    {".wmv", {"video/x-ms-wmv"}},
    {".opus", {"audio/ogg", "audio/x-opus+ogg"}},
    {".wv", {"audio/x-wavpack"}},
    {".ape", {"audio/x-ape"}},
    {".alac", {"audio/x-alac"}},
    {".mid", {"audio/midi"}},
    {".midi", {"audio/midi"}},
    {".rmi", {"audio/midi"}},
    {".kar", {"audio/midi"}},
    {".dff", {"audio/x-dff"}},
    {".dsf", {"audio/x-dsf"}},
    {".cda", {"application/x-cda"}},
    {".mod", {"audio/x-mod"}},
    {".s3m", {"audio/x-s3m"}},
    {".xm", {"audio/x-xm"}},
    {".it", {"audio/x-it"}},
    {".mtm", {"audio/x-mod"}},
    {".umx", {"audio/x-umx"}},
    {".m3u", {"audio/x-mpegurl", "application/vnd.apple.mpegurl"}},
    {".m3u8", {"audio/x-mpegurl", "application/vnd.apple.mpegurl"}},
    {".pls", {"audio/x-scpls"}},
    {".mkv", {"video/x-matroska"}},
    {".avi", {"video/x-msvideo"}},
    {".mov", {"video/quicktime"}},
    {".webm", {"video/webm"}},
    {".flv", {"video/x-flv"}},
    {".ts", {"video/mp2t"}},
    {".m2ts", {"video/mp2t"}},
    {".vob", {"video/mpeg"}},
    {".ogv", {"video/ogg"}},
    {".3gp", {"video/3gpp"}},
    {".mpg", {"video/mpeg"}},
    {".mpeg", {"video/mpeg"}},
    {".m4v", {"video/mp4"}},
}};

namespace {

std::vector<std::string> MimeTypesOf(std::string_view extension)
{
    std::vector<std::string> types;
    for (const FileTypeEntry& entry : FileTypeTable) {
        if (extension != entry.extension)
            continue;
        for (const char* type : entry.mimeTypes) {
            if (type != nullptr)
                types.emplace_back(type);
        }
    }
    return types;
}

std::string AllMimeTypes()
{
    std::string list;
    for (const FileTypeEntry& entry : FileTypeTable) {
        for (const std::string& type : MimeTypesOf(entry.extension)) {
            if (list.find(type + ";") == std::string::npos)
                list += type + ";";
        }
    }
    return list;
}

} // namespace

bool IsFileTypeAssociated(std::string_view extension)
{
    const std::vector<std::string> types = MimeTypesOf(extension);
    for (const std::string& type : types) {
        if (!IsDefaultHandler(DesktopEntryId, type))
            return false;
    }
    return !types.empty();
}

void RegisterFileType(std::string_view extension)
{
    const std::vector<std::string> types = MimeTypesOf(extension);
    if (types.empty())
        return;
    InstallDesktopEntry(DesktopEntryId, DesktopEntryText(QuoteExecArgument(ExecutablePath()), AllMimeTypes()));
    InstallMimePackage(MimePackageFileName, MimePackageXml);
    MakeDefaultHandler(DesktopEntryId, types);
}

void RegisterAllFileTypes()
{
    bool changed = false;
    for (const FileTypeEntry& entry : FileTypeTable) {
        if (IsFileTypeAssociated(entry.extension))
            continue;
        RegisterFileType(entry.extension);
        changed = true;
    }
    if (changed)
        RefreshAssociationDatabases();
}

// Our entries go from every type of the table, also where another program took the default
// over: left behind, they would make the program the default again once that program goes.
// The desktop entry's own list of types goes too, since it alone names the program as a handler
// wherever no default is set.
void UnregisterAllFileTypes()
{
    std::vector<std::string> types;
    for (const FileTypeEntry& entry : FileTypeTable) {
        for (std::string& type : MimeTypesOf(entry.extension))
            types.push_back(std::move(type));
    }
    RemoveHandler(DesktopEntryId, types);
    WithdrawDesktopEntryTypes(DesktopEntryId, types);
    RefreshAssociationDatabases();
}
