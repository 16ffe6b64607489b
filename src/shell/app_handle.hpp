// The running application as the shell hands it to the parts of the
// definition that are told about the start (the asset table's on_start).
#pragma once

namespace orvane {

class AppHandle {
 protected:
  AppHandle() = default;
  ~AppHandle() = default;
};

}  // namespace orvane
