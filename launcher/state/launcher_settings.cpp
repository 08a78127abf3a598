// The option tables: the value written to launcher.ini and passed to the game,
// and the label the combo boxes show (in English, translated where shown).
#include "state/launcher_settings.h"

#include "base/translate.h"  // Required for: N_, the labels are translated where shown

namespace launcher {

const OptionTable kRendererOptions = {
    {"auto", "gpu", "cpu"},
    {N_("Automatic (GPU when available)"), "GPU", N_("CPU (exact reference, needs many cores)")},
};
const OptionTable kAspectOptions = {
    {"4:3", "16:9", "stretch", "native"},
    {N_("4:3 (as on a TV)"), "16:9", N_("Stretch to window"), N_("Native (square pixels)")},
};
const OptionTable kFilterOptions = {
    {"sharp", "linear", "nearest"},
    {N_("Sharp (crisp, even pixels)"), N_("Smooth (bilinear)"), N_("Nearest (blocky)")},
};
const OptionTable kInterlaceOptions = {
    {"sharp", "tv"},
    {N_("Sharp"), N_("Soft (TV blur)")},
};
const OptionTable kGlyphsOptions = {
    {"auto", "keyboard", "xbox", "playstation"},
    {N_("Follow the last device used"), N_("Keyboard keys"), N_("Xbox buttons"), N_("PlayStation buttons")},
};
const OptionTable kNetModeOptions = {
    {"off", "host", "join"},
    {N_("Off"), N_("Host  (you are player 1)"), N_("Join  (you are player 2)")},
};

}  // namespace launcher
