// Makes sure the user's Internet settings allow the TLS version that the
// download needs. Older systems ship with it off; turning it on takes
// effect in a new process only, so the host is started again.
#ifndef LEGACY_SETUP_TLS_SETTINGS_H_
#define LEGACY_SETUP_TLS_SETTINGS_H_

namespace legacy_setup {

enum class TlsSettings {
  kReady,    // The download may go ahead in this process.
  kChanged,  // The setting was raised; this run ends (the host was restarted).
};

TlsSettings EnsureTlsAllowed();

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_TLS_SETTINGS_H_
