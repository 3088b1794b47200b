// The client keys and scores as rowid tables, as servers before the ordered layout made them:
// turns a current file back into one of those, its rows kept (the keys added again in the order
// they were added, which their rowids then record), for the tests of older databases.
#pragma once

// The schema version whose step stored the keys and scores in their keys' order.
inline constexpr int ORDERED_LAYOUT_VERSION = 7;

inline constexpr const char* TO_ROWID_LAYOUT = R"SQL(
CREATE TEMP TABLE old_keys AS SELECT key_hash, player_id, created_ms, added FROM client_keys;
CREATE TEMP TABLE old_scores AS SELECT * FROM scores;
DROP TABLE client_keys;
DROP TABLE scores;
CREATE TABLE client_keys (
  key_hash TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  created_ms INTEGER NOT NULL
);
CREATE INDEX client_keys_by_player ON client_keys(player_id, created_ms);
CREATE TABLE scores (
  player_id INTEGER NOT NULL REFERENCES players(id),
  game INTEGER NOT NULL,
  score INTEGER NOT NULL,
  gems INTEGER NOT NULL,
  league INTEGER NOT NULL,
  posted_ms INTEGER NOT NULL,
  PRIMARY KEY (player_id, game)
);
CREATE INDEX scores_by_result ON scores(game, league, score DESC, posted_ms);
INSERT INTO client_keys (key_hash, player_id, created_ms)
  SELECT key_hash, player_id, created_ms FROM old_keys ORDER BY player_id, added;
INSERT INTO scores SELECT * FROM old_scores ORDER BY game, player_id;
DROP TABLE old_keys;
DROP TABLE old_scores;
)SQL";
