#pragma once
// The main window's video area and the window sizes that go with it. User-interface thread;
// both do nothing while the main window does not exist.

// Shows the area; a main window smaller than 640 by 400 grows to 854 by 530.
void ShowVideoArea();
// Hides the area when it is visible and gives the main window its audio size, 500 by 150.
void HideVideoArea();
