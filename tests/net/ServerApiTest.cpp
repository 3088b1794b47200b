// The operation table, URL choice, query escaping, the JSON helpers on valid, invalid and
// wrongly typed replies, the catalogue's query formats and the redaction of logged text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/GameState.h"
#include "engine/base/Log.h"
#include "net/Redact.h"
#include "net/ServerApi.h"

namespace {

// Covers the text side of the server API without any network: building URLs and bodies, reading
// JSON and masking what gets logged. The URL builders look up an operation in the global g_mApi
// through getApi and append an escaped query, so the tests fill that table first, by hand or from
// a parsed configuration. The page base and the sign-in proof are global as well; the tests that
// set them put them back to empty, because later results depend on them.
struct EscapeCase {
    std::string in, out;
};
// Test names show the input, not the struct's bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.in); }

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, EscapesTheQueryUnsafeCharactersOnly) {
    EXPECT_EQ(htmlEscapedString(GetParam().in), GetParam().out);
}

// Escapes use lowercase hex digits. Bytes above ASCII, such as the two of an accented letter, and
// the tab pass through unchanged. The last row holds all 33 escaped characters at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, Escaping,
    ::testing::Values(EscapeCase{"a b&c", "a%20b%26c"}, EscapeCase{"'", "%27"}, EscapeCase{"`", "%60"},
                      EscapeCase{"\\", "%5c"}, EscapeCase{"]", "%5d"}, EscapeCase{"*~", "%2a%7e"},
                      EscapeCase{"\xc3\xa9", "\xc3\xa9"}, EscapeCase{"", ""}, EscapeCase{"Az09\t", "Az09\t"},
                      EscapeCase{
                          "!#$%&'()*+,-./:;<=>?@[]^_{|}~ \"\\`",
                          "%21%23%24%25%26%27%28%29%2a%2b%2c%2d%2e%2f%3a%3b%3c%3d%3e%3f%40%5b%5d%5e%5f%7b%7c"
                          "%7d%7e%20%22%5c%60"}));

TEST(Escaping, EveryOtherAsciiByteIsKept) {
    const std::string unsafe = "!#$%&'()*+,-./:;<=>?@[]^_{|}~ \"\\`";
    int escaped = 0;
    // Starts at 1 to leave out the zero byte, which makes 127 characters.
    for (int c = 1; c < 128; ++c) {
        std::string one(1, static_cast<char>(c));
        if (htmlEscapedString(one) != one)
            ++escaped;
        else
            EXPECT_EQ(unsafe.find(static_cast<char>(c)), std::string::npos) << c;
    }
    // The loop shows that no unsafe character is kept, and the count then shows that nothing else
    // is escaped: 33 is the length of the unsafe list, so the other 94 stay as they are.
    EXPECT_EQ(escaped, 33);
}

// The table is a global, so it is emptied on both sides of each test to keep operations from
// leaking between them.
class ApiTable : public ::testing::Test {
protected:
    void SetUp() override { g_mApi.clear(); }
    void TearDown() override { g_mApi.clear(); }
};

TEST_F(ApiTable, GetApiPicksEveryUrlOfAnOperation) {
    g_mApi["GetGame"] = {"http://a/GetGame", "http://b/GetGame"};
    // Seeding fixes the sequence of choices and so the outcome of the test. In 50 draws between
    // two URLs both are expected to turn up.
    srand48(7);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) seen.insert(getApi("GetGame"));
    EXPECT_EQ(seen, (std::set<std::string>{"http://a/GetGame", "http://b/GetGame"}));

    // The same generator state gives the same choice.
    srand48(11);
    std::string first = getApi("GetGame");
    // Seeding again with the same number restarts the generator, so the second choice must repeat
    // the first.
    srand48(11);
    EXPECT_EQ(getApi("GetGame"), first);
}

TEST_F(ApiTable, UnknownOrEmptyOperationGivesEmptyUrl) {
    g_mApi["CheckUser"] = {};
    EXPECT_EQ(getApi("CheckUser"), "");
    EXPECT_EQ(getApi("NoSuchOperation"), "");
    // The builder does not check for a missing URL and returns the query alone. Sent as a request,
    // such a URL has no host and is answered with "error".
    EXPECT_EQ(urlGetFriends("k"), "?k=k");
}

TEST_F(ApiTable, ConfigurationFillsTheGamesOperationsAndPostReplay) {
    // Filling must replace the table, not add to it, so this entry has to disappear.
    g_mApi["Stale"] = {"http://old"};
    rapidjson::Document config = parseToJson(
        R"({"s":"OK","CheckUser":["http://a/CheckUser","http://b/CheckUser"],"GetGame":"http://a/GetGame",)"
        R"("PostScore":[],"GetResults":[1,"http://a/GetResults"],"SignIn":["http://a/SignIn"],)"
        R"("PostReplay":["http://a/PostReplay"]})");
    ASSERT_TRUE(isOkReply(config));
    fillApiTable(config);
    // Size and count come before the lookups below, because indexing a map inserts any name it
    // lacks and would change both.
    EXPECT_EQ(g_mApi.size(), 18u);
    EXPECT_EQ(g_mApi.count("Stale"), 0u);
    EXPECT_EQ(g_mApi["CheckUser"], (std::vector<std::string>{"http://a/CheckUser", "http://b/CheckUser"}));
    EXPECT_TRUE(g_mApi["GetGame"].empty()) << "a single string is not a list";
    EXPECT_TRUE(g_mApi["PostScore"].empty());
    EXPECT_TRUE(g_mApi["NewUser"].empty()) << "missing member";
    // Entries that are not strings are skipped one by one: the 1 is dropped and the URL beside it
    // kept.
    EXPECT_EQ(g_mApi["GetResults"], (std::vector<std::string>{"http://a/GetResults"}));
    EXPECT_EQ(g_mApi["PostReplay"], (std::vector<std::string>{"http://a/PostReplay"}));
    // Each known operation gets an entry even when the configuration lacks it; its list is then
    // empty, which getApi treats like an unknown name.
    for (const char* name : API_NAMES) EXPECT_EQ(g_mApi.count(name), 1u) << name;
}

TEST_F(ApiTable, PageBaseTakesEveryNamedOperationToThePagesOwnServer) {
    rapidjson::Document config = parseToJson(
        R"({"s":"OK","CheckUser":["http://10.0.0.1:8080/CheckUser","http://10.0.0.2:8080/CheckUser"],)"
        R"("PostScore":[]})");
    setApiBase("https://play.example/lustrax");
    fillApiTable(config);
    // Reset before the checks, which shows that the base is applied while the table is being
    // filled and not when a URL is looked up.
    setApiBase("");
    // Two listed servers shrink to one URL, made of the base, a slash and the operation's name.
    EXPECT_EQ(g_mApi["CheckUser"], (std::vector<std::string>{"https://play.example/lustrax/CheckUser"}));
    EXPECT_EQ(urlGetFriends("k"), "?k=k") << "an operation the configuration does not list stays unavailable";
    EXPECT_TRUE(g_mApi["PostScore"].empty()) << "an empty list stays empty";

    // The same document is used again, so the base must not have altered it.
    fillApiTable(config);
    EXPECT_EQ(g_mApi["CheckUser"].size(), 2u) << "without a base the listed URLs are used";
}

TEST(Json, InvalidTextGivesANullDocumentAndLogs) {
    // Nothing at all, a cut-off object, the word HttpTools delivers for a failed request, and a
    // member without a value: each must fail to parse.
    for (const char* text : {"", "{", "error", "{\"s\":}"}) {
        engine::LogCapture log;
        rapidjson::Document doc = parseToJson(text);
        EXPECT_TRUE(doc.IsNull()) << text;
        EXPECT_TRUE(log.contains(std::string("=========error : ") + text)) << text;
        // The readers accept the null document and report the member as absent, so callers may
        // read a bad reply without testing it first.
        EXPECT_EQ(getValueFromJson(doc, "s"), nullptr);
        EXPECT_TRUE(log.contains("=========error : Json Data is not valid"));
        EXPECT_FALSE(isOkReply(doc));
        EXPECT_FALSE(jsonString(doc, "s"));
    }
}

TEST(Json, InvalidTextIsLoggedWithoutTheClientKey) {
    engine::LogCapture log;
    // The text breaks off after the last colon, so it cannot be parsed; masking has to work on the
    // raw characters instead of on a document.
    rapidjson::Document doc = parseToJson("{\"s\":\"OK\",\"k\":\"a1b2c3\",\"n\":");
    EXPECT_TRUE(doc.IsNull());
    EXPECT_TRUE(log.contains("=========error : {\"s\":\"OK\",\"k\":\"***\",\"n\":"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("a1b2c3"), std::string::npos) << line;
}

TEST(Json, ParsingStopsAtTheFirstZeroByte) {
    // The 18 bytes are ten of JSON, a zero byte and "garbage". Were the tail parsed too, the
    // document would be invalid.
    rapidjson::Document doc = parseToJson(std::string("{\"s\":\"OK\"}\0garbage", 18));
    EXPECT_TRUE(isOkReply(doc));
}

TEST(Json, ReadersSayAbsentForMissingOrWronglyTypedMembers) {
    rapidjson::Document doc = parseToJson(
        R"({"s":"OK","n":"Ann","lv":12,"big":5000000000,"g":true,"list":["a",2,"b"],"o":{"x":1},"num":"12","neg":-3})");
    ASSERT_FALSE(doc.IsNull());
    EXPECT_EQ(jsonString(doc, "n"), std::optional<std::string>("Ann"));
    EXPECT_EQ(jsonInt(doc, "lv"), std::optional<int>(12));
    EXPECT_EQ(jsonInt(doc, "neg"), std::optional<int>(-3));
    EXPECT_EQ(jsonBool(doc, "g"), std::optional<bool>(true));
    // 5000000000 is above the largest 32-bit int, 2147483647, so jsonInt reports it as absent
    // further down instead of cutting it short, while the 64-bit reader returns it.
    EXPECT_EQ(jsonInt64(doc, "big"), std::optional<long long>(5000000000LL));
    ASSERT_NE(jsonArray(doc, "list"), nullptr);
    // convert keeps the strings of a list and drops the 2 between them.
    EXPECT_EQ(convert(jsonArray(doc, "list")), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(jsonObject(doc, "o"), nullptr);

    EXPECT_FALSE(jsonString(doc, "lv"));
    EXPECT_FALSE(jsonString(doc, "missing"));
    EXPECT_FALSE(jsonInt(doc, "num")) << "a number in a string is not an int";
    EXPECT_FALSE(jsonInt(doc, "big")) << "out of int range";
    EXPECT_FALSE(jsonInt(doc, "g"));
    EXPECT_FALSE(jsonBool(doc, "lv"));
    EXPECT_EQ(jsonArray(doc, "n"), nullptr);
    EXPECT_EQ(jsonObject(doc, "list"), nullptr);
    // Given something that is not a list, or no value at all, convert returns an empty result, so
    // its callers need no check of their own.
    EXPECT_TRUE(convert(getValueFromJson(doc, "n")).empty());
    EXPECT_TRUE(convert(static_cast<const rapidjson::Value*>(nullptr)).empty());

    // A reply that is JSON but not an object.
    rapidjson::Document array = parseToJson("[1,2]");
    EXPECT_EQ(getValueFromJson(array, "s"), nullptr);
    EXPECT_FALSE(jsonString(array, "s"));
    EXPECT_FALSE(isOkReply(array));
    // The status has to be a string; a number in its place is not taken for success.
    rapidjson::Document wrongStatus = parseToJson(R"({"s":1})");
    EXPECT_FALSE(isOkReply(wrongStatus));
}

// A row holds finished text: url is computed when the row is built, so the operation table must be
// filled before the rows are declared.
struct UrlCase {
    const char* name;
    std::string url, expected;
};

// A key with characters that a query must escape, so that a key sent as it is shows.
const std::string K = "0123456789abcdef+/=&";
// The same key as a query must carry it: + becomes %2b, / becomes %2f, = becomes %3d and & becomes
// %26.
const std::string KE = "0123456789abcdef%2b%2f%3d%26";

TEST_F(ApiTable, CatalogueQueryFormats) {
    // Gives each operation one URL, which leaves getApi no choice to make and the results fixed.
    for (const char* name : API_NAMES) g_mApi[name] = {std::string("http://h/") + name};
    // Values are escaped one at a time, so the name "Bo&k=1" turns into Bo%26k%3d1 and cannot add
    // a second k parameter. The flag of ReportPlayer picks bad=name or bad=tagline. PostScore has
    // no query, as its fields travel in the body: 1234 goes to s, 56 to ac and 3 to r.
    const UrlCase cases[] = {
        {"CheckUser", urlCheckUser(K), "http://h/CheckUser?v=17&k=" + KE},
        {"NewUser", urlNewUser("Ann B", "a@b.c"), "http://h/NewUser?n=Ann%20B&e=a%40b%2ec"},
        {"GetGame", urlGetGame(K), "http://h/GetGame?k=" + KE},
        {"SetTagline", urlSetTagline(K, "hi & bye"),
         "http://h/SetTagline?v=17&k=" + KE + "&m=hi%20%26%20bye"},
        {"SetProfileImage", urlSetProfileImage(K, "http://p/x.png"),
         "http://h/SetProfileImage?k=" + KE + "&url=http%3a%2f%2fp%2fx%2epng"},
        {"AddFriendByName", urlAddFriendByName(K, "Bo&k=1"),
         "http://h/AddFriendByName?k=" + KE + "&f=Bo%26k%3d1"},
        {"RemoveFriend", urlRemoveFriend(K, "Bo"), "http://h/RemoveFriend?k=" + KE + "&f=Bo"},
        {"GetFriends", urlGetFriends(K), "http://h/GetFriends?k=" + KE},
        {"GetFriendData", urlGetFriendData(K, "Bo"), "http://h/GetFriendData?k=" + KE + "&f=Bo"},
        {"GetLeaderboardExtras", urlGetLeaderboardExtras("Ann"), "http://h/GetLeaderboardExtras?n=Ann"},
        {"AddTaglineBanByName", urlAddTaglineBanByName(K, "Bo"),
         "http://h/AddTaglineBanByName?k=" + KE + "&f=Bo"},
        {"GetTaglineBans", urlGetTaglineBans(K), "http://h/GetTaglineBans?k=" + KE},
        {"RemoveTaglineBan", urlRemoveTaglineBan(K, "Bo"), "http://h/RemoveTaglineBan?k=" + KE + "&f=Bo"},
        {"ReportPlayer name", urlReportPlayer(K, "Bo", false),
         "http://h/ReportPlayer?k=" + KE + "&name=Bo&bad=name"},
        {"ReportPlayer tagline", urlReportPlayer(K, "Bo", true),
         "http://h/ReportPlayer?k=" + KE + "&name=Bo&bad=tagline"},
        {"PostScore", urlPostScore(), "http://h/PostScore"},
        {"PostScore body", bodyPostScore("Ann", K, "de", "go go", 1234, 56, 3),
         "n=Ann&k=" + KE + "&c=de&t=go%20go&s=1234&as=0&ac=56&bn=0&l=&a=&r=3"},
        {"GetResults", urlGetResults(2), "http://h/GetResults?r=2"},
    };
    // EXPECT lets the loop run on, so one run reports every format that differs.
    for (const UrlCase& c : cases) EXPECT_EQ(c.url, c.expected) << c.name;
}

TEST_F(ApiTable, NewUserCarriesTheProofOfTheLastSignIn) {
    g_mApi["NewUser"] = {"http://h/NewUser"};
    // The proof contains a dot, a plus, a slash and an equals sign, so sending it unescaped would
    // show.
    setSignInProof("12.1700000000000.a+b/c=");
    EXPECT_EQ(urlNewUser("Ann", "a@b.c"),
              "http://h/NewUser?n=Ann&e=a%40b%2ec&proof=12%2e1700000000000%2ea%2bb%2fc%3d");
    // An empty proof leaves the parameter out entirely. It also restores the state the catalogue
    // test needs, whose NewUser row has no proof.
    setSignInProof("");
    EXPECT_EQ(urlNewUser("Ann", "a@b.c"), "http://h/NewUser?n=Ann&e=a%40b%2ec");
}

// Pairs a text as it would be logged with the form it must have after masking.
struct RedactCase {
    std::string in, out;
};
void PrintTo(const RedactCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.in); }

class Redaction : public ::testing::TestWithParam<RedactCase> {};

TEST_P(Redaction, MasksOnlyTheSecretValues) { EXPECT_EQ(redactSecrets(GetParam().in), GetParam().out); }

// Parameter and member names must match whole: kk, ok, np, pp and pn keep their values while k, p,
// proof and renew lose theirs. An empty value is masked too. In JSON only string values are
// replaced, an escaped quote does not end the value, and a "k=x" inside another member's string is
// left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Redaction,
    ::testing::Values(RedactCase{"http://h/a?k=secret", "http://h/a?k=***"},
                      RedactCase{"http://h/a?v=17&k=secret&m=x", "http://h/a?v=17&k=***&m=x"},
                      RedactCase{"n=Ann&k=secret&c=de", "n=Ann&k=***&c=de"}, RedactCase{"k=secret", "k=***"},
                      RedactCase{"http://h/a?kk=1&ok=2&k=", "http://h/a?kk=1&ok=2&k=***"},
                      RedactCase{R"({"s":"OK","k":"secret","n":"k=x"})", R"({"s":"OK","k":"***","n":"k=x"})"},
                      RedactCase{R"({"k" :  "se\"cret","kn":"v"})", R"({"k" :  "***","kn":"v"})"},
                      RedactCase{R"({"k":5})", R"({"k":5})"},
                      // The sign-in's secrets: password, proof and renewal token.
                      RedactCase{"n=Ann&e=a%40b&p=hunter22&c=de", "n=Ann&e=a%40b&p=***&c=de"},
                      RedactCase{"http://h/NewUser?n=A&e=b&proof=1.2.sig",
                                 "http://h/NewUser?n=A&e=b&proof=***"},
                      RedactCase{R"({"s":"OK","proof":"1.2.sig","renew":"abc","n":"Ann","pn":"x"})",
                                 R"({"s":"OK","proof":"***","renew":"***","n":"Ann","pn":"x"})"},
                      RedactCase{"renew=abc&np=1&pp=2", "renew=***&np=1&pp=2"},
                      RedactCase{"no secrets here", "no secrets here"}));

}  // namespace
