// The tracking data of an installation: a dictionary from the server (in the
// installer's payload or on the command line) plus the additions of this
// process, carried between processes and to the servers as one opaque text:
// Base64 of "<SHA-256 of J in hex>,J", with J the merged dictionary as compact
// JSON, padded with blanks to a multiple of 8 characters. Owned by the
// command-line options; used on the thread that owns them.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_TRACKING_BLOB_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_TRACKING_BLOB_H_

#include <string>
#include <string_view>

#include "base/values.h"

namespace installer {

// The paths of the tracking data that the installer reads or adds. First
// the campaign the installer was downloaded through.
inline constexpr char kTrackingCampaignPath[] = "utm.campaign";
inline constexpr char kTrackingSourcePath[] = "utm.source";
inline constexpr char kTrackingMediumPath[] = "utm.medium";
// The campaign's choices of the default browser and of statistics.
inline constexpr char kTrackingDefaultBrowserPath[] = "utm.defbr";
inline constexpr char kTrackingEnableStatsPath[] = "utm.fsce";
// Identifies this installer download.
inline constexpr char kTrackingInstallIdPath[] = "uuid";

class TrackingBlob {
 public:
  TrackingBlob() = default;
  TrackingBlob(const TrackingBlob&) = delete;
  TrackingBlob& operator=(const TrackingBlob&) = delete;

  // Whether the server sent anything; local additions do not count.
  bool HasData() const { return !server_data_.empty(); }

  // The longest text Parse takes. Real tracking data (a campaign, a source,
  // an installation id) is a few hundred characters; anyone can append more
  // to an installer, and the text travels on every child's command line,
  // which Windows cuts at 32,767 characters with the installer's own
  // switches after it. 8 KiB is many times any real text and leaves the
  // command line most of its room.
  static constexpr size_t kMaxTextLength = 8 * 1024;

  // Replaces the server dictionary with the one in |text|. The digest is not
  // checked: the text is read from its first "{" to its last "}". A text
  // longer than kMaxTextLength is refused, with a log line. On failure
  // nothing changes.
  bool Parse(std::string_view text);

  // The text form of the server dictionary with the local additions merged
  // in (a local value wins); empty when there is nothing to send.
  std::string Serialize() const;

  // |path| is dotted: "utm.medium" is "medium" inside "utm".
  void SetString(std::string_view path, std::string_view value);
  // The local value at |path|, else the server's; false unless it is text.
  bool GetString(std::string_view path, std::string* value) const;

 private:
  base::DictionaryValue server_data_;
  base::DictionaryValue local_data_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_TRACKING_BLOB_H_
