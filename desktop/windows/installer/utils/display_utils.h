// How the installer follows the display scale: the process's DPI awareness,
// set once on the main thread before the first window, and the scales of the
// monitors, which decide the resource packs a machine needs (any thread).
#ifndef DESKTOP_WINDOWS_INSTALLER_UTILS_DISPLAY_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_UTILS_DISPLAY_UTILS_H_

#include <set>
#include <vector>

namespace installer {

// Makes the process aware of the scale of each monitor (Windows 10 and
// later) or of the system scale, where the system can be told at all. Does
// nothing where it cannot.
void EnableProcessDpiAwareness();

// The scale id (see common/downloadable_resources.h) nearest to each scale
// factor; on a tie the smaller scale wins.
std::set<int> ToScaleIds(const std::vector<float>& scales);

// The scale ids of all monitors.
std::set<int> GetMonitorScaleIds();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UTILS_DISPLAY_UTILS_H_
