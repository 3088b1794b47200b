// The lustrax command line: "--name value" or "--name=value"; every flag at most once.
#include "desktop/CommandLine.h"

#include <charconv>
#include <set>

namespace desktop {

namespace {

// Turns an argument list into a CommandLine or a one-line reason for refusing it. parseCommandLine
// splits each argument into name and value, checks the name against two sets, refuses repeats, and
// then stores the value, with parseInteger and parseSize reading the numbers. Rules that join
// several options wait until the loop has ended, so the order of options does not matter to them.
// The first failure ends the parse.
bool parseInteger(const std::string& text, long long& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // from_chars stops at the first character it cannot use, so the end test is what refuses
    // "12x". A leading plus sign or space fails too, and a number too large for long long sets ec.
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Splits at the first x: "640x1136" has it at index 3, giving "640" and "1136". "640x" fails on
// its empty second part and "1x2x3" on "2x3". The outputs are written only on success.
bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long long w = 0, h = 0;
    if (!parseInteger(text.substr(0, x), w) || !parseInteger(text.substr(x + 1), h)) return false;
    // Checked while still long long, because narrowing first could let a huge number wrap into the
    // range: 4294967936 would become 640.
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    width = int(w);
    height = int(h);
    return true;
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    // The two sets decide only whether an option takes a value. A new option needs an entry here
    // and a branch in the chain below; with the entry alone it would be accepted and ignored.
    static const std::set<std::string> kWithValue = {"--assets", "--data-dir",   "--config-url", "--size",
                                                     "--frames", "--screenshot", "--start",      "--bot",
                                                     "--cycles", "--ca-file"};
    static const std::set<std::string> kSwitches = {"--headless", "--help", "-h", "--version"};
    CommandLine cl;
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool hasValue = false;
        // Only names with two dashes are split, so "-h=1" stays whole and is refused as unknown.
        if (name.rfind("--", 0) == 0) {
            if (size_t eq = name.find('='); eq != std::string::npos) {
                // The value is taken before the erase cuts the same string. Only the first equals
                // sign splits, so "--bot=a=b" gives the value "a=b".
                value = name.substr(eq + 1);
                name.erase(eq);
                hasValue = true;
            }
        }
        if (kSwitches.count(name)) {
            if (hasValue) {
                error = name + " takes no value";
                return std::nullopt;
            }
        } else if (kWithValue.count(name)) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return std::nullopt;
                }
                // The next argument is taken whatever it looks like: in "--bot --headless" the
                // bot's name becomes "--headless" and the switch is not set. Advancing i keeps the
                // value from being read again as an option.
                value = args[++i];
            }
            // Catches both "--size=" and an empty separate argument. An empty field in CommandLine
            // means the option was not given, so an empty value could not be told apart later.
            if (value.empty()) {
                error = name + " needs a value";
                return std::nullopt;
            }
        } else {
            // The leading dash picks the wording: "-x" is an unknown option, "game" an unexpected
            // argument.
            error =
                name.rfind("-", 0) == 0 ? "unknown option " + name : "unexpected argument \"" + name + "\"";
            return std::nullopt;
        }
        // Folding the short form into the long one makes "-h --help" count as a repeat.
        const std::string key = name == "-h" ? "--help" : name;
        if (!seen.insert(key).second) {
            error = key + " given twice";
            return std::nullopt;
        }

        if (key == "--help")
            cl.help = true;
        else if (key == "--version")
            cl.version = true;
        else if (key == "--headless")
            cl.headless = true;
        else if (key == "--assets")
            cl.assetsDir = value;
        else if (key == "--data-dir")
            cl.dataDir = value;
        else if (key == "--screenshot")
            cl.screenshot = value;
        else if (key == "--ca-file")
            cl.caFile = value;
        else if (key == "--config-url") {
            // rfind with position 0 tests only the start of the text. The match is case-sensitive,
            // and nothing after the prefix is checked here.
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                error = "--config-url must be an http:// or https:// address, not \"" + value + "\"";
                return std::nullopt;
            }
            cl.configUrl = value;
        } else if (key == "--size") {
            if (!parseSize(value, cl.width, cl.height)) {
                error = "--size wants WIDTHxHEIGHT (16..16384 each), not \"" + value + "\"";
                return std::nullopt;
            }
        } else if (key == "--frames") {
            long long n = 0;
            // Negative numbers parse, so the lower bound has to refuse them; a frames value below
            // zero is what CommandLine uses for running until closed.
            if (!parseInteger(value, n) || n < 1 || n > 1000000000LL) {
                error = "--frames wants a whole number from 1, not \"" + value + "\"";
                return std::nullopt;
            }
            cl.frames = n;
        } else if (key == "--start") {
            // The names themselves are the screen table's (lustrax --start list).
            if (value.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") != std::string::npos) {
                error = "--start wants a screen's name (lustrax --start list), not \"" + value + "\"";
                return std::nullopt;
            }
            cl.start = value;
        } else if (key == "--bot") {
            cl.bot = value;
        } else if (key == "--cycles") {
            long long n = 0;
            // Unlike --frames, 0 is allowed, as it has a meaning of its own. The upper bound also
            // keeps the cast to int below from losing anything.
            if (!parseInteger(value, n) || n < 0 || n > 1000000) {
                error = "--cycles wants a whole number from 0, not \"" + value + "\"";
                return std::nullopt;
            }
            cl.cycles = static_cast<int>(n);
        }
    }
    // Looks in seen and not at cl.cycles, because an explicit "--cycles 1" equals the default.
    if (seen.count("--cycles") && cl.bot.empty()) {
        error = "--cycles is for the scripted player (--bot NAME)";
        return std::nullopt;
    }
    // These checks apply even when --help was given, so "--bot NAME --help" without --headless is
    // refused.
    if (!cl.bot.empty() && !cl.headless) {
        error = "--bot plays without a window: add --headless";
        return std::nullopt;
    }
    if (!cl.bot.empty() && !cl.start.empty()) {
        error = "--bot starts at the loading scene like a person; leave out --start";
        return std::nullopt;
    }
    return cl;
}

// The default address is joined in from kDefaultConfigUrl and follows that constant. The other
// defaults, such as 640x1136 and 60 frames, are plain text here and must be edited by hand when
// they change elsewhere.
std::string helpText() {
    return std::string(
               "Usage: lustrax [options]\n"
               "\n"
               "  --assets DIR       the asset folder (default: the build's generated assets, then the\n"
               "                     installed share/lustrax/assets)\n"
               "  --data-dir DIR     where the settings store and written files go\n"
               "                     (default: $XDG_DATA_HOME/lustrax or ~/.local/share/lustrax)\n"
               "  --config-url URL   the server's configuration address\n"
               "                     (default: ") +
           kDefaultConfigUrl +
           ")\n"
           "  --ca-file FILE     trust the certificates in this PEM file too (a server with a\n"
           "                     certificate of its own); https is always verified\n"
           "  --size WxH         visible size in pixels (default 640x1136, smaller on short screens)\n"
           "  --headless         no window (scripted runs)\n"
           "  --frames N         run N frames, then exit\n"
           "  --screenshot FILE  write the last frame as PNG (with --frames; 60 frames without it)\n"
           "  --start NAME       open a screen by name (--start list shows them; --start game\n"
           "                     goes straight to the shared game)\n"
           "  --bot NAME         with --headless: a scripted player signs in as NAME (e-mail and\n"
           "                     password from LUSTRAX_BOT_EMAIL and LUSTRAX_BOT_PASSWORD) and plays\n"
           "  --cycles N         the scripted player's games (default 1; 0 stops once one started)\n"
           "  --help             this text\n"
           "  --version          the version\n"
           "\n"
           "Escape is the phone's back key; the left mouse button is the touch.\n";
}

}  // namespace desktop
