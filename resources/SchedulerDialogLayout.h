#pragma once
// The Scheduler dialog and its Add/Edit Scheduled Event dialog, as data: control ids, the English
// texts (translation keys) and the entries of the drop-down lists, in reading order, which is
// also the tab order.

namespace SchedulerLayout {

inline constexpr const char* Title = "Scheduler";
inline constexpr const char* ListLabel = "Scheduled events (Enter = toggle, Delete = remove, Escape = close):";
inline constexpr int List = 871;
inline constexpr int Add = 872;
inline constexpr const char* AddText = "&Add...";
inline constexpr int Edit = 873;
inline constexpr const char* EditText = "&Edit...";
inline constexpr const char* CloseText = "Close";
// The smallest size the dialog can be made, in pixels.
inline constexpr int MinWidth = 300;
inline constexpr int MinHeight = 200;
// The size it opens at, in pixels.
inline constexpr int Width = 570;
inline constexpr int Height = 455;

} // namespace SchedulerLayout

namespace ScheduleEditLayout {

inline constexpr const char* AddTitle = "Add Scheduled Event";
inline constexpr const char* EditTitle = "Edit Scheduled Event";

inline constexpr int Name = 881;
inline constexpr const char* NameLabel = "&Name:";
inline constexpr int NameMaxLength = 255;
inline constexpr int Action = 882;
inline constexpr const char* ActionLabel = "&Action:";
inline constexpr const char* ActionEntries[] = {"Playback", "Recording", "Both"}; // ScheduleAction order
inline constexpr int Source = 883;
inline constexpr const char* SourceLabel = "&Source:";
inline constexpr const char* SourceEntries[] = {"File", "Radio"};
inline constexpr int File = 884;
inline constexpr const char* FileLabel = "&File:";
inline constexpr int FileMaxLength = 259;
inline constexpr int Browse = 885;
inline constexpr const char* BrowseText = "...";
inline constexpr int Radio = 886;
inline constexpr const char* RadioLabel = "Rad&io:";
inline constexpr int Date = 887;
inline constexpr const char* DateLabel = "&Date:";
inline constexpr int Time = 888;
inline constexpr const char* TimeLabel = "&Time:";
inline constexpr int Repeat = 889;
inline constexpr const char* RepeatLabel = "&Repeat:";
inline constexpr const char* RepeatEntries[] = {"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"};
inline constexpr int Duration = 891;
inline constexpr const char* DurationLabel = "D&uration:";
inline constexpr const char* DurationUnit = "minutes (0 = no limit)";
inline constexpr int Stop = 892;
inline constexpr const char* StopLabel = "St&op:";
inline constexpr const char* StopEntries[] = {"Both", "Playback only", "Recording only"}; // StopAction order
inline constexpr int Enabled = 890;
inline constexpr const char* EnabledText = "&Enabled";

inline constexpr const char* BrowseTitle = "Select Audio File";

} // namespace ScheduleEditLayout
