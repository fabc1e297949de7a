/*
 * Makes the placeholder data set once per process and opens the kit in it as the game does.
 * DataSetFolder caches its answer, and the other functions build on it. OpenKitInDataSet changes
 * folder, sets the drivers and enables archives. CloseKitInDataSet must then get the folder that
 * Open stored. LoadPlaceholderEnemyModels needs the kit open.
 */
#include "tests/support/placeholder_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <cstdlib>

#include "archive/file_access.h"
#include "model/animation.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/system.h"
#include "state/asset_tables.h"
#include "tools/lib/placeholder_data.h"

namespace fs = std::filesystem;

namespace PlaceholderFixture {

std::string DataSetFolder() {
  // The static is initialised on the first call only, so a failure is cached too, as an empty
  // string that later calls do not retry.
  static const std::string folder = [] {
    // Made absolute before any change of working folder, so the path keeps pointing at the same
    // place.
    const fs::path dir = fs::absolute("placeholder_data_" + Placeholder::DataSetStamp());
    return Placeholder::EnsurePlaceholderData(dir.string()) ? dir.string() : std::string();
  }();
  return folder;
}

bool DataSetIsPacked() {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as not packed instead of throwing.
  return fs::exists(fs::path(DataSetFolder()) / "Vyk.dat", ec);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OpenKitInDataSet(std::string& previousFolder) {
  const std::string folder = DataSetFolder();
  if (folder.empty()) return false;
  previousFolder = fs::current_path().string();
  fs::current_path(folder);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  EnableArchives(1);
  SetArchiveFileExtension("dat");
  Kit::SetScreenMode(1280, 720, 32, 60);
  if (Kit::InitializeKit() == 0) return true;
  // On failure the archive setting and the folder are put back, so the caller sees the state from
  // before the call.
  CloseKitInDataSet(previousFolder);
  return false;
}

void CloseKitInDataSet(const std::string& previousFolder) {
  if (Kit::IsKitInitialized()) Kit::ShutdownKit();
  EnableArchives(0);
  fs::current_path(previousFolder);
}

bool LoadPlaceholderEnemyModels() {
  const Kit::ObjectHandle source = Kit::LoadModelFile("Vyk/3D_models/Enemies/Cube/Enemy_Cube_01.mv1");
  enemyTextures[0] = Kit::LoadImageFile("Vyk/3D_models/Enemies/Marbl.png");
  if (source == -1 || enemyTextures[0] == -1) return false;
  for (int k = 0; k < ENEMY_MODEL_COUNT; ++k) {
    // Every slot gets its own duplicate of the one source, and a failure returns at once, leaving
    // later slots unchanged.
    enemyModels[k] = Kit::DuplicateModel(source);
    if (enemyModels[k] == -1) return false;
    enemyAnimIndex[k] = Kit::AttachAnimation(enemyModels[k], 0, source, 0);
    enemyAnimLength[k] = Kit::GetAttachedAnimTotalTime(enemyModels[k], enemyAnimIndex[k]);
  }
  return true;
}

}  // namespace PlaceholderFixture
