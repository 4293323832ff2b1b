/*
 * Turns an audio library error from opening an address into one of the common network failure
 * reasons, and turns a reason into the sentence the listener hears.
 */
#include "core/NetworkFailureText.h"

#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"

std::wstring NetworkFailureText(NetworkFailure failure)
{
    switch (failure) {
    case NetworkFailure::NoNetwork: return Translate("No internet connection.");
    case NetworkFailure::NameNotFound: return Translate("Server not found.");
    case NetworkFailure::Refused: return Translate("The server refused the connection.");
    case NetworkFailure::TimedOut: return Translate("Connection timed out.");
    // Other, and any value outside the listed reasons, falls to the empty text below.
    case NetworkFailure::Other: break;
    }
    return {};
}

NetworkFailure UrlOpenFailure(int audioError)
{
    switch (audioError) {
    case BASS_ERROR_NONET: return NetworkFailure::NoNetwork;
    case BASS_ERROR_NONAME: return NetworkFailure::NameNotFound;
    case BASS_ERROR_REFUSED: return NetworkFailure::Refused;
    case BASS_ERROR_TIMEOUT: return NetworkFailure::TimedOut;
    default: return NetworkFailure::Other;
    }
}
