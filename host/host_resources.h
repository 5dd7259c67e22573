// Resource ids of the host executable. The installer library finds them by
// number in the main module; the string ids are in string_ids.h, those of
// the installer's dialogs and images in dialog_resources.h.
#ifndef HOST_HOST_RESOURCES_H_
#define HOST_HOST_RESOURCES_H_

#include "desktop/windows/installer/ui/dialog_resources.h"

#define IDI_SETUP IDI_INSTALLER_ICON
#define IDR_INSTALLER_LIBRARY 1000
#define IDR_BRANDING 133
#define IDR_LANGUAGES 134

#endif  // HOST_HOST_RESOURCES_H_
