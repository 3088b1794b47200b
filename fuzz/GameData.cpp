// The data file loaders: "Data/supercube.csv" and "Data/levelling.xml" as any bytes. The first
// byte picks the loader. Super-cube rows are complete rows of eight; malformed XML is refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameData.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        std::vector<LevelInfo> levels;
        parseLevelling(text, levels);
    } else {
        std::vector<std::vector<int>> rows;
        parseSuperCube(text, rows);
        for (const auto& row : rows)
            if (row.size() != 8) std::abort();
    }
    return 0;
}
