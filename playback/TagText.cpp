#include "playback/TagText.h"

std::string GetTagValue(std::uint32_t, const char*)
{
    return {};
}

std::string GetStreamTitle(std::uint32_t)
{
    return {};
}

int GetStationBitrate(std::uint32_t)
{
    return 0;
}

std::wstring GetTitleText()
{
    return {};
}

std::wstring GetArtistText()
{
    return {};
}

std::wstring GetAlbumText()
{
    return {};
}

std::wstring GetYearText()
{
    return {};
}

std::wstring GetTrackText()
{
    return {};
}

std::wstring GetGenreText()
{
    return {};
}

std::wstring GetCommentText()
{
    return {};
}

std::wstring GetBitrateText()
{
    return {};
}

std::wstring GetDurationText()
{
    return {};
}

std::wstring GetFileNameText()
{
    return {};
}
