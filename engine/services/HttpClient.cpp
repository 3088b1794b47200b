// The asynchronous HTTP client: one worker thread drives a libcurl multi handle and sleeps in
// curl_multi_poll; send() and cancel() hand work over under a mutex and wake it. Finished
// transfers are posted to MainQueue; the callback itself is looked up only when that task runs
// on the main thread, so a cancel() that comes after the completion was queued still wins.
// URLs are never logged here: they carry client keys.
#include "engine/services/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/base/WallClock.h"

namespace engine {
namespace {

constexpr long kMaxConnectionsPerHost = 6;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    unsigned long id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::shared_ptr<const std::string> caBundle;  // null: the system's certificates alone
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    long long startedAtMillis = 0;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// Returning less than was given makes libcurl abort the transfer (the body limit).
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const size_t limit = transfer->request.maxBodyBytes;
    if (limit > 0 && transfer->body.size() + bytes > limit) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

}  // namespace

// What the main-thread tasks need even after the client is gone: the callbacks still wanted.
struct CallbackTable {
    std::mutex mutex;
    std::map<unsigned long, HttpClient::Callback> callbacks;
};

struct HttpClient::Impl {
    std::shared_ptr<CallbackTable> table = std::make_shared<CallbackTable>();
    std::atomic<unsigned long> nextId{1};

    std::mutex mutex;  // guards everything below
    std::thread worker;
    CURLM* multi = nullptr;
    bool stopping = false;
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<unsigned long> cancelled;
    std::shared_ptr<const std::string> caBundle;

    // Worker-thread only.
    std::map<unsigned long, std::unique_ptr<Transfer>> active;

    ~Impl() { stop(); }

    void startLocked() {
        if (worker.joinable()) return;
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        // Room in the connection cache for the kept-alive connections of several hosts.
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 4 * kMaxConnectionsPerHost);
        stopping = false;
        worker = std::thread([this] { run(); });
    }

    void wake() {
        if (multi) curl_multi_wakeup(multi);
    }

    void stop() {
        std::thread joining;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!worker.joinable()) return;
            stopping = true;
            wake();
            joining = std::move(worker);
        }
        joining.join();
        std::lock_guard<std::mutex> lock(mutex);
        incoming.clear();
        cancelled.clear();
        curl_multi_cleanup(multi);
        multi = nullptr;
    }

    std::unique_ptr<Transfer> makeTransfer(std::unique_ptr<Transfer> transfer) {
        CURL* easy = curl_easy_init();
        if (!easy) return transfer;
        transfer->easy = easy;
        const HttpRequest& request = transfer->request;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, request.readTimeoutSeconds);
        // A server that stops sending half way (or never starts) is given up long before the
        // transfer's own limit, so no screen waits half a minute on it.
        if (request.stallTimeoutSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
        }
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        // A declared length above the limit fails before any byte is read.
        if (request.maxBodyBytes > 0)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (transfer->caBundle) {
            // The bundle outlives the transfer: the transfer holds it.
            curl_blob blob{const_cast<char*>(transfer->caBundle->data()), transfer->caBundle->size(),
                           CURL_BLOB_NOCOPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
        if (request.method == HttpRequest::Method::Post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            if (!request.contentType.empty()) {
                std::string header = "Content-Type: " + request.contentType;
                transfer->headers = curl_slist_append(nullptr, header.c_str());
            }
            // No "Expect: 100-continue" round trip for larger bodies.
            transfer->headers = curl_slist_append(transfer->headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        return transfer;
    }

    void post(unsigned long id, HttpResponse response) {
        std::weak_ptr<CallbackTable> weak = table;
        MainQueue::shared().post([weak, id, response = std::move(response)] {
            auto table = weak.lock();
            if (!table) return;
            HttpClient::Callback callback;
            {
                std::lock_guard<std::mutex> lock(table->mutex);
                auto found = table->callbacks.find(id);
                if (found == table->callbacks.end()) return;  // cancelled
                callback = std::move(found->second);
                table->callbacks.erase(found);
            }
            if (callback) callback(response);
        });
    }

    void failWithoutTransfer(unsigned long id, const HttpRequest& request, const char* why) {
        HttpResponse response;
        response.errorText = why;
        response.tag = request.tag;
        post(id, std::move(response));
    }

    void finish(CURL* easy, CURLcode result) {
        Transfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        curl_multi_remove_handle(multi, easy);
        if (!transfer) return;
        HttpResponse response;
        response.finishedAtMillis = WallClock::nowMillis();
        response.startedAtMillis = transfer->startedAtMillis;
        response.tag = transfer->request.tag;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        response.responseCode = code;
        // A transfer cut short (time-out or broken connection after the status line) is a
        // failure too: its body is incomplete.
        response.succeeded = result == CURLE_OK && code > 0;
        if (response.succeeded) {
            response.body = std::move(transfer->body);
        } else {
            response.errorText =
                transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
            if (result == CURLE_OK) response.errorText = "no HTTP status received";
            if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED)
                response.errorText =
                    "reply larger than " + std::to_string(transfer->request.maxBodyBytes) + " bytes";
        }
        unsigned long id = transfer->id;
        active.erase(id);
        post(id, std::move(response));
    }

    void run() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> adding;
            std::vector<unsigned long> dropping;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                adding.swap(incoming);
                dropping.swap(cancelled);
            }
            for (auto& transfer : adding) {
                unsigned long id = transfer->id;
                HttpRequest request = transfer->request;
                transfer = makeTransfer(std::move(transfer));
                if (!transfer->easy || curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
                    failWithoutTransfer(id, request, "cannot start the transfer");
                    continue;
                }
                transfer->startedAtMillis = WallClock::nowMillis();
                active[id] = std::move(transfer);
            }
            for (unsigned long id : dropping) {
                auto found = active.find(id);
                if (found == active.end()) continue;
                curl_multi_remove_handle(multi, found->second->easy);
                active.erase(found);
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
            }
            // Time-outs are enforced by curl_multi_perform, so never sleep past a second.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [id, transfer] : active) curl_multi_remove_handle(multi, transfer->easy);
        active.clear();
    }
};

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

// libcurl (and through it OpenSSL) is set up before this object is complete, so that their exit
// handlers are registered first and run last: the shared client's destructor, which joins the
// worker, then runs before OpenSSL frees its tables under a transfer that is starting.
HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) { initCurlOnce(); }

HttpClient::~HttpClient() { shutdown(); }

unsigned long HttpClient::send(const HttpRequest& request, Callback callback) {
    unsigned long id = impl_->nextId++;
    {
        std::lock_guard<std::mutex> lock(impl_->table->mutex);
        impl_->table->callbacks[id] = std::move(callback);
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->request = request;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    transfer->caBundle = impl_->caBundle;
    impl_->startLocked();
    impl_->incoming.push_back(std::move(transfer));
    impl_->wake();
    return id;
}

void HttpClient::cancel(unsigned long id) {
    size_t erased = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->table->mutex);
        erased = impl_->table->callbacks.erase(id);
    }
    if (erased == 0) return;  // finished (callback ran) or cancelled before
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->worker.joinable()) return;
    for (auto it = impl_->incoming.begin(); it != impl_->incoming.end(); ++it) {
        if ((*it)->id == id) {
            impl_->incoming.erase(it);
            return;
        }
    }
    impl_->cancelled.push_back(id);
    impl_->wake();
}

void HttpClient::shutdown() {
    {
        std::lock_guard<std::mutex> lock(impl_->table->mutex);
        impl_->table->callbacks.clear();
    }
    impl_->stop();
}

bool HttpClient::trustCertificates(const std::string& pemFile, std::string& error) {
    std::ifstream in(pemFile, std::ios::binary);
    std::stringstream own;
    if (!in || !(own << in.rdbuf())) {
        error = "cannot read " + pemFile;
        return false;
    }
    if (own.str().find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        error = pemFile + " holds no PEM certificate";
        return false;
    }
    // libcurl takes one bundle: the system's certificates followed by these.
    std::string systemPath = "/etc/ssl/certs/ca-certificates.crt";
    if (CURL* probe = curl_easy_init()) {
        char* path = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path) systemPath = path;
        curl_easy_cleanup(probe);
    }
    std::stringstream bundle;
    if (std::ifstream system(systemPath, std::ios::binary); system) bundle << system.rdbuf() << "\n";
    bundle << own.str();
    auto shared = std::make_shared<const std::string>(bundle.str());
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->caBundle = std::move(shared);
    return true;
}

}  // namespace engine
