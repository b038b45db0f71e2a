// The configuration window opened by the host's configure call.
#pragma once

namespace config_dialog {

// Builds the tabbed window, runs it modally and returns once the user has
// closed it.
void ShowConfigDialog();

}  // namespace config_dialog
