// The suite's main: one wx application for every test, on the X display the test runner gives.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    setenv("GDK_BACKEND", "x11", 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
