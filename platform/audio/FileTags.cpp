#include "platform/audio/FileTags.h"
#include "platform/audio/FileTagReaders.h"

std::optional<std::string> JoinKeyValueItems(const std::vector<std::string>& items)
{
    std::string list;
    for (const std::string& item : items) {
        const std::size_t end = item.find('\0');
        if (end == 0 || item.empty())
            continue;
        list.append(item, 0, end);
        list.push_back('\0');
    }
    if (list.empty())
        return std::nullopt;
    list.push_back('\0');
    return list;
}

std::optional<std::string> ReadFileTagBlock(const std::string& utf8Path, unsigned tagKind)
{
    const TagFile file(utf8Path);
    if (!file.IsOpen())
        return std::nullopt;
    switch (tagKind) {
    case FileTagId3v1:
        return ReadId3v1Block(file);
    case FileTagId3v2:
        return ReadId3v2Block(file);
    case FileTagVorbisComments:
        return ReadVorbisCommentList(file);
    case FileTagApe:
    case FileTagMp4:
    case FileTagAsf:
    case FileTagRiffInfo:
        return ReadTagLibItemList(file, tagKind);
    default:
        // Media Foundation's kind among them: its items would be those of MP4 and ASF files,
        // which the MP4 and ASF kinds already give.
        return std::nullopt;
    }
}
