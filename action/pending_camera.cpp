// Stand-in until the real routine lands.
#include "action/camera.h"

void StartCameraShake(float strength) { (void)strength; }
