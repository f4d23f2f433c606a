// The test game's ranking table and the rules its blacksmith and quality trainer
// check, kept apart from the session handling so that tests can read them.
#pragma once

#include "tools/protocol/GameProtocol.h"

#include <string>
#include <vector>

namespace gameproto {

struct RankingEntry {
    std::string name;
    unsigned rank = 0;
    unsigned score = 0;
};
constexpr int kRankingEntries = 100;
constexpr int kRankingPage = 5;
constexpr unsigned kNotRanked = 101;

// The fixed table of 100 entries, rank 1 first.
const std::vector<RankingEntry>& RankingTable();
// Command 27 asking about a page: sub 0 the top, 1 by name (12-byte field), 2 from
// a start index, 3 by rank number. The answer: {27, start, 5 records} or {27, 101}.
struct RankingRequest {
    unsigned sub = 0, value = 0;
    std::string name;
};
bool DecodeRanking(const Bytes& m, RankingRequest* out);
Bytes RankingAnswer(const RankingRequest& q);
// A page of five records from `start`; records past the table carry rank 255.
Bytes RankingPage(unsigned start);

// The experience one more point of a quality costs from value v in a price column
// (1-3), as the sample "EXP_UP.txt" holds it; -1 without a price (v outside 0-99).
int QualityCost(int value, unsigned column);
// The price column of quality 1-6 (record order) for a class code; 0 for a bad quality.
unsigned QualityColumnFor(unsigned quality, unsigned classCode);
// What the shop asks for one of an item (the sample definition's price; -1 for an
// unknown id) and pays for one sold: 5 for a few cheap ids, else half the price.
int ShopPrice(unsigned id);
int SellPrice(unsigned id);
// What selling a held slot pays: a wearable is one piece (its count is its
// durability), anything else the whole stack.
int64_t SaleValue(unsigned id, int held);
// What a repair of `missing` durability points costs for an item's price and maximum.
int RepairCost(int price, int maximum, int durability);

}  // namespace gameproto
