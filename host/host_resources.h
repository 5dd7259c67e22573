// Resource ids of the host executable. The installer library finds them by
// number in the main module; the string ids are in string_ids.h.
#ifndef HOST_HOST_RESOURCES_H_
#define HOST_HOST_RESOURCES_H_

#define IDI_SETUP 1
#define IDR_INSTALLER_LIBRARY 1000
#define IDR_BRANDING 133
#define IDR_LANGUAGES 134
#define IDR_TERMS 142

#endif  // HOST_HOST_RESOURCES_H_
