// The kit's sound side: effects, music, 3D sound, PCM buffers.
#pragma once

namespace Kit {}  // namespace Kit
