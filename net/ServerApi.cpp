// The operation table, URL choice, escaping, JSON helpers and the operation catalogue.
#include "net/ServerApi.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "net/Redact.h"

// Turns a configuration document into a table of server URLs per operation, then builds request
// URLs and form bodies from it. fillApiTable fills g_mApi, getApi picks one address per call, and
// the url functions append escaped query members to that address. Replies go the other way:
// parseToJson makes a document, isOkReply tests it, and the typed readers take members out without
// tripping over a wrong type. The table, the base and the sign-in proof are process-wide state, so
// the table has to be filled, and the proof set, before the URLs that use them are built.
const char* const API_NAMES[API_COUNT] = {
    "CheckUser",           "NewUser",           "GetGame",        "SetTagline",       "SetProfileImage",
    "AddFriendByName",     "RemoveFriend",      "GetFriends",     "GetFriendData",    "GetLeaderboardExtras",
    "AddTaglineBanByName", "GetTaglineBanData", "GetTaglineBans", "RemoveTaglineBan", "ReportPlayer",
    "PostScore",           "GetResults",        "PostReplay",
};

std::string getApi(const std::string& name) {
    auto it = g_mApi.find(name);
    if (it == g_mApi.end() || it->second.empty()) return std::string();
    const std::vector<std::string>& urls = it->second;
    // The modulo keeps the index within the list; the empty-list return above also protects it
    // from a division by zero. Each call draws again, so two requests for one operation may go to
    // different addresses.
    unsigned long pick = static_cast<unsigned long>(lrand48()) % urls.size();
    return urls[pick];
}

std::string htmlEscapedString(const std::string& text) {
    static const char kEscaped[] = "!#$%&'()*+,-./:;<=>?@[]^_{|}~ \"\\`";
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // strchr also matches the terminating zero of kEscaped, so a zero byte is excluded first.
        // A space (0x20) becomes "%20" and '/' (0x2f) becomes "%2f". '%' is in the set too, so
        // escaping a value twice turns "%20" into "%2520"; escape once, when the URL is built.
        if (c != 0 && std::strchr(kEscaped, c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The parse error stays in the returned document, so callers can still ask HasParseError or rely
// on isOkReply.
rapidjson::Document parseToJson(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    // A cut-off sign-in reply still carries the client key.
    if (document.HasParseError()) engine::log("=========error : %s", redactSecrets(text).c_str());
    return document;
}

const rapidjson::Value* getValueFromJson(const rapidjson::Document& document, const char* name) {
    if (document.HasParseError()) {
        engine::log("=========error : Json Data is not valid");
        return nullptr;
    }
    // FindMember may only be called on an object, hence this test. The pointer returned below
    // points into the document and is valid only while that document lives unchanged.
    if (!document.IsObject()) return nullptr;
    auto it = document.FindMember(name);
    return it == document.MemberEnd() ? nullptr : &it->value;
}

std::vector<std::string> convert(const rapidjson::Value& value) {
    std::vector<std::string> out;
    if (!value.IsArray() || value.Empty()) return out;
    for (const auto& element : value.GetArray()) {
        // Passing the length keeps strings that contain a zero byte whole. Order and duplicates
        // are kept, so a URL listed twice is picked twice as often by getApi.
        if (element.IsString()) out.emplace_back(element.GetString(), element.GetStringLength());
    }
    return out;
}

std::vector<std::string> convert(const rapidjson::Value* value) {
    return value ? convert(*value) : std::vector<std::string>();
}

namespace {
std::string& apiBase() {
    // Allocated once and not deleted, so the string can still be used while other static objects
    // are being destroyed at exit.
    static auto* base = new std::string();
    return *base;
}
}  // namespace

void setApiBase(const std::string& base) { apiBase() = base; }

// The base is read while the table is being filled, so a later setApiBase changes nothing until
// the next fill. Clearing the table also drops entries that other code added, such as the all-time
// board's operations.
void fillApiTable(const rapidjson::Document& config) {
    g_mApi.clear();
    for (const char* name : API_NAMES) {
        std::vector<std::string> urls = convert(getValueFromJson(config, name));
        // An operation without listed URLs stays empty even when a base is set, so getApi still
        // reports it as unavailable. Otherwise the whole list shrinks to one address: base B and
        // "GetGame" give "B/GetGame".
        if (!apiBase().empty() && !urls.empty()) urls = {apiBase() + "/" + name};
        g_mApi[name] = std::move(urls);
    }
}

namespace {

const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    // The guard lets the typed readers accept any value, including the null root left by a failed
    // parse, and simply answer "absent".
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

std::optional<std::string> jsonString(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    if (!v || !v->IsString()) return std::nullopt;
    return std::string(v->GetString(), v->GetStringLength());
}

std::optional<int> jsonInt(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    // IsInt accepts only whole numbers that fit 32 bits: 2147483648 and 5.0 both give nullopt. Use
    // jsonInt64 for values that can grow larger.
    if (!v || !v->IsInt()) return std::nullopt;
    return v->GetInt();
}

std::optional<long long> jsonInt64(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    if (!v || !v->IsInt64()) return std::nullopt;
    return static_cast<long long>(v->GetInt64());
}

std::optional<bool> jsonBool(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    if (!v || !v->IsBool()) return std::nullopt;
    return v->GetBool();
}

// An empty array is still returned as a non-null pointer. The pointer belongs to the document that
// holds `object`.
const rapidjson::Value* jsonArray(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsArray() ? v : nullptr;
}

const rapidjson::Value* jsonObject(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsObject() ? v : nullptr;
}

bool isOkReply(const rapidjson::Document& document) {
    if (document.HasParseError()) return false;
    // The comparison is exact, so "ok", a missing "s" or a numeric "s" all count as a refusal.
    auto s = jsonString(document, "s");
    return s && *s == "OK";
}

// ---- the catalogue ------------------------------------------------------------------------

namespace {

std::string esc(const std::string& value) { return htmlEscapedString(value); }

// Only the key and the value are escaped; `api` and `field` go in as they are and must be plain
// literals. With no address in the table, the result begins with "?k=".
std::string keyAndName(const char* api, const std::string& key, const char* field, const std::string& value) {
    return getApi(api) + "?k=" + esc(key) + "&" + field + "=" + esc(value);
}

}  // namespace

std::string urlCheckUser(const std::string& key) {
    return getApi("CheckUser") + "?v=" + std::to_string(CLIENT_VERSION) + "&k=" + esc(key);
}

std::string& signInProof() {
    static auto* proof = new std::string();
    return *proof;
}

void setSignInProof(const std::string& proof) { signInProof() = proof; }
// Returns a reference to the stored string, so a later setSignInProof changes what a held
// reference shows. Copy it to keep an earlier proof.
const std::string& getSignInProof() { return signInProof(); }

std::string urlNewUser(const std::string& name, const std::string& email) {
    std::string url = getApi("NewUser") + "?n=" + esc(name) + "&e=" + esc(email);
    // Without a proof the member is left out altogether rather than sent empty.
    if (!signInProof().empty()) url += "&proof=" + esc(signInProof());
    return url;
}

std::string urlGetGame(const std::string& key) { return getApi("GetGame") + "?k=" + esc(key); }

std::string urlSetTagline(const std::string& key, const std::string& tagline) {
    return getApi("SetTagline") + "?v=" + std::to_string(CLIENT_VERSION) + "&k=" + esc(key) +
           "&m=" + esc(tagline);
}

std::string urlSetProfileImage(const std::string& key, const std::string& pictureUrl) {
    // The picture URL is itself a query value, so its own separators must be escaped to keep it
    // one member: "a/b?c=1" travels as "a%2fb%3fc%3d1".
    return keyAndName("SetProfileImage", key, "url", pictureUrl);
}

std::string urlAddFriendByName(const std::string& key, const std::string& friendName) {
    return keyAndName("AddFriendByName", key, "f", friendName);
}

std::string urlRemoveFriend(const std::string& key, const std::string& friendName) {
    return keyAndName("RemoveFriend", key, "f", friendName);
}

std::string urlGetFriends(const std::string& key) { return getApi("GetFriends") + "?k=" + esc(key); }

std::string urlGetFriendData(const std::string& key, const std::string& friendName) {
    return keyAndName("GetFriendData", key, "f", friendName);
}

std::string urlGetLeaderboardExtras(const std::string& name) {
    return getApi("GetLeaderboardExtras") + "?n=" + esc(name);
}

std::string urlAddTaglineBanByName(const std::string& key, const std::string& playerName) {
    return keyAndName("AddTaglineBanByName", key, "f", playerName);
}

std::string urlGetTaglineBans(const std::string& key) { return getApi("GetTaglineBans") + "?k=" + esc(key); }

std::string urlRemoveTaglineBan(const std::string& key, const std::string& playerName) {
    return keyAndName("RemoveTaglineBan", key, "f", playerName);
}

std::string urlReportPlayer(const std::string& key, const std::string& playerName, bool reportTagline) {
    // The player goes in "name" here, not in "f" as in the friend and ban requests.
    return keyAndName("ReportPlayer", key, "name", playerName) +
           (reportTagline ? "&bad=tagline" : "&bad=name");
}

std::string urlPostScore() { return getApi("PostScore"); }

std::string bodyPostScore(const std::string& name, const std::string& key, const std::string& country,
                          const std::string& tagline, int score, int gems, int league) {
    // The names must match the server's form: gems travel as "ac" and the league as "r", while
    // "as", "bn", "l" and "a" are constant. Score 1200, gems 7 and league 3 end the body with
    // "&s=1200&as=0&ac=7&bn=0&l=&a=&r=3".
    return "n=" + esc(name) + "&k=" + esc(key) + "&c=" + esc(country) + "&t=" + esc(tagline) +
           "&s=" + std::to_string(score) + "&as=0&ac=" + std::to_string(gems) +
           "&bn=0&l=&a=&r=" + std::to_string(league);
}

std::string urlGetResults(int league) { return getApi("GetResults") + "?r=" + std::to_string(league); }
