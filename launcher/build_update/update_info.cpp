// The process-wide update record.
#include "build_update/update_info.h"

namespace launcher {

UpdateInfo& updateInfo() {
  static UpdateInfo info;
  return info;
}

}  // namespace launcher
