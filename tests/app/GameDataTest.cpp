// The data file parsers, the shop's table, the flag codes and the reply status test.
#include <gtest/gtest.h>

#include <set>

#include "AppTestSupport.h"
#include "app/GameData.h"
#include "app/GameState.h"
#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"

namespace {

using Rows = std::vector<std::vector<int>>;

// Feeds small inline texts and temporary files to the data parsers and checks the tables, return
// values and log lines that come out. The parser tests pass their own output vectors, while
// loadData fills the process-wide g_nSuperCube and LEVELINFO, so its fixture clears both and
// restores the search paths around each test. The remaining tests compare the shop table, the flag
// codes and the reply check with literal expectations. loadUserData has to run before
// vPurchaseItem is read.
struct CsvCase {
    const char* name;
    std::string text;
    Rows rows;
};

class SuperCubeParse : public ::testing::TestWithParam<CsvCase> {};

// The text is treated as one stream of numbers cut into rows of eight, and a row that is not full
// when the input ends or stops parsing is dropped.
TEST_P(SuperCubeParse, FormsRowsByCount) {
    Rows rows;
    parseSuperCube(GetParam().text, rows);
    EXPECT_EQ(rows, GetParam().rows);
}

const std::vector<int> kRowA = {0, 1, 2, 3, 4, 0, 1, 2};
const std::vector<int> kRowB = {4, 3, 2, 1, 0, 4, 3, 2};

// ShortLineShiftsTheRest holds 7 + 8 = 15 numbers, so one row forms and seven are lost, while 7 +
// 9 = 16 gives two full rows. A bad field ends the parse but keeps the rows completed before it.
// The lambda turns each name into part of the test's name, so names must be unique and contain no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Csv, SuperCubeParse,
    ::testing::Values(
        CsvCase{"CommasAndLineFeeds", "0,1,2,3,4,0,1,2\n4,3,2,1,0,4,3,2\n", {kRowA, kRowB}},
        CsvCase{"WindowsLineEnds", "0,1,2,3,4,0,1,2\r\n4,3,2,1,0,4,3,2\r\n", {kRowA, kRowB}},
        CsvCase{"NoFinalLineEnd", "0,1,2,3,4,0,1,2\n4,3,2,1,0,4,3,2", {kRowA, kRowB}},
        // 20 numbers: two rows, the last four dropped.
        CsvCase{"TwentyNumbers", "0,1,2,3,4,0,1,2,4,3,2,1,0,4,3,2,9,9,9,9", {kRowA, kRowB}},
        // Lines of 7 and 9 numbers: rows follow the count, the short line is not padded.
        CsvCase{"RowsFormByCountNotByLine", "0,1,2,3,4,0,1\n2,4,3,2,1,0,4,3,2\n", {kRowA, kRowB}},
        CsvCase{"ShortLineShiftsTheRest", "0,1,2,3,4,0,1\n2,4,3,2,1,0,4,3\n", {kRowA}},
        CsvCase{"GarbageEndsTheParse", "0,1,2,3,4,0,1,2\n4,3,x,1,0,4,3,2\n", {kRowA}},
        CsvCase{"EmptyFieldEndsTheParse", "0,1,2,3,4,0,1,2\n4,,3,2,1,0,4,3,2\n", {kRowA}},
        CsvCase{"OutOfRangeEndsTheParse", "0,1,2,3,4,0,1,2\n4,3,99999999999,1,0,4,3,2\n", {kRowA}},
        CsvCase{
            "SpacesAndSigns", " 0, +1,2,3,4,0,1,2\n-4,3,2,1,0,4,3,2\n", {kRowA, {-4, 3, 2, 1, 0, 4, 3, 2}}},
        CsvCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

TEST(LevelFile, ReadsEveryLevelAndDefaultsAMissingAttributeToZero) {
    engine::LogCapture log;
    std::vector<LevelInfo> levels;
    ASSERT_TRUE(
        parseLevelling("<?xml version=\"1.0\"?>\n<database><levels>\n"
                       "  <level xp=\"100\" bonus=\"10\" gold=\"1\" life=\"2\"/>\n"
                       "  <note>not a level</note>\n"
                       "  <level xp=\"250abc\" gold=\"3\" life=\"0\" name=\"two\"/>\n"
                       "</levels></database>\n",
                       levels));
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].xp, 100);
    EXPECT_EQ(levels[0].bonus, 10);
    EXPECT_EQ(levels[0].gold, 1);
    EXPECT_EQ(levels[0].life, 2);
    EXPECT_EQ(levels[1].xp, 250);   // text after the digits is ignored
    EXPECT_EQ(levels[1].bonus, 0);  // missing attribute
    EXPECT_EQ(levels[1].gold, 3);
    EXPECT_TRUE(log.contains("XML Parse Success!"));
}

TEST(LevelFile, MalformedXmlLogsBothFailureLinesAndAddsNothing) {
    engine::LogCapture log;
    std::vector<LevelInfo> levels;
    // The level element is still open when levels closes, which makes the document malformed and
    // not merely incomplete.
    EXPECT_FALSE(parseLevelling("<database><levels><level xp=\"1\"></levels>", levels));
    EXPECT_TRUE(levels.empty());
    auto lines = log.lines();
    auto failed = std::find(lines.begin(), lines.end(), "XML Parse Failed!");
    // This must be an assertion that stops the test: stepping past the end iterator on the next
    // line would be undefined.
    ASSERT_NE(failed, lines.end());
    ASSERT_NE(failed + 1, lines.end());
    EXPECT_FALSE((failed + 1)->empty());  // the parser's description follows
    EXPECT_FALSE(log.contains("XML Parse Success!"));
}

class LoadDataFromFiles : public ::testing::Test {
protected:
    // Clearing here as well as in TearDown keeps rows left by other tests in the process out of
    // the size checks.
    void SetUp() override {
        savedPaths_ = engine::FileUtils::searchPaths();
        LEVELINFO.clear();
        g_nSuperCube.clear();
    }
    void TearDown() override {
        engine::FileUtils::setSearchPaths(savedPaths_);
        LEVELINFO.clear();
        g_nSuperCube.clear();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the search paths no
    // longer name it when it goes.
    apptest::TempFolder folder_;
    std::vector<std::string> savedPaths_;
};

TEST_F(LoadDataFromFiles, LoadsBothTablesAndLogsInOrder) {
    folder_.write("Data/supercube.csv", "0,1,2,3,4,0,1,2\n");
    // Kept in a variable because loadData logs the whole file text, and the same string is
    // expected as the second log line.
    const std::string xml =
        "<database><levels><level xp=\"7\" bonus=\"1\" gold=\"2\" life=\"3\"/></levels></database>";
    folder_.write("Data/levelling.xml", xml);
    engine::FileUtils::setSearchPaths({folder_.path()});

    engine::LogCapture log;
    loadData();

    EXPECT_EQ(g_nSuperCube, Rows{kRowA});
    ASSERT_EQ(LEVELINFO.size(), 1u);
    EXPECT_EQ(LEVELINFO[0].xp, 7);
    EXPECT_EQ(LEVELINFO[0].life, 3);
    const std::vector<std::string> expected = {"Loading Datas....", xml, "XML Parse Success!",
                                               "Loading Datas finished...."};
    // Compares the complete list, so an extra, missing or reordered log line fails the test.
    EXPECT_EQ(log.lines(), expected);
    // "Data" goes after the existing search paths.
    ASSERT_EQ(engine::FileUtils::searchPaths().size(), 2u);
    EXPECT_EQ(engine::FileUtils::searchPaths().back(), "Data/");
}

TEST_F(LoadDataFromFiles, MissingFilesLeaveBothTablesEmpty) {
    engine::FileUtils::setSearchPaths({folder_.path()});
    engine::LogCapture log;
    // A missing levelling file counts as a failed parse, yet loadData still runs to its closing
    // log line.
    loadData();
    EXPECT_TRUE(g_nSuperCube.empty());
    EXPECT_TRUE(LEVELINFO.empty());
    EXPECT_TRUE(log.contains("XML Parse Failed!"));
    EXPECT_EQ(log.lines().back(), "Loading Datas finished....");
}

TEST(PurchaseTable, HoldsTheFourGroupsInDisplayOrder) {
    loadUserData();
    ASSERT_EQ(vPurchaseItem.size(), 4u);
    // One expected item, where group is the index into vPurchaseItem. A powerUp of -1 marks a
    // product that is not a powerup.
    struct Row {
        int group, itemId, product, payThing;
        float amount, price;
        int powerUp;
    };
    // Order matters within a group, since rows are matched to items by position. The second row of
    // group 1, for example, is item 1: 55 gold for 9.99 in money. Prices carry the f suffix so
    // that the exact float comparison below holds.
    const Row expected[] = {
        {0, 10, PRODUCT_POWERUP, PAY_GEM, 1, 300, 0},      {0, 11, PRODUCT_POWERUP, PAY_GEM, 1, 1200, 1},
        {0, 12, PRODUCT_POWERUP, PAY_GOLD, 1, 2, 2},       {0, 13, PRODUCT_POWERUP, PAY_GOLD, 1, 3, 3},
        {1, 0, PRODUCT_GOLD, PAY_MONEY, 10, 1.99f, -1},    {1, 1, PRODUCT_GOLD, PAY_MONEY, 55, 9.99f, -1},
        {1, 2, PRODUCT_GOLD, PAY_MONEY, 320, 49.99f, -1},  {1, 3, PRODUCT_GOLD, PAY_MONEY, 700, 99.99f, -1},
        {2, 4, PRODUCT_GEM, PAY_MONEY, 2000, 1.99f, -1},   {2, 5, PRODUCT_GEM, PAY_MONEY, 11000, 9.99f, -1},
        {2, 6, PRODUCT_GEM, PAY_MONEY, 55000, 49.99f, -1}, {2, 7, PRODUCT_GEM, PAY_MONEY, 120000, 99.99f, -1},
        {3, 8, PRODUCT_LIFE, PAY_GOLD, 1, 5, -1},          {3, 9, PRODUCT_LIFE, PAY_VIDEO, 1, 1, -1},
    };
    // Next position to check in each group; it ends up as the number of expected rows for that
    // group.
    size_t index[4] = {0, 0, 0, 0};
    for (const Row& row : expected) {
        // Stops the test before a group that is too short is indexed out of range.
        ASSERT_LT(index[row.group], vPurchaseItem[row.group].size());
        const PurchaseItem& item = vPurchaseItem[row.group][index[row.group]++];
        EXPECT_EQ(item.itemId, row.itemId);
        EXPECT_EQ(item.product, row.product);
        EXPECT_EQ(item.payThing, row.payThing);
        EXPECT_EQ(item.amount, row.amount);
        EXPECT_EQ(item.price, row.price);
        EXPECT_EQ(item.powerUp, row.powerUp);
    }
    // Catches surplus items, which the loop over the expected rows would never reach.
    for (int group = 0; group < 4; ++group) EXPECT_EQ(vPurchaseItem[group].size(), index[group]);
}

TEST(Flags, HoldExactly251DistinctUpperCaseCodes) {
    std::set<std::string> codes;
    for (const char* code : g_szFlag) {
        ASSERT_NE(code, nullptr);
        std::string text = code;
        ASSERT_EQ(text.size(), 2u) << text;
        // The cast is needed because isupper is undefined for negative char values.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text[0])) &&
                    std::isupper(static_cast<unsigned char>(text[1])))
            << text;
        codes.insert(text);
    }
    // The set drops repeats, so a code entered twice in place of another would leave 250.
    EXPECT_EQ(codes.size(), 251u);
    // The table is not the current ISO 3166 list: GB and UK are both in, and so are withdrawn
    // codes such as AN and CS.
    for (const char* member : {"GB", "UK", "AN", "CS", "EU", "KV", "TP", "US", "ZW", "AD"})
        EXPECT_TRUE(hasFlag(member)) << member;
    // The lower-case gb shows that the lookup is case-sensitive, and the empty string must simply
    // find nothing.
    for (const char* absent : {"XK", "BQ", "CW", "MF", "SX", "gb", ""})
        EXPECT_FALSE(hasFlag(absent)) << absent;
}

// The comparison is exact: no trimming, no case folding and no prefix match.
TEST(GetResult, IsTrueOnlyForExactlyOK) {
    EXPECT_TRUE(getResult("OK"));
    for (const char* other : {"ok", "OK ", "", " OK", "Ok", "OKAY"}) EXPECT_FALSE(getResult(other)) << other;
}

}  // namespace
