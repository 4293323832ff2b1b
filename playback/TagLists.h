#pragma once
// The text forms of the audio library's tag blocks: key-value lists (Vorbis comments and the
// items of MP4, ASF, APE and RIFF INFO tags), HTTP and ICY response headers, and the StreamTitle
// of radio metadata.
#include <string>
#include <string_view>

// A series of NUL-terminated "KEY=value" strings ended by an empty one, as the library returns
// it: the view reaches up to that empty string. Empty for a null block.
std::string_view KeyValueListView(const char* block);

// Calls visit for each string of the list, in order, up to the empty one or the view's end.
template <typename Visit> void ForEachListItem(std::string_view list, Visit visit)
{
    while (!list.empty()) {
        const std::size_t end = list.find('\0');
        const std::string_view item = list.substr(0, end);
        if (item.empty() || !visit(item))
            return;
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    }
}

// True when text starts with prefix, ASCII letters compared without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The rest of the first string that starts with key (any letter case) and '='; empty when none.
std::string FindKeyValueTag(std::string_view list, std::string_view key);

// The value of the first line (LF-separated, CR allowed, up to the first NUL) that starts with
// name (any letter case) and ':', after the colon and any spaces; empty when none.
std::string GetHeaderValue(std::string_view headers, std::string_view name);

// The value of name='...'; or name="..." in radio metadata; empty when neither is there.
std::string ParseStreamTitle(std::string_view meta, std::string_view name);
// The artist and title of a stream title given as attributes (... - text="..." or title="..."
// with an optional artist="..."); leaves both alone when there are none. True when the text is in
// that form, even when its values are empty.
bool ParseStreamTitleAttributes(std::string_view text, std::string& artist, std::string& title);
// Attributes first, else "artist - title", else the whole text as the title. True when the text
// was in the attribute form.
bool SplitStreamTitle(std::string_view text, std::string& artist, std::string& title);
// What a raw StreamTitle gives to show and say: "artist - title", the title, else the raw text;
// attributes with an empty title give the artist alone, so an advert slot's
// 'title="" artist=""' gives nothing.
std::string NowPlayingText(std::string_view streamTitle);
