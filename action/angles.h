// Angles as the game's own code writes them, from pi = 3.1415926353, in double.
#pragma once
#include "state/shared_types.h"

constexpr double PI_D = GAME_PI_D;
constexpr double TWO_PI_D = 6.2831852706;
constexpr double HALF_PI_D = 1.57079631765;
constexpr double QUARTER_PI_D = 0.785398158825;
constexpr double THREE_QUARTER_PI_D = 2.356194476475;
