// WebDriver: chromedriver as a child process, spoken to over HTTP with libcurl.
#include "tests/web/WebDriver.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>


namespace webtest {
namespace {

// A port nobody listens on now (chromedriver is told to take it).
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    // The zeroed sin_port asks the kernel for any free port, and getsockname then reads back which
    // one it gave. If either call fails, the result stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

std::string jsonText(const rapidjson::Value& v) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    v.Accept(writer);
    return out.GetString();
}

std::string jsonString(const std::string& text) {
    // This Value only points at the bytes of `text` and copies nothing, which is fine because it
    // is gone before the function returns. The writer adds the quotes and the escapes, so a URL or
    // script can be spliced into the hand-built JSON bodies below.
    rapidjson::Value v(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return jsonText(v);
}

std::string fromBase64(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int d = digit(c);
        if (d < 0) continue;  // padding
        // Each digit pushes in six bits, and a byte leaves as soon as eight are waiting. For
        // "TWE=": T is 19 and W is 22, so bits is 1238 with count 12; count drops to 4 and 1238 >>
        // 4 is 77, 'M'. E is 4, so bits is 79236 with count 10; count drops to 2 and the low byte
        // of 79236 >> 2 is 97, 'a'. The two bits left over are dropped.
        bits = (bits << 6) | static_cast<unsigned>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

}  // namespace

WebDriver::WebDriver(const std::string& folder, int width, int height, bool touchScreen) {
    port_ = freePort();
    const std::string log = folder + "/chromedriver.log";
    pid_ = fork();
    if (pid_ == 0) {
        const std::string portArg = "--port=" + std::to_string(port_), logArg = "--log-path=" + log;
        if (FILE* out = std::fopen("/dev/null", "w")) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        execlp("chromedriver", "chromedriver", portArg.c_str(), logArg.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which notices the failure only because /status never answers.
        _exit(127);
    }
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // While nothing listens yet, the call fails with status 0 and the loop tries again.
        // Refused connections return at once, so the 100 tries take about 10 seconds.
        up = call("GET", "/status").status == 200;
    }
    if (!up) {
        error_ = "chromedriver did not answer on port " + std::to_string(port_);
        // session_ stays empty, so ok() is false; the destructor still stops the child.
        return;
    }
    // The page's viewport exactly this size, one pixel per CSS pixel, as a phone's screen.
    const std::string metrics = "{\"deviceMetrics\":{\"width\":" + std::to_string(width) +
                                ",\"height\":" + std::to_string(height) +
                                ",\"pixelRatio\":1.0,\"touch\":" + (touchScreen ? "true" : "false") + "}}";
    const std::string args =
        "[\"--headless=new\",\"--no-sandbox\",\"--use-angle=swiftshader\","
        "\"--enable-unsafe-swiftshader\",\"--hide-scrollbars\","
        "\"--autoplay-policy=no-user-gesture-required\",\"--user-data-dir=" +
        folder + "/profile\"]";
    const Reply reply =
        call("POST", "/session",
             "{\"capabilities\":{\"alwaysMatch\":{\"browserName\":\"chrome\",\"goog:chromeOptions\":"
             "{\"binary\":\"/usr/bin/chromium\",\"mobileEmulation\":" +
                 metrics + ",\"args\":" + args + "}}}}");
    rapidjson::Document doc;
    doc.Parse(reply.body.c_str());
    // Each level is checked before it is read, because rapidjson asserts on a missing member or a
    // wrong type.
    if (reply.status == 200 && doc.IsObject() && doc.HasMember("value") && doc["value"].IsObject() &&
        doc["value"].HasMember("sessionId") && doc["value"]["sessionId"].IsString()) {
        session_ = doc["value"]["sessionId"].GetString();
    } else {
        error_ = "no browser session: " + reply.body;
    }
}

WebDriver::~WebDriver() {
    // The session goes first, while chromedriver can still answer and close the browser; SIGTERM
    // then ends chromedriver itself.
    if (!session_.empty()) call("DELETE", "/session/" + session_);
    // A failed fork leaves -1 here, and kill with -1 would signal every process this user may
    // signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Reaps the child so that it does not stay a zombie; this blocks until it has exited.
        waitpid(pid_, &status, 0);
    }
}

WebDriver::Reply WebDriver::call(const std::string& method, const std::string& path,
                                 const std::string& json) {
    // A status of 0 in the returned reply means that no HTTP exchange was completed.
    Reply reply;
    CURL* curl = curl_easy_init();
    if (!curl) return reply;
    const std::string address = "http://127.0.0.1:" + std::to_string(port_) + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") {
        // libcurl keeps this pointer without copying the bytes, so `json` must live until
        // curl_easy_perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(json.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The unary + turns the lambda into a plain function pointer, which a variadic call needs.
    // Returning anything but size * count would make libcurl abort the transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (curl_easy_perform(curl) == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        reply.status = static_cast<int>(status);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

// Success never gives an empty string: a command with no result has the value null, which comes
// back as the four characters "null". The callers rely on this when they test for failure with
// empty(). error_ is not cleared by a later success, so it is meaningful only right after a
// failure.
std::string WebDriver::value(const Reply& reply) {
    rapidjson::Document doc;
    doc.Parse(reply.body.c_str());
    // A call that got no answer has an empty body, which is a parse error, so it ends here as
    // "HTTP 0: ".
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("value")) {
        error_ = "HTTP " + std::to_string(reply.status) + ": " + reply.body;
        return "";
    }
    if (reply.status != 200) {
        error_ = jsonText(doc["value"]);
        return "";
    }
    return jsonText(doc["value"]);
}

bool WebDriver::open(const std::string& url) {
    return !value(call("POST", "/session/" + session_ + "/url", "{\"url\":" + jsonString(url) + "}")).empty();
}

bool WebDriver::reload() { return !value(call("POST", "/session/" + session_ + "/refresh", "{}")).empty(); }

// WebDriver runs the text as a function body, so the script needs a `return` to give a value. The
// result is JSON: a returned string keeps its quotes.
std::string WebDriver::run(const std::string& script) {
    return value(call("POST", "/session/" + session_ + "/execute/sync",
                      "{\"script\":" + jsonString(script) + ",\"args\":[]}"));
}

std::string WebDriver::screenshot() {
    const std::string text = value(call("GET", "/session/" + session_ + "/screenshot"));
    if (text.size() < 2) return "";
    return fromBase64(text.substr(1, text.size() - 2));  // a JSON string of base64 digits
}

bool WebDriver::click(int x, int y) { return press("mouse", x, y); }

bool WebDriver::tap(int x, int y) { return press("touch", x, y); }

// One pointer is moved, pressed, held for 100 ms and released in a single request. With no origin
// named, x and y count from the viewport's top left.
bool WebDriver::press(const char* pointerType, int x, int y) {
    const std::string at = "\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y);
    return !value(call("POST", "/session/" + session_ + "/actions",
                       "{\"actions\":[{\"type\":\"pointer\",\"id\":\"" + std::string(pointerType) +
                           "\",\"parameters\":{\"pointerType\":\"" + pointerType +
                           "\"},\"actions\":[{\"type\":\"pointerMove\",\"duration\":0," + at +
                           "},{\"type\":\"pointerDown\",\"button\":0},{\"type\":\"pause\",\"duration\":100},"
                           "{\"type\":\"pointerUp\",\"button\":0}]}]}"))
                .empty();
}

bool WebDriver::pressKeys(const std::string& text) {
    rapidjson::Document active;
    active.Parse(value(call("GET", "/session/" + session_ + "/element/active")).c_str());
    // The element comes as an object whose one member maps the protocol's fixed key to the
    // element's id, so taking the first member avoids spelling out that key. A failed call gives
    // "", which parses to no object and returns false here.
    if (!active.IsObject() || active.MemberBegin() == active.MemberEnd() ||
        !active.MemberBegin()->value.IsString())
        return false;
    const std::string element = active.MemberBegin()->value.GetString();
    return !value(call("POST", "/session/" + session_ + "/element/" + element + "/value",
                       "{\"text\":" + jsonString(text) + "}"))
                .empty();
}

bool WebDriver::waitFor(const std::string& script, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Only the JSON value true matches; 1 or the string "true" (which arrives with its quotes)
        // keeps the loop going, as does a script that fails. The limit is checked between runs, so
        // a slow script can overrun it, and a limit of zero never runs the script.
        if (run(script) == "true") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace webtest
