// Avro binary encoding of a value tree, and back. Statistics messages go out
// framed: a zero byte, the root schema's id as four big-endian bytes, then
// the body. The signed forms put a 32-byte tag (message_signer.h) in front
// of the body instead. A codec serves one operation on one thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_CODEC_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_CODEC_H_

#include <memory>
#include <string>
#include <string_view>

#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/avro_schema.h"

namespace installer {

class AvroCodec {
 public:
  AvroCodec() = default;
  AvroCodec(const AvroCodec&) = delete;
  AvroCodec& operator=(const AvroCodec&) = delete;
  virtual ~AvroCodec();

  // Encoding cannot fail. Arrays and maps are written as one block and the
  // end marker; map entries in ascending byte-wise key order.
  virtual std::string Encode(const AvroDatum& root);
  virtual std::string EncodeSigned(const AvroDatum& root);
  virtual std::string EncodeWithSchemaId(const AvroDatum& root);

  // Null unless the whole input is exactly one value of `schema`. A decode
  // never makes more array items and map entries than its input has bytes,
  // so a forged block count cannot ask for billions of empty items.
  virtual std::unique_ptr<AvroDatum> Decode(AvroSchemaRef schema, std::string_view bytes);
  // Null as well when the tag in front does not match the rest.
  virtual std::unique_ptr<AvroDatum> DecodeSigned(AvroSchemaRef schema, std::string_view bytes);

 private:
  void Write(const AvroDatum& datum);
  void WriteLong(int64_t value);
  void WriteBytes(std::string_view bytes);

  std::string buffer_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_CODEC_H_
