#pragma once
// The kinds of file each file chooser offers, each a name the user reads (a translation key) and
// its patterns, and the toolkit's "name|patterns|..." form of a list of them.
#include <span>
#include <string>
#include <string_view>

struct FileFilter {
    const char* name;
    const wchar_t* patterns; // "*.a;*.b", in lower case
};

// The Open dialog's; the first is preselected. Wider than the folder scan's extensions on purpose:
// a file chosen by hand goes to the player whatever its extension.
extern const std::span<const FileFilter> OpenDialogFilters;
extern const std::span<const FileFilter> SoundFontFilters;
extern const std::span<const FileFilter> ImpulseResponseFilters;
extern const std::span<const FileFilter> SubtitleFilters;
extern const std::span<const FileFilter> OpmlImportFilters;
extern const std::span<const FileFilter> OpmlExportFilters;
extern const std::span<const FileFilter> StationListImportFilters;
extern const std::span<const FileFilter> StationListExportFilters;
extern const std::span<const FileFilter> PlaylistSaveFilters;
extern const std::span<const FileFilter> ScheduledFileFilters;

// Every chooser's list above, for the checks that each name reads in both languages.
std::span<const std::span<const FileFilter>> EveryChooserFilterList();

// Each pattern followed by its upper-case form, since GTK matches file names with their case.
std::wstring BothCasePatterns(std::wstring_view patterns);
// The names in the user's language, the patterns in both cases.
std::wstring ChooserWildcard(std::span<const FileFilter> filters);
