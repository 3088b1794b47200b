// File utilities: asset search paths, full paths of asset names, whole-file reads and the
// writable directory (the user's data folder for the key-value store and written files).
#pragma once
#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    // Directories searched, in order, for a relative asset name.
    static void setSearchPaths(const std::vector<std::string>& paths);
    static void addSearchPath(const std::string& path);
    static const std::vector<std::string>& searchPaths();

    // The first existing file for a name under the search paths; an absolute path that exists is
    // returned as is; "" when nothing exists.
    static std::string fullPathForFilename(const std::string& name);
    static bool isFileExist(const std::string& name);

    // The whole file (found through fullPathForFilename) as bytes; "" for a missing file.
    static std::string getStringFromFile(const std::string& name);

    // The writable directory, with a trailing '/'. Created (0700) on first use. Default:
    // $XDG_DATA_HOME/lustrax/ or ~/.local/share/lustrax/.
    static std::string writablePath();
    static void setWritablePath(const std::string& directory);

    // mkdir -p: folders made here are 0700, existing ones are left as they are. True when the
    // directory exists afterwards.
    static bool createDirectories(const std::string& directory);
    // The folder of a path: "." for a bare name, "/" for a file at the root.
    static std::string directoryOf(const std::string& path);

    // Writes a file atomically (temporary file, fsync, rename); the file is 0600. A relative path
    // is taken under writablePath(); missing folders are created. Returns false on failure.
    static bool writeFile(const std::string& path, const std::string& bytes);
};

}  // namespace engine
