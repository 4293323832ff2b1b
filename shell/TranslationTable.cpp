#include "shell/Translation.h"

// The rows of the translation table are registered here; until they are, every lookup falls back
// to its English key.
void RegisterTranslations()
{
}
