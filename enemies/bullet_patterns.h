// Bullet patterns: the per-frame step of a bullet group by its pattern number. Arms the
// volley in the group's first frame, releases waiting bullets on the pattern's schedule and
// keeps the flying bullets' bookkeeping, special motion and trails.
#pragma once

// Patterns 1..22 (17 has no step: a group of it arms nothing). Unknown numbers do nothing.
void UpdateBulletPattern(int group);
