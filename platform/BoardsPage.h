// BoardsPage: the desktop's "showLeaderboard". The server's boards page (every league's board of
// the last game, the all-time board, the players' profiles) opens in the user's browser; where no
// browser starts, the all-time board shows in the game instead.
#pragma once

namespace BoardsPage {
void show();
}
