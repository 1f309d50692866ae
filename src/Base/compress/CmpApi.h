// The program's compression format: a dictionary coder with per-block Huffman codes packed
// into 32-bit words, in a plain mode and a delta mode that also copies from a reference.
#pragma once
#include <cstdint>

// Decodes `source` into exactly `destLength` bytes. A stream as long as the output is the data
// itself. A delta stream needs the reference its encoder was given. Returns 1 on success, 0 on
// corrupt data (logged; the output is then undefined). Buffers must not overlap; the reference
// may be null only with length 0.
int CmpDecompress(void * dest, uint32_t destLength, const void * source, uint32_t sourceLength,
                  const void * reference, uint32_t referenceLength);

// Encodes `source` into `dest`, which holds at least `sourceLength` bytes. A reference of
// similar size (neither length more than twice the other) selects the delta mode. When coding
// saves fewer than four bytes the source is copied and *outLength is its length. Flags must be 0.
void CmpCompress(void * dest, uint32_t * outLength, const void * source, uint32_t sourceLength,
                 const void * reference, uint32_t referenceLength, uint32_t flags);
