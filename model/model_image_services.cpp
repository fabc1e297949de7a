// The kit's own image services for model textures.
#include "model/model_texture.h"

namespace Kit {

const ModelImageServices* DefaultModelImageServices() { return nullptr; }

}  // namespace Kit
