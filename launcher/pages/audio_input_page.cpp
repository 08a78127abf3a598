// The Audio & Input page. Its rows are not built yet, so the page is empty.
#include "core/launcher_state.h"
#include "pages/pages.h"

void drawAudioInputPage(LauncherState&) {}
