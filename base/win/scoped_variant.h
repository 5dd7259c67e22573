// The owner of a VARIANT: cleared (and what it holds released) when the
// owner goes. Passed by value to a COM method, the callee only borrows it.
// One thread at a time.
#ifndef BASE_WIN_SCOPED_VARIANT_H_
#define BASE_WIN_SCOPED_VARIANT_H_

#include <windows.h>

#include <oleauto.h>

#include <string_view>

#include "base/win/scoped_handle.h"

namespace base::win {

class ScopedVariant {
 public:
  // VT_EMPTY: "not given" to the automation methods that take optional
  // arguments.
  ScopedVariant() { ::VariantInit(&variant_); }
  // A VT_BSTR copy of |text|.
  explicit ScopedVariant(std::wstring_view text) : ScopedVariant() {
    variant_.vt = VT_BSTR;
    variant_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  // A VT_I4.
  explicit ScopedVariant(LONG value) : ScopedVariant() {
    variant_.vt = VT_I4;
    variant_.lVal = value;
  }
  // Takes |array|, whose elements are of |element_type|.
  ScopedVariant(ScopedSafeArray array, VARTYPE element_type) : ScopedVariant() {
    variant_.vt = VT_ARRAY | element_type;
    variant_.parray = array.release();
  }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { ::VariantClear(&variant_); }

  const VARIANT& get() const { return variant_; }
  VARTYPE type() const { return variant_.vt; }
  // For out-parameters: clears what is held and hands out the slot.
  VARIANT* Receive() {
    ::VariantClear(&variant_);
    return &variant_;
  }

 private:
  VARIANT variant_;
};

// A BSTR copy of |text|, for the many automation setters that take one.
inline ScopedBstr MakeBstr(std::wstring_view text) {
  return ScopedBstr(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

}  // namespace base::win

#endif  // BASE_WIN_SCOPED_VARIANT_H_
