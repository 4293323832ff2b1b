#include "online/EpisodeDownloads.h"

EpisodeDownloadManager& EpisodeDownloadManager::Instance()
{
    static EpisodeDownloadManager manager;
    return manager;
}

void EpisodeDownloadManager::OnJobFinished(int, bool) {}
