#pragma once
// The check for a newer release of the program, on threads of its own. A check never shows
// anything: its result waits here until the main window, told by WindowMessage::UpdateChecked,
// takes it; a window closed meanwhile is told nothing.
#include "online/ProgramRelease.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpsDownload.h"

#include <optional>
#include <string>

// Where the releases are asked for and their files go; tests point them at a server on
// 127.0.0.1 and at folders of their own.
struct UpdateServices {
    std::string releasesApi = "https://api.github.com"; // scheme://host[:port]
    HttpLimits limits = DefaultCheckLimits();
    std::string downloadFolder; // where each download's private folder is made; empty: $TMPDIR or /tmp
    DownloadLimits downloadLimits;

    // A releases list is a few hundred kilobytes at most; a check that has not ended after a
    // minute never will.
    static HttpLimits DefaultCheckLimits()
    {
        HttpLimits limits;
        limits.connectSeconds = 10;
        limits.lowSpeedSeconds = 20;
        limits.totalSeconds = 60;
        limits.maxBodyBytes = 4u << 20;
        limits.maxRedirects = 5;
        return limits;
    }
};

// Set before a check runs (at start, or by a test); read from any thread after.
UpdateServices CurrentUpdateServices();
void SetUpdateServices(UpdateServices services);

inline constexpr const char* ReleasesPath = "/repos/tollbeckfieldery/Larkspindle/releases";

// The releases answer's body, empty on any failure (no connection, an error status, a body too
// large). Only https is asked.
std::string HttpGetReleases(const UpdateServices& services);

// One check against the services, compared with the build; runs on the calling thread.
ReleaseInfo CheckForUpdate(const RunningBuild& build);

// A check on a detached thread of its own; its result is announced with UpdateChecked to the
// window installed now, and dropped when that window has gone.
void StartUpdateCheckThread(bool silent);
// The same after waiting 3 seconds, for the check at start; no check runs when the window has
// gone by then.
void StartDelayedUpdateCheck();

struct CheckedRelease {
    ReleaseInfo release;
    bool silent = false; // the check at start reports an available update only
};

// The result announced with this serial, handed over once.
std::optional<CheckedRelease> TakeCheckedRelease(int serial);
