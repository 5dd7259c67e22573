// The keys of the browser's own preference files in a profile folder that
// the installer reads or writes: dotted paths into their JSON. Constant; any
// thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_PREFS_KEYS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_PREFS_KEYS_H_

namespace installer {

// In Local State: the browser's language, and the mark that the partner's
// edition files of the profile were updated.
inline constexpr char kAppLocalePref[] = "intl.app_locale";
inline constexpr char kCustomContentUpdatedPref[] = "custom_partner_content.updated";
// In Preferences: whether the browser collects statistics.
inline constexpr char kStatsCollectionPref[] = "statistics.collection_enabled";

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_PREFS_KEYS_H_
