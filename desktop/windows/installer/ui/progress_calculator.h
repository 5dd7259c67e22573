// The single figure behind the installer window's progress bar, and the one
// listener that hears when it moves. UI thread of the front end.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_PROGRESS_CALCULATOR_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_PROGRESS_CALCULATOR_H_

namespace installer {

class ProgressCalculatorListener {
 public:
  virtual ~ProgressCalculatorListener() = default;
  virtual void OnProgressChanged(int value) = 0;
};

class ProgressCalculator {
 public:
  virtual ~ProgressCalculator() = default;
  // Not owned; the last call wins. Changes made while none is set go
  // unreported.
  virtual void SetListener(ProgressCalculatorListener* listener) = 0;
  // The value of a finished installation; GetProgress starts at 0.
  virtual int GetMaximum() const = 0;
  virtual int GetProgress() const = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_PROGRESS_CALCULATOR_H_
