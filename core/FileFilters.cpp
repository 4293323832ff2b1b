/*
 * Defines the constant filter lists for the program's file choosers, each a translatable name with
 * semicolon-separated wildcard patterns. Each list is exposed as a span, and
 * EveryChooserFilterList gives all ten together. ChooserWildcard turns one list into a single
 * string of name and pattern pairs separated by bars. Names are translated and every pattern is
 * doubled in upper case, so files with upper-case extensions match too.
 */
#include "core/FileFilters.h"

#include "core/Translation.h"

#include <algorithm>
#include <array>

namespace {

// All Supported is the Audio Files patterns plus *.wmv and the three playlist patterns.
constexpr std::array OpenDialogList = {
    FileFilter{"All Supported",
        L"*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.wmv;*.aac;"
        L"*.opus;*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;"
        L"*.s3m;*.xm;*.it;*.mtm;*.umx;*.m3u;*.m3u8;*.pls"},
    FileFilter{"Audio Files",
        L"*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.aac;"
        L"*.opus;*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;"
        L"*.s3m;*.xm;*.it;*.mtm;*.umx"},
    FileFilter{"Video Files", L"*.wmv;*.mp4"},
    FileFilter{"Playlists", L"*.m3u;*.m3u8;*.pls"},
    FileFilter{"All Files (*.*)", L"*.*"},
};
// Lists other than the open-dialog and scheduled-file lists match all files with a bare *. Neither
// * nor *.* gains an upper-case copy.
constexpr std::array SoundFontList = {
    FileFilter{"SoundFont Files (*.sf2;*.sf3)", L"*.sf2;*.sf3"},
    FileFilter{"All Files (*.*)", L"*"},
};
constexpr std::array ImpulseResponseList = {
    FileFilter{"IR Files (*.wav;*.flac;*.ogg;*.mp3)", L"*.wav;*.flac;*.ogg;*.mp3"},
    FileFilter{"WAV Files (*.wav)", L"*.wav"},
    FileFilter{"FLAC Files (*.flac)", L"*.flac"},
    FileFilter{"All Files (*.*)", L"*"},
};
constexpr std::array SubtitleList = {
    FileFilter{"Subtitle Files", L"*.srt;*.ass;*.ssa;*.sub;*.vtt"},
    FileFilter{"All Files (*.*)", L"*"},
};
constexpr std::array OpmlImportList = {
    FileFilter{"OPML Files (*.opml;*.xml)", L"*.opml;*.xml"},
    FileFilter{"All Files (*.*)", L"*"},
};
constexpr std::array OpmlExportList = {
    FileFilter{"OPML Files (*.opml)", L"*.opml"},
    FileFilter{"All Files (*.*)", L"*"},
};
constexpr std::array StationListImportList = {
    FileFilter{"Playlist Files (*.m3u;*.m3u8;*.pls)", L"*.m3u;*.m3u8;*.pls"},
    FileFilter{"M3U Playlists (*.m3u;*.m3u8)", L"*.m3u;*.m3u8"},
    FileFilter{"PLS Playlists (*.pls)", L"*.pls"},
    FileFilter{"All Files (*.*)", L"*"},
};
constexpr std::array StationListExportList = {
    FileFilter{"M3U Playlist (*.m3u)", L"*.m3u"},
    FileFilter{"All Files (*.*)", L"*"},
};
// The last is "All Files": under it the chooser adds no extension of its own.
constexpr std::array PlaylistSaveList = {
    FileFilter{"M3U Playlist (*.m3u)", L"*.m3u"},
    FileFilter{"M3U8 Playlist (*.m3u8)", L"*.m3u8"},
    FileFilter{"All Files (*.*)", L"*"},
};
constexpr std::array ScheduledFileList = {
    FileFilter{"All Supported",
        L"*.mp3;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.wma;*.aac;*.opus;*.aiff;*.ape;*.wv;*.mid;*.midi"},
    FileFilter{"All Files (*.*)", L"*.*"},
};

// The element count must be raised along with any new list. Each span views a namespace-scope
// array that lasts for the whole program.
const std::array<std::span<const FileFilter>, 10> EveryList = {OpenDialogList, SoundFontList, ImpulseResponseList,
    SubtitleList, OpmlImportList, OpmlExportList, StationListImportList, StationListExportList, PlaylistSaveList,
    ScheduledFileList};

void AppendUpperCasePattern(std::wstring& wildcard, std::wstring_view pattern)
{
    std::wstring upper(pattern);
    // Only ASCII a to z are raised; other characters pass unchanged.
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    // A pattern is doubled only when raising changed it: *.mp3 gives *.mp3;*.MP3, but *.* adds
    // nothing.
    if (upper != pattern)
        wildcard += L';' + upper;
}

} // namespace

// Each public span views its list above, so callers see the same rows in the same order.
const std::span<const FileFilter> OpenDialogFilters = OpenDialogList;
const std::span<const FileFilter> SoundFontFilters = SoundFontList;
const std::span<const FileFilter> ImpulseResponseFilters = ImpulseResponseList;
const std::span<const FileFilter> SubtitleFilters = SubtitleList;
const std::span<const FileFilter> OpmlImportFilters = OpmlImportList;
const std::span<const FileFilter> OpmlExportFilters = OpmlExportList;
const std::span<const FileFilter> StationListImportFilters = StationListImportList;
const std::span<const FileFilter> StationListExportFilters = StationListExportList;
const std::span<const FileFilter> PlaylistSaveFilters = PlaylistSaveList;
const std::span<const FileFilter> ScheduledFileFilters = ScheduledFileList;

std::span<const std::span<const FileFilter>> EveryChooserFilterList()
{
    return EveryList;
}

// Traced, *.wav;*.flac becomes *.wav;*.WAV;*.flac;*.FLAC. An empty input gives an empty result.
std::wstring BothCasePatterns(std::wstring_view patterns)
{
    std::wstring result;
    while (!patterns.empty()) {
        // When no semicolon remains, find gives npos and min makes the whole remainder the last
        // pattern.
        const size_t end = std::min(patterns.find(L';'), patterns.size());
        const std::wstring_view pattern = patterns.substr(0, end);
        if (!result.empty())
            result += L';';
        result += pattern;
        AppendUpperCasePattern(result, pattern);
        // Clamping end + 1 keeps remove_prefix within the view after the last pattern, which ends
        // the loop.
        patterns.remove_prefix(std::min(end + 1, patterns.size()));
    }
    return result;
}

// For example, one Audio Files row and one All Files row give Audio Files|*.mp3;*.MP3|All Files
// (*.*)|*.*. Names are translated on each call, so the text follows the current language.
std::wstring ChooserWildcard(std::span<const FileFilter> filters)
{
    std::wstring wildcard;
    for (const FileFilter& filter : filters) {
        if (!wildcard.empty())
            wildcard += L'|';
        wildcard += Translate(filter.name);
        wildcard += L'|';
        wildcard += BothCasePatterns(filter.patterns);
    }
    return wildcard;
}
