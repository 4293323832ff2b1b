#include "online/YtdlpUpdater.h"

void StartYtdlpUpdate() {}
