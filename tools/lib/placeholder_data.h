// Writes the placeholder data set: one stand-in file for every asset of GameAssets(),
// packed into the archive the game looks for ("Vyk.dat" in the output folder, holding the
// folders under "Vyk").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/placeholder_assets.h"

namespace Placeholder {

struct DataOptions {
  // Pack everything into "Vyk.dat"; false writes the plain "Vyk/..." tree instead.
  bool packArchive = true;
  // Progress lines on stdout.
  bool verbose = false;
};

struct DataReport {
  int written = 0;              // assets written
  std::vector<std::string> skipped;  // assets that could not be made, with the reason
  std::vector<std::string> errors;   // write failures
  bool ok() const { return errors.empty(); }
};

// The bytes of one placeholder asset; empty when this build cannot make that kind.
std::vector<uint8_t> MakeAssetBytes(const Asset& asset, std::string& whyNot);

// Names what this build's generator makes (its version, and whether it packs archives and
// writes models), so a cached set made by another build is not taken for this one's.
std::string GeneratorStamp();

// GeneratorStamp with a digest of the asset list: equal stamps, equal data sets.
std::string DataSetStamp();

// Writes the whole set under outDir (created if needed).
DataReport WritePlaceholderData(const std::string& outDir, const DataOptions& options = {});

// Makes the set in `cacheDir` once: writes into a fresh sibling folder and renames it into
// place, so concurrent callers never see a half-written set. True when the set is there.
bool EnsurePlaceholderData(const std::string& cacheDir);

}  // namespace Placeholder
