// The modal dialog that asks for the web view runtime when it is missing.
#pragma once

namespace orvane::win32 {

// Shows the dialog and returns when the user has dismissed it. A dialog that
// cannot be shown is passed over.
void show_runtime_missing_dialog();

}  // namespace orvane::win32
