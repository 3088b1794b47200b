// lustrax-assetgen: writes the game's asset folder from the drawings, sounds and texts of the
// family files. Usage: lustrax-assetgen <asset dir> <manifest> <stamp file>
// Every path the manifest lists must be produced and nothing else; pictures are rendered by
// rsvg-convert and sounds encoded by lame, several processes at a time. A job whose input is
// unchanged since the last run (same hash, output present) is skipped.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Asset.h"

// Runs the generator in two phases. First the add functions fill a Pack with jobs, which are only
// descriptions, and main compares their paths with the manifest; any mismatch ends the run before
// a file is written. Then main picks the jobs whose hash or output changed, and worker threads
// pass them to produce, which writes texts and copies itself and starts a child process for
// pictures and sounds. The job list must not change once the workers run, as they read it without
// a lock.
extern char** environ;
namespace fs = std::filesystem;

namespace gen {

// The braces fill Job by position: kind, path, width, height, text, samples. The text field holds
// the SVG source here, the file's content for Text and the source path for Copy.
void Pack::svg(const std::string& path, int w, int h, std::string drawing) {
    jobs_.push_back({JobKind::Svg, path, w, h, std::move(drawing), {}});
}
void Pack::sound(const std::string& path, std::vector<int16_t> pcm) {
    jobs_.push_back({JobKind::Sound, path, 0, 0, {}, std::move(pcm)});
}
void Pack::text(const std::string& path, std::string content) {
    jobs_.push_back({JobKind::Text, path, 0, 0, std::move(content), {}});
}
void Pack::copy(const std::string& path, const std::string& source) {
    jobs_.push_back({JobKind::Copy, path, 0, 0, source, {}});
}

}  // namespace gen

namespace {

using gen::Job;
using gen::JobKind;

// Xors in a byte, then multiplies; the unsigned overflow simply wraps. Passing the last result as
// h chains several pieces into one hash, and an empty piece leaves h as it was.
uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The path is left out because it is the key the hash is stored under. The tools' arguments in
// produce are not part of it either, so after changing them delete .hashes to have everything made
// again.
uint64_t jobHash(const Job& j) {
    uint64_t h = fnv(&j.kind, sizeof j.kind);
    h = fnv(&j.width, sizeof j.width, h);
    h = fnv(&j.height, sizeof j.height, h);
    h = fnv(j.text.data(), j.text.size(), h);
    h = fnv(j.pcm.data(), j.pcm.size() * sizeof(int16_t), h);
    // For a copy the text is only the source's path, so the file's time is mixed in to notice a
    // new version. With the error code a missing source does not throw here.
    if (j.kind == JobKind::Copy) {
        std::error_code ec;
        auto t = fs::last_write_time(j.text, ec).time_since_epoch().count();
        h = fnv(&t, sizeof t, h);
    }
    return h;
}

bool run(const std::vector<std::string>& args, std::string& error) {
    std::vector<char*> argv;
    // These pointers lead into args, which outlives the call, and the list must end in a null
    // pointer. No shell is involved, so spaces in a path need no quoting.
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, which is why rc and not errno goes to
    // strerror.
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return false;
    }
    int status = 0;
    // Waiting for this pid and not for any child matters, as other workers have children running
    // at the same time. A child ended by a signal counts as failed, like one with a non-zero exit
    // code.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = args[0] + " failed";
        return false;
    }
    return true;
}

bool writeFile(const fs::path& p, const void* data, size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    return static_cast<bool>(out);
}

// A 16-bit mono RIFF WAVE file for lame.
std::string wav(const std::vector<int16_t>& pcm) {
    std::string s;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
    };
    auto u16 = [&](uint16_t v) {
        s += static_cast<char>(v & 255);
        s += static_cast<char>(v >> 8);
    };
    // For 1000 samples this is 2000. The size field then says 2036, which is the whole file of
    // 2044 bytes less the 8 bytes up to and including that field.
    uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    s += "RIFF";
    u32(36 + bytes);
    s += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(gen::kSampleRate);
    u32(gen::kSampleRate * 2);
    u16(2);
    u16(16);
    s += "data";
    u32(bytes);
    // Samples are copied in the machine's own byte order, while WAVE wants the low byte first, so
    // this counts on a little-endian machine.
    s.append(reinterpret_cast<const char*>(pcm.data()), bytes);
    return s;
}

// Called from several threads at once. Each call touches only its own target and a work file named
// after the job's index, so calls do not collide; the target's folder must exist already.
bool produce(const Job& j, const fs::path& out, const fs::path& work, size_t index, std::string& error) {
    fs::path target = out / j.path;
    switch (j.kind) {
        case JobKind::Text:
            if (!writeFile(target, j.text.data(), j.text.size())) {
                error = "cannot write";
                return false;
            }
            return true;
        case JobKind::Copy: {
            std::error_code ec;
            fs::copy_file(j.text, target, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                error = "cannot copy " + j.text + ": " + ec.message();
                return false;
            }
            return true;
        }
        case JobKind::Svg: {
            fs::path src = work / (std::to_string(index) + ".svg");
            if (!writeFile(src, j.text.data(), j.text.size())) {
                error = "cannot write svg";
                return false;
            }
            bool ok = run({"rsvg-convert", "-w", std::to_string(j.width), "-h", std::to_string(j.height),
                           "-o", target.string(), src.string()},
                          error);
            // On failure the input stays in the work folder, where it can be looked at, since main
            // then leaves that folder in place.
            if (ok) fs::remove(src);
            return ok;
        }
        case JobKind::Sound: {
            fs::path src = work / (std::to_string(index) + ".wav");
            std::string data = wav(j.pcm);
            if (!writeFile(src, data.data(), data.size())) {
                error = "cannot write wav";
                return false;
            }
            bool ok = run(
                {"lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "128", src.string(), target.string()},
                error);
            if (ok) fs::remove(src);
            return ok;
        }
    }
    return false;
}

// A file that cannot be opened gives an empty list, which main reports as an unreadable manifest.
// A # starts a comment only in the first column, and leading spaces stay part of the path.
std::vector<std::string> readManifest(const std::string& file) {
    std::vector<std::string> paths;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        paths.push_back(line);
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        // Prints every path the families make (to review the manifest against).
        gen::Pack pack;
        gen::addGems(pack);
        gen::addEffects(pack);
        gen::addBackgrounds(pack);
        gen::addButtons(pack);
        gen::addPanels(pack);
        gen::addFlags(pack);
        gen::addSounds(pack);
        gen::addData(pack);
        gen::addHtml(pack);
        for (auto& j : pack.jobs()) std::printf("%s\n", j.path.c_str());
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <asset dir> <manifest> <stamp file>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    gen::Pack pack;
    gen::addGems(pack);
    gen::addEffects(pack);
    gen::addBackgrounds(pack);
    gen::addButtons(pack);
    gen::addPanels(pack);
    gen::addFlags(pack);
    gen::addSounds(pack);
    gen::addData(pack);
    gen::addHtml(pack);
    const auto& jobs = pack.jobs();

    // The manifest is the contract with the game: exactly its paths, each once.
    std::set<std::string> produced;
    // Counted, not returned at once, so that one run reports every mismatch.
    int problems = 0;
    for (auto& j : jobs) {
        if (!produced.insert(j.path).second) {
            std::fprintf(stderr, "assetgen: %s is made twice\n", j.path.c_str());
            ++problems;
        }
    }
    auto manifest = readManifest(argv[2]);
    std::set<std::string> listed(manifest.begin(), manifest.end());
    if (listed.empty()) {
        std::fprintf(stderr, "assetgen: cannot read the manifest %s\n", argv[2]);
        return 1;
    }
    for (auto& p : listed)
        if (!produced.count(p)) {
            std::fprintf(stderr, "assetgen: manifest lists %s, nothing makes it\n", p.c_str());
            ++problems;
        }
    for (auto& p : produced)
        if (!listed.count(p)) {
            std::fprintf(stderr, "assetgen: %s is made but not in the manifest\n", p.c_str());
            ++problems;
        }
    if (problems) return 1;

    fs::path work = out / ".work";
    fs::create_directories(work);
    // Done before the threads start, so workers can open their targets straight away.
    for (auto& j : jobs) fs::create_directories((out / j.path).parent_path());

    // Hashes of the last run: unchanged jobs whose file is still there are skipped.
    std::map<std::string, uint64_t> previous, current;
    const fs::path hashFile = out / ".hashes";
    {
        // On the first run the file is missing and the loop reads nothing, so every job is made.
        // Reading stops at white space, so an output path must not contain any.
        std::ifstream in(hashFile);
        std::string p;
        uint64_t h;
        while (in >> h >> p) previous[p] = h;
    }
    std::vector<size_t> todo;
    for (size_t i = 0; i < jobs.size(); ++i) {
        uint64_t h = jobHash(jobs[i]);
        // Entered before the job has run; a worker takes the entry out again if the job fails.
        current[jobs[i].path] = h;
        auto it = previous.find(jobs[i].path);
        if (it == previous.end() || it->second != h || !fs::exists(out / jobs[i].path)) todo.push_back(i);
    }

    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    std::mutex logMutex;
    // hardware_concurrency may return 0, and max turns that into two workers.
    unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
            // fetch_add returns the old value, so no two workers get the same k. With three jobs
            // and four workers, they draw 0 to 3 and the one with 3 stops.
            for (size_t k; (k = next.fetch_add(1)) < todo.size();) {
                const Job& j = jobs[todo[k]];
                std::string error;
                if (!produce(j, out, work, todo[k], error)) {
                    // The lock guards the map as well as the output. Erasing the entry makes the
                    // next run try this job again.
                    std::lock_guard<std::mutex> lock(logMutex);
                    std::fprintf(stderr, "assetgen: %s: %s\n", j.path.c_str(), error.c_str());
                    current.erase(j.path);
                    ++failed;
                }
            }
        });
    }
    // The threads use main's locals by reference, and current may only be read once all of them
    // are done.
    for (auto& t : pool) t.join();
    {
        // Written even when some jobs failed, so the next run repeats only those.
        std::ofstream hashes(hashFile, std::ios::trunc);
        for (auto& [p, h] : current) hashes << h << ' ' << p << '\n';
    }
    if (failed) return 1;
    std::error_code ec;
    fs::remove_all(work, ec);
    std::printf("assetgen: %zu files, %zu made, %zu unchanged\n", jobs.size(), todo.size(),
                jobs.size() - todo.size());
    // Comes last, so the stamp is renewed only when every job succeeded.
    std::ofstream(argv[3]) << "ok\n";
    return 0;
}
