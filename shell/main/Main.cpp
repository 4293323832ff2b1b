#include "shell/Translation.h"

int main()
{
    RegisterTranslations();
    return 0;
}
