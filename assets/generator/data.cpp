// ---------------------------------------------------------------------------------------------
// Data: the super-cube patterns, the level table, the result burst particle file and the fonts
// with their licence.
// ---------------------------------------------------------------------------------------------
#include <climits>
#include <cstdio>
#include <string>

#include "Asset.h"

namespace gen {

namespace {

// 42 rows of 8 colour codes; a row is one board column, bottom to top. Rows come in bands of 3
// or 4 neighbouring columns that share their colours, and each band splits its 8 cells into
// runs of at least 3, so any 7 consecutive rows (the block the sort powerup takes) is a board
// of large same-coloured regions, and a band cut at the block's edge still leaves runs of 3.
std::string superCube() {
    const int splits[][3] = {{4, 4, 0}, {3, 5, 0}, {5, 3, 0}, {8, 0, 0}, {3, 3, 2}};
    std::string csv;
    int row = 0, band = 0, colourSeed = 0;
    int previous[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    while (row < 42) {
        int width = band % 2 ? 4 : 3;
        const int* split = splits[(band * 3) % 5];
        int column[8];
        int y = 0;
        for (int part = 0; part < 3 && split[part] > 0; ++part) {
            // A colour that differs from the run below and from the band to the left.
            int c = (colourSeed++ * 3 + band) % 5;
            while ((y > 0 && c == column[y - 1]) || c == previous[y]) c = (c + 1) % 5;
            int len = split[part];
            if (part == 2 || y + len > 8) len = 8 - y;
            for (int k = 0; k < len; ++k) column[y + k] = c;
            y += len;
        }
        // A last part of 2 would make a small run: fold it into the run below.
        if (split[2] == 2) column[6] = column[7] = column[5];
        for (int k = 0; k < width && row < 42; ++k, ++row) {
            for (int i = 0; i < 8; ++i) csv += std::to_string(column[i]) + (i < 7 ? "," : "\n");
        }
        for (int i = 0; i < 8; ++i) previous[i] = column[i];
        ++band;
    }
    return csv;
}

// 120 levels. xp grows gently (800 at level 0, about 4,300 at level 10, 38,300 at level 50);
// finishing a level carries a tenth of its xp over as bonus, pays 1 gold (5 every tenth level)
// and a life (2 every fifth level). The last row is the top level: its xp is the largest int,
// which no score reaches, so the level rules always find the row they read.
std::string levelling() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database>\n  <levels>\n";
    const int count = 120;
    for (int k = 0; k < count; ++k) {
        long xp = 800 + 250L * k + 10L * k * k;
        xp = (xp + 25) / 50 * 50;
        long bonus = xp / 10, gold = (k + 1) % 10 == 0 ? 5 : 1, life = (k + 1) % 5 == 0 ? 2 : 1;
        if (k == count - 1) {
            xp = INT_MAX;
            bonus = gold = life = 0;
        }
        char line[160];
        std::snprintf(line, sizeof line,
                      "    <level id=\"%d\" xp=\"%ld\" bonus=\"%ld\" gold=\"%ld\" life=\"%ld\"/>\n", k, xp,
                      bonus, gold, life);
        xml += line;
    }
    return xml + "  </levels>\n</database>\n";
}

// A celebratory burst of gold and coloured sparks from the score, in the property-list form of
// the common particle editors (gravity mode, additive blending).
std::string resultParticles() {
    struct Entry {
        const char* key;
        const char* type;
        const char* value;
    };
    const Entry entries[] = {
        {"angle", "real", "90"},
        {"angleVariance", "real", "180"},
        {"blendFuncDestination", "integer", "1"},
        {"blendFuncSource", "integer", "770"},
        {"duration", "real", "0.6"},
        {"emitterType", "integer", "0"},
        {"finishColorAlpha", "real", "0"},
        {"finishColorBlue", "real", "0.2"},
        {"finishColorGreen", "real", "0.6"},
        {"finishColorRed", "real", "1"},
        {"finishColorVarianceAlpha", "real", "0"},
        {"finishColorVarianceBlue", "real", "0"},
        {"finishColorVarianceGreen", "real", "0"},
        {"finishColorVarianceRed", "real", "0"},
        {"finishParticleSize", "real", "6"},
        {"finishParticleSizeVariance", "real", "2"},
        {"gravityx", "real", "0"},
        {"gravityy", "real", "-260"},
        {"maxParticles", "integer", "160"},
        {"maxRadius", "real", "0"},
        {"maxRadiusVariance", "real", "0"},
        {"minRadius", "real", "0"},
        {"particleLifespan", "real", "1.1"},
        {"particleLifespanVariance", "real", "0.4"},
        {"radialAccelVariance", "real", "0"},
        {"radialAcceleration", "real", "-40"},
        {"rotatePerSecond", "real", "0"},
        {"rotatePerSecondVariance", "real", "0"},
        {"rotationEnd", "real", "180"},
        {"rotationEndVariance", "real", "90"},
        {"rotationStart", "real", "0"},
        {"rotationStartVariance", "real", "90"},
        {"sourcePositionVariancex", "real", "40"},
        {"sourcePositionVariancey", "real", "10"},
        {"sourcePositionx", "real", "0"},
        {"sourcePositiony", "real", "0"},
        {"speed", "real", "320"},
        {"speedVariance", "real", "120"},
        {"startColorAlpha", "real", "1"},
        {"startColorBlue", "real", "0.5"},
        {"startColorGreen", "real", "0.9"},
        {"startColorRed", "real", "1"},
        {"startColorVarianceAlpha", "real", "0"},
        {"startColorVarianceBlue", "real", "0.5"},
        {"startColorVarianceGreen", "real", "0.3"},
        {"startColorVarianceRed", "real", "0"},
        {"startParticleSize", "real", "26"},
        {"startParticleSizeVariance", "real", "10"},
        {"tangentialAccelVariance", "real", "30"},
        {"tangentialAcceleration", "real", "0"},
        {"textureFileName", "string", "particle.png"},
    };
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (auto& e : entries)
        s += std::string("  <key>") + e.key + "</key>\n  <" + e.type + ">" + e.value + "</" + e.type + ">\n";
    return s + "</dict>\n</plist>\n";
}

}  // namespace

void addData(Pack& pack) {
    pack.text("Data/supercube.csv", superCube());
    pack.text("Data/levelling.xml", levelling());
    pack.text("Images/Particle/result.plist", resultParticles());
    const std::string fonts = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";
    pack.copy("Fonts/ROBOTO-BLACK.TTF", fonts + "Roboto-Black.ttf");
    pack.copy("Fonts/ROBOTO-REGULAR.TTF", fonts + "Roboto-Regular.ttf");
    pack.copy("Fonts/LICENSE-Roboto.txt", "/usr/share/doc/fonts-roboto-unhinted/copyright");
}

}  // namespace gen
