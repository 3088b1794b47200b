// Particle property-list parsing with pugixml.
#include "engine/ui/ParticleConfig.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "engine/base/Log.h"

namespace engine {

namespace {

// A plist scalar (<real>, <integer>, <string>, <true/>, <false/>) as a number.
float numberOf(const pugi::xml_node& value) {
    // XML booleans carry their value in the element name and have no text, so they are told apart
    // by name before any text is read.
    const char* name = value.name();
    if (std::strcmp(name, "true") == 0) return 1;
    if (std::strcmp(name, "false") == 0) return 0;
    // Text that does not start with a number gives 0, and so does an empty element.
    return std::strtof(value.child_value(), nullptr);
}

// The same as an int: NaN is 0, anything beyond the int range stops at its end (a cast would be
// undefined).
int intOf(const pugi::xml_node& value) {
    float number = numberOf(value);
    // NaN fails both range comparisons below, so without this line it would reach the cast.
    if (std::isnan(number)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, so this test catches exactly the values that
    // no longer fit; the next lower float, 2147483520, still casts.
    if (number >= 2147483647.0f) return 2147483647;
    if (number <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(number);
}

}  // namespace

// A pool of 300 with a lifespan of 1.5 s gives 200 per second, which keeps the pool about full. A
// lifespan of zero or less would break the division, so the whole pool is then spread over one
// second.
float ParticleConfig::emissionRate() const {
    if (lifespan <= 0) return static_cast<float>(maxParticles);
    return static_cast<float>(maxParticles) / lifespan;
}

// The source factor plays no part: (770, 1) and (1, 1) both give Additive, while the default 770,
// 771 gives Normal.
ParticleBlend ParticleConfig::blend() const {
    // GL_ONE is 1; (any, GL_ONE) adds light, everything else is treated as ordinary blending.
    return blendDestination == 1 ? ParticleBlend::Additive : ParticleBlend::Normal;
}

// Both failing returns come before the first write, so `out` is untouched when this returns false.
bool parseParticlePlist(const std::string& xml, const std::string& source, ParticleConfig& out) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) {
        log("ParticleSystem: %s is not XML", source.c_str());
        return false;
    }
    // In pugixml a missing child is a null node whose own children are null too, so the chain
    // needs no check in between. A bare dict at the root is accepted as well.
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) dict = doc.child("dict");
    if (!dict) {
        log("ParticleSystem: %s holds no plist dictionary", source.c_str());
        return false;
    }

    // Maps each key to the address of its field in `out`. Only keys found in the file are written
    // through, which is how the defaults survive; the pointers are not used after this call.
    std::map<std::string, float*> floats = {
        {"duration", &out.duration},
        {"particleLifespan", &out.lifespan},
        {"particleLifespanVariance", &out.lifespanVariance},
        {"angle", &out.angle},
        {"angleVariance", &out.angleVariance},
        {"speed", &out.speed},
        {"speedVariance", &out.speedVariance},
        {"gravityx", &out.gravityX},
        {"gravityy", &out.gravityY},
        {"radialAcceleration", &out.radialAccel},
        {"radialAccelVariance", &out.radialAccelVariance},
        {"tangentialAcceleration", &out.tangentialAccel},
        {"tangentialAccelVariance", &out.tangentialAccelVariance},
        {"startParticleSize", &out.startSize},
        {"startParticleSizeVariance", &out.startSizeVariance},
        {"finishParticleSize", &out.finishSize},
        {"finishParticleSizeVariance", &out.finishSizeVariance},
        {"rotationStart", &out.rotationStart},
        {"rotationStartVariance", &out.rotationStartVariance},
        {"rotationEnd", &out.rotationEnd},
        {"rotationEndVariance", &out.rotationEndVariance},
        {"sourcePositionVariancex", &out.sourceVarianceX},
        {"sourcePositionVariancey", &out.sourceVarianceY},
    };
    // Adds four entries for each prefix, so "startColor" yields startColorRed, startColorGreen,
    // startColorBlue and startColorAlpha.
    auto colour = [&](const char* prefix, ParticleColor& c) {
        const std::string p = prefix;
        floats[p + "Red"] = &c.r;
        floats[p + "Green"] = &c.g;
        floats[p + "Blue"] = &c.b;
        floats[p + "Alpha"] = &c.a;
    };
    colour("startColor", out.startColor);
    colour("startColorVariance", out.startColorVariance);
    colour("finishColor", out.finishColor);
    colour("finishColorVariance", out.finishColorVariance);
    std::map<std::string, int*> ints = {
        {"maxParticles", &out.maxParticles},
        {"emitterType", &out.emitterType},
        {"blendFuncSource", &out.blendSource},
        {"blendFuncDestination", &out.blendDestination},
    };

    // A plist dictionary is a flat run of siblings, key then value, so the value is whatever node
    // follows the key. If a key is repeated, the last value wins.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        // A key at the very end has no value to read.
        if (!value) break;
        const std::string name = key.child_value();
        if (auto f = floats.find(name); f != floats.end()) {
            *f->second = numberOf(value);
        } else if (auto i = ints.find(name); i != ints.end()) {
            *i->second = intOf(value);
        } else if (name == "textureFileName") {
            out.textureFileName = value.child_value();
        } else if (name == "textureImageData") {
            out.textureImageData = value.child_value();
        }
    }
    // ParticleEmitter casts this count to size_t for its reserve, where a negative number would
    // become enormous.
    if (out.maxParticles < 0) out.maxParticles = 0;
    // The pool is allocated up front: a damaged file must not ask for gigabytes.
    if (out.maxParticles > MAX_PARTICLES) {
        // Logged before the field is overwritten, so that the message shows the number the file
        // asked for.
        log("ParticleSystem: %s asks for %d particles; using %d", source.c_str(), out.maxParticles,
            MAX_PARTICLES);
        out.maxParticles = MAX_PARTICLES;
    }
    // Other emitter types are only reported; the file still loads and runs as gravity mode.
    if (out.emitterType != 0) {
        log("ParticleSystem: %s uses emitter type %d; only gravity mode is simulated", source.c_str(),
            out.emitterType);
    }
    return true;
}

}  // namespace engine
