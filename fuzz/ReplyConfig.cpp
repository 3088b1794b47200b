// The configuration reply ("/client/ggs"): any text as the server's operation table. Whatever
// it holds, every URL the request layer then picks is one of the strings the reply listed for
// that operation, and building every request from the table is defined.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "fuzz/FuzzRequire.h"
#include "net/ServerApi.h"
#include "platform/AllTimeBoardPopup.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reply(reinterpret_cast<const char*>(data), size);
    g_mApi.clear();
    rapidjson::Document doc = parseToJson(reply);
    if (isOkReply(doc)) fillApiTable(doc);
    rememberAllTimeApis(reply);
    for (const auto& [name, urls] : g_mApi) {
        std::string url = getApi(name);
        bool listed = url.empty() ? urls.empty() : false;
        for (const auto& u : urls) listed = listed || u == url;
        require(listed);
    }
    // Every request the game builds from the table.
    const std::string key = "0123456789abcdef0123456789abcdef", name = "Ann";
    urlCheckUser(key);
    urlNewUser(name, "ann@example.org");
    urlGetGame(key);
    urlSetTagline(key, reply);
    urlSetProfileImage(key, reply);
    urlAddFriendByName(key, name);
    urlRemoveFriend(key, name);
    urlGetFriends(key);
    urlGetFriendData(key, name);
    urlGetLeaderboardExtras(name);
    urlAddTaglineBanByName(key, name);
    urlGetTaglineBans(key);
    urlRemoveTaglineBan(key, name);
    urlReportPlayer(key, name, size % 2);
    urlPostScore();
    bodyPostScore(name, key, "FR", reply, 100, 10, 1);
    urlGetResults(int(size % 6));
    // The readers every handler uses, on whatever the root holds.
    if (doc.IsObject()) {
        for (const auto& m : doc.GetObject()) {
            const char* member = m.name.GetString();
            jsonString(doc, member);
            jsonInt(doc, member);
            jsonInt64(doc, member);
            jsonBool(doc, member);
            if (const rapidjson::Value* a = jsonArray(doc, member)) convert(*a);
            jsonObject(doc, member);
        }
    }
    g_mApi.clear();
    return 0;
}
