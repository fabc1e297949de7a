// Enemy drawing: pose, fade-in, looping animation and the red glow of units that hurt on
// contact, on the one shared instance of each model kind.
#include "enemies/enemy_drawing.h"

#include "action/effects.h"
#include "enemies/enemy_motion.h"
#include "model/animation.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "services/game_kit.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"

using namespace EnemyMotion;

namespace {

constexpr int32_t ENEMY_MATERIALS_GLOWING = 5;  // materials 0..4 glow red on contact damage
constexpr int32_t MARBLE_TEXTURE_KINDS = 5;     // model kinds below this wear the marble texture

// Animation step per drawn frame by model kind.
float AnimationStep(int32_t modelKind) {
  if (modelKind == 8) return 0.99f;
  if (modelKind == 10) return 0.25f;
  return 1.0f;
}

void DrawUnit(int32_t modelKind, EnemyUnit& unit) {
  const ObjectHandle m = enemyModels[modelKind];
  Vector3 p = unit.pos;
  if (unit.knockbackKind >= 1) {
    // A struck unit shakes while its knockback lasts (drawing only).
    p.x += Rand(50) - 25;
    p.y += Rand(50) - 25;
    p.z += Rand(50) - 25;
  }
  if (modelKind < MARBLE_TEXTURE_KINDS) GameKit::SetModelTextureImage(m, 0, enemyTextures[0], 0);
  GameKit::SetMaterialEmissiveColor(m, 0, Kit::MakeFloatColor(1, 1, 1, 1));
  GameKit::SetModelPosition(m, p);
  const float scale = 50 * unit.size;
  GameKit::SetModelScale(m, Vector3{scale, scale, scale});
  GameKit::SetModelRotationXYZ(m, Vector3{unit.pitch, float(unit.yaw + HALF_PI), 0});
  GameKit::SetMaterialBlendMode(m, 0, Kit::BLEND_ALPHA);
  // Fades in during the entry.
  GameKit::SetModelOpacity(m, unit.state == 1 ? 0.5f + unit.age * 0.5f / 100 : 1.0f);

  // A kind whose animation has no length (missing or failed to attach) stays at time 0.
  const float length = enemyAnimLength[modelKind];
  if (!(length > 0) || unit.animTime >= length) unit.animTime = 0;
  Kit::SetAttachedAnimTime(m, enemyAnimIndex[modelKind], unit.animTime);
  unit.animTime += AnimationStep(modelKind);

  if (unit.contactDamage == 1) {
    // Glows red while touching it hurts; the setting stays on the shared instance for the
    // units drawn after it.
    GameKit::SetModelTextureImage(m, 0, enemyTextures[0], 1);
    for (int i = 0; i < ENEMY_MATERIALS_GLOWING; ++i) {
      GameKit::SetMaterialEmissiveColor(m, i, Kit::MakeFloatColor(1, 0, 0, 1));
    }
  }
  GameKit::DrawModel(m);
}

}  // namespace

void DrawEnemies() {
  DrawGroundRings();
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    if (group.modelKind < 0 || group.modelKind >= ENEMY_MODEL_COUNT) continue;
    for (EnemyUnit& unit : group.units) {
      if (unit.state >= 1 && unit.dying == 0) DrawUnit(group.modelKind, unit);
    }
  }
}
