// The server's operation table and the functions every request and reply parser shares: the URL
// choice per operation, query escaping, the operation catalogue's query formats, and safe JSON
// readers that answer "absent" for a member that is missing or of another type.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

// The client protocol number sent as "v".
constexpr int CLIENT_VERSION = 17;
constexpr int API_COUNT = 18;  // the game's seventeen and PostReplay
// The operation names in the order the configuration is read.
extern const char* const API_NAMES[API_COUNT];

// One base URL of the operation, picked with lrand48; "" when it has none (or is unknown).
std::string getApi(const std::string& name);
// Percent-escapes the 33 query-unsafe ASCII characters (lower-case hex); other bytes unchanged.
std::string htmlEscapedString(const std::string& text);
// A document parsed from the text up to its first zero byte; null (and logged) when invalid.
rapidjson::Document parseToJson(const std::string& text);
// The member of the document's root object, or nullptr (no parse, not an object, no member).
const rapidjson::Value* getValueFromJson(const rapidjson::Document& document, const char* name);
// The strings of a non-empty array (non-string elements are skipped); empty otherwise.
std::vector<std::string> convert(const rapidjson::Value* value);
std::vector<std::string> convert(const rapidjson::Value& value);
// Empties g_mApi and fills it with the seventeen operations of a configuration document.
void fillApiTable(const rapidjson::Document& config);
// A page the game server serves (the browser build) sends each operation the configuration
// names to "<base>/<operation>" on its own origin instead of the listed URLs, so several public
// URLs or an https proxy in front work without cross-origin requests. "" (the default): the
// configuration's own URLs.
void setApiBase(const std::string& base);

// Safe readers: the member `name` of `object` when it exists and has the type asked for.
std::optional<std::string> jsonString(const rapidjson::Value& object, const char* name);
std::optional<int> jsonInt(const rapidjson::Value& object, const char* name);
std::optional<long long> jsonInt64(const rapidjson::Value& object, const char* name);
std::optional<bool> jsonBool(const rapidjson::Value& object, const char* name);
// The array member, or nullptr.
const rapidjson::Value* jsonArray(const rapidjson::Value& object, const char* name);
const rapidjson::Value* jsonObject(const rapidjson::Value& object, const char* name);
// A reply document whose "s" is the string "OK".
bool isOkReply(const rapidjson::Document& document);

// The catalogue: the full request URL of each operation ("" base when the table has none, which
// the HTTP layer answers with "error"). Every value is escaped; the client key too, which leaves
// a well-formed key (hex digits) unchanged.
std::string urlCheckUser(const std::string& key);
// Carries the proof of the last sign-in as "proof" when the platform has one (below).
std::string urlNewUser(const std::string& name, const std::string& email);
std::string urlGetGame(const std::string& key);
std::string urlSetTagline(const std::string& key, const std::string& tagline);
std::string urlSetProfileImage(const std::string& key, const std::string& pictureUrl);
std::string urlAddFriendByName(const std::string& key, const std::string& friendName);
std::string urlRemoveFriend(const std::string& key, const std::string& friendName);
std::string urlGetFriends(const std::string& key);
std::string urlGetFriendData(const std::string& key, const std::string& friendName);
std::string urlGetLeaderboardExtras(const std::string& name);
std::string urlAddTaglineBanByName(const std::string& key, const std::string& playerName);
std::string urlGetTaglineBans(const std::string& key);
std::string urlRemoveTaglineBan(const std::string& key, const std::string& playerName);
// reportTagline false reports the name ("bad=name"), true the tagline ("bad=tagline").
std::string urlReportPlayer(const std::string& key, const std::string& playerName, bool reportTagline);
std::string urlPostScore();
std::string bodyPostScore(const std::string& name, const std::string& key, const std::string& country,
                          const std::string& tagline, int score, int gems, int league);
std::string urlGetResults(int league);

// The identity proof of the platform's last sign-in, which the server requires of "NewUser";
// the platform sets it before it answers googlePlusLoginSuccess. "" when there is none.
void setSignInProof(const std::string& proof);
const std::string& getSignInProof();
