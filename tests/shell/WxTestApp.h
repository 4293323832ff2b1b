#pragma once
// Starts the toolkit once in a test process, for suites that show real windows under Xvfb.
#include <wx/app.h>
#include <wx/init.h>

inline bool StartWxForTests()
{
    static const bool started = [] {
        static char name[] = "larkspindle-tests";
        static char* argv[] = { name, nullptr };
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return started;
}
