// The paddle game: serving, paddles at the edges, bounces, misses and the end.
#include "routely/bounce.h"

#include <gtest/gtest.h>

using routely::BounceGame;

// Several seeds cover different random serves. start clears the score and centres the player's
// paddle from kHeight/2 - 22 to kHeight/2 + 23, with its move set to Stop. It serves from the
// middle column at a row within 50 of the centre, with dx of 4 either way and ballStep between 0
// and 10.
TEST(Bounce, StartCentresPaddlesAndServesFromTheMiddle) {
    for (unsigned seed : {1u, 7u, 12345u}) {
        BounceGame g(seed);
        // A nonzero score is set first so that the reset done by start can be seen.
        g.computerScore = 3;
        g.start();
        EXPECT_EQ(g.computerScore, 0);
        EXPECT_EQ(g.player.top, BounceGame::kHeight / 2 - 22);
        EXPECT_EQ(g.player.bottom, BounceGame::kHeight / 2 + 23);
        EXPECT_EQ(g.player.move, BounceGame::Move::Stop);
        EXPECT_EQ(g.ballX, BounceGame::kWidth / 2);
        EXPECT_GE(g.ballY, BounceGame::kHeight / 2 - 50);
        EXPECT_LE(g.ballY, BounceGame::kHeight / 2 + 49);
        EXPECT_TRUE(g.ballDx == 4 || g.ballDx == -4);
        EXPECT_GE(g.ballStep, 0);
        EXPECT_LE(g.ballStep, 10);
    }
}

TEST(Bounce, KeysMoveThePlayersPaddleUntilTheEdge) {
    BounceGame g(3);
    g.start();
    g.intelligence = 30;
    // '8' moves the paddle towards smaller rows. Thirty ticks are enough to reach row 1, where the
    // paddle halts, its move returns to Stop and its bottom sits at 1 + 45.
    g.playerKey('8');
    for (int i = 0; i < 30; ++i)
        g.tick();
    EXPECT_EQ(g.player.top, 1);
    EXPECT_EQ(g.player.bottom, 46);
    EXPECT_EQ(g.player.move, BounceGame::Move::Stop);
    // '2' runs the paddle down until its bottom is on the last row, kHeight - 1, with its top
    // kPaddle rows above.
    g.playerKey('2');
    for (int i = 0; i < 30; ++i)
        g.tick();
    EXPECT_EQ(g.player.bottom, BounceGame::kHeight - 1);
    EXPECT_EQ(g.player.top, BounceGame::kHeight - 1 - BounceGame::kPaddle);
    // '5' cancels a pending move, and a key the game does not know leaves the paddle stopped.
    g.playerKey('8');
    g.playerKey('5');
    EXPECT_EQ(g.player.move, BounceGame::Move::Stop);
    g.playerKey('x');
    EXPECT_EQ(g.player.move, BounceGame::Move::Stop);
}

TEST(Bounce, APaddleSendsTheBallBackAndAMissScoresForTheOtherSide) {
    BounceGame g(5);
    g.start();
    // The player's paddle is in the middle; the ball arrives there.
    g.ballX = BounceGame::kWidth - 4;
    g.ballY = BounceGame::kHeight / 2;
    // Four columns from the right edge with dx 4, one tick brings the ball to the paddle. The
    // return flips dx and leaves ballStep between 1 and 11.
    g.ballDx = 4;
    g.ballStep = 0;
    g.tick();
    EXPECT_EQ(g.ballDx, -4);
    EXPECT_EQ(g.computerScore + g.playerScore, 0);
    EXPECT_GE(g.ballStep, 1);
    EXPECT_LE(g.ballStep, 11);
    // Far above the paddle: a miss, the computer scores, the ball is served.
    g.ballX = BounceGame::kWidth - 4;
    g.ballY = 5;
    g.ballDx = 4;
    g.ballStep = 0;
    g.tick();
    EXPECT_EQ(g.computerScore, 1);
    EXPECT_EQ(g.playerScore, 0);
    EXPECT_EQ(g.ballX, BounceGame::kWidth / 2);
    // A miss on the left scores for the player.
    g.computer.top = 150, g.computer.bottom = 195;
    g.ballX = 3;
    g.ballY = 10;
    g.ballDx = -4;
    g.ballStep = 0;
    g.intelligence = 1000000;
    g.tick();
    EXPECT_EQ(g.playerScore, 1);
}

TEST(Bounce, SevenPointsEndTheGame) {
    BounceGame g(9);
    g.start();
    g.intelligence = 1000000;
    BounceGame::Result result = BounceGame::Result::None;
    // Each pass sets up a fresh miss on the right. The loop stops at the first result other than
    // None, so seven points must both be counted and end the game.
    for (int i = 0; i < 7 && result == BounceGame::Result::None; ++i) {
        g.ballX = BounceGame::kWidth - 4;
        g.ballY = 5;
        g.ballDx = 4;
        g.ballStep = 0;
        result = g.tick();
    }
    EXPECT_EQ(g.computerScore, 7);
    EXPECT_EQ(result, BounceGame::Result::ComputerWins);
}
