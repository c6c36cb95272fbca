// "RouteBounce!": the hidden paddle game, played on a pixel board. The
// computer's paddle is on the left edge, the player's on the right; the
// first side to reach seven points wins.
#pragma once
#include "common/bmp.h"

#include <random>

namespace routely {

class BounceGame {
  public:
    static constexpr int kWidth = 320, kHeight = 240; // the board's own scale
    static constexpr int kPaddle = 45, kWinningScore = 7;
    enum class Move { Stop, Up, Down };
    enum class Result { None, ComputerWins, PlayerWins };
    struct Paddle {
        int top = 0, bottom = 0;
        Move move = Move::Stop;
    };

    explicit BounceGame(unsigned seed);

    // "Computer Intelligence": the computer steers toward the ball with a
    // chance of 1 in this value (1 ... 30).
    int intelligence = 3;

    // Scores to 0, both paddles centred and stopped, and a serve.
    void start();
    // Puts the ball in the centre, moving left or right and up or down.
    void serve();
    // The player's keys: '8' up, '2' down, '5' stop. Other keys are ignored.
    void playerKey(char key);
    // One step of the game; tells when a side has won.
    Result tick();

    const common::Image32& board() const { return board_; }
    int computerScore = 0, playerScore = 0;
    Paddle computer, player;
    int ballX = 0, ballY = 0;
    int ballDx = 4;   // +4 right, -4 left
    int ballStep = 0; // vertical step
    bool ballDown = false;

  private:
    int random(int n); // a whole number 0 ... n - 1
    void movePaddle(Paddle& p);
    void drawPaddle(const Paddle& p, int x0, std::uint32_t colour);
    void drawBall();
    std::minstd_rand rng_;
    common::Image32 board_;
};

} // namespace routely
