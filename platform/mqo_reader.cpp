// The kit's reader of Metasequoia text models.
#include "model/model.h"

namespace Kit {

ObjectHandle LoadMqoModelBase(const ModelReaderInput& input, bool background) { return -1; }

}  // namespace Kit
