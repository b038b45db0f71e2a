// The configuration window opened by the host's configure call.
#pragma once

namespace config_dialog {

// Builds the tabbed window, fills its pages afresh from the settings, runs
// it modally and returns once the user has closed it. While a window is
// already open (its loop keeps the host working, so the host may ask
// again), brings that window to the front and returns at once, leaving its
// edits alone. Failures to build the window are not reported.
void ShowConfigDialog();

}  // namespace config_dialog
