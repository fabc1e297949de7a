// Model instances: make, duplicate, release, and the life of the shared ModelBase.
#include "model/model_postload.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

class InstanceTest : public ModelTest {
 protected:
  // Uses EXPECT rather than ASSERT, so a failed load logs and still returns the negative handle to
  // the caller.
  Kit::ObjectHandle Load(const Description& d) {
    Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
    EXPECT_GE(h, 0) << Log();
    return h;
  }
};

TEST_F(InstanceTest, BaseLivesUntilItsLastModelIsReleased) {
  // Two duplicates bring instanceCount and useCount to 3; the newest instance is the last
  // duplicate and the oldest is the source.
  Kit::ObjectHandle source = Load(MakeTwoFrameQuads());
  Kit::ObjectHandle a = Kit::DuplicateModel(source);
  Kit::ObjectHandle b = Kit::DuplicateModel(source);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  Kit::ModelBase* base = BaseOf(source);
  EXPECT_EQ(BaseOf(a), base);
  EXPECT_EQ(base->instanceCount, 3);
  EXPECT_EQ(base->useCount, 3);
  EXPECT_EQ(base->newestInstance, Kit::FindModel(b));
  EXPECT_EQ(base->oldestInstance, Kit::FindModel(source));

  EXPECT_EQ(Kit::ReleaseModel(source), 0);
  EXPECT_EQ(Kit::FindModel(source), nullptr);
  ASSERT_EQ(Kit::CountModelBaseHandles(), 1);
  EXPECT_EQ(BaseOf(a), base);
  // Releasing the oldest instance moves the oldest link to the next one, a, and the base survives
  // while a and b hold it.
  EXPECT_EQ(base->oldestInstance, Kit::FindModel(a));
  EXPECT_EQ(base->frames[1].translation.x, 10.0f) << "the copies still read the base";
  EXPECT_EQ(Kit::ReleaseModel(a), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 1);
  EXPECT_EQ(Kit::ReleaseModel(b), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
  EXPECT_EQ(Kit::ReleaseModel(b), -1) << "a released handle is stale";
}

// The drawing thread remembers the models it looked up: a handle released and its slot
// taken by a new model must find nothing, and the new handle its own model.
TEST_F(InstanceTest, AReleasedHandleFindsNothingOnceItsSlotIsTakenAgain) {
  // keeper holds the base, so first and second come from the same base and second can reuse
  // first's handle slot.
  Kit::ObjectHandle keeper = Load(MakeTwoFrameQuads());
  Kit::ObjectHandle first = Kit::DuplicateModel(keeper);
  ASSERT_GE(first, 0);
  Kit::Model* found = Kit::FindModel(first);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Kit::FindModel(first), found) << "found again";
  ASSERT_EQ(Kit::ReleaseModel(first), 0);
  EXPECT_EQ(Kit::FindModel(first), nullptr);
  Kit::ObjectHandle second = Kit::DuplicateModel(keeper);
  ASSERT_GE(second, 0);
  // Reusing a slot must not revive the old handle: FindModel tells the two handles apart even
  // though they share a slot.
  EXPECT_EQ(Kit::HandleSlotOf(second), Kit::HandleSlotOf(first)) << "the freed slot is taken again";
  EXPECT_EQ(Kit::FindModel(first), nullptr);
  ASSERT_NE(Kit::FindModel(second), nullptr);
  EXPECT_EQ(Kit::FindModel(second)->handle, second);
  Kit::ReleaseModel(second);
  Kit::ReleaseModel(keeper);
}

TEST_F(InstanceTest, ReleasingAllBasesLeavesBasesThatModelsStillUse) {
  Kit::ObjectHandle m = Load(MakeTwoFrameQuads());
  Kit::ObjectHandle copy = Kit::DuplicateModel(m);
  // Bases still used by models survive this call; each is freed only when its last model is
  // released.
  Kit::ReleaseAllModelBases();
  ASSERT_NE(BaseOf(m), nullptr);
  EXPECT_EQ(BaseOf(m)->frameCount, 2);
  Kit::ReleaseModel(m);
  ASSERT_NE(BaseOf(copy), nullptr);
  EXPECT_EQ(BaseOf(copy)->meshCount, 2);
  Kit::ReleaseModel(copy);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

TEST_F(InstanceTest, ReleaseAllModelsFreesTheBasesOnlyModelsHeld) {
  // The first handle is dropped on purpose. ReleaseAllModels must still free it along with the
  // other model and its duplicate, and with them both bases.
  Load(MakeTwoFrameQuads());
  Kit::ObjectHandle other = Load(MakeSkinnedModel(4, 2, 1, 2));
  Kit::DuplicateModel(other);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 2);
  Kit::ReleaseAllModels();
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

TEST_F(InstanceTest, DuplicateStartsFromTheBaseDefaults) {
  Kit::ObjectHandle source = Load(MakeTwoFrameQuads());
  Kit::Model* s = Kit::FindModel(source);
  s->position = Kit::Vector3D{5, 6, 7};
  s->scale = Kit::Vector3{2, 2, 2};
  s->appearance.opacity = 0.5f;
  s->appearance.visible = 0;
  s->materials[0].blendMode = 3;
  // Changes made to the source instance do not carry over: the duplicate starts from the base
  // defaults, and its frame 1 world matrix carries the base translation x of 10.
  Kit::Model* c = Kit::FindModel(Kit::DuplicateModel(source));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->position.x, 0.0);
  EXPECT_EQ(c->rotation.y, 0.0f);
  EXPECT_EQ(c->scale.x, 1.0f);
  EXPECT_EQ(c->appearance.opacity, 1.0f);
  EXPECT_EQ(c->appearance.visible, 1);
  EXPECT_EQ(c->attachCount, 0);
  EXPECT_EQ(c->materials[0].blendMode, 1);
  EXPECT_EQ(c->materials[0].blendParam, 255);
  EXPECT_EQ(c->textures[0].filterMode, 1);
  EXPECT_EQ(c->frames[1].worldMatrix.m[0][3], 10.0f);
}

TEST_F(InstanceTest, ChildrenAreListedInFrameOrder) {
  Description d;
  for (int i = 0; i < 5; ++i) {
    Frame f;
    f.name = "f" + std::to_string(i);
    // Frames 0 and 4 are top-level and frames 1..3 are children of frame 0, so the children and
    // the top-frame list both follow frame order.
    f.parent = i == 0 ? -1 : (i == 4 ? -1 : 0);
    d.frames.push_back(f);
  }
  Kit::Model* m = Kit::FindModel(Load(d));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->topFrameCount, 2);
  EXPECT_EQ(m->topFrames[0], &m->frames[0]);
  EXPECT_EQ(m->topFrames[1], &m->frames[4]);
  EXPECT_EQ(m->frames[4].childIndex, 1);
  ASSERT_EQ(m->frames[0].childCount, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(m->frames[0].children[k], &m->frames[1 + k]);
    EXPECT_EQ(m->frames[1 + k].childIndex, k);
    EXPECT_EQ(m->frames[1 + k].parent, &m->frames[0]);
  }
  EXPECT_EQ(m->frames[1].nextSibling, &m->frames[2]);
  EXPECT_EQ(m->frames[3].prevSibling, &m->frames[2]);
}

TEST_F(InstanceTest, NewInstanceStartsDirtyAndWithDefaultMatrices) {
  Kit::Model* m = Kit::FindModel(Load(MakeTwoFrameQuads()));
  ASSERT_NE(m, nullptr);
  // Everything was marked at creation; the default pose was then computed.
  EXPECT_EQ(m->appearanceDirtyBits[0], 0xFFFFFFFFu);
  EXPECT_EQ(m->matricesValid, 1);
  EXPECT_EQ(m->matrixDirtyBits[0], 0u);
  // Each instance frame's live word points into the instance's own dirty array, at the word where
  // the base frame's matrix range starts.
  EXPECT_EQ(m->frames[1].matrixBits.liveWord, m->matrixDirtyBits + m->base->frames[1].matrixRange.word);
  EXPECT_EQ(m->meshes[1].material, &m->materials[0]);
  EXPECT_EQ(m->meshes[1].frame, &m->frames[1]);
  EXPECT_EQ(m->frames[1].meshes, &m->meshes[1]);
  EXPECT_EQ(m->meshes[0].appearance.visible, 1);
  EXPECT_EQ(m->frames[0].uvMatrixSet, 0);
  EXPECT_EQ(m->frames[0].uvMatrix.m[3][3], 1.0f);
}

TEST_F(InstanceTest, SkinnedModelBindsBonesAndBoundsFollowThem) {
  Description d = MakeSkinnedModel(6, 3, 1, 2);
  // Move bone 2's frame: its offset (the inverse bind translation) keeps the skin in place.
  Kit::Model* m = Kit::FindModel(Load(d));
  ASSERT_NE(m, nullptr);
  Kit::ModelBase* b = m->base;
  ASSERT_EQ(b->skinBoneCount, 3);
  // Frame 2 owns skin bone 1, and frame 0 lists the bones it uses; the instance keeps matching
  // references to its own bone matrices.
  EXPECT_EQ(b->frames[2].firstSkinBone, &b->skinBones[1]);
  EXPECT_EQ(b->frames[0].usesSkinBones[2], &b->skinBones[2]);
  EXPECT_EQ(m->frames[0].usesSkinBoneRefs[1], &m->boneMatrices[1]);
  // World of bone frame 2 is translation 1; its offset -1: bone matrix is the identity.
  EXPECT_FLOAT_EQ(m->boneMatrices[1].m[0][3], 0.0f);
  // The skin's bind-pose positions span x 0..3, y 0..1.
  EXPECT_FLOAT_EQ(b->boxMin.x, 0.0f);
  EXPECT_FLOAT_EQ(b->boxMax.x, 3.0f);
  EXPECT_FLOAT_EQ(b->boxMax.y, 1.0f);
  // Skin bone users come from the file: bone 1 is used by frame 0 at uses position 1.
  ASSERT_EQ(b->skinBones[1].userCount, 1);
  EXPECT_EQ(b->skinBones[1].users[0].frameIndex, 0);
  EXPECT_EQ(b->skinBones[1].users[0].usesPosition, 1);
}

TEST_F(InstanceTest, SkinBoneUsersAreRebuiltWhenNoBoneNamesARun) {
  // With writeUsers off for every bone, the loader rebuilds the user lists: each bone is used
  // once, by frame 0 at use position i.
  Description d = MakeSkinnedModel(4, 3, 0, 0);
  for (SkinBone& s : d.skinBones) s.writeUsers = false;
  Kit::ModelBase* b = BaseOf(Load(d));
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(b->skinBones[i].userCount, 1) << i;
    EXPECT_EQ(b->skinBones[i].users, b->skinBoneUsers + i) << "runs in bone order";
    EXPECT_EQ(b->skinBones[i].users[0].frameIndex, 0);
    EXPECT_EQ(b->skinBones[i].users[0].usesPosition, i);
  }
}

TEST_F(InstanceTest, SkinnedVerticesFillTheirLayout) {
  Description d = MakeSkinnedModel(2, 3, 0, 0);
  // Position 0 gets three weights; the 4-bone layout pads the fourth with weight 0 slot 0.
  d.frames[0].maxWeights = 3;
  d.frames[0].positions[0].weights = {{2, 0.5f}, {1, 0.25f}, {0, 0.25f}};
  d.meshes[0].lists[0].usedBones = {1, 2, 0};
  Kit::ModelBase* b = BaseOf(Load(d));
  ASSERT_NE(b, nullptr);
  const Kit::BaseTriangleList& l = b->triangleLists[0];
  ASSERT_EQ(l.vertexType, 1);
  ASSERT_EQ(l.vertexIndexMap[0], 0u);
  // Bytes 0..15 of a render vertex hold four weights and bytes 16..31 the position with w = 1;
  // bytes 44..47 hold bone slots. The weights 0.5, 0.25, 0.25 go to bones 2, 1 and 0, which map to
  // slots 1, 0 and 2.
  const uint8_t* v = l.renderVertices;
  float w[4];
  std::memcpy(w, v, 16);
  EXPECT_NEAR(w[0], 0.5f, 1e-3);
  EXPECT_NEAR(w[2], 0.25f, 1e-3);
  EXPECT_EQ(w[3], 0.0f);
  EXPECT_EQ(v[44], 1);  // bone 2 sits at slot 1 of usedBones
  EXPECT_EQ(v[45], 0);  // bone 1 at slot 0
  EXPECT_EQ(v[46], 2);
  EXPECT_EQ(v[47], 0);
  float pos[4];
  std::memcpy(pos, v + 16, 16);
  EXPECT_EQ(pos[3], 1.0f);
}

// Loading the same path twice shares nothing: each load makes its own base with one instance.
TEST_F(InstanceTest, LoadingTwiceMakesTwoUnrelatedBases) {
  std::string path = WriteModel("m.mv1", MakeTwoFrameQuads());
  Kit::ObjectHandle a = Kit::LoadModelFile(path.c_str());
  Kit::ObjectHandle b = Kit::LoadModelFile(path.c_str());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(BaseOf(a), BaseOf(b));
  EXPECT_EQ(BaseOf(a)->instanceCount, 1);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 2);
}

TEST_F(InstanceTest, BackEndHearsOfEveryBaseAndInstance) {
  Kit::ObjectHandle m = Load(MakeTwoFrameQuads());
  Kit::ObjectHandle c = Kit::DuplicateModel(m);
  Kit::ReleaseModel(m);
  Kit::ReleaseModel(c);
  std::vector<std::string> names;
  // Only the device-buffer calls are kept. The base is set up before its instances and released
  // after both of them.
  for (const auto& call : Kit::GetModelBackendCalls())
    if (call.name.find("DeviceBuffers") != std::string::npos) names.push_back(call.name);
  std::vector<std::string> expected = {"SetupModelBaseDeviceBuffers", "SetupModelDeviceBuffers",
                                       "SetupModelDeviceBuffers",     "ReleaseModelDeviceBuffers",
                                       "ReleaseModelDeviceBuffers",   "ReleaseModelBaseDeviceBuffers"};
  EXPECT_EQ(names, expected);
}

TEST_F(InstanceTest, ShapeMeshesGetTheirOwnVertexCopies) {
  Description d = MakeTwoFrameQuads();
  // A shape on mesh 1 gives each instance its own copy of that mesh's render vertices, which
  // starts equal to the base copy. Mesh 0 has no shape and gets no instance copy.
  AddShape(d, 1, 1, 2);
  Kit::ObjectHandle h = Load(d);
  Kit::Model* a = Kit::FindModel(h);
  Kit::Model* b = Kit::FindModel(Kit::DuplicateModel(h));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Kit::ModelBase* base = a->base;
  EXPECT_EQ(base->shapeCount, 1);
  EXPECT_EQ(base->frames[1].shapes, &base->shapes[0]);
  EXPECT_EQ(base->shapeMeshes[0].vertices[0].meshVertex, 2u);
  EXPECT_EQ(a->frames[1].shapes, &a->shapeStates[0]);
  const uint8_t* va = a->meshes[1].triangleLists[0].renderVertices;
  const uint8_t* vb = b->meshes[1].triangleLists[0].renderVertices;
  ASSERT_NE(va, nullptr);
  ASSERT_NE(va, vb);
  EXPECT_EQ(std::memcmp(va, base->triangleLists[1].renderVertices, 4 * 32), 0);
  EXPECT_EQ(a->meshes[0].triangleLists[0].renderVertices, nullptr);
}

TEST_F(InstanceTest, PhysicsBlockIsSkippedWhenAsked) {
  Description d = MakeTwoFrameQuads();
  d.physicsBodies.push_back(PhysicsBody{"body", 1});
  Kit::ModelBase* with = BaseOf(Load(d));
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(with->physicsBodyCount, 1);
  EXPECT_EQ(with->physicsBodies[0].frame, &with->frames[1]);
  // The option is global, and the second load with it set keeps no physics bodies; TearDown resets
  // it.
  Kit::GlobalModelLoadOptions().physicsMode = 1;
  Kit::ModelBase* without = BaseOf(Load(d));
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->physicsBodyCount, 0);
}

}  // namespace
