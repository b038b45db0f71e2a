// Notification service: a message on the user's desktop, through the
// freedesktop notification service on the session bus where there is one.
#pragma once

#include <string>

namespace platform {

// One notification; texts in UTF-8, as the command prints them.
struct Notification {
    std::string summary;
    std::string body;      // plain text: any markup the service reads is escaped here
    std::string iconPath;  // a picture file, or empty for the service's own icon
};

enum class NotifyOutcome {
    Shown,      // the service took it
    NoBus,      // no session bus to reach (none running, or none on this platform)
    NoService,  // a bus, but no notification service on it, or one that refused it
};

// Hands the notification to the desktop's notification service.
NotifyOutcome ShowNotification(const Notification& notification);

}  // namespace platform
