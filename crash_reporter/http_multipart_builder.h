// A multipart/form-data request body (RFC 7578): text fields and one file,
// optionally gzip-compressed as a whole, with the content headers that
// describe it. The boundary is random and checked against every part, so a
// dump cannot end its own part early. One request; not thread-safe.
#ifndef CRASH_REPORTER_HTTP_MULTIPART_BUILDER_H_
#define CRASH_REPORTER_HTTP_MULTIPART_BUILDER_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace crash_reporter {

using HttpHeaders = std::map<std::string, std::string>;

inline constexpr char kContentTypeHeader[] = "Content-Type";
inline constexpr char kContentEncodingHeader[] = "Content-Encoding";

class HttpMultipartBuilder {
 public:
  HttpMultipartBuilder() = default;
  HttpMultipartBuilder(const HttpMultipartBuilder&) = delete;
  HttpMultipartBuilder& operator=(const HttpMultipartBuilder&) = delete;

  void SetGzipEnabled(bool gzip) { gzip_ = gzip; }
  // Names and values in UTF-8. A field set twice is sent twice.
  void SetFormData(std::string name, std::string value);
  // Replaces the file set before, if any.
  void SetFileAttachment(std::string name, std::string file_name, std::string content,
                         std::string content_type);

  // Builds the body and chooses its boundary; false when compression
  // failed. The headers then describe this body.
  bool Build(std::string* body);
  // Content-Type with the boundary, and Content-Encoding when compressed.
  HttpHeaders GetContentHeaders() const;

 private:
  struct FilePart {
    std::string name;
    std::string file_name;
    std::string content;
    std::string content_type;
  };

  std::string ChooseBoundary() const;

  bool gzip_ = false;
  std::vector<std::pair<std::string, std::string>> fields_;
  FilePart file_;
  bool has_file_ = false;
  std::string boundary_;
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_HTTP_MULTIPART_BUILDER_H_
