#pragma once
// Keeps the program's copy of yt-dlp up to date, on a thread of its own.

void StartYtdlpUpdate();
