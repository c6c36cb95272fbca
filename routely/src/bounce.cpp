/*
 * A bouncing-ball game against the computer, drawn into a pixel board. start resets the scores and
 * paddles and serves, playerKey sets the direction of the player's paddle, and each tick draws one
 * frame. A tick clears the board, moves and draws both paddles, lets the computer re-aim now and
 * then, moves the ball, and scores a point when the ball reaches an edge column that no paddle
 * colour covers. Hits are found by reading back the pixels drawn in the same tick, so the paddles
 * must be drawn before the ball is tested.
 */
#include "routely/bounce.h"

#include <algorithm>

namespace routely {

namespace {
constexpr std::uint32_t kBlack = 0xFF000000u;
} // namespace

BounceGame::BounceGame(unsigned seed) : rng_(seed ? seed : 1), board_(kWidth, kHeight, kBlack) {}

// Returns a value from 0 to n-1; for n of 0 or less it returns 0 without taking the modulo.
int BounceGame::random(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(rng_() % static_cast<unsigned>(n));
}

void BounceGame::start() {
    computerScore = playerScore = 0;
    for (Paddle* p : {&computer, &player}) {
        p->top = kHeight / 2 - 22;
        p->bottom = kHeight / 2 + 23;
        p->move = Move::Stop;
    }
    serve();
}

void BounceGame::serve() {
    ballX = kWidth / 2;
    // random(100) gives 0 to 99, so the serve starts between 50 rows above and 49 rows below the
    // middle.
    ballY = kHeight / 2 + random(100) - 50;
    ballDx = random(2) ? 4 : -4;
    ballDown = random(2) != 0;
    // A step of 0 sends the ball straight across until its first paddle hit or miss picks a new
    // step.
    ballStep = random(11);
}

void BounceGame::playerKey(char key) {
    if (key == '8') player.move = Move::Up;
    if (key == '2') player.move = Move::Down;
    if (key == '5') player.move = Move::Stop;
}

// The paddle moves 10 rows per tick. Reaching row 0 or passing the last row snaps it back inside
// the board, one row in from the top, and stops it.
void BounceGame::movePaddle(Paddle& p) {
    if (p.move == Move::Up) p.top -= 10, p.bottom -= 10;
    if (p.move == Move::Down) p.top += 10, p.bottom += 10;
    if (p.top <= 0) {
        p.top = 1;
        p.bottom = 1 + kPaddle;
        p.move = Move::Stop;
    } else if (p.bottom > kHeight - 1) {
        p.top = kHeight - 1 - kPaddle;
        p.bottom = kHeight - 1;
        p.move = Move::Stop;
    }
}

// A paddle is two columns wide, so it covers the board's edge column that
// the ball tests.
void BounceGame::drawPaddle(const Paddle& p, int x0, std::uint32_t colour) {
    for (int y = std::max(p.top, 0); y <= std::min(p.bottom, kHeight - 1); ++y)
        for (int x = x0; x < x0 + 2; ++x)
            board_.at(x, y) = colour;
}

void BounceGame::drawBall() {
    // Paints a disc of radius 2 (dx²+dy² ≤ 4), skipping pixels off the board because the ball can
    // overshoot an edge.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = ballX + dx, y = ballY + dy;
            if (dx * dx + dy * dy <= 4 && x >= 0 && y >= 0 && x < kWidth && y < kHeight)
                board_.at(x, y) = 0xFFFFFFFFu;
        }
}

BounceGame::Result BounceGame::tick() {
    std::fill(board_.pixels.begin(), board_.pixels.end(), kBlack);
    movePaddle(computer);
    movePaddle(player);
    drawPaddle(computer, 0, common::makeRgb(0, 255, 255));
    drawPaddle(player, kWidth - 2, common::makeRgb(255, 255, 0));

    // Re-aims with a chance of 1 in intelligence, e.g. 1 in 4 ticks. A value of 0 or less makes
    // random return 0, so it re-aims every tick.
    if (random(intelligence) == 0) {
        const int middle = (computer.top + computer.bottom) / 2;
        if (ballY > middle)
            computer.move = computer.bottom >= kHeight - 1 ? Move::Stop : Move::Down;
        else if (ballY < middle)
            computer.move = Move::Up;
        else
            computer.move = Move::Stop;
    }

    ballX += ballDx;
    ballY += ballDown ? ballStep : -ballStep;
    // Direction flips after the move, so the ball can sit past the edge for one tick.
    if (ballY <= 0) ballDown = true;
    if (ballY >= kHeight - 1) ballDown = false;

    const bool atLeft = ballX<2, atRight = ballX> kWidth - 1 - 2;
    if (atLeft || atRight) {
        const int column = atLeft ? 0 : kWidth - 1;
        // ballY is clamped because it may lie outside the board after that overshoot.
        const int row = std::clamp(ballY, 0, kHeight - 1);
        // The ball is not drawn yet, so the only non-black pixels in an edge column are paddle
        // pixels.
        if (board_.at(column, row) != kBlack) {
            ballDx = atLeft ? 4 : -4;
        } else {
            if (atLeft)
                ++playerScore;
            else
                ++computerScore;
            serve();
        }
        // After a hit or a serve the vertical step is 1 to 10, so the ball never flies flat again.
        ballStep = random(11) + 1;
    }
    drawBall();
    if (computerScore >= kWinningScore) return Result::ComputerWins;
    if (playerScore >= kWinningScore) return Result::PlayerWins;
    return Result::None;
}

} // namespace routely
