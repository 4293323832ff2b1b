// Telling the user about library writes that could not reach the file: another process holds
// its lock, or the file or its folder cannot be written. The write is then lost, and a listener
// hears what was lost instead of nothing.
#include "core/Database.h"
#include "core/DatabaseStatement.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"

#include <sqlite3.h>

#include <array>
#include <chrono>

namespace {

struct LossText {
    const char* phrase;
    bool background;
};

// By DbLoss, in its order.
constexpr std::array<LossText, 16> LossTexts = {{
    {"the position was not saved", true},
    {"the position was not cleared", true},
    {"the bookmark was not saved", false},
    {"the bookmark was not removed", false},
    {"the station was not saved", false},
    {"the station was not removed", false},
    {"the order was not saved", false},
    {"the subscription was not saved", false},
    {"the subscription was not saved", true},
    {"the subscription was not removed", false},
    {"the schedule was not saved", false},
    {"the schedule was not saved", true},
    {"the schedule was not removed", false},
    {"the song title was not saved", true},
    {"the song history was not cleared", false},
    {"the episode's address was not saved", true},
}};
static_assert(LossTexts.size() == static_cast<std::size_t>(DbLoss::EpisodeFile) + 1);

// A batch of writes fails within moments; its reports are one. A write that succeeds in between
// ends the batch.
constexpr auto RepeatSpan = std::chrono::seconds(2);

// User-interface thread, as every database operation.
struct ReportState {
    bool lastFailureUnreachable = false;
    bool saidSinceSuccess = false; // a report was spoken since the last write that succeeded
    std::wstring lastSaid;
    std::chrono::steady_clock::time_point lastSaidAt;
};

ReportState& Reports()
{
    static ReportState state;
    return state;
}

bool IsLocked(int result)
{
    const int primary = result & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The file could not be reached; other failures (a constraint, a closed database) are the
// caller's to handle.
bool IsUnreachable(int result)
{
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_PROTOCOL: return true;
    default: return false;
    }
}

} // namespace

void DbReportWrite(int result, DbLoss loss)
{
    ReportState& state = Reports();
    if (result == SQLITE_OK) {
        state = ReportState {};
        return;
    }
    state.lastFailureUnreachable = IsUnreachable(result);
    if (!state.lastFailureUnreachable)
        return;
    DbNoteUnreachable();
    const LossText& text = LossTexts[static_cast<std::size_t>(loss)];
    if (text.background && state.saidSinceSuccess)
        return;
    const std::wstring said = Translate(IsLocked(result) ? "The library is busy or locked: " : "The library cannot be written: ")
        + Translate(text.phrase);
    const auto now = std::chrono::steady_clock::now();
    if (said == state.lastSaid && now - state.lastSaidAt < RepeatSpan)
        return;
    SpeakWide(said, true);
    state.saidSinceSuccess = true;
    state.lastSaid = said;
    state.lastSaidAt = now;
}

bool DbLibraryUnreachable()
{
    return Reports().lastFailureUnreachable;
}
