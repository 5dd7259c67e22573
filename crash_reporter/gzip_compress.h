// gzip (RFC 1952) compression of a whole body in memory, for uploads that
// announce "Content-Encoding: gzip". Any thread.
#ifndef CRASH_REPORTER_GZIP_COMPRESS_H_
#define CRASH_REPORTER_GZIP_COMPRESS_H_

#include <string>
#include <string_view>

namespace crash_reporter {

// False only when zlib fails (out of memory); |output| is then empty.
bool GzipCompress(std::string_view input, std::string* output);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_GZIP_COMPRESS_H_
