#include "shell/FileTypes.h"

void RegisterAllFileTypes() {}
