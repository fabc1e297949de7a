// The kit's reader of DirectX .x models.
#include "model/model.h"

namespace Kit {

ObjectHandle LoadXFileModelBase(const ModelReaderInput& input, bool background) { return -1; }

}  // namespace Kit
