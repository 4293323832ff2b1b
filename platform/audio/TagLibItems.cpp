// APE, MP4, ASF and RIFF INFO items through TagLib, named the way the program looks them up:
// TagLib's common property names (TITLE, ARTIST, ALBUM, DATE, TRACKNUMBER, GENRE, COMMENT).
#include "platform/audio/FileTagReaders.h"
#include "platform/audio/FileTags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/mp4file.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <exception>
#include <memory>
#include <unistd.h>

namespace {

// TagLib's name for MP4's "desc" atom; the program asks for a description as DESCRIPTION.
constexpr const char* Mp4DescriptionProperty = "PODCASTDESC";

// A name a KEY=value list can carry: "=TITLE=x" would be read as "TITLE=x" under no name.
bool IsItemName(const std::string& name)
{
    return !name.empty() && name.find('=') == std::string::npos;
}

void AppendItem(const std::string& name, const TagLib::String& value, std::vector<std::string>& items)
{
    if (IsItemName(name))
        items.push_back(name + "=" + value.to8Bit(true));
}

void AppendProperties(const TagLib::PropertyMap& properties, std::vector<std::string>& items)
{
    for (const auto& [key, values] : properties) {
        const std::string name = key == Mp4DescriptionProperty ? "DESCRIPTION" : key.to8Bit(true);
        for (const TagLib::String& value : values)
            AppendItem(name, value, items);
    }
}

// Text attributes TagLib has no common name for keep their own: files written by FFmpeg, for
// one, store the date and the description as plain "date" and "description" attributes.
void AppendUntranslatedAsfText(const TagLib::ASF::Tag& tag, const TagLib::PropertyMap& properties,
                               std::vector<std::string>& items)
{
    const TagLib::ASF::AttributeListMap& attributes = tag.attributeListMap();
    for (const TagLib::String& name : properties.unsupportedData()) {
        const auto found = attributes.find(name);
        if (found == attributes.end())
            continue;
        for (const TagLib::ASF::Attribute& attribute : found->second) {
            if (attribute.type() == TagLib::ASF::Attribute::UnicodeType)
                AppendItem(name.to8Bit(true), attribute.toString(), items);
        }
    }
}

// APEv2 tags sit at the end of the file (before an ID3v1 block) in every format that carries
// them, MP3, Monkey's Audio, WavPack and Musepack alike, where TagLib's APE reader finds them
// whatever audio precedes them.
std::vector<std::string> ApeItems(TagLib::IOStream& stream)
{
    TagLib::APE::File file(&stream, false);
    if (!file.isValid() || !file.hasAPETag())
        return {};
    std::vector<std::string> items;
    AppendProperties(file.APETag()->properties(), items);
    return items;
}

std::vector<std::string> Mp4Items(TagLib::IOStream& stream)
{
    TagLib::MP4::File file(&stream, false);
    if (!file.isValid() || !file.hasMP4Tag())
        return {};
    std::vector<std::string> items;
    AppendProperties(file.tag()->properties(), items);
    return items;
}

std::vector<std::string> AsfItems(TagLib::IOStream& stream)
{
    TagLib::ASF::File file(&stream, false);
    if (!file.isValid() || !file.tag())
        return {};
    const TagLib::PropertyMap properties = file.tag()->properties();
    std::vector<std::string> items;
    AppendProperties(properties, items);
    AppendUntranslatedAsfText(*file.tag(), properties, items);
    return items;
}

// TagLib's INFO tag has no property map of its own; its common fields are INAM, IART, IPRD,
// ICMT, IGNR, ICRD and IPRT or ITRK under their common names.
std::vector<std::string> RiffInfoItems(TagLib::IOStream& stream)
{
    TagLib::RIFF::WAV::File file(&stream, false);
    if (!file.isValid() || !file.hasInfoTag())
        return {};
    const TagLib::Tag& tag = *file.InfoTag();
    std::vector<std::string> items;
    AppendProperties(tag.properties(), items);
    return items;
}

std::vector<std::string> ItemsOfKind(TagLib::IOStream& stream, unsigned tagKind)
{
    switch (tagKind) {
    case FileTagApe:
        return ApeItems(stream);
    case FileTagMp4:
        return Mp4Items(stream);
    case FileTagAsf:
        return AsfItems(stream);
    case FileTagRiffInfo:
        return RiffInfoItems(stream);
    default:
        return {};
    }
}

} // namespace

// TagLib reads through its own stream over a duplicate of the descriptor already checked to be
// a regular file, so the file it reads is the one that was checked.
std::optional<std::string> ReadTagLibItemList(const TagFile& file, unsigned tagKind)
{
    const int descriptor = dup(file.Descriptor());
    if (descriptor < 0)
        return std::nullopt;
    TagLib::FileStream stream(descriptor, true);
    if (!stream.isOpen()) {
        close(descriptor);
        return std::nullopt;
    }
    try {
        return JoinKeyValueItems(ItemsOfKind(stream, tagKind));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
