// The kit's 3D scene side: camera, lights, fog, depth switches, primitives.
#pragma once

namespace Kit {}  // namespace Kit
