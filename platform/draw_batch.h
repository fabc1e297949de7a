// Kit-internal: the one discipline both batched drawers (2D sprites and 3D primitives)
// follow. A batch gathers the vertices of a run of draw calls that share one draw state
// into buffers that grow once and are reused, and draws the run with one GL call when the
// next call needs another state, when the run is full, or when the kit needs the picture
// up to date (a model draw, a target change, a clear, a copy or filter, present).
//
// Only one batch holds vertices at a time, so 2D and 3D drawing land in the order they
// were asked for: a batch that takes vertices first draws out the others'. The exception
// is runs whose order cannot show: with depth writes off, additive runs only add to the
// picture (and subtractive ones only take from it), each fragment by an amount that does
// not depend on what is already there, so such runs of one kind may be held by several
// batches at once (the effect planes and their sparks, drawn in turn, then make one run
// each) and drawn out in any order. The pictures keep several batches for this alone:
// order-free sparkles that switch between a few textures make one run per texture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Kit {

// Draws out (or, with drawing suppressed, drops) one batch's run.
using BatchFlush = void (*)();
// Runs of one nonzero order-free kind may be drawn out in any order among themselves.
enum OrderFreeKind : int {
  ORDER_MATTERS = 0,
  ORDER_FREE_ADD = 1,
  ORDER_FREE_SUBTRACT = 2,
};
// The kind of a 3D run in a blend mode (BLEND_*) under the current depth-write switch.
int OrderFreeKindOf(int blendMode);
// The batch drawn out by `flush` is taking vertices for a run of the given kind: batches
// holding vertices are drawn out first, unless they and this run are all of one
// order-free kind.
void ClaimPendingBatch(BatchFlush flush, int orderFreeKind = ORDER_MATTERS);
// The batch drawn out by `flush` holds nothing any more.
void ReleasePendingBatch(BatchFlush flush);
// Whether the batch drawn out by `flush` is one holding vertices.
bool IsPendingBatch(BatchFlush flush);
// FlushGraphicsBatch (kit_modules.h) draws out every batch holding vertices.

// Counts one GL draw call into the frame's figure (CountDrawCallsThisFrame); every so many
// draws the GL is handed the work so far.
void CountGlDrawCall();
// PresentFrame: the frame's figure becomes the last frame's and counting starts again.
void EndFrameDrawCallCount();
// The drawing back end starts: both figures from 0.
void ResetDrawCallCounts();

// The draw profile (TestDriver::SetDrawProfiling): a GL draw of the given kind
// (TestDriver::DrawKind) lies between these two. Nothing happens while the profile is off.
extern bool drawProfileOn;
void BeginProfiledDrawOn(int kind);
void EndProfiledDrawOn();
inline void BeginProfiledDraw(int kind) {
  if (drawProfileOn) BeginProfiledDrawOn(kind);
}
inline void EndProfiledDraw() {
  if (drawProfileOn) EndProfiledDrawOn();
}

// A buffer of plain values that grows to the largest size asked of it and keeps that
// memory for the next run: no allocation per draw call once it has grown.
template <typename T>
class GrowingBuffer {
 public:
  // Room for `count` more values, left unset; returns the first.
  T* Extend(size_t count) {
    if (size_ + count > capacity_) Grow(size_ + count);
    T* first = data_.get() + size_;
    size_ += count;
    return first;
  }
  void Clear() { size_ = 0; }
  bool Empty() const { return size_ == 0; }
  size_t Size() const { return size_; }
  const T* Data() const { return data_.get(); }

 private:
  void Grow(size_t needed) {
    size_t capacity = capacity_ ? capacity_ : 1024;
    while (capacity < needed) capacity *= 2;
    std::unique_ptr<T[]> data(new T[capacity]);
    if (size_) std::memcpy(data.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// One batch: the run's draw state, its vertices and (for indexed drawing) its indices.
// `State` compares with ==; the flush function draws the run and calls Drawn.
template <typename State, typename Vertex>
class DrawBatch {
 public:
  DrawBatch(BatchFlush flush, size_t maxVertices) : flush_(flush), maxVertices_(maxVertices) {}

  struct Room {
    Vertex* vertices;
    uint32_t* indices;
    uint32_t firstVertex;  // index of vertices[0] in the run
  };
  // Room for the vertices and indices of one draw call in `state`. The run so far is
  // drawn out first when its state differs or the call would take it past its limit.
  // `orderFreeKind` is the run's kind (a function of its state and the depth switches).
  Room Append(const State& state, size_t vertexCount, size_t indexCount = 0, int orderFreeKind = ORDER_MATTERS) {
    // A batch holds vertices only while it is pending, and while it is pending every other
    // pending batch shares its kind (any other claim would have drawn it out): a call that
    // continues the run in the same kind has nothing to claim.
    if (!vertices_.Empty() && orderFreeKind == kind_ && vertices_.Size() + vertexCount <= maxVertices_ &&
        state == state_) {
      return Take(vertexCount, indexCount);
    }
    if (vertices_.Empty() || !(state == state_)) {
      if (!vertices_.Empty()) flush_();
      state_ = state;  // copied only when a run starts
    } else if (vertices_.Size() + vertexCount > maxVertices_) {
      flush_();
    }
    ClaimPendingBatch(flush_, orderFreeKind);
    kind_ = orderFreeKind;
    return Take(vertexCount, indexCount);
  }
  // Whether the pending run takes `vertexCount` more vertices.
  bool HasRoom(size_t vertexCount) const { return vertices_.Size() + vertexCount <= maxVertices_; }
  // Room in the pending run for a call that the caller knows continues it: the batch holds
  // vertices, the call's state and kind are the run's, and HasRoom.
  Room Continue(size_t vertexCount, size_t indexCount = 0) { return Take(vertexCount, indexCount); }
  // Called by the flush function once the run is drawn (or dropped).
  void Drawn() {
    vertices_.Clear();
    indices_.Clear();
    ReleasePendingBatch(flush_);
  }
  bool Empty() const { return vertices_.Empty(); }
  const State& RunState() const { return state_; }
  // The order-free kind the pending run was claimed with.
  int RunKind() const { return kind_; }
  const GrowingBuffer<Vertex>& Vertices() const { return vertices_; }
  const GrowingBuffer<uint32_t>& Indices() const { return indices_; }

 private:
  Room Take(size_t vertexCount, size_t indexCount) {
    uint32_t first = static_cast<uint32_t>(vertices_.Size());
    Vertex* v = vertices_.Extend(vertexCount);
    uint32_t* i = indexCount ? indices_.Extend(indexCount) : nullptr;
    return Room{v, i, first};
  }

  BatchFlush flush_;
  size_t maxVertices_;
  State state_{};
  int kind_ = ORDER_MATTERS;  // the order-free kind the run was claimed with
  GrowingBuffer<Vertex> vertices_;
  GrowingBuffer<uint32_t> indices_;
};

}  // namespace Kit
