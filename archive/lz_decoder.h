// The LZ stream: the one compressed-stream format of archive entries, of the archive
// directory block and of model files. A 9-byte header (decoded size, stored size with the
// header included, escape byte) is followed by literals, escaped literals (escape twice)
// and matches (escape, code byte, optional length byte, 0 to 3 distance bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t LZ_HEADER_SIZE = 9;

struct LzHeader {
  uint32_t decodedSize = 0;
  uint32_t storedSize = 0;  // whole stream, header included
  uint8_t escape = 0;
};

// Reads the header. False when fewer than 9 bytes are available, or when the stored size is
// below 9 or larger than the bytes available.
bool ReadLzHeader(const uint8_t* stream, size_t streamLength, LzHeader& header);

// The most bytes a stream of storedSize bytes (header included) can decode to: the richest
// item (escape, code, length byte, repeated distance) turns 3 bytes into at most 8195. A size
// claimed beyond this is damage, refused before anything is allocated for it.
uint64_t MostLzDecodedSize(uint64_t storedSize);

// Decodes one LZ stream of streamLength available bytes.
// With a null destination only the header is read and its decoded size is returned.
// Otherwise the destination must hold destinationCapacity >= decodedSize bytes; the stream
// is decoded into it and the decoded size is returned.
// Returns -1 for a damaged stream (header out of range, destination too small, an item cut
// short by the end of the stored bytes, a match reaching before the start of the output,
// output running past the decoded size, or output falling short of it). The decoder never
// reads past the stored bytes nor writes past the decoded size; after a failure the
// destination's contents are unspecified.
int64_t DecodeLzStream(const uint8_t* stream, size_t streamLength, uint8_t* destination,
                       size_t destinationCapacity);

// Convenience: decodes a whole stream into out (resized to the decoded size). False, with
// out emptied, for a damaged stream.
bool DecodeLzStreamToVector(const uint8_t* stream, size_t streamLength, std::vector<uint8_t>& out);
