// Names people can trust (ICU): the comparison key that makes names unique regardless of letter
// case in every script and of how a character is encoded, the skeleton that makes look-alike
// names collide, and the rule against invisible and direction-changing characters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lustrax::server {

// NFKC with full case folding (invisible characters dropped): "Émile", "éMILE" and "E\u0301mile"
// share one key. Valid UTF-8 in, UTF-8 out; bytes that are not UTF-8 are kept as they are.
std::string nameKey(std::string_view name);

// The confusable skeleton of the name, folded like the key: "Bill" and "BiII", "Pavel" and
// "Pаvel" (Cyrillic а) share one.
std::string nameSkeleton(std::string_view name);

// The refusal message when the text holds an invisible or direction-changing character
// (zero-width characters, bidirectional controls and marks, format characters, stacked
// combining marks), or nullopt. A joiner or variation selector inside an emoji is fine.
std::optional<std::string> checkVisibleName(std::string_view name);
std::optional<std::string> checkVisibleTagline(std::string_view tagline);

// The migration's key assignment: players in the order they registered get their key and
// skeleton. A later player whose key or skeleton an earlier one already holds keeps working
// under one of its own (the shared one, "\n" and its id, which no name can produce), and is
// listed as a clash for the operator.
struct NameToKey {
    std::int64_t id = 0;
    std::string name;
};
struct AssignedKeys {
    std::int64_t id = 0;
    std::string key;
    std::string skeleton;
};
struct NameClash {
    std::int64_t id = 0;  // the later player
    std::string name;
    std::int64_t otherId = 0;  // the one that holds the key or skeleton
    std::string otherName;
    bool lookAlike = false;  // false: the same name apart from letter case or encoding
};
std::vector<AssignedKeys> assignNameKeys(const std::vector<NameToKey>& players,
                                         std::vector<NameClash>& clashes);

}  // namespace lustrax::server
