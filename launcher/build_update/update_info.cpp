// The process-wide update record.
#include "build_update/update_info.h"

UpdateInfo& updateInfo() {
  static UpdateInfo info;
  return info;
}
