// The server's default data folder, where the SQLite file and the secret live when no flag says
// otherwise: $XDG_DATA_HOME/lustrax, else ~/.local/share/lustrax.
#pragma once
#include <string>

namespace lustrax::server {

// Makes the folder and every missing folder above it with permissions 0700 (a fresh account may
// have no ~/.local yet) and returns its path; throws when it cannot.
std::string makeDataFolder();

}  // namespace lustrax::server
