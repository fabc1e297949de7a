// pi and its fractions as the game's own code takes them, from pi = 3.1415926353: the float
// for float arithmetic, the doubles where angles are computed in double (a float pi changes
// the last bits of those angles).
#pragma once

constexpr float GAME_PI = 3.1415926353f;
constexpr double GAME_PI_D = 3.1415926353;
constexpr double PI_D = GAME_PI_D;
constexpr double TWO_PI_D = 6.2831852706;
constexpr double HALF_PI_D = 1.57079631765;
constexpr double QUARTER_PI_D = 0.785398158825;
constexpr double THREE_QUARTER_PI_D = 2.356194476475;

// A right angle stored as a float (half pi rounded to float).
constexpr float HALF_PI_F = 1.5707964f;

static_assert(TWO_PI_D == 2 * GAME_PI_D && HALF_PI_D == GAME_PI_D / 2 && QUARTER_PI_D == GAME_PI_D / 4);
static_assert(HALF_PI_F == static_cast<float>(HALF_PI_D));
