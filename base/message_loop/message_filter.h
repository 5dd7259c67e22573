// A UI run loop's first look at each window message it retrieves, before the
// message is translated and dispatched: the dialog dispatcher offers it to
// IsDialogMessage there. Called on the UI thread only.
#ifndef BASE_MESSAGE_LOOP_MESSAGE_FILTER_H_
#define BASE_MESSAGE_LOOP_MESSAGE_FILTER_H_

#include <windows.h>

namespace base {

class MessageFilter {
 public:
  // Flags of FilterMessage's result; 0 means the filter consumed the message.
  static constexpr int kStopRunLoop = 1 << 0;  // the run loop ends after this message
  static constexpr int kDispatch = 1 << 1;     // TranslateMessage and DispatchMessage it

  virtual ~MessageFilter() = default;
  virtual int FilterMessage(const MSG& message) = 0;
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_FILTER_H_
