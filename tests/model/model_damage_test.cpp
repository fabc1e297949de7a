// Damaged model files give -1 and one log line, never a crash, and leave no handle behind.
#include <random>

#include "model/model_reader.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

Description Sample() {
  Description d = MakeSkinnedModel(8, 3, 2, 4);
  d.textures.push_back(TextureFile("missing.png"));
  d.materials[0].diffuseTextures = {0};
  return d;
}

TEST_F(ModelTest, FileWithoutMagicIsSilentlyDeclined) {
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'M', 'V'},
                                     std::vector<uint8_t>{'M', 'V', '1', '2', 0, 0, 0, 0, 9, 0, 0, 0, 0}}) {
    Kit::ObjectHandle h = Kit::LoadModelFile(Write("x.mv1", bytes).c_str());
    EXPECT_EQ(h, -1);
  }
  EXPECT_EQ(Log().find("Model Load Error"), std::string::npos) << Log();
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

TEST_F(ModelTest, MissingFileIsLogged) {
  EXPECT_EQ(Kit::LoadModelFile((dir_ / "none.mv1").string().c_str()), -1);
  EXPECT_NE(Log().find("Model File Open Error : "), std::string::npos);
  EXPECT_EQ(Kit::CountModelHandles(), 0);
}

TEST_F(ModelTest, EveryTruncationFailsCleanly) {
  std::vector<uint8_t> file = WriteModelFile(Sample());
  for (size_t n = 4; n < file.size(); n += std::max<size_t>(1, file.size() / 97)) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + n);
    EXPECT_EQ(Kit::LoadModelFile(Write("cut.mv1", cut).c_str()), -1) << n;
  }
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

// Damage one field of the decoded image; the reader must refuse the file with a message.
struct Damage {
  const char* name;
  void (*apply)(std::vector<uint8_t>& image);
};

uint32_t FirstFrame(const std::vector<uint8_t>& i) { return ReadU32(i, HEADER_FIRST_FRAME); }
uint32_t FirstMesh(const std::vector<uint8_t>& i) { return ReadU32(i, HEADER_FIRST_MESH); }
uint32_t FirstList(const std::vector<uint8_t>& i) { return ReadU32(i, HEADER_FIRST_LIST); }
uint32_t FirstAnimSet(const std::vector<uint8_t>& i) { return ReadU32(i, HEADER_FIRST_ANIM_SET); }

class DamagedImage : public ModelTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedImage, IsRefusedWithALogLine) {
  std::vector<uint8_t> image = WriteModelImage(Sample());
  GetParam().apply(image);
  Kit::ObjectHandle h = Kit::LoadModelFile(Write("bad.mv1", PackModelImage(image)).c_str());
  EXPECT_EQ(h, -1);
  EXPECT_NE(Log().find("Model Load Error"), std::string::npos);
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedImage,
    ::testing::Values(
        Damage{"hugeFrameCount", [](auto& i) { PatchU32(i, HEADER_FRAME_COUNT, 0x7FFFFFFF); }},
        Damage{"negativeMeshCount", [](auto& i) { PatchU32(i, HEADER_MESH_COUNT, 0xFFFFFFFF); }},
        Damage{"frameChainOutside", [](auto& i) { PatchU32(i, HEADER_FIRST_FRAME, 0xFFFFFF00); }},
        Damage{"frameNameOutsideTable", [](auto& i) { PatchU32(i, FirstFrame(i) + 0x08, 0x00FFFFFF); }},
        Damage{"parentAfterChild", [](auto& i) { PatchU32(i, FirstFrame(i) + 0x38, FirstFrame(i) + 0x100); }},
        Damage{"frameMeshRunTooLong", [](auto& i) { PatchU32(i, FirstFrame(i) + 0x94, 50); }},
        Damage{"positionsBeyondHeaderTotal", [](auto& i) { PatchU32(i, HEADER_POSITION_BYTES, 8); }},
        Damage{"positionDataOutside", [](auto& i) { PatchU32(i, FirstFrame(i) + 0xC4, 0xFFFFFFF0); }},
        Damage{"dirtyWordOutside", [](auto& i) { PatchU32(i, FirstFrame(i) + 0x10, 4000); }},
        Damage{"fillWordsOutside", [](auto& i) { PatchU32(i, FirstFrame(i) + 0x1C, 1000); }},
        Damage{"meshVertexCountHuge", [](auto& i) { PatchU32(i, FirstMesh(i) + 0x40, 0x10000000); }},
        Damage{"meshVertexNamesNoPosition",
               [](auto& i) { uint32_t data = ReadU32(i, FirstMesh(i) + 0x48); PatchU32(i, data, 999); }},
        Damage{"meshWithoutMaterial", [](auto& i) { PatchU32(i, FirstMesh(i) + 0x10, 0); }},
        Damage{"listMapBeyondMesh",
               [](auto& i) { uint32_t data = ReadU32(i, FirstList(i) + 0x18);
                             uint16_t bones; std::memcpy(&bones, &i[data], 2);
                             PatchU32(i, data + 2 + 2 * bones, 5000); }},
        Damage{"listVertexTypeUnknown", [](auto& i) { i[FirstList(i) + 0x10] = 9; }},
        Damage{"listIndexCountBeyondTotal", [](auto& i) { i[FirstList(i) + 0x17] = 0xFF; }},
        Damage{"keyCountHuge",
               [](auto& i) { uint32_t ks = ReadU32(i, 0xC8); uint32_t data = ReadU32(i, ks + 4);
                             PatchU32(i, data, 0x7FFFFFF0); }},
        Damage{"keyDataBeyondHeaderTotal", [](auto& i) { PatchU32(i, HEADER_KEY_BYTES, 4); }},
        Damage{"trackFrameOutside", [](auto& i) { PatchU32(i, ReadU32(i, 0xD4) + 0x08, 77); }},
        // A set's track run and the tracks that name the set must agree.
        Damage{"animSetWithoutTheTracksNamingIt", [](auto& i) { PatchU32(i, FirstAnimSet(i) + 0x14, 0); }},
        Damage{"animSetRunHoldsAnotherSetsTracks",
               [](auto& i) { PatchU32(i, FirstAnimSet(i) + 0x14, ReadU32(i, HEADER_TRACK_COUNT)); }},
        Damage{"trackKeySetsMisaligned", [](auto& i) { PatchU32(i, ReadU32(i, 0xD4) + 0x18, ReadU32(i, 0xC8) + 3); }},
        Damage{"stringTableOutside", [](auto& i) { PatchU32(i, HEADER_STRING_SIZE, 0x7FFFFFFF); }},
        Damage{"usesTableNamesNoBone", [](auto& i) { PatchU32(i, ReadU32(i, 0x38), 12); }},
        Damage{"boneUsersOutside", [](auto& i) { PatchU32(i, ReadU32(i, 0x60) + 0x44, 1000); }},
        Damage{"matrixKeysCompressed",
               [](auto& i) { uint32_t ks = ReadU32(i, 0xC8); i[ks] = 2; i[ks + 3] |= 0x01; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A list whose vertex type is none the format knows, as the writer's own description gives it
// (stored as 0xFFFF): the writer sizes it as a free-count list and the reader refuses it.
TEST_F(ModelTest, ListOfANegativeVertexTypeIsWrittenAndRefused) {
  Description d = Sample();
  d.meshes[0].lists[0].vertexType = -1;
  Kit::ObjectHandle h = Kit::LoadModelFile(Write("type.mv1", WriteModelFile(d)).c_str());
  EXPECT_EQ(h, -1);
  EXPECT_NE(Log().find("unknown triangle list vertex type"), std::string::npos) << Log();
  EXPECT_EQ(Kit::CountModelHandles(), 0);
}

TEST_F(ModelTest, RandomDamageNeverCrashes) {
  // Byte flips across the decoded image; whatever the reader decides, it must not touch
  // memory outside what it owns (the sanitizers watch) and must leave no stray handle.
  std::vector<uint8_t> original = WriteModelImage(Sample());
  std::mt19937 rng(7);
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> image = original;
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k) image[4 + rng() % (image.size() - 4)] ^= static_cast<uint8_t>(1u << (rng() % 8));
    Kit::ObjectHandle h = Kit::LoadModelFile(Write("r.mv1", PackModelImage(image)).c_str());
    if (h >= 0) {
      ++loaded;
      Kit::ObjectHandle copy = Kit::DuplicateModel(h);
      Kit::ReleaseModel(h);
      Kit::ReleaseModel(copy);
    }
  }
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
  EXPECT_GT(loaded, 0) << "some flips land in bytes the reader does not check";
}

TEST_F(ModelTest, OversizedAreaClaimsAreRefusedBeforeAllocating) {
  std::vector<uint8_t> image = WriteModelImage(Sample());
  PatchU32(image, 0x84, 0x7FFFFFFF);  // 64-byte renderer vertices: 128 GiB
  EXPECT_EQ(Kit::LoadModelFile(Write("big.mv1", PackModelImage(image)).c_str()), -1);
  EXPECT_NE(Log().find("beyond what the file can hold"), std::string::npos);
}

// Every instance copies the shaped meshes' vertices into rooms whose sizes the shape block
// gives. Sizes beyond what the file can hold are refused at load, before any instance asks
// for them.
TEST_F(ModelTest, OversizedShapeInstanceRoomsAreRefusedBeforeAllocating) {
  Description d = MakeTwoFrameQuads();
  AddShape(d, 1, 1, 2);
  const std::vector<uint8_t> sound = WriteModelImage(d);
  const uint32_t block = ReadU32(sound, HEADER_SHAPE_BLOCK);
  ASSERT_NE(block, 0u);
  for (size_t field : {0x28, 0x30, 0x34, 0x38, 0x3C}) {
    SCOPED_TRACE(field);
    std::vector<uint8_t> image = sound;
    PatchU32(image, block + field, 0x7FFFFFFF);
    std::string path = Write("shaped.mv1", PackModelImage(image));
    AllocationFaults::Cap cap(256u << 20);
    EXPECT_EQ(Kit::LoadModelFile(path.c_str()), -1);
    EXPECT_EQ(cap.Refused(), 0u) << "asked for " << cap.Largest() << " bytes";
  }
  EXPECT_NE(Log().find("beyond what the file can hold"), std::string::npos);
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

// Whichever allocation of loading, instancing or attaching an animation fails, the call
// gives -1 (or gets by without it) and leaves nothing behind; the program goes on.
TEST_F(ModelTest, AnAllocationFailureAnywhereGivesMinusOne) {
  Description d = Sample();
  AddShape(d, 0, 0, 1);
  ExpectAllocationFailuresHandled(WriteModel("whole.mv1", d), 1);
}

}  // namespace
