// Notifications through the freedesktop notification service with sd-bus,
// libsystemd's D-Bus client. The library is opened at the first
// notification rather than linked, as libcurl is: the meters' answers,
// asked every second, never load it, and a machine without it prints the
// reminder instead.
#include "platform/notify.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

struct SdBus {
    decltype(&::sd_bus_open_user) openUser;
    decltype(&::sd_bus_call_method) callMethod;
    decltype(&::sd_bus_message_read_strv) readStrv;
    decltype(&::sd_bus_message_unref) messageUnref;
    decltype(&::sd_bus_error_free) errorFree;
    decltype(&::sd_bus_flush_close_unref) flushCloseUnref;
};

template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

const SdBus* Library() {
    static const SdBus* opened = []() -> const SdBus* {
        static SdBus table{};
        void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return nullptr;
        bool all = Find(handle, "sd_bus_open_user", table.openUser) &&
                   Find(handle, "sd_bus_call_method", table.callMethod) &&
                   Find(handle, "sd_bus_message_read_strv", table.readStrv) &&
                   Find(handle, "sd_bus_message_unref", table.messageUnref) &&
                   Find(handle, "sd_bus_error_free", table.errorFree) &&
                   Find(handle, "sd_bus_flush_close_unref", table.flushCloseUnref);
        return all ? &table : nullptr;
    }();
    return opened;
}

constexpr const char* Service = "org.freedesktop.Notifications";
constexpr const char* ObjectPath = "/org/freedesktop/Notifications";

// Services that read markup in the body (their capability "body-markup")
// would take "<" and "&" of a title as tags and references.
std::string EscapedMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

bool ReadsMarkup(const SdBus& bus, sd_bus* connection) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    bool markup = false;
    if (bus.callMethod(connection, Service, ObjectPath, Service, "GetCapabilities", &error, &reply, "") >=
        0) {
        char** capabilities = nullptr;
        if (bus.readStrv(reply, &capabilities) >= 0 && capabilities != nullptr) {
            for (char** at = capabilities; *at != nullptr; ++at) {
                if (std::strcmp(*at, "body-markup") == 0) markup = true;
                std::free(*at);
            }
            std::free(capabilities);
        }
    }
    bus.messageUnref(reply);
    bus.errorFree(&error);
    return markup;
}

}  // namespace

NotifyOutcome ShowNotification(const Notification& notification) {
    const SdBus* bus = Library();
    if (bus == nullptr) return NotifyOutcome::NoBus;
    sd_bus* connection = nullptr;
    if (bus->openUser(&connection) < 0) return NotifyOutcome::NoBus;
    std::string body = ReadsMarkup(*bus, connection) ? EscapedMarkup(notification.body) : notification.body;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout): no actions, no hints, the service's own time-out.
    int result =
        bus->callMethod(connection, Service, ObjectPath, Service, "Notify", &error, &reply, "susssasa{sv}i",
                        "Sendora", static_cast<uint32_t>(0), notification.iconPath.c_str(),
                        notification.summary.c_str(), body.c_str(), 0u, 0u, static_cast<int32_t>(-1));
    bus->messageUnref(reply);
    bus->errorFree(&error);
    bus->flushCloseUnref(connection);
    return result >= 0 ? NotifyOutcome::Shown : NotifyOutcome::NoService;
}

}  // namespace platform
