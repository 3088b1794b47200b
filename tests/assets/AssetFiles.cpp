// Test helpers for the asset pack tests.
#include "AssetFiles.h"

#include <cstdlib>
#include <fstream>

// Finds the asset folder and the manifest through environment variables, or else under the working
// directory, and reads the manifest into a list; a manifest that cannot be opened gives an empty
// list, not an error.
std::string assetDir() {
    const char* d = std::getenv("LUSTRAX_ASSET_DIR");
    return d ? d : "assets";
}

std::string manifestPath() {
    const char* s = std::getenv("LUSTRAX_SOURCE_DIR");
    return std::string(s ? s : ".") + "/assets/manifest.txt";
}

std::vector<std::string> manifestPaths() {
    std::vector<std::string> paths;
    std::ifstream in(manifestPath());
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') paths.push_back(line);
    }
    return paths;
}
