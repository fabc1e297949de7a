#include "platform/model_backend.h"

#include <atomic>

#include "model/model_types.h"

namespace Kit {

namespace {

std::mutex& CallMutex() {
  static std::mutex m;
  return m;
}
std::vector<ModelBackendCall>& Calls() {
  static std::vector<ModelBackendCall> calls;
  return calls;
}
void Record(const char* name, ObjectHandle handle) {
  std::lock_guard<std::mutex> lock(CallMutex());
  // Bounded so that a long-running program does not grow this without end.
  if (Calls().size() >= 65536) Calls().erase(Calls().begin(), Calls().begin() + 32768);
  Calls().push_back(ModelBackendCall{name, handle});
}

std::atomic<bool> shadersAvailable{true};
std::atomic<int> maxTextureSize{8192};

}  // namespace

int PrepareModelShaders() { return shadersAvailable ? 0 : -1; }

int SetupModelBaseDeviceBuffers(ObjectHandle baseHandle, int allLists, int background) {
  Record("SetupModelBaseDeviceBuffers", baseHandle);
  return 0;
}

void ReleaseModelBaseDeviceBuffers(ModelBase* base) {
  Record("ReleaseModelBaseDeviceBuffers", base ? base->handle : -1);
}

void ReleaseTriangleListDeviceData(BaseTriangleList* list) {
  if (list) list->deviceData = nullptr;
}

int SetupModelDeviceBuffers(Model* model) {
  Record("SetupModelDeviceBuffers", model ? model->handle : -1);
  return 0;
}

void ReleaseModelDeviceBuffers(Model* model) {
  Record("ReleaseModelDeviceBuffers", model ? model->handle : -1);
  if (model) model->deviceData = nullptr;
}

bool RendererOffersBatchDraw() { return true; }

void PrepareModelBatchData(ModelBase* base) { Record("PrepareModelBatchData", base ? base->handle : -1); }

void SetupModelPhysics(Model* model) { Record("SetupModelPhysics", model ? model->handle : -1); }
void ReleaseModelPhysics(Model* model) { Record("ReleaseModelPhysics", model ? model->handle : -1); }

void FlushBatchedVertices() {}
void FlushModelDrawBatch() {}

int GetMaxTextureSize() { return maxTextureSize; }

std::vector<ModelBackendCall> GetModelBackendCalls() {
  std::lock_guard<std::mutex> lock(CallMutex());
  return Calls();
}

void ClearModelBackendCalls() {
  std::lock_guard<std::mutex> lock(CallMutex());
  Calls().clear();
}

void SetModelShadersAvailable(bool available) { shadersAvailable = available; }
void SetMaxTextureSize(int pixels) { maxTextureSize = pixels; }

}  // namespace Kit
