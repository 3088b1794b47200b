// The lustrax command line: parsing and the help text. Pure functions, so the rules can be tested
// without starting anything.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The configuration address used when none is given on the command line (the local server).
inline constexpr const char* kDefaultConfigUrl = "http://127.0.0.1:8080/client/ggs";

struct CommandLine {
    std::string assetsDir;      // empty: the built-in search (build folder, then installed)
    std::string dataDir;        // empty: the engine's default (XDG data folder)
    std::string configUrl;      // empty: kDefaultConfigUrl
    std::string caFile;         // certificates trusted besides the system's (PEM); empty: none
    int width = 0, height = 0;  // 0: the window's default
    bool headless = false;
    long long frames = -1;   // < 0: run until closed
    std::string screenshot;  // empty: none
    std::string start;       // "" or a screen's name ("list" lists them); checked by the screen table
    std::string bot;         // the scripted player's account name; "" for a person
    int cycles = 1;          // the scripted player's games (0: stop once the first has started)
    bool help = false;
    bool version = false;
};

// Parses argv[1..]. On failure returns nullopt and a one-line reason in `error`
// (for example "unknown option --sise").
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error);

// "640x1136" -> 640, 1136. Each side 16..16384.
bool parseSize(const std::string& text, int& width, int& height);

std::string helpText();

}  // namespace desktop
