// The complete list of asset files the game loads, with what each must be for the game to
// use it: a picture of a plausible size, a WAV effect, Ogg Vorbis music with or without a
// loop start, or a model with the materials, textures and animation the game reaches in it.
// The placeholder data set is made from this list.
#pragma once
#include <string>
#include <vector>

namespace Placeholder {

enum class AssetKind {
  Picture,      // PNG, or JPEG when the path ends in ".jpg"
  Effect,       // a short sound effect (WAV, or Ogg Vorbis when the path ends in ".ogg")
  Music,        // Ogg Vorbis music; loopStartMs >= 0 writes the loop comments
  Model,        // the binary model format
  Metasequoia,  // Metasequoia text model
  DirectX,      // DirectX .x text model
};

// What the game addresses inside a binary model.
enum class ModelShape {
  Plane,      // one flat square in the x-z plane from -0.5 to 0.5: material 0, texture 0
  Solid,      // a small solid: materials 0 to 4, textures 0 and 1, a looping animation set 0
  Character,  // the player and the boss bodies: a frame tree, materials 0 to 4, animation set 0
  Motion,     // a motion file: the character's frame tree with animation set 0 (attached by position)
};

struct Asset {
  std::string path;  // as the game passes it, e.g. "Vyk/img/system/logo.png"
  AssetKind kind = AssetKind::Picture;
  int width = 0, height = 0;  // pictures
  // Pictures drawn over the play (the aim sight, the floor grid, the screen's vignette and
  // damage flash): only the frame, on a clear ground, so that what is under them stays in
  // view.
  bool clearGround = false;
  // The name small in a corner rather than large across the middle: the pictures over the
  // play, and the skies that fill the view behind it.
  bool nameInCorner = false;
  // A plain black card, with no frame and no name: the backing that the talk window and the
  // combo display lay under their text.
  bool plainBlack = false;
  int loopStartMs = -1;       // music: where the loop restarts, -1 none
  ModelShape shape = ModelShape::Solid;
};

// Every asset path the game loads, each listed once, in a stable order (the folders of
// the boot set first).
const std::vector<Asset>& GameAssets();

// The player's motion files, by motion index 0 to 21.
std::string PlayerMotionPath(int index);

// Whose file a path is, by its folder: the heroine's, a boss's, an enemy's, or another's
// (the scenery, the props, the screens).
enum class Owner { Heroine, Boss, Enemy, Other };
Owner OwnerOf(const std::string& path);

}  // namespace Placeholder
