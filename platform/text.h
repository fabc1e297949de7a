// The kit's text side: one default font, printf-style drawing and measuring.
#pragma once

namespace Kit {}  // namespace Kit
