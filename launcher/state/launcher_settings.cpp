// The option tables: the value written to launcher.ini and passed to the game,
// and the label the combo boxes show.
#include "state/launcher_settings.h"

namespace launcher {

const OptionTable kRendererOptions = {
    {"auto", "gpu", "cpu"},
    {"Automatic (GPU when available)", "GPU", "CPU (exact reference, needs many cores)"},
};
const OptionTable kAspectOptions = {
    {"4:3", "16:9", "stretch", "native"},
    {"4:3 (as on a TV)", "16:9", "Stretch to window", "Native (square pixels)"},
};
const OptionTable kFilterOptions = {
    {"sharp", "linear", "nearest"},
    {"Sharp (crisp, even pixels)", "Smooth (bilinear)", "Nearest (blocky)"},
};
const OptionTable kInterlaceOptions = {
    {"sharp", "tv"},
    {"Sharp", "Soft (TV blur)"},
};
const OptionTable kGlyphsOptions = {
    {"auto", "keyboard", "xbox", "playstation"},
    {"Follow the last device used", "Keyboard keys", "Xbox buttons", "PlayStation buttons"},
};
const OptionTable kNetModeOptions = {
    {"off", "host", "join"},
    {"Off", "Host  (you are player 1)", "Join  (you are player 2)"},
};

}  // namespace launcher
