// Initialises COM on the current thread for the life of the object: a
// single-threaded apartment unless the multi-threaded one is asked for.
// Lives on the thread that made it, which for an STA must pump messages.
#ifndef BASE_WIN_SCOPED_COM_INITIALIZER_H_
#define BASE_WIN_SCOPED_COM_INITIALIZER_H_

#include <objbase.h>

namespace base::win {

class ScopedCOMInitializer {
 public:
  enum SelectMTA { kMTA };

  ScopedCOMInitializer() { Initialize(COINIT_APARTMENTTHREADED); }
  explicit ScopedCOMInitializer(SelectMTA) { Initialize(COINIT_MULTITHREADED); }
  ScopedCOMInitializer(const ScopedCOMInitializer&) = delete;
  ScopedCOMInitializer& operator=(const ScopedCOMInitializer&) = delete;
  ~ScopedCOMInitializer() {
    if (Succeeded()) ::CoUninitialize();
  }

  // False when the thread was already in the other kind of apartment
  // (RPC_E_CHANGED_MODE); COM must then not be used as this object assumes.
  bool Succeeded() const { return SUCCEEDED(hr_); }
  HRESULT hr() const { return hr_; }

 private:
  void Initialize(COINIT model) { hr_ = ::CoInitializeEx(nullptr, model | COINIT_DISABLE_OLE1DDE); }

  HRESULT hr_ = E_FAIL;
};

}  // namespace base::win

#endif  // BASE_WIN_SCOPED_COM_INITIALIZER_H_
