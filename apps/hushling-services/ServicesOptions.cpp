/*
 * Turns the command-line arguments into the settings the service stack starts with, and builds the
 * usage text. One pass walks the arguments: switches are handled first, then the flags that take a
 * value, whose next argument is checked and written straight into the settings. Two small number
 * parsers serve the worker and port flags and leave their target unchanged when they refuse the
 * text. The first bad flag or value stops the pass with a message in the caller's error string and
 * no options.
 */
#include "apps/hushling-services/ServicesOptions.h"

#include <charconv>

namespace Korvel::Services::Stack {

namespace {

// Within the room server's own limit of sixteen.
bool ParseWorkers(const std::string& text, std::size_t& workers) {
    // Parsing into an unsigned makes from_chars refuse a minus sign, and it skips no leading
    // spaces, so "-1" and " 4" both fail.
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr must reach the end of the text: "8x" parses as 8 but stops at the x and is refused, as
    // are "0" and "17".
    if (text.empty() || ec != std::errc() || ptr != end || value < 1 || value > 16) {
        return false;
    }
    workers = value;
    return true;
}

// Takes 0 to 65535. The number is read into a wider type and checked before the cast, since 65536
// cast directly to uint16_t would wrap to 0, which stands for any free port.
bool ParsePort(const std::string& text, uint16_t& port) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

std::optional<ServicesOptions> ParseServicesOptions(const std::vector<std::string>& args, std::string& error) {
    ServicesOptions options;
    // The --room-workers flag accepts 1 to 16 only, so 0 can't come from the command line and
    // keeps meaning that no count was given.
    options.settings.roomWorkers = 0;  // a standalone server uses the machine's cores
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Help doesn't end the pass: the arguments after it are still checked, so "--help --foo"
        // gives the unknown flag error and not the help text.
        if (flag == "--help" || flag == "-h") {
            options.showHelp = true;
            continue;
        }
        if (flag == "--maintenance") {
            options.settings.deployment.maintenance = true;
            continue;
        }
        // Keep this list in step with the branches below. The last branch has no test of its own,
        // so a flag added here without a branch would be stored as the application id. Testing the
        // name before looking for a value also means an unknown flag in last place is reported as
        // unknown.
        const bool takesValue = flag == "--backend-port" || flag == "--rooms-port" || flag == "--data" ||
                                flag == "--bind" || flag == "--app-id" || flag == "--room-workers" ||
                                flag == "--unsupported-version";
        if (!takesValue) {
            error = "unknown flag \"" + flag + "\"";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        // Moves i past the value so the loop doesn't read it as a flag. The next argument is taken
        // whatever it looks like.
        const std::string& value = args[++i];
        if (flag == "--backend-port" || flag == "--rooms-port") {
            // The reference picks the field once, and ParsePort writes into it directly.
            uint16_t& port = flag == "--backend-port" ? options.settings.backendPort : options.settings.roomsPort;
            if (!ParsePort(value, port)) {
                error = flag + " wants a port number from 0 to 65535 (0: any free port), not \"" + value + "\"";
                return std::nullopt;
            }
        } else if (flag == "--room-workers") {
            if (!ParseWorkers(value, options.settings.roomWorkers)) {
                error = "--room-workers wants a number from 1 to 16, not \"" + value + "\"";
                return std::nullopt;
            }
        } else if (flag == "--data") {
            if (value.empty()) {
                error = "--data needs a folder (omit the flag to keep the data in memory)";
                return std::nullopt;
            }
            options.settings.dataFolder = value;
        } else if (flag == "--unsupported-version") {
            // Accepts 1 to 32 characters, digits and dots only: "1.0.0" passes, "1.0-beta" fails
            // at the hyphen.
            bool dotted = !value.empty() && value.size() <= 32;
            for (char c : value)
                dotted = dotted && ((c >= '0' && c <= '9') || c == '.');
            if (!dotted) {
                error = "--unsupported-version wants an app version such as 1.0.0, not \"" + value + "\"";
                return std::nullopt;
            }
            // Each use of the flag adds an entry, so it can be repeated to mark several versions;
            // false means not supported.
            options.settings.deployment.appVersions[value] = false;
        } else if (flag == "--bind") {
            // The text must match the constant exactly, so another name for the same interface,
            // such as "localhost", is refused too.
            if (value != kLoopbackAddress) {
                error = "--bind must be " + std::string(kLoopbackAddress) + ": the service stack is local-only, \"" +
                        value + "\" is refused";
                return std::nullopt;
            }
            options.settings.bindAddress = value;
        } else {
            if (value.empty()) {
                error = "--app-id needs a value";
                return std::nullopt;
            }
            options.settings.applicationId = value;
        }
    }
    return options;
}

// The default application id comes from its constant, but the limits, defaults and flags are plain
// text here and must be edited together with the parser.
std::string ServicesUsage(const std::string& program) {
    return "usage: " + program +
           " [--backend-port N] [--rooms-port N] [--data DIR] [--bind 127.0.0.1] [--app-id ID]\n"
           "       [--room-workers N] [--maintenance] [--unsupported-version V]\n"
           "  Runs the local service stack (backend and room server) on 127.0.0.1 until SIGINT or SIGTERM.\n"
           "  --backend-port N  TCP port of the backend (default 0: any free port)\n"
           "  --rooms-port N    UDP port of the room server (default 0: any free port)\n"
           "  --room-workers N  room server threads, each with its own socket on the one port, 1 to 16\n"
           "                    (default: the machine's cores, at most 8)\n"
           "  --data DIR        keep the backend's database in DIR (default: in memory)\n"
           "  --bind ADDR       listen address; only 127.0.0.1 is accepted\n"
           "  --maintenance     the remote configuration says the game is under maintenance\n"
           "  --unsupported-version V  the environment record of app version V says it is no longer supported\n"
           "  --app-id ID       application id the room server accepts (default " +
           std::string(kDefaultApplicationId) +
           ")\n"
           "  The backend's access password is read from HUSHLING_BACKEND_ACCESS_PASSWORD when set, its game data\n"
           "  (prices, rates, items, room sizes) from $HUSHLING_DATA/hushling-gamedata.json, else the repository's.\n";
}

}  // namespace Korvel::Services::Stack
