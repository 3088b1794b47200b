// Test helpers: where the generated asset folder and the manifest are, and the manifest's paths.
#pragma once
#include <string>
#include <vector>

std::string assetDir();
std::string manifestPath();
std::vector<std::string> manifestPaths();  // in file order, comments and blank lines skipped
