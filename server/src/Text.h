// Input and output text: query and form decoding, UTF-8 checks, the rules for names, e-mail
// addresses, taglines, picture URLs and country codes, and a small JSON writer.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lustrax::server {

// "a=1&b=x%20y" -> {a: "1", b: "x y"}. The first of repeated names wins. A '+' stays a '+' (the
// game escapes a real plus sign as %2b). nullopt for a broken escape (a '%' not followed by two
// hex digits).
using Params = std::map<std::string, std::string, std::less<>>;
std::optional<Params> parseParams(std::string_view text);
// Percent-escapes every byte but ASCII letters and digits: safe in a query, a form and a path,
// and what parseParams reads back.
std::string percentEncode(std::string_view text);

bool isValidUtf8(std::string_view text);
// The NFC form of valid UTF-8 (a letter and a combining accent become the one character they
// show), so that lengths and lookups count characters as people see them; other text unchanged.
std::string toNfc(std::string_view text);
std::size_t utf8Length(std::string_view text);  // code points of valid UTF-8

// In NFC form, trimmed, control characters removed, at most 20 code points; nullopt when not
// UTF-8.
std::optional<std::string> cleanTagline(std::string_view text);

constexpr std::size_t NAME_MAX_CHARS = 24;
constexpr std::size_t EMAIL_MAX_BYTES = 254;
constexpr std::size_t URL_MAX_BYTES = 1024;
constexpr std::size_t TAGLINE_MAX_CHARS = 20;

// Player names: 1..24 code points of UTF-8 (counted in NFC form), no control characters, no
// leading or trailing space. Returns the refusal message, or nullopt when fine.
std::optional<std::string> checkName(std::string_view name);
std::optional<std::string> checkEmail(std::string_view email);
// "" or an http/https URL of printable ASCII without spaces.
bool isAcceptableImageUrl(std::string_view url);
// Two ASCII letters, returned upper case; nullopt otherwise.
std::optional<std::string> normaliseCountry(std::string_view code);

// Integers in decimal, no sign other than a leading '-', no spaces; nullopt when not one.
std::optional<std::int64_t> parseInt(std::string_view text);

// Builds one JSON object member by member, in order.
class JsonObject {
public:
    JsonObject& str(std::string_view name, std::string_view value);
    JsonObject& num(std::string_view name, std::int64_t value);
    JsonObject& strings(std::string_view name, const std::vector<std::string>& values);
    JsonObject& nums(std::string_view name, const std::vector<std::int64_t>& values);
    // Inserts ready-made JSON text as the member's value.
    JsonObject& raw(std::string_view name, std::string_view json);
    std::string done() const { return text_ + "}"; }

private:
    void key(std::string_view name);
    std::string text_ = "{";
};

void appendJsonString(std::string& out, std::string_view value);

}  // namespace lustrax::server
