// Angles in the heroine's code: pi and its fractions.
#pragma once
#include "state/pi.h"
