#include "crash_reporter/gzip_compress.h"

#include <zlib.h>

#include <limits>

namespace crash_reporter {
namespace {

// Adding 16 to the window bits asks deflate for a gzip header and trailer
// rather than zlib's own.
constexpr int kGzipWindowBits = MAX_WBITS + 16;
constexpr int kMemoryLevel = 8;

}  // namespace

bool GzipCompress(std::string_view input, std::string* output) {
  output->clear();
  if (input.size() > std::numeric_limits<uInt>::max()) return false;
  z_stream stream = {};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  output->resize(deflateBound(&stream, static_cast<uLong>(input.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output->data());
  stream.avail_out = static_cast<uInt>(output->size());
  // deflateBound leaves room for the whole stream, so one call finishes it.
  const int result = deflate(&stream, Z_FINISH);
  const uLong written = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    output->clear();
    return false;
  }
  output->resize(written);
  return true;
}

}  // namespace crash_reporter
