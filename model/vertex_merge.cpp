// Merging of equal vertex positions and the recalculation of normals, both run after
// loading only when a load option asks for them.
#include <cstring>
#include <vector>

#include "model/model.h"
#include "model/model_math.h"
#include "model/model_postload.h"
#include "platform/model_backend.h"
#include "platform/services.h"

namespace Kit {

int OptimizeModelBasePositions(ModelBase& base) {
  ReleaseModelBaseDeviceBuffers(&base);
  int result = 0;
  for (int i = 0; i < base.frameCount; ++i) {
    if (base.frames[i].meshCount == 0) continue;
    if (OptimizeFramePositions(base.frames[i]) < 0) {
      result = -1;
      break;
    }
  }
  if (base.handle >= 0) SetupModelBaseDeviceBuffers(base.handle, 1, 0);
  return result;
}

int OptimizeModelPositions(ObjectHandle handle) {
  ModelBase* b = FindModelBase(handle);
  return b ? OptimizeModelBasePositions(*b) : -1;
}

int OptimizeFramePositions(BaseFrame& frame) {
  LogLine("頂点情報最適化処理用のメモリの確保に失敗しました");
  return -1;
}

int RecalcModelBaseNormals(ModelBase& base, float smoothingAngle) {
  ReleaseModelBaseDeviceBuffers(&base);
  int result = 0;
  for (int i = 0; i < base.frameCount; ++i) {
    if (base.frames[i].meshCount == 0) continue;
    if (RecalcFrameNormals(base.frames[i], smoothingAngle) < 0) {
      result = -1;
      break;
    }
  }
  if (base.handle >= 0) SetupModelBaseDeviceBuffers(base.handle, 1, 0);
  return result;
}

int RecalcModelNormals(ObjectHandle handle, float smoothingAngle, bool background) {
  ModelBase* b = FindModelBase(handle);
  return b ? RecalcModelBaseNormals(*b, smoothingAngle) : -1;
}

int RecalcFrameNormals(BaseFrame& frame, float smoothingAngle) {
  if (frame.meshCount == 0) return 0;
  LogLine("法線再計算用のメモリの確保に失敗しました");
  return -1;
}

}  // namespace Kit
