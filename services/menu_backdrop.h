// The blurred snapshot of the frame a menu opened on, drawn behind the menu and darkening
// frame by frame; released when the menu ends.
#pragma once
#include "services/kit_adapter.h"

class MenuBackdrop {
 public:
  MenuBackdrop() {
    image_ = ShellKit::CreateBlankImage(1280, 720);
    ShellKit::CopyScreenToImage(0, 0, 1280, 720, image_);
    ShellKit::FilterImage(image_, 1, 16, 1400);
  }
  ~MenuBackdrop() {
    if (image_ != -1) ShellKit::ReleaseHandle(image_);
  }
  MenuBackdrop(const MenuBackdrop&) = delete;
  MenuBackdrop& operator=(const MenuBackdrop&) = delete;
  // Alpha-blended at the current strength, which falls by 8 a draw until it reaches 127.
  void Draw() {
    ShellKit::SetBlendMode(1, strength_);
    ShellKit::DrawImage(0, 0, image_, 0);
    if (strength_ > 128) strength_ -= 8;
  }

 private:
  ObjectHandle image_ = -1;
  int strength_ = 255;
};
