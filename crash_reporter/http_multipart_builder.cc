/*
 * Gathers text fields and at most one file, then writes them out as a single multipart body,
 * compressed whole when gzip is on. Build stores the boundary it chose in boundary_, and
 * GetContentHeaders reads it from there, so the headers are only meaningful after Build.
 */
#include "crash_reporter/http_multipart_builder.h"

#include "base/rand_util.h"
#include "base/strings/string_number_conversions.h"
#include "crash_reporter/gzip_compress.h"

namespace crash_reporter {
namespace {

constexpr char kBoundaryPrefix[] = "---MultipartBoundary-";
constexpr size_t kBoundaryRandomBytes = 16;
constexpr char kCrlf[] = "\r\n";
constexpr char kGzipEncoding[] = "gzip";

// A name or file name inside the quotes of Content-Disposition: a quote or
// a line break in it would end the header early, so these are
// percent-encoded as browsers do.
std::string QuotedHeaderText(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        quoted += "%22";
        break;
      case '\r':
        quoted += "%0D";
        break;
      case '\n':
        quoted += "%0A";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

// Stops after the disposition line, without the blank line that ends the headers, so that Build
// can still add a Content-Type for the file.
std::string PartHeader(const std::string& boundary, const std::string& disposition) {
  return "--" + boundary + kCrlf + "Content-Disposition: form-data; " + disposition + kCrlf;
}

}  // namespace

void HttpMultipartBuilder::SetFormData(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void HttpMultipartBuilder::SetFileAttachment(std::string name, std::string file_name,
                                             std::string content, std::string content_type) {
  file_ = {std::move(name), std::move(file_name), std::move(content), std::move(content_type)};
  // A flag of its own, so that a file with empty content is still sent as a part.
  has_file_ = true;
}

std::string HttpMultipartBuilder::ChooseBoundary() const {
  for (;;) {
    // Sixteen random bytes become 32 hex digits after the prefix. A boundary found in a field
    // value or in the file is thrown away and drawn again.
    std::string random = base::RandBytesAsString(kBoundaryRandomBytes);
    std::string boundary = kBoundaryPrefix + base::HexEncodeLower(random.data(), random.size());
    bool occurs = has_file_ && file_.content.find(boundary) != std::string::npos;
    for (const auto& [name, value] : fields_)
      occurs = occurs || value.find(boundary) != std::string::npos;
    if (!occurs) return boundary;
  }
}

bool HttpMultipartBuilder::Build(std::string* body) {
  boundary_ = ChooseBoundary();
  std::string text;
  for (const auto& [name, value] : fields_) {
    text += PartHeader(boundary_, "name=" + QuotedHeaderText(name));
    // The first line break is the blank line that ends the headers; the last one belongs to the
    // next boundary, so a receiver does not count it as part of the value.
    text += kCrlf + value + kCrlf;
  }
  if (has_file_) {
    text += PartHeader(boundary_, "name=" + QuotedHeaderText(file_.name) +
                                      "; filename=" + QuotedHeaderText(file_.file_name));
    text += std::string(kContentTypeHeader) + ": " + file_.content_type + kCrlf;
    text += kCrlf + file_.content + kCrlf;
  }
  text += "--" + boundary_ + "--" + kCrlf;
  if (!gzip_) {
    *body = std::move(text);
    return true;
  }
  // Boundaries and part headers are compressed too. On failure |body| is left empty.
  return GzipCompress(text, body);
}

// Reads gzip_ as it is now, so the setting must stay the same from Build to this call.
HttpHeaders HttpMultipartBuilder::GetContentHeaders() const {
  HttpHeaders headers = {{kContentTypeHeader, "multipart/form-data; boundary=" + boundary_}};
  if (gzip_) headers.emplace(kContentEncodingHeader, kGzipEncoding);
  return headers;
}

}  // namespace crash_reporter
