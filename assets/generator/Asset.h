// The asset generator's shared vocabulary: every family file adds jobs to one Pack, and main.cpp
// turns the jobs into files (SVG through rsvg-convert, PCM through lame, text, copies).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

enum class JobKind { Svg, Sound, Text, Copy };

struct Job {
    JobKind kind;
    std::string path;           // relative to the asset folder, e.g. "Images/Common/btnOk.png"
    int width = 0, height = 0;  // Svg: the PNG's pixel size
    std::string text;           // Svg: the drawing; Text: the content; Copy: the source file
    std::vector<int16_t> pcm;   // Sound: mono samples at kSampleRate
};

constexpr int kSampleRate = 44100;

class Pack {
public:
    void svg(const std::string& path, int w, int h, std::string drawing);
    void sound(const std::string& path, std::vector<int16_t> pcm);
    void text(const std::string& path, std::string content);
    void copy(const std::string& path, const std::string& source);
    const std::vector<Job>& jobs() const { return jobs_; }

private:
    std::vector<Job> jobs_;
};

// One function per family, each in its own source file.
void addGems(Pack& pack);
void addEffects(Pack& pack);
void addBackgrounds(Pack& pack);
void addButtons(Pack& pack);
void addPanels(Pack& pack);
void addFlags(Pack& pack);
void addSounds(Pack& pack);
void addData(Pack& pack);
void addHtml(Pack& pack);

}  // namespace gen
