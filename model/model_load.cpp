// From a model path to a drawable model handle: the file is read through the asset
// reader, offered to the chain of readers, and the ModelBase a reader built becomes the
// Model behind the handle. With background loading on, all of it runs on a loader thread.
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "model/model.h"
#include "platform/model_backend.h"
#include "platform/services.h"
#include "platform/system.h"

namespace Kit {

void InitImageCreateParams(ImageCreateParams& params) { params = ImageCreateParams{}; }

// Starts from value-initialised params and copies the global load options over them. A
// batchMatrixCount of 0 in the options becomes 54.
void InitModelLoadParams(ModelLoadParams& params) {
  const ModelLoadOptions& o = GlobalModelLoadOptions();
  params = ModelLoadParams{};
  InitImageCreateParams(params.imageParams);
  params.recalcNormals = o.recalcNormals;
  params.smoothingAngle = o.smoothingAngle;
  params.ignoreScale = o.ignoreScale;
  params.optimizePositions = o.optimizePositions;
  params.physicsMode = o.physicsMode;
  params.batchDraw = o.batchDraw;
  params.batchMatrixCount = o.batchMatrixCount != 0 ? o.batchMatrixCount : 54;
}

namespace {

// The absolute, normalised form of a path against the current directory. A path with a
// drive letter or a leading slash is already absolute.
std::u16string MakeFullPath(const std::u16string& path) {
  // A path whose second unit is a colon, such as C:a or C:\x, is returned unchanged, without
  // separator conversion or normalisation.
  bool drive = path.size() >= 2 && path[1] == u':';
  if (drive) return path;
  std::string utf8 = Utf16ToUtf8(path);
  // Backslashes become forward slashes before std::filesystem sees the path, so a\b and a/b
  // normalise alike.
  for (char& c : utf8)
    if (c == '\\') c = '/';
  std::error_code ec;
  std::filesystem::path p(utf8);
  if (!p.is_absolute()) {
    // If the current directory cannot be read, ec is set and cwd is empty, so p stays relative.
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    p = cwd / p;
  }
  // Trailing slashes are stripped after normalising, but a lone "/" is kept.
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return Utf8ToUtf16(normal);
}

// Flushes pending batched vertices and the model draw batch, then destroys the handle's record. It
// is used when a load fails after its handle was created.
void FailLoad(ObjectHandle handle) {
  FlushBatchedVertices();
  FlushModelDrawBatch();
  DestroyHandleRecord(handle);
}

}  // namespace

// Splits at the last \, / or :. For data\chara\a.b.x, folder is the full path of data\chara and
// name is a.b, since only the final extension is dropped. A path with no separator gets the
// current directory as its folder.
void SplitModelPath(const std::u16string& path, std::u16string& name, std::u16string& folder) {
  size_t sep = std::u16string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    char16_t c = path[i];
    // A high surrogate skips its partner unit, so the low half of a pair is never tested as a
    // separator.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size()) {
      ++i;  // surrogate pair
      continue;
    }
    if (c == u'\\' || c == u'/' || c == u':') sep = i;
  }
  std::u16string file;
  if (sep == std::u16string::npos) {
    folder = MakeFullPath(u".");
    file = path;
  } else {
    std::u16string dir;
    char16_t c = path[sep];
    // A drive colon stays in dir: C:a.x gives C: and C:\a.x gives C:\, so the folder is the drive
    // or its root rather than an empty string.
    if (c == u':' || (sep > 0 && path[sep - 1] == u':')) dir = path.substr(0, sep + 1);
    else dir = path.substr(0, sep);
    // Directories of 1024 units or more are cut to 1023 before resolving.
    if (dir.size() >= 1024) dir.resize(1023);
    // A leading separator, as in /a.x, leaves dir empty, and the folder is then empty too.
    folder = dir.empty() ? std::u16string() : MakeFullPath(dir);
    file = path.substr(sep + 1);
  }
  size_t dot = file.rfind(u'.');
  name = dot == std::u16string::npos ? file : file.substr(0, dot);
}

// The UTF-8 conversion can itself run out of memory. The line is then logged with an empty name
// instead of throwing.
void LogModelOutOfMemory(const char* step, const std::u16string& path) {
  std::string name;
  try {
    name = Utf16ToUtf8(path);
  } catch (const std::bad_alloc&) {
  }
  LogLine("%s : out of memory : %s", step, name.c_str());
}

// Calls one reader and turns an allocation failure inside it into a logged -1. The reader chain
// treats that negative result as no base.
ObjectHandle RunModelReader(ModelReaderFn read, const ModelReaderInput& input, bool background,
                            const char* errorTitle) {
  try {
    return read(input, background);
  } catch (const std::bad_alloc&) {
    LogModelOutOfMemory(errorTitle, input.path);
    return -1;
  }
}

namespace {

// The file through the reader chain into a base, and the base into the model. base receives
// the base's handle while it is not yet the model's.
int ReadAndMakeModel(const ModelLoadParams& params, ObjectHandle model, const std::u16string& path,
                     const std::u16string& folder, const std::u16string& name, bool background, ObjectHandle& base) {
  std::string full = Utf16ToUtf8(MakeFullPath(path));
  // Fails before touching the file when the model system is not started or the shaders cannot be
  // prepared.
  if (!IsModelSystemStarted() || PrepareModelShaders() != 0) return -1;
  std::vector<uint8_t> file;
  if (!ReadAssetFile(Utf16ToUtf8(path).c_str(), file)) {
    LogLine("Model File Open Error : %s", full.c_str());
    return -1;
  }
  // The size must fit an int32 with room for one extra byte. The zero appended below is not
  // counted in fileSize.
  if (file.size() > static_cast<size_t>(INT32_MAX) - 1) {
    LogLine("Model File Memory Alloc Error : %s", full.c_str());
    return -1;
  }
  int32_t size = static_cast<int32_t>(file.size());
  file.push_back(0);

  ModelReaderInput input;
  input.params = params;
  input.fileImage = file.data();
  input.fileSize = size;
  input.path = path;
  input.name = name;
  input.folder = folder;
  // Each reader is tried in order, and the first that returns a handle of 0 or more wins. If all
  // of them return a negative value, the load fails.
  static const ModelReaderFn chain[] = {ReadModelFile, LoadMqoModelBase, LoadXFileModelBase};
  for (ModelReaderFn reader : chain) {
    base = reader(input, background);
    if (base >= 0) break;
  }
  if (base < 0) return -1;
  SetupModelBaseDeviceBuffers(base, 1, background ? 1 : 0);
  // The file image is freed before MakeModelFromBase runs, so its memory is not held during model
  // creation.
  file.clear();
  file.shrink_to_fit();
  if (MakeModelFromBase(model, base, background) != 0) {
    LogLine("MakeModelFromBase Error : %s", full.c_str());
    DestroyHandleRecord(base);
    base = -1;
    return -1;
  }
  // Resetting base tells LoadModelFromFile's handler that the base now belongs to the model and
  // must not be destroyed.
  base = -1;
  return 0;
}

}  // namespace

int LoadModelFromFile(const ModelLoadParams& params, ObjectHandle model, const std::u16string& path,
                      const std::u16string& folder, const std::u16string& name, bool background) {
  // base lives outside the try so that an out-of-memory throw after a reader built a base can
  // still destroy it.
  ObjectHandle base = -1;
  try {
    return ReadAndMakeModel(params, model, path, folder, name, background, base);
  } catch (const std::bad_alloc&) {
    LogModelOutOfMemory("Model Load Error", path);
    if (base >= 0) DestroyHandleRecord(base);
    return -1;
  }
}

ObjectHandle LoadModelWithHandle(const ModelLoadParams& params, const std::u16string& path, bool background) {
  ObjectHandle handle = -1;
  try {
    std::u16string name, folder;
    SplitModelPath(path, name, folder);
    // The handle exists before loading starts, and failures from here on, including allocation
    // failures, end in FailLoad.
    handle = CreateModelHandle(background);
    if (handle < 0) return -1;
    if (background) {
      // The params are copied into a shared object and the strings are captured by value, so the
      // job does not use the caller's arguments after this returns.
      auto request = std::make_shared<ModelLoadParams>(params);
      SubmitLoadJob([request, handle, path, folder, name] {
        int result = LoadModelFromFile(*request, handle, path, folder, name, true);
        // The handle's async load is ended before FailLoad runs on failure. The caller already
        // holds the handle and is not told the result here.
        EndHandleAsyncLoad(handle);
        if (result != 0) FailLoad(handle);
      });
      return handle;
    }
    if (LoadModelFromFile(params, handle, path, folder, name, false) == 0) return handle;
  } catch (const std::bad_alloc&) {
    LogModelOutOfMemory("Model Load Error", path);
  }
  if (handle >= 0) FailLoad(handle);
  return -1;
}

// Takes a CP932 path, converts it to UTF-16, and loads it with the global options, in the
// background when background loading is on. A null path gives -1.
ObjectHandle LoadModelFile(const char* path) {
  if (!path) return -1;
  std::u16string wide;
  ModelLoadParams params;
  try {
    wide = Utf8ToUtf16(Cp932ToUtf8(path));
    InitModelLoadParams(params);
  } catch (const std::bad_alloc&) {
    LogLine("Model Load Error : out of memory : %s", path);
    return -1;
  }
  return LoadModelWithHandle(params, wide, IsBackgroundLoading());
}

}  // namespace Kit
