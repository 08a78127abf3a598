// The pictures Steam shows for the launcher in its library, painted from our
// window icon: the window icon itself, a 600 x 900 portrait and a 920 x 430
// wide picture, all as PNG bytes. Made on the processor only, no window needed.
#pragma once

#include <string>

namespace launcher {

struct SteamPictures {
  std::string icon;      // the 256 x 256 window icon
  std::string portrait;  // 600 x 900
  std::string wide;      // 920 x 430
};

// Empty texts where a picture could not be made (the caller writes none then).
SteamPictures makeSteamPictures();

}  // namespace launcher
