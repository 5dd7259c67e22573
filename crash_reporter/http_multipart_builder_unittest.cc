/*
 * Checks the builder from the receiver's side: a small parser splits the built body by the
 * boundary in the Content-Type header, and the tests compare the parts with what was put in.
 * Compressed bodies go through Inflate first, so both forms are held to the same expectations.
 */
#include "crash_reporter/http_multipart_builder.h"

#include <zlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

struct Part {
  std::string headers;
  std::string content;
};

// Unpacks in pieces of up to 4096 bytes. Z_OK means there may be more to come; the loop must end
// with Z_STREAM_END, so a truncated stream fails the test.
std::string Inflate(const std::string& gzip) {
  z_stream stream = {};
  EXPECT_EQ(Z_OK, inflateInit2(&stream, MAX_WBITS + 16));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  std::string output;
  char buffer[4096];
  int result;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof(buffer);
    result = inflate(&stream, Z_NO_FLUSH);
    output.append(buffer, sizeof(buffer) - stream.avail_out);
  } while (result == Z_OK);
  EXPECT_EQ(Z_STREAM_END, result);
  inflateEnd(&stream);
  return output;
}

// Splits |body| as a receiver does: at each CRLF "--" boundary, up to the
// closing one, which must end the body.
std::vector<Part> ParseBody(const std::string& content_type, std::string body) {
  const std::string prefix = "multipart/form-data; boundary=";
  EXPECT_EQ(0u, content_type.find(prefix));
  const std::string delimiter = "--" + content_type.substr(prefix.size());
  // The first boundary has no line break before it. Adding one lets the same search find the first
  // and the later boundaries.
  body = "\r\n" + body;
  std::vector<Part> parts;
  size_t at = body.find("\r\n" + delimiter);
  while (at != std::string::npos) {
    // Skips the line break (2) and the delimiter. What follows is either "--", which closes the
    // body, or the line break before a part's headers.
    size_t start = at + 2 + delimiter.size();
    if (body.compare(start, 4, "--\r\n") == 0) {
      EXPECT_EQ(start + 4, body.size()) << "text after the closing boundary";
      return parts;
    }
    EXPECT_EQ(0, body.compare(start, 2, "\r\n"));
    start += 2;
    size_t end = body.find("\r\n" + delimiter, start);
    if (end == std::string::npos) break;
    std::string part = body.substr(start, end - start);
    size_t blank = part.find("\r\n\r\n");
    EXPECT_NE(std::string::npos, blank);
    // The headers keep the line break of their last line (+2); the content starts after the blank
    // line (+4).
    parts.push_back({part.substr(0, blank + 2), part.substr(blank + 4)});
    at = end;
  }
  ADD_FAILURE() << "no closing boundary";
  return parts;
}

TEST(HttpMultipartBuilderTest, FieldsAndTheFileParseBack) {
  // A dump holds any bytes, line breaks and dashes among them.
  const std::string dump("MDMP\0\r\n--\r\n--x--\xff", 16);
  for (bool gzip : {false, true}) {
    HttpMultipartBuilder builder;
    builder.SetGzipEnabled(gzip);
    builder.SetFormData("prod", "TarnaDesktop");
    builder.SetFormData("URL", "https://a.test/?q=\"x\"\r\nline");
    // Written raw, this name would end its header line and begin another. The expected text below
    // has %22%0D%0A in place of the quote and the line break.
    builder.SetFormData("name\"\r\nX-Injected: 1", "v");
    builder.SetFileAttachment("upload_file_minidump", "tarna-crashlog-12-1.dmp", dump,
                              "application/octet-stream");
    std::string body;
    ASSERT_TRUE(builder.Build(&body));
    HttpHeaders headers = builder.GetContentHeaders();
    if (gzip) {
      EXPECT_EQ("gzip", headers[kContentEncodingHeader]);
      body = Inflate(body);
    } else {
      EXPECT_FALSE(headers.contains(kContentEncodingHeader));
    }

    std::vector<Part> parts = ParseBody(headers[kContentTypeHeader], body);
    // Three fields in the order they were set, then the file, which Build writes last.
    ASSERT_EQ(4u, parts.size()) << body;
    EXPECT_EQ("Content-Disposition: form-data; name=\"prod\"\r\n", parts[0].headers);
    EXPECT_EQ("TarnaDesktop", parts[0].content);
    // Values come back unchanged, quote and line break included: only names and file names are
    // percent-encoded.
    EXPECT_EQ("https://a.test/?q=\"x\"\r\nline", parts[1].content);
    EXPECT_EQ("Content-Disposition: form-data; name=\"name%22%0D%0AX-Injected: 1\"\r\n",
              parts[2].headers);
    EXPECT_EQ(
        "Content-Disposition: form-data; name=\"upload_file_minidump\"; "
        "filename=\"tarna-crashlog-12-1.dmp\"\r\n"
        "Content-Type: application/octet-stream\r\n",
        parts[3].headers);
    EXPECT_EQ(dump, parts[3].content);
  }
}

TEST(HttpMultipartBuilderTest, EachBodyHasItsOwnBoundary) {
  HttpMultipartBuilder builder;
  builder.SetFormData("a", "b");
  std::string first, second;
  ASSERT_TRUE(builder.Build(&first));
  std::string first_type = builder.GetContentHeaders()[kContentTypeHeader];
  ASSERT_TRUE(builder.Build(&second));
  EXPECT_NE(first_type, builder.GetContentHeaders()[kContentTypeHeader]);
  // The text after the first "=" of the Content-Type is the boundary. The first body must contain
  // the one that was reported before the second Build replaced it.
  EXPECT_NE(std::string::npos, first.find(first_type.substr(first_type.find('=') + 1)));
}

}  // namespace
}  // namespace crash_reporter
