#include "effects/EffectParams.h"
#include "shell/AppSettings.h"
#include "shell/Translation.h"

// Until the main window exists the program reads its settings and writes them back whole, so a
// first start leaves a complete settings file. The effect values are read as the window's
// creation reads them, so that saving keeps them.
int main()
{
    RegisterTranslations();
    LoadSettings();
    ResetEffectParamValues();
    LoadEffectSettings();
    SaveSettings();
    return 0;
}
