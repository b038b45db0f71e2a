// Windows has no freedesktop notification service: the command prints its
// reminders, and a calendar application given `remind export` reminds.
#include "platform/notify.h"

namespace platform {

NotifyOutcome ShowNotification(const Notification&) { return NotifyOutcome::NoBus; }

}  // namespace platform
