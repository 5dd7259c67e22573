// Ids of the installer window's and the message box's resources, which the
// host executable carries: dialog templates, their controls, images and the
// terms text. Macros rather than constants because the host's resource
// script includes this header too.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_RESOURCES_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_RESOURCES_H_

#define IDI_INSTALLER_ICON 1

#define IDD_INSTALLER_WINDOW 101
#define IDD_CUSTOM_MESSAGE_BOX 102
#define IDD_OPTIONS_PANEL 138

#define IDR_BACKGROUND_IMAGE 139
#define IDR_CENTER_IMAGE 140
#define IDR_ERROR_IMAGE 141
#define IDR_TERMS 142

// Controls of the custom message box.
#define IDC_MESSAGE_BOX_TEXT 1035
#define IDC_MESSAGE_BOX_FIRST_BUTTON 1036
#define IDC_MESSAGE_BOX_SECOND_BUTTON 1037

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_DIALOG_RESOURCES_H_
